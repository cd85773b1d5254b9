// Another user who wants into the files a writer makes in a folder they may enter: for
// every name of a temporary file ("*.~tarvik-*") that appears there (inotify), it tries
// to open the name for writing, again and again while the name is there, as one who
// would keep the handle and write into the file once it is renamed into place. Says
// "ready" once it watches, ends when a file named "stop" appears, and then prints one
// line "opened NAME" for each name it ever opened and a last line "tries N" (the opens
// tried while the name was there and refused). Run as the other user (setpriv).

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Tries the name while it is there: true once it opened, counting each refusal.
bool TryWhileThere(int folder, const std::string& name, unsigned long& refused)
{
    for (;;) {
        const int fd =
            ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno == ENOENT)
            return false;
        ++refused;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        static_cast<void>(std::fputs("usage: tarvik_open_attacker FOLDER\n", stderr));
        return 2;
    }
    const int watch = ::inotify_init1(IN_CLOEXEC);
    const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (watch < 0 || folder < 0 || ::inotify_add_watch(watch, argv[1], IN_CREATE) < 0) {
        std::perror("tarvik_open_attacker");
        return 1;
    }
    std::puts("ready");
    static_cast<void>(std::fflush(stdout));
    std::set<std::string> opened;
    unsigned long refused = 0;
    alignas(inotify_event) char events[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (bool stop = false; !stop;) {
        const ssize_t got = ::read(watch, events, sizeof events);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::perror("tarvik_open_attacker");
            return 1;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len != 0 ? event->name : "";
            if (name == "stop")
                stop = true;
            if (name.find(".~tarvik-") != std::string::npos && TryWhileThere(folder, name, refused))
                opened.insert(name);
        }
    }
    for (const std::string& name : opened)
        std::printf("opened %s\n", name.c_str());
    std::printf("tries %lu\n", refused);
    return 0;
}
