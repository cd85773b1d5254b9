#pragma once
// A bitmap loaded from a file, for drawing into a window.
//
// Empty (IsNull, width and height 0) until Load succeeds. The bitmap is a DIB section
// owned by the image and freed by Destroy or destruction. GetDC lends out a memory
// device context with the bitmap selected into it, shared by nested GetDC calls; the
// last ReleaseDC deletes it. The context must be released before the image is destroyed
// or loaded again.

#include "GdiHandles.h"
#include "Win32.h"

#include <optional>

class CImage {
public:
    CImage() = default;
    ~CImage() = default;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Loads the bitmap file fileName (relative to the current folder unless absolute),
    // replacing what the image held. S_OK, or E_FAIL with the image empty when the file
    // is missing, unreadable or not a bitmap the system can decode.
    HRESULT Load(const char* fileName);
    void Destroy();

    bool IsNull() const { return !m_bitmap; }
    int GetWidth() const { return m_width; }    // pixels
    int GetHeight() const { return m_height; }  // pixels, positive whatever the row order
    HBITMAP GetBitmap() const { return m_bitmap.Get(); }

    // A memory device context with the bitmap selected; null for an empty image or when
    // none can be made. Each call must be matched by ReleaseDC.
    HDC GetDC() const;
    void ReleaseDC() const;

    // Stretches the whole image (origin 0, 0, width × height) into the rectangle of
    // dest at (x, y), width × height pixels, with raster operation rop, through the
    // image's memory context. FALSE for an empty image or a failed blit. The stretch
    // mode is dest's own (the caller sets it).
    BOOL StretchBlt(HDC dest, int x, int y, int width, int height, DWORD rop = SRCCOPY) const;
    // The same from the image's rectangle at (srcX, srcY), srcWidth × srcHeight pixels.
    // A negative size on one side only mirrors the picture along that axis (StretchBlt's
    // rule, the origin then being the first pixel taken): source origin y on the bottom
    // row, GetHeight() - 1, with height -GetHeight() takes the rows bottom first.
    BOOL StretchBlt(HDC dest, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                    int srcHeight, DWORD rop = SRCCOPY) const;

private:
    UniqueBitmap m_bitmap;
    int m_width = 0;
    int m_height = 0;
    // Declared after the bitmap, so that it goes first.
    mutable std::optional<MemoryDCSelection> m_memoryDC;
    mutable int m_dcUses = 0;  // GetDC calls not yet released
};
