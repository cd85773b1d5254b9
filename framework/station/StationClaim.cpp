#include "StationClaim.h"

#include <cstdint>
#include <utility>
#include <vector>

struct CStationClaim::Shared {
    volatile LONG64 latestStart;  // the number of the latest start, 0 before the first
    volatile LONG64 holder;       // the holder's process id (high half) and dialog (low half), or 0
};

void CStationClaim::ViewUnmapper::operator()(Shared* view) const
{
    ::UnmapViewOfFile(view);
}

namespace {

// A window handle's significant bits fit in 32 even in a 64-bit process, which is what
// lets 32- and 64-bit programs pass them to each other.
LONG64 PackHolder(DWORD process, HWND dialog)
{
    return static_cast<LONG64>(
        (std::uint64_t{process} << 32) |
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(dialog)));
}

HWND HolderDialog(LONG64 holder)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(holder)));
}

DWORD HolderProcess(LONG64 holder)
{
    return static_cast<DWORD>(static_cast<std::uint64_t>(holder) >> 32);
}

// A Win32 call that fills a buffer of wide characters and returns the length it needs
// when the buffer is too small: the whole result, or in when it fails.
template <class Call>
std::wstring Resolved(const std::wstring& in, Call call)
{
    std::vector<wchar_t> buffer(in.size() + 1 + MAX_PATH);
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD length = call(in.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return in;
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
    return in;
}

// True for a bare root: "C:\" or "\\server\share\".
bool IsRoot(const std::wstring& path)
{
    if (path.size() == 3 && path[1] == L':' && path[2] == L'\\')
        return true;
    if (path.rfind(L"\\\\", 0) != 0)
        return false;
    int separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i)
        separators += path[i] == L'\\' ? 1 : 0;
    return separators <= 2 && path.back() == L'\\';
}

}  // namespace

std::wstring StationFolderKey(const std::wstring& folder)
{
    std::wstring path = Resolved(folder, [](const wchar_t* in, wchar_t* out, DWORD size) {
        return ::GetFullPathNameW(in, size, out, nullptr);
    });
    path = Resolved(path, [](const wchar_t* in, wchar_t* out, DWORD size) {
        return ::GetLongPathNameW(in, out, size);
    });
    while (path.size() > 1 && path.back() == L'\\' && !IsRoot(path))
        path.pop_back();
    // The file system's case rules, not a language's: LCMapStringEx without linguistic
    // casing upper-cases as NTFS compares names.
    if (!path.empty()) {
        std::wstring upper(path.size(), L'\0');
        const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                                           static_cast<int>(path.size()), upper.data(),
                                           static_cast<int>(upper.size()), nullptr, nullptr, 0);
        if (length > 0) {
            upper.resize(static_cast<std::size_t>(length));
            path = upper;
        }
    }
    return path;
}

std::wstring StationObjectName(const wchar_t* prefix, const std::wstring& key, const wchar_t* kind)
{
    std::wstring name = std::wstring(prefix) + L"Tarvik.Station." + kind + L".";
    // Kernel objects' names are held to MAX_PATH characters by the Win32 calls; a
    // generation adds "~" and one digit (StationObjects.h).
    if (name.size() + key.size() + 2 < MAX_PATH) {
        for (wchar_t c : key)
            name += c == L'\\' ? L'/' : c;
        return name;
    }
    // FNV-1a over the key's UTF-16 units.
    std::uint64_t hash = 14695981039346656037ULL;
    for (wchar_t c : key) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ULL;
    }
    name += L'#';
    for (int shift = 60; shift >= 0; shift -= 4)
        name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    return name + L"-" + std::to_wstring(key.size());
}

CStationClaim::CStationClaim(DWORD waitMs)
{
    const std::wstring key = StationFolderKey(CurrentFolder());
    const wchar_t* const prefix = kStationObjectPrefix;
    // The first generation of names whose mutex and block are both ours (StationObjects.h):
    // one a squatter took is passed over. None: this start runs on its own.
    for (int generation = 0; generation < kStationNameGenerations && !m_shared; ++generation) {
        CKernelHandle mutex = CreateTrustedMutex(
            GenerationName(StationObjectName(prefix, key, L"Mutex"), generation));
        if (!mutex)
            continue;
        CKernelHandle mapping = CreateTrustedMapping(
            GenerationName(StationObjectName(prefix, key, L"Window"), generation), sizeof(Shared));
        if (!mapping)
            continue;
        m_shared.reset(static_cast<Shared*>(
            ::MapViewOfFile(mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Shared))));
        if (!m_shared)
            return;  // out of resources: on its own
        m_mutex = std::move(mutex);
        m_mapping = std::move(mapping);
    }
    if (!m_shared)
        return;
    // A new mapping starts zeroed: the first start is number 1.
    m_start = ::InterlockedIncrement64(&m_shared->latestStart);

    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    HWND asked = nullptr;
    for (;;) {
        const DWORD waited = ::WaitForSingleObject(m_mutex.Get(), 0);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            m_held = true;
            return;
        }
        if (Superseded() || ::GetTickCount64() >= deadline)
            return;
        // The holder names its dialog once the dialog exists; until then, look again.
        const LONG64 holder = ::InterlockedCompareExchange64(&m_shared->holder, 0, 0);
        HWND dialog = HolderDialog(holder);
        if (dialog && dialog != asked && IsTarvikWindow(dialog, HolderProcess(holder))) {
            ::PostMessageW(dialog, kCloseStationMessage, 0, 0);
            asked = dialog;
        }
        ::Sleep(50);
    }
}

CStationClaim::~CStationClaim()
{
    if (!m_held)
        return;
    // The dialog is gone: no later start may post to a window that might be reused.
    ::InterlockedExchange64(&m_shared->holder, 0);
    ::ReleaseMutex(m_mutex.Get());
}

bool CStationClaim::Superseded() const
{
    return m_shared && ::InterlockedCompareExchange64(&m_shared->latestStart, 0, 0) != m_start;
}

void CStationClaim::Publish(HWND dialog)
{
    if (m_held)
        ::InterlockedExchange64(&m_shared->holder, PackHolder(::GetCurrentProcessId(), dialog));
}

StationHolder FindStationHolder(const std::wstring& folder)
{
    const std::wstring key = StationFolderKey(folder);
    for (int generation = 0; generation < kStationNameGenerations; ++generation) {
        const CKernelHandle mapping = OpenTrustedMapping(
            GenerationName(StationObjectName(kStationObjectPrefix, key, L"Window"), generation));
        if (!mapping)
            continue;  // none, or a squatter's: the claim is under a later name
        const std::unique_ptr<CStationClaim::Shared, CStationClaim::ViewUnmapper> view(
            static_cast<CStationClaim::Shared*>(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0,
                                                                sizeof(CStationClaim::Shared))));
        if (!view)
            return {};
        // A plain read (the view is read-only, which an interlocked one would write to): an
        // aligned 64-bit load is whole on x64.
        const LONG64 holder = view->holder;
        StationHolder found{HolderDialog(holder), HolderProcess(holder)};
        if (IsTarvikWindow(found.dialog, found.process))
            return found;
        // A block of ours without a Tarvik in it: the holder has gone, or has not named
        // its dialog yet.
        return {};
    }
    return {};
}
