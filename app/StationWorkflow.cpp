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
// where it happens; the journal never stops or slows the cycle. A cycle runs from its
// trigger (start-up, Enter, confirm, a flash handed over, the Show button) to its end,
// and closes with one "cycle" line; every line of it carries its number. A flash handed
// over runs in this order: the patch, FlashSerialNumber.cmd alone (an earlier read ended
// first), then a read as after Enter, the Show action and the check that the symbol
// shown carries the serial number (ReadBack.h). While a flashing script of ours runs, no
// serial command is taken: cmd reads a running batch file again by its byte offset
// after each command, so a patch would make it run the tail of one line or skip part of
// another.

#include "TarvikDlg.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "FileMark.h"
#include "HandlerGuard.h"
#include "Journal.h"
#include "KernelHandle.h"
#include "Messages.h"
#include "Payload.h"
#include "ReadBack.h"
#include "ReadScriptWait.h"
#include "SerialScript.h"
#include "StationClaim.h"
#include "SymbolBitmap.h"
#include "Version.h"
#include "WideMessageBox.h"
#include "file/SystemRandom.h"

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
constexpr wchar_t kFlashLog[] = L"FlashSerialNumber.log";
constexpr std::size_t kFlashOutputBytes = 2048;  // the flash-ended line's share of the log
constexpr UINT kWatchScriptsMs = 10;             // how often a cycle looks at its scripts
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

// UTF-16 as UTF-8.
std::string Utf8Of(const std::wstring& text)
{
    std::string utf8;
    AppendUtf16AsUtf8(reinterpret_cast<const char16_t*>(text.data()), text.size(), utf8);
    return utf8;
}

// The computer's name as its network knows it (the NetBIOS name where it has none).
std::string StationName()
{
    for (const COMPUTER_NAME_FORMAT format : {ComputerNameDnsHostname, ComputerNameNetBIOS}) {
        std::wstring name(256, L'\0');
        auto size = static_cast<DWORD>(name.size());
        if (::GetComputerNameExW(format, name.data(), &size) && size > 0) {
            name.resize(size);
            return Utf8Of(name);
        }
    }
    return std::string();
}

// A line of event, with the number of the cycle it belongs to (0: none, no member).
JournalLine EventOfCycle(const char* event, std::int64_t cycle)
{
    JournalLine line(event);
    if (cycle != 0)
        line.Number("cycle", cycle);
    return line;
}

// The journal's lines of a started script, kind "read" or "flash": "<kind>-started" now
// (process 0: none was started); for a read, "read-ended" with its exit code and run
// time when it ends, seen by a thread of its own, as its end is wanted even when no Show
// action looks for it. (The flashing script's end is the cycle's: FlashEnded.)
void JournalScript(const char* kind, const ScriptProcess& process, std::int64_t cycle)
{
    Journal(EventOfCycle((std::string(kind) + "-started").c_str(), cycle)
                .Number("process", process.Id()));
    if (std::string(kind) != "read")
        return;
    ScriptProcess watched = process.Duplicate();
    if (watched.Id() == 0)
        return;
    try {
        std::thread([watched = std::move(watched), cycle] {
            watched.WaitForEnd();
            DWORD exitCode = 0;
            long long milliseconds = -1;
            if (watched.Ended(exitCode, milliseconds))
                Journal(EventOfCycle("read-ended", cycle)
                            .Number("process", watched.Id())
                            .Number("exitCode", exitCode)
                            .Number("ms", milliseconds));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: this script's end goes unrecorded, the cycle goes on.
    }
}

// Posts message to window once process has ended, from a thread of its own: the cycle
// goes on at the script's end, not at a timer's next look (which on Windows comes every
// 15.6 ms at best).
void PostWhenEnded(const ScriptProcess& process, HWND window, UINT message)
{
    ScriptProcess watched = process.Duplicate();
    if (watched.Id() == 0)
        return;
    try {
        std::thread([watched = std::move(watched), window, message] {
            watched.WaitForEnd();
            ::PostMessageW(window, message, 0, 0);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the timer's look sees the end instead.
    }
}

// PatchSerialScript, with its line in the journal: "patched", or "patch-failed" with
// the error that then goes on to the error box; both of cycle.
void PatchSerialScriptJournaled(const CString& serialNumber, std::int64_t cycle)
{
    try {
        PatchSerialScript(serialNumber);
    } catch (const CException& e) {
        Journal(EventOfCycle("patch-failed", cycle)
                    .Text("serialNumber", serialNumber)
                    .Text("error", e.GetErrorMessage()));
        throw;
    }
    Journal(EventOfCycle("patched", cycle).Text("serialNumber", serialNumber));
}

// text with its %1 filled in by value.
std::string Filled(const char* text, long long value)
{
    std::string filled(text);
    const std::size_t at = filled.find("%1");
    if (at != std::string::npos)
        filled.replace(at, 2, std::to_string(value));
    return filled;
}

const char* TriggerOf(SerialCommand command)
{
    return command == SerialCommand::enter   ? "enter"
           : command == SerialCommand::flash ? "flash"
                                             : "confirm";
}

}  // namespace

CTarvikDlg::~CTarvikDlg()
{
    if (!m_run.empty() && m_stopReason)
        Journal(JournalLine("stop").Utf8("run", m_run).Utf8("reason", m_stopReason));
}

int CTarvikDlg::MessageBox(const char* text, const char* caption, unsigned type)
{
    Journal(CycleEvent("message").Text("text", text));
    // A message of the Show action ends the cycle that waits for it before the box waits
    // for the operator: a flash handed over hears of it at once.
    if (m_showing && m_cycle.awaitingShow) {
        const bool flash = m_cycle.record.trigger == "flash";
        if (flash)
            m_cycle.record.verified = false;
        EndCycle(flash ? "not-verified" : "message", text);
    }
    return CDialogEx::MessageBox(text, caption, type);
}

void CTarvikDlg::BeginCycle(const char* trigger)
{
    if (m_cycle.record.cycle != 0)
        EndCycle("replaced");
    m_cycle = OpenCycle();
    CycleRecord& r = m_cycle.record;
    r.run = m_run;
    r.cycle = ++m_cycles;
    r.station = m_stationName;
    r.folder = Utf8Of(CurrentFolder());
    r.version = TARVIK_VERSION;
    r.trigger = trigger;
    m_cycle.startTick = ::GetTickCount64();
}

JournalLine CTarvikDlg::CycleEvent(const char* event) const
{
    return EventOfCycle(event, m_cycle.record.cycle);
}

void CTarvikDlg::EndCycle(const char* result, const char* text)
{
    if (m_cycle.record.cycle == 0)
        return;
    CycleRecord& r = m_cycle.record;
    r.result = result;
    if (r.trigger == "flash" && !r.verified)
        r.verified = false;  // every flash says whether it was read back
    if (text)
        r.text = std::string(text);
    r.ms = static_cast<std::int64_t>(::GetTickCount64() - m_cycle.startTick);
    const JournalLine line = CycleLine(r);
    m_lastCycleLine = line.Finish(LocalTimeNow());
    m_lastCycleLine.pop_back();  // its LF
    Journal(line);
    if (m_cycle.caller && r.trigger == "flash") {
        // The flash command's exit status, and what it says on standard error.
        HandOverReply reply{};
        reply.final = 1;
        std::wstring said;
        if (r.result == "verified") {
            reply.status = 0;
        } else if (r.result == "flash-failed") {
            reply.status = 3;
            said = MultiByteForScreen(Filled(kFlashFailedText, r.flashExitCode.value_or(0)).c_str(),
                                      CException::stationCodePage);
        } else {
            reply.status = 4;
            said = r.text ? MultiByteForScreen(r.text->c_str(), CException::stationCodePage)
                   : r.result == "replaced"
                       ? L"another command came before the device was read back"
                       : MultiByteForScreen(kSerialNotReadBackText, CException::stationCodePage);
        }
        SendHandOverReply(m_cycle.caller, m_hWnd, reply, said, m_lastCycleLine);
    }
    m_cycle = OpenCycle();
}

void CTarvikDlg::RefusedCycle(const char* trigger, const std::wstring& serial, const char* text)
{
    // Numbered as every cycle, while the open one goes on.
    const OpenCycle open = m_cycle;
    m_cycle = OpenCycle();
    BeginCycle(trigger);
    CString serialNumber;
    if (!serial.empty()) {
        if (WideToAnsiExactly(serial, serialNumber))
            m_cycle.record.serialNumber = std::string(serialNumber.GetString());
        else
            m_cycle.record.serialText = std::u16string(serial.begin(), serial.end());
    }
    if (m_handOver)
        Journal(HandOverLine(trigger, serialNumber, m_handOver->process, m_handOver->program)
                    .Number("cycle", m_cycle.record.cycle));
    m_cycle.caller = nullptr;  // a refusal is told in the first answer
    EndCycle("refused", text);
    m_cycle = open;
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
    JournalScript("read", m_read.Script(), m_cycle.record.cycle);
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
    } else if (id == TIMER_SCRIPTS) {
        KillTimer(TIMER_SCRIPTS);
        WatchScripts();
    } else if (id == TIMER_READ) {
        KillTimer(TIMER_READ);
        // Armed once, by OnInitDialog: the start of the run. A run without its random id
        // is still a run: the journal says so with an empty one.
        try {
            m_run = RunIdText(SystemRandom64(CString("the journal's run")));
        } catch (const CException&) {
            m_run = std::string(16, '0');
        }
        m_stationName = StationName();
        const std::wstring folder = CurrentFolder();
        Journal(
            JournalLine("start")
                .Utf8("version", TARVIK_VERSION)
                .Utf16("folder", reinterpret_cast<const char16_t*>(folder.data()), folder.size())
                .Number("process", ::GetCurrentProcessId())
                .Utf8("run", m_run)
                .Utf8("station", m_stationName));
        BeginCycle("start-up");
        m_cycle.awaitingShow = true;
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
    // As the show timer: once the read scripts still running have ended, or at once. A
    // cycle that waits for its Show action has it now; with none open, the button's show
    // is a cycle of its own. During a flash it ends nothing.
    if (m_cycle.record.cycle == 0) {
        BeginCycle("show");
        m_cycle.awaitingShow = true;
    }
    if (m_cycle.awaitingShow)
        KillTimer(TIMER_SHOW);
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
    // The cycle's end follows the action's: a message inside it has ended the cycle
    // already (MessageBox), a symbol shown ends it here.
    m_showing = true;
    std::string shown;
    const bool painted = ShowSymbol(shown);
    m_showing = false;
    if (m_cycle.awaitingShow)
        ShowEnded(painted ? &shown : nullptr);
}

void CTarvikDlg::ShowEnded(const std::string* payload)
{
    CycleRecord& r = m_cycle.record;
    if (payload) {
        r.payload = *payload;
        r.uuid = PayloadUuid(payload->data(), payload->size());
    }
    if (r.trigger != "flash") {
        EndCycle(payload ? "shown" : "message");
        return;
    }
    r.verified = payload && r.serialNumber &&
                 ReadsBackSerialNumber(payload->data(), payload->size(), *r.serialNumber);
    if (*r.verified) {
        EndCycle("verified");
        return;
    }
    // Another serial number on the device: said in a box of its own, once the cycle and
    // its caller have been told.
    Journal(CycleEvent("message").Text("text", kSerialNotReadBackText));
    EndCycle("not-verified");
    CDialogEx::MessageBox(kSerialNotReadBackText, nullptr, MB_OK);
}

bool CTarvikDlg::ShowSymbol(std::string& shown)
{
    // No earlier symbol stays on screen while this one is made, nor under any box this
    // action or the handler guard may show: only a new symbol drawn ends the clear.
    m_preview.Clear();
    if (m_checkInfo && InfoIsEarlier()) {
        // Info.txt could not be removed before the read script started, and the read has
        // not put a file of its own there since: it is an earlier device's, or holds its
        // lines with this one's. Said as a missing file is.
        MessageBox(kInfoReadFailedText, nullptr, MB_OK);
        return false;
    }

    // Info.txt is read twice: once for the payload's length, once for the payload.
    std::int32_t length = 0;
    if (!BuildPayload(this, nullptr, length))
        return false;  // BuildPayload has said why, if anything is to be said

    // length + 1 zero bytes: the payload and its NUL. Released on every return. Out of
    // memory raises std::bad_alloc, which the handler guard reports.
    const std::unique_ptr<char[]> payload =
        std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
    if (!BuildPayload(this, payload.get(), length))
        return false;
    if (length == kNoLinePayloadLength) {
        // LF CR alone: no line of Info.txt identifies the device (a script that wrote
        // only a MAC address, or text the payload cannot take). A symbol of it would scan
        // as a success and identify nothing: the operator is told instead.
        MessageBox(kNoDeviceInformationText, nullptr, MB_OK);
        return false;
    }
    SymbolInfo symbol{};
    if (!WriteSymbolBitmap(payload.get(), &symbol)) {
        // Told, not left as an empty preview, which looks like a read still running. An
        // earlier QR.bmp stays as it was, and nothing is painted.
        MessageBox(SymbolFailureText(symbol).GetString(), nullptr, MB_OK);
        return false;
    }
    if (!PaintPreview())
        return false;
    Journal(CycleEvent("symbol")
                .Text("payload", payload.get(), static_cast<std::size_t>(length))
                .Number("version", symbol.version));
    shown.assign(payload.get(), static_cast<std::size_t>(length));
    return true;
}

bool CTarvikDlg::RunSerialCommand(SerialCommand command, const std::wstring& text)
{
    const char* trigger = TriggerOf(command);
    // Tarvik's own knowledge of the script it started, not a sharing violation: real cmd
    // keeps no handle on a running script between its commands.
    if (m_flashScript.Running()) {
        RefusedCycle(trigger, text, kFlashRunningText);
        throw CInvalidArgException(kFlashRunningText);
    }
    // The text in the ANSI code page, the script's: a character the page cannot hold is
    // refused, as the patch refuses what a serial number may not hold, instead of
    // reaching the script as "?".
    CString serialNumber;
    if (!WideToAnsiExactly(text, serialNumber)) {
        RefusedCycle(trigger, text, kSerialNumberRefusedText);
        throw CInvalidArgException(kSerialNumberRefusedText);
    }
    if (serialNumber.IsEmpty()) {
        RefusedCycle(trigger, text, kEnterSerialNumberText);
        return false;
    }
    BeginCycle(trigger);
    m_cycle.record.serialNumber = std::string(serialNumber.GetString());
    if (m_handOver)
        Journal(HandOverLine(trigger, serialNumber, m_handOver->process, m_handOver->program)
                    .Number("cycle", m_cycle.record.cycle));
    // A failure raises and leaves the rest undone: nothing is started, no timer armed.
    try {
        PatchSerialScriptJournaled(serialNumber, m_cycle.record.cycle);
    } catch (const CException& e) {
        EndCycle("refused", e.GetErrorMessage().GetString());
        throw;
    }
    if (command == SerialCommand::enter) {
        StartReadScript();
        // A wait for the scripts is over: this cycle's fixed delay starts anew.
        KillTimer(TIMER_WAIT_READ);
        SetTimer(TIMER_SHOW, kShowAfterEnterMs);  // replaces a pending one
        m_cycle.awaitingShow = true;
        return true;
    }
    // No symbol follows a confirm or comes during a flash: a Show still pending from an
    // earlier Enter would show this read, run during the flash.
    KillTimer(TIMER_SHOW);
    KillTimer(TIMER_WAIT_READ);
    if (command == SerialCommand::confirm) {
        StartReadScript();
        m_cycle.awaitingRead = true;
    } else {
        // The flash alone: read tool and flasher often share the device's one cable.
        m_preview.Clear();
        m_read.End();
    }
    // Never ended by Tarvik, nor put in a read's job: a device half flashed is worse
    // than a slow screen. Its words go to FlashSerialNumber.log.
    m_flashScript = StartLoggedScript(kFlashScript, kFlashLog);
    JournalScript("flash", m_flashScript, m_cycle.record.cycle);
    PostWhenEnded(m_flashScript, m_hWnd, kFlashEndedMessage);
    m_cycle.awaitingFlash = m_flashScript.Id() != 0;
    if (command == SerialCommand::flash && !m_cycle.awaitingFlash) {
        EndCycle("refused", kFlashNotStartedText);
        throw CInvalidArgException(kFlashNotStartedText);
    }
    if (m_handOver && (command == SerialCommand::flash || m_handOver->wait))
        m_cycle.caller = m_handOver->window;
    SetTimer(TIMER_SCRIPTS, kWatchScriptsMs);
    return true;
}

void CTarvikDlg::WatchScripts()
{
    const std::string failure =
        m_cycle.awaitingFlash && !m_flashScript.Running() ? FlashEnded() : std::string();
    if (m_cycle.awaitingRead && !m_read.Running())
        m_cycle.awaitingRead = false;
    // A confirm whose flashing script did not start has flashed nothing.
    if (m_cycle.record.trigger == "confirm" && !m_cycle.awaitingFlash && !m_cycle.awaitingRead)
        EndCycle(m_cycle.flashFailed || !m_cycle.record.flashExitCode ? "flash-failed" : "flashed");
    if (m_cycle.record.trigger == "flash" && m_cycle.flashFailed)
        EndCycle("flash-failed");
    if (m_cycle.awaitingFlash || m_cycle.awaitingRead)
        SetTimer(TIMER_SCRIPTS, kWatchScriptsMs);
    // Told on screen, and no symbol left: a failed flash must not look like a read that
    // still runs. The box waits for the operator once the cycle's end has been told; the
    // timer above still sees a confirm's read end under it.
    if (!failure.empty())
        CDialogEx::MessageBox(failure.c_str(), nullptr, MB_OK);
}

std::string CTarvikDlg::FlashEnded()
{
    m_cycle.awaitingFlash = false;
    DWORD exitCode = 0;
    long long milliseconds = -1;
    if (!m_flashScript.Ended(exitCode, milliseconds))
        exitCode = static_cast<DWORD>(-1);  // a handle the system can no longer ask
    // A flash that took is read back, as after Enter. The fixed delay counts from here,
    // so that the journal's lines and the read's start are within it.
    const bool readBack = exitCode == 0 && m_cycle.record.trigger == "flash";
    if (readBack)
        SetTimer(TIMER_SHOW, kShowAfterEnterMs);
    JournalLine ended = CycleEvent("flash-ended");
    ended.Number("process", m_flashScript.Id())
        .Number("exitCode", exitCode)
        .Number("ms", milliseconds);
    // The flasher's words, from the console's code page; bytes that are no text of it in hex.
    const std::string output = FlashLogTail(kFlashLog, kFlashOutputBytes);
    const UINT console = ::GetOEMCP();
    const int units = output.empty()
                          ? 0
                          : ::MultiByteToWideChar(console, MB_ERR_INVALID_CHARS, output.data(),
                                                  static_cast<int>(output.size()), nullptr, 0);
    if (units > 0) {
        std::u16string wide(static_cast<std::size_t>(units), u'\0');
        ::MultiByteToWideChar(console, MB_ERR_INVALID_CHARS, output.data(),
                              static_cast<int>(output.size()),
                              reinterpret_cast<wchar_t*>(wide.data()), units);
        ended.Utf16("output", wide.data(), wide.size());
    } else if (!output.empty()) {
        ended.Hex("output", output.data(), output.size());
    }
    Journal(ended);
    // A signed exit code reads as cmd gives it (exit /b -1).
    m_cycle.record.flashExitCode = static_cast<std::int32_t>(exitCode);
    if (m_cycle.caller && m_cycle.record.trigger == "confirm") {
        HandOverReply reply{};
        reply.final = 1;
        reply.status = static_cast<std::int32_t>(exitCode);
        SendHandOverReply(m_cycle.caller, m_hWnd, reply, std::wstring(), std::string());
        m_cycle.caller = nullptr;
    }
    if (exitCode == 0) {
        if (readBack) {
            StartReadScript();
            m_cycle.awaitingShow = true;
        }
        return std::string();
    }
    m_cycle.flashFailed = true;
    m_preview.Clear();
    std::string text = Filled(kFlashFailedText, static_cast<std::int32_t>(exitCode));
    Journal(CycleEvent("message").Text("text", text.c_str()));
    return text;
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
