#pragma once
// Handing a serial number to the Tarvik of a station folder from another program
// (tarvik-label enter SERIAL, tarvik-label confirm SERIAL): the station's automation needs
// no focus, no key press and no window title, and hears whether Tarvik took it.
//
// Transport: one WM_COPYDATA, sent to the dialog that the folder's claim names
// (FindStationHolder, StationClaim.h), carrying a HandOverRequest and the serial number in
// UTF-16. Windows delivers it only from a process at the dialog's integrity level or
// above (User Interface Privilege Isolation; Tarvik opens no message filter), so a
// process that is not elevated cannot hand over to an elevated Tarvik. Tarvik runs the
// command through the same code as its Enter key and confirm button, then answers with a
// HandOverReply: it creates an unnamed block, writes the answer, and duplicates the block's
// handle into the caller (opened by the process id the request gives); SendMessage returns
// that handle's value in the caller, 0 when Tarvik could not answer. For confirm --wait it
// duplicates the flashing script's process handle into the caller too (only the right to
// wait for it and read its exit code), so the caller waits for the script itself.
//
// Units: sizes in bytes, lengths of text in UTF-16 code units.

#include "KernelHandle.h"
#include "Win32.h"

#include <cstdint>
#include <string>

// Enter and confirm in Tarvik's box: the two serial-number commands.
enum class SerialCommand : std::uint32_t {
    enter = 1,    // patch the token, start ReadSN.cmd, show half a second later
    confirm = 2,  // patch the token, start ReadSN.cmd and FlashSerialNumber.cmd
};

// COPYDATASTRUCT::dwData of a hand-over: "TVKH".
inline constexpr ULONG_PTR kHandOverTag = 0x484B5654;

// The request's head; the serial number's serialUnits code units follow it at once.
struct HandOverRequest {
    std::uint32_t size;         // sizeof(HandOverRequest): the layout's version
    std::uint32_t command;      // a SerialCommand
    std::uint32_t caller;       // the caller's process id, for the answer's handles
    std::uint32_t wait;         // 1: hand the flashing script's process over (confirm)
    std::uint32_t serialUnits;  // the serial number's length
};

// The longest refusal text an answer carries; a longer one is cut there.
inline constexpr std::uint32_t kHandOverTextUnits = 2048;

struct HandOverReply {
    std::uint32_t refused;    // 0: taken; 1: refused, text says why
    std::uint32_t textUnits;  // text's length, up to kHandOverTextUnits
    std::uint64_t script;     // the flashing script's process handle in the caller, or 0
    wchar_t text[kHandOverTextUnits];
};

// What became of a hand-over.
struct HandOverResult {
    enum Outcome {
        taken,        // Tarvik ran the command
        refused,      // Tarvik refused it: text is the message its box would show
        noTarvik,     // no Tarvik holds the folder (or none this process may reach)
        notAnswered,  // the folder's Tarvik did not answer (Windows refused the message,
                      // or Tarvik hung): text says which
    } outcome = noTarvik;
    std::wstring text;
    CKernelHandle script;  // confirm with wait, taken: the flashing script's process
};

// Hands command with serial to the Tarvik that holds folder. wait: for confirm, also
// hand back the flashing script's process (empty where the shell gave none).
HandOverResult HandOver(const std::wstring& folder, SerialCommand command,
                        const std::wstring& serial, bool wait);

// The longest a hand-over waits for Tarvik's answer, in ms: patching the script and
// starting two scripts take well under a second; a Tarvik that hangs must not hang its
// automation with it.
inline constexpr UINT kHandOverAnswerMs = 30000;
