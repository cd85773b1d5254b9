// The preview painter: QR.bmp drawn once into the preview control, scaled to fit and
// anchored one pixel in from its top-left corner (PreviewGeometry.h for the sizes).
//
// Nothing is kept between calls and nothing redraws the picture: each call loads the
// file anew and blits once, straight into the control's window, over whatever it shows.
// A missing or undecodable file, or no device context, draws nothing and says nothing.

#include "TarvikDlg.h"

#include "ClientDC.h"
#include "Image.h"
#include "PreviewGeometry.h"

void CTarvikDlg::PaintPreview()
{
    CImage image;
    if (FAILED(image.Load("QR.bmp")))
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();

    RECT client;
    m_preview.GetClientRect(&client);

    // The control's own window, not the dialog's: released against it when dc goes,
    // which is before the image (declared first) is destroyed.
    CClientDC dc(&m_preview);
    if (!dc.GetSafeHdc())
        return;
    ::SetStretchBltMode(dc, HALFTONE);

    const PreviewBlit blit = PlacePreview(width, height, client.left, client.top, client.right, client.bottom);
    // The blit's result is not looked at: a picture that did not come is seen on screen.
    image.StretchBlt(dc, blit.x, blit.y, blit.width, blit.height, SRCCOPY);
}
