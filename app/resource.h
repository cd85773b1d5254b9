// Resource ids of Tarvik.exe, shared by the resource script and the code.
// Plain #defines: the resource compiler reads this file too.
#pragma once

#define IDD_ABOUT_DIALOG 100
#define IDS_ABOUT_MENU 101
#define IDD_MAIN_DIALOG 102
#define IDI_APP_ICON 128

#define IDC_SERIAL_EDIT 1000
#define IDC_CONFIRM_BUTTON 1001
#define IDC_FRAME 1002
#define IDC_SHOW_BUTTON 1003
#define IDC_PREVIEW 1004

// System-menu command of the About item. System command ids below 0xF000 are the
// program's own; the system uses the low four bits, so 0x0010 to 0x001F all mean it.
#define IDM_ABOUT_COMMAND 0x0010
