// The preview painter: QR.bmp drawn into the preview control, scaled to fit and anchored
// one pixel in from its top-left corner (PreviewGeometry.h for the sizes), upright.
//
// Each call loads the file anew and blits once, straight into the control's window, over
// whatever it shows. The picture loaded is kept by the control (PreviewCtrl.h), which
// draws it again, the same way, whenever the system repaints it.

#include "TarvikDlg.h"

#include "ClientDC.h"

void CTarvikDlg::OnDpiChanged(UINT, const RECT* suggested)
{
    // A per-monitor (v2) dialog: the dialog manager's own handling re-lays out every
    // control and its font for the new DPI and resizes the dialog (its default, which
    // nothing here turns off).
    Default();
    // The size Windows suggests is the one to take (it keeps the window on the monitor it
    // moved to, and the same under the pointer while it is dragged).
    if (suggested)
        ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // The kept symbol, fitted again to the preview's new client size (PlacePreview): one
    // factor for both sides, so its modules stay square.
    ::InvalidateRect(m_preview.GetSafeHwnd(), nullptr, TRUE);
}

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
