#include "file/ProcessUser.h"

#include <windows.h>

#include <sddl.h>

CString ProcessUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return CString();
    // TOKEN_USER and the SID it points to, in one buffer; SIDs are at most 68 bytes.
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const BOOL known = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    ::CloseHandle(token);
    char* sid = nullptr;
    if (!known || !::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        return CString();
    CString text(sid);
    ::LocalFree(sid);
    return text;
}
