#pragma once
// The About box (template IDD_ABOUT_DIALOG): the icon, the name and version, an OK
// button. Owned by the main dialog. Enter, Esc and OK close it through the base's
// dialog-manager keyboard handling.

#include "Dialog.h"
#include "resource.h"

class CAboutDlg : public CDialogEx {
public:
    enum { IDD = IDD_ABOUT_DIALOG };

    CAboutDlg() : CDialogEx(IDD) {}
    ~CAboutDlg() override = default;

    static const MessageMap s_messageMap;

protected:
    const MessageMap* GetMessageMap() const override { return &s_messageMap; }
};
