/*
 * Loads a bitmap file into a DIB section and stretches it onto a device context. Blits borrow one
 * shared memory context through GetDC and ReleaseDC, whose use count decides when it is made and
 * deleted.
 */
#include "Image.h"

HRESULT CImage::Load(const char* fileName)
{
    Destroy();
    auto* bitmap = static_cast<HBITMAP>(
        ::LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap)
        return E_FAIL;
    m_bitmap.Reset(bitmap);
    BITMAP info{};
    if (!::GetObjectA(bitmap, sizeof info, &info)) {
        Destroy();
        return E_FAIL;
    }
    m_width = info.bmWidth;
    m_height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    return S_OK;
}

void CImage::Destroy()
{
    // The context goes first: DeleteObject fails on a bitmap still selected into one.
    m_memoryDC.reset();
    m_dcUses = 0;
    m_bitmap.Reset();
    m_width = 0;
    m_height = 0;
}

HDC CImage::GetDC() const
{
    if (IsNull())
        return nullptr;
    if (m_dcUses == 0)
        m_memoryDC.emplace(m_bitmap.Get());
    ++m_dcUses;
    return m_memoryDC->Get();
}

void CImage::ReleaseDC() const
{
    if (m_dcUses > 0 && --m_dcUses == 0)
        m_memoryDC.reset();
}

BOOL CImage::StretchBlt(HDC dest, int x, int y, int width, int height, DWORD rop) const
{
    return StretchBlt(dest, x, y, width, height, 0, 0, m_width, m_height, rop);
}

BOOL CImage::StretchBlt(HDC dest, int x, int y, int width, int height, int srcX, int srcY,
                        int srcWidth, int srcHeight, DWORD rop) const
{
    HDC source = GetDC();
    BOOL done = FALSE;
    if (source)
        done =
            ::StretchBlt(dest, x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, rop);
    // For a loaded image GetDC counts a use even when it returns null, so the release depends on
    // IsNull, not on source.
    if (!IsNull())
        ReleaseDC();
    return done;
}
