#include "InfoInput.h"

#include "Exceptions.h"
#include "InfoText.h"
#include "Messages.h"
#include "Options.h"
#include "Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Standard input's bytes, refused once they pass the most a device-information text may
// be: a generator or /dev/urandom never ends.
class StandardInputSource final : public IPayloadSource {
public:
    std::size_t Read(char* buffer, std::size_t count) override
    {
        const std::size_t got = std::fread(buffer, 1, count, stdin);
        if (got < count && std::ferror(stdin))
            throw CFileException(CFileException::CauseFromOsError(errno), errno, "standard input");
        m_total += got;
        if (m_total > kMostInfoBytes)
            throw CInfoTooLargeException(m_total, true);
        return got;
    }
    std::uint64_t Total() const { return m_total; }

private:
    std::uint64_t m_total = 0;  // bytes read so far
};

}  // namespace

bool ReadStandardInputPayload(CString& payload)
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);  // CR LF reaches the payload's rules as it is
#endif
    StandardInputSource bytes;
    payload = MakeInfoPayload(bytes);
    return bytes.Total() > 0;
}

int ReadInfoPayloadFrom(const char* name, CString& payload)
{
    const bool standardInput = IsStandardStream(name);
    const std::string shownName = standardInput ? "standard input" : name;
    // The station's own file: its messages come first, as the window shows them.
    const bool stationFile = !standardInput && std::strcmp(name, kInfoFileName) == 0;
    try {
        const bool any =
            standardInput ? ReadStandardInputPayload(payload) : ReadInfoPayload(name, payload);
        if (!any) {
            Report((stationFile ? SystemText(kInfoEmptyText) + " " : std::string()) + shownName +
                   " is empty: there is no payload");
            return kExitFailed;
        }
        return kExitDone;
    } catch (const CInfoTextException& e) {
        // Info.txt: the station's own message, as the window shows it; another file: the
        // same in English after its name.
        if (stationFile)
            Report(std::string(kInfoFileName) + " " + SystemText(e.StationText().GetString()));
        else
            Report(shownName + ": " + e.GetErrorMessage().GetString());
    } catch (const CFileException& e) {
        // The station's own message for its own file, then what the system said.
        Report((stationFile ? SystemText(kInfoReadFailedText) + " " : std::string()) +
               e.GetErrorMessage().GetString());
    } catch (const CInfoTooLargeException& e) {
        // Its size and the bound; for Info.txt after the station's own message.
        Report((stationFile ? SystemText(kInfoReadFailedText) + " " : std::string()) + shownName +
               ": " + e.GetErrorMessage().GetString());
    } catch (const CException& e) {
        Report(shownName + ": " + e.GetErrorMessage().GetString());
    }
    return kExitFailed;
}
