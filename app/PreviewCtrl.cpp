#include "PreviewCtrl.h"

#include "PaintDC.h"
#include "PreviewGeometry.h"

const MessageMapEntry CPreviewCtrl::s_messageEntries[] = {
    msgmap::OnWmPaint<&CPreviewCtrl::OnPaint>(),
};
const MessageMap CPreviewCtrl::s_messageMap = msgmap::Chain(&CWnd::s_messageMap, s_messageEntries);

BOOL DrawPreviewPicture(HDC dc, const CImage& picture, const RECT& client)
{
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    const PreviewBlit blit =
        PlacePreview(width, height, client.left, client.top, client.right, client.bottom);
    // QR.bmp stores the symbol's top module row first with a positive height, so as
    // loaded the picture stands mirrored top to bottom, which some decoders cannot read.
    // A negative source height takes the rows in the other order, from the bottom row
    // up: the symbol stands upright, in the same destination rectangle, pixel for pixel.
    // The origin of a mirrored side is its first pixel, inclusive: the bottom row is
    // height - 1 (from height the picture would lose its last row and shift by one).
    return picture.StretchBlt(dc, blit.x, blit.y, blit.width, blit.height, 0, height - 1, width,
                              -height, SRCCOPY);
}

bool CPreviewCtrl::Load(const char* fileName)
{
    return SUCCEEDED(m_picture.Load(fileName));
}

void CPreviewCtrl::Draw(HDC dc) const
{
    if (m_picture.IsNull())
        return;
    RECT client;
    GetClientRect(&client);
    // The blit's result is not looked at: a picture that did not come is seen on screen.
    DrawPreviewPicture(dc, m_picture, client);
}

void CPreviewCtrl::Clear() noexcept
{
    m_picture.Destroy();
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CPreviewCtrl::OnPaint()
{
    if (m_picture.IsNull()) {
        Default();  // the static control's own painting: its background, no text
        return;
    }
    CPaintDC dc(this);
    if (!dc.GetSafeHdc())
        return;
    RECT client;
    GetClientRect(&client);
    // The background as the static control paints it (the brush the dialog gives for
    // it), around the picture but not under it, so that a repaint does not flicker
    // through the background where the symbol stands.
    const PreviewBlit blit = PlacePreview(m_picture.GetWidth(), m_picture.GetHeight(), client.left,
                                          client.top, client.right, client.bottom);
    auto* const brush = reinterpret_cast<HBRUSH>(::SendMessageA(
        ::GetParent(m_hWnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
        reinterpret_cast<LPARAM>(m_hWnd)));
    const int saved = ::SaveDC(dc);
    ::ExcludeClipRect(dc, blit.x, blit.y, blit.x + blit.width, blit.y + blit.height);
    ::FillRect(dc, &client, brush ? brush : ::GetSysColorBrush(COLOR_3DFACE));
    ::RestoreDC(dc, saved);

    ::SetStretchBltMode(dc, HALFTONE);
    Draw(dc);
}
