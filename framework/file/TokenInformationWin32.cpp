#include "file/TokenInformation.h"

#include "KernelHandle.h"

namespace {

// The SID that the information of kind begins with; null for a kind read for no SID.
PSID SidOf(TOKEN_INFORMATION_CLASS kind, const unsigned char* information)
{
    switch (kind) {
    case TokenUser: return reinterpret_cast<const TOKEN_USER*>(information)->User.Sid;
    case TokenOwner: return reinterpret_cast<const TOKEN_OWNER*>(information)->Owner;
    case TokenIntegrityLevel:
        return reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(information)->Label.Sid;
    default: return nullptr;
    }
}

}  // namespace

std::vector<unsigned char> TokenSid(HANDLE process, TOKEN_INFORMATION_CLASS kind)
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw))
        return {};
    const CKernelHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), kind, nullptr, 0, &size);  // asks the size only
    // Vector storage is new'd: aligned for the structures and the SIDs they point into.
    std::vector<unsigned char> information(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), kind, information.data(), size, &size))
        return {};
    const PSID sid = SidOf(kind, information.data());
    if (!sid)
        return {};
    const DWORD length = ::GetLengthSid(sid);
    std::vector<unsigned char> copy(length);
    if (!::CopySid(length, copy.data(), sid))
        return {};
    return copy;
}
