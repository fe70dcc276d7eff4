// From the check to the restarted program: a signed release is downloaded, the close starts
// `update`, and the new executable runs once the old program has let go of its lock.

#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "FakeUpdateUi.h"
#include "HttpTestServer.h"
#include "profile/ProfileFile.h"
#include "selfupdate/RunningLock.h"
#include "selfupdate/Signature.h"
#include "selfupdate/SwapperLaunch.h"
#include "selfupdate/UpdateController.h"
#include "selfupdate/UpdatePaths.h"
#include "selfupdate/UpdateSettings.h"

using namespace ornivel;

namespace {

constexpr int kWaitMs = 30000;

const QByteArray kOldProgram = "#!/bin/sh\necho old > \"$(dirname \"$0\")/started\"\n";
const QByteArray kNewProgram = "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n";

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
        running_ = std::make_unique<RunningLock>(exe_);
        ASSERT_TRUE(running_->IsHeld());
        controller_ = std::make_unique<UpdateController>(ui_, exe_, settings.Path());
        ui_.downloadAnswers = {true};
        ui_.applyAnswers = {true};
    }

    void ServeSignature(const QByteArray& signature) {
        server_.Serve(QString::fromLatin1(kSignatureFilePath), {200, signature});
    }
    void RunCheck() {
        QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
        controller_->StartUpdateCheck();
        ASSERT_TRUE(finished.wait(kWaitMs));
    }

    QTemporaryDir root_;
    QString folder_, exe_;
    SigningKeyPair keys_;
    HttpTestServer server_;
    FakeUpdateUi ui_;
    std::unique_ptr<RunningLock> running_;
    std::unique_ptr<UpdateController> controller_;
};

TEST_F(EndToEndTest, SignedReleaseReplacesTheProgramAfterItEnds) {
    ServeSignature(SignDetached(kNewProgram, keys_.secretKey));
    RunCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui_.mainWindowClosed == 1; }, kWaitMs));
    // The shell's close: start `update` when a download is ready, then the process ends.
    ASSERT_TRUE(controller_->UpdateReady());
    ASSERT_TRUE(StartSwapper(exe_));
    controller_.reset();
    running_.reset();

    const QString started = folder_ + QStringLiteral("/started");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(started) == "new\n"; }, kWaitMs));
    EXPECT_EQ(ReadAll(exe_), kNewProgram);
    EXPECT_FALSE(QFile::exists(DownloadFilePath(exe_)));
    EXPECT_TRUE(QFile::permissions(exe_) & QFileDevice::ExeOwner);
}

TEST_F(EndToEndTest, BadSignatureLeavesNothingToApply) {
    QByteArray signature = SignDetached(kNewProgram, keys_.secretKey);
    signature[0] = char(signature[0] ^ 0x80);
    ServeSignature(signature);
    RunCheck();
    EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
    EXPECT_FALSE(controller_->UpdateReady());
    EXPECT_FALSE(QFile::exists(DownloadFilePath(exe_)));
    running_.reset();
    // Even run by hand, `update` finds nothing to put in place.
    EXPECT_EQ(QProcess::execute(SwapperPath(exe_), {exe_}), 0);
    EXPECT_EQ(ReadAll(exe_), kOldProgram);
    EXPECT_EQ(ui_.applyQuestions, 0);
}

} // namespace
