// Where a second bench's window opens: never over another Tarvik's whole symbol, inside
// the work area where it can be.

#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WindowPlacement, KeepsItsSpotUnlessItWouldHideASymbolWhole)
{
    // A 1920 × 1040 work area; Tarvik's window 456 × 452 at the template's 0, 0, its
    // symbol (the preview) at 8, 31 to 448, 444 on screen.
    const PlacementRect work{0, 0, 1920, 1040};
    const PlacementRect firstSymbol{8, 31, 448, 444};
    struct Case {
        const char* what;
        PlacementRect work;
        std::vector<PlacementRect> symbols;
        PlacementPoint origin;
    };
    const Case cases[] = {
        {"alone: the template's spot", work, {}, {0, 0}},
        {"a symbol elsewhere: the template's spot", work, {{1000, 100, 1400, 500}}, {0, 0}},
        {"a symbol partly under the spot: the spot (part stays in view)",
         work,
         {{400, 31, 840, 444}},
         {0, 0}},
        {"the first bench's symbol under the spot: just right of it",
         work,
         {firstSymbol},
         {448, 0}},
        {"no room to the right: below it", {0, 0, 800, 1040}, {firstSymbol}, {0, 444}},
        {"two symbols side by side: right of the first hides the second, so below it",
         work,
         {firstSymbol, {448, 31, 888, 444}},
         {0, 444}},
        {"no room right or below: stepped by a quarter until one shows",
         {0, 0, 700, 700},
         {firstSymbol},
         {114, 113}},
    };
    for (const Case& c : cases) {
        const PlacementPoint p = NewWindowOrigin(c.work, {0, 0}, 456, 452, c.symbols);
        EXPECT_EQ(p.x, c.origin.x) << c.what;
        EXPECT_EQ(p.y, c.origin.y) << c.what;
        for (const PlacementRect& s : c.symbols)
            EXPECT_FALSE(CoversEntirely({p.x, p.y, p.x + 456, p.y + 452}, s)) << c.what;
    }
}

TEST(WindowPlacement, AWorkAreaTooSmallForAnyPlaceKeepsTheSpot)
{
    // The window is larger than the work area: no candidate fits, and nothing better than
    // the template's spot can be had.
    const PlacementPoint p =
        NewWindowOrigin({0, 0, 400, 400}, {0, 0}, 456, 452, {{8, 31, 300, 300}});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(WindowPlacement, CoverageIsWholeContainment)
{
    const PlacementRect window{0, 0, 100, 100};
    EXPECT_TRUE(CoversEntirely(window, {0, 0, 100, 100}));   // edges included
    EXPECT_FALSE(CoversEntirely(window, {0, 0, 101, 100}));  // one pixel shows
    EXPECT_FALSE(CoversEntirely(window, {-1, 0, 50, 50}));
    EXPECT_FALSE(CoversEntirely(window, {10, 10, 10, 50}));  // empty: nothing to hide
}
