#include "JournalFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef _WIN32
#include "KernelHandle.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#endif

void CJournalLineSplitter::Line(std::string_view line,
                                const std::function<void(std::string_view)>& onLine)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!line.empty())
        onLine(line);
}

void CJournalLineSplitter::Feed(std::string_view bytes,
                                const std::function<void(std::string_view)>& onLine)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (m_skipping) {
            // Passed over to its LF.
        } else if (m_pending.size() + piece.size() > m_mostBytes) {
            m_skipping = true;
            m_pending.clear();
            m_pending.shrink_to_fit();
        } else if (end != std::string_view::npos && m_pending.empty()) {
            Line(piece, onLine);  // the common case: the whole line in the buffer
        } else {
            m_pending.append(piece);
            if (end != std::string_view::npos) {
                Line(m_pending, onLine);
                m_pending.clear();
            }
        }
        if (end == std::string_view::npos)
            return;
        if (m_skipping) {
            ++m_cutLines;
            m_skipping = false;
        }
        bytes.remove_prefix(end + 1);
    }
}

void CJournalLineSplitter::Finish(const std::function<void(std::string_view)>& onLine)
{
    if (m_skipping)
        ++m_cutLines;
    else
        Line(m_pending, onLine);
    m_skipping = false;
    m_pending.clear();
}

namespace {

struct FileCloser {
    // A file only read: nothing is lost when its close fails.
    void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenShared(const std::filesystem::path& path)
{
#ifdef _WIN32
    CKernelHandle handle(::CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND     ? ENOENT
                : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
                                                                                   : EIO;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return nullptr;
    handle.Release();  // from here the descriptor, then the stream, owns it
    FilePtr file(_fdopen(fd, "rb"));
    if (!file)
        _close(fd);
    return file;
#else
    return FilePtr(std::fopen(path.c_str(), "rb"));
#endif
}

}  // namespace

bool ReadJournalFile(const std::filesystem::path& path,
                     const std::function<void(std::string_view line)>& onLine,
                     std::uint64_t& cutLines, std::string& error)
{
    const FilePtr file = OpenShared(path);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    CJournalLineSplitter splitter;
    std::vector<char> buffer(kJournalReadBytes);
    for (;;) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        splitter.Feed(std::string_view(buffer.data(), count), onLine);
        if (count < buffer.size())
            break;
    }
    const bool failed = std::ferror(file.get()) != 0;
    if (failed)
        error = std::strerror(errno ? errno : EIO);
    else
        splitter.Finish(onLine);
    cutLines += splitter.CutLines();
    return !failed;
}
