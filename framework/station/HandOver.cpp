#include "HandOver.h"

#include "StationClaim.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ViewUnmapper {
    void operator()(const void* view) const { ::UnmapViewOfFile(view); }
};

}  // namespace

HandOverResult HandOver(const std::wstring& folder, SerialCommand command,
                        const std::wstring& serial, bool wait)
{
    HandOverResult result;
    const StationHolder holder = FindStationHolder(folder);
    if (!holder.dialog)
        return result;  // noTarvik

    HandOverRequest head{};
    head.size = sizeof head;
    head.command = static_cast<std::uint32_t>(command);
    head.caller = ::GetCurrentProcessId();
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
    DWORD_PTR answer = 0;
    ::SetLastError(ERROR_SUCCESS);
    const LRESULT sent =
        ::SendMessageTimeoutW(holder.dialog, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                              SMTO_ABORTIFHUNG, kHandOverAnswerMs, &answer);
    if (!sent || answer == 0) {
        const DWORD error = ::GetLastError();
        result.outcome = HandOverResult::notAnswered;
        result.text = error == ERROR_ACCESS_DENIED
                          ? L"Windows refused the hand-over: run it at Tarvik's own level "
                            L"(elevated, as Tarvik runs)"
                      : !sent ? L"Tarvik did not answer in time (it may hang)"
                              : L"Tarvik could not answer (it cannot reach this process)";
        return result;
    }

    // The answer's block, now a handle of ours.
    const CKernelHandle block(reinterpret_cast<HANDLE>(answer));
    const std::unique_ptr<const void, ViewUnmapper> view(
        ::MapViewOfFile(block.Get(), FILE_MAP_READ, 0, 0, sizeof(HandOverReply)));
    if (!view) {
        result.outcome = HandOverResult::notAnswered;
        result.text = L"Tarvik's answer could not be read";
        return result;
    }
    const auto* reply = static_cast<const HandOverReply*>(view.get());
    const std::uint32_t units =
        reply->textUnits < kHandOverTextUnits ? reply->textUnits : kHandOverTextUnits;
    result.text.assign(reply->text, units);
    result.outcome = reply->refused ? HandOverResult::refused : HandOverResult::taken;
    if (reply->script)
        result.script = CKernelHandle(reinterpret_cast<HANDLE>(reply->script));
    return result;
}
