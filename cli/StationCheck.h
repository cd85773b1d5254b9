#pragma once
// The station check's decisions (tarvik-label check, CheckCommand.h), each a small pure
// function of what was read: the serial-number token's place in FlashSerialNumber.cmd
// and the comparisons of the serial number there, how ReadSN.cmd writes Info.txt, who
// may write or read a file, a volume's file system, the journal's last cycle.
//
// Scripts are read as cmd reads them, as far as these decisions need: lines end at LF
// (a CR before it is dropped); a line that ends in an unquoted ^ goes on in the next;
// a double quote opens or closes quoting; outside quotes ^ takes the next character as
// it is, and &, | and ( ) separate commands; a line whose first word is rem, or that
// starts with ::, is a comment. A script is read in one pass, each byte at the same
// cost, so a hostile one (a 50 MB line, 100,000 words) costs time linear in its size.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

enum class TokenPlace {
    quoted,        // once, opening its own quotes, closed on its line: the good place
    missing,       // no token
    several,       // more than one
    unclosed,      // no double quote after the marker on its line
    insideQuotes,  // its quote closes another pair: cmd sees the serial number unquoted
    inForOrIf,     // in a for or if command, or a block of one
    inComment,     // in rem or :: (nothing uses it)
};

struct TokenVerdict {
    TokenPlace place;
    int line;                // the (first) token's line, from 1; 0 when missing
    std::vector<int> lines;  // every token's line, in order
};

// Where FlashSerialNumber.cmd's serial-number token (="Serial Number:) stands.
TokenVerdict CheckTokenPlace(const std::string& script);

// An if in FlashSerialNumber.cmd that compares the serial number through %NAME%, which
// cmd expands before it parses the line: a serial number such as X==X mkdir Y then runs
// a command of its own. NAME holds the serial number when a set gives it a value that
// holds the token's "Serial Number:" or another such variable (%NAME%, %NAME:...%,
// !NAME!, !NAME:...!). The safe form compares "!NAME!" under delayed expansion.
struct SerialComparison {
    int line;               // the if's line, from 1
    std::string expansion;  // as written: %SERIAL% or %SERIAL:~0,4%
    std::string name;       // as written: SERIAL
};
std::vector<SerialComparison> SerialComparisons(const std::string& script);

enum class InfoWriting {
    renamed,     // a move or ren names Info.txt as its target, and no redirection does
    redirected,  // a redirection (>Info.txt, >> "info.txt", 1>Info.txt) writes it directly
    unseen,      // neither: the script may call a program that writes it
};

struct InfoWritingVerdict {
    InfoWriting how;
    int line;  // the first redirection's line, or the rename's; 0 when unseen
};

// How ReadSN.cmd writes Info.txt. Names are compared as Windows compares them, without
// case, and a leading .\ is dropped.
InfoWritingVerdict CheckInfoWriting(const std::string& script);

// Linux: who besides the owner may write a file of mode `mode` (st_mode) owned by
// `owner`, for the user `running` the check.
enum class PosixWriters {
    ownerAlone,     // no group or other write bit, and the owner is running or root
    groupOrOthers,  // a group or other write bit
    foreignOwner,   // owned by another user than running and root
};
PosixWriters CheckPosixWriters(unsigned mode, unsigned owner, unsigned running);

// Linux: whether a file of mode `fileMode` in a folder of mode `folderMode` may be
// opened for reading by a user other than its owner: a member of its group or anyone,
// through the folder's search bit of the same class. Such a reader can hold the file
// with a shared lock, and every patch and show then fails to take its own.
bool OthersMayRead(unsigned fileMode, unsigned folderMode);

// Windows: one entry of a file's access control list, as read from its DACL.
struct AccessEntry {
    std::string sid;     // as ConvertSidToStringSid writes it: S-1-5-32-544
    std::uint32_t mask;  // ACCESS_MASK
    bool allows;         // an access-allowed entry (else denied)
    bool inheritOnly;    // INHERIT_ONLY_ACE: for the children, not this file
};

// The SIDs that may change a file: its owner (who may always rewrite the DACL) and
// those given a right to write, append, delete, or change attributes, permissions or
// owner, unless they are Administrators, SYSTEM or TrustedInstaller. In order of first
// appearance, without repeats. nullDacl: no DACL at all, which lets everyone (S-1-1-0).
std::vector<std::string> UntrustedWriters(const std::vector<AccessEntry>& entries,
                                          const std::string& ownerSid, bool nullDacl);

// The SIDs that may open a file for reading (read data or execute, as Windows counts a
// handle's share access), besides Administrators, SYSTEM and TrustedInstaller and those
// UntrustedWriters already names. A reader's handle is open while the station opens the
// file without sharing, so that open fails. nullDacl: everyone (S-1-1-0).
std::vector<std::string> UntrustedReaders(const std::vector<AccessEntry>& entries,
                                          const std::string& ownerSid, bool nullDacl);

// Whether a volume's file system (GetVolumeInformationW's name) gives the file ids and
// reparse points the station's checks of its files rely on: NTFS and ReFS.
bool IsStationFileSystem(const std::string& name);

// The journal's last cycle, from the end of Tarvik.journal (JSON Lines, each with
// "time" and "event"). Read tolerantly: a line cut short or not an object is passed
// over; no field is checked but these two.
struct JournalCycle {
    bool any = false;       // a line with a time was found
    std::string lastTime;   // of the last such line
    std::string lastEvent;  // its event ("" when it has none)
    std::string shownTime;  // of the last line whose event names a symbol; "" when none
};
JournalCycle LastJournalCycle(const std::string& tail);

// Whether bytes hold a byte past ASCII and are valid UTF-8 throughout: an Info.txt
// without a mark that PowerShell 7 or an editor wrote in UTF-8, which the station takes
// as bytes of its code page.
bool LooksLikeUtf8PastAscii(const std::string& bytes);

// The file version in the version resource of a Windows program's image (a PE file's
// bytes), "1.0.0.1" as VS_FIXEDFILEINFO holds it; "" when the image is no PE file or has
// no version resource. Read by hand, so that Linux can say which Tarvik.exe a folder
// holds; every offset is checked against the image's size.
std::string PeFileVersion(const std::string& image);
