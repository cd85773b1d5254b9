// The station cycle of the main dialog: the two one-shot timers, the Show action, the
// serial-number commands (confirm button and Enter in the serial-number edit) and the
// starting of the station scripts. The preview painting is in PreviewPainter.cpp.
//
// Everything runs on the GUI thread inside the dialog's modal loop. The scripts are
// separate processes, started hidden from the station folder alone (ScriptProcess.h).
// A read is one start of ReadSN.cmd with everything it starts, held in a job of its
// own. Only the newest read counts: each new start first ends the earlier read, and
// waits for it to be gone, so that nothing it left running writes Info.txt for the new
// one. The Show action follows ReadSN.cmd by a fixed delay (1000 ms after start-up,
// 500 ms after Enter), the least wait; when that falls due while the read's job still
// has a process, or while another program holds Info.txt, the action waits without
// blocking the loop, looking again every 50 ms for up to 10 s more (ReadScriptWait.h):
// on a busy machine a script may not have written Info.txt yet, or may still hold it,
// and the action would show no symbol, or say that Info.txt cannot be read.
//
// Every symbol on screen is the device on the bench now. Before each start of
// ReadSN.cmd the previous symbol goes and Info.txt is removed, so that a script that
// cannot read the device (none attached yet, the read tool failing) leaves no file and
// the Show action says so, instead of showing the previous device (or yesterday's last
// one at start-up). Where the removal fails, the file is kept in mind (FileMark.h) and
// the Show action refuses it while it is still that file. Without ReadSN.cmd in the
// folder nothing is removed and nothing started: another program may write Info.txt,
// and the Show action reads whatever it holds.
//
// Each event of the cycle is one line of Tarvik.journal (Journal.h), added by one call
// where it happens; the journal never stops or slows the cycle.

#include "TarvikDlg.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "FileMark.h"
#include "HandlerGuard.h"
#include "Journal.h"
#include "KernelHandle.h"
#include "Messages.h"
#include "Payload.h"
#include "ReadScriptWait.h"
#include "SerialScript.h"
#include "StationClaim.h"
#include "SymbolBitmap.h"
#include "Version.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr wchar_t kReadScript[] = L"ReadSN.cmd";
constexpr wchar_t kFlashScript[] = L"FlashSerialNumber.cmd";
constexpr char kInfoFile[] = "Info.txt";

constexpr UINT kShowAfterReadMs = 1000;  // start-up: ReadSN.cmd has a second
constexpr UINT kShowAfterEnterMs = 500;  // Enter: half a second

// The file name names now, as FileMark.h describes it. Opened for its attributes alone,
// which no other process's sharing refuses; where even that fails, the size and time
// come from the folder and the file stays unidentified.
FileMark MarkOf(const char* name)
{
    FileMark mark;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(name, GetFileExInfoStandard, &data))
        return mark;
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    mark.present = true;
    mark.size = join(data.nFileSizeHigh, data.nFileSizeLow);
    mark.written = join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    const CKernelHandle file(::CreateFileA(
        name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    FileFacts facts;
    if (file && ::GetFileInformationByHandle(file.Get(), &info) && FactsOf(file.Get(), facts)) {
        mark.identified = true;
        mark.identity = facts.identity;  // 128 bits where the file system has them
        mark.size = join(info.nFileSizeHigh, info.nFileSizeLow);
        mark.written =
            join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    }
    return mark;
}

// Up to limit bytes from the start of name, read without keeping any other program from
// the file; false when it cannot be opened or read.
bool ReadHead(const char* name, std::uint64_t limit, std::string& bytes)
{
    const CKernelHandle file(::CreateFileA(name, GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    bytes.assign(static_cast<std::size_t>(limit), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(limit), &read, nullptr))
        return false;
    bytes.resize(read);
    return true;
}

// Info.txt as it is after a removal that failed: its mark, and its bytes when it is
// small enough to keep whole (KeptInfo, FileMark.h).
KeptInfo KeepInfo(const char* name)
{
    KeptInfo kept;
    kept.mark = MarkOf(name);
    if (kept.mark.present && kept.mark.size <= kKeptInfoBytes)
        kept.known =
            ReadHead(name, kKeptInfoBytes + 1, kept.bytes) && kept.bytes.size() <= kKeptInfoBytes;
    if (!kept.known)
        kept.bytes.clear();
    return kept;
}

// True when another program has Info.txt open in a way that keeps the payload builder,
// which opens it without sharing, out: a scanner looking at it, or a writer of a
// read that is not ours.
bool HeldByAnother(const char* name)
{
    const CKernelHandle file(::CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// The journal's first line of a run: the program's version and the station folder.
void JournalStart()
{
    const std::wstring folder = CurrentFolder();
    Journal(JournalLine("start")
                .Utf8("version", TARVIK_VERSION)
                .Utf16("folder", reinterpret_cast<const char16_t*>(folder.data()), folder.size())
                .Number("process", ::GetCurrentProcessId()));
}

// The journal's lines of a started script, kind "read" or "flash": "<kind>-started" now
// (process 0: none was started), and "<kind>-ended" with its exit code and run time
// when it ends, seen by a thread of its own. The cycle never waits for the flashing
// script, and a read script's end is wanted even when no Show action looks for it.
void JournalScript(const char* kind, const ScriptProcess& process)
{
    Journal(JournalLine((std::string(kind) + "-started").c_str()).Number("process", process.Id()));
    ScriptProcess watched = process.Duplicate();
    if (watched.Id() == 0)
        return;
    try {
        std::thread([kind, watched = std::move(watched)] {
            watched.WaitForEnd();
            DWORD exitCode = 0;
            long long milliseconds = -1;
            if (watched.Ended(exitCode, milliseconds))
                Journal(JournalLine((std::string(kind) + "-ended").c_str())
                            .Number("process", watched.Id())
                            .Number("exitCode", exitCode)
                            .Number("ms", milliseconds));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: this script's end goes unrecorded, the cycle goes on.
    }
}

// PatchSerialScript, with its line in the journal: "patched", or "patch-failed" with
// the error that then goes on to the error box.
void PatchSerialScriptJournaled(const CString& serialNumber)
{
    try {
        PatchSerialScript(serialNumber);
    } catch (const CException& e) {
        Journal(JournalLine("patch-failed")
                    .Text("serialNumber", serialNumber)
                    .Text("error", e.GetErrorMessage()));
        throw;
    }
    Journal(JournalLine("patched").Text("serialNumber", serialNumber));
}

}  // namespace

int CTarvikDlg::MessageBox(const char* text, const char* caption, unsigned type)
{
    Journal(JournalLine("message").Text("text", text));
    return CDialogEx::MessageBox(text, caption, type);
}

int CTarvikDlg::LaunchScript(int mode, ScriptJob* read)
{
    if (mode == 1) {
        // A job of its own for this read, which the script's process joins before it runs.
        ScriptJob started = ScriptJob::Start(kReadScript);
        if (read)
            *read = std::move(started);
    }
    return 1;
}

void CTarvikDlg::StartReadScript()
{
    // The symbol on screen described the device the previous read was for; from here on
    // it may not, so it goes now, not when the new one comes.
    m_preview.Clear();
    // Only the newest read counts: whatever an earlier one still runs (the script, a
    // tool it started detached) is ended, and gone, before Info.txt is removed, so that
    // none of it writes for this read.
    m_read.End();
    if (!StationScriptPath(kReadScript).empty()) {
        // A read that writes nothing must leave no Info.txt. Where the removal fails,
        // the file as it is now is what the Show action must not take for this read.
        if (::DeleteFileA(kInfoFile))
            m_infoBeforeRead = KeptInfo();
        else
            m_infoBeforeRead = KeepInfo(kInfoFile);  // absent: nothing to refuse
        m_checkInfo = true;
    } else {
        m_checkInfo = false;  // another program may write Info.txt: read what it holds
    }
    LaunchScript(1, &m_read);
    JournalScript("read", m_read.Script());
}

void CTarvikDlg::OnTimer(UINT_PTR id)
{
    // Each timer is one-shot and killed before its work: while that work waits in a
    // message box (the Show action's Info.txt message), the box's own loop still
    // dispatches timers, and this one must not come round again.
    if (id == TIMER_SHOW) {
        KillTimer(TIMER_SHOW);
        ShowWhenReadScriptsEnd();
    } else if (id == TIMER_WAIT_READ) {
        KillTimer(TIMER_WAIT_READ);
        ContinueShowWait();
    } else if (id == TIMER_READ) {
        KillTimer(TIMER_READ);
        JournalStart();  // armed once, by OnInitDialog: the start of the run
        StartReadScript();
        SetTimer(TIMER_SHOW, kShowAfterReadMs);
    }
    CDialogEx::OnTimer(id);
}

void CTarvikDlg::ShowWhenReadScriptsEnd()
{
    m_showDueTick = ::GetTickCount64();
    ContinueShowWait();
}

void CTarvikDlg::ContinueShowWait()
{
    // The read's whole job, and then Info.txt free of any other program's hold.
    const bool busy = m_read.Running() || HeldByAnother(kInfoFile);
    if (NextShowStep(busy, ::GetTickCount64() - m_showDueTick) == ShowStep::wait) {
        SetTimer(TIMER_WAIT_READ, kReadScriptPollMs);
        return;
    }
    OnBnClickedShow();
}

void CTarvikDlg::OnShowButton()
{
    // As the show timer: once the read scripts still running have ended, or at once.
    KillTimer(TIMER_WAIT_READ);
    ShowWhenReadScriptsEnd();
}

bool CTarvikDlg::InfoIsEarlier() const
{
    if (!m_infoBeforeRead.mark.present)
        return false;
    std::string head;
    const bool read = ReadHead(kInfoFile, m_infoBeforeRead.bytes.size(), head);
    return StillEarlierInfo(m_infoBeforeRead, MarkOf(kInfoFile), read ? &head : nullptr);
}

void CTarvikDlg::OnBnClickedShow()
{
    // No earlier symbol stays on screen while this one is made, nor under any box this
    // action or the handler guard may show: only a new symbol drawn ends the clear.
    m_preview.Clear();
    if (m_checkInfo && InfoIsEarlier()) {
        // Info.txt could not be removed before the read script started, and the read has
        // not put a file of its own there since: it is an earlier device's, or holds its
        // lines with this one's. Said as a missing file is.
        MessageBox(kInfoReadFailedText, nullptr, MB_OK);
        return;
    }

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
    SymbolInfo symbol{};
    if (!WriteSymbolBitmap(payload.get(), &symbol)) {
        // Told, not left as an empty preview, which looks like a read still running. An
        // earlier QR.bmp stays as it was, and nothing is painted.
        MessageBox(SymbolFailureText(symbol).GetString(), nullptr, MB_OK);
        return;
    }
    if (PaintPreview())
        Journal(JournalLine("symbol")
                    .Text("payload", payload.get(), static_cast<std::size_t>(length))
                    .Number("version", symbol.version));
}

bool CTarvikDlg::RunSerialCommand(SerialCommand command, const std::wstring& text)
{
    // The text in the ANSI code page, the script's: a character the page cannot hold is
    // refused, as the patch refuses what a serial number may not hold, instead of
    // reaching the script as "?".
    CString serialNumber;
    if (!WideToAnsiExactly(text, serialNumber)) {
        // Journaled as a patch the text of the error box refused; the text as given.
        Journal(
            JournalLine("patch-failed")
                .Utf16("serialNumber", reinterpret_cast<const char16_t*>(text.data()), text.size())
                .Text("error", kSerialNumberRefusedText));
        throw CInvalidArgException(kSerialNumberRefusedText);
    }
    if (serialNumber.IsEmpty())
        return false;
    // A failure raises and leaves the rest undone: nothing is started, no timer armed.
    PatchSerialScriptJournaled(serialNumber);
    StartReadScript();
    if (command == SerialCommand::confirm) {
        // Never ended by Tarvik, nor put in a read's job: a device half flashed is worse
        // than a slow screen. Not watched by the cycle; the journal notes its end.
        m_flashScript = StartStationScript(kFlashScript);
        JournalScript("flash", m_flashScript);
        return true;
    }
    // A wait for the scripts is over: this cycle's fixed delay starts anew.
    KillTimer(TIMER_WAIT_READ);
    SetTimer(TIMER_SHOW, kShowAfterEnterMs);  // replaces a pending one
    return true;
}

void CTarvikDlg::OnBnClickedConfirm()
{
    // A failure raises: the handler guard shows the error box (a file error names the
    // file; a refused serial number says why) and the dialog stays open.
    if (!RunSerialCommand(SerialCommand::confirm, m_editSerial.GetWindowTextWide()))
        MessageBox(kEnterSerialNumberText, nullptr, MB_OK);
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
        if (!RunSerialCommand(SerialCommand::enter, m_editSerial.GetWindowTextWide()))
            MessageBox(kEnterSerialNumberText, nullptr, MB_OK);
        return 0;
    });
    // Never consumed: the key still reaches the edit, translated and dispatched.
    return FALSE;
}
