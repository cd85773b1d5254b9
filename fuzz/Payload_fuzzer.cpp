// The payload builder against the step-by-step model: for any Info.txt content in any of
// the code pages, MakePayload, SplitInfoLines and IsReportableLine must give exactly what
// the model gives.
//
// And the content read as Info.txt is read (MakeInfoPayload): a file without a
// byte-order mark gives exactly the same payload; one with a UTF-16LE or UTF-8 mark is
// converted, or refused with CInfoTextException, and nothing else.
//
// Input: the first byte picks the code page (its low three bits); the rest is the
// file's content.

#include "Exceptions.h"
#include "FuzzSupport.h"
#include "InfoText.h"
#include "Payload.h"
#include "PayloadOracle.h"
#include "text/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned page = fuzz::CodePageFor(data[0]);
    CCodePage::SetAnsi(page);
    const char* file = reinterpret_cast<const char*>(data + 1);
    const std::size_t fileSize = size - 1;
    // The text model ends at the first NUL; MakePayload is given the whole file.
    const void* nul = std::memchr(file, '\0', fileSize);
    const std::string text(
        file, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - file) : fileSize);

    try {
        const CString payload = MakePayload(file, fileSize);
        const std::string expected = oracle::MakePayload(text, page);
        const std::string actual(payload.GetString(),
                                 static_cast<std::size_t>(payload.GetLength()));
        if (actual != expected)
            fuzz::Fail("MakePayload", expected, actual);

        // Read as Info.txt is read: a file without a mark gives the same payload; a marked
        // one is converted, or refused with CInfoTextException, and nothing else.
        std::size_t markBytes = 0;
        const InfoEncoding encoding = InfoEncodingOf(file, fileSize, markBytes);
        MemorySource source(file, fileSize);
        try {
            const CString info = MakeInfoPayload(source);
            const std::string infoPayload(info.GetString(),
                                          static_cast<std::size_t>(info.GetLength()));
            if (encoding == InfoEncoding::ansi && infoPayload != expected)
                fuzz::Fail("a file without a mark read as Info.txt", expected, infoPayload);
        } catch (const CInfoTextException&) {
            fuzz::Check(encoding != InfoEncoding::ansi, "a file without a mark refused as text");
        }

        std::vector<CString> lines;
        SplitInfoLines(CString(text.c_str()), lines);
        const std::vector<std::string> expectedLines = oracle::SplitInfoLines(text, page);
        fuzz::Check(lines.size() == expectedLines.size(), "SplitInfoLines: number of lines");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line(lines[i].GetString(),
                                   static_cast<std::size_t>(lines[i].GetLength()));
            if (line != expectedLines[i])
                fuzz::Fail("SplitInfoLines: a line", expectedLines[i], line);
        }

        for (const std::string& line : oracle::AllLines(text, page)) {
            if (IsReportableLine(CString(line.c_str())) != oracle::IsReportableLine(line, page))
                fuzz::Fail("IsReportableLine", line,
                           oracle::IsReportableLine(line, page) ? "true" : "false");
        }
    } catch (const CException& e) {
        fuzz::Fail("an exception from the payload code", "", e.GetErrorMessage().GetString());
    }
    return 0;
}
