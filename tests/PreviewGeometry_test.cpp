// Where the preview painter draws QR.bmp: the single-precision scale, truncation toward
// zero, the natural-size branch, and the one-pixel inset of the blit.

#include "PreviewGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PlacementCase {
    const char* what;
    int width, height;                // the image
    int left, top, right, bottom;     // the client rectangle
    int x, y, blitWidth, blitHeight;  // the blit expected
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << c.what;
}

class PreviewPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PreviewPlacement, BlitsWhereTheStationDraws)
{
    const PlacementCase& c = GetParam();
    const PreviewBlit blit = PlacePreview(c.width, c.height, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(blit.x, c.x);
    EXPECT_EQ(blit.y, c.y);
    EXPECT_EQ(blit.width, c.blitWidth);
    EXPECT_EQ(blit.height, c.blitHeight);
}

// The expected sizes were worked out apart from the code: the ratio rounded once to the
// nearest float, times the integer, truncated.
const PlacementCase kCases[] = {
    // 355 / 200 = 1.775 is 1.77499997... as a float: 354.99999 truncates to 354.
    {"200x200 in 375x355: one pixel short of 355", 200, 200, 0, 0, 375, 355, 1, 1, 353, 353},
    // 375 / 232 = 1.61637926... as a float: 374.99999 truncates to 374.
    {"232x232 in 375x385: one pixel short of 375", 232, 232, 0, 0, 375, 385, 1, 1, 373, 373},
    // Height compared with the client width: natural size, clipped at the bottom.
    {"200x200 in 200x150: natural size, not shrunk", 200, 200, 0, 0, 200, 150, 1, 1, 199, 199},
    {"200x200 in 150x200: scaled to the width", 200, 200, 0, 0, 150, 200, 1, 1, 149, 149},
    // The width matches but the height is not the client width: scaled by 0.75.
    {"300x200 in 300x150: width matches, still scaled", 300, 200, 0, 0, 300, 150, 1, 1, 224, 149},
    {"200x200 in 200x200: natural size squeezed by one", 200, 200, 0, 0, 200, 200, 1, 1, 199, 199},
    {"200x200 in 400x400: scale 2 exactly", 200, 200, 0, 0, 400, 400, 1, 1, 399, 399},
    // The symbols the station really shows, in a preview of 375 x 385 pixels.
    {"version 1 (168) enlarged", 168, 168, 0, 0, 375, 385, 1, 1, 374, 374},
    {"version 40 (1416) reduced: 374.99999", 1416, 1416, 0, 0, 375, 385, 1, 1, 373, 373},
    {"version 40 (1416) in 375x355: exactly 355", 1416, 1416, 0, 0, 375, 355, 1, 1, 354, 354},
    {"456 reduced to the width", 456, 456, 0, 0, 375, 385, 1, 1, 374, 374},
    // Not square: each side scaled by the smaller ratio.
    {"600x400 limited by the width", 600, 400, 0, 0, 375, 385, 1, 1, 374, 249},
    {"400x600 limited by the height: 384.99999", 400, 600, 0, 0, 375, 385, 1, 1, 255, 383},
    // A rectangle not at the origin moves the blit with it; the size uses only R-L, B-T.
    {"offset rectangle", 200, 200, 10, 20, 385, 375, 11, 21, 353, 353},
    {"offset rectangle, natural size", 200, 200, -5, 7, 195, 157, -4, 8, 199, 199},
    // An empty client area scales to nothing; the blit is then clipped away entirely.
    {"empty client area", 200, 200, 0, 0, 0, 0, 1, 1, -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreviewPlacement, ::testing::ValuesIn(kCases));

}  // namespace

// At any scale of the screen (the dialog laid out at 96, 120, 144, 192 DPI, the preview
// growing with it) a square QR.bmp is drawn square: one factor for both sides, so the
// modules stay square wherever the scanner looks.
TEST(PreviewScale, ASquareSymbolStaysSquareAtEveryScale)
{
    for (int dpi : {96, 120, 144, 168, 192, 288}) {
        // The preview's client area: 375 x 355 at 96 DPI, scaled as the layout is.
        const int clientRight = 375 * dpi / 96;
        const int clientBottom = 355 * dpi / 96;
        for (int modules : {21, 25, 57, 177}) {
            const int picture = modules * 8;
            const PreviewBlit blit =
                PlacePreview(picture, picture, 0, 0, clientRight, clientBottom);
            EXPECT_EQ(blit.width, blit.height) << dpi << " DPI, " << modules << " modules";
            EXPECT_GE(blit.height + 1, clientBottom - 1)
                << "fills the lower side, a pixel at most short";
            EXPECT_LE(blit.height + 1, clientBottom);
        }
    }
}
