#pragma once
// A POSIX file descriptor owned by one object and closed when it goes: -1 owns none.
// A file whose close must be checked (one written) is closed by its owner's Release.

#include <unistd.h>

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    // Owns fd instead, closing the one it owned.
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    // Hands the descriptor to the caller, who closes it.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // a descriptor only read or looked at: nothing to lose
    }

    int m_fd;
};
