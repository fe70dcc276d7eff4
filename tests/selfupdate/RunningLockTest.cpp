// The lock every running copy of the program holds, so that the update waits for them all, and
// which programs the update may replace at all.

#include "selfupdate/RunningLock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "selfupdate/UpdatePaths.h"

using namespace ornivel;

namespace {

// True when another open of path can take an exclusive flock right now.
bool CanLockExclusively(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

TEST(RunningLockTest, HeldWhileAnyCopyRuns) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("ornivel"));
    const QString lockFile = RunningLockPath(exe);
    {
        RunningLock first(exe);
        RunningLock second(exe);
        EXPECT_TRUE(first.IsHeld());
        EXPECT_TRUE(second.IsHeld());
        EXPECT_FALSE(CanLockExclusively(lockFile));
    }
    EXPECT_TRUE(CanLockExclusively(lockFile));
}

TEST(RunningLockTest, UnwritableFolderRunsWithoutLock) {
    RunningLock lock(QStringLiteral("/nonexistent-folder/ornivel"));
    EXPECT_FALSE(lock.IsHeld());
}

TEST(RunningLockTest, PlantedLinkIsNotFollowed) {
    QTemporaryDir dir, elsewhere;
    const QString exe = dir.filePath(QStringLiteral("ornivel"));
    const QString absent = elsewhere.filePath(QStringLiteral("created-through-link"));
    ASSERT_TRUE(QFile::link(absent, RunningLockPath(exe)));
    RunningLock lock(exe);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(QFile::exists(absent));
}

TEST(ProgramCanBeReplaced, OnlyInAWritableFolderOfItsOwn) {
    QTemporaryDir dir;
    EXPECT_TRUE(ProgramCanBeReplaced(dir.filePath(QStringLiteral("ornivel"))));
    EXPECT_FALSE(ProgramCanBeReplaced(QStringLiteral("/nonexistent-folder/ornivel")));
    // The installed program folder belongs to the system's packages, even for the superuser who
    // may write it.
    EXPECT_FALSE(ProgramCanBeReplaced(QStringLiteral(ORNIVEL_INSTALL_BINDIR "/ornivel")));
    EXPECT_FALSE(ProgramCanBeReplaced(QStringLiteral(ORNIVEL_INSTALL_BINDIR "/../bin/ornivel")));
}

TEST(ProgramCanBeReplaced, NotInAReadOnlyFolder) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any folder";
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(ProgramCanBeReplaced(dir.filePath(QStringLiteral("ornivel"))));
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
