/*
 * Builds and checks the kernel objects behind a folder's claim, and tells whether a window and its
 * process may be addressed. Both creators make a CObjectSecurity from the cached OurOwner, pass it
 * to the Win32 call and then put the handle through OwnedAsOurs. A failure on the way comes back
 * as an empty handle, on which CStationClaim tries the next generation's name. IsTarvikWindow goes
 * from window to process, image name and integrity level, ending at the first mismatch.
 */
#include "StationObjects.h"

#include "LocalMemory.h"
#include "file/TokenInformation.h"

#include <aclapi.h>

#include <memory>
#include <vector>

namespace {

// A well-known SID in a buffer of its own.
class CWellKnownSid {
public:
    explicit CWellKnownSid(WELL_KNOWN_SID_TYPE type)
    {
        DWORD size = sizeof m_buffer;
        m_valid = ::CreateWellKnownSid(type, nullptr, m_buffer, &size) != FALSE;
    }
    PSID Get() { return m_valid ? static_cast<PSID>(m_buffer) : nullptr; }

private:
    alignas(DWORD) unsigned char m_buffer[SECURITY_MAX_SID_SIZE] = {};
    bool m_valid = false;
};

// Read once and kept for the life of the process. When it is empty, CObjectSecurity stays invalid
// and OwnedAsOurs answers false, so no object is created or accepted.
const std::vector<unsigned char>& OurOwner()
{
    // The Administrators group when elevated, the user when not; empty when unreadable.
    static const std::vector<unsigned char> owner = TokenSid(::GetCurrentProcess(), TokenOwner);
    return owner;
}

// A security descriptor: owner = our token's owner; DACL = full access for that owner and
// for SYSTEM, nobody else. Valid() false when it could not be built (the object is then
// not created at all).
class CObjectSecurity {
public:
    CObjectSecurity()
    {
        std::vector<unsigned char> owner = OurOwner();
        if (owner.empty() || !m_system.Get())
            return;
        m_owner = std::move(owner);
        const PSID ownerSid = m_owner.data();
        // ACCESS_ALLOWED_ACE already counts the first DWORD of its SID, so the sum has 4 spare
        // bytes per entry: with the 16-byte Administrators SID and SYSTEM's 12 bytes it is 8 + 2 *
        // 12 + 16 + 12 = 60, of which 52 are filled.
        const auto aclSize =
            static_cast<DWORD>(sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) +
                               ::GetLengthSid(ownerSid) + ::GetLengthSid(m_system.Get()));
        m_acl.resize(aclSize);
        auto* acl = reinterpret_cast<ACL*>(m_acl.data());
        m_valid = ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
                  ::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, ownerSid) &&
                  ::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, m_system.Get()) &&
                  ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                  ::SetSecurityDescriptorOwner(&m_descriptor, ownerSid, FALSE) &&
                  ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    // The descriptor and the attributes point into this object's own members, so a copy would
    // still refer to the original's buffers.
    CObjectSecurity(const CObjectSecurity&) = delete;
    CObjectSecurity& operator=(const CObjectSecurity&) = delete;

    bool Valid() const { return m_valid; }
    SECURITY_ATTRIBUTES* Attributes() { return m_valid ? &m_attributes : nullptr; }

private:
    CWellKnownSid m_system{WinLocalSystemSid};
    std::vector<unsigned char> m_owner;
    std::vector<unsigned char> m_acl;  // aligned enough: vector storage is new'd
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_valid = false;
};

}  // namespace

std::wstring GenerationName(const std::wstring& name, int generation)
{
    // StationObjectName keeps two characters free for this suffix, so generation must stay a
    // single digit.
    return generation == 0 ? name : name + L"~" + std::to_wstring(generation);
}

bool OwnedAsOurs(HANDLE handle)
{
    const std::vector<unsigned char>& ours = OurOwner();
    if (!handle || ours.empty())
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(handle, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &raw) != ERROR_SUCCESS)
        return false;
    // owner points into this block, which must therefore live until EqualSid has run.
    const std::unique_ptr<void, LocalFreer> descriptor(raw);
    // const_cast: EqualSid only reads, but takes PSID.
    return owner && ::EqualSid(owner, const_cast<unsigned char*>(ours.data()));
}

CKernelHandle CreateTrustedMutex(const std::wstring& name)
{
    CObjectSecurity security;
    if (!security.Valid())
        return CKernelHandle();
    // If the name exists, CreateMutexW opens that object and ignores the descriptor, so only the
    // owner check below tells whose it is. FALSE leaves the mutex unacquired: CStationClaim takes
    // it with a wait of its own.
    CKernelHandle mutex(::CreateMutexW(security.Attributes(), FALSE, name.c_str()));
    return OwnedAsOurs(mutex.Get()) ? std::move(mutex) : CKernelHandle();
}

CKernelHandle CreateTrustedMapping(const std::wstring& name, DWORD size)
{
    CObjectSecurity security;
    if (!security.Valid())
        return CKernelHandle();
    CKernelHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(),
                                               PAGE_READWRITE, 0, size, name.c_str()));
    return OwnedAsOurs(mapping.Get()) ? std::move(mapping) : CKernelHandle();
}

CKernelHandle OpenTrustedMapping(const std::wstring& name)
{
    // OwnedAsOurs needs READ_CONTROL to query the owner; with FILE_MAP_READ alone every mapping
    // would be turned down.
    CKernelHandle mapping(::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, name.c_str()));
    return OwnedAsOurs(mapping.Get()) ? std::move(mapping) : CKernelHandle();
}

namespace {

// The integrity level's RID of process's token (SECURITY_MANDATORY_HIGH_RID for an
// elevated one); -1 when it cannot be read.
long long IntegrityOfProcess(HANDLE process)
{
    std::vector<unsigned char> label = TokenSid(process, TokenIntegrityLevel);
    if (label.empty())
        return -1;
    // The level is the SID's last subauthority: S-1-16-12288 has one, so index 0 gives 12288.
    const UCHAR count = *::GetSidSubAuthorityCount(label.data());
    return count == 0 ? -1
                      : static_cast<long long>(*::GetSidSubAuthority(label.data(), count - 1u));
}

// The file name of the image path: after the last backslash.
std::wstring BaseName(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsTarvikWindow(HWND window, DWORD process)
{
    DWORD owner = 0;
    // Windows reuses window handles, so a stale one may now belong to another process; comparing
    // the owner catches that.
    if (!window || !process || !::GetWindowThreadProcessId(window, &owner) || owner != process)
        return false;
    const CKernelHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle)
        return false;
    std::wstring path(32768, L'\0');
    auto length = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(handle.Get(), 0, path.data(), &length))
        return false;
    path.resize(length);
    if (::CompareStringOrdinal(BaseName(path).c_str(), -1, L"Tarvik.exe", -1, TRUE) != CSTR_EQUAL)
        return false;
    return AtOurIntegrity(handle.Get());
}

bool AtOurIntegrity(HANDLE process)
{
    const long long theirs = IntegrityOfProcess(process);
    // Without the test for a negative value, two unreadable tokens would compare equal as -1 and
    // pass.
    return theirs >= 0 && theirs == IntegrityOfProcess(::GetCurrentProcess());
}
