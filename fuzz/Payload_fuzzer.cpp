// The linear payload builder against the step-by-step model: for any Info.txt content
// in any of the code pages, MakePayload, SplitInfoLines and IsReportableLine must give
// exactly what the model gives.
//
// The payload is also built from the text read in small chunks (1 to 32 bytes, growing
// for longer lines), so that chunk ends fall everywhere: inside words, between a lead
// byte and the byte after it, between CR and LF; from a source that tells how much is
// left, or one that only gives a short read at the end.
//
// And the content read as Info.txt is read (InfoTextSource): a file without a
// byte-order mark gives exactly the same payload; one with a UTF-16LE or UTF-8 mark is
// converted, or refused with CInfoTextException, and nothing else.
//
// Input: the first byte picks the code page (its low three bits) and the chunk size
// (the rest); the rest is the file's content.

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

        struct : IPayloadSource {
            std::size_t Read(char* buffer, std::size_t count) override
            {
                const std::size_t n = count < left ? count : left;
                std::memcpy(buffer, next, n);
                next += n;
                left -= n;
                return n;
            }
            std::uint64_t Left() const override { return knowsLeft ? left : UINT64_MAX; }
            const char* next;
            std::size_t left;
            bool knowsLeft;
        } source;
        source.next = file;
        source.left = fileSize;
        source.knowsLeft = fileSize % 2 == 1;  // the end comes as a short read, or is known
        struct : IPayloadSink {
            void Write(const char* bytes, std::size_t count) override
            {
                fuzz::Check(count > 0, "WritePayload: an empty piece");
                payload.append(bytes, count);
            }
            std::string payload;
        } sink;
        const std::size_t chunkBytes = 1 + data[0] / 8u;
        const std::uint64_t length = WritePayload(source, sink, chunkBytes);
        if (sink.payload != expected)
            fuzz::Fail(("WritePayload in chunks of " + std::to_string(chunkBytes)).c_str(),
                       expected, sink.payload);
        fuzz::Check(length == sink.payload.size(), "WritePayload: the length returned");

        // With the text's second reading, lines longer than a few bytes are judged there
        // and passed through in pieces: the same payload.
        source.next = file;
        source.left = fileSize;
        decltype(source) again = source;
        decltype(sink) longLinesSink;
        const std::size_t mostHeld = 1 + data[0] % 7u;
        const std::uint64_t longLinesLength =
            WritePayload(source, longLinesSink, chunkBytes, &again, mostHeld);
        if (longLinesSink.payload != expected)
            fuzz::Fail(("WritePayload in chunks of " + std::to_string(chunkBytes) +
                        ", lines held up to " + std::to_string(mostHeld))
                           .c_str(),
                       expected, longLinesSink.payload);
        fuzz::Check(longLinesLength == longLinesSink.payload.size(),
                    "WritePayload with long lines: the length returned");

        source.next = file;
        source.left = fileSize;
        InfoTextSource infoText(source);
        decltype(sink) infoSink;
        try {
            WritePayload(infoText, infoSink, chunkBytes);
            if (infoText.Encoding() == InfoEncoding::ansi && infoSink.payload != expected)
                fuzz::Fail("a file without a mark read as Info.txt", expected, infoSink.payload);
        } catch (const CInfoTextException&) {
            // A marked file that cannot be converted: refused, as it must be.
            fuzz::Check(infoText.Encoding() != InfoEncoding::ansi,
                        "a file without a mark refused as text");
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
