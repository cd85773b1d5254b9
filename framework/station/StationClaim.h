#pragma once
// One Tarvik per station folder, the newest start winning.
//
// A station runs Tarvik in the folder that holds its scripts, and the three files of the
// cycle (Info.txt, QR.bmp, FlashSerialNumber.cmd) are shared by whatever runs there. Two
// Tarviks in one folder (a station script that starts one per device, a log-on task and
// a double click) would run their cycles on the same files, and their windows sit on the
// same spot: closing the newer one would uncover the older one's out-of-date symbol. The
// newest start is the one made for the device on the bench, so a Tarvik started where
// another one runs asks the older one to close, waits a few seconds at most for it, and
// then runs its own cycle. Tarviks in different folders (two benches on one PC) do not
// meet.
//
// Per folder, named after it (StationFolderKey), in the session's Local\ namespace
// (StationObjects.h: only objects of our own owner are trusted, so a process that is not
// elevated can neither make a Tarvik give way nor choose where a close message or a
// hand-over goes):
// - a mutex, held by the Tarvik that runs the folder's station for as long as it runs (a
//   process that dies leaves it abandoned, which the next start takes as free);
// - a small shared block: the number of the latest start, counted up by each start, and
//   the holder's dialog window with its process id.
// A start that finds a newer one counted while it waits ends without showing anything;
// a holder closes only when asked while a newer start really is counted. The close
// message goes only to a window of a Tarvik.exe at our integrity level (IsTarvikWindow),
// whatever the holder field says.

#include "CurrentFolder.h"
#include "KernelHandle.h"
#include "StationObjects.h"
#include "Win32.h"

#include <memory>
#include <string>

// Posted to the holder's dialog by a newer start: close as after the close button. Its
// parameters are unused.
inline constexpr UINT kCloseStationMessage = WM_APP + 1;

// The dialog of the Tarvik that holds folder's station, found through the folder's claim
// (never by a window's title or the focus), with its process id; null when no Tarvik
// holds it, or the holder field names no window of a Tarvik.exe at our integrity level.
struct StationHolder {
    HWND dialog = nullptr;
    DWORD process = 0;
};
StationHolder FindStationHolder(const std::wstring& folder);

class CStationClaim {
public:
    // Claims the current folder's station: counts this start, asks the Tarvik that holds
    // the folder to close (once its dialog is named), and waits up to waitMs for the hold.
    // Where the system gives no named objects (out of resources), this start runs on its
    // own, as if alone in its folder.
    explicit CStationClaim(DWORD waitMs = kDefaultWaitMs);
    ~CStationClaim();
    CStationClaim(const CStationClaim&) = delete;
    CStationClaim& operator=(const CStationClaim&) = delete;

    // The longest wait for the older Tarvik to close, in ms: it closes within a fraction
    // of a second unless it hangs, and the station must not wait long for a hung one.
    static constexpr DWORD kDefaultWaitMs = 5000;

    // True when this start holds the folder (false after a wait that ran out, or without
    // named objects).
    bool Held() const { return m_held; }
    // True when a Tarvik was started in this folder after this one.
    bool Superseded() const;
    // Names dialog (of this process) as the one to ask to close, and to hand serial
    // numbers to; only while Held.
    void Publish(HWND dialog);

private:
    friend StationHolder FindStationHolder(const std::wstring& folder);  // reads Shared
    struct Shared;
    struct ViewUnmapper {
        void operator()(Shared* view) const;
    };

    CKernelHandle m_mutex;
    CKernelHandle m_mapping;
    std::unique_ptr<Shared, ViewUnmapper> m_shared;
    LONG64 m_start = 0;  // this start's number, 1 and up; 0 without named objects
    bool m_held = false;
};

// The folder as Windows compares paths, for naming: the full path, long names for short
// (8.3) ones, no trailing separator but a root's, in the file system's upper case. Two
// spellings of one folder give the same key; a folder that cannot be resolved keeps the
// spelling given, folded alike.
std::wstring StationFolderKey(const std::wstring& folder);

// The name of the folder's object of the given kind ("Mutex", "Window") after prefix
// (kStationObjectPrefix): the key with its backslashes written as slashes (no path
// holds a slash once resolved), or, where that would be longer than a kernel object's
// name may be (with room for a generation's "~n"), a 64-bit hash of the key with its
// length.
std::wstring StationObjectName(const wchar_t* prefix, const std::wstring& key, const wchar_t* kind);
