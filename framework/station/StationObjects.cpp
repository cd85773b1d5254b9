#include "StationObjects.h"

#include "LocalMemory.h"

#include <aclapi.h>

#include <memory>
#include <vector>

namespace {

// The namespace calls, found at run time in kernel32 (imported, they would keep Tarvik
// from starting where one of them is missing: Wine 8 lacks CreatePrivateNamespaceW).
struct NamespaceCalls {
    using CreateBoundary = HANDLE(WINAPI*)(LPCWSTR, ULONG);
    using AddSid = BOOL(WINAPI*)(HANDLE*, PSID);
    using DeleteBoundary = VOID(WINAPI*)(HANDLE);
    using CreateNamespace = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    using OpenNamespace = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
    using CloseNamespace = BOOLEAN(WINAPI*)(HANDLE, ULONG);
    using AddLabel = BOOL(WINAPI*)(HANDLE*, PSID);

    CreateBoundary createBoundary = nullptr;
    AddSid addSid = nullptr;
    DeleteBoundary deleteBoundary = nullptr;
    CreateNamespace createNamespace = nullptr;
    OpenNamespace openNamespace = nullptr;
    CloseNamespace closeNamespace = nullptr;
    AddLabel addLabel = nullptr;  // optional: Windows 7 and later

    bool Complete() const
    {
        return createBoundary && addSid && deleteBoundary && createNamespace && openNamespace &&
               closeNamespace;
    }
};

template <class F>
F Kernel32Proc(const char* name)
{
    // kernel32 is in every process; through void (*)(): a cast between unrelated function
    // types otherwise warns.
    return reinterpret_cast<F>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

const NamespaceCalls& Calls()
{
    static const NamespaceCalls calls = [] {
        NamespaceCalls c;
        c.createBoundary =
            Kernel32Proc<NamespaceCalls::CreateBoundary>("CreateBoundaryDescriptorW");
        c.addSid = Kernel32Proc<NamespaceCalls::AddSid>("AddSIDToBoundaryDescriptor");
        c.deleteBoundary = Kernel32Proc<NamespaceCalls::DeleteBoundary>("DeleteBoundaryDescriptor");
        c.createNamespace =
            Kernel32Proc<NamespaceCalls::CreateNamespace>("CreatePrivateNamespaceW");
        c.openNamespace = Kernel32Proc<NamespaceCalls::OpenNamespace>("OpenPrivateNamespaceW");
        c.closeNamespace = Kernel32Proc<NamespaceCalls::CloseNamespace>("ClosePrivateNamespace");
        c.addLabel =
            Kernel32Proc<NamespaceCalls::AddLabel>("AddIntegrityLabelToBoundaryDescriptor");
        return c;
    }();
    return calls;
}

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

std::vector<unsigned char> OurIntegrityLabel();

// The boundary descriptor: the Administrators group required, and, where the system can
// say so, this process's integrity level (a namespace at a lower level than its
// creator's would let lower processes squat it). Deleted when it goes.
class CBoundary {
public:
    CBoundary()
    {
        const NamespaceCalls& calls = Calls();
        CWellKnownSid administrators(WinBuiltinAdministratorsSid);
        m_handle = calls.createBoundary(L"Tarvik.Station", 0);
        if (m_handle && (!administrators.Get() || !calls.addSid(&m_handle, administrators.Get()))) {
            calls.deleteBoundary(m_handle);
            m_handle = nullptr;
        }
        std::vector<unsigned char> label = OurIntegrityLabel();
        if (m_handle && calls.addLabel && !label.empty() &&
            !calls.addLabel(&m_handle, label.data())) {
            calls.deleteBoundary(m_handle);
            m_handle = nullptr;
        }
    }
    ~CBoundary()
    {
        if (m_handle)
            Calls().deleteBoundary(m_handle);
    }
    CBoundary(const CBoundary&) = delete;
    CBoundary& operator=(const CBoundary&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;  // null, or a boundary descriptor made here
};

// This process's token owner (the Administrators group when elevated, the user when not),
// copied out; empty when the token cannot be read.
std::vector<unsigned char> TokenOwnerSid()
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const CKernelHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenOwner, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), TokenOwner, buffer.data(), size, &size))
        return {};
    const PSID owner = reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
    const DWORD length = ::GetLengthSid(owner);
    std::vector<unsigned char> sid(length);
    if (!::CopySid(length, sid.data(), owner))
        return {};
    return sid;
}

// This process's integrity level as a SID, copied out; empty when it cannot be read.
std::vector<unsigned char> OurIntegrityLabel()
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const CKernelHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenIntegrityLevel, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 ||
        !::GetTokenInformation(token.Get(), TokenIntegrityLevel, buffer.data(), size, &size))
        return {};
    const PSID label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const DWORD length = ::GetLengthSid(label);
    std::vector<unsigned char> sid(length);
    if (!::CopySid(length, sid.data(), label))
        return {};
    return sid;
}

const std::vector<unsigned char>& OurOwner()
{
    static const std::vector<unsigned char> owner = TokenOwnerSid();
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

CPrivateNamespace::~CPrivateNamespace()
{
    if (m_handle)
        Calls().closeNamespace(m_handle, 0);  // not destroyed: other Tarviks use it
}

CPrivateNamespace::CPrivateNamespace(CPrivateNamespace&& other) noexcept : m_handle(other.m_handle)
{
    other.m_handle = nullptr;
}

CPrivateNamespace& CPrivateNamespace::operator=(CPrivateNamespace&& other) noexcept
{
    if (this != &other) {
        if (m_handle)
            Calls().closeNamespace(m_handle, 0);
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

CStationNamespace::CStationNamespace(bool create)
{
    const NamespaceCalls& calls = Calls();
    if (!calls.Complete())
        return;  // Local\ names, each object's owner checked
    const CBoundary boundary;
    if (!boundary.Get())
        return;
    HANDLE handle = nullptr;
    if (create) {
        CObjectSecurity security;
        if (security.Valid())
            handle = calls.createNamespace(security.Attributes(), boundary.Get(), L"Tarvik");
    }
    // Another Tarvik made it first (ERROR_ALREADY_EXISTS), or this is the client.
    if (!handle)
        handle = calls.openNamespace(boundary.Get(), L"Tarvik");
    // Refused (a token without the Administrators group enabled) or out of resources: the
    // Local\ names, whose owners are checked.
    m_namespace = CPrivateNamespace(handle);
}

std::wstring GenerationName(const std::wstring& name, int generation)
{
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
    const std::unique_ptr<void, LocalFreer> descriptor(raw);
    // const_cast: EqualSid only reads, but takes PSID.
    return owner && ::EqualSid(owner, const_cast<unsigned char*>(ours.data()));
}

CKernelHandle CreateTrustedMutex(const std::wstring& name)
{
    CObjectSecurity security;
    if (!security.Valid())
        return CKernelHandle();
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
    CKernelHandle mapping(::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, name.c_str()));
    return OwnedAsOurs(mapping.Get()) ? std::move(mapping) : CKernelHandle();
}

namespace {

// The integrity level's RID of a token (SECURITY_MANDATORY_HIGH_RID for an elevated one);
// -1 when it cannot be read.
long long IntegrityOf(HANDLE token)
{
    DWORD size = 0;
    ::GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size))
        return -1;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR count = *::GetSidSubAuthorityCount(sid);
    return count == 0 ? -1 : static_cast<long long>(*::GetSidSubAuthority(sid, count - 1u));
}

long long IntegrityOfProcess(HANDLE process)
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw))
        return -1;
    const CKernelHandle token(raw);
    return IntegrityOf(token.Get());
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
    return theirs >= 0 && theirs == IntegrityOfProcess(::GetCurrentProcess());
}
