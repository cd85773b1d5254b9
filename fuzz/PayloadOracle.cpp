#include "PayloadOracle.h"

#include "StringOracle.h"

namespace oracle {

bool IsReportableLine(const std::string& line, unsigned page)
{
    const int equals = Find(line, "=", 0, page);
    if (equals < 0)
        return false;
    if (Find(line, "MACAddress", 0, page) >= 0)
        return false;
    std::string value = Right(line, static_cast<int>(line.size()) - equals - 1);
    value = TrimRight(value, page);
    value = TrimLeft(value, page);
    return !value.empty();
}

namespace {

// Walks the text as the description does: the line before the first LF of the rest,
// then the rest after it, a fresh copy each time. `each` sees every line between LFs,
// `last` the rest after the loop.
template <class Each, class Last>
void WalkLines(const std::string& text, unsigned page, Each each, Last last)
{
    std::string rest = text;
    for (;;) {
        const int lf = Find(rest, "\n", 0, page);
        if (lf < 0)
            break;
        const std::string line = Left(rest, lf);
        rest = Right(rest, static_cast<int>(rest.size()) - lf - 1);
        each(line);
    }
    last(rest);
}

}  // namespace

std::vector<std::string> AllLines(const std::string& text, unsigned page)
{
    std::vector<std::string> lines;
    const auto keep = [&](const std::string& line) { lines.push_back(line); };
    WalkLines(text, page, keep, keep);
    return lines;
}

std::vector<std::string> SplitInfoLines(const std::string& text, unsigned page)
{
    std::vector<std::string> lines;
    WalkLines(
        text, page,
        [&](const std::string& line) {
            if (!line.empty() && IsReportableLine(line, page))
                lines.push_back(line);
        },
        [&](const std::string& rest) {
            if (IsReportableLine(rest, page))
                lines.push_back(rest);
        });
    return lines;
}

std::string MakePayload(const std::string& text, unsigned page)
{
    const std::vector<std::string> lines = SplitInfoLines(text, page);
    std::string s;
    for (const std::string& line : lines)
        s += line + "#";
    s = Left(s, static_cast<int>(s.size()) - 1);
    Replace(s, "UUID", "U", page);
    Replace(s, "SerialNumber", "S", page);
    Replace(s, "\r", "", page);
    Replace(s, "=", "/", page);
    s += "\n\r";
    return s;
}

}  // namespace oracle
