// tarvik-label: the label half of the station tool, without a window, for station
// integrators, scripts and tests.
//
//   tarvik-label [-C DIR] [--codepage CP] payload        the payload on standard output
//   tarvik-label [-C DIR] [--codepage CP] show           write QR.bmp as the Show action does
//   tarvik-label [-C DIR] [--codepage CP] patch SERIAL   put SERIAL into FlashSerialNumber.cmd
//
// Exit status: 0 done, 1 failed (the reason on standard error), 2 usage error.

#include "CodePage.h"
#include "Exceptions.h"
#include "Messages.h"
#include "Payload.h"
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

int Payload()
{
    StandardErrorOwner owner;
    std::int32_t length = 0;
    if (!BuildPayload(&owner, nullptr, length))
        return 1;
    // Built once more, as the window program does, into a buffer of the size reported.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]());
    if (!BuildPayload(&owner, buffer.get(), length))
        return 1;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the payload ends in LF CR, byte for byte
#endif
    if (std::fwrite(buffer.get(), 1, static_cast<size_t>(length), stdout) != static_cast<size_t>(length) ||
        std::fflush(stdout) != 0) {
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
    return Usage(("unknown command or wrong arguments: " + command).c_str());
}
