#include "HandlerGuard.h"

#include "WinApp.h"

namespace {

// Shown when not even the exception's own text can be had (memory ran out building it).
constexpr char kUnknownErrorText[] = "An unexpected error occurred.";

}  // namespace

void ShowErrorBox(HWND window, const char* text) noexcept
{
    HWND owner = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
    ::MessageBoxA(owner, text, AfxGetAppName(), MB_ICONSTOP | MB_OK);
}

CString CurrentExceptionText() noexcept
{
    try {
        try {
            throw;
        } catch (const CException& e) {
            return e.GetErrorMessage();
        } catch (const std::bad_alloc&) {
            return CMemoryException().GetErrorMessage();
        } catch (const std::exception& e) {
            return CString(e.what());
        }
    } catch (...) {
        // Either a foreign exception or building the text failed: both get the fixed
        // sentence, which needs no allocation beyond the string below.
    }
    try {
        return CString(kUnknownErrorText);
    } catch (...) {
        // Out of memory for even that: an empty text still shows the stop box.
        return CString();
    }
}
