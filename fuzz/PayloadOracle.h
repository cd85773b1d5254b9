#pragma once
// The payload built the long way, step by step as the station's behaviour is described:
// split the text at LF keeping a copy of the rest at every line, test each line, join
// the kept lines with "#", drop the last "#", then four whole-text replacements and the
// closing LF CR. Built on the string model of StringOracle.h, never on CString, so that
// the fuzzer can hold the linear builder (MakePayload) against it.

#include <string>
#include <vector>

namespace oracle {

// text: the file's bytes up to its first NUL.
bool IsReportableLine(const std::string& line, unsigned page);

// Every line of the text in order, reportable or not: the bytes between LFs that stand
// as characters of their own (an LF that follows a lead byte belongs to it), and the
// rest after the last LF.
std::vector<std::string> AllLines(const std::string& text, unsigned page);

// The reportable lines, in order (empty lines between LFs are skipped before testing).
std::vector<std::string> SplitInfoLines(const std::string& text, unsigned page);

std::string MakePayload(const std::string& text, unsigned page);

}  // namespace oracle
