#include "Exceptions.h"
#include "TestSupport.h"
#include "file/CFile.h"

#include <cstring>
#include <string>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class CFileTest : public InTempFolder {};

TEST_F(CFileTest, MissingFileRaisesNamingTheFileAndCreatesNothing)
{
    for (unsigned mode : {CFile::modeRead, CFile::modeReadWrite}) {
        try {
            CFile file("absent.txt", mode);
            FAIL() << "opened a missing file";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
            EXPECT_NE(e.m_lOsError, 0);
            EXPECT_STREQ(e.m_strFileName.GetString(), "absent.txt");
            EXPECT_NE(std::string(e.GetErrorMessage().GetString()).find("absent.txt"),
                      std::string::npos);
        }
        EXPECT_FALSE(FileExists("absent.txt"));
    }
}

TEST_F(CFileTest, AnOpenFileIsNotShared)
{
    WriteFileBytes("Info.txt", "x=1\n");
    {
        CFile first("Info.txt", CFile::modeRead);
        for (unsigned mode : {CFile::modeRead, CFile::modeReadWrite}) {
            try {
                CFile second("Info.txt", mode);
                FAIL() << "a second open succeeded while the first is open";
            } catch (const CFileException& e) {
                EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
            }
        }
    }
    CFile again("Info.txt", CFile::modeRead);  // closed by the destructor: free again
    again.Close();
    CFile third("Info.txt", CFile::modeRead);  // ... and by Close
}

TEST_F(CFileTest, ReadWriteSeekAndSetLength)
{
    WriteFileBytes("f.bin", "0123456789");
    CFile file("f.bin", CFile::modeReadWrite);
    EXPECT_EQ(file.GetLength(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);  // fewer only at the end
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    EXPECT_EQ(file.Seek(1, CFile::current), 8u);
    EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
    file.Write("ab", 2);
    file.Write("zz", 0);  // nothing
    file.SetLength(5);
    file.Write("!", 1);  // SetLength moved the position to the new end
    file.Close();
    EXPECT_EQ(ReadFileBytes("f.bin"), "01ab4!");
}

#ifndef _WIN32
// What is not a regular file is refused at the open, at once and naming the file: a FIFO
// (which a blocking open would wait on for ever), a device (/dev/zero, an endless file),
// a folder. Each open runs in a child that an alarm ends, so a hang fails the case
// instead of the suite.
TEST_F(CFileTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo("fifo", 0666), 0);
    ASSERT_EQ(::symlink("/dev/zero", "zero"), 0);
    ASSERT_EQ(::symlink("/dev/null", "null"), 0);
    ASSERT_EQ(::mkdir("folder", 0777), 0);
    const struct {
        const char* name;
        CFileException::Cause cause;
    } cases[] = {
        {"fifo", CFileException::invalidFile},
        {"zero", CFileException::invalidFile},
        {"null", CFileException::invalidFile},
        {"folder", CFileException::accessDenied},
    };
    enum : int { kRefusedNamingIt = 0, kOpened = 1, kOtherFailure = 2 };
    for (const auto& c : cases) {
        for (unsigned mode : {CFile::modeRead, CFile::modeReadWrite}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            const int status = InChild([&] {
                ::alarm(10);
                try {
                    CFile file(c.name, mode);
                    return static_cast<int>(kOpened);
                } catch (const CFileException& e) {
                    const std::string message = e.GetErrorMessage().GetString();
                    // A folder opened for writing is refused by open itself (EISDIR).
                    const bool named = std::string(e.m_strFileName.GetString()) == c.name &&
                                       message.find(c.name) == 0;
                    return static_cast<int>(named && e.m_cause == c.cause ? kRefusedNamingIt
                                                                          : kOtherFailure);
                }
            });
            EXPECT_EQ(status, kRefusedNamingIt) << "-1: the open hung (killed by the alarm)";
        }
    }
    struct stat st;
    ASSERT_EQ(::lstat("fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif

}  // namespace
