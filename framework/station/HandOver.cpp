#include "HandOver.h"

#include "StationClaim.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

constexpr wchar_t kReplyWindowClass[] = L"TarvikHandOverReply";
constexpr UINT_PTR kLookTimer = 1;
constexpr UINT kLookMs = 200;  // how often the caller looks whether Tarvik is still there

struct WindowDestroyer {
    void operator()(HWND window) const { ::DestroyWindow(window); }
};
using WindowPtr = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// What the reply window has heard, for HandOver.
struct Answers {
    HWND tarvik = nullptr;  // only answers naming this window are taken
    bool first = false;
    bool final = false;
    HandOverResult result;
};

// An answer (HandOverReply) from Tarvik to the caller's window: checked, then kept.
bool TakeReply(Answers& answers, HWND from, const COPYDATASTRUCT* data)
{
    HandOverReply head{};
    if (!data || data->dwData != kHandOverReplyTag || from != answers.tarvik || !data->lpData ||
        data->cbData < sizeof head)
        return false;
    std::memcpy(&head, data->lpData, sizeof head);
    const std::size_t textBytes = std::size_t{head.textUnits} * sizeof(wchar_t);
    if (head.size != sizeof head || head.textUnits > kHandOverTextUnits ||
        head.lineBytes > kHandOverLineBytes ||
        data->cbData != sizeof head + textBytes + head.lineBytes)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data->lpData) + sizeof head;
    std::wstring text(head.textUnits, L'\0');
    if (textBytes)
        std::memcpy(text.data(), bytes, textBytes);
    HandOverResult& result = answers.result;
    if (head.final) {
        answers.final = true;
        result.status = head.status;
        result.line.assign(reinterpret_cast<const char*>(bytes + textBytes), head.lineBytes);
        result.text = text;
    } else if (!answers.first) {
        answers.first = true;
        result.outcome = head.refused ? HandOverResult::refused : HandOverResult::taken;
        result.text = text;
        result.line.assign(reinterpret_cast<const char*>(bytes + textBytes), head.lineBytes);
    }
    return true;
}

LRESULT CALLBACK ReplyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return ::DefWindowProcW(window, message, wParam, lParam);
    auto* answers = reinterpret_cast<Answers*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    return answers && TakeReply(*answers, reinterpret_cast<HWND>(wParam),
                                reinterpret_cast<const COPYDATASTRUCT*>(lParam))
               ? TRUE
               : FALSE;
}

// A message-only window of this thread that takes Tarvik's answers into answers; null
// when the system gives none.
WindowPtr ReplyWindow(Answers& answers)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ReplyWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kReplyWindowClass;
    // A second hand-over in this process finds the class registered already.
    if (!::RegisterClassW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return WindowPtr();
    WindowPtr window(::CreateWindowExW(0, kReplyWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, instance, nullptr));
    if (window)
        ::SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answers));
    return window;
}

// True when this process runs in another session than the console's, the station's
// log-on: a service's session 0, or a remote log-on.
bool OutsideConsoleSession()
{
    DWORD session = 0;
    return ::ProcessIdToSessionId(::GetCurrentProcessId(), &session) &&
           session != ::WTSGetActiveConsoleSessionId();
}

// Sends the request to tarvik with window as the answer's window; true once the first
// answer has come (it arrives while this waits), else result says why not.
bool SendRequest(HWND tarvik, HWND window, SerialCommand command, const std::wstring& serial,
                 bool wait, const Answers& answers, HandOverResult& result)
{
    HandOverRequest head{};
    head.size = sizeof head;
    head.command = static_cast<std::uint32_t>(command);
    head.wait = wait ? 1 : 0;
    head.serialUnits = static_cast<std::uint32_t>(serial.size());
    std::vector<unsigned char> request(sizeof head + serial.size() * sizeof(wchar_t));
    std::memcpy(request.data(), &head, sizeof head);
    if (!serial.empty())
        std::memcpy(request.data() + sizeof head, serial.data(), serial.size() * sizeof(wchar_t));
    COPYDATASTRUCT data{};
    data.dwData = kHandOverTag;
    data.cbData = static_cast<DWORD>(request.size());
    data.lpData = request.data();
    DWORD_PTR answered = 0;
    ::SetLastError(ERROR_SUCCESS);
    // A message sent to a thread that waits in SendMessage is delivered to it there.
    const LRESULT sent = ::SendMessageTimeoutW(
        tarvik, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data),
        SMTO_ABORTIFHUNG, kHandOverAnswerMs, &answered);
    if (sent && answers.first)
        return true;
    const DWORD error = ::GetLastError();
    result.outcome = HandOverResult::notAnswered;
    result.text = error == ERROR_ACCESS_DENIED
                      ? L"Windows refused the hand-over: run it at Tarvik's own level "
                        L"(elevated, as Tarvik runs)"
                  : !sent ? L"Tarvik did not answer in time (it may hang)"
                          : L"Tarvik did not answer (it answers only a program at its own "
                            L"level: run it elevated, as Tarvik runs)";
    return false;
}

// Runs window's message loop until the second answer has come, or tarvik is gone.
void AwaitSecondAnswer(HWND tarvik, HWND window, const Answers& answers)
{
    ::SetTimer(window, kLookTimer, kLookMs, nullptr);
    MSG message;
    while (!answers.final) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (message.message == WM_TIMER && message.hwnd == window) {
            if (!::IsWindow(tarvik))
                break;
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::KillTimer(window, kLookTimer);
}

}  // namespace

HandOverResult HandOver(const std::wstring& folder, SerialCommand command,
                        const std::wstring& serial, bool wait)
{
    Answers answers;
    HandOverResult& result = answers.result;
    const StationHolder holder = FindStationHolder(folder);
    if (!holder.dialog) {
        result.outcome =
            OutsideConsoleSession() ? HandOverResult::otherSession : HandOverResult::noTarvik;
        return result;
    }
    answers.tarvik = holder.dialog;
    const WindowPtr window = ReplyWindow(answers);
    if (!window) {
        result.outcome = HandOverResult::notAnswered;
        result.text = L"no window for Tarvik's answer could be made";
        return result;
    }
    if (!SendRequest(holder.dialog, window.get(), command, serial, wait, answers, result))
        return result;
    const bool second =
        command == SerialCommand::flash || (wait && command == SerialCommand::confirm);
    if (result.outcome != HandOverResult::taken || !second)
        return result;
    // The second answer, for as long as the flash takes; a Tarvik that is gone sends none.
    AwaitSecondAnswer(holder.dialog, window.get(), answers);
    if (!answers.final) {
        result.outcome = HandOverResult::notAnswered;
        result.text = L"Tarvik ended before the flash it was handed had ended";
    }
    return result;
}

bool SendHandOverReply(HWND caller, HWND from, const HandOverReply& head, const std::wstring& text,
                       const std::string& line)
{
    HandOverReply reply = head;
    reply.size = sizeof reply;
    reply.textUnits = static_cast<std::uint32_t>(
        text.size() < kHandOverTextUnits ? text.size() : kHandOverTextUnits);
    reply.lineBytes = static_cast<std::uint32_t>(
        line.size() < kHandOverLineBytes ? line.size() : kHandOverLineBytes);
    const std::size_t textBytes = std::size_t{reply.textUnits} * sizeof(wchar_t);
    std::vector<unsigned char> bytes(sizeof reply + textBytes + reply.lineBytes);
    std::memcpy(bytes.data(), &reply, sizeof reply);
    if (textBytes)
        std::memcpy(bytes.data() + sizeof reply, text.data(), textBytes);
    if (reply.lineBytes)
        std::memcpy(bytes.data() + sizeof reply + textBytes, line.data(), reply.lineBytes);
    COPYDATASTRUCT data{};
    data.dwData = kHandOverReplyTag;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    DWORD_PTR taken = 0;
    return ::SendMessageTimeoutW(caller, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                                 reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                 kHandOverReplyMs, &taken) &&
           taken == TRUE;
}
