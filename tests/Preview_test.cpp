// tarvik-label preview: the drawing is byte for byte libqrencode's tool's, so a phone
// reads it off the terminal as it reads qrencode's.
#include "Messages.h"
#include "Payload.h"
#include "PreviewCommand.h"
#include "QrSymbol.h"
#include "TerminalSymbol.h"
#include "TestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class PreviewTest : public InTempFolder {
protected:
    // RunPreview's status; its standard output in out, its standard error in err.
    static int Preview(const char* infoPath, bool invert, std::string& out, std::string& err,
                       IMessageOwner* owner = nullptr)
    {
        int status = 0;
        {
            StreamToFile redirect(stderr, "err.txt", "wb");
            std::FILE* file = std::fopen("out.txt", "wb");
            status = RunPreview(infoPath, invert, file, owner);
            EXPECT_TRUE(file && std::fclose(file) == 0) << "out.txt is not written whole";
        }
        out = ReadFileBytes("out.txt");
        err = ReadFileBytes("err.txt");
        return status;
    }
};

// The quiet zone and the odd last row, on a symbol small enough to check by eye: the
// top-left corner of a version-1 symbol, dark modules 1.
TEST(TerminalSymbol, HalfBlocksTwoRowsALine)
{
    const SymbolPtr symbol = EncodeSymbol("abcdefg");
    ASSERT_TRUE(symbol);
    ASSERT_EQ(symbol->width, 21);
    const std::string text = RenderTerminalSymbol(symbol->data, symbol->width, false);
    const std::string full = "\xE2\x96\x88", upper = "\xE2\x96\x80", lower = "\xE2\x96\x84";
    std::string quiet;
    for (int i = 0; i < 29; ++i)
        quiet += full;
    quiet += '\n';
    // 2 quiet lines, 11 lines for 21 rows, 2 quiet lines.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end + 1 - at));
    ASSERT_EQ(lines.size(), 15u);
    for (std::size_t line : {0u, 1u, 13u, 14u})
        EXPECT_EQ(lines[line], quiet) << line;
    // Rows 0 and 1, after the quiet zone: the finder's corner is dark over dark, then
    // dark over light along its top edge; its right edge dark over dark again.
    EXPECT_EQ(lines[2].substr(0, 4 * 3 + 1 + 5 * 3 + 1),
              full + full + full + full + " " + lower + lower + lower + lower + lower + " ");
    // Row 20, the last, shares its line with the quiet zone below: the lower-left
    // finder's bottom edge is dark over light.
    EXPECT_EQ(lines[12].substr(0, std::size_t{5} * 3), full + full + full + full + lower);
    // Inverted, lit and unlit swap: the quiet zone is blank, dark over light is "▀".
    const std::string inverted = RenderTerminalSymbol(symbol->data, symbol->width, true);
    EXPECT_EQ(inverted.substr(0, 30), std::string(29, ' ') + "\n");
    const std::size_t line2 = inverted.find('\n', 30) + 1;
    EXPECT_EQ(inverted.substr(line2, 4 + 7 * 3),
              "    " + full + upper + upper + upper + upper + upper + full);
}

#ifndef _WIN32
// libqrencode's tool, given the same payload, draws the same text, also inverted.
TEST_F(PreviewTest, MatchesQrencodeByteForByte)
{
    std::string longest;
    for (int i = 0; longest.size() < 1200; ++i)
        longest += static_cast<char>("SerialNumber=\xD6\xD0 9#"[i % 17]);
    const struct {
        const char* what;
        std::string info;
    } cases[] = {
        {"the demo station",
         "UUID=4C4C4544-0054-5210-8056-C4C04F565632\r\nSerialNumber=TRV2024A00001\r\n"
         "MACAddress=00-1A-2B-3C-4D-5E\r\nModel=TK-100\r\n"},
        {"version 1", "k=abc"},
        {"GBK bytes", "Name=\xD6\xD0\xCE\xC4\xC9\xE8\xB1\xB8\nUUID=1f3e"},
        {"near version 40", "k=" + longest},
    };
    CodePageScope chinese(936);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("Info.txt", c.info);
        const CString payload = MakePayload(c.info.data(), c.info.size());
        WriteFileBytes("payload.bin", std::string(payload.GetString(),
                                                  static_cast<std::size_t>(payload.GetLength())));
        for (const bool invert : {false, true}) {
            std::string expected, out, err;
            ASSERT_EQ(RunCommand(std::string("qrencode -l H -t ") + (invert ? "UTF8i" : "UTF8") +
                                     " -o - < payload.bin",
                                 &expected),
                      0);
            ASSERT_EQ(Preview(nullptr, invert, out, err), 0) << err;
            EXPECT_TRUE(out == expected) << out << "\nqrencode drew:\n" << expected;
            EXPECT_EQ(err, "");
            ASSERT_EQ(Preview("Info.txt", invert, out, err), 0) << err;  // named: the same
            EXPECT_TRUE(out == expected);
        }
    }
}

// What a phone does: read the drawing off the screen. Each cell drawn as 4 x 8 pixels
// (two modules of 4 x 4), and zbarimg reads the picture.
TEST_F(PreviewTest, TheDrawingReadsBack)
{
    const std::string payload = "U/4C4C4544-0054#S/TRV2024A00001#Name/\xD6\xD0\n\r";
    WriteFileBytes("Info.txt", "UUID=4C4C4544-0054\nSerialNumber=TRV2024A00001\nName=\xD6\xD0\n");
    std::string text, err;
    ASSERT_EQ(Preview(nullptr, false, text, err), 0);
    std::vector<std::string> rows;  // one char a module, '1' lit
    std::string upper, lower;
    for (std::size_t i = 0; i < text.size();) {
        const std::string cell =
            text[i] == ' ' || text[i] == '\n' ? text.substr(i, 1) : text.substr(i, 3);
        i += cell.size();
        if (cell == "\n") {
            rows.push_back(upper);
            rows.push_back(lower);
            upper.clear();
            lower.clear();
            continue;
        }
        upper += cell == "\xE2\x96\x88" || cell == "\xE2\x96\x80" ? '1' : '0';
        lower += cell == "\xE2\x96\x88" || cell == "\xE2\x96\x84" ? '1' : '0';
    }
    const int scale = 4;
    const std::size_t width = rows[0].size() * scale, height = rows.size() * scale;
    std::string pgm = "P5 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    for (const std::string& row : rows)
        for (int copy = 0; copy < scale; ++copy)
            for (char module : row)
                pgm += std::string(scale, module == '1' ? '\xFF' : '\0');  // lit: light
    WriteFileBytes("drawing.pgm", pgm);
    std::string read;
    ASSERT_EQ(RunCommand("zbarimg --quiet --raw -Sbinary drawing.pgm", &read), 0);
    if (read.size() == payload.size() + 1 && read.back() == '\n')
        read.pop_back();  // zbarimg's own line end
    EXPECT_EQ(read, payload);
}
#endif

TEST_F(PreviewTest, StandardInputIsTheInfoFile)
{
    WriteFileBytes("piped.txt", "UUID=77aa01ff\r\nSerialNumber=B2\r\n");
    const SymbolPtr symbol = EncodeSymbol("U/77aa01ff#S/B2\n\r");
    ASSERT_TRUE(symbol);
    std::string out, err;
    int status = 0;
    {
        StreamToFile input(stdin, "piped.txt", "rb");
        status = Preview("-", true, out, err);
    }
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(out, RenderTerminalSymbol(symbol->data, symbol->width, true));
}

TEST_F(PreviewTest, FailuresSayWhatAndWhy)
{
    std::string out, err;
    // Info.txt missing: the system's own message, through the dispatcher's owner.
    RecordingOwner owner;
    EXPECT_EQ(Preview(nullptr, false, out, err, &owner), 1);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(err, "");

    WriteFileBytes("Info.txt", "");
    WriteFileBytes("long.txt", "k=" + std::string(1300, 'x'));
    const struct {
        const char* path;
        std::string message;
    } cases[] = {
        // As the Show action reads it: the station's own message, as the window shows it.
        {nullptr, std::string("tarvik-label: ") + kInfoEmptyText + "\n"},
        {"Info.txt", "tarvik-label: Info.txt is empty: there is no payload to draw\n"},
        {"missing.txt", "tarvik-label: cannot read missing.txt: the file was not found"},
        {"long.txt",
         "tarvik-label: the payload of 1304 bytes does not fit a QR symbol at level H (at most "
         "1273 bytes of 8-bit text, or 3057 digits)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Preview(c.path, false, out, err), 1);
        EXPECT_EQ(err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(out, "");
    }
}

}  // namespace
