// The dialog's side of a hand-over (HandOver.h): the request checked, its caller taken
// from the window it names as Windows knows that window's process (no number of the
// message is believed), Tarvik's open message boxes closed as OK closes them, the command
// run as Enter, confirm or a whole cycle runs it, and the answer sent to that window. No
// handle is made for the caller or put into any process: a flood of forged messages
// costs Tarvik nothing that outlives each one.

#include "TarvikDlg.h"

#include "AnsiText.h"
#include "HandlerGuard.h"
#include "Messages.h"
#include "OwnBoxes.h"
#include "StationObjects.h"
#include "WideMessageBox.h"

#include <cstring>
#include <string>

namespace {

// The program of process, by its full path; empty when it cannot be had.
std::u16string ProgramOf(HANDLE process)
{
    std::wstring path(32768, L'\0');
    auto size = static_cast<DWORD>(path.size());
    path.resize(::QueryFullProcessImageNameW(process, 0, path.data(), &size) ? size : 0);
    return std::u16string(path.begin(), path.end());
}

}  // namespace

LRESULT CTarvikDlg::OnCopyData(HWND sender, const COPYDATASTRUCT* data)
{
    // Anything but a well-formed hand-over is no concern of ours.
    HandOverRequest head{};
    if (!data || data->dwData != kHandOverTag || !data->lpData || data->cbData < sizeof head)
        return 0;
    std::memcpy(&head, data->lpData, sizeof head);
    const auto command = static_cast<SerialCommand>(head.command);
    if (head.size != sizeof head || head.command < 1 ||
        head.command > static_cast<std::uint32_t>(SerialCommand::flashRunning) ||
        (data->cbData - sizeof head) % sizeof(wchar_t) != 0 ||
        head.serialUnits != (data->cbData - sizeof head) / sizeof(wchar_t))
        return 0;

    // The caller: the process that owns the window the answer goes to, never one the
    // message names. One that cannot be answered gets no command run: it would not learn
    // what became of it. Windows delivers this message only from our integrity level up;
    // one above it (a service's) is no station automation either, and our answer could
    // not reach it.
    DWORD callerId = 0;
    if (!sender || !::IsWindow(sender) || !::GetWindowThreadProcessId(sender, &callerId) ||
        callerId == ::GetCurrentProcessId())
        return 0;
    const CKernelHandle caller(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, callerId));
    if (!caller || !AtOurIntegrity(caller.Get()))
        return 0;

    HandOverReply first{};
    if (command == SerialCommand::flashRunning) {
        // A question, not a command: nothing is done and nothing journaled.
        first.refused = m_flashScript.Running() ? 1 : 0;
        return SendHandOverReply(sender, m_hWnd, first, std::wstring(), std::string()) ? 1 : 0;
    }
    std::wstring serial(head.serialUnits, L'\0');
    if (head.serialUnits)
        std::memcpy(serial.data(), static_cast<const unsigned char*>(data->lpData) + sizeof head,
                    head.serialUnits * sizeof(wchar_t));

    // Each box of ours that is open closes as its OK button closes it, before the command.
    PressOnOwnBoxes(m_hWnd, IDOK, true);
    const HandOverCaller handOver{callerId, ProgramOf(caller.Get()), sender, head.wait != 0};
    m_handOver = &handOver;
    m_lastCycleLine.clear();
    bool taken = false;
    std::wstring refusal;
    try {
        taken = RunSerialCommand(command, serial);
        if (!taken)
            refusal = MultiByteForScreen(kEnterSerialNumberText, CException::stationCodePage);
    } catch (...) {
        // Told to the caller instead of in a box: the caller reports it where its
        // automation reads it, and no box waits on the station for an operator.
        const ErrorText error = CurrentExceptionText();
        refusal = MultiByteForScreen(error.text, error.codePage);
    }
    m_handOver = nullptr;
    first.refused = taken ? 0 : 1;
    // A refused flash is a cycle too, whose line the caller prints.
    const bool answered =
        SendHandOverReply(sender, m_hWnd, first, refusal,
                          !taken && command == SerialCommand::flash ? m_lastCycleLine : "");
    if (m_cycle.caller == sender && (!answered || !m_cycle.awaitingFlash)) {
        // Gone already, or waiting for a flashing script that never started: for the
        // latter the second answer says so at once.
        if (answered) {
            HandOverReply last{};
            last.final = 1;
            last.status = 1;
            SendHandOverReply(sender, m_hWnd, last,
                              L"Tarvik took the serial number, but FlashSerialNumber.cmd did "
                              L"not start",
                              std::string());
        }
        m_cycle.caller = nullptr;
    }
    return answered ? 1 : 0;
}
