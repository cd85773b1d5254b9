#include "CommandLine.h"

#include "text/CodePage.h"

#ifdef _WIN32
#include "AnsiText.h"
#include "LocalMemory.h"

#include <shellapi.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>
#else
#include "text/Iconv.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#endif

#ifdef _WIN32

namespace {

// argv's pointers in the order main received them: the index of an argument in the
// system's own list of the line.
std::vector<const char*>& GivenArguments()
{
    static std::vector<const char*> given;
    return given;
}

// text in code page `page`, exactly, into out; false when a character has no exact
// counterpart there. For a --codepage other than the system's own: the ANSI conversion
// of AnsiText.h serves the system's page.
bool WideToCodePageExactly(const std::wstring& text, UINT page, CString& out)
{
    if (text.empty()) {
        out.Empty();
        return true;
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX / 4))
        return false;
    const int units = static_cast<int>(text.size());
    // UTF-8 takes no best-fit flag and reports no default character: it fails on an
    // unpaired surrogate with WC_ERR_INVALID_CHARS instead.
    const bool utf8 = page == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const defaultUsed = utf8 ? nullptr : &usedDefault;
    const int bytes =
        ::WideCharToMultiByte(page, flags, text.data(), units, nullptr, 0, nullptr, defaultUsed);
    if (bytes <= 0 || usedDefault)
        return false;
    CString converted;
    char* buffer = converted.GetBuffer(bytes);
    const int written =
        ::WideCharToMultiByte(page, flags, text.data(), units, buffer, bytes, nullptr, defaultUsed);
    converted.ReleaseBuffer(written > 0 ? written : 0);
    if (written != bytes || usedDefault)
        return false;
    out = converted;
    return true;
}

}  // namespace

void RememberArguments(int argc, char** argv)
{
    GivenArguments().assign(argv, argv + argc);
}

bool ExactArgument(const char* argument, CString& out)
{
    const std::vector<const char*>& given = GivenArguments();
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    for (std::size_t i = 1; wide && i < given.size() && i < static_cast<std::size_t>(count); ++i)
        if (given[i] == argument) {
            const UINT station = CCodePage::Ansi().Number();
            return station == ::GetACP() ? WideToAnsiExactly(wide.get()[i], out)
                                         : WideToCodePageExactly(wide.get()[i], station, out);
        }
    // Not one of main's arguments, or the system's line could not be split: the bytes
    // the C runtime gave.
    out = CString(argument);
    return true;
}

std::wstring WideArgument(const char* argument)
{
    const std::vector<const char*>& given = GivenArguments();
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    for (std::size_t i = 1; wide && i < given.size() && i < static_cast<std::size_t>(count); ++i)
        if (given[i] == argument)
            return wide.get()[i];
    const int length = ::MultiByteToWideChar(CP_ACP, 0, argument, -1, nullptr, 0);
    std::wstring text(length > 1 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 1)
        ::MultiByteToWideChar(CP_ACP, 0, argument, -1, text.data(), length);
    text.resize(text.size() - 1);
    return text;
}

#else

void RememberArguments(int, char**)
{
}

namespace {

// A locale of LC_CTYPE from the environment, for its charset alone: the process's own
// locale stays as it is.
class CtypeLocale {
public:
    CtypeLocale() : m_locale(::newlocale(LC_CTYPE_MASK, "", nullptr)) {}
    ~CtypeLocale()
    {
        if (m_locale)
            ::freelocale(m_locale);
    }
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;

    // The locale's charset as iconv names it; C's (ASCII) when the environment names a
    // locale this system does not have, as setlocale would leave it.
    const char* Charset() const
    {
        const char* charset = m_locale ? ::nl_langinfo_l(CODESET, m_locale) : nullptr;
        return charset && *charset ? charset : "ANSI_X3.4-1968";
    }

private:
    locale_t m_locale;
};

}  // namespace

bool ExactArgument(const char* argument, CString& out)
{
    const CtypeLocale locale;
    CIconv toStation(IconvCharsetOfCodePage(CCodePage::Ansi().Number()).c_str(), locale.Charset());
    std::string converted;
    if (!toStation.ConvertExactly(argument, std::strlen(argument), converted) ||
        converted.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    out = CString(converted.data(), static_cast<int>(converted.size()));
    return true;
}

#endif
