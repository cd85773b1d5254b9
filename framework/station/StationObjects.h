#pragma once
// Where a station folder's claim objects live, and which of them Tarvik trusts.
//
// Tarvik runs elevated, and its claim decides which Tarvik gives way, which one closes and
// which window the hand-over of a serial number reaches. A process that is not elevated
// must have no say in any of it: it may neither create the objects first, nor open them.
//
// The objects are named in the session's Local\ namespace. Each is created with this
// token's owner as its owner and a DACL that grants only that owner and SYSTEM; one that
// already exists is trusted only when its owner is this token's owner. A name taken by
// anyone else (a squatter) is passed over for the next of a few numbered names ("~1",
// "~2", ...), so a squatter changes nothing but the name. No private namespace: it lives
// only as long as its creator's handle, and the creator is the Tarvik a newer start closes.
//
// An elevated token's owner is the Administrators group; a token that is not elevated
// cannot make that group an object's owner, nor open an object whose DACL grants only it.

#include "KernelHandle.h"
#include "Win32.h"

#include <string>

// Where the objects' names go (the names of a folder, StationClaim.h, follow it).
inline constexpr wchar_t kStationObjectPrefix[] = L"Local\\";

// The number of numbered names tried after the plain one before a start gives up and
// runs on its own (as without named objects): more than any station meets by accident.
inline constexpr int kStationNameGenerations = 8;

// name + "~n" for n > 0, name itself for 0.
std::wstring GenerationName(const std::wstring& name, int generation);

// True when handle's object (a kernel object opened with READ_CONTROL among its rights)
// is owned by this process's token owner.
bool OwnedAsOurs(HANDLE handle);

// Creates the mutex or the pagefile mapping of size bytes under name, owned by this
// token's owner with a DACL granting it and SYSTEM alone, or opens the one that exists.
// Empty when it exists but is not ours (OwnedAsOurs), or cannot be opened.
CKernelHandle CreateTrustedMutex(const std::wstring& name);
CKernelHandle CreateTrustedMapping(const std::wstring& name, DWORD size);
// Opens an existing mapping for reading; empty when there is none or it is not ours.
CKernelHandle OpenTrustedMapping(const std::wstring& name);

// True when window belongs to process (its thread is one of process's), and process runs
// an image named Tarvik.exe at this process's integrity level: the only window a claim's
// close message or a hand-over may go to. A holder field says which; this says whether.
bool IsTarvikWindow(HWND window, DWORD process);

// True when process (a handle with PROCESS_QUERY_LIMITED_INFORMATION) runs at this
// process's integrity level.
bool AtOurIntegrity(HANDLE process);
