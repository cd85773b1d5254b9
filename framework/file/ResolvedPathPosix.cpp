#include "file/ResolvedPath.h"

#include "Exceptions.h"
#include "file/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The most links one name is followed through, as the kernel's own limit.
constexpr int kMostLinks = 40;

[[noreturn]] void Fail(int error, const CString& name)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, name);
}

int OpenFolder(int at, const char* path, int extra, const CString& name)
{
    const int fd = ::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
    if (fd < 0)
        Fail(errno, name);
    return fd;
}

// The first component of a relative path and the path after it: "a/b//c" gives "a" and
// "b//c". Empty and "." components are passed over, except as the last, which is "." then.
struct Step {
    std::string component;
    std::string rest;
};

Step NextStep(std::string path)
{
    for (;;) {
        const std::size_t end = path.find('/');
        std::string component = path.substr(0, end);
        std::string rest = end == std::string::npos ? std::string() : path.substr(end + 1);
        rest.erase(0, rest.find_first_not_of('/'));
        if ((component.empty() || component == ".") && !rest.empty()) {
            path = std::move(rest);
            continue;
        }
        return {component.empty() ? std::string(".") : std::move(component), std::move(rest)};
    }
}

// What the link leaf in folder says, when it belongs to the process's user; raises for a
// link of anyone else, and for a leaf that is no link any more (the caller's lstat saw
// one). The owner and the text come from one descriptor of the link itself: read by
// name after a check by name, a link another user put in its place in between would be
// followed.
std::string ReadOwnLink(int folder, const std::string& leaf, const CString& name)
{
    const UniqueFd link(::openat(folder, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (link.Get() < 0)
        Fail(errno, name);
    struct stat st;
    if (::fstat(link.Get(), &st) != 0)
        Fail(errno, name);
    if (!S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
        throw CFileException(CFileException::accessDenied, 0, name);
    char text[PATH_MAX];
    // An empty name reads the link the descriptor stands for.
    const ssize_t length = ::readlinkat(link.Get(), "", text, sizeof text);
    if (length < 0)
        Fail(errno, name);
    if (length == 0)
        Fail(ENOENT, name);
    if (static_cast<std::size_t>(length) >= sizeof text)
        Fail(ENAMETOOLONG, name);
    return std::string(text, static_cast<std::size_t>(length));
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
    const std::string givenFolder = slash == std::string::npos ? std::string(".")
                                    : slash == 0               ? std::string("/")
                                                               : given.substr(0, slash);
    UniqueFd folder(OpenFolder(AT_FDCWD, givenFolder.c_str(), 0, name));
    // "dir/" leaves an empty last component: the folder itself, which no open accepts.
    std::string pending = slash == std::string::npos ? given : given.substr(slash + 1);
    int links = 0;
    for (;;) {
        Step step = NextStep(pending);
        struct stat st;
        if (::fstatat(folder.Get(), step.component.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A name that is not there is a new file, unless a link led to it: a link
            // that names nothing is an error, as it always was.
            if (errno != ENOENT || !step.rest.empty() || links != 0)
                Fail(errno, name);
        } else if (S_ISLNK(st.st_mode)) {
            if (++links > kMostLinks)
                Fail(ELOOP, name);
            std::string target = ReadOwnLink(folder.Get(), step.component, name);
            if (target[0] == '/')
                folder.Reset(OpenFolder(AT_FDCWD, "/", 0, name));
            if (!step.rest.empty())
                target.append("/").append(step.rest);
            pending = std::move(target);
            continue;
        } else if (!step.rest.empty()) {
            if (!S_ISDIR(st.st_mode))
                Fail(ENOTDIR, name);
            // O_NOFOLLOW: a folder swapped for a link since fstatat fails here (O_PATH
            // then opens the link itself, which O_DIRECTORY refuses) instead of being
            // followed.
            folder.Reset(OpenFolder(folder.Get(), step.component.c_str(), O_NOFOLLOW, name));
            pending = std::move(step.rest);
            continue;
        }
        m_leaf = step.component.c_str();
        m_folder = folder.Release();
        return;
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
