// From the check to the restarted program: a release matching its signed manifest is
// downloaded, the close starts `update`, and the new executable runs, with the old one's
// arguments, once every copy of the old program has let go of its lock.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "FakeUpdateUi.h"
#include "HttpTestServer.h"
#include "profile/ProfileFile.h"
#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/RunningLock.h"
#include "selfupdate/Signature.h"
#include "selfupdate/SwapperLaunch.h"
#include "selfupdate/UpdateController.h"
#include "selfupdate/UpdatePaths.h"
#include "selfupdate/UpdateSettings.h"
#include "support/FileBytes.h"
#include "support/ProgramEnvironment.h"

using namespace ornivel;

namespace {

using ornivel::test::ReadFileBytes;

constexpr int kWaitMs = 30000;

// Each program records which one it is and the arguments it was started with.
const QByteArray kOldProgram = "#!/bin/sh\nprintf 'old' > \"$(dirname \"$0\")/started\"\n";
const QByteArray kNewProgram =
    "#!/bin/sh\nprintf 'new' > \"$(dirname \"$0\")/started\"\n"
    "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n";

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("install dir")));
        folder_ = root_.filePath(QStringLiteral("install dir"));
        exe_ = folder_ + QStringLiteral("/ornivel");
        QFile exe(exe_);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write(kOldProgram);
        exe.close();
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORNIVEL_SWAPPER_PATH), SwapperPath(exe_)));

        keys_ = GenerateSigningKeyPair();
        ProfileFile settings(folder_ + QStringLiteral("/ornivel.ini"));
        settings.WriteString(kUpdateSection, kBaseUrlKey, server_.BaseUrl());
        settings.WriteString(kUpdateSection, kPublicKeyKey, EncodeKey(keys_.publicKey));
        server_.Serve(QString::fromLatin1(kVersionFilePath), {200, "109\r\n"});
        server_.Serve(QString::fromLatin1(kExecutableFilePath), {200, kNewProgram});
        const QByteArray manifest = FormatManifest(
            {QString::fromLatin1(kProductName), ThisPlatform(), 109, kNewProgram.size(),
             QCryptographicHash::hash(kNewProgram, QCryptographicHash::Sha256)});
        server_.Serve(QString::fromLatin1(kManifestFilePath), {200, manifest});
        server_.Serve(QString::fromLatin1(kManifestSignaturePath),
                      {200, SignDetached(manifest, keys_.secretKey)});
        running_ = std::make_unique<RunningLock>(exe_);
        ASSERT_TRUE(running_->IsHeld());
        controller_ = std::make_unique<UpdateController>(ui_, exe_, settings.Path());
        ui_.downloadAnswers = {true};
        ui_.applyAnswers = {true};
    }

    void RunCheck(UpdateController& controller) {
        QSignalSpy finished(&controller, &UpdateController::CheckFinished);
        controller.StartUpdateCheck(UpdateCheckKind::Manual);
        ASSERT_TRUE(finished.wait(kWaitMs));
    }
    void ExpectNewProgramStarted() {
        const QString started = folder_ + QStringLiteral("/started");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFileBytes(started) == "new"; }, kWaitMs));
        EXPECT_EQ(ReadFileBytes(exe_), kNewProgram);
        EXPECT_FALSE(QFile::exists(DownloadFilePath(exe_)));
        EXPECT_FALSE(QFile::exists(KeptManifestPath(exe_)));
        EXPECT_FALSE(QFile::exists(KeptOldProgramPath(exe_)));
        EXPECT_TRUE(QFile::permissions(exe_) & QFileDevice::ExeOwner);
    }

    QTemporaryDir root_;
    QString folder_, exe_;
    SigningKeyPair keys_;
    HttpTestServer server_;
    FakeUpdateUi ui_;
    std::unique_ptr<RunningLock> running_;
    std::unique_ptr<UpdateController> controller_;
};

TEST_F(EndToEndTest, NewProgramStartsWithTheOldOnesArguments) {
    RunCheck(*controller_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui_.mainWindowClosed == 1; }, kWaitMs));
    // The shell's close: start `update` when a download is ready, then the process ends.
    ASSERT_TRUE(controller_->UpdateReady());
    const QStringList arguments{QStringLiteral("--profile"), QStringLiteral("/sites/Касса 2"),
                                QStringLiteral("--demo"), QString(), QStringLiteral("a\"b")};
    ASSERT_TRUE(StartSwapper(exe_, arguments));
    controller_.reset();
    running_.reset();
    ExpectNewProgramStarted();
    const QString recorded = folder_ + QStringLiteral("/arguments");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(recorded); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ReadFileBytes(recorded) == "[--profile][/sites/Касса 2][--demo][][a\"b]"; },
        kWaitMs))
        << ReadFileBytes(recorded).toStdString();
}

// Copy A has a checked download and closes; its `update` waits for copy B, which starts a
// download of its own that breaks off. A's release is what gets installed.
TEST_F(EndToEndTest, SecondCopysBrokenDownloadNeverReachesTheSwap) {
    RunCheck(*controller_);
    ASSERT_TRUE(controller_->UpdateReady());
    std::optional<RunningLock> copyB(std::in_place, exe_);
    ASSERT_TRUE(copyB->IsHeld());
    ASSERT_TRUE(StartSwapper(exe_, {}));
    controller_.reset();
    running_.reset();

    FakeUpdateUi uiB;
    uiB.downloadAnswers = {true};
    UpdateController controllerB(uiB, exe_, folder_ + QStringLiteral("/ornivel.ini"));
    server_.Serve(QString::fromLatin1(kExecutableFilePath),
                  {200, kNewProgram, HttpTestServer::Framing::ContentLength, 20});
    RunCheck(controllerB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uiB.messages.isEmpty(); }, kWaitMs));
    EXPECT_EQ(uiB.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
    EXPECT_EQ(ReadFileBytes(exe_), kOldProgram);
    EXPECT_EQ(ReadFileBytes(DownloadFilePath(exe_)), kNewProgram);
    // Copy B ends, and with it its lock: the waiting `update` swaps in A's download.
    copyB.reset();
    ExpectNewProgramStarted();
}

TEST_F(EndToEndTest, ForeignDownloadFileIsNeverSwappedIn) {
    RunCheck(*controller_);
    ASSERT_TRUE(controller_->UpdateReady());
    // Something else than the checked release lands in the download file after the check.
    ASSERT_TRUE(test::WriteFileBytes(DownloadFilePath(exe_), kNewProgram.left(20)));
    controller_.reset();
    running_.reset();
    QProcess update;
    update.setProcessEnvironment(test::ProgramEnvironment());
    update.start(SwapperPath(exe_), {exe_});
    ASSERT_TRUE(update.waitForFinished(kWaitMs));
    EXPECT_EQ(update.exitCode(), 1);
    EXPECT_FALSE(update.readAllStandardError().isEmpty());
    EXPECT_EQ(ReadFileBytes(exe_), kOldProgram);
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("/started")));
}

} // namespace
