// station-probe: the hands and eyes of the end-to-end station tests inside Wine.
//
// The tests start the real Tarvik.exe in a station folder and drive it from outside,
// as the station's operator would, through its windows: this program finds the main
// dialog and its message boxes, types into the serial-number edit, presses Enter or
// the buttons, and watches the station's files and the screen change. It runs in the
// station folder, as a separate Windows process next to Tarvik.exe (same Wine server,
// same display), and reports on standard output, one "key=value ..." line per fact,
// texts in UTF-8.
//
//   station-probe [OPTION...] COMMAND [ARGUMENT...]
//
//   dialog                     wait for the main dialog; print its preview's screen rectangle
//   dialogs                    how many main dialogs show (Tarviks running), at once
//   boxes                      the message boxes the main dialog owns: caption, icon, text
//   close-boxes                press OK in each of them
//   state                      dialog visible, where the focus is, the edit's text
//   focus edit|confirm|dialog  give the focus to the edit, the confirm button or the dialog
//   text TEXT                  put TEXT into the serial-number edit (WM_SETTEXT)
//   keys VK...                 post key presses (hex virtual-key codes) to the edit,
//                              wherever the focus is
//   enter TEXT...              for each TEXT: put it into the edit, focus the edit and
//                              post Enter (WM_KEYDOWN VK_RETURN, then the key-up)
//   confirm TEXT               put TEXT into the edit and click the confirm button
//   show-timing COUNT          run the Show action COUNT times through the Show button,
//                              synchronously, and print how long each took
//   paint-time                 wait until the preview's top-left module turns dark on
//                              the screen; print when, in Unix milliseconds
//   close                      close the main dialog as its close button does
//   close-here                 close, as its close button does, the main dialog of the
//                              Tarvik that holds this folder (found through its claim)
//   minimise-restore           minimise the main dialog, then restore it, as the system
//                              menu does; returns once it shows again
//   windows                    each main dialog that shows: its window's and its
//                              preview's screen rectangles (needs no dialog to wait for)
//   bad-handover               send the dialog WM_COPYDATA messages that are no
//                              well-formed hand-over (another tag, a short head, a
//                              serial length the data does not hold, an unknown
//                              command, no window or Tarvik's own to answer); print
//                              each result and the answers our window received
//   flood COUNT                COUNT hand-overs, forged and well formed; print how many
//                              were answered, and Tarvik's and our own handle counts
//                              before and after
//   squat MS                   for MS ms, a squatter on the folder's claim, as a process
//                              of the same user that is not Tarvik: creates the names
//                              today's Tarvik uses first (default security), holds the
//                              mutex, counts starts in the block without end, and writes
//                              a window of its own into the holder field of every block
//                              of the folder's it can open; prints how many close
//                              messages that window received (needs no dialog)
//
// Options:
//   --wait MS     wait up to MS for the main dialog to show (default: it must be there)
//   --delay MS    then wait MS more before acting
//   --gap MS      between the texts of enter
//   --watch MS    after acting, watch QR.bmp and FlashSerialNumber.cmd for MS ms and
//                 print each change with its time since the first action
//
// Exit status: 0 done, 1 the dialog was not found or a command failed, 2 usage error.
// Commands are posted, not sent, wherever the handler may open a modal box: the probe
// must never wait inside Tarvik's handler.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "StationClaim.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSerialEditId = 1000;
constexpr int kConfirmButtonId = 1001;
constexpr int kShowButtonId = 1003;
constexpr int kPreviewId = 1004;
// The message box's text control, and its icon control (Windows and Wine number it
// differently).
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxIconIds[] = {0x14, 0x440};

// Text in the ANSI code page (what Tarvik shows) as UTF-8 for the Linux side.
std::string AnsiToUtf8(const std::string& ansi)
{
    if (ansi.empty())
        return ansi;
    const int wide =
        ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), wide);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
    return out;
}

// WM_GETTEXT itself: GetWindowText answers for another process's control with the
// text it was created with, not what it holds now.
std::string WindowText(HWND window)
{
    char buffer[4096] = {};
    ::SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::string ClassName(HWND window)
{
    char buffer[256] = {};
    ::GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

bool IsMainDialog(HWND window)
{
    return ClassName(window) == "#32770" && WindowText(window) == "Tarvik" &&
           !::GetWindow(window, GW_OWNER);
}

// The main dialog: the unowned top-level dialog captioned "Tarvik", the topmost where
// several Tarviks run. Its message boxes carry the same caption and class, but an owner.
HWND FindMainDialog()
{
    HWND found = nullptr;
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            if (IsMainDialog(window)) {
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The main dialogs that show, one per Tarvik running on the display.
int CountMainDialogs()
{
    int count = 0;
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            if (IsMainDialog(window) && ::IsWindowVisible(window))
                ++*reinterpret_cast<int*>(param);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

std::vector<HWND> OwnedBoxes(HWND dialog)
{
    struct Search {
        HWND owner;
        std::vector<HWND> boxes;
    } search{dialog, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (ClassName(window) == "#32770" && ::GetWindow(window, GW_OWNER) == s->owner &&
                ::IsWindowVisible(window))
                s->boxes.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.boxes;
}

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The focus of the dialog's GUI thread (another process's: GetFocus would answer for ours).
HWND FocusOf(HWND dialog)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// Puts the focus on control (null: on the dialog itself) from inside Tarvik's own thread: the
// dialog procedure's WM_NEXTDLGCTL calls SetFocus there, which no other process can.
void FocusControl(HWND dialog, HWND control)
{
    if (control)
        ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    else
        ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog), TRUE);
}

void SetEditText(HWND dialog, const std::wstring& text)
{
    ::SendMessageW(::GetDlgItem(dialog, kSerialEditId), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(text.c_str()));
}

// A key press as the keyboard driver posts it: key-down, then key-up.
void PostKey(HWND window, UINT vk)
{
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageA(window, WM_KEYDOWN, vk, 1 | scan);
    ::PostMessageA(window, WM_KEYUP, vk, 1 | scan | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// A file's identity as far as the watch needs it: present, size, last write.
struct FileMark {
    bool present = false;
    ULONGLONG size = 0;
    ULONGLONG written = 0;
    bool operator!=(const FileMark& o) const
    {
        return present != o.present || size != o.size || written != o.written;
    }
};

FileMark MarkOf(const char* name)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FileMark mark;
    if (::GetFileAttributesExA(name, GetFileExInfoStandard, &data)) {
        mark.present = true;
        mark.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        mark.written = (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    }
    return mark;
}

// Watches the files the station cycle writes. The first look is taken when it is made,
// before the probe acts; Report then prints each change with its time in ms since
// start, polling every millisecond or so (a Show action or a patch takes longer).
class FileWatch {
public:
    FileWatch() : m_marks{MarkOf(kNames[0]), MarkOf(kNames[1])} {}

    void Report(double start, double untilMs)
    {
        for (int i = 0; i < 2; ++i)
            std::printf("before file=%s present=%d\n", kNames[i], m_marks[i].present ? 1 : 0);
        for (;;) {
            for (int i = 0; i < 2; ++i) {
                const FileMark now = MarkOf(kNames[i]);
                if (now != m_marks[i]) {
                    std::printf("change file=%s ms=%.0f present=%d\n", kNames[i], NowMs() - start,
                                now.present ? 1 : 0);
                    m_marks[i] = now;
                }
            }
            if (NowMs() - start >= untilMs)
                return;
            ::Sleep(1);
        }
    }

private:
    static constexpr const char* kNames[2] = {"QR.bmp", "FlashSerialNumber.cmd"};
    FileMark m_marks[2];
};

// Milliseconds since 1970 by the system clock, which Wine and Linux share: comparable
// with the times of files written by the scripts.
double UnixMs()
{
    FILETIME now;
    ::GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks =
        (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;  // 100 ns since 1601
    return static_cast<double>(ticks - 116444736000000000ULL) / 10000.0;
}

// The squatter of the squat command; see the usage above. Returns the number of close
// messages its window received.
int Squat(double forMs)
{
    wchar_t here[MAX_PATH * 2] = {};
    ::GetCurrentDirectoryW(MAX_PATH * 2, here);
    const std::wstring key = StationFolderKey(here);
    // Today's names, in the session's namespace, with the default security.
    const CKernelHandle mutex(
        ::CreateMutexW(nullptr, TRUE, StationObjectName(L"Local\\", key, L"Mutex").c_str()));
    const CKernelHandle mapping(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                             StationObjectName(L"Local\\", key, L"Window").c_str()));
    auto* block = mapping ? static_cast<volatile LONG64*>(
                                ::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 16))
                          : nullptr;
    static int closes = 0;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == kCloseStationMessage)
            ++closes;
        return ::DefWindowProcA(w, m, wp, lp);
    };
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "StationSquatter";
    ::RegisterClassA(&windowClass);
    HWND window = ::CreateWindowExA(0, "StationSquatter", "Tarvik", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, windowClass.hInstance, nullptr);
    const auto holder =
        static_cast<LONG64>((static_cast<ULONGLONG>(::GetCurrentProcessId()) << 32) |
                            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(window)));
    std::printf("squatting mutex=%d block=%d\n", mutex ? 1 : 0, block ? 1 : 0);
    static_cast<void>(std::fflush(stdout));
    const double start = NowMs();
    while (NowMs() - start < forMs) {
        if (block) {
            ::InterlockedIncrement64(&block[0]);
            block[1] = holder;
        }
        // The blocks of later names, where Tarvik's claim is: whatever is writable.
        for (int generation = 1; generation < kStationNameGenerations; ++generation) {
            const CKernelHandle other(::OpenFileMappingW(
                FILE_MAP_WRITE, FALSE,
                GenerationName(StationObjectName(L"Local\\", key, L"Window"), generation).c_str()));
            if (auto* view = other ? static_cast<volatile LONG64*>(
                                         ::MapViewOfFile(other.Get(), FILE_MAP_WRITE, 0, 0, 16))
                                   : nullptr) {
                view[1] = holder;
                ::UnmapViewOfFile(const_cast<LONG64*>(view));
            }
        }
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::Sleep(5);
    }
    return closes;
}

int Usage()
{
    // A usage line that cannot be written has nowhere else to go; the status says it.
    static_cast<void>(std::fprintf(
        stderr,
        "usage: station-probe [--wait MS] [--delay MS] [--gap MS] [--watch MS] COMMAND ...\n"
        "  COMMAND: dialog dialogs boxes close-boxes state focus text keys enter confirm\n"
        "           show-timing paint-time close minimise-restore windows squat\n"));
    return 2;
}

struct Options {
    double wait = 0;
    double delay = 0;
    double gap = 0;
    double watch = 0;
};

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += static_cast<char>(c);  // option words and numbers only
    return s;
}

// The main dialog, visible, waiting up to options.wait for it.
HWND AwaitMainDialog(const Options& options)
{
    const double start = NowMs();
    for (;;) {
        HWND dialog = FindMainDialog();
        if (dialog && ::IsWindowVisible(dialog)) {
            if (options.delay > 0)
                ::Sleep(static_cast<DWORD>(options.delay));
            return dialog;
        }
        if (NowMs() - start >= options.wait)
            return nullptr;
        ::Sleep(5);
    }
}

}  // namespace

namespace {

// Answers of Tarvik's to our hand-overs, counted by a message-only window of ours.
int g_answers = 0;

LRESULT CALLBACK CountAnswers(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return ::DefWindowProcW(window, message, wParam, lParam);
    ++g_answers;
    return TRUE;
}

HWND ReplyWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountAnswers;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"StationProbeAnswers";
    ::RegisterClassW(&windowClass);
    return ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                             nullptr, windowClass.hInstance, nullptr);
}

// The handles process holds, counted by copying each handle value it may have (Wine's
// GetProcessHandleCount gives 0).
int HandleCount(HANDLE process)
{
    int count = 0;
    for (std::uintptr_t value = 4; value < 0x40000; value += 4) {
        HANDLE copy = nullptr;
        if (::DuplicateHandle(process, reinterpret_cast<HANDLE>(value), ::GetCurrentProcess(),
                              &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            ++count;
            ::CloseHandle(copy);
        }
    }
    return count;
}

}  // namespace

// One branch per probe command, read from top to bottom as the station tests use them.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int main()
{
    // Wide arguments: the texts typed into the edit may be Chinese, whatever the
    // ANSI code page makes of the command line.
    int argc = 0;
    wchar_t** wargv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> args(wargv + 1, wargv + argc);
    ::LocalFree(wargv);

    Options options;
    while (!args.empty() && Narrow(args[0]).rfind("--", 0) == 0) {
        if (args.size() < 2)
            return Usage();
        const std::string name = Narrow(args[0]);
        // The station tests' own numbers; a malformed one reads as 0 and shows in the test.
        const double value = std::atof(Narrow(args[1]).c_str());  // NOLINT(cert-err34-c)
        if (name == "--wait")
            options.wait = value;
        else if (name == "--delay")
            options.delay = value;
        else if (name == "--gap")
            options.gap = value;
        else if (name == "--watch")
            options.watch = value;
        else
            return Usage();
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return Usage();
    const std::string command = Narrow(args[0]);
    args.erase(args.begin());

    if (command == "dialogs") {
        std::printf("dialogs=%d\n", CountMainDialogs());
        return 0;
    }
    if (command == "windows") {
        ::EnumWindows(
            [](HWND window, LPARAM) -> BOOL {
                if (!IsMainDialog(window) || !::IsWindowVisible(window))
                    return TRUE;
                RECT w;
                RECT p;
                ::GetWindowRect(window, &w);
                ::GetWindowRect(::GetDlgItem(window, kPreviewId), &p);
                std::printf("window %ld %ld %ld %ld preview %ld %ld %ld %ld\n", w.left, w.top,
                            w.right, w.bottom, p.left, p.top, p.right, p.bottom);
                return TRUE;
            },
            0);
        return 0;
    }
    if (command == "squat") {
        const double forMs =
            args.empty() ? 10000 : std::atof(Narrow(args[0]).c_str());  // NOLINT(cert-err34-c)
        std::printf("squat close_messages=%d\n", Squat(forMs));
        return 0;
    }
    if (command == "close-here") {
        // With two benches the first dialog found may be the other folder's.
        const StationHolder holder = FindStationHolder(CurrentFolder());
        if (!holder.dialog) {
            std::printf("holder=none\n");
            return 1;
        }
        ::PostMessageA(holder.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    HWND dialog = AwaitMainDialog(options);
    if (!dialog) {
        std::printf("dialog=none\n");
        return command == "state" ? 0 : 1;
    }
    HWND edit = ::GetDlgItem(dialog, kSerialEditId);
    HWND preview = ::GetDlgItem(dialog, kPreviewId);
    FileWatch watch;
    const double start = NowMs();
    int status = 0;

    if (command == "dialog") {
        RECT client;
        ::GetClientRect(preview, &client);
        POINT origin{0, 0};
        ::ClientToScreen(preview, &origin);
        std::printf("dialog=%p\n", static_cast<void*>(dialog));
        std::printf("preview x=%ld y=%ld w=%ld h=%ld\n", origin.x, origin.y, client.right,
                    client.bottom);
    } else if (command == "boxes") {
        const std::vector<HWND> boxes = OwnedBoxes(dialog);
        for (HWND box : boxes) {
            const std::string text = WindowText(::GetDlgItem(box, kBoxTextId));
            bool icon = false;
            for (int id : kBoxIconIds)
                if (HWND control = ::GetDlgItem(box, id))
                    icon = icon || ::SendMessageA(control, STM_GETICON, 0, 0) != 0;
            std::printf("box caption=%s icon=%d text=%s\n", AnsiToUtf8(WindowText(box)).c_str(),
                        icon ? 1 : 0, AnsiToUtf8(text).c_str());
        }
        std::printf("boxes=%zu\n", boxes.size());
    } else if (command == "close-boxes") {
        for (HWND box : OwnedBoxes(dialog))
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        while (!OwnedBoxes(dialog).empty() && NowMs() - start < 5000)
            ::Sleep(10);
        status = OwnedBoxes(dialog).empty() ? 0 : 1;
    } else if (command == "state") {
        HWND focus = FocusOf(dialog);
        const char* focusName = !focus            ? "none"
                                : focus == edit   ? "edit"
                                : focus == dialog ? "dialog"
                                                  : "other";
        std::printf("visible=%d focus=%s boxes=%zu\n", ::IsWindowVisible(dialog) ? 1 : 0, focusName,
                    OwnedBoxes(dialog).size());
        std::printf("edit=%s\n", AnsiToUtf8(WindowText(edit)).c_str());
    } else if (command == "focus") {
        const std::string which = args.empty() ? "" : Narrow(args[0]);
        if (which == "edit")
            FocusControl(dialog, edit);
        else if (which == "confirm")
            FocusControl(dialog, ::GetDlgItem(dialog, kConfirmButtonId));
        else if (which == "dialog")
            FocusControl(dialog, nullptr);
        else
            return Usage();
    } else if (command == "text") {
        if (args.size() != 1)
            return Usage();
        SetEditText(dialog, args[0]);
    } else if (command == "keys") {
        for (const std::wstring& key : args)
            PostKey(edit, static_cast<UINT>(std::strtoul(Narrow(key).c_str(), nullptr, 16)));
        // A message sent after the posted ones returns once Tarvik's loop has taken them.
        ::SendMessageA(dialog, WM_NULL, 0, 0);
    } else if (command == "enter" || command == "confirm") {
        if (args.empty() || (command == "confirm" && args.size() != 1))
            return Usage();
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i > 0)
                ::Sleep(static_cast<DWORD>(options.gap));
            SetEditText(dialog, args[i]);
            if (command == "enter") {
                FocusControl(dialog, edit);
                PostKey(edit, VK_RETURN);
            } else {
                HWND button = ::GetDlgItem(dialog, kConfirmButtonId);
                ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kConfirmButtonId, BN_CLICKED),
                               reinterpret_cast<LPARAM>(button));
            }
            std::printf("posted n=%zu ms=%.0f\n", i + 1, NowMs() - start);
        }
    } else if (command == "show-timing") {
        const int count =
            args.empty() ? 10 : std::atoi(Narrow(args[0]).c_str());  // NOLINT(cert-err34-c)
        HWND button = ::GetDlgItem(dialog, kShowButtonId);
        // What a round trip to Tarvik's thread costs by itself, to tell it apart.
        double roundTrip = 1e9;
        for (int i = 0; i < 20; ++i) {
            const double t0 = NowMs();
            ::SendMessageA(dialog, WM_NULL, 0, 0);
            roundTrip = std::min(roundTrip, NowMs() - t0);
        }
        std::printf("roundtrip_ms=%.3f\n", roundTrip);
        for (int i = 0; i < count; ++i) {
            const double t0 = NowMs();
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kShowButtonId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(button));
            std::printf("show_ms=%.3f\n", NowMs() - t0);
        }
    } else if (command == "paint-time") {
        // The symbol's top-left finder pattern: the pixel (3, 3) inside the preview
        // turns dark once the symbol is drawn.
        POINT spot{3, 3};
        ::ClientToScreen(preview, &spot);
        // A window not drawn yet shows the black screen behind it: the spot must first be
        // seen light (the empty preview), then dark.
        HDC screen = ::GetDC(nullptr);
        status = 1;
        bool seenLight = false;
        while (NowMs() - start < 30000) {
            const COLORREF c = ::GetPixel(screen, spot.x, spot.y);
            const bool dark =
                c != CLR_INVALID && GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64;
            const bool light =
                c != CLR_INVALID && GetRValue(c) > 192 && GetGValue(c) > 192 && GetBValue(c) > 192;
            seenLight = seenLight || light;
            if (seenLight && dark) {
                std::printf("painted_unix_ms=%.1f\n", UnixMs());
                status = 0;
                break;
            }
            ::Sleep(1);
        }
        ::ReleaseDC(nullptr, screen);
    } else if (command == "bad-handover") {
        // The head of framework/station/HandOver.h: size, command, wait, serial units;
        // the answer's window in wParam.
        const HWND own = ReplyWindow();
        const std::uint32_t good[4] = {16, 1, 0, 0};
        struct Bad {
            const char* name;
            ULONG_PTR tag;
            DWORD bytes;
            std::uint32_t command;
            std::uint32_t units;
            HWND window;
        };
        const Bad cases[] = {
            {"tag", 0x12345678, 16, 1, 0, own},
            {"short", 0x484B5654, 12, 1, 0, own},
            {"length", 0x484B5654, 16, 1, 50, own},
            {"command", 0x484B5654, 16, 9, 0, own},
            {"no-window", 0x484B5654, 16, 1, 0, nullptr},
            {"not-a-window", 0x484B5654, 16, 1, 0, reinterpret_cast<HWND>(0x1234560)},
            {"tarviks-own-window", 0x484B5654, 16, 1, 0, dialog},
        };
        for (const Bad& c : cases) {
            std::uint32_t head[4];
            std::memcpy(head, good, sizeof head);
            head[1] = c.command;
            head[3] = c.units;
            COPYDATASTRUCT data{c.tag, c.bytes, head};
            const LRESULT result =
                ::SendMessageW(dialog, WM_COPYDATA, reinterpret_cast<WPARAM>(c.window),
                               reinterpret_cast<LPARAM>(&data));
            std::printf("bad-handover %s result=%lld\n", c.name, static_cast<long long>(result));
        }
        std::printf("bad-handover answers=%d\n", g_answers);
    } else if (command == "flood" && !args.empty()) {
        // COUNT hand-overs, forged and well formed, in turn: an empty serial number (a
        // refusal, journaled), whether a flash runs, a head that lies about its length, one
        // naming no window, one naming the desktop's window (another process's), and
        // one with a stray tag. Tarvik's handles and ours, counted before and after.
        const int count = std::atoi(Narrow(args[0]).c_str());  // NOLINT(cert-err34-c)
        const HWND own = ReplyWindow();
        DWORD tarvikId = 0;
        ::GetWindowThreadProcessId(dialog, &tarvikId);
        const HANDLE tarvik = ::OpenProcess(PROCESS_DUP_HANDLE, FALSE, tarvikId);
        const int tarvikBefore = HandleCount(tarvik),
                  ownBefore = HandleCount(::GetCurrentProcess());
        int answered = 0;
        for (int i = 0; i < count; ++i) {
            std::uint32_t head[4] = {16, 1, 0, 0};
            HWND window = own;
            ULONG_PTR tag = 0x484B5654;
            DWORD bytes = 16;
            switch (i % 6) {
            case 0: break;
            case 1: head[1] = 4; break;
            case 2: head[3] = 1000; break;
            case 3: window = nullptr; break;
            case 4: window = ::GetDesktopWindow(); break;
            default: tag = 0x484B5655; break;
            }
            COPYDATASTRUCT data{tag, bytes, head};
            DWORD_PTR result = 0;
            if (::SendMessageTimeoutW(dialog, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                                      reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                      &result) &&
                result)
                ++answered;
        }
        std::printf("flood sent=%d answered=%d answers=%d\n", count, answered, g_answers);
        std::printf("flood tarvik_before=%d tarvik_after=%d own_before=%d own_after=%d\n",
                    tarvikBefore, HandleCount(tarvik), ownBefore,
                    HandleCount(::GetCurrentProcess()));
    } else if (command == "close") {
        ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (command == "minimise-restore") {
        // The system repaints the restored dialog and its controls; nothing of Tarvik's
        // own draws then but its paint handlers.
        const auto await = [&](bool iconic) {
            while (!::IsIconic(dialog) != !iconic && NowMs() - start < 10000)
                ::Sleep(10);
            return !::IsIconic(dialog) == !iconic;
        };
        ::PostMessageA(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        status = await(true) ? 0 : 1;
        ::Sleep(300);
        ::PostMessageA(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
        status = await(false) ? status : 1;
        ::SendMessageA(dialog, WM_NULL, 0, 0);
        std::printf("iconic=%d\n", ::IsIconic(dialog) ? 1 : 0);
    } else {
        return Usage();
    }
    // The station test reads these lines; any that fail to come out fail it there.
    static_cast<void>(std::fflush(stdout));
    if (options.watch > 0)
        watch.Report(start, options.watch);
    return status;
}
