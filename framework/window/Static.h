#pragma once
// A static control of a dialog, bound with DDX_Control: a label, a frame, or a surface
// that the program draws on through a device context of its own (CClientDC).

#include "Wnd.h"

class CStatic : public CWnd {};
