#pragma once
// Modal dialogs from templates in the resource module (AfxGetResourceHandle).
//
// DoModal creates the dialog, disables its owner, and runs a modal loop of its own
// until EndDialog: each message for the dialog or one of its controls goes first to
// PreTranslateMessage (inside the handler guard), and unless that returns TRUE it is
// translated and dispatched. The base PreTranslateMessage is the dialog manager's
// keyboard handling (IsDialogMessageW: Tab, arrows, Enter for the default button, Esc
// for Cancel); a dialog that overrides it without calling the base has none of that.
//
// Owner: the parent given to the constructor, else the application's main window,
// unless the dialog is the main window itself (or that has no window yet), in which
// case it has none. After OnInitDialog the dialog is centred (CWnd::CenterWindow)
// unless OnInitDialog moved or showed it: over its owner, or on the screen.
// IDOK and IDCANCEL commands end it through OnOK and OnCancel; the system turns Close
// (system menu, caption button, Alt+F4) into IDCANCEL.

#include "DataExchange.h"
#include "Wnd.h"

class CDialog : public CWnd {
public:
    // templateId: the dialog template's resource id. parent: the owner, or null.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog. Returns what EndDialog was given; -1 when the dialog could not be
    // created, or when WM_QUIT or the window's destruction ended the loop (WM_QUIT is
    // posted again for the loop outside).
    virtual INT_PTR DoModal();
    // Ends the modal loop with result once the current message is handled.
    void EndDialog(int result);

    BOOL PreTranslateMessage(MSG* msg) override;

    static const MessageMapEntry s_messageEntries[];
    static const MessageMap s_messageMap;

protected:
    const MessageMap* GetMessageMap() const override { return &s_messageMap; }

    // WM_INITDIALOG. The base binds the controls (DoDataExchange) and returns TRUE,
    // which lets the system give the default control the focus.
    virtual BOOL OnInitDialog();
    // Binds controls with DDX_Control. The base binds none.
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();      // EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND ModalOwner() const;
    void RunModalLoop();

    bool m_bEndModal = false;
    INT_PTR m_nModalResult = -1;
};

// The base of the program's dialogs. It adds nothing to CDialog: the framework's extras
// (background colours and images) are not used by this program.
class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    static const MessageMap s_messageMap;

protected:
    const MessageMap* GetMessageMap() const override { return &s_messageMap; }
};
