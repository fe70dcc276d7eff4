// Where the update keeps its files beside the program, and where it finds `update`.

#include "selfupdate/UpdatePaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// Expected paths are compared with those derived from the executable's path. The download, lock,
// manifest and old-program names are checked on paths under /opt/o that the tests never create.
// The path of `update` is checked in a real temporary folder, since it depends on what is there.
struct PathCase {
    const char* executable;
    const char* download;
};

class DownloadPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DownloadPathTest, ExtensionReplacedByUpd) {
    EXPECT_EQ(DownloadFilePath(QString::fromUtf8(GetParam().executable)),
              QString::fromUtf8(GetParam().download));
}

// Only what follows the last dot of the file name is replaced: my.prog.exe gives my.prog.upd. A
// dot in a folder (o.d) or at the start of the name (.hidden) begins no extension, so .upd is
// appended.
INSTANTIATE_TEST_SUITE_P(Paths, DownloadPathTest,
                         ::testing::Values(PathCase{"/opt/o/Ornivel.exe", "/opt/o/Ornivel.upd"},
                                           PathCase{"/opt/o/ornivel", "/opt/o/ornivel.upd"},
                                           PathCase{"/opt/o.d/ornivel", "/opt/o.d/ornivel.upd"},
                                           PathCase{"/opt/o/my.prog.exe", "/opt/o/my.prog.upd"},
                                           PathCase{"/opt/o/.hidden", "/opt/o/.hidden.upd"},
                                           PathCase{"/opt/dir with blank/Табло.exe",
                                                    "/opt/dir with blank/Табло.upd"}));

TEST(UpdatePaths, FilesBesideTheExecutable) {
    const QString exe = QStringLiteral("/opt/o/ornivel");
    // The running lock and the download lock are different files, so holding one does not hold the
    // other.
    EXPECT_EQ(RunningLockPath(exe), QStringLiteral("/opt/o/ornivel.lock"));
    EXPECT_EQ(KeptManifestPath(exe), QStringLiteral("/opt/o/ornivel.upd.manifest"));
    EXPECT_EQ(DownloadPartPath(exe), QStringLiteral("/opt/o/ornivel.upd.part"));
    EXPECT_EQ(DownloadLockPath(exe), QStringLiteral("/opt/o/ornivel.upd.lock"));
    EXPECT_EQ(KeptOldProgramPath(exe), QStringLiteral("/opt/o/ornivel.old"));
}

TEST(UpdatePaths, SwapperInThePrivateProgramFolderWhenInstalled) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    const QString exe = root.filePath(QStringLiteral("bin/ornivel"));
    // The build tree: `update` beside the executable.
    EXPECT_EQ(SwapperPath(exe), root.filePath(QStringLiteral("bin/update")));
    // The folder has to come first: QFile::open creates a missing file but not its folder.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("libexec/ornivel")));
    QFile installed(root.filePath(QStringLiteral("libexec/ornivel/update")));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    // An empty file is enough to change the answer for the same executable.
    installed.close();
    EXPECT_EQ(SwapperPath(exe), root.filePath(QStringLiteral("libexec/ornivel/update")));
}

} // namespace
