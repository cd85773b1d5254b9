#pragma once
// The names of CAtomicFile's temporary files: "<target>.~tarvik-<pid>-<n>", beside the
// file they replace. The process id says whose file it is, so that a later run can tell
// the leftover of a run that died (killed, a power cut) from the file of a run that is
// still writing; n tells apart the files of one process. The id is only a first filter:
// a writer it cannot show (another pid namespace, another machine) is kept safe by its
// hold on the file (AtomicFile.h).

#include "text/CString.h"

// "QR.bmp", 4242, 7 -> "QR.bmp.~tarvik-4242-7".
CString MakeTemporaryName(const char* target, unsigned long pid, unsigned n);

// Whether name is exactly a name MakeTemporaryName makes (for any target of at least one
// byte), and then the process id in it. Anything else is not ours and is never touched:
// the pid and n are decimal without sign or leading zero, the pid is 1 to largestPid
// (never 0: "no process" on Windows, "my process group" to kill), n fits an unsigned.
// A bare file name, no folder.
bool ParseTemporaryName(const char* name, unsigned long largestPid, unsigned long& pid);
