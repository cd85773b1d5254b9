#pragma once
// Where a Tarvik's window opens when other Tarviks (other benches' folders) already show
// theirs: pure arithmetic, no window.
//
// Every Tarvik opens at the same spot by its template, so the second bench's window
// would lie exactly over the first one's symbol, and the operator (or a scanner aimed at
// the spot) reads the wrong device. The new window keeps its spot when that covers no
// other symbol entirely; else it goes beside a symbol, or below it, or is stepped down and
// right, whichever first fits the work area and leaves every other symbol at least partly
// in view.
//
// Units: screen pixels; a rectangle's right and bottom are one past its last pixel, as in
// Win32's RECT.

#include <algorithm>
#include <vector>

struct PlacementRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

struct PlacementPoint {
    long x = 0;
    long y = 0;
};

// True when inner lies wholly inside outer (an empty inner counts as covered nowhere).
constexpr bool CoversEntirely(const PlacementRect& outer, const PlacementRect& inner)
{
    return inner.right > inner.left && inner.bottom > inner.top && inner.left >= outer.left &&
           inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// The top-left corner for a window width × height (both > 0) that would open at preferred,
// given the work area and the screen rectangles of the other windows' symbols. The first
// candidate that lies in the work area and covers no symbol entirely: preferred; for each
// symbol in turn, just right of it at preferred's height, then just below it at preferred's
// left; then preferred stepped by a quarter of the window's size, down and right, as far as
// the work area allows. Where no candidate does (a work area too small for any), preferred.
inline PlacementPoint NewWindowOrigin(const PlacementRect& workArea, PlacementPoint preferred,
                                      long width, long height,
                                      const std::vector<PlacementRect>& symbols)
{
    const auto fits = [&](PlacementPoint p) {
        return p.x >= workArea.left && p.y >= workArea.top && p.x + width <= workArea.right &&
               p.y + height <= workArea.bottom;
    };
    const auto coversNone = [&](PlacementPoint p) {
        const PlacementRect window{p.x, p.y, p.x + width, p.y + height};
        return std::none_of(symbols.begin(), symbols.end(), [&](const PlacementRect& symbol) {
            return CoversEntirely(window, symbol);
        });
    };
    const auto good = [&](PlacementPoint p) { return fits(p) && coversNone(p); };

    if (coversNone(preferred))
        return preferred;
    for (const PlacementRect& symbol : symbols) {
        const PlacementPoint right{symbol.right, preferred.y};
        if (good(right))
            return right;
        const PlacementPoint below{preferred.x, symbol.bottom};
        if (good(below))
            return below;
    }
    const long stepX = width / 4 > 0 ? width / 4 : 1;
    const long stepY = height / 4 > 0 ? height / 4 : 1;
    for (PlacementPoint p{preferred.x + stepX, preferred.y + stepY};
         p.x + width <= workArea.right && p.y + height <= workArea.bottom;
         p.x += stepX, p.y += stepY)
        if (good(p))
            return p;
    return preferred;
}
