#pragma once
// Where the minimised dialog draws its icon: pure arithmetic, no window.

// The icon's top-left corner along one axis: (client − icon + 1) / 2 in pixels, signed
// integer division truncating toward zero, so a client width of 0 and an icon width of
// 32 give −15 (not −16). Inputs are a client extent (0 or more) and the system's icon
// extent (SM_CXICON or SM_CYICON).
constexpr int IconOrigin(int clientExtent, int iconExtent)
{
    return (clientExtent - iconExtent + 1) / 2;
}
