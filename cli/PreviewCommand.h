#pragma once
// tarvik-label preview: the symbol of the station's payload on the terminal, drawn as
// libqrencode's tool draws it with -t UTF8 (-t UTF8i inverted); see TerminalSymbol.h.

#include "MessageOwner.h"

#include <cstdio>

// Builds the payload from infoPath (null: "Info.txt" in the current folder, read twice
// as the station's Show action reads it; "-": standard input; else that file, opened
// without sharing as the station opens Info.txt), encodes it as the station does and
// writes the drawing to out (on a Windows console, through WriteConsoleW). Returns the
// exit status: 0 drawn, 1 failed, with one line on standard error saying what and why.
// The system's message for an unreadable Info.txt goes to owner when given (the
// dispatcher's, which converts it for the terminal), else to standard error as it is.
int RunPreview(const char* infoPath, bool invert, std::FILE* out, IMessageOwner* owner = nullptr);

// The lines --help gives the command, ended by LF.
extern const char kPreviewHelp[];
