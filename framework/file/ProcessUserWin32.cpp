/*
 * Turns the SID bytes of the process token's user into text.
 */
#include "file/ProcessUser.h"

#include "LocalMemory.h"
#include "file/TokenInformation.h"

#include <sddl.h>

#include <memory>

CString ProcessUserSid()
{
    std::vector<unsigned char> user = TokenSid(::GetCurrentProcess(), TokenUser);
    char* raw = nullptr;
    if (user.empty() || !::ConvertSidToStringSidA(user.data(), &raw))
        return CString();
    // ConvertSidToStringSidA allocates the text, which LocalFree must release after the copy.
    const std::unique_ptr<char, LocalFreer> sid(raw);
    return CString(sid.get());
}
