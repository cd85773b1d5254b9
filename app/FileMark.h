#pragma once
// What tells a file that has not changed since an earlier look from one that has: pure
// data and arithmetic, no window, so that the Linux suite checks it.
//
// The station removes Info.txt before it starts the read script, so that a script that
// writes nothing leaves no file and the Show action says so. When the removal fails (a
// read-only file, or one that another program holds without letting it be deleted), the
// file as it was is noted instead, and the Show action refuses a file that is still that
// one: the same file (volume and file id, where the system tells them), the same size
// and the same last-write time. A file written anew gets a new time, or is a new file.
//
// The same file written since, but only by lines added at its end, still holds the
// earlier device's lines at its head: a read script that writes its first line with ">"
// and the rest with ">>", whose first line a program holding the file (a scanner) kept
// out, appends the new device to the old one. So what the file held when the removal
// failed is kept too (up to kKeptInfoBytes: Info.txt is a few hundred bytes), and the
// same file that still begins with it is refused. A file put there since (a new one, or
// one renamed into place) is taken, as is the same file rewritten from its start.
//
// A copy that keeps its source's time (copy, xcopy, robocopy) onto the old file gives
// it the source's size and time: it passes unless the source has the very size and time
// of the old Info.txt, which in practice means the same unchanged source, the same old
// device. Such a copy is refused with the message, never shown as a new device.

#include "file/FileIdentity.h"

#include <cstdint>
#include <string>

struct FileMark {
    bool present = false;       // the name named a file when the mark was taken
    bool identified = false;    // identity is known (the file could be opened)
    FileIdentity identity;      // which file: volume and file id (FileIdentity.h)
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
    if (before.identified && now.identified && before.identity != now.identity)
        return false;
    return before.size == now.size && before.written == now.written;
}

// The most of Info.txt kept when it could not be removed, in bytes.
inline constexpr std::uint64_t kKeptInfoBytes = std::uint64_t{64} * 1024;

// Info.txt as it was when it could not be removed: its mark, and its bytes when they
// could be read whole (at most kKeptInfoBytes); known is false when they could not.
struct KeptInfo {
    FileMark mark;
    bool known = false;
    std::string bytes;
};

// True when now (with head, its first bytes: at least as many as kept holds, or all of
// it when it is shorter; null when it could not be read) is still the file kept noted:
// unchanged, or the same file with lines added after what it held. Such a file is an
// earlier device's, or holds one's lines, and must not be shown. A same file changed
// whose earlier bytes are not known counts as one with lines added: never a mix on
// screen. A file that cannot be read now is left to the payload builder, which says so.
inline bool StillEarlierInfo(const KeptInfo& kept, const FileMark& now, const std::string* head)
{
    const FileMark& before = kept.mark;
    if (!before.present || !now.present)
        return false;
    if (before.identified && now.identified && before.identity != now.identity)
        return false;  // another file: put there since the read started
    if (SameUnchangedFile(before, now))
        return true;
    if (!kept.known)
        return true;
    if (kept.bytes.empty() || !head)
        return false;  // nothing of the old file to find again, or nothing to read now
    return head->compare(0, kept.bytes.size(), kept.bytes) == 0;
}
