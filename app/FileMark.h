#pragma once
// What tells a file that has not changed since an earlier look from one that has: pure
// data and arithmetic, no window, so that the Linux suite checks it.
//
// The station removes Info.txt before it starts the read script, so that a script that
// writes nothing leaves no file and the Show action says so. When the removal fails (a
// read-only file, or one that another program holds without letting it be deleted), the
// file as it was is noted instead, and the Show action refuses a file that is still that
// one: the same file (volume and index, where the system tells them), the same size
// and the same last-write time. A file written anew gets a new time, or is a new file.
//
// A copy that keeps its source's time (copy, xcopy, robocopy) onto the old file gives
// it the source's size and time: it passes unless the source has the very size and time
// of the old Info.txt, which in practice means the same unchanged source, the same old
// device. Such a copy is refused with the message, never shown as a new device.

#include <cstdint>

struct FileMark {
    bool present = false;       // the name named a file when the mark was taken
    bool identified = false;    // volume and index are known (the file could be opened)
    std::uint32_t volume = 0;   // volume serial number
    std::uint64_t index = 0;    // the file's index on its volume
    std::uint64_t size = 0;     // bytes
    std::uint64_t written = 0;  // last write: FILETIME, 100 ns units since 1601
};

// True when now is the file that before noted, unchanged: both present, the same size
// and last-write time, and the same file wherever both know which file they are. A mark
// that could not identify its file is compared by size and time alone, so that a failed
// open never makes an old file pass for a new one.
inline bool SameUnchangedFile(const FileMark& before, const FileMark& now)
{
    if (!before.present || !now.present)
        return false;
    if (before.identified && now.identified &&
        (before.volume != now.volume || before.index != now.index))
        return false;
    return before.size == now.size && before.written == now.written;
}
