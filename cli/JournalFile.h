#pragma once
// One journal file read line by line in bounded memory: a buffer of kJournalReadBytes
// and, for a line that spans buffers, that line alone. A line longer than
// kJournalLineMostBytes is no journal line (Tarvik's longest, a symbol's payload, is
// some kilobytes): it is counted as cut and passed over without being held whole.
//
// On Windows the file is opened sharing reading, writing and deletion, so that reading
// a running station's journal never stops Tarvik from writing or rotating it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::size_t kJournalReadBytes = 1 << 20;
inline constexpr std::size_t kJournalLineMostBytes = 1 << 20;

// Hands every line of the file at path to onLine, in order: without its LF (and a CR
// before it), the last one also when no LF ends it; empty lines are passed over. Lines
// too long are counted in cutLines. False, with the cause in error (the system's text),
// when the file cannot be opened or read; the lines read until then have been handed on.
bool ReadJournalFile(const std::filesystem::path& path,
                     const std::function<void(std::string_view line)>& onLine,
                     std::uint64_t& cutLines, std::string& error);

// Splits the bytes of one buffer into lines for ReadJournalFile; pending holds the
// start of a line that the buffer did not finish, skipping whether that line is too
// long and is being passed over. Apart for the tests, which feed it pieces.
class CJournalLineSplitter {
public:
    explicit CJournalLineSplitter(std::size_t mostBytes = kJournalLineMostBytes)
        : m_mostBytes(mostBytes)
    {
    }
    void Feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine);
    void Finish(const std::function<void(std::string_view)>& onLine);  // the last line
    std::uint64_t CutLines() const { return m_cutLines; }

private:
    static void Line(std::string_view line, const std::function<void(std::string_view)>& onLine);

    std::size_t m_mostBytes;
    std::string m_pending;
    bool m_skipping = false;
    std::uint64_t m_cutLines = 0;
};
