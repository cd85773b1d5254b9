#pragma once
// Where the preview painter draws QR.bmp inside the preview control: pure arithmetic,
// no window, so that the Linux suite checks it case by case.
//
// The picture is scaled by one single-precision factor to fit the control's client
// area, anchored one pixel in from the left and top edges, and not centred. The sizes
// are truncated toward zero, so a scale that falls a hair short in single precision
// loses the last pixel (200 x 200 in 375 x 355 draws 354, not 355): the station's
// screens have always looked like this, and the arithmetic is kept to the bit.

// The destination rectangle of the one stretch-blit, in the control's client pixels.
struct PreviewBlit {
    int x;       // left edge: client left + 1
    int y;       // top edge: client top + 1
    int width;   // drawn width - 1; the column at the client's left edge is never drawn
    int height;  // drawn height - 1; likewise the top row
};

// The drawn size and blit of an image width x height pixels in the client rectangle
// (left, top, right, bottom), right and bottom exclusive.
// Preconditions: width and height 1 to 2^24, the client's width and height 0 to 2^24
// (images of 168 to 1,416 pixels and controls of a few hundred are what occurs).
inline PreviewBlit PlacePreview(int width, int height, int left, int top, int right, int bottom)
{
    const int clientWidth = right - left;
    const int clientHeight = bottom - top;

    int drawnWidth;
    int drawnHeight;
    // Natural size only for a square image exactly as wide as the client area: the
    // height is compared with the client's width, never its height, so an image of the
    // control's width is not shrunk to a lower control (the blit is clipped instead).
    if (width == clientWidth && height == clientWidth) {
        drawnWidth = width;
        drawnHeight = height;
    } else {
        // Every int of magnitude up to 2^24 is exactly a float, so both conversions are
        // exact, and IEEE 754 division rounds the exact quotient to nearest: each of
        // sx and sy is the true ratio rounded once to single precision, which is what
        // the drawn sizes depend on (375 / 200 and 355 / 200 differ only in that last
        // rounding). No wider intermediate is involved: x86-64 evaluates float
        // arithmetic in float (FLT_EVAL_METHOD 0), and the assignment rounds anyway.
        const float sx = static_cast<float>(clientWidth) / static_cast<float>(width);
        const float sy = static_cast<float>(clientHeight) / static_cast<float>(height);
        const float s = sy < sx ? sy : sx;
        // A 24-bit integer times a 24-bit significand needs at most 48 bits: the
        // product is exact in double, and the int conversion truncates toward zero.
        drawnWidth = static_cast<int>(static_cast<double>(width) * static_cast<double>(s));
        drawnHeight = static_cast<int>(static_cast<double>(height) * static_cast<double>(s));
    }
    return PreviewBlit{left + 1, top + 1, drawnWidth - 1, drawnHeight - 1};
}
