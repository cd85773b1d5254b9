#pragma once
// Control binding: DoDataExchange attaches member objects to a dialog's controls.

class CWnd;

// The context a dialog's DoDataExchange receives. Only binding is supported: no values
// move between controls and members.
class CDataExchange {
public:
    explicit CDataExchange(CWnd* dialog) : m_pDlgWnd(dialog) {}
    CWnd* m_pDlgWnd;  // the dialog whose controls are bound; never null
};

// Binds control id of the dialog to control by subclassing the control's window, once:
// a member already bound is left as it is. Raises CInvalidArgException when the dialog
// has no such control or it cannot be attached.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
