// The dialog's side of a hand-over (HandOver.h): the request checked, Tarvik's open
// message boxes closed as OK closes them, the command run as Enter or confirm runs it,
// and the answer handed to the caller.

#include "TarvikDlg.h"

#include "AnsiText.h"
#include "HandlerGuard.h"
#include "Journal.h"
#include "Messages.h"
#include "OwnBoxes.h"
#include "StationObjects.h"
#include "WideMessageBox.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

struct ViewUnmapper {
    void operator()(void* view) const { ::UnmapViewOfFile(view); }
};

// The journal's line of a hand-over received: the command, the serial number (in the
// ANSI code page; empty where the page cannot hold it, which the command then refuses)
// and the process that handed it over, with its program's path where it can be had.
void JournalHandOver(SerialCommand command, const std::wstring& serial, DWORD callerId,
                     HANDLE caller)
{
    CString serialNumber;
    if (!WideToAnsiExactly(serial, serialNumber))
        serialNumber.Empty();
    std::wstring path(32768, L'\0');
    auto size = static_cast<DWORD>(path.size());
    path.resize(::QueryFullProcessImageNameW(caller, 0, path.data(), &size) ? size : 0);
    Journal(HandOverLine(command == SerialCommand::enter ? "enter" : "confirm", serialNumber,
                         callerId, std::u16string(path.begin(), path.end())));
}

}  // namespace

LRESULT CTarvikDlg::OnCopyData(HWND, const COPYDATASTRUCT* data)
{
    // Anything but a well-formed hand-over is no concern of ours.
    HandOverRequest head{};
    if (!data || data->dwData != kHandOverTag || !data->lpData || data->cbData < sizeof head)
        return 0;
    std::memcpy(&head, data->lpData, sizeof head);
    const auto command = static_cast<SerialCommand>(head.command);
    if (head.size != sizeof head ||
        (command != SerialCommand::enter && command != SerialCommand::confirm) ||
        head.serialUnits != (data->cbData - sizeof head) / sizeof(wchar_t) ||
        (data->cbData - sizeof head) % sizeof(wchar_t) != 0)
        return 0;
    std::wstring serial(head.serialUnits, L'\0');
    if (head.serialUnits)
        std::memcpy(serial.data(), static_cast<const unsigned char*>(data->lpData) + sizeof head,
                    head.serialUnits * sizeof(wchar_t));

    // The caller, to hand it the answer. One that cannot be reached gets no command run:
    // it would not learn what became of it. Windows delivers this message only from our
    // integrity level up; one above it (a service's) is no station automation either.
    const CKernelHandle caller(
        ::OpenProcess(PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, head.caller));
    const CKernelHandle block(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                   sizeof(HandOverReply), nullptr));
    if (!caller || !block || !AtOurIntegrity(caller.Get()))
        return 0;
    JournalHandOver(command, serial, head.caller, caller.Get());
    const std::unique_ptr<void, ViewUnmapper> view(
        ::MapViewOfFile(block.Get(), FILE_MAP_WRITE, 0, 0, sizeof(HandOverReply)));
    if (!view)
        return 0;
    auto* reply = static_cast<HandOverReply*>(view.get());

    // Each box of ours that is open closes as its OK button closes it, before the command.
    PressOnOwnBoxes(m_hWnd, IDOK, true);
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
    reply->refused = refusal.empty() ? 0 : 1;
    reply->textUnits = static_cast<std::uint32_t>(
        refusal.size() < kHandOverTextUnits ? refusal.size() : kHandOverTextUnits);
    std::memcpy(reply->text, refusal.data(), reply->textUnits * sizeof(wchar_t));

    HANDLE remoteScript = nullptr;
    // The flashing script this command started, for confirm --wait.
    const HANDLE flash =
        taken && head.wait && command == SerialCommand::confirm ? m_flashScript.Get() : nullptr;
    if (flash && ::DuplicateHandle(::GetCurrentProcess(), flash, caller.Get(), &remoteScript,
                                   SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
        reply->script = reinterpret_cast<std::uintptr_t>(remoteScript);
    HANDLE remoteBlock = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), block.Get(), caller.Get(), &remoteBlock,
                           FILE_MAP_READ, FALSE, 0)) {
        if (remoteScript)  // taken back: the caller never learns of it
            ::DuplicateHandle(caller.Get(), remoteScript, nullptr, nullptr, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE);
        return 0;
    }
    return reinterpret_cast<LRESULT>(remoteBlock);
}
