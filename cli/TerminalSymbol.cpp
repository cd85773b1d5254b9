#include "TerminalSymbol.h"

#include <cstddef>

namespace {

// U+2588 FULL BLOCK, U+2580 UPPER HALF BLOCK, U+2584 LOWER HALF BLOCK, in UTF-8 as the
// source is written and both compilers keep it.
const char kFull[] = "█";
const char kUpperHalf[] = "▀";
const char kLowerHalf[] = "▄";
const char kEmpty[] = " ";

// count copies of cell, one after another.
std::string Repeat(const char* cell, int count)
{
    std::string cells;
    for (int x = 0; x < count; ++x)
        cells += cell;
    return cells;
}

}  // namespace

std::string RenderTerminalSymbol(const unsigned char* modules, int width, bool invert)
{
    // Which cell stands for which pair of modules (upper, lower) when a lit cell is a
    // light module; inverting swaps lit and unlit.
    const char* const bothLight = invert ? kEmpty : kFull;
    const char* const bothDark = invert ? kFull : kEmpty;
    const char* const upperLight = invert ? kLowerHalf : kUpperHalf;
    const char* const lowerLight = invert ? kUpperHalf : kLowerHalf;

    const int lineCells = width + 2 * kTerminalQuietZoneModules;
    const std::string quietLine = Repeat(bothLight, lineCells) + '\n';
    const std::string quietSide = Repeat(bothLight, kTerminalQuietZoneModules);

    std::string text;
    text.reserve(static_cast<std::size_t>(lineCells) * 3 * static_cast<std::size_t>(width / 2 + 5));
    for (int line = 0; line < kTerminalQuietZoneModules / 2; ++line)
        text += quietLine;
    for (int y = 0; y < width; y += 2) {
        const unsigned char* upper =
            modules + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const unsigned char* lower = y + 1 < width ? upper + width : nullptr;  // below: quiet zone
        text += quietSide;
        for (int x = 0; x < width; ++x) {
            const bool upperDark = upper[x] & 1;
            const bool lowerDark = lower && (lower[x] & 1);
            if (upperDark)
                text += lowerDark ? bothDark : lowerLight;
            else
                text += lowerDark ? upperLight : bothLight;
        }
        text += quietSide;
        text += '\n';
    }
    for (int line = 0; line < kTerminalQuietZoneModules / 2; ++line)
        text += quietLine;
    return text;
}
