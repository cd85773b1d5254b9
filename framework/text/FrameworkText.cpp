#include "text/FrameworkText.h"

#include <cstddef>

namespace {

FrameworkTextSource g_source = nullptr;

struct EnglishText {
    unsigned id;
    const char* text;
};

// The cause texts in the order of CFileException::Cause, from IDS_FRAMEWORK_FILE_CAUSE_FIRST.
constexpr EnglishText kEnglish[] = {
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 0, "no error"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 1, "an unspecified error occurred"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 2, "the file was not found"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 3, "the path is invalid"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 4, "too many files are open"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 5, "access is denied"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 6, "the file is not usable"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 7, "the current folder cannot be removed"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 8, "the folder is full"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 9, "the file position is invalid"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 10, "a hardware error occurred"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 11, "the file is in use by another process"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 12, "the file is locked"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 13, "the disk is full"},
    {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 14, "the end of the file was reached"},
    {IDS_FRAMEWORK_OS_ERROR, "os error"},
    {IDS_FRAMEWORK_OUT_OF_MEMORY, "Out of memory."},
    {IDS_FRAMEWORK_INVALID_ARGUMENT, "Invalid argument."},
    {IDS_FRAMEWORK_STRING_TOO_LONG, "String too long."},
    {IDS_FRAMEWORK_UNEXPECTED_ERROR, "An unexpected error occurred."},
    {IDS_FRAMEWORK_FILE_ERROR, "%1: %2"},
    {IDS_FRAMEWORK_FILE_ERROR_WITH_CODE, "%1: %2 (%3 %4)"},
};

}  // namespace

const char* FrameworkEnglishText(unsigned id)
{
    for (const EnglishText& entry : kEnglish)
        if (entry.id == id)
            return entry.text;
    return "";
}

CString FrameworkText(unsigned id)
{
    CString text;
    if (g_source && g_source(id, text) && !text.IsEmpty())
        return text;
    return CString(FrameworkEnglishText(id));
}

CString FillFrameworkText(const CString& layout, std::initializer_list<const char*> words)
{
    CString text;
    const char* const textEnd = layout.GetString() + layout.GetLength();
    for (const char* p = layout.GetString(); p < textEnd; ++p) {
        const std::size_t place = p + 1 < textEnd && p[1] >= '1' && p[1] <= '9'
                                      ? static_cast<std::size_t>(p[1] - '1')
                                      : words.size();
        if (*p == '%' && place < words.size()) {
            text += words.begin()[place];
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

void SetFrameworkTextSource(FrameworkTextSource source)
{
    g_source = source;
}
