// The station cycle of the main dialog: the timers' work, the Show action, the
// serial-number commands and the Enter key. Placeholders until the cycle is written:
// each does nothing of its own.

#include "TarvikDlg.h"

BOOL CTarvikDlg::PreTranslateMessage(MSG*)
{
    // Never the base's: the dialog manager's keyboard handling stays off.
    return FALSE;
}

void CTarvikDlg::OnTimer(UINT_PTR id)
{
    CDialogEx::OnTimer(id);
}

void CTarvikDlg::OnBnClickedShow() {}

void CTarvikDlg::OnBnClickedConfirm() {}

void CTarvikDlg::PaintPreview() {}

int CTarvikDlg::LaunchScript(int)
{
    return 1;
}
