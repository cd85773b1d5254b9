#pragma once
// A top-down 32-bit DIB section selected into a memory context: a test draws into Dc()
// and reads every pixel back. Its pixels start black.

#include "GdiHandles.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

class Surface {
public:
    Surface(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0));
        m_dc.emplace(m_bitmap.Get());
    }

    HDC Dc() const { return m_dc->Get(); }
    int Width() const { return m_width; }    // pixels
    int Height() const { return m_height; }  // pixels

    void Fill(COLORREF colour)
    {
        const RECT all{0, 0, m_width, m_height};
        const UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(colour));
        ::FillRect(Dc(), &all, brush.Get());
    }

    // The pixel as 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const
    {
        ::GdiFlush();
        return static_cast<const std::uint32_t*>(
                   m_bits)[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                           static_cast<std::size_t>(x)] &
               0xFFFFFF;
    }
    // The pixel as a COLORREF.
    COLORREF Colour(int x, int y) const
    {
        const std::uint32_t p = Pixel(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_width;
    int m_height;
    void* m_bits = nullptr;
    UniqueBitmap m_bitmap;
    std::optional<MemoryDCSelection> m_dc;  // after the bitmap: goes first
};
