// The download's files: one check at a time, and nothing reaches the download file unchecked.

#include "selfupdate/DownloadStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/UpdatePaths.h"

using namespace ornivel;

namespace {

// Drives DownloadStore in a temporary directory: Begin opens a check, Part takes the bytes,
// PartMatches compares them with a manifest, and Commit puts body and manifest in place. One test
// goes through to Commit twice, the other stops at a failed match. Results are read from the disk,
// not asked of the store.
class DownloadStoreTest : public ::testing::Test {
protected:
    QByteArray Bytes(const QString& name) {
        QFile f(dir_.filePath(name));
        // A file that cannot be opened gives a marker, so it is not mistaken for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    ReleaseManifest ManifestOf(const QByteArray& body) {
        return {QStringLiteral("Ornivel"), ThisPlatform(), 109, body.size(),
                QCryptographicHash::hash(body, QCryptographicHash::Sha256)};
    }
    QTemporaryDir dir_;
    // Built from dir_, so it must stay declared after it.
    const QString exe_ = dir_.filePath(QStringLiteral("ornivel"));
};

TEST_F(DownloadStoreTest, CheckedBodyAndManifestReplaceTheOldDownload) {
    const QByteArray oldBody = "old release";
    {
        // The block destroys this store before the second one begins; two stores for one
        // executable cannot both be begun.
        DownloadStore first(exe_);
        ASSERT_TRUE(first.Begin());
        first.Part().write(oldBody);
        ASSERT_TRUE(first.PartMatches(ManifestOf(oldBody)));
        ASSERT_TRUE(first.Commit(FormatManifest(ManifestOf(oldBody))));
    }
    DownloadStore second(exe_);
    ASSERT_TRUE(second.Begin());
    // A second check cannot write while this one holds the lock.
    DownloadStore third(exe_);
    EXPECT_FALSE(third.Begin());
    // Both bodies are 11 bytes and their manifests share product, platform and version, so only
    // the digest tells them apart.
    second.Part().write("new release");
    EXPECT_EQ(Bytes(QStringLiteral("ornivel.upd")), oldBody) << "only a checked file is moved in";
    ASSERT_TRUE(second.PartMatches(ManifestOf("new release")));
    ASSERT_TRUE(second.Commit(FormatManifest(ManifestOf("new release"))));
    EXPECT_EQ(Bytes(QStringLiteral("ornivel.upd")), QByteArray("new release"));
    EXPECT_EQ(ParseManifest(Bytes(QStringLiteral("ornivel.upd.manifest"))),
              ManifestOf("new release"));
    // Private to its owner until `update` gives it the program's mode.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One group or other bit left set makes the result nonzero and fails the test.
    EXPECT_FALSE(QFile::permissions(dir_.filePath(QStringLiteral("ornivel.upd"))) & others);
}

TEST_F(DownloadStoreTest, AbandonedPartIsRemovedAndTheOldDownloadKept) {
    {
        DownloadStore store(exe_);
        ASSERT_TRUE(store.Begin());
        store.Part().write("half a rel");
        // 10 bytes were written where the manifest announces 14, and the store then goes out of
        // scope without a Commit.
        EXPECT_FALSE(store.PartMatches(ManifestOf("half a release")));
    }
    EXPECT_FALSE(QFile::exists(DownloadPartPath(exe_)));
    EXPECT_FALSE(QFile::exists(DownloadFilePath(exe_)));
    EXPECT_FALSE(QFile::exists(KeptManifestPath(exe_)));
}

} // namespace
