#pragma once
// Handing a serial number to the Tarvik of a station folder from another program
// (tarvik-label enter, confirm, flash): the station's automation needs no focus, no key
// press and no window title, and hears what Tarvik made of it.
//
// Transport: WM_COPYDATA both ways, and nothing else. The caller makes a message-only
// window of its own and sends the dialog that the folder's claim names
// (FindStationHolder, StationClaim.h) a HandOverRequest with the serial number in UTF-16,
// that window as wParam. Windows delivers it only from a process at the dialog's
// integrity level or above (User Interface Privilege Isolation; Tarvik opens no message
// filter). Tarvik believes no number in the message: the caller is the process that owns
// the window in wParam, as GetWindowThreadProcessId tells it, and every answer goes to
// that window alone as a WM_COPYDATA of its own (HandOverReply), sent with
// SMTO_ABORTIFHUNG so that a hung caller cannot hang the station. No handle is made for
// the caller, nor put into any process.
//
// The first answer comes at once, while the caller's SendMessage waits: taken or
// refused, with the text. For confirm with wait, and for flash, a second one follows
// when the flashing script (for flash: the whole cycle) has ended, with the status the
// caller exits with, its text and, for flash, the cycle's journal line. Meanwhile the
// caller runs a message loop, until that answer comes or the Tarvik window is gone.
//
// Windows are per session: a caller in another session (a service, an OpenSSH log-on)
// finds no window of the station's, and is told so.
//
// Units: sizes in bytes, lengths of text in UTF-16 code units.

#include "Win32.h"

#include <cstdint>
#include <string>

// What a hand-over asks of Tarvik: the three serial-number commands, and whether a flash
// runs (for tarvik-label patch, which must not rewrite a script cmd is running).
enum class SerialCommand : std::uint32_t {
    enter = 1,         // patch the token, start ReadSN.cmd, show half a second later
    confirm = 2,       // patch the token, start ReadSN.cmd and FlashSerialNumber.cmd
    flash = 3,         // patch, flash alone, then read, show and check the serial number
    flashRunning = 4,  // nothing done: taken when no flash runs, refused while one does
};

// COPYDATASTRUCT::dwData of a hand-over: "TVKH"; of an answer: "TVKR".
inline constexpr ULONG_PTR kHandOverTag = 0x484B5654;
inline constexpr ULONG_PTR kHandOverReplyTag = 0x524B5654;

// The request's head; the serial number's serialUnits code units follow it at once.
struct HandOverRequest {
    std::uint32_t size;         // sizeof(HandOverRequest): the layout's version
    std::uint32_t command;      // a SerialCommand
    std::uint32_t wait;         // 1: confirm answers again when its flash has ended
    std::uint32_t serialUnits;  // the serial number's length
};

// The answer's head; textUnits code units of text follow it, then lineBytes bytes of
// the cycle's journal line (UTF-8, without its LF).
struct HandOverReply {
    std::uint32_t size;       // sizeof(HandOverReply)
    std::uint32_t final;      // 0: the first answer; 1: the one after the flash or cycle
    std::uint32_t refused;    // first answer: 0 taken, 1 refused (text says why)
    std::int32_t status;      // final answer: the caller's exit status
    std::uint32_t textUnits;  // up to kHandOverTextUnits
    std::uint32_t lineBytes;  // up to kHandOverLineBytes
};

// The longest text and journal line an answer carries; longer ones are cut there.
inline constexpr std::uint32_t kHandOverTextUnits = 2048;
inline constexpr std::uint32_t kHandOverLineBytes = 65536;

// What became of a hand-over.
struct HandOverResult {
    enum Outcome {
        taken,         // Tarvik ran the command (and answered again when asked to wait)
        refused,       // Tarvik refused it: text is the message its box would show
        noTarvik,      // no Tarvik holds the folder (or none this process may reach)
        otherSession,  // none found, and this process runs outside the console's session
        notAnswered,   // the folder's Tarvik did not answer (Windows refused the message,
                       // Tarvik hung, or it ended before its second answer): text says which
    } outcome = noTarvik;
    std::wstring text;  // the refusal, or the second answer's words (may be empty)
    int status = 0;     // the second answer's exit status, when one came
    std::string line;   // the cycle's journal line (UTF-8), when one came
};

// Hands command with serial to the Tarvik that holds folder. wait: for confirm, wait for
// its flashing script's end (status: its exit code); flash always waits for its cycle.
HandOverResult HandOver(const std::wstring& folder, SerialCommand command,
                        const std::wstring& serial, bool wait);

// Answers a hand-over's caller window with reply and its text and line: true when the
// caller took it. For Tarvik's side; the caller's side reads it in HandOver.
bool SendHandOverReply(HWND caller, HWND from, const HandOverReply& head, const std::wstring& text,
                       const std::string& line);

// The longest a hand-over waits for Tarvik's first answer, and Tarvik for a caller to take
// one, in ms: patching the script and starting two scripts take well under a second.
inline constexpr UINT kHandOverAnswerMs = 30000;
inline constexpr UINT kHandOverReplyMs = 5000;
