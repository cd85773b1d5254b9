// tarvik-label: the label half of the station tool, without a window, for station
// integrators, scripts and tests.
//
//   tarvik-label [-C DIR] [--codepage CP] payload        the payload on standard output
//   tarvik-label [-C DIR] [--codepage CP] show           write QR.bmp as the Show action does
//   tarvik-label [-C DIR] [--codepage CP] patch SERIAL   put SERIAL into FlashSerialNumber.cmd
//
// Exit status: 0 done, 1 failed (the reason on standard error), 2 usage error.

#include "CodePage.h"
#include "DecodeCommand.h"
#include "Exceptions.h"
#include "Messages.h"
#include "Payload.h"
#include "PreviewCommand.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#define chdir _chdir
#else
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#endif

namespace {

const char kUsage[] =
    "usage: tarvik-label [-C DIR] [--codepage CP] payload\n"
    "       tarvik-label [-C DIR] [--codepage CP] show\n"
    "       tarvik-label [-C DIR] [--codepage CP] patch SERIAL\n"
    "\n"
    "  payload  print the payload built from Info.txt (no NUL) on standard output\n"
    "  show     build the payload as the station's Show action does and write QR.bmp\n"
    "  patch    write SERIAL into the serial-number token of FlashSerialNumber.cmd\n"
    "  -C DIR   work in DIR instead of the current folder\n"
    "  --codepage CP  the ANSI code page of the station's files (default: the system's)\n";

// The system's texts are stored in code page 936; the terminal may speak another
// charset. Windows consoles of a Chinese station use 936 itself.
std::string ForTerminal(const char* text936)
{
#ifdef _WIN32
    return text936;
#else
    std::setlocale(LC_CTYPE, "");
    const char* charset = nl_langinfo(CODESET);
    std::string converted;
    iconv_t cd = iconv_open(charset && *charset ? charset : "UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text936;
    std::string in(text936);
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = &in[0];
    size_t inLeft = in.size();
    char* outPtr = &out[0];
    size_t outLeft = out.size();
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return text936;  // a terminal that cannot show the text still gets its bytes
    out.resize(out.size() - outLeft);
    return out;
#endif
}

// The owner of BuildPayload's message: standard error.
class StandardErrorOwner : public IMessageOwner {
public:
    int MessageBox(const char* text, const char* caption, unsigned) override
    {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "tarvik-label", ForTerminal(text).c_str());
        return 1;  // IDOK
    }
};

int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "tarvik-label: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Standard output as the payload's sink. The first mebibyte is held back, so that a
// payload of that size (every payload a symbol can hold, and far more) is written
// whole or not at all; a longer one goes out as it is built, so that a failure half
// way (a read error, memory for a longer line) leaves its start on standard output,
// with exit status 1 and the reason on standard error. A write that fails ends the
// writing but not the build: the failure is reported as the output's, not Info.txt's.
class StandardOutputSink : public IPayloadSink {
public:
    void Write(const char* bytes, std::size_t count) override
    {
        if (!m_streaming && count <= kHeldBytes - m_held.size()) {
            m_held.append(bytes, count);
            return;
        }
        if (!m_streaming) {
            m_streaming = true;
            Put(m_held.data(), m_held.size());
            std::string().swap(m_held);
        }
        Put(bytes, count);  // straight from the builder's buffer, however large
    }
    // Writes what is held back and flushes; false, with errno, when any write failed.
    bool Finish()
    {
        Put(m_held.data(), m_held.size());
        if (m_error == 0 && std::fflush(stdout) != 0)
            m_error = errno ? errno : EIO;
        errno = m_error;
        return m_error == 0;
    }

private:
    static constexpr std::size_t kHeldBytes = std::size_t(1) << 20;
    void Put(const char* bytes, std::size_t count)
    {
        if (m_error == 0 && count > 0 && std::fwrite(bytes, 1, count, stdout) != count)
            m_error = errno ? errno : EIO;
    }
    std::string m_held;        // the payload's start, until it passes kHeldBytes
    bool m_streaming = false;  // kHeldBytes passed: every piece goes out at once
    int m_error = 0;           // errno of the first failed write, 0 while none failed
};

int Payload()
{
    // Info.txt is read once, and the payload goes out piece by piece as it is built: a
    // script that pipes the payload on waits for no double read and no copy.
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the payload ends in LF CR, byte for byte
#endif
    StandardErrorOwner owner;
    StandardOutputSink sink;
    if (!StreamPayload(&owner, sink))
        return 1;
    if (!sink.Finish()) {
        std::fprintf(stderr, "tarvik-label: cannot write the payload: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int Show()
{
    StandardErrorOwner owner;
    std::int32_t length = 0;
    if (!BuildPayload(&owner, nullptr, length))
        return 1;
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]());
    if (!BuildPayload(&owner, buffer.get(), length))
        return 1;
    SymbolInfo info{};
    if (!WriteSymbolBitmap(buffer.get(), &info)) {
        std::fprintf(stderr, "tarvik-label: QR.bmp not written (the payload of %d bytes does not fit a "
                             "level-H symbol, or the file cannot be written)\n", static_cast<int>(length));
        return 1;
    }
    std::fprintf(stderr, "QR.bmp: version %d, %d modules a side, %u bytes written\n", info.version,
                 info.modules, static_cast<unsigned>(info.fileBytes));
    return 0;
}

int Patch(const char* serial)
{
    const CString serialNumber(serial);
    if (serialNumber.IsEmpty()) {
        std::fprintf(stderr, "tarvik-label: %s\n", ForTerminal(kEnterSerialNumberText).c_str());
        return 1;
    }
    try {
        PatchSerialScript(serialNumber);
    } catch (const CInvalidArgException& e) {
        // Our own refusals carry the system's text, in code page 936.
        std::fprintf(stderr, "tarvik-label: %s\n", ForTerminal(e.GetErrorMessage()).c_str());
        return 1;
    } catch (const CException& e) {
        std::fprintf(stderr, "tarvik-label: %s\n", e.GetErrorMessage().GetString());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(kPreviewHelp, stdout);  // temporary, with the dispatch below
            std::fputs(kDecodeHelp, stdout);
            return 0;
        }
        if (option == "-C" || option == "--codepage") {
            if (i + 1 >= argc)
                return Usage((option + " needs a value").c_str());
            const char* value = argv[++i];
            if (option == "-C") {
                if (chdir(value) != 0) {
                    std::fprintf(stderr, "tarvik-label: cannot work in %s: %s\n", value, std::strerror(errno));
                    return 1;
                }
            } else {
                char* end = nullptr;
                const unsigned long number = std::strtoul(value, &end, 10);
                if (!*value || *end || number == 0 || number > 65535)
                    return Usage("--codepage takes a code page number, such as 936 or 1252");
                CCodePage::SetAnsi(static_cast<unsigned>(number));
            }
            continue;
        }
        return Usage(("unknown option " + option).c_str());
    }
    if (i >= argc)
        return Usage("no command given");
    const std::string command = argv[i++];
    const int rest = argc - i;
    if (command == "payload" && rest == 0)
        return Payload();
    if (command == "show" && rest == 0)
        return Show();
    if (command == "patch" && rest == 1)
        return Patch(argv[i]);
    // Temporary, until the getopt_long dispatcher takes these two commands over:
    // preview [--invert] [--info FILE], decode [--fields] [FILE].
    if (command == "preview" || command == "decode") {
        bool flag = false;
        const char* file = nullptr;
        for (; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == (command == "preview" ? "--invert" : "--fields"))
                flag = true;
            else if (command == "preview" && argument == "--info" && i + 1 < argc)
                file = argv[++i];
            else if (command == "decode" && !file)
                file = argv[i];
            else
                return Usage(("wrong arguments: " + command).c_str());
        }
        if (command == "decode")
            return RunDecode(file, flag, stdout);
        StandardErrorOwner owner;
        return RunPreview(file, flag, stdout, &owner);
    }
    return Usage(("unknown command or wrong arguments: " + command).c_str());
}
