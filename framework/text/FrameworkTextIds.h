// String ids of the framework's own texts for the user: the causes of file errors and the
// fixed sentences of the error box. A program that wants them in its user's language
// holds them in its string table under these ids (Tarvik.rc, in US English and in
// Simplified Chinese); FrameworkText.h has the English texts built in.
//
// Plain #defines: the resource compiler reads this file too. The block lies clear of the
// framework's application-title string (0xE000) and its neighbours up to 0xE00F, and of
// the program's own ids.
#pragma once

// One cause text per CFileException::Cause: the cause's value added to the first id.
#define IDS_FRAMEWORK_FILE_CAUSE_FIRST 0x6000
#define IDS_FRAMEWORK_FILE_CAUSE_LAST 0x600E
// The words before the OS error code in a file error: "os error".
#define IDS_FRAMEWORK_OS_ERROR 0x6010
#define IDS_FRAMEWORK_OUT_OF_MEMORY 0x6011
#define IDS_FRAMEWORK_INVALID_ARGUMENT 0x6012
#define IDS_FRAMEWORK_STRING_TOO_LONG 0x6013
#define IDS_FRAMEWORK_UNEXPECTED_ERROR 0x6014
// How a file error is laid out (FillFrameworkText): %1 the file's name, %2 the cause,
// and with an OS error code, %3 the words "os error" and %4 the code. The marks between
// them are the language's: English ": " and " (...)", Chinese the full-width ： and （）.
#define IDS_FRAMEWORK_FILE_ERROR 0x6015
#define IDS_FRAMEWORK_FILE_ERROR_WITH_CODE 0x6016
