/*
 * Redirects one imported function by overwriting its address in the running executable's import
 * table. The constructor finds the entry, saves the address it holds and writes the replacement;
 * the destructor writes the saved address back. Two hooks on the same function must go in reverse
 * order of creation, since the second saves the first one's replacement as its original.
 */
#include "ImportHook.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void WriteSlot(void** slot, void* value)
{
    // The page may be read-only, so it is made writable just for the store and then gets its
    // former protection back.
    DWORD previous = 0;
    ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous);
    *slot = value;
    ::VirtualProtect(slot, sizeof *slot, previous, &previous);
}

void** FindImportSlot(const char* dll, const char* function)
{
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return nullptr;
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         module->Name != 0; ++module) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), dll) != 0)
            continue;
        // The loader overwrites FirstThunk with addresses, while OriginalFirstThunk keeps the
        // names. Both arrays run in parallel, so they advance together.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk));
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&addresses->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* function, void* replacement)
{
    m_slot = FindImportSlot(dll, function);
    if (!m_slot) {
        ADD_FAILURE() << "this program does not import " << function << " from " << dll;
        return;
    }
    m_original = *m_slot;
    WriteSlot(m_slot, replacement);
}

ImportHook::~ImportHook()
{
    if (m_slot)
        WriteSlot(m_slot, m_original);
}
