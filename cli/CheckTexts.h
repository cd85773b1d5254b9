/*
 * Supplies the wording of the station check's findings as pairs of constant strings, one Chinese
 * and one English under the same stem. The caller picks one of a pair by language and puts its
 * values in the numbered places, so both texts of a pair must give each number the same meaning.
 * The statuses and the word for an unknown version are bare words, while the other texts are whole
 * messages. Being inline constexpr, the arrays can be included in several source files and still
 * have one definition each. Adjacent literals join into one string, so a break inside a text adds
 * no character and no line end.
 */
#pragma once
// The station check's texts (CheckCommand.cpp): each in Chinese, code page 936 as the
// system's texts are stored, and in English. %n are filled in with names, numbers and
// versions; "%" is never the second byte of a code page 936 character.

// "通过"
inline constexpr char kCheckStatusOkChinese[] = "\xCD\xA8\xB9\xFD";
// The Chinese word is four bytes for two characters, CD A8 and B9 FD. Code that cuts or pads these
// texts has to count byte pairs, or it splits a character.
inline constexpr char kCheckStatusOkEnglish[] = "ok";

// "警告"
inline constexpr char kCheckStatusWarningChinese[] = "\xBE\xAF\xB8\xE6";
inline constexpr char kCheckStatusWarningEnglish[] = "warning";

// "失败"
inline constexpr char kCheckStatusFailedChinese[] = "\xCA\xA7\xB0\xDC";
// This status is the one that turns the exit status to 1; a warning leaves it alone.
inline constexpr char kCheckStatusFailedEnglish[] = "FAILED";

// "%1 存在"
inline constexpr char kCheckScriptPresentChinese[] = "%1 \xB4\xE6\xD4\xDA";
inline constexpr char kCheckScriptPresentEnglish[] = "%1 is present";

// "缺少 %1：工位文件夹中必须有此文件"
inline constexpr char kCheckScriptMissingChinese[] =
    "\xC8\xB1\xC9\xD9 %1\xA3\xBA\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xBC\xD0\xD6"
    "\xD0\xB1\xD8\xD0\xEB\xD3\xD0\xB4\xCB\xCE\xC4\xBC\xFE";
// Unlike an absent Info.txt, which a later read can bring, a missing script is something the user
// has to put right, so the text says where it belongs.
inline constexpr char kCheckScriptMissingEnglish[] =
    "%1 is missing: the station folder must hold it";

// "无法读取 %1：%2"
inline constexpr char kCheckFileUnreadableChinese[] =
    "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1 %1\xA3\xBA%2";
// %1 is the file and %2 the reason, placed last because its wording and length come from
// elsewhere. A file name may itself hold a percent sign, so text already filled in must not be
// searched again for places to fill.
inline constexpr char kCheckFileUnreadableEnglish[] = "%1 cannot be read: %2";

// "FlashSerialNumber.cmd 第 %1 行：序列号占位字段只出现一次，且 cmd 会将序列号保持在引号内"
inline constexpr char kCheckTokenQuotedChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBA\xD0\xF2\xC1\xD0\xBA"
    "\xC5\xD5\xBC\xCE\xBB\xD7\xD6\xB6\xCE\xD6\xBB\xB3\xF6\xCF\xD6\xD2\xBB\xB4"
    "\xCE\xA3\xAC\xC7\xD2 cmd \xBB\xE1\xBD\xAB\xD0\xF2\xC1\xD0\xBA\xC5\xB1"
    "\xA3\xB3\xD6\xD4\xDA\xD2\xFD\xBA\xC5\xC4\xDA";
// The good outcome for the token. It claims two things, that the token occurs once and that cmd
// sees the number inside quotes, so it fits only after the cases worded below have been ruled out.
inline constexpr char kCheckTokenQuotedEnglish[] =
    "FlashSerialNumber.cmd line %1: the serial-number token, once, where cmd "
    "keeps the serial number quoted";

// "FlashSerialNumber.cmd 中没有序列号占位字段 ="Serial Number: ..."，无法写入序列号"
inline constexpr char kCheckTokenMissingChinese[] =
    "FlashSerialNumber.cmd \xD6\xD0\xC3\xBB\xD3\xD0\xD0\xF2\xC1\xD0\xBA\xC5"
    "\xD5\xBC\xCE\xBB\xD7\xD6\xB6\xCE =\"Serial Number: ...\"\xA3\xAC\xCE\xDE"
    "\xB7\xA8\xD0\xB4\xC8\xEB\xD0\xF2\xC1\xD0\xBA\xC5";
// The token starts with the equals sign and its double quote, not with the word Serial. The
// backslashes only escape the quotes in the source; the user sees the token as it must stand in
// the script.
inline constexpr char kCheckTokenMissingEnglish[] =
    "FlashSerialNumber.cmd holds no serial-number token =\"Serial Number: ..."
    "\": no serial number can be written";

// "FlashSerialNumber.cmd 中序列号占位字段出现了 %1 次（第 %2 行），只能出现一次"
inline constexpr char kCheckTokenSeveralChinese[] =
    "FlashSerialNumber.cmd \xD6\xD0\xD0\xF2\xC1\xD0\xBA\xC5\xD5\xBC\xCE\xBB"
    "\xD7\xD6\xB6\xCE\xB3\xF6\xCF\xD6\xC1\xCB %1 \xB4\xCE\xA3\xA8\xB5\xDA %2 "
    "\xD0\xD0\xA3\xA9\xA3\xAC\xD6\xBB\xC4\xDC\xB3\xF6\xCF\xD6\xD2\xBB\xB4\xCE";
inline constexpr char kCheckTokenSeveralEnglish[] =
    "FlashSerialNumber.cmd holds the serial-number token %1 times (lines %2):"
    " it must hold it once";

// "FlashSerialNumber.cmd 第 %1 行：序列号占位字段之后没有配对的双引号"
inline constexpr char kCheckTokenUnclosedChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBA\xD0\xF2\xC1\xD0\xBA"
    "\xC5\xD5\xBC\xCE\xBB\xD7\xD6\xB6\xCE\xD6\xAE\xBA\xF3\xC3\xBB\xD3\xD0\xC5"
    "\xE4\xB6\xD4\xB5\xC4\xCB\xAB\xD2\xFD\xBA\xC5";
// The closing quote is what marks where the old number ends. It has to be on the token's own line,
// since cmd does not carry an open quote over to the next line.
inline constexpr char kCheckTokenUnclosedEnglish[] =
    "FlashSerialNumber.cmd line %1: no closing double quote after the serial-"
    "number token on its line";

// "FlashSerialNumber.cmd 第 %1 行：序列号占位字段位于另一对双引号之内，cmd 看到的序列号不在引号内"
inline constexpr char kCheckTokenInsideQuotesChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBA\xD0\xF2\xC1\xD0\xBA"
    "\xC5\xD5\xBC\xCE\xBB\xD7\xD6\xB6\xCE\xCE\xBB\xD3\xDA\xC1\xED\xD2\xBB\xB6"
    "\xD4\xCB\xAB\xD2\xFD\xBA\xC5\xD6\xAE\xC4\xDA\xA3\xAC"
    "cmd \xBF\xB4\xB5"
    "\xBD\xB5\xC4\xD0\xF2\xC1\xD0\xBA\xC5\xB2\xBB\xD4\xDA\xD2\xFD\xBA\xC5\xC4"
    "\xDA";
// The token's own quote closes a pair that is already open. In echo "x="Serial Number: 5"" the
// first quote opens, the one after the equals sign closes, and the 5 stands outside, where an
// ampersand in a number would start a new command. The Chinese literal above is split before cmd
// because a hex escape takes every hex digit that follows: \xAC directly followed by c would be
// read as one longer escape.
inline constexpr char kCheckTokenInsideQuotesEnglish[] =
    "FlashSerialNumber.cmd line %1: the serial-number token stands inside ano"
    "ther pair of double quotes, so cmd sees the serial number unquoted";

// "FlashSerialNumber.cmd 第 %1 行：序列号占位字段位于 for 或 if 命令中，序列号可能改变命令的含义"
inline constexpr char kCheckTokenInForOrIfChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBA\xD0\xF2\xC1\xD0\xBA"
    "\xC5\xD5\xBC\xCE\xBB\xD7\xD6\xB6\xCE\xCE\xBB\xD3\xDA for \xBB\xF2 if "
    "\xC3\xFC\xC1\xEE\xD6\xD0\xA3\xAC\xD0\xF2\xC1\xD0\xBA\xC5\xBF\xC9\xC4\xDC"
    "\xB8\xC4\xB1\xE4\xC3\xFC\xC1\xEE\xB5\xC4\xBA\xAC\xD2\xE5";
// The token can match inside a comparison: in if "%x%"=="Serial Number: 5" it begins at the second
// equals sign. Quoting does not help there, as the number then decides which branch runs.
inline constexpr char kCheckTokenInForOrIfEnglish[] =
    "FlashSerialNumber.cmd line %1: the serial-number token is in a for or if"
    " command, whose meaning a serial number can change";

// "FlashSerialNumber.cmd 第 %1 行：序列号占位字段位于注释中，不会被使用"
inline constexpr char kCheckTokenInCommentChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBA\xD0\xF2\xC1\xD0\xBA"
    "\xC5\xD5\xBC\xCE\xBB\xD7\xD6\xB6\xCE\xCE\xBB\xD3\xDA\xD7\xA2\xCA\xCD\xD6"
    "\xD0\xA3\xAC\xB2\xBB\xBB\xE1\xB1\xBB\xCA\xB9\xD3\xC3";
// A commented line can hold a well-formed token, so the number would be written without complaint
// and yet reach no command.
inline constexpr char kCheckTokenInCommentEnglish[] =
    "FlashSerialNumber.cmd line %1: the serial-number token is in a comment, "
    "which nothing uses";

// "ReadSN.cmd 第 %1 行：先以其他文件名写入，再改名为 Info.txt"
inline constexpr char kCheckInfoRenamedChinese[] =
    "ReadSN.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBA\xCF\xC8\xD2\xD4\xC6\xE4\xCB\xFB"
    "\xCE\xC4\xBC\xFE\xC3\xFB\xD0\xB4\xC8\xEB\xA3\xAC\xD4\xD9\xB8\xC4\xC3\xFB"
    "\xCE\xAA Info.txt";
// The good outcome for ReadSN.cmd: the name Info.txt appears only once the content is complete, so
// a reader never finds it half written. %1 is a line of the script, not of Info.txt.
inline constexpr char kCheckInfoRenamedEnglish[] =
    "ReadSN.cmd line %1: Info.txt is written under another name and renamed";

// "ReadSN.cmd 第 %1 行直接重定向写入
// Info.txt：脚本中途失败会留下写了一半的文件，请先写入其他文件名，最后再改名"
inline constexpr char kCheckInfoRedirectedChinese[] =
    "ReadSN.cmd \xB5\xDA %1 \xD0\xD0\xD6\xB1\xBD\xD3\xD6\xD8\xB6\xA8\xCF\xF2"
    "\xD0\xB4\xC8\xEB Info.txt\xA3\xBA\xBD\xC5\xB1\xBE\xD6\xD0\xCD\xBE\xCA"
    "\xA7\xB0\xDC\xBB\xE1\xC1\xF4\xCF\xC2\xD0\xB4\xC1\xCB\xD2\xBB\xB0\xEB\xB5"
    "\xC4\xCE\xC4\xBC\xFE\xA3\xAC\xC7\xEB\xCF\xC8\xD0\xB4\xC8\xEB\xC6\xE4\xCB"
    "\xFB\xCE\xC4\xBC\xFE\xC3\xFB\xA3\xAC\xD7\xEE\xBA\xF3\xD4\xD9\xB8\xC4\xC3"
    "\xFB";
// With a redirection, cmd creates or empties the target before the command runs. From then until
// the script ends, Info.txt exists but is empty or incomplete, and it stays so if the script stops
// there.
inline constexpr char kCheckInfoRedirectedEnglish[] =
    "ReadSN.cmd line %1 redirects into Info.txt directly: a script that fails"
    " half way leaves a half-written file; write another name and rename it a"
    "t the end";

// "ReadSN.cmd 中没有改名为 Info.txt 的命令（move 或 ren）：请确认它先写入其他文件名再改名"
inline constexpr char kCheckInfoUnseenChinese[] =
    "ReadSN.cmd \xD6\xD0\xC3\xBB\xD3\xD0\xB8\xC4\xC3\xFB\xCE\xAA Info.txt "
    "\xB5\xC4\xC3\xFC\xC1\xEE\xA3\xA8move \xBB\xF2 ren\xA3\xA9\xA3\xBA\xC7"
    "\xEB\xC8\xB7\xC8\xCF\xCB\xFC\xCF\xC8\xD0\xB4\xC8\xEB\xC6\xE4\xCB\xFB\xCE"
    "\xC4\xBC\xFE\xC3\xFB\xD4\xD9\xB8\xC4\xC3\xFB";
// Worded as a request, not as a fault, because a rename can also happen by a means other than move
// or ren, such as a PowerShell command. Literals here break in the middle of words, so a search of
// the source for a phrase of a message can miss it; search for a short part.
inline constexpr char kCheckInfoUnseenEnglish[] =
    "ReadSN.cmd renames no file to Info.txt (move or ren): make sure it write"
    "s another name and renames it";

// "当前没有 Info.txt（ReadSN.cmd 每次读取时写入）"
inline constexpr char kCheckInfoAbsentChinese[] =
    "\xB5\xB1\xC7\xB0\xC3\xBB\xD3\xD0 Info.txt\xA3\xA8ReadSN.cmd \xC3\xBF\xB4"
    "\xCE\xB6\xC1\xC8\xA1\xCA\xB1\xD0\xB4\xC8\xEB\xA3\xA9";
// States a fact and asks for nothing, since the file can rightly be absent before the first read.
inline constexpr char kCheckInfoAbsentEnglish[] =
    "no Info.txt now (ReadSN.cmd writes it at each read)";

// "Info.txt 可以读取（%1）：二维码内容 %2 字节，版本 %3 的二维码"
inline constexpr char kCheckInfoReadableChinese[] =
    "Info.txt \xBF\xC9\xD2\xD4\xB6\xC1\xC8\xA1\xA3\xA8%1\xA3\xA9\xA3\xBA\xB6"
    "\xFE\xCE\xAC\xC2\xEB\xC4\xDA\xC8\xDD %2 \xD7\xD6\xBD\xDA\xA3\xAC\xB0\xE6"
    "\xB1\xBE %3 \xB5\xC4\xB6\xFE\xCE\xAC\xC2\xEB";
// %1 is the encoding, %2 the payload's length in bytes and %3 the version of the symbol. That
// version is the symbol's size, not a release number as in the texts on Tarvik.exe.
inline constexpr char kCheckInfoReadableEnglish[] =
    "Info.txt is readable (%1): a payload of %2 bytes, a symbol of version %3";

// "Info.txt 为空：Tarvik 不会显示二维码"
inline constexpr char kCheckInfoEmptyChinese[] =
    "Info.txt \xCE\xAA\xBF\xD5\xA3\xBATarvik \xB2\xBB\xBB\xE1\xCF\xD4\xCA\xBE"
    "\xB6\xFE\xCE\xAC\xC2\xEB";
// An empty file has its own text because it can be read, yet gives nothing to encode; the wording
// for an absent or an unreadable file would mislead.
inline constexpr char kCheckInfoEmptyEnglish[] = "Info.txt is empty: Tarvik shows no symbol";

// "Info.txt 的二维码内容有 %1 字节，超出二维码的容量"
inline constexpr char kCheckInfoTooLongChinese[] =
    "Info.txt \xB5\xC4\xB6\xFE\xCE\xAC\xC2\xEB\xC4\xDA\xC8\xDD\xD3\xD0 %1 "
    "\xD7\xD6\xBD\xDA\xA3\xAC\xB3\xAC\xB3\xF6\xB6\xFE\xCE\xAC\xC2\xEB\xB5\xC4"
    "\xC8\xDD\xC1\xBF";
// %1 counts the bytes of the payload, not of the file, so it need not match the size a folder
// listing shows.
inline constexpr char kCheckInfoTooLongEnglish[] =
    "Info.txt gives a payload of %1 bytes, more than any symbol holds";

// "Info.txt 没有字节顺序标记，但其非 ASCII 字节是有效的 UTF-8：Tarvik 按代码页 %1
// 读取，中文会出错；请带标记写入（PowerShell 7:-Encoding utf8BOM）"
inline constexpr char kCheckInfoUtf8Chinese[] =
    "Info.txt \xC3\xBB\xD3\xD0\xD7\xD6\xBD\xDA\xCB\xB3\xD0\xF2\xB1\xEA\xBC"
    "\xC7\xA3\xAC\xB5\xAB\xC6\xE4\xB7\xC7 ASCII \xD7\xD6\xBD\xDA\xCA\xC7\xD3"
    "\xD0\xD0\xA7\xB5\xC4 UTF-8\xA3\xBATarvik \xB0\xB4\xB4\xFA\xC2\xEB\xD2"
    "\xB3 %1 \xB6\xC1\xC8\xA1\xA3\xAC\xD6\xD0\xCE\xC4\xBB\xE1\xB3\xF6\xB4\xED"
    "\xA3\xBB\xC7\xEB\xB4\xF8\xB1\xEA\xBC\xC7\xD0\xB4\xC8\xEB\xA3\xA8PowerShe"
    "ll 7:-Encoding utf8BOM\xA3\xA9";
// Two Chinese characters in UTF-8 can be the six bytes E4 B8 AD E6 96 87. Code page 936 takes them
// in pairs, E4B8 ADE6 9687, which makes three wrong characters and no read error. A file of ASCII
// alone reads the same either way, so the advice concerns only bytes past ASCII. %1 is the code
// page in use, which need not be 936.
inline constexpr char kCheckInfoUtf8English[] =
    "Info.txt has no byte-order mark but its bytes past ASCII are valid UTF-8"
    ": Tarvik reads them as code page %1, so Chinese comes out wrong; write i"
    "t with a mark (PowerShell 7: -Encoding utf8BOM)";

// "只有 %1 可以写入工位文件夹及其中的 %2 个文件"
inline constexpr char kCheckWritersOkChinese[] =
    "\xD6\xBB\xD3\xD0 %1 \xBF\xC9\xD2\xD4\xD0\xB4\xC8\xEB\xB9\xA4\xCE\xBB\xCE"
    "\xC4\xBC\xFE\xBC\xD0\xBC\xB0\xC6\xE4\xD6\xD0\xB5\xC4 %2 \xB8\xF6\xCE\xC4"
    "\xBC\xFE";
// %1 names who may write and %2 is the number of files, not counting the folder. The folder
// matters as much as its files: on POSIX systems, whoever may write a folder can replace a file in
// it whatever that file's own mode.
inline constexpr char kCheckWritersOkEnglish[] =
    "only %1 may write the station folder and its %2 files";

// "%1 的组或其他用户可以写入（权限 %2）：只能由其所有者写入"
inline constexpr char kCheckPosixGroupOrOthersChinese[] =
    "%1 \xB5\xC4\xD7\xE9\xBB\xF2\xC6\xE4\xCB\xFB\xD3\xC3\xBB\xA7\xBF\xC9\xD2"
    "\xD4\xD0\xB4\xC8\xEB\xA3\xA8\xC8\xA8\xCF\xDE %2\xA3\xA9\xA3\xBA\xD6\xBB"
    "\xC4\xDC\xD3\xC9\xC6\xE4\xCB\xF9\xD3\xD0\xD5\xDF\xD0\xB4\xC8\xEB";
// %1 can be the folder or a file in it, and %2 is its mode. For example, 664 lets the group write
// and 646 lets others, while 644 lets only the owner.
inline constexpr char kCheckPosixGroupOrOthersEnglish[] =
    "%1 may be written by its group or others (mode %2): only its owner may w"
    "rite it";

// "%1 属于用户 %2，既不是运行本检查的用户，也不是 root"
inline constexpr char kCheckPosixForeignOwnerChinese[] =
    "%1 \xCA\xF4\xD3\xDA\xD3\xC3\xBB\xA7 %2\xA3\xAC\xBC\xC8\xB2\xBB\xCA\xC7"
    "\xD4\xCB\xD0\xD0\xB1\xBE\xBC\xEC\xB2\xE9\xB5\xC4\xD3\xC3\xBB\xA7\xA3\xAC"
    "\xD2\xB2\xB2\xBB\xCA\xC7 root";
// The mode alone does not settle who can write, because an owner can change it at any time. Root
// is accepted since it can write the file in any case.
inline constexpr char kCheckPosixForeignOwnerEnglish[] =
    "%1 belongs to user %2, who is neither the user running this check nor ro"
    "ot";

// "%1 可被 %2 写入：只允许 Administrators、SYSTEM 和 TrustedInstaller 写入"
inline constexpr char kCheckWindowsWritersChinese[] =
    "%1 \xBF\xC9\xB1\xBB %2 \xD0\xB4\xC8\xEB\xA3\xBA\xD6\xBB\xD4\xCA\xD0\xED "
    "Administrators\xA1\xA2SYSTEM \xBA\xCD TrustedInstaller \xD0\xB4\xC8\xEB";
// %2 names the accounts beyond the three allowed ones. The allowed names stand in Latin letters in
// the Chinese text too, so they must be kept alike in both.
inline constexpr char kCheckWindowsWritersEnglish[] =
    "%1 may be written by %2: only Administrators, SYSTEM and TrustedInstalle"
    "r may";

// "无法读取 %1 的权限：%2"
inline constexpr char kCheckPermissionsUnreadableChinese[] =
    "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1 %1 \xB5\xC4\xC8\xA8\xCF\xDE\xA3\xBA%2";
// Permissions that cannot be read leave the question open, so this must not be taken for the good
// outcome above. %2 is the reason.
inline constexpr char kCheckPermissionsUnreadableEnglish[] =
    "the permissions of %1 cannot be read: %2";

// "Tarvik.exe（工位文件夹中）：版本 %1，SHA-256 %2；tarvik-label %3"
inline constexpr char kCheckExeInFolderChinese[] =
    "Tarvik.exe\xA3\xA8\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xBC\xD0\xD6\xD0\xA3"
    "\xA9\xA3\xBA\xB0\xE6\xB1\xBE %1\xA3\xACSHA-256 %2\xA3\xBBtarvik-label %3";
// %1 and %2 describe Tarvik.exe, and %3 is tarvik-label's own version. The digest is 64 digits
// long, so expect the line to be far wider than the others.
inline constexpr char kCheckExeInFolderEnglish[] =
    "Tarvik.exe (in the station folder): version %1, SHA-256 %2; tarvik-label"
    " %3";

// "Tarvik.exe（tarvik-label 旁，%4）：版本 %1，SHA-256 %2；tarvik-label %3"
inline constexpr char kCheckExeBesideChinese[] =
    "Tarvik.exe\xA3\xA8tarvik-label \xC5\xD4\xA3\xAC%4\xA3\xA9\xA3\xBA\xB0"
    "\xE6\xB1\xBE %1\xA3\xACSHA-256 %2\xA3\xBBtarvik-label %3";
// %4 comes first in the sentence but last in the numbering. That keeps %1 to %3 the same as in the
// text for the station folder, so the same values can be filled in for both, with the place added.
inline constexpr char kCheckExeBesideEnglish[] =
    "Tarvik.exe (beside tarvik-label, %4): version %1, SHA-256 %2; tarvik-lab"
    "el %3";

// "缺少 Tarvik.exe：工位文件夹中和 tarvik-label 旁都没有"
inline constexpr char kCheckExeMissingChinese[] =
    "\xC8\xB1\xC9\xD9 Tarvik.exe\xA3\xBA\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xBC"
    "\xD0\xD6\xD0\xBA\xCD tarvik-label \xC5\xD4\xB6\xBC\xC3\xBB\xD3\xD0";
// Holds only after both places were tried, the station folder first and then the folder of
// tarvik-label.
inline constexpr char kCheckExeMissingEnglish[] =
    "Tarvik.exe is missing: neither in the station folder nor beside tarvik-l"
    "abel";

// "Tarvik.exe 的版本 %1 与 tarvik-label 的版本 %2 不同：请使用同一发布包中的两个程序"
inline constexpr char kCheckExeVersionDiffersChinese[] =
    "Tarvik.exe \xB5\xC4\xB0\xE6\xB1\xBE %1 \xD3\xEB tarvik-label \xB5\xC4"
    "\xB0\xE6\xB1\xBE %2 \xB2\xBB\xCD\xAC\xA3\xBA\xC7\xEB\xCA\xB9\xD3\xC3\xCD"
    "\xAC\xD2\xBB\xB7\xA2\xB2\xBC\xB0\xFC\xD6\xD0\xB5\xC4\xC1\xBD\xB8\xF6\xB3"
    "\xCC\xD0\xF2";
// Here tarvik-label's version is %2, not %3 as in the two texts that report where Tarvik.exe was
// found.
inline constexpr char kCheckExeVersionDiffersEnglish[] =
    "Tarvik.exe is version %1, tarvik-label %2: use the two programs of one r"
    "elease";

// "未知"
inline constexpr char kCheckVersionUnknownChinese[] = "\xCE\xB4\xD6\xAA";
// A bare word in lower case that fits inside a sentence where a version is due, as in "version
// unknown, SHA-256 ...".
inline constexpr char kCheckVersionUnknownEnglish[] = "unknown";

// "没有 Tarvik.journal：Tarvik 尚未在此运行过"
inline constexpr char kCheckJournalNoneChinese[] =
    "\xC3\xBB\xD3\xD0 Tarvik.journal\xA3\xBATarvik \xC9\xD0\xCE\xB4\xD4\xDA"
    "\xB4\xCB\xD4\xCB\xD0\xD0\xB9\xFD";
// The journal's absence is normal for a new station, so the text explains it and asks for nothing.
inline constexpr char kCheckJournalNoneEnglish[] = "no Tarvik.journal: Tarvik has not run here yet";

// "Tarvik.journal：最后一行 %1（%2），最后一次显示二维码 %3"
inline constexpr char kCheckJournalShownChinese[] =
    "Tarvik.journal\xA3\xBA\xD7\xEE\xBA\xF3\xD2\xBB\xD0\xD0 %1\xA3\xA8%2\xA3"
    "\xA9\xA3\xAC\xD7\xEE\xBA\xF3\xD2\xBB\xB4\xCE\xCF\xD4\xCA\xBE\xB6\xFE\xCE"
    "\xAC\xC2\xEB %3";
// The last line and the last symbol shown are separate facts: lines about other events can follow
// the one that showed a symbol, so %3 can lie further back than %1.
inline constexpr char kCheckJournalShownEnglish[] =
    "Tarvik.journal: last line %1 (%2), last symbol shown %3";

// "Tarvik.journal：最后一行 %1（%2），最近的记录中没有显示二维码"
inline constexpr char kCheckJournalNoSymbolChinese[] =
    "Tarvik.journal\xA3\xBA\xD7\xEE\xBA\xF3\xD2\xBB\xD0\xD0 %1\xA3\xA8%2\xA3"
    "\xA9\xA3\xAC\xD7\xEE\xBD\xFC\xB5\xC4\xBC\xC7\xC2\xBC\xD6\xD0\xC3\xBB\xD3"
    "\xD0\xCF\xD4\xCA\xBE\xB6\xFE\xCE\xAC\xC2\xEB";
// Takes two values where the text above takes three. It speaks only of the journal's last lines,
// so an older symbol may still be recorded further up; do not reword it to say that none was ever
// shown.
inline constexpr char kCheckJournalNoSymbolEnglish[] =
    "Tarvik.journal: last line %1 (%2), no symbol shown in its last lines";

// "Tarvik.journal 的最后几行都无法识别"
inline constexpr char kCheckJournalNoLineChinese[] =
    "Tarvik.journal \xB5\xC4\xD7\xEE\xBA\xF3\xBC\xB8\xD0\xD0\xB6\xBC\xCE\xDE"
    "\xB7\xA8\xCA\xB6\xB1\xF0";
// Differs from a missing journal: the file is there and was read, but no line at its end has the
// expected form.
inline constexpr char kCheckJournalNoLineEnglish[] =
    "Tarvik.journal: none of its last lines can be read";

// The check against a release, several folders, NUL bytes and marks, the serial number
// expanded in a comparison, readers, the file system.

// "FlashSerialNumber.cmd 第 %1 行含有 NUL 字节：Tarvik 和 tarvik-label patch 都拒绝改写此脚本"
inline constexpr char kCheckScriptNulChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xBA\xAC\xD3\xD0 NUL \xD7"
    "\xD6\xBD\xDA\xA3\xBATarvik \xBA\xCD tarvik-label patch \xB6\xBC\xBE"
    "\xDC\xBE\xF8\xB8\xC4\xD0\xB4\xB4\xCB\xBD\xC5\xB1\xBE";
// A script saved as UTF-16 is a common cause: each ASCII character is then stored with a NUL byte
// beside it, so %1 is 1 although the file looks normal in an editor.
inline constexpr char kCheckScriptNulEnglish[] =
    "FlashSerialNumber.cmd holds a NUL byte on line %1: Tarvik and tarvik-label patch refuse to "
    "rewrite it";

// "FlashSerialNumber.cmd 以 UTF-8 字节顺序标记开头：cmd
// 会把这三个字节读作第一条命令的一部分；请不带标记保存（ANSI）"
inline constexpr char kCheckScriptUtf8MarkChinese[] =
    "FlashSerialNumber.cmd \xD2\xD4 UTF-8 \xD7\xD6\xBD\xDA\xCB\xB3\xD0"
    "\xF2\xB1\xEA\xBC\xC7\xBF\xAA\xCD\xB7\xA3\xBA"
    "cmd \xBB\xE1\xB0\xD1\xD5\xE2\xC8\xFD\xB8\xF6\xD7\xD6\xBD\xDA\xB6\xC1"
    "\xD7\xF7\xB5\xDA\xD2\xBB\xCC\xF5\xC3\xFC\xC1\xEE\xB5\xC4\xD2\xBB\xB2"
    "\xBF\xB7\xD6\xA3\xBB\xC7\xEB\xB2\xBB\xB4\xF8\xB1\xEA\xBC\xC7\xB1\xA3"
    "\xB4\xE6\xA3\xA8"
    "ANSI\xA3\xA9";
// The mark is the bytes EF BB BF. In front of @echo off they make cmd look for a command of
// another name, so that line fails and echoing stays on. The Chinese literal is split before cmd
// and before ANSI, as c and A are hex digits and would be drawn into the escape before them.
inline constexpr char kCheckScriptUtf8MarkEnglish[] =
    "FlashSerialNumber.cmd starts with a UTF-8 byte-order mark: cmd reads its three bytes as part "
    "of the first command; save it without the mark (ANSI)";

// "FlashSerialNumber.cmd 第 %1 行：if 比较的 %2 在 cmd
// 读取该行之前就已展开，序列号可能改变这条命令；请在延迟扩展（setlocal
// EnableDelayedExpansion）下加引号比较：if "!%3!"==..."
inline constexpr char kCheckSerialExpandedChinese[] =
    "FlashSerialNumber.cmd \xB5\xDA %1 \xD0\xD0\xA3\xBAif \xB1\xC8\xBD"
    "\xCF\xB5\xC4 %2 \xD4\xDA cmd \xB6\xC1\xC8\xA1\xB8\xC3\xD0\xD0\xD6"
    "\xAE\xC7\xB0\xBE\xCD\xD2\xD1\xD5\xB9\xBF\xAA\xA3\xAC\xD0\xF2\xC1\xD0"
    "\xBA\xC5\xBF\xC9\xC4\xDC\xB8\xC4\xB1\xE4\xD5\xE2\xCC\xF5\xC3\xFC\xC1"
    "\xEE\xA3\xBB\xC7\xEB\xD4\xDA\xD1\xD3\xB3\xD9\xC0\xA9\xD5\xB9\xA3\xA8"
    "setlocal EnableDelayedExpansion\xA3\xA9\xCF\xC2\xBC\xD3\xD2\xFD\xBA"
    "\xC5\xB1\xC8\xBD\xCF\xA3\xBAif \"!%3!\"==...";
// %2 is the variable as the script writes it and %3 its bare name, so for SN they are %SN% and SN,
// and the advice ends in if "!SN!"==. With the number 5 6, a line if %SN%==5 becomes if 5 6==5,
// which is no longer a comparison. Delayed expansion puts the value in after the line has been
// parsed, so a space or a quote in it stays data; without the setlocal, !SN! is plain text.
inline constexpr char kCheckSerialExpandedEnglish[] =
    "FlashSerialNumber.cmd line %1: the if compares %2, which cmd expands before it reads the "
    "line, so the serial number can change the command; compare it quoted, with delayed expansion "
    "(setlocal EnableDelayedExpansion): if \"!%3!\"==...";

// "Tarvik.exe 的版本为预期的 %1"
inline constexpr char kCheckExeVersionExpectedChinese[] =
    "Tarvik.exe \xB5\xC4\xB0\xE6\xB1\xBE\xCE\xAA\xD4\xA4\xC6\xDA\xB5\xC4 "
    "%1";
// One value is enough, as the version found and the one expected are the same. It answers
// --expect-version and is a separate matter from agreeing with tarvik-label's version.
inline constexpr char kCheckExeVersionExpectedEnglish[] = "Tarvik.exe is version %1, as expected";

// "Tarvik.exe 的版本是 %1，而不是预期的 %2（--expect-version）"
inline constexpr char kCheckExeVersionUnexpectedChinese[] =
    "Tarvik.exe \xB5\xC4\xB0\xE6\xB1\xBE\xCA\xC7 %1\xA3\xAC\xB6\xF8\xB2"
    "\xBB\xCA\xC7\xD4\xA4\xC6\xDA\xB5\xC4 %2\xA3\xA8--expect-version\xA3"
    "\xA9";
// The version found is %1 and the expected one %2. Swapped, the text would still read well but
// send the user after the wrong program.
inline constexpr char kCheckExeVersionUnexpectedEnglish[] =
    "Tarvik.exe is version %1, not %2 as expected (--expect-version)";

// "Tarvik.exe 的 SHA-256 为预期的 %1"
inline constexpr char kCheckExeDigestExpectedChinese[] =
    "Tarvik.exe \xB5\xC4 SHA-256 \xCE\xAA\xD4\xA4\xC6\xDA\xB5\xC4 %1";
// The option takes its hexadecimal digits in either case, so a digest that differs from the given
// one only in case still counts as expected.
inline constexpr char kCheckExeDigestExpectedEnglish[] = "Tarvik.exe's SHA-256 is %1, as expected";

// "Tarvik.exe 的 SHA-256 是 %1，而不是预期的 %2（--expect-sha256）"
inline constexpr char kCheckExeDigestUnexpectedChinese[] =
    "Tarvik.exe \xB5\xC4 SHA-256 \xCA\xC7 %1\xA3\xAC\xB6\xF8\xB2\xBB\xCA"
    "\xC7\xD4\xA4\xC6\xDA\xB5\xC4 %2\xA3\xA8--expect-sha256\xA3\xA9";
// Takes the digest found first and the expected one second, like the version's text. A file can
// have the expected version and still get this finding, since the digest covers every byte.
inline constexpr char kCheckExeDigestUnexpectedEnglish[] =
    "Tarvik.exe's SHA-256 is %1, not %2 as expected (--expect-sha256)";

// "无法进入工位文件夹 %1：%2"
inline constexpr char kCheckFolderUnusableChinese[] =
    "\xCE\xDE\xB7\xA8\xBD\xF8\xC8\xEB\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xBC"
    "\xD0 %1\xA3\xBA%2";
// Speaks of the folder as a whole, which could not be entered, unlike the texts about a single
// file. %1 is the folder and %2 the reason.
inline constexpr char kCheckFolderUnusableEnglish[] = "cannot work in the station folder %1: %2";

// "工位文件夹 %1：%2 项失败，%3 项警告"
inline constexpr char kCheckVerdictChinese[] =
    "\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xBC\xD0 %1\xA3\xBA%2 \xCF\xEE\xCA"
    "\xA7\xB0\xDC\xA3\xAC%3 \xCF\xEE\xBE\xAF\xB8\xE6";
// Closes one folder's findings when several are checked; %2 and %3 count that folder alone.
// Findings that are ok are not counted, so 0 and 0 means that nothing needs attention.
inline constexpr char kCheckVerdictEnglish[] = "station folder %1: %2 failed, %3 warnings";

// "%1 可被所属组或其他用户读取（权限 %2）：读取者可以占用该文件，使每次写入序列号和显示二维码失败"
inline constexpr char kCheckPosixReadersChinese[] =
    "%1 \xBF\xC9\xB1\xBB\xCB\xF9\xCA\xF4\xD7\xE9\xBB\xF2\xC6\xE4\xCB\xFB"
    "\xD3\xC3\xBB\xA7\xB6\xC1\xC8\xA1\xA3\xA8\xC8\xA8\xCF\xDE %2\xA3\xA9"
    "\xA3\xBA\xB6\xC1\xC8\xA1\xD5\xDF\xBF\xC9\xD2\xD4\xD5\xBC\xD3\xC3\xB8"
    "\xC3\xCE\xC4\xBC\xFE\xA3\xAC\xCA\xB9\xC3\xBF\xB4\xCE\xD0\xB4\xC8\xEB"
    "\xD0\xF2\xC1\xD0\xBA\xC5\xBA\xCD\xCF\xD4\xCA\xBE\xB6\xFE\xCE\xAC\xC2"
    "\xEB\xCA\xA7\xB0\xDC";
// Reading is a lesser right than writing, but it is enough to keep a file open. Mode 640 lets the
// group read and 604 lets others, while 600 gives no one but the owner access.
inline constexpr char kCheckPosixReadersEnglish[] =
    "%1 may be read by its group or others (mode %2): a reader can hold it and stop every patch "
    "and show";

// "%1 可被 %2 读取：读取者可以占用该文件，使每次写入序列号和显示二维码失败"
inline constexpr char kCheckWindowsReadersChinese[] =
    "%1 \xBF\xC9\xB1\xBB %2 \xB6\xC1\xC8\xA1\xA3\xBA\xB6\xC1\xC8\xA1\xD5"
    "\xDF\xBF\xC9\xD2\xD4\xD5\xBC\xD3\xC3\xB8\xC3\xCE\xC4\xBC\xFE\xA3\xAC"
    "\xCA\xB9\xC3\xBF\xB4\xCE\xD0\xB4\xC8\xEB\xD0\xF2\xC1\xD0\xBA\xC5\xBA"
    "\xCD\xCF\xD4\xCA\xBE\xB6\xFE\xCE\xAC\xC2\xEB\xCA\xA7\xB0\xDC";
// On Windows a program that opens a file also decides what others may do with it meanwhile. A
// handle opened for reading without sharing makes other opens fail until it is closed, so a right
// to read alone can block the station.
inline constexpr char kCheckWindowsReadersEnglish[] =
    "%1 may be read by %2: a reader can hold it open and stop every patch and show";

// "工位文件夹位于 %1 文件系统上，而不是 NTFS 或 ReFS：其文件 ID 可能变化或为 0，而 Tarvik
// 对工位文件的检查依赖这些 ID"
inline constexpr char kCheckFileSystemChinese[] =
    "\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xBC\xD0\xCE\xBB\xD3\xDA %1 \xCE\xC4"
    "\xBC\xFE\xCF\xB5\xCD\xB3\xC9\xCF\xA3\xAC\xB6\xF8\xB2\xBB\xCA\xC7 NTF"
    "S \xBB\xF2 ReFS\xA3\xBA\xC6\xE4\xCE\xC4\xBC\xFE ID \xBF\xC9\xC4\xDC"
    "\xB1\xE4\xBB\xAF\xBB\xF2\xCE\xAA 0\xA3\xAC\xB6\xF8 Tarvik \xB6\xD4"
    "\xB9\xA4\xCE\xBB\xCE\xC4\xBC\xFE\xB5\xC4\xBC\xEC\xB2\xE9\xD2\xC0\xC0"
    "\xB5\xD5\xE2\xD0\xA9 ID";
// %1 is the file system's name. An id serves to tell whether two opens reached the same file: if
// ids are 0, two different files look the same, and if an id changes, one file looks like two.
inline constexpr char kCheckFileSystemEnglish[] =
    "the station folder is on %1, not NTFS or ReFS: its file ids may change or be 0, and Tarvik's "
    "checks of the station's files rely on them";
