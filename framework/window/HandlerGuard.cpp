#include "HandlerGuard.h"

#include "WideMessageBox.h"
#include "WinApp.h"
#include "text/FrameworkText.h"

void ShowErrorBox(HWND window, const ErrorText& text) noexcept
{
    HWND owner = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
    ShowWideMessageBox(owner, text.text.GetString(), text.codePage, AfxGetAppName(), CP_ACP,
                       MB_ICONSTOP | MB_OK);
}

ErrorText CurrentExceptionText() noexcept
{
    try {
        try {
            throw;
        } catch (const CException& e) {
            const unsigned page = e.GetErrorMessageCodePage();
            return {e.GetErrorMessage(), page == CException::ansiCodePage ? CP_ACP : page};
        } catch (const std::bad_alloc&) {
            return {CMemoryException().GetErrorMessage(), CP_ACP};
        } catch (const std::exception& e) {
            return {CString(e.what()), CP_ACP};
        }
    } catch (...) {
        // Either a foreign exception or building the text failed: both get the fixed
        // sentence, which needs no allocation beyond the string below.
    }
    // Shown when not even the exception's own text can be had (memory ran out building
    // it), or for an exception that is none of ours.
    try {
        return {FrameworkText(IDS_FRAMEWORK_UNEXPECTED_ERROR), CP_ACP};
    } catch (...) {
        // Out of memory for even that: an empty text still shows the stop box.
        return {CString(), CP_ACP};
    }
}
