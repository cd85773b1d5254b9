// The preview painter: QR.bmp drawn into the preview control, scaled to fit and anchored
// one pixel in from its top-left corner (PreviewGeometry.h for the sizes), upright.
//
// Each call loads the file anew and blits once, straight into the control's window, over
// whatever it shows. The picture loaded is kept by the control (PreviewCtrl.h), which
// draws it again, the same way, whenever the system repaints it.

#include "TarvikDlg.h"

#include "ClientDC.h"

bool CTarvikDlg::PaintPreview()
{
    // A file that cannot be loaded clears the preview: the symbol it showed belongs to an
    // earlier Show action, quite likely to the previous device.
    if (!m_preview.Load("QR.bmp")) {
        m_preview.Clear();
        return false;
    }
    // The control's own window, not the dialog's: released against it when dc goes.
    CClientDC dc(&m_preview);
    if (!dc.GetSafeHdc()) {
        // Nothing drawn now: a repaint asked for brings the kept picture to the screen,
        // which would otherwise show what it showed before until something else repaints.
        ::InvalidateRect(m_preview.GetSafeHwnd(), nullptr, TRUE);
        return true;
    }
    ::SetStretchBltMode(dc, HALFTONE);
    m_preview.Draw(dc);
    return true;
}
