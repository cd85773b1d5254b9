#pragma once
// An edit control of a dialog, bound with DDX_Control. Its text is read with
// GetWindowText; it adds nothing else to CWnd.

#include "Wnd.h"

class CEdit : public CWnd {};
