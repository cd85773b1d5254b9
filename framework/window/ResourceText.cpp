/*
 * Picks interface languages and reads strings straight out of a module's string table blocks,
 * since LoadString offers no choice of language. LoadFrameworkTextFromResources supplies the
 * module and language list, LoadStringInFirstLanguage tries each language in turn, and
 * LoadStringInLanguage finds, walks and converts one block. No state is kept between calls.
 */
#include "ResourceText.h"

#include "AnsiText.h"
#include "WinApp.h"

#include <string>

ResourceLanguages UserInterfaceLanguages()
{
    ResourceLanguages languages{{}, 0};
    for (LANGID language : {::GetUserDefaultUILanguage(), ::GetSystemDefaultUILanguage(),
                            static_cast<LANGID>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))}) {
        // Repeats are dropped while the order stays: with user and system both at 1033, the
        // English fallback is a repeat too and count ends at 1.
        bool seen = false;
        for (int i = 0; i < languages.count; ++i)
            seen = seen || languages.ids[i] == language;
        if (!seen)
            languages.ids[languages.count++] = language;
    }
    return languages;
}

bool LoadStringInLanguage(HINSTANCE module, UINT id, LANGID language, CString& text, UINT codePage)
{
    // A string table stores strings in blocks of 16, block id / 16 + 1, each string a
    // count of UTF-16 units and the units. FindResourceEx may answer for a language
    // that is not there with another one, so the block's own languages are asked first.
    const LPCSTR block = MAKEINTRESOURCEA(id / 16 + 1);
    struct Search {
        LANGID wanted;
        bool found;
    } search{language, false};
    ::EnumResourceLanguagesA(
        module, RT_STRING, block,
        [](HMODULE, LPCSTR, LPCSTR, WORD present, LONG_PTR param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            s->found = s->found || present == s->wanted;
            // FALSE ends the enumeration at the first match, so the answer is taken from the flag
            // and not from the call's return value.
            return !s->found;
        },
        reinterpret_cast<LONG_PTR>(&search));
    if (!search.found)
        return false;
    HRSRC resource = ::FindResourceExA(module, RT_STRING, block, language);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const auto* units = loaded ? static_cast<const WCHAR*>(::LockResource(loaded)) : nullptr;
    if (!units)
        return false;
    const DWORD size = ::SizeofResource(module, resource) / sizeof(WCHAR);
    DWORD at = 0;
    // Each step passes one count and its units. With units 3,a,b,c,0,2,d,e and id % 16 == 2, at
    // goes 0, 4, 5 and lands on the count 2.
    for (UINT skip = id % 16; skip > 0 && at < size; --skip)
        at += 1 + units[at];
    // The tests run in this order so that the count is read only inside the block. A count of 0 is
    // an unused slot or an empty string, and both are reported as missing.
    if (at >= size || units[at] == 0 || at + 1 + units[at] > size)
        return false;
    const std::wstring wide(units + at + 1, units[at]);
    return WideToAnsiExactly(wide, text, codePage);
}

bool LoadStringInFirstLanguage(HINSTANCE module, UINT id, const ResourceLanguages& languages,
                               CString& text, UINT codePage)
{
    for (int i = 0; i < languages.count; ++i)
        if (LoadStringInLanguage(module, id, languages.ids[i], text, codePage))
            return true;
    return false;
}

bool LoadFrameworkTextFromResources(unsigned id, CString& text)
{
    return LoadStringInFirstLanguage(AfxGetResourceHandle(), id, UserInterfaceLanguages(), text);
}
