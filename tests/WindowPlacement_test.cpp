// Where a second bench's window opens: where it hides no other Tarvik's symbol when the
// screen has such a place, else where it hides the least of them.

#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tarvik's dialog as Windows 10 lays it out at 100 % (96 DPI): 300 × 264 dialog units of
// MS Shell Dlg 8 give a 450 × 429 client area; with the sizing frame (8) and the caption
// (23) the window is 466 × 468, and the preview, the symbol's place, is 375 × 385 at 45, 60
// from the window's corner.
constexpr long kWidth = 466;
constexpr long kHeight = 468;

// A screen of width × height whose taskbar (40 pixels) is at the bottom.
PlacementRect WorkArea(long width, long height)
{
    return {0, 0, width, height - 40};
}

// Where the framework centres the dialog in a work area.
PlacementPoint Centred(const PlacementRect& work)
{
    return {work.left + (work.right - work.left - kWidth) / 2,
            work.top + (work.bottom - work.top - kHeight) / 2};
}

// The symbol of a window whose corner is at p.
PlacementRect SymbolAt(PlacementPoint p)
{
    return {p.x + 45, p.y + 60, p.x + 45 + 375, p.y + 60 + 385};
}

long long HiddenBy(PlacementPoint p, const std::vector<PlacementRect>& symbols)
{
    long long sum = 0;
    for (const PlacementRect& s : symbols)
        sum += HiddenArea({p.x, p.y, p.x + kWidth, p.y + kHeight}, s);
    return sum;
}

}  // namespace

TEST(WindowPlacement, TheSecondBenchOpensWhereTheFirstSymbolShowsWhole)
{
    struct Case {
        const char* what;
        PlacementRect work;
        std::vector<PlacementRect> symbols;
        PlacementPoint origin;
        long long hidden;  // pixels of the other symbols under the new window
    };
    const PlacementRect fullHd = WorkArea(1920, 1080);
    const PlacementRect laptop = WorkArea(1366, 768);
    const PlacementRect sxga = WorkArea(1280, 1024);
    const PlacementRect xga = WorkArea(1024, 768);
    const PlacementRect svga = WorkArea(800, 600);
    const PlacementRect bothAtFullHd[] = {SymbolAt(Centred(fullHd)), SymbolAt({1147, 286})};
    const Case cases[] = {
        {"alone: centred", fullHd, {}, Centred(fullHd), 0},
        {"a symbol elsewhere: centred", fullHd, {{0, 0, 375, 385}}, Centred(fullHd), 0},
        {"1920 x 1080, the first centred: right of its symbol",
         fullHd,
         {SymbolAt(Centred(fullHd))},
         {1147, 286},
         0},
        {"1366 x 768, the first centred: right of its symbol",
         laptop,
         {SymbolAt(Centred(laptop))},
         {870, 130},
         0},
        {"a third bench: right of the first hides the second, so left of the first",
         fullHd,
         {bothAtFullHd[0], bothAtFullHd[1]},
         {306, 286},
         0},
        {"1024 x 768, the first moved to the left edge: right of its symbol",
         xga,
         {SymbolAt({0, 130})},
         {420, 130},
         0},
        // No place shows the first symbol whole: the least of it is hidden.
        {"1280 x 1024, the first centred: at the right edge, 13 columns hidden",
         sxga,
         {SymbolAt(Centred(sxga))},
         {814, 258},
         13LL * 385},
        {"1024 x 768, the first centred: at the right edge, 141 columns hidden",
         xga,
         {SymbolAt(Centred(xga))},
         {558, 130},
         141LL * 385},
        {"800 x 600, the first centred: at the right edge, 253 columns hidden",
         svga,
         {SymbolAt(Centred(svga))},
         {334, 46},
         253LL * 385},
    };
    for (const Case& c : cases) {
        const PlacementPoint p =
            NewWindowOrigin(c.work, Centred(c.work), kWidth, kHeight, c.symbols);
        EXPECT_EQ(p.x, c.origin.x) << c.what;
        EXPECT_EQ(p.y, c.origin.y) << c.what;
        EXPECT_EQ(HiddenBy(p, c.symbols), c.hidden) << c.what;
        EXPECT_TRUE(p.x >= c.work.left && p.y >= c.work.top && p.x + kWidth <= c.work.right &&
                    p.y + kHeight <= c.work.bottom)
            << c.what << ": inside the work area";
    }
}

TEST(WindowPlacement, AWindowLargerThanTheWorkAreaOpensAtItsCorner)
{
    // No place fits: the work area's top-left corner, as near as it gets.
    const PlacementPoint p =
        NewWindowOrigin({0, 0, 400, 400}, {-20, -10}, kWidth, kHeight, {{8, 31, 300, 300}});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(WindowPlacement, HiddenAreaIsTheOverlap)
{
    const PlacementRect window{0, 0, 100, 100};
    EXPECT_EQ(HiddenArea(window, {0, 0, 100, 100}), 10000);
    EXPECT_EQ(HiddenArea(window, {50, 50, 150, 150}), 2500);
    EXPECT_EQ(HiddenArea(window, {100, 0, 200, 100}), 0);  // touching edges hide nothing
    EXPECT_EQ(HiddenArea(window, {10, 10, 10, 50}), 0);    // empty
    EXPECT_EQ(HiddenArea({0, 0, 60000, 60000}, {0, 0, 60000, 60000}), 3600000000LL);
}
