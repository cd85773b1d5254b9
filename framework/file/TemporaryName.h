#pragma once
// The names of CAtomicFile's temporary files, beside the file they replace:
//   "<target>.~tarvik-<pid>-<random>"      the new bytes, being written
//   "<target>.~tarvik-old-<pid>-<random>"  (Windows) where ReplaceFileA puts the old file
// <random> is 16 lowercase hexadecimal digits, 64 bits from the system's generator
// (SystemRandom.h): nobody can know a name before it is made, so names planted ahead (a
// link, a folder, a file under each name a writer might take) never stand in its way.
// The process id says whose file it is, so that a later run can tell the leftover of a
// run that died (killed, a power cut) from the file of a run that is still writing; it
// is a first filter only: a writer it cannot show (another pid namespace, another
// machine) is kept safe by its hold on the file (AtomicFile.h).

#include "text/CString.h"

#include <cstdint>

// "QR.bmp", 4242, 0x1f -> "QR.bmp.~tarvik-4242-000000000000001f".
CString MakeTemporaryName(const char* target, unsigned long pid, std::uint64_t random);
// "QR.bmp", 4242, 0x1f -> "QR.bmp.~tarvik-old-4242-000000000000001f".
CString MakeBackupName(const char* target, unsigned long pid, std::uint64_t random);

// What a name of ours says: whose it is, which kind, and how long the target's name
// before the tag is (bytes), so that a sweep can look at the target a backup stands for.
struct TemporaryNameParts {
    unsigned long pid = 0;
    bool backup = false;
    std::size_t targetLength = 0;  // bytes
};

// Whether name is exactly a name MakeTemporaryName or MakeBackupName makes (for any
// target of at least one byte), and then what it says. Anything else is not ours and is
// never touched: the pid is decimal without sign or leading zero, 1 to largestPid (never
// 0: "no process" on Windows, "my process group" to kill), the random part exactly 16
// lowercase hexadecimal digits. A bare file name, no folder.
bool ParseTemporaryName(const char* name, unsigned long largestPid, TemporaryNameParts& parts);
