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

namespace {

// Standard output as the payload's sink. The first mebibyte is held back, so that a
// payload of that size (every payload a symbol can hold, and far more) is written
// whole or not at all; a longer one goes out as it is built, so that a failure half
// way (a read error, memory for a longer line) leaves its start on standard output,
// with exit status 1 and the reason on standard error. A write that fails ends the
// writing but not the build: the failure is reported as the output's, not the input's.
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
        if (m_error == 0 && !EndStationText(stdout, m_endsLine))
            m_error = errno;
        if (m_error == 0 && std::fflush(stdout) != 0)
            m_error = errno ? errno : EIO;
        errno = m_error;
        return m_error == 0;
    }

private:
    static constexpr std::size_t kHeldBytes = std::size_t(1) << 20;
    // Exact to a pipe or a file; to a terminal, its charset and control bytes escaped.
    // A payload held whole goes out in one piece; past kHeldBytes (no symbol holds such
    // a payload) a piece may end inside a double-byte character, whose halves a terminal
    // then shows escaped.
    void Put(const char* bytes, std::size_t count)
    {
        if (m_error == 0 && count > 0) {
            if (!WriteStationBytes(std::string(bytes, count), stdout))
                m_error = errno;
            m_endsLine = bytes[count - 1] == '\n';
        }
    }
    std::string m_held;        // the payload's start, until it passes kHeldBytes
    bool m_streaming = false;  // kHeldBytes passed: every piece goes out at once
    int m_error = 0;           // errno of the first failed write, 0 while none failed
    bool m_endsLine = false;   // the last byte put out is an LF
};

}  // namespace

int RunPayloadCommand(const Options& options)
{
    // The file is read once, and the payload goes out piece by piece as it is built: a
    // script that pipes the payload on waits for no double read and no copy.
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the payload ends in LF CR, byte for byte
#endif
    StandardOutputSink sink;
    const int status = WriteInfoPayloadFrom(options.info, sink);
    if (status != kExitDone)
        return status;
    if (!sink.Finish()) {
        Report(std::string("cannot write the payload to standard output: ") + std::strerror(errno));
        return kExitFailed;
    }
    return kExitDone;
}
