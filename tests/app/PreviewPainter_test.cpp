// The picture in the preview: upright (the symbol's top module row at the top, although
// QR.bmp stores it mirrored), exactly in the rectangle the painter's arithmetic gives,
// drawn into a memory context of the control's size so that every pixel can be read.

#include "PreviewCtrl.h"
#include "PreviewGeometry.h"
#include "Surface.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"

#include <qrencode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kMarker = RGB(255, 0, 255);  // the canvas's pixels before the draw

bool Dark(COLORREF c)
{
    return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
}

// Pixels of the canvas that a draw into blit's rectangle got wrong: not drawn inside it,
// drawn outside it.
struct WrongPixels {
    int inside = 0;
    int outside = 0;
};

WrongPixels CountWrongPixels(const Surface& canvas, const PreviewBlit& blit)
{
    WrongPixels wrong;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const bool inside =
                x >= blit.x && x < blit.x + blit.width && y >= blit.y && y < blit.y + blit.height;
            const bool drawn = canvas.Colour(x, y) != kMarker;
            wrong.inside += inside && !drawn ? 1 : 0;
            wrong.outside += !inside && drawn ? 1 : 0;
        }
    }
    return wrong;
}

class PreviewPicture : public InTempFolder {};

// A 24-bit bitmap file width x height, positive height (rows stored bottom-up as Windows
// reads them, which QR.bmp uses for the top row), stored row r in colours[r].
void WriteRowsBitmap(const char* name, int width, const std::vector<COLORREF>& colours)
{
    const std::size_t height = colours.size();
    const auto stride = static_cast<std::size_t>((width * 3 + 3) & ~3);
    std::string bytes(54 + stride * height, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (std::size_t r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + r * stride + static_cast<std::size_t>(x) * 3;
            bytes[at] = static_cast<char>(GetBValue(colours[r]));
            bytes[at + 1] = static_cast<char>(GetGValue(colours[r]));
            bytes[at + 2] = static_cast<char>(GetRValue(colours[r]));
        }
    WriteFileBytes(name, bytes);
}

}  // namespace

TEST_F(PreviewPicture, StandsUprightInExactlyTheRectangleOfThePainter)
{
    const char payload[] =
        "U/4C4C4544-0054-5210-8056-C4C04F565632#S/TRV2024A00117#MACAddress/00-1A-2B-3C-4D-5E\n\r";
    ASSERT_EQ(WriteSymbolBitmap(payload), 1);
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> symbol(
        QRcode_encodeString(payload, 0, QR_ECLEVEL_H, QR_MODE_8, 1), &QRcode_free);
    ASSERT_TRUE(symbol);
    const int modules = symbol->width;

    CImage picture;
    ASSERT_EQ(picture.Load("QR.bmp"), S_OK);
    ASSERT_EQ(picture.GetWidth(), 8 * modules);

    struct Case {
        const char* what;
        int clientWidth, clientHeight;
    };
    const Case cases[] = {
        {"scaled up to the lower height", 375, 355},
        {"scaled down to the narrower width", 150, 200},
        {"natural size, clipped at the bottom", 8 * modules, 8 * modules - 40},
    };
    for (const Case& c : cases) {
        Surface canvas(c.clientWidth, c.clientHeight);
        canvas.Fill(kMarker);
        ::SetStretchBltMode(canvas.Dc(), HALFTONE);
        const RECT client{0, 0, c.clientWidth, c.clientHeight};
        EXPECT_TRUE(DrawPreviewPicture(canvas.Dc(), picture, client)) << c.what;
        const PreviewBlit blit = PlacePreview(picture.GetWidth(), picture.GetHeight(), 0, 0,
                                              c.clientWidth, c.clientHeight);

        // Every pixel of the rectangle drawn, none outside it.
        const WrongPixels wrong = CountWrongPixels(canvas, blit);
        EXPECT_EQ(wrong.inside, 0) << c.what << ": pixels of the rectangle not drawn";
        EXPECT_EQ(wrong.outside, 0) << c.what << ": pixels drawn outside the rectangle";

        // Upright: each module's centre on screen has the symbol's colour for the module in
        // that row and column counted from the top left, finder patterns at top left, top
        // right and bottom left.
        const double moduleWidth = static_cast<double>(blit.width) / modules;
        const double moduleHeight = static_cast<double>(blit.height) / modules;
        int wrongModules = 0, seen = 0;
        for (int row = 0; row < modules; ++row) {
            for (int column = 0; column < modules; ++column) {
                const int x = blit.x + static_cast<int>((column + 0.5) * moduleWidth);
                const int y = blit.y + static_cast<int>((row + 0.5) * moduleHeight);
                if (y >= canvas.Height())
                    continue;  // clipped
                ++seen;
                const bool dark = (symbol->data[row * modules + column] & 1) != 0;
                wrongModules += Dark(canvas.Colour(x, y)) != dark ? 1 : 0;
            }
        }
        EXPECT_GT(seen, modules * modules / 2) << c.what;
        EXPECT_EQ(wrongModules, 0) << c.what << ": modules not where an upright symbol has them";
    }
}

// At one pixel a pixel (a 4 x 4 picture in a 5 x 5 control is drawn 4 x 4 at (1, 1)) the
// rows come exactly in stored order from the top: the mirror neither loses a row nor
// shifts the picture by one.
TEST_F(PreviewPicture, TakesTheStoredRowsTopDownPixelForPixel)
{
    const std::vector<COLORREF> stored = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                          RGB(255, 255, 255)};
    WriteRowsBitmap("rows.bmp", 4, stored);
    CImage picture;
    ASSERT_EQ(picture.Load("rows.bmp"), S_OK);
    Surface canvas(5, 5);
    canvas.Fill(kMarker);
    ::SetStretchBltMode(canvas.Dc(), HALFTONE);
    const RECT client{0, 0, 5, 5};
    EXPECT_TRUE(DrawPreviewPicture(canvas.Dc(), picture, client));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const COLORREF expected =
                x == 0 || y == 0 ? kMarker : stored[static_cast<std::size_t>(y - 1)];
            EXPECT_EQ(canvas.Colour(x, y), expected) << "pixel " << x << ", " << y;
        }
    }
}
