#include "AboutDlg.h"

// No handlers of its own: everything goes to CDialogEx.
const MessageMap CAboutDlg::s_messageMap = msgmap::Chain(&CDialogEx::s_messageMap);
