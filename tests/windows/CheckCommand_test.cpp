// tarvik-label.exe check as a Windows station runs it: Tarvik.exe's version from its
// version resource (version.dll, loaded from System32), its SHA-256, and who may write
// the folder and its files as their DACLs say.

#include "Sha256.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace {

class CheckCommand : public InTempFolder {
protected:
    static void LayOutStation(bool withTarvik)
    {
        WriteFileBytes("ReadSN.cmd", ">Info.new echo UUID=1\r\nmove /y Info.new Info.txt >nul\r\n");
        WriteFileBytes("FlashSerialNumber.cmd",
                       "set FLASH_ARGS=/write SN=\"Serial Number: 1\"\r\n");
        if (withTarvik)
            WriteFileBytes("Tarvik.exe", ReadFileBytes(TARVIK_BIN_DIR "/Tarvik.exe"));
    }
    // The findings as JSON Lines; the exit status.
    int Check(std::string& json)
    {
        ++m_runs;
        const std::string out = "out" + std::to_string(m_runs) + ".txt";
        const std::string err = "err" + std::to_string(m_runs) + ".txt";
        const int status =
            RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe", L"check --json", out, err);
        json = ReadFileBytes(out);
        ::DeleteFileA(out.c_str());
        ::DeleteFileA(err.c_str());
        return status;
    }
    static bool Has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

private:
    int m_runs = 0;
};

// Administrators as owner; full control to Administrators and SYSTEM, reading to Users,
// nothing inherited: what DEPLOY.md's icacls lines make. False when the system refuses.
bool LockDown(const char* name)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FRFX;;;BU)", SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    const DWORD error =
        ::SetNamedSecurityInfoA(const_cast<char*>(name), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                    PROTECTED_DACL_SECURITY_INFORMATION,
                                owner, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    if (error != ERROR_SUCCESS)
        return false;
    // Read back: Wine says yes and may keep its own.
    PSID kept = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (::GetNamedSecurityInfoA(name, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &kept, nullptr,
                                nullptr, nullptr, &read) != ERROR_SUCCESS)
        return false;
    LPSTR text = nullptr;
    const bool administrators =
        ::ConvertSidToStringSidA(kept, &text) && std::string(text) == "S-1-5-32-544";
    ::LocalFree(text);
    ::LocalFree(read);
    return administrators;
}

TEST_F(CheckCommand, NamesTarviksVersionDigestAndWhoMayWrite)
{
    LayOutStation(true);
    // A file whose name code page 936 cannot hold (a Korean syllable) is checked too.
    {
        const HANDLE made = ::CreateFileW(L"\uD55C.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        ::CloseHandle(made);
    }
    std::string json;
    Check(json);
    const std::string digest = Sha256Hex(ReadFileBytes("Tarvik.exe"));
    EXPECT_TRUE(Has(json, "\"check\":\"tarvik-exe\",\"message\":\"Tarvik.exe (in the station "
                          "folder): version 1.0.0.1, SHA-256 " +
                              digest))
        << json;
    EXPECT_TRUE(Has(json, "\"version\":\"1.0.0.1\",\"sha256\":\"" + digest + "\""));
    EXPECT_TRUE(Has(json, "{\"status\":\"ok\",\"check\":\"token\""));
    EXPECT_TRUE(Has(json, "{\"status\":\"ok\",\"check\":\"info-writing\""));

    EXPECT_FALSE(Has(json, "cannot be read")) << json;

    // Files made by the test belong to the user running it, who may change them.
    EXPECT_TRUE(Has(json, "{\"status\":\"failed\",\"check\":\"writers\",\"message\":\"ReadSN.cmd "
                          "may be written by "))
        << json;
    EXPECT_TRUE(Has(json, "\"message\":\"?.txt may be written by ")) << json;
}

// Once Administrators own them, and no one else may write, nothing fails.
TEST_F(CheckCommand, AFolderOfAdministratorsAlonePasses)
{
    LayOutStation(true);
    std::string json;
    bool locked = LockDown(".");
    for (const char* name : {"ReadSN.cmd", "FlashSerialNumber.cmd", "Tarvik.exe"})
        locked = LockDown(name) && locked;
    if (!locked)
        GTEST_SKIP() << "the system keeps no Administrators-only DACL here (Wine)";
    EXPECT_EQ(Check(json), 0) << json;
    EXPECT_TRUE(Has(json, "{\"status\":\"ok\",\"check\":\"writers\",\"message\":\"only "
                          "Administrators, SYSTEM, TrustedInstaller may write"))
        << json;
}

// sddl as name's DACL alone, protected; false when the system refuses or keeps another.
bool SetDacl(const char* name, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD error =
        ::SetNamedSecurityInfoA(const_cast<char*>(name), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    PSECURITY_DESCRIPTOR read = nullptr;
    if (error != ERROR_SUCCESS ||
        ::GetNamedSecurityInfoA(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &read) != ERROR_SUCCESS)
        return false;
    LPSTR text = nullptr;
    const bool kept = ::ConvertSecurityDescriptorToStringSecurityDescriptorA(
                          read, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr) &&
                      std::string(text).find("BU)") != std::string::npos;
    ::LocalFree(text);
    ::LocalFree(read);
    return kept;
}

// Users who may read Info.txt are named in a warning: any of them can hold it open.
TEST_F(CheckCommand, ReadersOfAFileAreNamed)
{
    LayOutStation(true);
    WriteFileBytes("Info.txt", "UUID=1\r\n");
    // Wine keeps no DACL of ours: it gives one from the file's unix mode, whose read bit
    // for others lets Everyone read.
    const bool kept = SetDacl("Info.txt", "D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FRFX;;;BU)");
    const std::string reader = kept ? "(S-1-5-32-545)" : "Everyone (S-1-1-0)";
    std::string json;
    Check(json);
    EXPECT_TRUE(Has(json, "{\"status\":\"warning\",\"check\":\"readers\",\"message\":"
                          "\"Info.txt may be read by "))
        << json;
    EXPECT_TRUE(Has(json, reader + ": a reader can hold it open and stop every patch and show\""))
        << json;
    // The folder's volume: NTFS here, said nothing of.
    EXPECT_FALSE(Has(json, "\"check\":\"file-system\"")) << json;
}

// A station folder whose name the ANSI code page cannot hold: its JSON names it in UTF-8.
TEST_F(CheckCommand, JsonNamesTheFolderInUtf8)
{
    ASSERT_TRUE(::CreateDirectoryW(L"\uD55C", nullptr));
    ASSERT_TRUE(::SetCurrentDirectoryW(L"\uD55C"));
    LayOutStation(true);
    std::string json;
    Check(json);
    ASSERT_TRUE(::SetCurrentDirectoryW(L".."));
    EXPECT_TRUE(Has(json, "\\\\\xED\x95\x9C\"}")) << json;  // \\한 at the line's end
    EXPECT_FALSE(Has(json, "?\"}")) << json;
}

// Without Tarvik.exe in the folder, the one beside tarvik-label.exe, named.
TEST_F(CheckCommand, TarvikBesideTheToolIsTakenAndNamed)
{
    LayOutStation(false);
    std::string json;
    Check(json);
    EXPECT_TRUE(
        Has(json, "\"check\":\"tarvik-exe\",\"message\":\"Tarvik.exe (beside tarvik-label, "))
        << json;
    EXPECT_TRUE(Has(json, "Tarvik.exe\",\"version\":\"1.0.0.1\"")) << json;
}

}  // namespace
