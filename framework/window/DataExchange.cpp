/*
 * Turns a dialog's control id into an attached CWnd member.
 */
#include "DataExchange.h"

#include "Exceptions.h"
#include "Wnd.h"

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A repeated DoDataExchange call must not subclass the window twice.
    if (control.m_hWnd)
        return;
    HWND window = dx->m_pDlgWnd->GetDlgItem(id);
    if (!window) {
        CString text;
        text.Format("The dialog has no control %d to bind.", id);
        throw CInvalidArgException(text);
    }
    control.SubclassWindow(window);
}
