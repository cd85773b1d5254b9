// CString's searches, cuts, trims and replacements against the plain model of
// StringOracle.h, in random code pages, with positions and counts anywhere: negative,
// inside, at and past the end, and near INT_MAX and INT_MIN.
//
// Input: a code-page byte, the starting text, then a list of operations, each an
// operation byte and its arguments. The string carries over from one operation to the
// next, so replacements and trims build on each other.

#include "Exceptions.h"
#include "FuzzSupport.h"
#include "StringOracle.h"
#include "text/CString.h"
#include "text/CodePage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Bytes(const CString& s)
{
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

// A position or count: mostly near the text, sometimes at the ends of int's range.
int Number(FuzzedDataProvider& in, int length)
{
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 5: return INT_MAX - in.ConsumeIntegralInRange<int>(0, length + 2);
    case 6: return INT_MIN + in.ConsumeIntegralInRange<int>(0, 2);
    case 7: return in.ConsumeIntegral<int>();
    default: return in.ConsumeIntegralInRange<int>(-3, length + 3);
    }
}

// A text to search for or put in, up to its first NUL (the operations take C strings):
// a piece of the string itself, so that matches are common, or bytes of the input.
std::string Piece(FuzzedDataProvider& in, const std::string& s)
{
    std::string piece;
    if (!s.empty() && in.ConsumeBool()) {
        const auto at = in.ConsumeIntegralInRange<std::size_t>(0, s.size() - 1);
        piece = s.substr(at, in.ConsumeIntegralInRange<std::size_t>(0, 6));
    } else {
        piece = in.ConsumeRandomLengthString(8);
    }
    return std::string(
        piece.c_str());  // NOLINT(readability-redundant-string-cstr): cut at the first NUL
}

void SameText(const CString& actual, const std::string& expected, const char* what)
{
    if (Bytes(actual) != expected)
        fuzz::Fail(what, expected, Bytes(actual));
}

void SameNumber(long long actual, long long expected, const char* what)
{
    if (actual != expected)
        fuzz::Fail(what, std::to_string(expected), std::to_string(actual));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const unsigned page = fuzz::CodePageFor(in.ConsumeIntegral<std::uint8_t>());
    CCodePage::SetAnsi(page);
    std::string model = in.ConsumeRandomLengthString(256);
    CString real(model.data(), static_cast<int>(model.size()));

    try {
        // Replacements can make the text grow fast; past a few kilobytes nothing new
        // is learnt, only time lost.
        for (int step = 0; step < 32 && in.remaining_bytes() > 0 && model.size() < 4096; ++step) {
            const int length = static_cast<int>(model.size());
            switch (in.ConsumeIntegralInRange<int>(0, 11)) {
            case 0: {
                const std::string sub = Piece(in, model);
                const int start = Number(in, length);
                SameNumber(real.Find(sub.c_str(), start), oracle::Find(model, sub, start, page),
                           "Find");
                break;
            }
            case 1: {
                const char ch = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
                const int start = Number(in, length);
                // A NUL is no character of a C string: it is never found.
                const int expected =
                    ch == '\0' ? -1 : oracle::Find(model, std::string(1, ch), start, page);
                SameNumber(real.Find(ch, start), expected, "Find(char)");
                break;
            }
            case 2: {
                const int n = Number(in, length);
                SameText(real.Left(n), oracle::Left(model, n), "Left");
                break;
            }
            case 3: {
                const int n = Number(in, length);
                SameText(real.Right(n), oracle::Right(model, n), "Right");
                break;
            }
            case 4: {
                const int first = Number(in, length);
                SameText(real.Mid(first), oracle::Mid(model, first), "Mid(first)");
                break;
            }
            case 5: {
                const int first = Number(in, length);
                const int n = Number(in, length);
                bool overflow = false;
                std::string expected;
                try {
                    expected = oracle::Mid(model, first, n);
                } catch (const oracle::MidOverflow&) {
                    overflow = true;
                }
                try {
                    const CString got = real.Mid(first, n);
                    fuzz::Check(!overflow, "Mid: first + n past INT_MAX did not raise");
                    SameText(got, expected, "Mid");
                } catch (const CInvalidArgException&) {
                    fuzz::Check(overflow, "Mid raised CInvalidArgException for arguments in range");
                }
                break;
            }
            case 6:
                model = oracle::TrimRight(model, page);
                SameText(real.TrimRight(), model, "TrimRight");
                break;
            case 7:
                model = oracle::TrimLeft(model, page);
                SameText(real.TrimLeft(), model, "TrimLeft");
                break;
            case 8:
                model = oracle::TrimLeft(oracle::TrimRight(model, page), page);
                SameText(real.Trim(), model, "Trim");
                break;
            case 9: {
                const std::string oldText = Piece(in, model);
                const std::string newText = Piece(in, model);
                const int expected = oracle::Replace(model, oldText, newText, page);
                SameNumber(real.Replace(oldText.c_str(), newText.c_str()), expected,
                           "Replace: count");
                SameText(real, model, "Replace");
                break;
            }
            case 10: {
                const char oldChar = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
                const char newChar = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
                const int expected = oracle::ReplaceChar(model, oldChar, newChar, page);
                SameNumber(real.Replace(oldChar, newChar), expected, "Replace(char): count");
                SameText(real, model, "Replace(char)");
                break;
            }
            case 11: {
                const std::string more = Piece(in, model);
                model += more;
                real += more.c_str();
                SameText(real, model, "+=");
                break;
            }
            }
        }
    } catch (const CException& e) {
        fuzz::Fail("an exception from CString", "", e.GetErrorMessage().GetString());
    }
    return 0;
}
