#pragma once
// The system's own texts, stored in code page 936 as the station shows them, each with
// its English twin (...English), which tarvik-label says where its user's language is not
// Chinese. A twin holds the same %n as its text.
//
// The first two are the texts the station has always shown, kept byte for byte with
// their ASCII comma and exclamation mark: station automation and operators' notes
// match them. The later ones are ours and are punctuated as Chinese is written, with
// the full-width marks ， ： ！ （ ） (code page 936: A3AC, A3BA, A3A1, A3A8, A3A9);
// what they name in ASCII (a file's name, the characters % ! & | < > ^) stays ASCII.

// "Info.txt 文件读取失败,请重新尝试!": reading Info.txt failed, please try again.
inline constexpr char kInfoReadFailedText[] =
    "Info.txt \xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4!";
inline constexpr char kInfoReadFailedEnglish[] = "Info.txt cannot be read, please try again!";

// "请输入序列号!": please enter the serial number.
inline constexpr char kEnterSerialNumberText[] =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xD0\xF2\xC1\xD0\xBA\xC5!";
inline constexpr char kEnterSerialNumberEnglish[] = "Please enter the serial number!";

// "序列号不能包含双引号、控制字符、% ! & | < > ^ ( ) 或本机字符集以外的字符!": the
// serial number may not contain a double quote, a control character (the bidirectional
// ones included), % ! & | < > ^ ( ), or a character outside this machine's character
// set.
inline constexpr char kSerialNumberRefusedText[] =
    "\xD0\xF2\xC1\xD0\xBA\xC5\xB2\xBB\xC4\xDC\xB0\xFC\xBA\xAC\xCB\xAB"
    "\xD2\xFD\xBA\xC5\xA1\xA2\xBF\xD8\xD6\xC6\xD7\xD6\xB7\xFB\xA1\xA2"
    "% ! & | < > ^ ( ) \xBB\xF2\xB1\xBE\xBB\xFA\xD7\xD6\xB7\xFB\xBC\xAF\xD2\xD4"
    "\xCD\xE2\xB5\xC4\xD7\xD6\xB7\xFB\xA3\xA1";
inline constexpr char kSerialNumberRefusedEnglish[] =
    "The serial number may not contain a double quote, a control character, "
    "% ! & | < > ^ ( ) or a character outside this machine's character set!";

// "序列号太长：FlashSerialNumber.cmd 中的一行不能超过 8191 个字符！": the serial number is
// too long: a line of FlashSerialNumber.cmd may not exceed 8191 characters.
inline constexpr char kSerialNumberTooLongText[] =
    "\xD0\xF2\xC1\xD0\xBA\xC5\xCC\xAB\xB3\xA4\xA3\xBA"
    "FlashSerialNumber.cmd "
    "\xD6\xD0\xB5\xC4\xD2\xBB\xD0\xD0\xB2\xBB\xC4\xDC\xB3\xAC\xB9\xFD 8191 "
    "\xB8\xF6\xD7\xD6\xB7\xFB\xA3\xA1";
inline constexpr char kSerialNumberTooLongEnglish[] =
    "The serial number is too long: a line of FlashSerialNumber.cmd may not "
    "exceed 8191 characters!";

// "Info.txt 中没有设备信息，请检查设备后重新尝试！": Info.txt holds no device information,
// please check the device and try again. Shown instead of a symbol that would hold only
// LF CR, which identifies nothing.
inline constexpr char kNoDeviceInformationText[] =
    "Info.txt \xD6\xD0\xC3\xBB\xD3\xD0\xC9\xE8\xB1\xB8\xD0\xC5\xCF\xA2\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4"
    "\xA3\xA1";
inline constexpr char kNoDeviceInformationEnglish[] =
    "Info.txt holds no device information, please check the device and try again!";

// After the file's name: "第 %1 行第 %2 个字符（U+%3）无法用本机字符集表示！", the
// character on line %1 at place %2 cannot be written in this machine's character set.
// (%n are filled in with ASCII; "%" is never the second byte of a code page 936
// character.)
inline constexpr char kInfoCharacterNotHeldText[] =
    "\xB5\xDA %1 \xD0\xD0\xB5\xDA %2 \xB8\xF6\xD7\xD6\xB7\xFB\xA3\xA8U+%3\xA3\xA9"
    "\xCE\xDE\xB7\xA8\xD3\xC3\xB1\xBE\xBB\xFA\xD7\xD6\xB7\xFB\xBC\xAF\xB1\xED\xCA\xBE"
    "\xA3\xA1";
inline constexpr char kInfoCharacterNotHeldEnglish[] =
    "line %1, character %2 (U+%3) cannot be written in this machine's character set!";

// After the file's name: "第 %1 行第 %2 个字符不是有效的 %3 文本！", the character at that
// place is not valid text of its encoding (%3: UTF-8 or UTF-16).
inline constexpr char kInfoCharacterInvalidText[] =
    "\xB5\xDA %1 \xD0\xD0\xB5\xDA %2 \xB8\xF6\xD7\xD6\xB7\xFB"
    "\xB2\xBB\xCA\xC7\xD3\xD0\xD0\xA7\xB5\xC4 %3 \xCE\xC4\xB1\xBE\xA3\xA1";
inline constexpr char kInfoCharacterInvalidEnglish[] =
    "line %1, character %2 is not valid %3 text!";

// The Show action's own failures, each told instead of leaving an empty preview that
// looks like a read still running. Full-width punctuation, as Chinese text takes it.

// "Info.txt 中的设备信息太长，一个二维码放不下，请检查设备信息！": the device information
// in Info.txt is too long for one QR symbol, please check it.
inline constexpr char kPayloadTooLongText[] =
    "Info.txt \xD6\xD0\xB5\xC4\xC9\xE8\xB1\xB8\xD0\xC5\xCF\xA2\xCC\xAB\xB3\xA4\xA3\xAC"
    "\xD2\xBB\xB8\xF6\xB6\xFE\xCE\xAC\xC2\xEB\xB7\xC5\xB2\xBB\xCF\xC2\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xD0\xC5\xCF\xA2\xA3\xA1";
inline constexpr char kPayloadTooLongEnglish[] =
    "The device information in Info.txt is too long for one QR code, please check it!";

// "Info.txt 是空文件，请检查设备后重新尝试！": Info.txt is empty, please check the device
// and try again.
inline constexpr char kInfoEmptyText[] =
    "Info.txt \xCA\xC7\xBF\xD5\xCE\xC4\xBC\xFE\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4\xA3\xA1";
inline constexpr char kInfoEmptyEnglish[] =
    "Info.txt is empty, please check the device and try again!";

// "QR.bmp 无法写入，请检查文件夹权限和磁盘空间！": QR.bmp cannot be written, please check
// the folder's permissions and the free disk space. Followed on a line of its own by the
// framework's words for the cause, in the user's interface language.
inline constexpr char kSymbolNotWrittenText[] =
    "QR.bmp \xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xCE\xC4\xBC\xFE\xBC\xD0\xC8\xA8\xCF\xDE\xBA\xCD"
    "\xB4\xC5\xC5\xCC\xBF\xD5\xBC\xE4\xA3\xA1";
inline constexpr char kSymbolNotWrittenEnglish[] =
    "QR.bmp cannot be written, please check the folder's permissions and the free disk space!";

// The factory cycle's own texts: a serial number refused while a flash runs, a flash that
// failed or did not read back, and what tarvik-label's hand-over finds. Full-width marks.

// "烧录脚本正在运行，请等它结束后再输入序列号！": the flashing script is running, please
// wait for it to end before entering a serial number. cmd reads a running script again
// by its byte offset after each command, so the script must not be rewritten under it.
inline constexpr char kFlashRunningText[] =
    "\xC9\xD5\xC2\xBC\xBD\xC5\xB1\xBE\xD5\xFD\xD4\xDA\xD4\xCB\xD0\xD0\xA3\xAC"
    "\xC7\xEB\xB5\xC8\xCB\xFC\xBD\xE1\xCA\xF8\xBA\xF3\xD4\xD9\xCA\xE4\xC8\xEB"
    "\xD0\xF2\xC1\xD0\xBA\xC5\xA3\xA1";
inline constexpr char kFlashRunningEnglish[] =
    "The flashing script is running, please wait for it to end before entering a serial "
    "number!";

// "烧录失败（退出码 %1），请检查设备后重新尝试！": flashing failed (exit code %1), please
// check the device and try again. %1: the flashing script's exit code, in ASCII digits.
inline constexpr char kFlashFailedText[] =
    "\xC9\xD5\xC2\xBC\xCA\xA7\xB0\xDC\xA3\xA8\xCD\xCB\xB3\xF6\xC2\xEB %1\xA3\xA9\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4\xA3\xA1";
inline constexpr char kFlashFailedEnglish[] =
    "Flashing failed (exit code %1), please check the device and try again!";

// "设备读回的序列号与输入的序列号不一致，请检查设备后重新尝试！": the serial number the
// device reads back differs from the one entered, please check the device and try again.
inline constexpr char kSerialNotReadBackText[] =
    "\xC9\xE8\xB1\xB8\xB6\xC1\xBB\xD8\xB5\xC4\xD0\xF2\xC1\xD0\xBA\xC5\xD3\xEB"
    "\xCA\xE4\xC8\xEB\xB5\xC4\xD0\xF2\xC1\xD0\xBA\xC5\xB2\xBB\xD2\xBB\xD6\xC2\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4\xA3\xA1";
inline constexpr char kSerialNotReadBackEnglish[] =
    "The device reads back another serial number than the one entered, please check the "
    "device and try again!";

// "FlashSerialNumber.cmd 无法启动，请检查烧录脚本！": FlashSerialNumber.cmd cannot be
// started, please check the flashing script.
inline constexpr char kFlashNotStartedText[] =
    "FlashSerialNumber.cmd \xCE\xDE\xB7\xA8\xC6\xF4\xB6\xAF\xA3\xAC"
    "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xD5\xC2\xBC\xBD\xC5\xB1\xBE\xA3\xA1";
inline constexpr char kFlashNotStartedEnglish[] =
    "FlashSerialNumber.cmd cannot be started, please check the flashing script!";

// Followed by the folder's name: "没有为此文件夹运行的 Tarvik（或者它以更高的权限运行：请以
// 管理员身份运行本程序）：", no Tarvik runs for this folder (or it runs at a higher level:
// run this program elevated).
inline constexpr char kNoTarvikText[] =
    "\xC3\xBB\xD3\xD0\xCE\xAA\xB4\xCB\xCE\xC4\xBC\xFE\xBC\xD0\xD4\xCB\xD0\xD0\xB5\xC4 Tarvik"
    "\xA3\xA8\xBB\xF2\xD5\xDF\xCB\xFC\xD2\xD4\xB8\xFC\xB8\xDF\xB5\xC4\xC8\xA8\xCF\xDE"
    "\xD4\xCB\xD0\xD0\xA3\xBA\xC7\xEB\xD2\xD4\xB9\xDC\xC0\xED\xD4\xB1\xC9\xED\xB7\xDD"
    "\xD4\xCB\xD0\xD0\xB1\xBE\xB3\xCC\xD0\xF2\xA3\xA9\xA3\xBA";
inline constexpr char kNoTarvikEnglish[] =
    "No Tarvik runs for this folder (or not at this program's level: run it elevated, as "
    "Tarvik runs):";

// "Tarvik 的窗口只属于它自己的会话：请在工位登录的会话中运行本程序！": Tarvik's window
// belongs to its own session alone: run this program in the station's logged-on session.
inline constexpr char kOtherSessionText[] =
    "Tarvik \xB5\xC4\xB4\xB0\xBF\xDA\xD6\xBB\xCA\xF4\xD3\xDA\xCB\xFC\xD7\xD4\xBC\xBA"
    "\xB5\xC4\xBB\xE1\xBB\xB0\xA3\xBA\xC7\xEB\xD4\xDA\xB9\xA4\xCE\xBB\xB5\xC7\xC2\xBC"
    "\xB5\xC4\xBB\xE1\xBB\xB0\xD6\xD0\xD4\xCB\xD0\xD0\xB1\xBE\xB3\xCC\xD0\xF2\xA3\xA1";
inline constexpr char kOtherSessionEnglish[] =
    "Tarvik's window belongs to its own session: run this program in the station's "
    "logged-on session!";
