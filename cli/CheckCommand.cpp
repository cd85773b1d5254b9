#include "CheckCommand.h"

#include "Exceptions.h"
#include "InfoText.h"
#include "MessageLanguage.h"
#include "Messages.h"
#include "Payload.h"
#include "QrSymbol.h"
#include "SerialScript.h"
#include "Sha256.h"
#include "StationCheck.h"
#include "Terminal.h"
#include "Version.h"
#include "text/CodePage.h"
#include "text/JsonString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "CurrentFolder.h"
#include "FindHandle.h"
#include "LocalMemory.h"
#include "SystemLibrary.h"

#include <windows.h>
#include <aclapi.h>
#include <direct.h>
#include <sddl.h>
#else
#include "file/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const char kCheckHelp[] =
    "  check          check the station folder before production, one finding a\n"
    "                 line: both scripts, the token's place, how ReadSN.cmd writes\n"
    "                 Info.txt, Info.txt itself, who may write the folder and its\n"
    "                 files, Tarvik.exe's version and SHA-256, the journal's last\n"
    "                 cycle; status 1 when a finding failed (--json: JSON Lines);\n"
    "                 several -C: each folder checked, each with its verdict\n";

namespace {

constexpr char kReadScript[] = "ReadSN.cmd";
constexpr char kTarvikExe[] = "Tarvik.exe";
constexpr char kJournal[] = "Tarvik.journal";
// Scripts are read whole, as patch and cmd read them: a token past any bound would be
// missed here and rewritten by patch.
constexpr std::size_t kMostScriptBytes = static_cast<std::size_t>(-1);
// The journal's end read for its last cycle.
constexpr long kJournalTail = 64L * 1024;

enum class Status { ok, warning, failed };

struct Finding {
    Status status;
    const char* check;  // its name in --json
    std::string text;   // in the user's language, the terminal's charset
    std::string english;
    std::vector<std::pair<std::string, std::string>> fields;  // more for --json
};

// pattern with %1 to %4 replaced by values.
std::string Fill(const char* pattern, const std::vector<std::string>& values)
{
    std::string filled;
    for (const char* p = pattern; *p; ++p) {
        const int n = p[0] == '%' && p[1] >= '1' && p[1] <= '4' ? p[1] - '1' : -1;
        if (n >= 0 && static_cast<std::size_t>(n) < values.size()) {
            filled += values[static_cast<std::size_t>(n)];
            ++p;
        } else {
            filled += *p;
        }
    }
    return filled;
}

class Findings {
public:
    // A finding from a text pair (Messages.h), filled in alike.
    Finding& Add(Status status, const char* check, const char* chinese, const char* english,
                 const std::vector<std::string>& values = {})
    {
        return AddFilled(status, check, Fill(chinese, values), Fill(english, values));
    }
    // The same with the values of the Chinese text in Chinese.
    Finding& AddFilled(Status status, const char* check, const std::string& chinese936,
                       const std::string& english)
    {
        m_list.push_back(
            Finding{status, check, LocaleText(chinese936.c_str(), english), english, {}});
        return m_list.back();
    }
    const std::vector<Finding>& List() const { return m_list; }

private:
    std::vector<Finding> m_list;
};

// A file's name as the system takes it: UTF-16 on Windows, where a file in the folder
// may have a name the ANSI code page cannot hold; bytes on Linux.
#ifdef _WIN32
using SystemPath = std::wstring;

SystemPath ToSystem(const std::string& ansi)
{
    if (ansi.empty())
        return SystemPath();
    const int size = static_cast<int>(ansi.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
    if (units <= 0)
        return SystemPath();
    SystemPath wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), units);
    return wide;
}

// For a message: in the ANSI code page, "?" for what it cannot hold.
std::string Shown(const SystemPath& path)
{
    if (path.empty())
        return std::string();
    const int units = static_cast<int>(path.size());
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, 0, path.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.data(), units, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

std::FILE* OpenForReading(const SystemPath& path)
{
    return ::_wfopen(path.c_str(), L"rb");
}
#else
using SystemPath = std::string;

SystemPath ToSystem(const std::string& bytes)
{
    return bytes;
}

std::string Shown(const SystemPath& path)
{
    return path;
}

std::FILE* OpenForReading(const SystemPath& path)
{
    return std::fopen(path.c_str(), "rb");
}
#endif

// A whole file, with the system's sharing; false, with errno, when it cannot be read.
bool ReadWhole(const SystemPath& name, std::string& bytes, std::size_t most)
{
    struct Closer {
        void operator()(std::FILE* f) const { static_cast<void>(std::fclose(f)); }
    };
    const std::unique_ptr<std::FILE, Closer> file(OpenForReading(name));
    if (!file)
        return false;
    bytes.clear();
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
        bytes.append(chunk, n);
        if (bytes.size() >= most)
            break;
    }
    return !std::ferror(file.get());
}

std::string Cause(int error)
{
    return std::strerror(error);
}

bool IsPresent(const SystemPath& name)
{
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

void CheckScripts(Findings& findings)
{
    for (const char* name : {kReadScript, kSerialScriptFileName}) {
        if (IsPresent(ToSystem(name)))
            findings.Add(Status::ok, "script", kCheckScriptPresentChinese,
                         kCheckScriptPresentEnglish, {name});
        else
            findings.Add(Status::failed, "script", kCheckScriptMissingChinese,
                         kCheckScriptMissingEnglish, {name});
    }
}

// Where the token stands in the script.
void AddTokenPlace(Findings& findings, const std::string& script)
{
    const TokenVerdict verdict = CheckTokenPlace(script);
    const std::string line = std::to_string(verdict.line);
    switch (verdict.place) {
    case TokenPlace::quoted:
        findings.Add(Status::ok, "token", kCheckTokenQuotedChinese, kCheckTokenQuotedEnglish,
                     {line});
        break;
    case TokenPlace::missing:
        findings.Add(Status::failed, "token", kCheckTokenMissingChinese, kCheckTokenMissingEnglish);
        break;
    case TokenPlace::several: {
        std::string lines;
        for (int l : verdict.lines)
            lines += (lines.empty() ? "" : ", ") + std::to_string(l);
        findings.Add(Status::failed, "token", kCheckTokenSeveralChinese, kCheckTokenSeveralEnglish,
                     {std::to_string(verdict.lines.size()), lines});
        break;
    }
    case TokenPlace::unclosed:
        findings.Add(Status::failed, "token", kCheckTokenUnclosedChinese,
                     kCheckTokenUnclosedEnglish, {line});
        break;
    case TokenPlace::insideQuotes:
        findings.Add(Status::failed, "token", kCheckTokenInsideQuotesChinese,
                     kCheckTokenInsideQuotesEnglish, {line});
        break;
    case TokenPlace::inForOrIf:
        findings.Add(Status::failed, "token", kCheckTokenInForOrIfChinese,
                     kCheckTokenInForOrIfEnglish, {line});
        break;
    case TokenPlace::inComment:
        findings.Add(Status::failed, "token", kCheckTokenInCommentChinese,
                     kCheckTokenInCommentEnglish, {line});
        break;
    }
}

void CheckToken(Findings& findings)
{
    std::string script;
    if (!IsPresent(ToSystem(kSerialScriptFileName)))
        return;  // said above
    if (!ReadWhole(ToSystem(kSerialScriptFileName), script, kMostScriptBytes)) {
        findings.Add(Status::failed, "token", kCheckFileUnreadableChinese,
                     kCheckFileUnreadableEnglish, {kSerialScriptFileName, Cause(errno)});
        return;
    }
    // What patch refuses and what cmd misreads, before where the token stands.
    if (script.compare(0, 3, "\xEF\xBB\xBF") == 0)
        findings.Add(Status::failed, "script", kCheckScriptUtf8MarkChinese,
                     kCheckScriptUtf8MarkEnglish);
    if (const std::size_t nul = script.find('\0'); nul != std::string::npos)
        findings.Add(Status::failed, "script", kCheckScriptNulChinese, kCheckScriptNulEnglish,
                     {std::to_string(
                         1 + std::count(script.begin(),
                                        script.begin() + static_cast<std::ptrdiff_t>(nul), '\n'))});
    AddTokenPlace(findings, script);
    for (const SerialComparison& comparison : SerialComparisons(script))
        findings.Add(Status::warning, "serial-use", kCheckSerialExpandedChinese,
                     kCheckSerialExpandedEnglish,
                     {std::to_string(comparison.line), comparison.expansion, comparison.name});
}

void CheckReadScript(Findings& findings)
{
    if (!IsPresent(ToSystem(kReadScript)))
        return;
    std::string script;
    if (!ReadWhole(ToSystem(kReadScript), script, kMostScriptBytes)) {
        findings.Add(Status::failed, "info-writing", kCheckFileUnreadableChinese,
                     kCheckFileUnreadableEnglish, {kReadScript, Cause(errno)});
        return;
    }
    const InfoWritingVerdict verdict = CheckInfoWriting(script);
    const std::string line = std::to_string(verdict.line);
    if (verdict.how == InfoWriting::renamed)
        findings.Add(Status::ok, "info-writing", kCheckInfoRenamedChinese, kCheckInfoRenamedEnglish,
                     {line});
    else if (verdict.how == InfoWriting::redirected)
        findings.Add(Status::warning, "info-writing", kCheckInfoRedirectedChinese,
                     kCheckInfoRedirectedEnglish, {line});
    else
        findings.Add(Status::warning, "info-writing", kCheckInfoUnseenChinese,
                     kCheckInfoUnseenEnglish);
}

void CheckInfo(Findings& findings)
{
    if (!IsPresent(ToSystem(kInfoFileName))) {
        findings.Add(Status::ok, "info", kCheckInfoAbsentChinese, kCheckInfoAbsentEnglish);
        return;
    }
    std::string bytes;
    if (!ReadWhole(ToSystem(kInfoFileName), bytes, std::size_t(64) << 20)) {
        findings.Add(Status::failed, "info", kCheckFileUnreadableChinese,
                     kCheckFileUnreadableEnglish, {kInfoFileName, Cause(errno)});
        return;
    }
    if (bytes.empty()) {
        findings.Add(Status::warning, "info", kCheckInfoEmptyChinese, kCheckInfoEmptyEnglish);
        return;
    }
    // The payload of the bytes read, by the station's rules: not through another open,
    // which would be without sharing, as the station's own.
    CString payload;
    try {
        MemorySource raw(bytes.data(), bytes.size());
        payload = MakeInfoPayload(raw);
    } catch (const CInfoTextException& e) {
        findings.AddFilled(Status::failed, "info",
                           std::string(kInfoFileName) + " " + e.StationText().GetString(),
                           std::string(kInfoFileName) + " " + e.GetErrorMessage().GetString());
        return;
    } catch (const CException& e) {
        findings.Add(Status::failed, "info", kCheckFileUnreadableChinese,
                     kCheckFileUnreadableEnglish, {kInfoFileName, e.GetErrorMessage().GetString()});
        return;
    }
    std::size_t markBytes = 0;
    const InfoEncoding encoding = InfoEncodingOf(bytes.data(), bytes.size(), markBytes);
    const std::string page = std::to_string(CCodePage::Ansi().Number());
    if (encoding == InfoEncoding::ansi && CCodePage::Ansi().Number() != 65001 &&
        LooksLikeUtf8PastAscii(bytes.substr(0, bytes.find('\0'))))
        findings.Add(Status::warning, "info", kCheckInfoUtf8Chinese, kCheckInfoUtf8English, {page});
    if (payload.GetLength() == kNoLinePayloadLength) {
        findings.AddFilled(Status::warning, "info", kNoDeviceInformationText,
                           kNoDeviceInformationEnglish);
        return;
    }
    const SymbolPtr symbol = EncodeSymbol(payload.GetString());
    if (!symbol) {
        findings.Add(Status::warning, "info", kCheckInfoTooLongChinese, kCheckInfoTooLongEnglish,
                     {std::to_string(payload.GetLength())});
        return;
    }
    const std::string chineseEncoding =
        encoding == InfoEncoding::utf16le ? kCheckInfoUtf16MarkedChinese
        : encoding == InfoEncoding::utf8  ? kCheckInfoUtf8MarkedChinese
                                          : Fill(kCheckInfoUnmarkedChinese, {page});
    const std::string englishEncoding =
        encoding == InfoEncoding::utf16le ? kCheckInfoUtf16MarkedEnglish
        : encoding == InfoEncoding::utf8  ? kCheckInfoUtf8MarkedEnglish
                                          : Fill(kCheckInfoUnmarkedEnglish, {page});
    const std::string length = std::to_string(payload.GetLength());
    const std::string version = std::to_string(symbol->version);
    findings.AddFilled(Status::ok, "info",
                       Fill(kCheckInfoReadableChinese, {chineseEncoding, length, version}),
                       Fill(kCheckInfoReadableEnglish, {englishEncoding, length, version}));
}

// The names of the folder's regular files, sorted as the system lists them.
std::vector<SystemPath> FolderFiles()
{
    std::vector<SystemPath> names;
#ifdef _WIN32
    WIN32_FIND_DATAW found{};
    const HANDLE first = ::FindFirstFileW(L".\\*", &found);
    if (first == INVALID_HANDLE_VALUE)
        return names;
    const CFindHandle search(first);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search.get(), &found));
#else
    struct DirCloser {
        void operator()(DIR* d) const { static_cast<void>(::closedir(d)); }
    };
    const std::unique_ptr<DIR, DirCloser> folder(::opendir("."));
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder.get())) {
        struct stat st {};
        if (::lstat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
#endif
    return names;
}

// The current folder's full name; "." when the system gives none.
SystemPath CurrentFolder()
{
#ifdef _WIN32
    const std::wstring folder = ::CurrentFolder();
    return folder.empty() ? SystemPath(L".") : folder;
#else
    char path[4096] = {};
    return ::getcwd(path, sizeof path) ? std::string(path) : std::string(".");
#endif
}

#ifdef _WIN32

std::string SidString(PSID sid)
{
    LPSTR text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text))
        return std::string();
    const std::unique_ptr<char, LocalFreer> owned(text);
    return std::string(text);
}

// "BUILTIN\Users (S-1-5-32-545)", or the SID alone when it names no account.
std::string SidName(const std::string& sidText)
{
    PSID sid = nullptr;
    if (!::ConvertStringSidToSidA(sidText.c_str(), &sid))
        return sidText;
    const std::unique_ptr<void, LocalFreer> owned(sid);
    char name[256] = {};
    char domain[256] = {};
    DWORD nameSize = sizeof name;
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use{};
    if (!::LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return sidText;
    return (domain[0] ? std::string(domain) + "\\" : std::string()) + name + " (" + sidText + ")";
}

// Who besides the trusted may write name, and who else may read it; false, with the
// cause, when its security cannot be read.
bool WritersOf(const SystemPath& name, std::vector<std::string>& writers,
               std::vector<std::string>& readers, std::string& cause)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetNamedSecurityInfoW(
        name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        cause = "os error " + std::to_string(error);
        return false;
    }
    const std::unique_ptr<void, LocalFreer> owned(descriptor);
    std::vector<AccessEntry> entries;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Allowed and denied entries share their layout: header, mask, SID.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        entries.push_back(AccessEntry{SidString(const_cast<DWORD*>(&allowed->SidStart)),
                                      allowed->Mask, header->AceType == ACCESS_ALLOWED_ACE_TYPE,
                                      (header->AceFlags & INHERIT_ONLY_ACE) != 0});
    }
    const std::string ownerSid = owner ? SidString(owner) : std::string();
    writers = UntrustedWriters(entries, ownerSid, dacl == nullptr);
    readers = UntrustedReaders(entries, ownerSid, dacl == nullptr);
    return true;
}

// Names of SIDs, for a finding: "BUILTIN\Users (S-1-5-32-545), ...".
std::string SidNames(const std::vector<std::string>& sids)
{
    std::string who;
    for (const std::string& sid : sids)
        who += (who.empty() ? "" : ", ") + SidName(sid);
    return who;
}

#endif

// Who may write the folder and each file in it (failures), and who else may read each
// file (warnings: a reader can hold it).
void CheckWriters(Findings& findings)
{
    const std::vector<SystemPath> names = FolderFiles();
    const SystemPath folder = CurrentFolder();
    bool allGood = true;
#ifndef _WIN32
    struct stat folderStat {};
    const unsigned folderMode = ::stat(".", &folderStat) == 0 ? folderStat.st_mode : 0u;
#endif
    auto check = [&](const SystemPath& path, const std::string& shown, bool isFile) {
#ifdef _WIN32
        std::vector<std::string> writers;
        std::vector<std::string> readers;
        std::string cause;
        if (!WritersOf(path, writers, readers, cause)) {
            findings.Add(Status::failed, "writers", kCheckPermissionsUnreadableChinese,
                         kCheckPermissionsUnreadableEnglish, {shown, cause});
            allGood = false;
            return;
        }
        if (!writers.empty()) {
            findings.Add(Status::failed, "writers", kCheckWindowsWritersChinese,
                         kCheckWindowsWritersEnglish, {shown, SidNames(writers)});
            allGood = false;
        }
        if (isFile && !readers.empty())
            findings.Add(Status::warning, "readers", kCheckWindowsReadersChinese,
                         kCheckWindowsReadersEnglish, {shown, SidNames(readers)});
#else
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            findings.Add(Status::failed, "writers", kCheckPermissionsUnreadableChinese,
                         kCheckPermissionsUnreadableEnglish, {shown, Cause(errno)});
            allGood = false;
            return;
        }
        char mode[8];
        static_cast<void>(std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777u));
        const PosixWriters writers = CheckPosixWriters(st.st_mode, st.st_uid, ::geteuid());
        switch (writers) {
        case PosixWriters::ownerAlone: break;
        case PosixWriters::groupOrOthers:
            findings.Add(Status::failed, "writers", kCheckPosixGroupOrOthersChinese,
                         kCheckPosixGroupOrOthersEnglish, {shown, mode});
            allGood = false;
            break;
        case PosixWriters::foreignOwner:
            findings.Add(Status::failed, "writers", kCheckPosixForeignOwnerChinese,
                         kCheckPosixForeignOwnerEnglish, {shown, std::to_string(st.st_uid)});
            allGood = false;
            break;
        }
        // A file others may write already failed; reading is said of the others.
        if (isFile && writers == PosixWriters::ownerAlone && OthersMayRead(st.st_mode, folderMode))
            findings.Add(Status::warning, "readers", kCheckPosixReadersChinese,
                         kCheckPosixReadersEnglish, {shown, mode});
#endif
    };
    check(folder, Shown(folder), false);
    for (const SystemPath& name : names)
        check(name, Shown(name), true);
    if (allGood) {
#ifdef _WIN32
        const char* who = "Administrators, SYSTEM, TrustedInstaller";
#else
        const std::string who =
            ::geteuid() == 0 ? "root" : "root, uid " + std::to_string(::geteuid());
#endif
        findings.Add(Status::ok, "writers", kCheckWritersOkChinese, kCheckWritersOkEnglish,
                     {who, std::to_string(names.size())});
    }
}

#ifdef _WIN32
// The file system of the volume that holds the current folder: NTFS or ReFS, or a
// warning; nothing where the system names none.
void CheckFileSystem(Findings& findings)
{
    const std::wstring folder = ::CurrentFolder();
    wchar_t root[MAX_PATH + 1] = {};
    wchar_t system[MAX_PATH + 1] = {};
    if (folder.empty() || !::GetVolumePathNameW(folder.c_str(), root, MAX_PATH) ||
        !::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH))
        return;
    const std::string name = Shown(system);
    if (!IsStationFileSystem(name))
        findings.Add(Status::warning, "file-system", kCheckFileSystemChinese,
                     kCheckFileSystemEnglish, {name});
}
#endif

// The folder of this program, with its separator; "" when unknown.
SystemPath OwnFolder()
{
#ifdef _WIN32
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return SystemPath();
    SystemPath own(path, length);
    const std::size_t slash = own.find_last_of(L"\\/");
#else
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    std::string own(path, static_cast<std::size_t>(length));
    const std::size_t slash = own.rfind('/');
#endif
    return slash == SystemPath::npos ? SystemPath() : own.substr(0, slash + 1);
}

// The file version of the program at path ("1.0.0.1"), "" when it has none. Windows
// reads its version resource through version.dll, which is no known DLL: it is loaded
// from the system folder alone, never the station's. Linux reads the image itself.
std::string FileVersion(const SystemPath& path)
{
#ifdef _WIN32
    const CSystemLibrary version("version.dll");
    using SizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
    const auto size = version.Proc<SizeFunction>("GetFileVersionInfoSizeW");
    const auto info = version.Proc<InfoFunction>("GetFileVersionInfoW");
    const auto query = version.Proc<QueryFunction>("VerQueryValueW");
    if (!size || !info || !query)
        return std::string();
    DWORD ignored = 0;
    const DWORD bytes = size(path.c_str(), &ignored);
    if (bytes == 0)
        return std::string();
    std::vector<char> block(bytes);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!info(path.c_str(), 0, bytes, block.data()) ||
        !query(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof *fixed)
        return std::string();
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
#else
    std::string image;
    return ReadWhole(path, image, std::size_t(256) << 20) ? PeFileVersion(image) : std::string();
#endif
}

// Whether digest (lower-case hexadecimal) is the one expected, in either case.
bool SameDigest(const std::string& digest, const char* expected)
{
    if (digest.size() != std::strlen(expected))
        return false;
    for (std::size_t i = 0; i < digest.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(expected[i])) != digest[i])
            return false;
    return true;
}

void CheckTarvikExe(Findings& findings, const CheckExpectations& expected)
{
    SystemPath path = ToSystem(kTarvikExe);
    bool beside = false;
    if (!IsPresent(path)) {
        const SystemPath own = OwnFolder();
        path = own + ToSystem(kTarvikExe);
        beside = true;
        if (own.empty() || !IsPresent(path)) {
            findings.Add(Status::failed, "tarvik-exe", kCheckExeMissingChinese,
                         kCheckExeMissingEnglish);
            return;
        }
    }
    std::string bytes;
    if (!ReadWhole(path, bytes, std::size_t(256) << 20)) {
        findings.Add(Status::failed, "tarvik-exe", kCheckFileUnreadableChinese,
                     kCheckFileUnreadableEnglish, {Shown(path), Cause(errno)});
        return;
    }
    const std::string digest = Sha256Hex(bytes);
    const std::string version = FileVersion(path);
    const std::string shownChinese = version.empty() ? kCheckVersionUnknownChinese : version;
    const std::string shownEnglish = version.empty() ? kCheckVersionUnknownEnglish : version;
    const char* chinese = beside ? kCheckExeBesideChinese : kCheckExeInFolderChinese;
    const char* english = beside ? kCheckExeBesideEnglish : kCheckExeInFolderEnglish;
    Finding& found =
        findings.AddFilled(Status::ok, "tarvik-exe",
                           Fill(chinese, {shownChinese, digest, TARVIK_VERSION, Shown(path)}),
                           Fill(english, {shownEnglish, digest, TARVIK_VERSION, Shown(path)}));
    found.fields = {{"path", Shown(path)},
                    {"version", version},
                    {"sha256", digest},
                    {"tarvik_label_version", TARVIK_VERSION}};
    if (!version.empty() && version != TARVIK_VERSION)
        findings.Add(Status::warning, "tarvik-exe", kCheckExeVersionDiffersChinese,
                     kCheckExeVersionDiffersEnglish, {version, TARVIK_VERSION});
    if (expected.version && version == expected.version)
        findings.Add(Status::ok, "tarvik-exe", kCheckExeVersionExpectedChinese,
                     kCheckExeVersionExpectedEnglish, {version});
    else if (expected.version)
        findings.AddFilled(
            Status::failed, "tarvik-exe",
            Fill(kCheckExeVersionUnexpectedChinese, {shownChinese, expected.version}),
            Fill(kCheckExeVersionUnexpectedEnglish, {shownEnglish, expected.version}));
    if (expected.sha256 && SameDigest(digest, expected.sha256))
        findings.Add(Status::ok, "tarvik-exe", kCheckExeDigestExpectedChinese,
                     kCheckExeDigestExpectedEnglish, {digest});
    else if (expected.sha256)
        findings.Add(Status::failed, "tarvik-exe", kCheckExeDigestUnexpectedChinese,
                     kCheckExeDigestUnexpectedEnglish, {digest, expected.sha256});
}

void CheckJournal(Findings& findings)
{
    struct Closer {
        void operator()(std::FILE* f) const { static_cast<void>(std::fclose(f)); }
    };
    const std::unique_ptr<std::FILE, Closer> file(OpenForReading(ToSystem(kJournal)));
    if (!file) {
        findings.Add(Status::warning, "journal", kCheckJournalNoneChinese,
                     kCheckJournalNoneEnglish);
        return;
    }
    // The end alone: the journal grows to megabytes, its last cycle is in its last lines.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        static_cast<void>(
            std::fseek(file.get(), size > kJournalTail ? size - kJournalTail : 0, SEEK_SET));
    }
    std::string tail(static_cast<std::size_t>(kJournalTail), '\0');
    tail.resize(std::fread(tail.data(), 1, tail.size(), file.get()));
    const JournalCycle cycle = LastJournalCycle(tail);
    if (!cycle.any) {
        findings.Add(Status::warning, "journal", kCheckJournalNoLineChinese,
                     kCheckJournalNoLineEnglish);
        return;
    }
    Finding& found =
        cycle.shownTime.empty()
            ? findings.Add(Status::ok, "journal", kCheckJournalNoSymbolChinese,
                           kCheckJournalNoSymbolEnglish, {cycle.lastTime, cycle.lastEvent})
            : findings.Add(Status::ok, "journal", kCheckJournalShownChinese,
                           kCheckJournalShownEnglish,
                           {cycle.lastTime, cycle.lastEvent, cycle.shownTime});
    found.fields = {{"last_time", cycle.lastTime},
                    {"last_event", cycle.lastEvent},
                    {"symbol_shown_time", cycle.shownTime}};
}

// text (the ANSI code page's bytes on Windows, the locale's on Linux) as UTF-8, for
// JSON. On Linux the bytes as they are: a name that is no UTF-8 is escaped byte by byte.
std::string Utf8Of(const std::string& text)
{
#ifdef _WIN32
    if (text.empty())
        return text;
    const int size = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (units <= 0)
        return text;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), units);
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return text;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
#else
    return text;
#endif
}

// before, then "key":"value" with value in UTF-8 and escaped.
std::string JsonMember(const char* before, const std::string& key, const std::string& value)
{
    std::string member = before;
    AppendJsonString(member, key.data(), key.size());
    member += ':';
    const std::string utf8 = Utf8Of(value);
    AppendJsonString(member, utf8.data(), utf8.size());
    return member;
}

const char* StatusName(Status status)
{
    return status == Status::ok ? "ok" : status == Status::warning ? "warning" : "failed";
}

// The findings of the current folder.
Findings CheckFolder(const CheckExpectations& expected)
{
    Findings findings;
    CheckScripts(findings);
    CheckToken(findings);
    CheckReadScript(findings);
    CheckInfo(findings);
    CheckWriters(findings);
#ifdef _WIN32
    CheckFileSystem(findings);
#endif
    CheckTarvikExe(findings, expected);
    CheckJournal(findings);
    return findings;
}

std::string CurrentFolderShown()
{
    return Shown(CurrentFolder());
}

// The current folder's full name for JSON: from UTF-16 on Windows, so that a name the
// ANSI code page cannot hold is kept; its bytes on Linux.
std::string CurrentFolderUtf8()
{
#ifdef _WIN32
    const std::wstring folder = CurrentFolder();
    const int units = static_cast<int>(folder.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, folder.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return CurrentFolderShown();
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, folder.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
#else
    return CurrentFolder();
#endif
}

std::string StatusText(Status status)
{
    return status == Status::ok ? LocaleText(kCheckStatusOkChinese, kCheckStatusOkEnglish)
           : status == Status::warning
               ? LocaleText(kCheckStatusWarningChinese, kCheckStatusWarningEnglish)
               : LocaleText(kCheckStatusFailedChinese, kCheckStatusFailedEnglish);
}

// The folder the check was started in, to go back to before entering the next one
// (each -C is named from there).
class StartFolder {
public:
#ifdef _WIN32
    StartFolder() : m_folder(::CurrentFolder())
    {
    }
    bool Enter(const char* folder) const
    {
        return ::SetCurrentDirectoryW(m_folder.c_str()) && ::_chdir(folder) == 0;
    }

private:
    std::wstring m_folder;
#else
    StartFolder() : m_folder(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
    }
    bool Enter(const char* folder) const
    {
        return ::fchdir(m_folder.Get()) == 0 && ::chdir(folder) == 0;
    }

private:
    UniqueFd m_folder;
#endif
};

// The findings of one folder, a line each: text, or JSON that names the folder.
void AppendFindings(std::string& text, const Findings& findings, bool json,
                    const std::string& folderUtf8)
{
    for (const Finding& f : findings.List()) {
        if (!json) {
            text += "[" + StatusText(f.status) + "] " + f.text + "\n";
            continue;
        }
        text += JsonMember("{", "status", StatusName(f.status)) +
                JsonMember(",", "check", f.check) + JsonMember(",", "message", f.english);
        for (const auto& field : f.fields)
            text += JsonMember(",", field.first, field.second);
        text += ",\"folder\":";
        AppendJsonString(text, folderUtf8.data(), folderUtf8.size());
        text += "}\n";
    }
}

int CountOf(const Findings& findings, Status status)
{
    return static_cast<int>(std::count_if(findings.List().begin(), findings.List().end(),
                                          [&](const Finding& f) { return f.status == status; }));
}

}  // namespace

int RunCheckCommand(const std::vector<const char*>& folders, bool json,
                    const CheckExpectations& expected, std::FILE* out)
{
    const StartFolder start;
    const std::vector<const char*> each = folders.empty() ? std::vector<const char*>{"."} : folders;
    bool anyFailed = false;
    std::string text;
    for (const char* given : each) {
        if (!json && !text.empty())
            text += "\n";  // between folders
        Findings findings;
        std::string where = given;
        std::string whereUtf8 = Utf8Of(given);
        if (!start.Enter(given)) {
            findings.Add(Status::failed, "folder", kCheckFolderUnusableChinese,
                         kCheckFolderUnusableEnglish, {given, Cause(errno)});
        } else {
            findings = CheckFolder(expected);
            where = CurrentFolderShown();
            whereUtf8 = CurrentFolderUtf8();
        }
        AppendFindings(text, findings, json, whereUtf8);
        const int failed = CountOf(findings, Status::failed);
        anyFailed = anyFailed || failed > 0;
        // One folder's verdict is its exit status; several each end with theirs.
        if (!json && each.size() > 1) {
            const std::vector<std::string> values = {
                where, std::to_string(failed), std::to_string(CountOf(findings, Status::warning))};
            text += "[" + StatusText(failed ? Status::failed : Status::ok) + "] " +
                    LocaleText(Fill(kCheckVerdictChinese, values).c_str(),
                               Fill(kCheckVerdictEnglish, values)) +
                    "\n";
        }
    }
    if (json)  // UTF-8 bytes as they are, never converted for a console
        static_cast<void>(std::fwrite(text.data(), 1, text.size(), out));
    else
        WriteListing(out, text);
    static_cast<void>(std::fflush(out));  // a listing that cannot be written has nowhere to go
    return anyFailed ? kExitFailed : kExitDone;
}
