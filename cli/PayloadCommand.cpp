#include "PayloadCommand.h"

#include "InfoInput.h"
#include "Terminal.h"
#include "TerminalPayload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int RunPayloadCommand(const Options& options)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the payload ends in LF CR, byte for byte
#endif
    CString payload;
    const int status = ReadInfoPayloadFrom(options.info, payload);
    if (status != kExitDone)
        return status;
    // Exact to a pipe or a file; to a terminal, its charset and control bytes escaped.
    const auto length = static_cast<std::size_t>(payload.GetLength());
    bool written = WriteStationBytes(std::string(payload.GetString(), length), stdout) &&
                   EndStationText(stdout, payload.GetString()[length - 1] == '\n');
    int error = written ? 0 : errno;
    if (written && std::fflush(stdout) != 0) {
        written = false;
        error = errno ? errno : EIO;
    }
    if (!written) {
        Report(std::string("cannot write the payload to standard output: ") + std::strerror(error));
        return kExitFailed;
    }
    return kExitDone;
}
