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
#include "HandOver.h"
#include "Journal.h"
#include "PreviewCtrl.h"
#include "ScriptProcess.h"
#include "Static.h"
#include "resource.h"

#include <cstdint>
#include <string>

class CStationClaim;

class CTarvikDlg : public CDialogEx {
public:
    enum { IDD = IDD_MAIN_DIALOG };
    // Timers of the dialog's window, each used one-shot.
    enum : UINT_PTR {
        TIMER_SHOW = 1,       // runs the Show action
        TIMER_READ = 2,       // starts ReadSN.cmd; armed by OnInitDialog
        TIMER_WAIT_READ = 3,  // the show timer fell due while a read script still ran: look again
        TIMER_SCRIPTS = 4,    // a cycle waits for its flashing script or its read to end
    };
    // Posted by a thread that waits for our flashing script, when it has ended.
    static constexpr UINT kFlashEndedMessage = WM_APP + 2;

    // No parent: the dialog is unowned. Loads m_hIcon.
    explicit CTarvikDlg(CWnd* parent = nullptr);
    // Writes the run's "stop" line, when it wrote a "start" line.
    ~CTarvikDlg() override;

    // The Enter command in the serial-number edit. Returns FALSE for every message, and
    // never runs the base's dialog-manager keyboard handling.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Starts a station script; mode 1 (the only one) is ReadSN.cmd, in a job of its own.
    // Returns 1. The read's job goes to *read when given, which ends the read it held
    // first; without one, the read ends as soon as it started (its job closes).
    static int LaunchScript(int mode, ScriptJob* read = nullptr);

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
    // The show timer runs it once the read has ended (ShowWhenReadScriptsEnd).
    void OnBnClickedShow();
    // The Show button (IDC_SHOW_BUTTON), where a layout shows it: waits as the timer does.
    void OnShowButton();
    void OnTimer(UINT_PTR id);
    // WM_ENDSESSION: the session ends, and the process with it once this returns.
    void OnEndSession(BOOL ending);
    // kCloseStationMessage (StationClaim.h), from a newer Tarvik in this folder: every box and
    // dialog of ours closed, then the dialog, as after the close button; only while a newer Tarvik
    // really waits for this folder.
    void OnCloseStation();
    // WM_COPYDATA: a hand-over (HandOver.h) from tarvik-label enter, confirm, flash or
    // patch, from the process that owns the window in wParam. Every message box of ours
    // is closed as OK closes it, then the command runs through RunSerialCommand, as from
    // the box, and the answer goes to that window. Returns 1 when it answered, 0 for
    // anything that is no hand-over or cannot be answered (then nothing is done).
    LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT* data);

    // The serial-number command on text (UTF-16, as the edit or the hand-over holds it):
    // the work of Enter, of the confirm button and of a flash handed over, for every way
    // in. False for an empty text, having done nothing (the caller says "请输入序列号!").
    // Refused before anything is touched while the flashing script this Tarvik started
    // still runs. A refused serial number or a file error raises, and nothing is started.
    // Each call is a cycle of the journal, a refused one too.
    bool RunSerialCommand(SerialCommand command, const std::wstring& text);
    // Moves the dialog, before it shows, where it hides no other Tarvik's symbol, or the
    // least of them (WindowPlacement.h): a second bench's window beside the first.
    void PlaceBesideOtherSymbols();

    // WM_DPICHANGED: the window moved to a monitor of another scale, or the scale changed
    // (PreviewPainter.cpp). The dialog manager lays the dialog out anew at dpi, the
    // window takes the suggested rectangle, and the kept symbol is fitted again to the
    // preview's new size, so it stays sharp instead of being stretched as a bitmap.
    void OnDpiChanged(UINT dpi, const RECT* suggested);

    // The station cycle (Journal.h's CycleRecord): one open at a time, from its trigger to
    // its end; a trigger that comes first ends it as "replaced".
    void BeginCycle(const char* trigger);
    // A line of the open cycle's, with its "cycle" member (none when no cycle is open).
    JournalLine CycleEvent(const char* event) const;
    // Ends the open cycle with result (and text, ANSI), writes its line, and answers a
    // flash handed over. Nothing when none is open.
    void EndCycle(const char* result, const char* text = nullptr);
    // A command refused before anything was touched: a cycle of its own, ended at once,
    // leaving the open one as it is.
    void RefusedCycle(const char* trigger, const std::wstring& serial, const char* text);
    // TIMER_SCRIPTS, and kFlashEndedMessage: the open cycle's flashing script and read
    // looked at; each end moves the cycle on.
    void WatchScripts();
    // The flashing script has ended: its journal line, the caller of confirm --wait
    // answered, a flash's read started. Returns the failure box's text when it failed.
    std::string FlashEnded();
    // The Show action's end for the open cycle that waits for it: shown, or for a flash
    // verified or not. payload: the symbol's, null when none was shown.
    void ShowEnded(const std::string* payload);

    // The Show action's work: true, with the symbol's payload in shown, when a symbol was
    // drawn; false once it has said why not (or had nothing to say).
    bool ShowSymbol(std::string& shown);
    // Draws QR.bmp into the preview control, once, and keeps it there. False when the
    // file could not be loaded: the preview is then cleared.
    bool PaintPreview();
    // The Show action once every read script of ours has ended, or at once when none
    // runs; else TIMER_WAIT_READ is armed to look again (ReadScriptWait.h). The wait is
    // counted from this call.
    void ShowWhenReadScriptsEnd();
    // One look of that wait.
    void ContinueShowWait();
    // Clears the preview, ends the earlier read, removes Info.txt when ReadSN.cmd is in
    // the folder (keeping it in mind where it cannot be removed) and starts ReadSN.cmd,
    // whose job is kept.
    void StartReadScript();
    // True when Info.txt is still the file that could not be removed before the read
    // started, or that file with lines added (StillEarlierInfo, FileMark.h).
    bool InfoIsEarlier() const;

    // Icon IDI_APP_ICON at the system's standard icon size: the window's big and small
    // icon, the minimised picture and the drag icon. A shared icon: never destroyed.
    HICON m_hIcon;
    CEdit m_editSerial;      // IDC_SERIAL_EDIT: the serial number
    CStatic m_frame;         // IDC_FRAME
    CPreviewCtrl m_preview;  // IDC_PREVIEW: where the symbol is drawn, and kept
    // The newest read: the job of the latest ReadSN.cmd start, empty when none started.
    // Ended with the dialog object, which waits for the read's processes to be gone: the
    // application made its station claim first, so the claim lets go of the folder only
    // after that, and a newer Tarvik's read never meets this one's.
    ScriptJob m_read;
    // The latest FlashSerialNumber.cmd started: never ended by Tarvik, only watched. While
    // it runs every serial command is refused: cmd reads the script again by its byte
    // offset after each command, and a patch would shift every later line under it.
    ScriptProcess m_flashScript;

    // The cycle open now; number 0 when none is.
    struct OpenCycle {
        CycleRecord record;
        ULONGLONG startTick = 0;     // GetTickCount64 at the trigger
        bool awaitingShow = false;   // the Show action ends it (or, for flash, checks it)
        bool awaitingFlash = false;  // its flashing script still runs
        bool awaitingRead = false;   // confirm: its read still runs
        bool flashFailed = false;    // its flashing script ended with another code than 0
        HWND caller = nullptr;       // a hand-over's window that waits for a second answer
    } m_cycle;
    // The hand-over that the serial command now running came by (OnCopyData): its
    // caller's process, program and window. Empty for the keys and the button.
    struct HandOverCaller {
        DWORD process = 0;
        std::u16string program;
        HWND window = nullptr;
        bool wait = false;
    };
    const HandOverCaller* m_handOver = nullptr;
    std::string m_lastCycleLine;          // the latest cycle line, for a flash handed over
    std::string m_run;                    // RunIdText, once the start line is written
    std::string m_stationName;            // the computer's name, UTF-8
    std::int64_t m_cycles = 0;            // cycles begun in this run
    const char* m_stopReason = "closed";  // the stop line's reason
    bool m_showing = false;               // inside the Show action
    // GetTickCount64 when the show timer last fell due, in ms: the start of the wait for
    // the read scripts.
    ULONGLONG m_showDueTick = 0;
    // Info.txt just before the newest read started, after the removal: absent, unless
    // the removal failed. Looked at only while m_checkInfo: ReadSN.cmd was in the folder
    // at the latest start.
    KeptInfo m_infoBeforeRead;
    bool m_checkInfo = false;
    CStationClaim* m_station = nullptr;  // not owned; see SetStationClaim
};
