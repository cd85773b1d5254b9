// Links that another user plants in a station folder, against a run as root: a link is
// followed only when it is root's own, for reading and writing alike; and a name that
// the other user flips between a script of theirs and a link to a root file while root
// patches never gets root to write the root file. Needs root (to make the other user).

#ifndef _WIN32

#include "Exceptions.h"
#include "SerialScript.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kSecret[] = "API_KEY=s3cret\r\nflash SN=\"Serial Number: 1\"\r\n";

struct stat StatOf(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class PlantedLinksTest : public InTempFolder {
protected:
    static void SetUpTestSuite() { s_user = new SecondUser("links"); }
    static void TearDownTestSuite()
    {
        delete s_user;
        s_user = nullptr;
    }
    void SetUp() override
    {
        InTempFolder::SetUp();
        if (!s_user->Made()) {
            GTEST_SKIP() << "needs root, to make a second user with useradd";
        }
    }
    // A link owned by the second user, as one they made.
    static void TheirLink(const std::string& to, const std::string& name)
    {
        ASSERT_EQ(::symlink(to.c_str(), name.c_str()), 0);
        ASSERT_EQ(::lchown(name.c_str(), s_user->Uid(), s_user->Gid()), 0);
    }
    static SecondUser* s_user;
};

SecondUser* PlantedLinksTest::s_user = nullptr;

// Each link, read (CFile), replaced (CAtomicFile) and patched (read and replaced), as
// root: only root's own link reaches root's file; every other is a file error naming
// the link, and root's file keeps its bytes, owner and mode.
TEST_F(PlantedLinksTest, OnlyTheProcessUsersOwnLinksAreFollowed)
{
    // root/secret: a root-only file in a root-only folder.
    ASSERT_EQ(::mkdir("root", 0700), 0);
    const std::string secret = Folder() + "/root/secret";
    ASSERT_EQ(::symlink(secret.c_str(), "own"), 0);
    TheirLink(secret, "theirs");
    ASSERT_EQ(::symlink("root/absent", "own-dangling"), 0);
    TheirLink("root/absent", "theirs-dangling");
    ASSERT_EQ(::symlink("theirs", "own-to-theirs"), 0);  // root's link, through theirs
    TheirLink("root", "their-folder");
    ASSERT_EQ(::symlink("their-folder/secret", "own-through-their-folder"), 0);

    enum Operation { read, replace, patch };
    const struct {
        const char* name;
        CFileException::Cause cause;  // none: followed to root/secret
    } cases[] = {
        {"own", CFileException::none},
        {"theirs", CFileException::accessDenied},
        {"own-dangling", CFileException::fileNotFound},
        {"theirs-dangling", CFileException::accessDenied},
        {"own-to-theirs", CFileException::accessDenied},
        {"own-through-their-folder", CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        for (Operation operation : {read, replace, patch}) {
            SCOPED_TRACE(std::string(c.name) + ", operation " + std::to_string(operation));
            WriteFileBytes(secret, kSecret);
            ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
            const struct stat before = StatOf(secret);
            std::string got;
            CFileException::Cause cause = CFileException::none;
            try {
                if (operation == read) {
                    CFile file(c.name, CFile::modeRead);
                    got.resize(64);
                    got.resize(file.Read(got.data(), got.size()));
                } else if (operation == replace) {
                    CAtomicFile file(c.name);
                    file.Write("BM", 2);
                    file.Commit(false);
                } else {
                    PatchSerialScript("2", c.name);
                }
            } catch (const CFileException& e) {
                cause = e.m_cause;
                EXPECT_STREQ(e.m_strFileName.GetString(), c.name);
                EXPECT_EQ(std::string(e.GetErrorMessage().GetString()).rfind(c.name, 0), 0u);
            }
            EXPECT_EQ(cause, c.cause);
            const std::string after = ReadFileBytes(secret);
            if (c.cause != CFileException::none) {
                EXPECT_EQ(after, kSecret);
            } else if (operation == read) {
                EXPECT_EQ(got, kSecret);
            } else {
                EXPECT_EQ(after, operation == replace
                                     ? "BM"
                                     : "API_KEY=s3cret\r\nflash SN=\"Serial Number: 2\"\r\n");
                EXPECT_TRUE(S_ISLNK(StatOf(c.name).st_mode)) << "the link stays a link";
            }
            const struct stat now = StatOf(secret);
            EXPECT_EQ(now.st_uid, before.st_uid);
            EXPECT_EQ(now.st_mode, before.st_mode);
            // No temporary file left anywhere.
            EXPECT_EQ(ListFolder(Folder() + "/root"), std::vector<std::string>{"secret"});
            EXPECT_EQ(ListFolder(Folder()).size(), 8u);
        }
    }
}

// The other user flips FlashSerialNumber.cmd, in a folder of theirs, between a script of
// their own and a link to a root file elsewhere, as fast as they can for 20 seconds,
// while root patches it in a loop. Root patches the user's script or refuses; the root
// file never changes: not its bytes, owner, mode or inode.
TEST_F(PlantedLinksTest, AFlippedNameNeverLeadsAPatchOutside)
{
    ASSERT_EQ(::mkdir("root", 0700), 0);
    const std::string outside = Folder() + "/root/crontab";
    WriteFileBytes(outside, kSecret);
    ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
    const struct stat before = StatOf(outside);
    ASSERT_EQ(::mkdir("station", 0755), 0);
    ASSERT_EQ(::chown("station", s_user->Uid(), s_user->Gid()), 0);
    const std::string script = Folder() + "/station/FlashSerialNumber.cmd";

    constexpr auto kRun = std::chrono::seconds(20);
    const pid_t flipper = ::fork();
    ASSERT_GE(flipper, 0);
    if (flipper == 0) {
        if (!s_user->Become())
            ::_exit(2);
        const std::string mine = Folder() + "/station/mine";
        const std::string link = Folder() + "/station/link";
        const std::string body = "flash SN=\"Serial Number: 0\"\r\n";
        // Until the parent ends it (or an hour, should it die first).
        ::alarm(3600);
        for (;;) {
            const int fd = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                static_cast<void>(::write(fd, body.data(), body.size()));
                ::close(fd);
                static_cast<void>(::rename(mine.c_str(), script.c_str()));
            }
            if (::symlink(outside.c_str(), link.c_str()) == 0)
                static_cast<void>(::rename(link.c_str(), script.c_str()));
        }
    }

    int patched = 0;
    int refused = 0;
    const auto end = std::chrono::steady_clock::now() + kRun;
    for (unsigned n = 0; std::chrono::steady_clock::now() < end; ++n) {
        try {
            PatchSerialScript(std::to_string(n % 1000 + 100).c_str(),
                              "station/FlashSerialNumber.cmd");
            ++patched;
        } catch (const CFileException& e) {
            ++refused;
            EXPECT_STREQ(e.m_strFileName.GetString(), "station/FlashSerialNumber.cmd");
        }
        if (HasFailure())
            break;
    }
    ::kill(flipper, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(flipper, &status, 0), flipper);
    EXPECT_TRUE(WIFSIGNALED(status))
        << "the flipper stopped by itself: exit " << WEXITSTATUS(status);

    EXPECT_EQ(ReadFileBytes(outside), kSecret);
    const struct stat after = StatOf(outside);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ListFolder(Folder() + "/root"), std::vector<std::string>{"crontab"});
    // Both ways were met: the race ran.
    EXPECT_GT(patched, 0);
    EXPECT_GT(refused, 0);
    std::printf("%d patches of the user's script, %d refused\n", patched, refused);
}

}  // namespace

#endif
