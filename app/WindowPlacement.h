#pragma once
// Where a Tarvik's window opens when other Tarviks (other benches' folders) already show
// theirs: pure arithmetic, no window.
//
// Every Tarvik opens centred by its template, so the second bench's window would lie
// exactly over the first one's symbol, and a scanner aimed there reads the wrong device
// or none: a symbol is read only when it shows whole. The new window keeps its spot when
// it hides no other symbol; else it goes right of, left of, below or above a symbol,
// whichever first lies in the work area and hides none. Where the screen holds no such
// place (an 800 × 600 or 1024 × 768 screen for two centred windows), it opens where it
// hides the least of them, and the guide says what the screen must hold.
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

// The pixels of b that a lies over (0 when they do not meet). In long long: a 32-bit long
// holds no product of two screen coordinates past 46,340.
constexpr long long HiddenArea(const PlacementRect& a, const PlacementRect& b)
{
    const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The top-left corner for a window width × height (both > 0) that would open at preferred,
// given the work area and the screen rectangles of the other windows' symbols. Preferred
// when the window there hides no symbol. Else, for each symbol in turn, the window just
// right of it, just left, just below, just above, keeping preferred's other coordinate as
// far as the work area allows: the first that lies in the work area and hides no symbol.
// Where none does, the one of preferred and these that hides the fewest pixels of the
// symbols once moved into the work area (as far as the window fits); the first on a tie.
inline PlacementPoint NewWindowOrigin(const PlacementRect& workArea, PlacementPoint preferred,
                                      long width, long height,
                                      const std::vector<PlacementRect>& symbols)
{
    const auto hidden = [&](PlacementPoint p) {
        const PlacementRect window{p.x, p.y, p.x + width, p.y + height};
        long long sum = 0;
        for (const PlacementRect& symbol : symbols)
            sum += HiddenArea(window, symbol);
        return sum;
    };
    const auto fits = [&](PlacementPoint p) {
        return p.x >= workArea.left && p.y >= workArea.top && p.x + width <= workArea.right &&
               p.y + height <= workArea.bottom;
    };
    // Into the work area along one axis; a window larger than the area starts at its start.
    const auto inside = [](long start, long size, long low, long high) {
        return std::max(low, std::min(start, high - size));
    };

    if (hidden(preferred) == 0)
        return preferred;
    const long x = inside(preferred.x, width, workArea.left, workArea.right);
    const long y = inside(preferred.y, height, workArea.top, workArea.bottom);
    std::vector<PlacementPoint> candidates{preferred};
    for (const PlacementRect& symbol : symbols) {
        candidates.push_back({symbol.right, y});
        candidates.push_back({symbol.left - width, y});
        candidates.push_back({x, symbol.bottom});
        candidates.push_back({x, symbol.top - height});
    }
    for (const PlacementPoint& p : candidates)
        if (fits(p) && hidden(p) == 0)
            return p;
    PlacementPoint best{};
    long long least = -1;
    for (PlacementPoint p : candidates) {
        p = {inside(p.x, width, workArea.left, workArea.right),
             inside(p.y, height, workArea.top, workArea.bottom)};
        if (const long long h = hidden(p); least < 0 || h < least) {
            best = p;
            least = h;
        }
    }
    return best;
}
