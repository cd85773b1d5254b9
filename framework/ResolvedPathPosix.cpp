#include "ResolvedPath.h"

#include "Exceptions.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most links one name is followed through, as the kernel's own limit.
constexpr int kMostLinks = 40;

[[noreturn]] void Fail(int error, const CString& name)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, name);
}

// The folder descriptor while the walk moves from folder to folder.
class FolderFd {
public:
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

int OpenFolder(int at, const char* path, int extra, const CString& name)
{
    const int fd = ::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
    if (fd < 0)
        Fail(errno, name);
    return fd;
}

}  // namespace

CResolvedPath::CResolvedPath(const CString& name) : m_folder(-1)
{
    const std::string given(name.GetString(), static_cast<std::size_t>(name.GetLength()));
    if (given.empty())
        Fail(ENOENT, name);
    // The folders of the name as given are the system's to resolve; from the last
    // component on, every step is ours.
    const std::size_t slash = given.rfind('/');
    FolderFd folder(slash == std::string::npos
                        ? OpenFolder(AT_FDCWD, ".", 0, name)
                        : OpenFolder(AT_FDCWD, slash == 0 ? "/" : given.substr(0, slash).c_str(),
                                     0, name));
    std::string pending = slash == std::string::npos ? given : given.substr(slash + 1);
    if (pending.empty())
        pending = ".";  // "dir/": the folder itself, which no file open accepts
    int links = 0;
    for (;;) {
        // The next component and what comes after it.
        const std::size_t end = pending.find('/');
        const std::string component = pending.substr(0, end);
        std::string rest = end == std::string::npos ? std::string() : pending.substr(end + 1);
        while (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        if ((component.empty() || component == ".") && !rest.empty()) {
            pending = rest;
            continue;
        }
        const std::string leaf = component.empty() ? "." : component;
        struct stat st;
        if (::fstatat(folder.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A name that is not there is a new file, unless a link led to it: a link
            // that names nothing is an error, as it always was.
            if (errno == ENOENT && rest.empty() && links == 0) {
                m_leaf = leaf.c_str();
                m_folder = folder.Release();
                return;
            }
            Fail(errno, name);
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != ::geteuid())
                throw CFileException(CFileException::accessDenied, 0, name);
            if (++links > kMostLinks)
                Fail(ELOOP, name);
            char text[PATH_MAX];
            const ssize_t length = ::readlinkat(folder.Get(), leaf.c_str(), text, sizeof text);
            if (length < 0)
                Fail(errno, name);
            if (length == 0)
                Fail(ENOENT, name);
            if (static_cast<std::size_t>(length) >= sizeof text)
                Fail(ENAMETOOLONG, name);
            const std::string target(text, static_cast<std::size_t>(length));
            if (target[0] == '/')
                folder.Reset(OpenFolder(AT_FDCWD, "/", 0, name));
            pending = rest.empty() ? target : target + "/" + rest;
            continue;
        }
        if (rest.empty()) {
            m_leaf = leaf.c_str();
            m_folder = folder.Release();
            return;
        }
        if (!S_ISDIR(st.st_mode))
            Fail(ENOTDIR, name);
        // O_NOFOLLOW: a folder swapped for a link since fstatat fails here (O_PATH then
        // opens the link itself, which O_DIRECTORY refuses) instead of being followed.
        folder.Reset(OpenFolder(folder.Get(), leaf.c_str(), O_NOFOLLOW, name));
        pending = rest;
    }
}

CResolvedPath::~CResolvedPath()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

CResolvedPath::CResolvedPath(CResolvedPath&& other) noexcept
    : m_folder(other.m_folder), m_leaf(std::move(other.m_leaf))
{
    other.m_folder = -1;
}

CResolvedPath CResolvedPath::Duplicate(const CString& name) const
{
    const int fd = ::fcntl(m_folder, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        Fail(errno, name);
    return CResolvedPath(fd, m_leaf);
}
