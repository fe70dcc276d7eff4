// The update check against a loopback HTTP server: what is asked, shown and left on disk.

#include <memory>

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "FakeUpdateUi.h"
#include "HttpTestServer.h"
#include "profile/ProfileFile.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdateController.h"
#include "selfupdate/UpdateSettings.h"

using namespace ornivel;
using Framing = HttpTestServer::Framing;

namespace {

// The upper bound of each wait in milliseconds. The waits return as soon as their condition holds,
// so a passing test does not spend it.
constexpr int kWaitMs = 20000;

QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A file that cannot be opened reads as empty, so comparing the result with a non-empty release
// also fails when the file is missing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Joins a controller to a loopback server, a fake user interface and a temporary folder that
// stands for the install folder. Tests change what the server offers, queue the answers to the
// questions, run a check, and then look at the counters, the request log and the folder.
class UpdateCheckTest : public ::testing::Test {
protected:
    // Arranges the successful case: a newer version, and a 200 KiB release with a valid signature.
    // A test then spoils the one thing it is about. The settings file may still be rewritten after
    // the controller is made, since the tests that do so expect the next check to obey it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        exePath_ = dir_.filePath(QStringLiteral("Ornivel.exe"));
        downloadPath_ = dir_.filePath(QStringLiteral("Ornivel.upd"));
        keys_ = GenerateSigningKeyPair();
        ProfileFile settings(dir_.filePath(QStringLiteral("Ornivel.ini")));
        settings.WriteString(kUpdateSection, kBaseUrlKey, server_.BaseUrl() + u'/');
        settings.WriteString(kUpdateSection, kPublicKeyKey, EncodeKey(keys_.publicKey));
        OfferVersion("109");
        OfferRelease(RandomBytes(200 * 1024));
        controller_ = std::make_unique<UpdateController>(ui_, exePath_, settings.Path());
    }
    // Ends the controller while the server, the fake interface and the folder still exist. A test
    // that has already reset it loses nothing, as resetting an empty pointer does nothing.
    void TearDown() override { controller_.reset(); }

    // Replaces the answer set earlier for the same path, which is how a test overrides the 109
    // from SetUp().
    void OfferVersion(const QByteArray& body, int status = 200) {
        server_.Serve(QString::fromLatin1(kVersionFilePath), {status, body});
    }
    // Serves the release signed with the test's key, framed as given.
    void OfferRelease(const QByteArray& release, HttpTestServer::Response how = {}) {
        // The whole release is signed whatever the framing does to it on the wire, so an answer
        // that breaks off comes with a signature that would fit the full file. A body given in how
        // is overwritten.
        release_ = release;
        how.body = release;
        server_.Serve(QString::fromLatin1(kExecutableFilePath), how);
        server_.Serve(QString::fromLatin1(kSignatureFilePath),
                      {200, SignDetached(release, keys_.secretKey)});
    }
    void ServeSignature(const QByteArray& signature) {
        server_.Serve(QString::fromLatin1(kSignatureFilePath), {200, signature});
    }

    // Starts one check and waits until its thread has ended.
    void RunCheck() {
        // The spy is connected before the check starts, so the signal cannot slip by. Its wait
        // runs the event loop, which the server on this thread needs in order to answer.
        QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
        controller_->StartUpdateCheck();
        ASSERT_TRUE(finished.wait(kWaitMs));
    }
    int ExecutableRequests() const {
        return int(server_.Requests().count(QString::fromLatin1(kExecutableFilePath)));
    }
    void ExpectReadyAndAsked() {
        // The question about applying may come after the check's thread has ended, hence the wait.
        // The counter is never reset here, so in a test that has already been asked once the wait
        // returns at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui_.applyQuestions > 0; }, kWaitMs));
        EXPECT_TRUE(controller_->UpdateReady());
        EXPECT_EQ(ReadAll(downloadPath_), release_);
        EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
        EXPECT_FALSE(controller_->IsTimerProgressActive());
    }
    void ExpectFailedAndClean() {
        EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
        EXPECT_FALSE(controller_->UpdateReady());
        EXPECT_FALSE(controller_->UpdateDownloading());
        EXPECT_FALSE(QFile::exists(downloadPath_));
        // Ticks the timer by hand: were the failed download still pending, this tick would ask
        // about it and raise the count.
        const int asked = ui_.applyQuestions;
        controller_->TimerProgressTimer();
        EXPECT_EQ(ui_.applyQuestions, asked);
    }

    // Members are destroyed from last to first, so the controller goes before the interface and
    // server it works with, and the folder goes last.
    QTemporaryDir dir_;
    QString exePath_, downloadPath_;
    SigningKeyPair keys_;
    QByteArray release_;
    HttpTestServer server_;
    FakeUpdateUi ui_;
    std::unique_ptr<UpdateController> controller_;
};

// A version file that offers nothing newer, or cannot be read, shows nothing at all.
struct SilentCase {
    const char* name;
    QByteArray versionFile;
    int status;
};

class SilentCheckTest : public UpdateCheckTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentCheckTest, AsksNothingAndDownloadsNothing) {
    OfferVersion(GetParam().versionFile, GetParam().status);
    RunCheck();
    // One tick by hand brings out a question that would otherwise come after the test had looked.
    controller_->TimerProgressTimer();
    EXPECT_EQ(ui_.downloadQuestions, 0);
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_TRUE(ui_.captions.isEmpty());
    EXPECT_EQ(ExecutableRequests(), 0);
    EXPECT_FALSE(QFile::exists(downloadPath_));
    EXPECT_FALSE(controller_->UpdateReady());
}

// The running program counts as 108 here. "EmptyFirstLine" has a newer number on its second line,
// which must not be found; 4294967297 is 2^32 + 1 and does not fit in 32 bits; the last two carry
// a newer 109, so their status alone must silence them.
INSTANTIATE_TEST_SUITE_P(
    VersionFiles, SilentCheckTest,
    ::testing::Values(SilentCase{"Same", "108\r\n", 200}, SilentCase{"Older", "107", 200},
                      SilentCase{"Negative", "-109", 200}, SilentCase{"Empty", "", 200},
                      SilentCase{"EmptyFirstLine", "\r\n109\r\n", 200},
                      SilentCase{"Text", "new version", 200},
                      SilentCase{"TooBig", "4294967297", 200}, SilentCase{"Missing", "109", 404},
                      SilentCase{"ServerError", "109", 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, NewerVersionAskedAndNoDownloadsNothing) {
    // A leading $ marks a hexadecimal number: 6D is 6 * 16 + 13 = 109, one above 108. The text
    // after the first line has no effect.
    OfferVersion("$6D\r\nignored");
    ui_.downloadAnswers = {false};
    RunCheck();
    EXPECT_EQ(ui_.downloadQuestions, 1);
    EXPECT_EQ(ui_.titles, QStringList{QString::fromUtf16(kUpdateTitle)});
    EXPECT_EQ(ExecutableRequests(), 0);
    EXPECT_FALSE(QFile::exists(downloadPath_));
    EXPECT_TRUE(ui_.messages.isEmpty());
    controller_->TimerProgressTimer();
    EXPECT_EQ(ui_.applyQuestions, 0);
    EXPECT_FALSE(controller_->UpdateReady());
}

TEST_F(UpdateCheckTest, ServerWithoutBaseUrlSchemeIsSilent) {
    // Rewritten after SetUp() has made the controller. The empty request log below shows that the
    // address was refused before anything was sent.
    ProfileFile(dir_.filePath(QStringLiteral("Ornivel.ini")))
        .WriteString(kUpdateSection, kBaseUrlKey, QStringLiteral("file:///etc"));
    RunCheck();
    EXPECT_EQ(ui_.downloadQuestions, 0);
    EXPECT_TRUE(server_.Requests().isEmpty());
}

// A download that does not end with a file signed by the configured key is reported, deleted
// and never offered for applying.
struct RejectedCase {
    const char* name;
    HttpTestServer::Response how = {};
    enum Signature { Valid, Flipped, OtherKey, Missing, Truncated } signature = Valid;
    const char* publicKeySetting = nullptr; // nullptr: the test's key
};

class RejectedDownloadTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedDownloadTest, ReportsFailureAndLeavesNothingToApply) {
    const RejectedCase& c = GetParam();
    // Serves the same bytes again with the case's framing. This also sets a valid signature, so
    // the case's own must be served after it.
    OfferRelease(release_, c.how);
    QByteArray signature = SignDetached(release_, keys_.secretKey);
    switch (c.signature) {
    case RejectedCase::Valid:
        break;
    case RejectedCase::Flipped:
        // Flips a single bit and keeps the length, so the refusal has to come from the
        // verification and not from a size check.
        signature[10] = char(signature[10] ^ 0x01);
        break;
    case RejectedCase::OtherKey:
        // A sound signature over the right bytes, made with a key that is not the one in the
        // settings.
        signature = SignDetached(release_, GenerateSigningKeyPair().secretKey);
        break;
    case RejectedCase::Missing:
        signature.clear();
        break;
    case RejectedCase::Truncated:
        signature.chop(1);
        break;
    }
    // A missing signature is a 404 answer here, not an empty file with status 200.
    if (c.signature == RejectedCase::Missing)
        server_.Serve(QString::fromLatin1(kSignatureFilePath), {404, {}});
    else
        ServeSignature(signature);
    if (c.publicKeySetting)
        ProfileFile(dir_.filePath(QStringLiteral("Ornivel.ini")))
            .WriteString(kUpdateSection, kPublicKeyKey, QString::fromLatin1(c.publicKeySetting));
    ui_.downloadAnswers = {true};
    RunCheck();
    // The client may send the request once more when the connection drops before any answer.
    EXPECT_GE(ExecutableRequests(), 1);
    ExpectFailedAndClean();
}

// Kept at namespace scope because the case below stores a bare pointer to its characters. It is
// valid Base64, unlike the "not a key" case, so it gets past decoding.
const QByteArray kOtherPublicKey = QByteArray(32, 'k').toBase64();

// The release is 204800 bytes, so a break after 100 * 1024 leaves half of what Content-Length
// announced, or a chunked body without its end. "NotFound" still sends the full release with a
// matching signature, because OfferRelease() fills in the body, so the status alone must reject
// it.
INSTANTIATE_TEST_SUITE_P(
    Downloads, RejectedDownloadTest,
    ::testing::Values(
        RejectedCase{"BreaksOffHalfway", {200, {}, Framing::ContentLength, 100 * 1024}},
        RejectedCase{"ChunkedBreaksOff", {200, {}, Framing::Chunked, 100 * 1024}},
        RejectedCase{"NotFound", {404}},
        RejectedCase{"FlippedSignature", {}, RejectedCase::Flipped},
        RejectedCase{"SignedByOtherKey", {}, RejectedCase::OtherKey},
        RejectedCase{"NoSignature", {}, RejectedCase::Missing},
        RejectedCase{"ShortSignature", {}, RejectedCase::Truncated},
        RejectedCase{"PublicKeyOfSomeoneElse", {}, RejectedCase::Valid, kOtherPublicKey.data()},
        RejectedCase{"PublicKeyNotBase64", {}, RejectedCase::Valid, "not a key"}),
    [](const auto& info) { return std::string(info.param.name); });

// The progress window while the body arrives: the server holds the second half back until the
// window has shown the first half.
struct ProgressCase {
    const char* name;
    Framing framing;
    int maximum;        // the bar's range: the size, or 0 when none was sent
    int halfwayPercent; // shown while the second half is held back
};

// The percentages of "Выполнено N %" labels, -1 for a label of another form.
QList<int> Percentages(const QStringList& labels) {
    QList<int> out;
    for (const QString& label : labels) {
        bool ok = false;
        // The prefix is 10 characters and the suffix 2, hence size - 12: "Выполнено 50 %" has 14,
        // which leaves the 2 characters "50".
        const int n = label.startsWith(QStringLiteral("Выполнено ")) && label.endsWith(u" %")
                          ? label.mid(10, label.size() - 12).toInt(&ok)
                          : -1;
        out << (ok ? n : -1);
    }
    return out;
}

class DownloadProgressTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(DownloadProgressTest, ShowsProgressThenAsksToApply) {
    const ProgressCase& c = GetParam();
    const QString halfway = QStringLiteral("Выполнено %1 %").arg(c.halfwayPercent);
    // Breaks nowhere (-1) and pauses after 500 of 1000 bytes, which is 50 % when the size is
    // known. RunCheck() cannot be used, as the test has to act in the middle of the check.
    OfferRelease(RandomBytes(1000), {200, {}, c.framing, -1, 500});
    ui_.downloadAnswers = {true};
    ui_.applyAnswers = {false};
    QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
    controller_->StartUpdateCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui_.progressVisible && ui_.labels.contains(halfway); },
                                kWaitMs))
        << ui_.labels.join(u',').toStdString();
    EXPECT_TRUE(controller_->UpdateDownloading());
    EXPECT_FALSE(controller_->UpdateReady());
    EXPECT_EQ(ui_.captions, QStringList{QString::fromUtf16(kUpdateTitle)});
    server_.Resume();
    ASSERT_TRUE(finished.wait(kWaitMs));
    ExpectReadyAndAsked();
    EXPECT_FALSE(ui_.progressVisible);
    EXPECT_EQ(ui_.progressClosed, 1);
    EXPECT_EQ(ui_.mainWindowClosed, 0);
    int previous = 0;
    // Starting from 0 also catches a label of another form, which counts as -1. Without a known
    // size the upper limit is 0, so each label has to say 0 %.
    for (const int percent : Percentages(ui_.labels)) {
        EXPECT_GE(percent, previous);
        EXPECT_LE(percent, c.maximum > 0 ? 100 : 0);
        previous = percent;
    }
    // With an unknown size both the range and the position must be 0.
    for (const auto& [maximum, position] : ui_.bars) {
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_LE(position, maximum);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Framings, DownloadProgressTest,
    ::testing::Values(ProgressCase{"SizeKnown", Framing::ContentLength, 1000, 50},
                      ProgressCase{"NoSizeChunked", Framing::Chunked, 0, 0},
                      ProgressCase{"NoSizeUntilClose", Framing::CloseDelimited, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, ApplyNowClosesTheMainWindow) {
    ui_.downloadAnswers = {true};
    ui_.applyAnswers = {true};
    RunCheck();
    ExpectReadyAndAsked();
    EXPECT_EQ(ui_.mainWindowClosed, 1);
}

TEST_F(UpdateCheckTest, LaterCheckAnsweredNoKeepsTheReadyDownload) {
    ui_.downloadAnswers = {true, false};
    RunCheck();
    ExpectReadyAndAsked();
    RunCheck();
    EXPECT_EQ(ui_.downloadQuestions, 2);
    // Still the one request of the first check: the second was answered No before it asked for the
    // file.
    EXPECT_EQ(ExecutableRequests(), 1);
    EXPECT_TRUE(controller_->UpdateReady());
    EXPECT_EQ(ReadAll(downloadPath_), release_);
    EXPECT_TRUE(ui_.messages.isEmpty());
}

TEST_F(UpdateCheckTest, LaterCheckThatFailsClearsReady) {
    ui_.downloadAnswers = {true, true};
    RunCheck();
    ExpectReadyAndAsked();
    // Breaks off after 1000 of 4096 bytes. The earlier download must be gone as well, since the
    // helper below expects no file at the download path.
    OfferRelease(RandomBytes(4096), {200, {}, Framing::ContentLength, 1000});
    RunCheck();
    ExpectFailedAndClean();
}

TEST_F(UpdateCheckTest, SecondCheckCannotTakeTheFileBeingDownloaded) {
    OfferRelease(release_, {200, {}, Framing::ContentLength, -1, 1000});
    ui_.downloadAnswers = {true, true};
    QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
    controller_->StartUpdateCheck();
    // Once the server holds back the rest, the first check is sure to be in the middle of its
    // download.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.IsPaused(); }, kWaitMs));
    controller_->StartUpdateCheck();
    // The first signal comes from the second check, since the first one is stuck until Resume().
    // It failed although its question was answered Yes, and the request count shows that it never
    // asked for the file.
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
    EXPECT_EQ(ExecutableRequests(), 1);
    server_.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, kWaitMs));
    // The second check's message was expected; it is cleared because the helper demands an empty
    // list.
    ui_.messages.clear();
    ExpectReadyAndAsked();
}

TEST_F(UpdateCheckTest, ClosingDuringADownloadCancelsItWithoutAMessage) {
    OfferRelease(release_, {200, {}, Framing::ContentLength, -1, 1000});
    ui_.downloadAnswers = {true};
    controller_->StartUpdateCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.IsPaused(); }, kWaitMs));
    controller_.reset();
    // Delivers events still queued for this thread, so a message posted during the shutdown would
    // be seen by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(downloadPath_));
}

} // namespace
