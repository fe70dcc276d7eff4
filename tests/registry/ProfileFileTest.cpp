/*
 * Drives a ProfileFile over a real ini file in a temporary folder and compares the bytes on disk,
 * line ends included, so a write that touches more than its own key shows up. Tests put raw text
 * down with Put, go through the profile, then read the file back with Bytes, which bypasses the
 * class under test. The failure cases take away the write rights, the folder or the room for the
 * new text, and expect the old content to stay. The last test writes from a forked child, because
 * one of its cases kills the writer.
 */
#include "registry/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ornivel;

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    QByteArray Bytes() const { return ornivel::test::ReadFileBytes(path); }
    void Put(const QByteArray& bytes) { ASSERT_TRUE(ornivel::test::WriteFileBytes(path, bytes)); }

    // Members are initialised in the order they are declared, so dir must come before path and
    // path before profile.
    QTemporaryDir dir;
    QString path = dir.filePath("ornivel.ini");
    ProfileFile profile{path};
};

} // namespace

TEST_F(ProfileFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    EXPECT_EQ(profile.ReadString("Param1", "ComPort", "none"), QStringLiteral("none"));
    EXPECT_EQ(profile.ReadInteger("Param1", "t1", 100), 100);
    EXPECT_FALSE(QFile::exists(path));
    profile.WriteInteger("Param1", "t1", 7);
    EXPECT_EQ(Bytes(), QByteArray("[Param1]\r\nt1=7\r\n"));
}

TEST_F(ProfileFileTest, ReadsIntegersAndBooleansWithDefaultsForJunk) {
    // Width=abc is no number, so the default 128 comes back, while $1 is read as hexadecimal 1.
    // The defaults passed for IsUseRadio and IsBlueTooth are the opposite of the stored values, so
    // a read that just returned its default would fail.
    Put("[TBL1]\r\nIsUseRadio=1\r\nWidth=abc\r\nType=$1\r\nIsBlueTooth=0\r\nIsVisibleb=x\r\n");
    EXPECT_TRUE(profile.ReadBool("TBL1", "IsUseRadio", false));
    EXPECT_FALSE(profile.ReadBool("TBL1", "IsBlueTooth", true));
    EXPECT_TRUE(profile.ReadBool("TBL1", "IsVisibleb", true));
    EXPECT_EQ(profile.ReadInteger("TBL1", "Width", 128), 128);
    EXPECT_EQ(profile.ReadInteger("TBL1", "Type", 0), 1);
}

TEST_F(ProfileFileTest, WritesChangeOneKeyAndKeepUnknownSections) {
    // Width stands in two sections, so the write has to find the key inside [TBL0]. The comment,
    // the blanks around "=" and the one after "baz" must survive byte for byte.
    const QByteArray before = "; written by hand\r\n[Custom]\r\nfoo = bar baz \r\n\r\n"
                              "[TBL0]\r\nName=A\r\nWidth=128\r\n[Windows]\r\nWidth=800\r\n";
    Put(before);
    profile.WriteInteger("TBL0", "Width", 96);
    EXPECT_EQ(Bytes(), QByteArray(before).replace("Width=128", "Width=96"));
    profile.EraseSection("TBL0");
    EXPECT_EQ(Bytes(), QByteArray("; written by hand\r\n[Custom]\r\nfoo = bar baz \r\n\r\n"
                                  "[Windows]\r\nWidth=800\r\n"));
}

TEST_F(ProfileFileTest, ReadOnlyFileRefusesTheWriteAndStaysWhole) {
    Put("[TBL0]\r\nName=A\r\n");
    // The folder stays writable, and POSIX lets a rename replace a read-only file there, so the
    // refusal has to come from the file's own rights.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        profile.WriteString("TBL0", "Name", "B");
        FAIL() << "write to a read-only file succeeded";
    } catch (const ProfileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\r\nName=A\r\n"));
}

TEST_F(ProfileFileTest, MissingFolderRefusesTheWriteWithTheFileName) {
    ProfileFile p(dir.filePath("no-such-folder/ornivel.ini"));
    try {
        p.WriteBool("Param1", "isUseRadio", true);
        FAIL() << "write into a missing folder succeeded";
    } catch (const ProfileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no-such-folder/ornivel.ini"));
    }
}

TEST_F(ProfileFileTest, ReadOnlyFolderRefusesTheWrite) {
    QTemporaryDir locked;
    const QString lockedPath = locked.filePath("ornivel.ini");
    // The execute right stays, so names inside the folder can still be looked up while creating a
    // file is refused.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    ProfileFile p(lockedPath);
    if (QFile(locked.filePath("probe")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_THROW(p.WriteString("TBL0", "Name", "B"), ProfileWriteError);
    EXPECT_FALSE(QFile::exists(lockedPath));
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProfileFileTest, NewFileIsForItsOwnerOnlyAndAnExistingOneKeepsItsRights) {
    profile.WriteString("TBL0", "PassBlueTooth", "80597");
    // Qt reports the current user's rights beside the owner's, so these four flags together mean
    // mode 0600.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    profile.WriteString("TBL0", "Name", "A");
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOther);
}

// A writer that dies or fails while the new text is going to disk must leave the old file whole:
// the child process writes with a file-size limit below the new text's size, so the kernel
// stops it in the middle of the write (SIGXFSZ), or refuses the write when the signal is ignored.
TEST_F(ProfileFileTest, WriterStoppedMidWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        bool ignoreSignal;
    };
    const Case cases[] = {{"KilledMidWrite", false}, {"RefusedMidWrite", true}};
    const QByteArray before = "[TBL0]\r\nName=A\r\nWidth=128\r\n";
    // The limit is the old text's 27 bytes, so over 4000 bytes of new text cannot fit.
    const QString longName(4000, u'x');
    constexpr int kRefusedExit = 3;
    for (const Case& c : cases) {
        Put(before);
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        // The size limit and the signal setting are made in the child, so the parent can still
        // write afterwards.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlim_t limit = rlim_t(before.size());
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            if (c.ignoreSignal)
                std::signal(SIGXFSZ, SIG_IGN);
            try {
                ProfileFile(path).WriteString("TBL0", "Name", longName);
            } catch (const ProfileWriteError&) {
                // _exit skips destructors; a normal exit path could let the child's copy of dir
                // delete the folder the parent is still using.
                _exit(kRefusedExit);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
        if (c.ignoreSignal) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kRefusedExit) << c.name;
            // A killed process cannot clean up after itself, so leftover files are checked for the
            // refused write alone.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore) << "temporary kept";
        } else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << c.name;
        EXPECT_EQ(Bytes(), before) << c.name;
        // Whatever the stopped writer left behind must not block the next write.
        profile.WriteString("TBL0", "Name", "B");
        EXPECT_EQ(profile.ReadString("TBL0", "Name", {}), QStringLiteral("B")) << c.name;
    }
}
