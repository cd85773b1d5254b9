/*
 * Searches, cuts, trims and replaces text whose character boundaries depend on a code page.
 * IsLeadByte decides which bytes pair up, and CharacterStarts turns that into the positions that
 * Find, TrimRight and ReplaceChar walk; Replace works through Find, while TrimLeft steps by
 * itself. Left, Right and Mid take no page and cut at plain byte positions, so they can split a
 * two-byte character. Nothing is kept between calls: Replace and ReplaceChar edit the caller's
 * string, the others return their result.
 */
#include "StringOracle.h"

#include <climits>
#include <utility>

namespace oracle {

namespace {

// Positions are int here, as in CString; std::string takes them unsigned. Never
// negative where this is called.
std::size_t At(int position)
{
    return static_cast<std::size_t>(position);
}

}  // namespace

bool IsLeadByte(unsigned page, unsigned char b)
{
    switch (page) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

bool IsWhiteSpace(unsigned char b)
{
    return b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x20;
}

std::vector<int> CharacterStarts(const std::string& s, int from, unsigned page)
{
    std::vector<int> starts;
    const int size = static_cast<int>(s.size());
    int i = from;
    while (i < size) {
        starts.push_back(i);
        // In page 932 the bytes 0x83 0x5C give one start, so a search for 0x5C never matches
        // inside that character.
        const bool pair = IsLeadByte(page, static_cast<unsigned char>(s[At(i)])) && i + 1 < size;
        i += pair ? 2 : 1;
    }
    return starts;
}

int Find(const std::string& s, const std::string& sub, int start, unsigned page)
{
    // A start equal to the size passes: an empty sub is found there, any other gives -1.
    if (start < 0 || start > static_cast<int>(s.size()))
        return -1;
    if (sub.empty())
        return start;
    for (int at : CharacterStarts(s, start, page))
        if (s.substr(At(at), sub.size()) == sub)
            return at;
    return -1;
}

std::string Left(const std::string& s, int n)
{
    if (n <= 0)
        return std::string();
    if (n >= static_cast<int>(s.size()))
        return s;
    return s.substr(0, At(n));
}

std::string Right(const std::string& s, int n)
{
    if (n <= 0)
        return std::string();
    if (n >= static_cast<int>(s.size()))
        return s;
    return s.substr(s.size() - At(n));
}

std::string Mid(const std::string& s, int first, int n)
{
    if (first < 0)
        first = 0;
    if (n < 0)
        n = 0;
    // Summed in long long because the int sum could overflow. Tested before the length, so first 1
    // with n INT_MAX throws even on an empty string.
    if (static_cast<long long>(first) + static_cast<long long>(n) > INT_MAX)
        throw MidOverflow();
    if (first >= static_cast<int>(s.size()))
        return std::string();
    return s.substr(At(first), At(n));  // substr stops at the end by itself
}

std::string Mid(const std::string& s, int first)
{
    if (first < 0)
        return s;
    if (first >= static_cast<int>(s.size()))
        return std::string();
    return s.substr(At(first));
}

std::string TrimRight(std::string s, unsigned page)
{
    // Characters are found from the start; taking the last ones off leaves the
    // boundaries of the others where they were.
    std::vector<int> starts = CharacterStarts(s, 0, page);
    while (!starts.empty()) {
        const int last = starts.back();
        // Each erase makes the size equal to last, so the test then fits the preceding start.
        const bool single = last + 1 == static_cast<int>(s.size());
        if (!single || !IsWhiteSpace(static_cast<unsigned char>(s[At(last)])))
            break;
        s.erase(At(last));
        starts.pop_back();
    }
    return s;
}

std::string TrimLeft(std::string s, unsigned page)
{
    std::size_t drop = 0;
    while (drop < s.size()) {
        const auto b = static_cast<unsigned char>(s[drop]);
        const bool pair = IsLeadByte(page, b) && drop + 1 < s.size();
        if (pair || !IsWhiteSpace(b))
            break;
        ++drop;
    }
    return s.substr(drop);
}

int Replace(std::string& s, const std::string& oldText, const std::string& newText, unsigned page)
{
    // Find matches an empty text wherever it starts, so the loop below would never end.
    if (oldText.empty())
        return 0;
    int count = 0;
    int at = Find(s, oldText, 0, page);
    while (at >= 0) {
        std::string replaced = s.substr(0, At(at));
        replaced += newText;
        replaced += s.substr(At(at) + oldText.size());
        s = std::move(replaced);
        ++count;
        // Skipping the new text keeps it from being matched again: "a" replaced by "aa" in "a"
        // gives "aa" and a count of 1.
        at = Find(s, oldText, at + static_cast<int>(newText.size()), page);
    }
    return count;
}

int ReplaceChar(std::string& s, char oldChar, char newChar, unsigned page)
{
    int count = 0;
    // Computed once: each replacement is one byte for one byte, so the starts stay valid.
    const std::vector<int> starts = CharacterStarts(s, 0, page);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const int end = k + 1 < starts.size() ? starts[k + 1] : static_cast<int>(s.size());
        if (end - starts[k] == 1 && s[At(starts[k])] == oldChar) {
            s[At(starts[k])] = newChar;
            ++count;
        }
    }
    return count;
}

}  // namespace oracle
