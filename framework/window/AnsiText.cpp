#include "AnsiText.h"

#include <climits>

bool WideToAnsiExactly(const std::wstring& text, CString& out, UINT codePage)
{
    if (text.empty()) {
        out.Empty();
        return true;
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX / 4))
        return false;  // beyond what a CString of the converted bytes could hold
    const UINT page = codePage == CP_ACP ? ::GetACP() : codePage;
    // UTF-8 ("use Unicode UTF-8 for worldwide language support") and GB18030 hold every
    // character, so only an unpaired surrogate has no counterpart, and Windows refuses
    // both the no-best-fit flag and the used-default flag for them: the invalid-character
    // flag makes such a surrogate fail the call instead. Every other page has a default
    // character, whose use is what a character outside the page shows as.
    const bool unicodePage = page == CP_UTF8 || page == 54936;
    const DWORD flags = unicodePage ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultFlag = unicodePage ? nullptr : &usedDefault;
    const int units = static_cast<int>(text.size());
    const int bytes = ::WideCharToMultiByte(page, flags, text.data(), units, nullptr, 0, nullptr,
                                            usedDefaultFlag);
    if (bytes <= 0 || usedDefault)
        return false;
    CString converted;
    char* buffer = converted.GetBuffer(bytes);
    const int written = ::WideCharToMultiByte(page, flags, text.data(), units, buffer, bytes,
                                              nullptr, usedDefaultFlag);
    converted.ReleaseBuffer(written > 0 ? written : 0);
    if (written != bytes || usedDefault)
        return false;
    out = converted;
    return true;
}
