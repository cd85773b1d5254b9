#pragma once
// The station tool's main dialog (template IDD_MAIN_DIALOG): an unowned modal dialog
// whose one visible control, the preview, shows the device's QR symbol.
//
// This file's .cpp holds the window shell: binding, the system menu's About item, the
// icons, the first timer, the minimised icon. The station's own behaviour (the timers'
// work, the Show action, the serial-number commands, the preview painting, the Enter
// key) is in StationWorkflow.cpp, the preview painting in PreviewPainter.cpp.

#include "Dialog.h"
#include "Edit.h"
#include "PreviewCtrl.h"
#include "ScriptProcess.h"
#include "Static.h"
#include "resource.h"

class CTarvikDlg : public CDialogEx {
public:
    enum { IDD = IDD_MAIN_DIALOG };
    // Timers of the dialog's window, each used one-shot.
    enum : UINT_PTR {
        TIMER_SHOW = 1,       // runs the Show action
        TIMER_READ = 2,       // starts ReadSN.cmd; armed by OnInitDialog
        TIMER_WAIT_READ = 3,  // the show timer fell due while ReadSN.cmd still ran: look again
    };

    // No parent: the dialog is unowned. Loads m_hIcon.
    explicit CTarvikDlg(CWnd* parent = nullptr);
    ~CTarvikDlg() override = default;

    // The Enter command in the serial-number edit. Returns FALSE for every message, and
    // never runs the base's dialog-manager keyboard handling.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Starts a station script; mode 1 (the only one) is ReadSN.cmd. Returns 1. The
    // started script's process goes to *process when given, replacing what it held.
    static int LaunchScript(int mode, ScriptProcess* process = nullptr);

    static const MessageMapEntry s_messageEntries[];
    static const MessageMap s_messageMap;

protected:
    const MessageMap* GetMessageMap() const override { return &s_messageMap; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedConfirm();
    void OnBnClickedShow();
    void OnTimer(UINT_PTR id);

    // Draws QR.bmp into the preview control, once, and keeps it there. False when the
    // file could not be loaded: the preview is then cleared.
    bool PaintPreview();
    // The Show action once the read script of this cycle has ended, or at once when it
    // is not running; else TIMER_WAIT_READ is armed to look again (ReadScriptWait.h).
    void ShowWhenReadScriptEnds();

    // Icon IDI_APP_ICON at the system's standard icon size: the window's big and small
    // icon, the minimised picture and the drag icon. A shared icon: never destroyed.
    HICON m_hIcon;
    CEdit m_editSerial;      // IDC_SERIAL_EDIT: the serial number
    CStatic m_frame;         // IDC_FRAME
    CPreviewCtrl m_preview;  // IDC_PREVIEW: where the symbol is drawn, and kept
    // The latest ReadSN.cmd started, while the shell gave its process; empty otherwise.
    ScriptProcess m_readScript;
    // GetTickCount64 when the show timer last fell due, in ms: the start of the wait for
    // the read script.
    ULONGLONG m_showDueTick = 0;
};
