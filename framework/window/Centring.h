#pragma once
// Where a dialog goes when the framework centres it: pure arithmetic, no window.
// All values are screen pixels; a box runs from (left, top) to (right, bottom), right
// and bottom exclusive.

struct CentringBox {
    long left;
    long top;
    long right;
    long bottom;
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
};

struct CentringPoint {
    long x;
    long y;
};

// The top-left corner that puts window (only its size counts) over the middle of
// centreOn, then moved back inside workArea: first so that its right and bottom edges
// are inside, then so that its left and top edges are, which wins for a window larger
// than the work area. Halves truncate toward zero, as the framework's own centring does.
inline CentringPoint CentredOrigin(const CentringBox& window, const CentringBox& centreOn,
                                   const CentringBox& workArea)
{
    const long width = window.Width();
    const long height = window.Height();
    long x = (centreOn.left + centreOn.right) / 2 - width / 2;
    long y = (centreOn.top + centreOn.bottom) / 2 - height / 2;
    if (x + width > workArea.right)
        x = workArea.right - width;
    if (x < workArea.left)
        x = workArea.left;
    if (y + height > workArea.bottom)
        y = workArea.bottom - height;
    if (y < workArea.top)
        y = workArea.top;
    return CentringPoint{x, y};
}
