#include "Dialog.h"

#include "Exceptions.h"
#include "HandlerGuard.h"
#include "WinApp.h"

#include <cstring>

namespace {

// Attaches a CWnd to the dialog window that CreateDialogParamW is about to make, before
// that window's first message, so that the dialog object sees every message of its
// window from WM_NCCREATE on. Only a window of the dialog class is taken: other windows
// may be created on the thread while the hook waits (an input method's default IME
// window, a shell or accessibility helper's), and they pass untouched. The dialog
// manager makes the dialog's own window before any of its controls, so the first
// dialog-class window is ours (our templates name no class of their own).
class CreationHook {
public:
    explicit CreationHook(CWnd& wnd)
    {
        t_pending = &wnd;
        m_hook = ::SetWindowsHookExA(WH_CBT, &CreationHook::Hook, nullptr, ::GetCurrentThreadId());
        if (!m_hook) {
            t_pending = nullptr;
            throw CInvalidArgException(CString("The dialog's window cannot be watched for."));
        }
    }
    ~CreationHook()
    {
        ::UnhookWindowsHookEx(m_hook);
        t_pending = nullptr;
    }
    CreationHook(const CreationHook&) = delete;
    CreationHook& operator=(const CreationHook&) = delete;

private:
    // The system's dialog class, as GetClassName names it.
    static constexpr char kDialogClass[] = "#32770";

    static bool IsDialogWindow(HWND window)
    {
        char name[sizeof kDialogClass + 1] = {};
        const int length = ::GetClassNameA(window, name, static_cast<int>(sizeof name));
        return length == static_cast<int>(sizeof kDialogClass) - 1 &&
               std::strcmp(name, kDialogClass) == 0;
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_CREATEWND && t_pending && IsDialogWindow(window)) {
            CWnd* wnd = t_pending;
            t_pending = nullptr;
            try {
                wnd->SubclassWindow(window);
            } catch (...) {
                // Not attached, so the window must not come to be: a nonzero result
                // refuses its creation, and DoModal reports the failure as -1.
                return 1;
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static thread_local CWnd* t_pending;  // the object waiting for its window, or null
    HHOOK m_hook;
};

thread_local CWnd* CreationHook::t_pending = nullptr;

// One modal run's hold on the owner and the dialog window: the owner is disabled for the
// run (if it was enabled) and enabled again, and given the activation back, before the
// dialog window is hidden and destroyed, so that the activation never goes elsewhere.
class ModalSession {
public:
    explicit ModalSession(HWND owner)
        : m_owner(owner), m_enableOwner(owner && ::IsWindowEnabled(owner))
    {
        if (m_enableOwner)
            ::EnableWindow(m_owner, FALSE);
    }
    ~ModalSession()
    {
        const bool alive = m_dialog && ::IsWindow(m_dialog);
        if (m_enableOwner)
            ::EnableWindow(m_owner, TRUE);
        if (alive && m_owner && ::GetActiveWindow() == m_dialog)
            ::SetActiveWindow(m_owner);
        if (alive) {
            ::SetWindowPos(m_dialog, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
                               SWP_NOACTIVATE);
            ::DestroyWindow(m_dialog);
        }
    }
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;

    HWND Owner() const { return m_owner; }
    void SetDialog(HWND dialog) { m_dialog = dialog; }

private:
    HWND m_owner;
    bool m_enableOwner;
    HWND m_dialog = nullptr;
};

}  // namespace

const MessageMapEntry CDialog::s_messageEntries[] = {
    msgmap::OnCommand<IDOK, &CDialog::OnOK>(),
    msgmap::OnCommand<IDCANCEL, &CDialog::OnCancel>(),
};
const MessageMap CDialog::s_messageMap = msgmap::Chain(&CWnd::s_messageMap, s_messageEntries);

const MessageMap CDialogEx::s_messageMap = msgmap::Chain(&CDialog::s_messageMap);

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

CDialog::~CDialog()
{
    // Only when DoModal was left by an exception before its session ended; the dialog
    // owns the window it made.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

HWND CDialog::ModalOwner() const
{
    if (m_pParentWnd)
        return ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    CWnd* main = AfxGetMainWnd();
    if (!main || main == this || !main->m_hWnd)
        return nullptr;
    return ::GetAncestor(main->m_hWnd, GA_ROOT);
}

INT_PTR CDialog::DoModal()
{
    m_bEndModal = false;
    m_nModalResult = -1;
    ModalSession session(ModalOwner());
    {
        CreationHook hook(*this);
        // A Unicode dialog, so that its controls are Unicode windows too: an edit then
        // holds what was typed into it as UTF-16, and a character outside the ANSI code
        // page can be noticed when the text is read (AnsiText.h) instead of being "?".
        session.SetDialog(::CreateDialogParamW(
            AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), session.Owner(),
            &CDialog::DialogProc, reinterpret_cast<LPARAM>(this)));
    }
    if (!m_hWnd)
        return -1;  // no template, a refused creation, or destroyed during its initialisation
    // A template without WS_VISIBLE (the About box) is shown here, as the modal run begins.
    if (!m_bEndModal && !::IsWindowVisible(m_hWnd))
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RunModalLoop();
    return m_nModalResult;
}

void CDialog::RunModalLoop()
{
    while (!m_bEndModal) {
        if (!m_hWnd) {
            m_nModalResult = -1;  // the window was destroyed under the loop
            return;
        }
        MSG msg;
        // The W forms: a character typed into a Unicode window stays UTF-16 (the A forms
        // would turn one outside the ANSI code page into "?").
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT belongs to the loop outside: leave, and pass it on.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            return;
        }
        if (got == -1) {
            m_nModalResult = -1;
            return;
        }
        const bool ours = msg.hwnd && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd));
        if (ours && GuardHandler(m_hWnd, FALSE, [&] { return PreTranslateMessage(&msg); }))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_bEndModal = true;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return ::IsDialogMessageW(m_hWnd, msg);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    // Every other message reaches the dialog object through CWnd::WndProc, in front of
    // the system's dialog procedure that calls this one: nothing is left to do here.
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    RECT before;
    ::GetWindowRect(window, &before);
    const INT_PTR focusDefault = GuardHandler(
        window, INT_PTR(TRUE), [&] { return static_cast<INT_PTR>(dialog->OnInitDialog()); });
    RECT after;
    ::GetWindowRect(window, &after);
    if (dialog->m_hWnd && !::IsWindowVisible(window) && ::EqualRect(&before, &after))
        dialog->CenterWindow();
    return focusDefault;
}

BOOL CDialog::OnInitDialog()
{
    CDataExchange dx(this);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
