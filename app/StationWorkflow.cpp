// The station cycle of the main dialog: the two one-shot timers, the Show action, the
// serial-number commands (confirm button and Enter in the serial-number edit) and the
// starting of the station scripts. The preview painting is in PreviewPainter.cpp.
//
// Everything runs on the GUI thread inside the dialog's modal loop. The scripts are
// separate processes, started hidden. The Show action follows ReadSN.cmd by a fixed
// delay (1000 ms after start-up, 500 ms after Enter), the least wait; when that falls
// due while the script still runs, the action waits for it without blocking the loop,
// looking again every 50 ms for up to 10 s more (ReadScriptWait.h): on a busy machine
// the script may not have written Info.txt yet, and the action would show the previous
// device's symbol or say that Info.txt cannot be read.

#include "TarvikDlg.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "HandlerGuard.h"
#include "Messages.h"
#include "Payload.h"
#include "ReadScriptWait.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"

#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

constexpr char kReadScript[] = "ReadSN.cmd";
constexpr char kFlashScript[] = "FlashSerialNumber.cmd";

constexpr UINT kShowAfterReadMs = 1000;  // start-up: ReadSN.cmd has a second
constexpr UINT kShowAfterEnterMs = 500;  // Enter: half a second

// Starts a station script from the current folder through the shell, hidden, without
// arguments and without waiting, and hands back its process when the shell gives one.
// A script that cannot be started is not reported: its owner is empty, and the Show
// action that follows reads whatever Info.txt then holds (or reports it missing).
ScriptProcess StartScript(const char* name)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // No error box of the shell's own when the script cannot be started, as with
    // ShellExecuteA: the station goes on without a word (see above).
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = name;
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExA(&info))
        return ScriptProcess();
    return ScriptProcess(info.hProcess);  // null when the shell started no process
}

// The serial-number edit's text in the ANSI code page, the script's. Read as UTF-16 and
// converted here: a character the page cannot hold is refused, as the patch refuses
// what a serial number may not hold, instead of reaching the script as "?".
CString SerialNumberOf(const CEdit& edit)
{
    CString serialNumber;
    if (!WideToAnsiExactly(edit.GetWindowTextWide(), serialNumber))
        throw CInvalidArgException(kSerialNumberRefusedText);
    return serialNumber;
}

// Clears the preview when it goes, unless Keep was called: a Show action that fails at
// any stage, by a result or by an exception, must not leave the previous device's symbol
// on screen for the operator to scan.
class ClearPreviewUnlessKept {
public:
    explicit ClearPreviewUnlessKept(CPreviewCtrl& preview) : m_preview(preview) {}
    ~ClearPreviewUnlessKept()
    {
        if (!m_keep)
            m_preview.Clear();
    }
    ClearPreviewUnlessKept(const ClearPreviewUnlessKept&) = delete;
    ClearPreviewUnlessKept& operator=(const ClearPreviewUnlessKept&) = delete;

    void Keep() { m_keep = true; }

private:
    CPreviewCtrl& m_preview;
    bool m_keep = false;
};

}  // namespace

int CTarvikDlg::LaunchScript(int mode, ScriptProcess* process)
{
    if (mode == 1) {
        ScriptProcess started = StartScript(kReadScript);
        if (process)
            *process = std::move(started);
    }
    return 1;
}

void CTarvikDlg::OnTimer(UINT_PTR id)
{
    // Each timer is one-shot and killed before its work: while that work waits in a
    // message box (the Show action's Info.txt message), the box's own loop still
    // dispatches timers, and this one must not come round again.
    if (id == TIMER_SHOW) {
        KillTimer(TIMER_SHOW);
        m_showDueTick = ::GetTickCount64();
        ShowWhenReadScriptEnds();
    } else if (id == TIMER_WAIT_READ) {
        KillTimer(TIMER_WAIT_READ);
        ShowWhenReadScriptEnds();
    } else if (id == TIMER_READ) {
        KillTimer(TIMER_READ);
        m_readScript = StartScript(kReadScript);
        SetTimer(TIMER_SHOW, kShowAfterReadMs);
    }
    CDialogEx::OnTimer(id);
}

void CTarvikDlg::ShowWhenReadScriptEnds()
{
    if (NextShowStep(m_readScript.Running(), ::GetTickCount64() - m_showDueTick) ==
        ShowStep::wait) {
        SetTimer(TIMER_WAIT_READ, kReadScriptPollMs);
        return;
    }
    OnBnClickedShow();
}

void CTarvikDlg::OnBnClickedShow()
{
    // Cleared on every way out but the new symbol drawn: after BuildPayload's message
    // box, where it shows one (the box is over by the time it returns); before the
    // handler guard's box for an exception.
    ClearPreviewUnlessKept preview(m_preview);

    // Info.txt is read twice: once for the payload's length, once for the payload.
    std::int32_t length = 0;
    if (!BuildPayload(this, nullptr, length))
        return;  // BuildPayload has said why, if anything is to be said

    // length + 1 zero bytes: the payload and its NUL. Released on every return. Out of
    // memory raises std::bad_alloc, which the handler guard reports.
    const std::unique_ptr<char[]> payload =
        std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
    if (!BuildPayload(this, payload.get(), length))
        return;
    if (length == kNoLinePayloadLength) {
        // LF CR alone: no line of Info.txt identifies the device (a script that wrote
        // only a MAC address, or text the payload cannot take). A symbol of it would scan
        // as a success and identify nothing: the operator is told instead.
        MessageBox(kNoDeviceInformationText, nullptr, MB_OK);
        return;
    }
    if (WriteSymbolBitmap(payload.get()) && PaintPreview())
        preview.Keep();
    // A bitmap that could not be written is not reported: the operator sees an empty
    // preview, no symbol at all rather than the previous device's.
}

void CTarvikDlg::OnBnClickedConfirm()
{
    const CString serialNumber = SerialNumberOf(m_editSerial);
    if (serialNumber.IsEmpty()) {
        MessageBox(kEnterSerialNumberText, nullptr, MB_OK);
        return;
    }
    // A failure raises and leaves the rest undone: the handler guard shows the error
    // box (a file error names the file; a refused serial number says why), the dialog
    // stays open, and no script starts.
    PatchSerialScript(serialNumber);
    m_readScript = StartScript(kReadScript);
    StartScript(kFlashScript);  // its process is not watched: the owner closes it at once
}

BOOL CTarvikDlg::PreTranslateMessage(MSG* msg)
{
    // Only Enter while the serial-number edit has the focus is a command. The focus is
    // what counts, not the message's window. The base is never called, so the dialog
    // manager's keyboard handling stays off: Tab, the arrows, Enter and Esc do nothing
    // to the dialog, and every key goes on to its window as it is.
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN)
        return FALSE;
    if (GetFocus() != GetDlgItem(IDC_SERIAL_EDIT))
        return FALSE;

    // A failed patch (file missing or in use, serial number refused) is reported as the
    // confirm button's is, with the framework's error box owned by the dialog, and the
    // dialog stays open; nothing is started and no timer armed. The modal loop guards
    // this call as well, but only to keep exceptions out of Win32's frames; the
    // command's own failure is handled with the command.
    GuardHandler(m_hWnd, 0, [this] {
        const CString serialNumber = SerialNumberOf(m_editSerial);
        if (serialNumber.IsEmpty()) {
            MessageBox(kEnterSerialNumberText, nullptr, MB_OK);
            return 0;
        }
        PatchSerialScript(serialNumber);
        LaunchScript(1, &m_readScript);
        // A wait for an earlier script is over: this cycle's fixed delay starts anew.
        KillTimer(TIMER_WAIT_READ);
        SetTimer(TIMER_SHOW, kShowAfterEnterMs);  // replaces a pending one
        return 0;
    });
    // Never consumed: the key still reaches the edit, translated and dispatched.
    return FALSE;
}
