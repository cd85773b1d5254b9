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
#include "FileMark.h"
#include "PreviewCtrl.h"
#include "ScriptProcess.h"
#include "Static.h"
#include "resource.h"

class CStationClaim;

class CTarvikDlg : public CDialogEx {
public:
    enum { IDD = IDD_MAIN_DIALOG };
    // Timers of the dialog's window, each used one-shot.
    enum : UINT_PTR {
        TIMER_SHOW = 1,       // runs the Show action
        TIMER_READ = 2,       // starts ReadSN.cmd; armed by OnInitDialog
        TIMER_WAIT_READ = 3,  // the show timer fell due while a read script still ran: look again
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

    // The claim on the station folder this dialog runs for (null: none, as in tests that
    // run the dialog alone). OnInitDialog names the dialog in it, so that a Tarvik started
    // later in the folder can ask this one to close. Set before DoModal; outlives the run.
    void SetStationClaim(CStationClaim* claim) { m_station = claim; }

    // Every box the dialog shows (its own and the label code's), with its text in the
    // station's journal first.
    int MessageBox(const char* text, const char* caption = nullptr, unsigned type = MB_OK) override;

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
    // The Show action itself: clears the preview, then draws the symbol of Info.txt.
    // The show timer runs it once the read scripts have ended (ShowWhenReadScriptsEnd).
    void OnBnClickedShow();
    // The Show button (IDC_SHOW_BUTTON), where a layout shows it: waits as the timer does.
    void OnShowButton();
    void OnTimer(UINT_PTR id);
    // kCloseStationMessage (StationClaim.h), from a newer Tarvik in this folder: every box and
    // dialog of ours closed, then the dialog, as after the close button; only while a newer Tarvik
    // really waits for this folder.
    void OnCloseStation();

    // Draws QR.bmp into the preview control, once, and keeps it there. False when the
    // file could not be loaded: the preview is then cleared.
    bool PaintPreview();
    // The Show action once every read script of ours has ended, or at once when none
    // runs; else TIMER_WAIT_READ is armed to look again (ReadScriptWait.h). The wait is
    // counted from this call.
    void ShowWhenReadScriptsEnd();
    // One look of that wait.
    void ContinueShowWait();
    // Clears the preview, removes Info.txt when ReadSN.cmd is in the folder (noting it
    // where it cannot be removed) and starts ReadSN.cmd, whose process is kept.
    void StartReadScript();

    // Icon IDI_APP_ICON at the system's standard icon size: the window's big and small
    // icon, the minimised picture and the drag icon. A shared icon: never destroyed.
    HICON m_hIcon;
    CEdit m_editSerial;      // IDC_SERIAL_EDIT: the serial number
    CStatic m_frame;         // IDC_FRAME
    CPreviewCtrl m_preview;  // IDC_PREVIEW: where the symbol is drawn, and kept
    // Every ReadSN.cmd started that still runs, where the shell gave its process.
    ScriptProcesses m_readScripts;
    // GetTickCount64 when the show timer last fell due, in ms: the start of the wait for
    // the read scripts.
    ULONGLONG m_showDueTick = 0;
    // Info.txt just before the first read script since the last Show action started,
    // after the removal: absent, unless the removal failed. Looked at only while
    // m_checkInfo: ReadSN.cmd was in the folder at the latest start.
    FileMark m_infoBeforeRead;
    bool m_checkInfo = false;
    // A read script has started since the last Show action.
    bool m_readSinceShow = false;
    CStationClaim* m_station = nullptr;  // not owned; see SetStationClaim
};
