#include "HandlerGuard.h"

#include "WinApp.h"
#include "text/FrameworkText.h"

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
    // Shown when not even the exception's own text can be had (memory ran out building
    // it), or for an exception that is none of ours.
    try {
        return FrameworkText(IDS_FRAMEWORK_UNEXPECTED_ERROR);
    } catch (...) {
        // Out of memory for even that: an empty text still shows the stop box.
        return CString();
    }
}
