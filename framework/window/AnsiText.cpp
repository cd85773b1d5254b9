#include "AnsiText.h"

#include <climits>

bool WideToAnsiExactly(const std::wstring& text, CString& out)
{
    if (text.empty()) {
        out.Empty();
        return true;
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX / 2))
        return false;  // beyond what a CString of the converted bytes could hold
    const int units = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), units,
                                            nullptr, 0, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault)
        return false;
    CString converted;
    char* buffer = converted.GetBuffer(bytes);
    const int written = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), units,
                                              buffer, bytes, nullptr, &usedDefault);
    converted.ReleaseBuffer(written > 0 ? written : 0);
    if (written != bytes || usedDefault)
        return false;
    out = converted;
    return true;
}
