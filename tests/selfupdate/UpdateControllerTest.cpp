// The update check against a loopback HTTP server: what is asked, shown and left on disk.

#include "selfupdate/UpdateController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>

#include "FakeUpdateUi.h"
#include "HttpTestServer.h"
#include "profile/ProfileFile.h"
#include "selfupdate/HttpGet.h"
#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdateSettings.h"
#include "support/FileBytes.h"

using namespace ornivel;
using Framing = HttpTestServer::Framing;

namespace {

using ornivel::test::ReadFileBytes;

// Bounds each wait on the event loop, in milliseconds. A wait ends as soon as its condition holds,
// so the length costs time only when a test fails.
constexpr int kWaitMs = 20000;

// Fresh random content makes two releases of one test differ, so a file left from the first cannot
// pass for the second.
QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Describes a release as the maker would, for this platform. The default of 109 matches the
// version file that SetUp() serves, so the two agree unless a test makes them differ.
ReleaseManifest ManifestOf(const QByteArray& release, int version = 109) {
    // The digest from Qt's own hash, not from the code under test.
    return {QString::fromLatin1(kProductName), ThisPlatform(), version, release.size(),
            QCryptographicHash::hash(release, QCryptographicHash::Sha256)};
}

// Public, so the tables' arrangements can reach the server and the settings.
class UpdateCheckTest : public ::testing::Test {
public:
    // Arranges an update that would succeed: version 109 on offer, a 200 KiB release, and a
    // manifest signed with the key in the settings. Each test then changes the part it is about,
    // by serving another answer for the same path or by rewriting a setting.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        exePath_ = dir_.filePath(QStringLiteral("Ornivel.exe"));
        downloadPath_ = dir_.filePath(QStringLiteral("Ornivel.upd"));
        keys_ = GenerateSigningKeyPair();
        Settings().WriteString(kUpdateSection, kBaseUrlKey, server_.BaseUrl() + u'/');
        Settings().WriteString(kUpdateSection, kPublicKeyKey, EncodeKey(keys_.publicKey));
        OfferVersion("109");
        OfferRelease(RandomBytes(200 * 1024));
        MakeController();
    }
    // Stops the controller before the members it works with are destroyed. It may already be empty
    // when a test has closed it itself.
    void TearDown() override { controller_.reset(); }

    // Opens the settings file anew on each call, so that writes from the tables' arrangements go
    // to the same file the controller is given.
    ProfileFile Settings() const {
        return ProfileFile(dir_.filePath(QStringLiteral("Ornivel.ini")));
    }
    // Replaces a controller that already exists. A test calls it again after changing exePath_,
    // which is handed over only here, or to play the next start of the program.
    void MakeController() {
        controller_ = std::make_unique<UpdateController>(ui_, exePath_, Settings().Path());
    }
    void OfferVersion(const QByteArray& body, int status = 200) {
        server_.Serve(QString::fromLatin1(kVersionFilePath), {status, body});
    }
    // Serves the release, framed as given, with its manifest signed by the test's key.
    void OfferRelease(const QByteArray& release, HttpTestServer::Response how = {}) {
        // The manifest describes the full release even when how shortens, delays or mislabels the
        // body, so the download and its description disagree just where the test wants it. A body
        // given in how is overwritten.
        release_ = release;
        how.body = release;
        server_.Serve(QString::fromLatin1(kExecutableFilePath), how);
        ServeManifest(FormatManifest(ManifestOf(release)));
    }
    // Signs exactly the text it serves, so changed manifests still carry a valid signature and
    // have to be refused for their content. A null secretKey means the test's own key; another key
    // gives a signature that the configured public key does not match.
    void ServeManifest(const QByteArray& text, const QByteArray* secretKey = nullptr) {
        server_.Serve(QString::fromLatin1(kManifestFilePath), {200, text});
        server_.Serve(QString::fromLatin1(kManifestSignaturePath),
                      {200, SignDetached(text, secretKey ? *secretKey : keys_.secretKey)});
    }

    // Starts one check and waits until its thread has ended.
    void RunCheck(UpdateCheckKind kind = UpdateCheckKind::Manual) {
        // Connected before the start, so that the signal cannot be missed. The wait turns the
        // event loop on this thread, which also lets the server answer.
        QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
        controller_->StartUpdateCheck(kind);
        ASSERT_TRUE(finished.wait(kWaitMs));
        // A message is posted just before the thread ends: let it arrive.
        QCoreApplication::processEvents();
    }
    int ExecutableRequests() const {
        // Counts requests by exact path, so those for the version file and the manifest are not
        // included.
        return int(server_.Requests().count(QString::fromLatin1(kExecutableFilePath)));
    }
    // The files the update leaves beside the executable, the settings file aside.
    QStringList FilesBeside() const {
        // QDir::System is needed to list links whose target does not exist; without it a dangling
        // link left behind would go unnoticed.
        QStringList files = QDir(dir_.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
        files.removeAll(QStringLiteral("Ornivel.ini"));
        // The lock file may stay after a check, so it does not count as something left over.
        files.removeAll(QStringLiteral("Ornivel.upd.lock"));
        files.removeAll(QStringLiteral("Ornivel.ini.lock")); // the settings' transaction lock
        return files;
    }
    void ExpectReadyAndAsked() {
        // The question may come only after the check's thread has ended. The count grows over the
        // whole test, so after an earlier question this wait is over at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui_.applyQuestions > 0; }, kWaitMs));
        EXPECT_TRUE(controller_->UpdateReady());
        EXPECT_EQ(ReadFileBytes(downloadPath_), release_);
        EXPECT_EQ(
            ParseManifest(ReadFileBytes(dir_.filePath(QStringLiteral("Ornivel.upd.manifest")))),
            ManifestOf(release_));
        // Exactly the download and its manifest may remain. A forgotten .part file would make the
        // list longer and fail here.
        EXPECT_EQ(FilesBeside(), (QStringList{QStringLiteral("Ornivel.upd"),
                                              QStringLiteral("Ornivel.upd.manifest")}));
        EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
        EXPECT_FALSE(controller_->IsTimerProgressActive());
    }
    // For checks that start with no earlier download: it expects an empty folder. Where a first
    // download has to survive a failed second one, the test makes its own checks.
    void ExpectFailedAndClean() {
        EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
        EXPECT_FALSE(controller_->UpdateReady());
        EXPECT_FALSE(controller_->UpdateDownloading());
        EXPECT_EQ(FilesBeside(), QStringList());
        // A tick by hand must not raise the count. It would if the failed download were still
        // waiting to be offered.
        const int asked = ui_.applyQuestions;
        controller_->TimerProgressTimer();
        EXPECT_EQ(ui_.applyQuestions, asked);
    }

    // Destruction runs from the last member to the first: the controller ends before the interface
    // and the server, and the folder is removed at the end.
    QTemporaryDir dir_;
    QString exePath_, downloadPath_;
    SigningKeyPair keys_;
    QByteArray release_;
    HttpTestServer server_;
    FakeUpdateUi ui_;
    std::unique_ptr<UpdateController> controller_;
};

// Nothing to offer: the check at start-up shows nothing at all, the operator's own check says
// why, and neither downloads anything.
struct NothingCase {
    const char* name;
    // Runs inside the test, after SetUp(), because the server, the keys and the release do not
    // exist yet when the table is built.
    std::function<void(UpdateCheckTest&)> arrange;
    std::u16string answer; // what the operator's check shows (a message that starts so)
};

class NothingToOfferTest : public UpdateCheckTest,
                           public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToOfferTest, AutomaticIsSilentManualAnswers) {
    GetParam().arrange(*this);
    MakeController();
    // Both kinds face the same server and the same controller, one after the other. The messages
    // are cleared for each, so the manual check's one message is its own.
    for (const UpdateCheckKind kind : {UpdateCheckKind::Automatic, UpdateCheckKind::Manual}) {
        ui_.messages.clear();
        RunCheck(kind);
        // Brings forward a question the timer might still ask, so that the counts after the loop
        // are final.
        controller_->TimerProgressTimer();
        if (kind == UpdateCheckKind::Automatic) {
            EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(ui_.messages.size(), 1);
            EXPECT_TRUE(ui_.messages[0].startsWith(QString::fromStdU16String(GetParam().answer)))
                << ui_.messages[0].toStdString();
        }
    }
    // These totals cover both checks: neither got as far as asking, let alone downloading.
    EXPECT_EQ(ui_.downloadQuestions, 0);
    EXPECT_TRUE(ui_.captions.isEmpty());
    EXPECT_EQ(ExecutableRequests(), 0);
    EXPECT_EQ(FilesBeside(), QStringList());
    EXPECT_FALSE(controller_->UpdateReady());
}

// The expected beginnings of the operator's message. kUnavailable alone accepts whatever reason
// follows the prefix; the longer ones also pin the reason, so a release refused on other grounds
// fails the test.
const std::u16string kLatest = kLatestVersionMessage;
const std::u16string kUnavailable = kServerUnavailablePrefix;
const std::u16string kUnsigned = std::u16string(kServerUnavailablePrefix) +
                                 u"описание выпуска не подписано ключом производителя";
const std::u16string kOtherRelease =
    std::u16string(kServerUnavailablePrefix) + u"выпуск предназначен для";
const std::u16string kDamaged =
    std::u16string(kServerUnavailablePrefix) + u"описание выпуска повреждено";
const std::u16string kBadRedirect =
    std::u16string(kServerUnavailablePrefix) + u"недопустимое перенаправление";

// This and the next helpers return arrangements for the tables. They capture by value, because
// they run long after the call that made them has returned.
auto Version(QByteArray body, int status = 200) {
    return [=](UpdateCheckTest& t) { t.OfferVersion(body, status); };
}
// A manifest that differs from the release's own in one way, signed with the test's key.
auto Manifest(std::function<void(ReleaseManifest&)> change) {
    return [=](UpdateCheckTest& t) {
        // Built when the test runs, since the release is random and made anew by SetUp().
        ReleaseManifest m = ManifestOf(t.release_);
        change(m);
        t.ServeManifest(FormatManifest(m));
    };
}
// Changes the finished text instead of the fields, for manifests that FormatManifest() would not
// write. The changed text is what gets signed.
auto ManifestText(std::function<QByteArray(QByteArray)> change) {
    return [=](UpdateCheckTest& t) {
        t.ServeManifest(change(FormatManifest(ManifestOf(t.release_))));
    };
}
auto Setting(const char* key, QString value) {
    return [=](UpdateCheckTest& t) { t.Settings().WriteString(kUpdateSection, key, value); };
}
auto Redirect(QByteArray to) {
    return [=](UpdateCheckTest& t) {
        // An empty 302 answer for the version file, the first thing a check asks for; the two -1
        // mean no break and no pause.
        t.server_.Serve(QString::fromLatin1(kVersionFilePath),
                        {302, {}, Framing::ContentLength, -1, -1, to});
    };
}

// The running program counts as 108. Rows change one link of the chain each: version file,
// address, redirect, manifest, signature or key. Where the signature is valid, the refusal must
// come from the manifest's content: a signed 100 or 108 gives "latest" although the version file
// promises 109.
INSTANTIATE_TEST_SUITE_P(
    Offers, NothingToOfferTest,
    ::testing::Values(
        NothingCase{"SameVersion", Version("108\r\n"), kLatest},
        NothingCase{"OlderVersion", Version("107"), kLatest},
        NothingCase{"NegativeVersion", Version("-109"), kLatest},
        NothingCase{"EmptyVersionFile", Version(""), kUnavailable},
        NothingCase{"EmptyFirstLine", Version("\r\n109\r\n"), kUnavailable},
        NothingCase{"TextVersion", Version("new version"), kUnavailable},
        NothingCase{"VersionTooBig", Version("4294967297"), kUnavailable},
        NothingCase{"VersionFileMissing", Version("109", 404),
                    std::u16string(kServerUnavailablePrefix) + u"сервер ответил кодом 404"},
        NothingCase{"ServerError", Version("109", 500), kUnavailable},
        NothingCase{"NoServer", Setting(kBaseUrlKey, QStringLiteral("http://127.0.0.1:1")),
                    kUnavailable},
        NothingCase{"BaseUrlNotWeb", Setting(kBaseUrlKey, QStringLiteral("file:///etc")),
                    std::u16string(kServerUnavailablePrefix) + u"неверный адрес сервера"},
        NothingCase{"VersionRedirectedToFile", Redirect("file:///etc/passwd"), kBadRedirect},
        NothingCase{"VersionRedirectedToFtp", Redirect("ftp://127.0.0.1/Ornivel.ver"),
                    kBadRedirect},
        // The rejected releases: the version file promises more than the signed manifest holds.
        NothingCase{"OlderSignedRelease", Manifest([](ReleaseManifest& m) { m.version = 100; }),
                    kLatest},
        NothingCase{"SameSignedRelease", Manifest([](ReleaseManifest& m) { m.version = 108; }),
                    kLatest},
        NothingCase{"OtherPlatform", Manifest([](ReleaseManifest& m) {
                        m.platform = QStringLiteral("windows-x86_64");
                    }),
                    kOtherRelease},
        NothingCase{"OtherProduct",
                    Manifest([](ReleaseManifest& m) { m.product = QStringLiteral("update"); }),
                    kOtherRelease},
        NothingCase{"ManifestSignedWithOtherKey",
                    [](UpdateCheckTest& t) {
                        // The text is the genuine manifest, so the signature is the only thing
                        // wrong.
                        const QByteArray other = GenerateSigningKeyPair().secretKey;
                        t.ServeManifest(FormatManifest(ManifestOf(t.release_)), &other);
                    },
                    kUnsigned},
        NothingCase{"ManifestChangedAfterSigning",
                    [](UpdateCheckTest& t) {
                        // Signs and serves the genuine manifest first, then swaps the text alone
                        // for one that claims version 9999. The signature left on the server
                        // belongs to the old text.
                        t.ServeManifest(FormatManifest(ManifestOf(t.release_)));
                        t.server_.Serve(QString::fromLatin1(kManifestFilePath),
                                        {200, FormatManifest(ManifestOf(t.release_, 9999))});
                    },
                    kUnsigned},
        NothingCase{"ManifestSignatureMissing",
                    [](UpdateCheckTest& t) {
                        // The manifest itself is still there and genuine: without a signature to
                        // check it by, it must not be used.
                        t.server_.Serve(QString::fromLatin1(kManifestSignaturePath), {404});
                    },
                    kUnavailable},
        NothingCase{"ManifestMissing",
                    [](UpdateCheckTest& t) {
                        t.server_.Serve(QString::fromLatin1(kManifestFilePath), {404});
                    },
                    kUnavailable},
        NothingCase{"ReleaseOverTheCap",
                    Manifest([](ReleaseManifest& m) { m.size = kMaxReleaseBytes + 1; }), kDamaged},
        NothingCase{"EightGiBRelease",
                    Manifest([](ReleaseManifest& m) { m.size = qint64(8) << 30; }), kDamaged},
        NothingCase{"ManifestOverTheCap", ManifestText([](QByteArray m) {
                        // The padding alone is as long as the limit, so the whole is over it
                        // whatever the manifest's own length. The expected answer names the
                        // length, although the padded text is correctly signed.
                        return m + QByteArray(kMaxManifestBytes, '#');
                    }),
                    std::u16string(kServerUnavailablePrefix) + u"ответ сервера длиннее"},
        NothingCase{"ManifestWithUnknownKey",
                    ManifestText([](QByteArray m) { return m + "url=http://elsewhere\n"; }),
                    kDamaged},
        NothingCase{"PublicKeyEmpty", Setting(kPublicKeyKey, QString()), kBadKeyMessage},
        NothingCase{"PublicKeyNotBase64", Setting(kPublicKeyKey, QStringLiteral("not a key")),
                    kBadKeyMessage},
        NothingCase{"PublicKeyTooShort", Setting(kPublicKeyKey, QStringLiteral("AAAA")),
                    kBadKeyMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, BadKeyFetchesNothingAtAll) {
    // Changed after the controller was made, and still expected to count for the next check. The
    // empty request log shows that the key is examined before anything is fetched.
    Settings().WriteString(kUpdateSection, kPublicKeyKey, QString());
    RunCheck();
    EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kBadKeyMessage)});
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(UpdateCheckTest, SystemInstallReplacesNothingAndSaysWhy) {
    // A folder that does not exist stands for a place where the program cannot write. The path is
    // handed over at construction, so a new controller is needed.
    exePath_ = QStringLiteral("/nonexistent-ornivel-folder/ornivel");
    MakeController();
    RunCheck(UpdateCheckKind::Automatic);
    EXPECT_TRUE(ui_.messages.isEmpty());
    RunCheck(UpdateCheckKind::Manual);
    EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kSystemInstallMessage)});
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_FALSE(controller_->UpdateReady());
}

TEST_F(UpdateCheckTest, NewerVersionAskedAndNoDownloadsNothing) {
    // The number is hexadecimal: $6D is 6 * 16 + 13 = 109. The second line must be ignored.
    OfferVersion("$6D\r\nignored");
    ui_.downloadAnswers = {false};
    RunCheck();
    EXPECT_EQ(ui_.downloadQuestions, 1);
    EXPECT_EQ(ui_.titles, QStringList{QString::fromUtf16(kUpdateTitle)});
    EXPECT_EQ(ExecutableRequests(), 0);
    EXPECT_EQ(FilesBeside(), QStringList());
    EXPECT_TRUE(ui_.messages.isEmpty());
    // After a No nothing is pending, so a tick by hand must not lead to a question about applying.
    controller_->TimerProgressTimer();
    EXPECT_EQ(ui_.applyQuestions, 0);
    EXPECT_FALSE(controller_->UpdateReady());
}

// A download that does not match the signed manifest is reported, deleted and never offered
// for applying.
struct RejectedCase {
    const char* name;
    std::function<void(UpdateCheckTest&)> arrange;
};

class RejectedDownloadTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedDownloadTest, ReportsFailureAndLeavesNothingToApply) {
    GetParam().arrange(*this);
    ui_.downloadAnswers = {true};
    // Guards against a refusal that comes only because the transfer stalls: such a test would pass
    // its other checks, merely late.
    QElapsedTimer clock;
    clock.start();
    RunCheck();
    // Refused as soon as the fault shows, never after the stall limit.
    EXPECT_LT(clock.elapsed(), HttpGet::kTransferTimeoutMs);
    // The client may send the request once more when the connection drops before any answer.
    EXPECT_GE(ExecutableRequests(), 1);
    EXPECT_EQ(ui_.downloadQuestions, 1);
    ExpectFailedAndClean();
}

// The body served instead of the release the manifest describes.
auto Body(std::function<QByteArray(QByteArray)> change, HttpTestServer::Response how = {}) {
    // The manifest from SetUp() stays as it is and describes the true release, so a changed body
    // is caught by comparison with it. The change is applied to the release of the running test.
    return [=](UpdateCheckTest& t) {
        HttpTestServer::Response served = how;
        served.body = change(t.release_);
        t.server_.Serve(QString::fromLatin1(kExecutableFilePath), served);
    };
}
// Sends the true release with unusual framing, status or headers. A row such as "NotFound"
// therefore carries the right bytes and must be refused for its status.
auto Served(HttpTestServer::Response how) {
    return Body([](QByteArray b) { return b; }, how);
}

// The release is 204800 bytes. Some bodies are incomplete as HTTP; others are complete but differ
// from the manifest: 204799 and 204801 bytes with a truthful Content-Length, or a wrong length
// that shows only while a chunked or close-delimited body arrives. The redirects lead to schemes
// that are not web addresses.
INSTANTIATE_TEST_SUITE_P(
    Downloads, RejectedDownloadTest,
    ::testing::Values(
        RejectedCase{"BreaksOffHalfway", Served({200, {}, Framing::ContentLength, 100 * 1024})},
        RejectedCase{"ChunkedBreaksOff", Served({200, {}, Framing::Chunked, 100 * 1024})},
        RejectedCase{"NotFound", Served({404})},
        RejectedCase{"OneByteChanged", Body([](QByteArray b) {
                         // Puts "x" at offset 1000, or "y" if an "x" was there already, so the
                         // byte is sure to differ. The size stays right and the digest has to
                         // catch it.
                         return b.replace(1000, 1, b.mid(1000, 1) == "x" ? "y" : "x");
                     })},
        RejectedCase{"ShorterThanTheManifest", Body([](QByteArray b) { return b.chopped(1); })},
        RejectedCase{"ShorterUntilClose", Body([](QByteArray b) { return b.chopped(1); },
                                               {200, {}, Framing::CloseDelimited})},
        RejectedCase{"LongerThanTheManifest", Body([](QByteArray b) { return b + '!'; })},
        RejectedCase{"LongerChunked", Body([](QByteArray b) { return b + QByteArray(4096, '!'); },
                                           {200, {}, Framing::Chunked})},
        // An 8 GiB announcement is refused before the body: the connection then stays open
        // without a byte, which only the refusal ends.
        RejectedCase{"EightGiBAnnounced",
                     Served({200, {}, Framing::ContentLength, -1, 10, {}, qint64(8) << 30})},
        RejectedCase{"OtherSignedProgram",
                     [](UpdateCheckTest& t) {
                         // Same length as the release but other content, so again the size check
                         // cannot help.
                         t.server_.Serve(QString::fromLatin1(kExecutableFilePath),
                                         {200, RandomBytes(t.release_.size())});
                     }},
        RejectedCase{"RedirectedToFile",
                     Served({302, {}, Framing::ContentLength, -1, -1, "file:///etc/passwd"})},
        RejectedCase{
            "RedirectedToFtp",
            Served({302, {}, Framing::ContentLength, -1, -1, "ftp://127.0.0.1/Ornivel.exe"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Links planted where the download's files go: nothing is written or created through them.
struct PlantedCase {
    const char* name;
    const char* linkName;
    // A dangling link tests creation: opening it for writing would make the missing file appear
    // elsewhere.
    bool dangling;  // the link points to a file that does not exist
    bool downloads; // the download still succeeds
};

class PlantedLinkTest : public UpdateCheckTest,
                        public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLinkTest, WritesNothingThroughIt) {
    // A second folder holds the links' targets, so damage there is told apart from what the
    // download does in its own folder.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(test::WriteFileBytes(victim, "precious"));
    const QString absent = elsewhere.filePath(QStringLiteral("absent"));
    // The link is in place before the check starts, under a name that the download will want for
    // itself.
    ASSERT_TRUE(QFile::link(GetParam().dangling ? absent : victim,
                            dir_.filePath(QString::fromLatin1(GetParam().linkName))));
    ui_.downloadAnswers = {true};
    RunCheck();
    EXPECT_EQ(ReadFileBytes(victim), QByteArray("precious"));
    // Asks about the target and not about the link, so it is true only if something was created
    // through the link.
    EXPECT_FALSE(QFile::exists(absent));
    if (GetParam().downloads) {
        // Also shows that the planted link is gone or replaced, since this allows just two files
        // in the folder; the line below makes sure that the download is a real file.
        ExpectReadyAndAsked();
        EXPECT_FALSE(QFileInfo(downloadPath_).isSymLink());
    } else {
        EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
        EXPECT_FALSE(controller_->UpdateReady());
    }
}

// Links under the names of the download, the manifest and their .part files do not stop the
// update. A link in the lock's place does, whether its target exists or not: the check then
// reports a failure.
INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLinkTest,
    ::testing::Values(PlantedCase{"DownloadFile", "Ornivel.upd", false, true},
                      PlantedCase{"PartFile", "Ornivel.upd.part", false, true},
                      PlantedCase{"PartFileDangling", "Ornivel.upd.part", true, true},
                      PlantedCase{"KeptManifest", "Ornivel.upd.manifest", false, true},
                      PlantedCase{"ManifestPart", "Ornivel.upd.manifest.part", false, true},
                      PlantedCase{"DownloadLock", "Ornivel.upd.lock", false, false},
                      PlantedCase{"DownloadLockDangling", "Ornivel.upd.lock", true, false}),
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
        // Cuts the 10 characters of the prefix and the 2 of the suffix: "Выполнено 50 %" has 14
        // characters, and 14 - 12 leaves "50". Text that is not a number clears ok and counts as
        // -1.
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
    // The pause falls after 500 of 1000 bytes, so a known size gives 50 %. For the other framings
    // the label stays at 0 %.
    OfferRelease(RandomBytes(1000), {200, {}, c.framing, -1, 500});
    ui_.downloadAnswers = {true};
    ui_.applyAnswers = {false};
    QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
    controller_->StartUpdateCheck(UpdateCheckKind::Manual);
    // Waits for the window and the label together, while the server still holds the rest.
    // RunCheck() would not do here, because the check cannot finish before Resume().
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
    // Percentages may repeat but not fall. A label of another form counts as -1 and fails against
    // the starting 0; without a size the limit is 0, so 0 % is the one value allowed.
    for (const int percent : Percentages(ui_.labels)) {
        EXPECT_GE(percent, previous);
        EXPECT_LE(percent, c.maximum > 0 ? 100 : 0);
        previous = percent;
    }
    // The range must be right from the first update on and not change during the download. When it
    // is 0, the position must be 0 as well.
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
    // Yes to the second question closes the main window, once.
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
    // One request for two checks: the second one ended at its question, so the file of the first
    // is untouched and still ready.
    EXPECT_EQ(ExecutableRequests(), 1);
    EXPECT_TRUE(controller_->UpdateReady());
    EXPECT_EQ(ReadFileBytes(downloadPath_), release_);
    EXPECT_TRUE(ui_.messages.isEmpty());
}

// After "apply later" a new check asks its own question alone: the ready download is not offered
// again while that question is open (the questions run the event loop, as modal boxes do), nor
// after it was answered No; a new download is offered once.
TEST_F(UpdateCheckTest, AfterApplyLaterEachQuestionIsAskedOnceAndAlone) {
    // Keeps each fake question open for 400 ms with the event loop running, which gives a timer
    // time to open a second one on top. mostOpenAtOnce would then exceed 1.
    ui_.modalMs = 400;
    ui_.downloadAnswers = {true, false, true};
    // Waits until the expected number of questions has come and the timer has stopped, then
    // demands the exact number, so one question too many fails as well.
    const auto settle = [&](int applyQuestions) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return ui_.applyQuestions >= applyQuestions &&
                       !controller_->IsTimerProgressActive();
            },
            kWaitMs));
        EXPECT_EQ(ui_.applyQuestions, applyQuestions);
    };
    // The first check downloads and asks about applying. The second is answered No, so the count
    // stays at 1. The third downloads again and may ask once more, which makes 2.
    RunCheck();
    settle(1);
    RunCheck();
    settle(1);
    RunCheck();
    settle(2);
    EXPECT_EQ(ui_.downloadQuestions, 3);
    EXPECT_EQ(ui_.mostOpenAtOnce, 1);
    EXPECT_EQ(ui_.mainWindowClosed, 0);
    EXPECT_TRUE(controller_->UpdateReady());
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
}

// `update` killed between its rename and its clean-up leaves the manifest of a download that is
// gone; the next start removes it, but never while a check holds the download lock (it may be
// committing a download), never beside a download, and creates nothing when there is nothing to
// remove.
TEST_F(UpdateCheckTest, NextStartRemovesAManifestWhoseDownloadIsGone) {
    struct Case {
        const char* name;
        bool manifest, download, checkRunning;
        // The names expected afterwards, in the sorted order that files() returns: download, lock,
        // manifest.
        QStringList after;
    };
    const QString manifest = QStringLiteral("Ornivel.upd.manifest");
    const QString download = QStringLiteral("Ornivel.upd");
    const QString lock = QStringLiteral("Ornivel.upd.lock");
    // A lock file in the result tells whether the clean-up got as far as taking the lock: it does
    // when a manifest has no download, but not beside a download or in an empty folder. In the
    // third row the test makes the lock file itself.
    const Case cases[] = {
        {"DownloadGone", true, false, false, {lock}},
        {"DownloadThere", true, true, false, {download, manifest}},
        {"CheckHoldsTheLock", true, false, true, {lock, manifest}},
        {"NothingThere", false, false, false, {}},
    };
    // The filter leaves out the settings file, which has another beginning.
    const auto files = [&] {
        return QDir(dir_.path())
            .entryList(QStringList{QStringLiteral("Ornivel.upd*")},
                       QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    for (const Case& c : cases) {
        for (const QString& name : files())
            QFile::remove(dir_.filePath(name));
        // The old controller must be gone before the files are laid out, so that the one made
        // below is the one that meets them.
        controller_.reset();
        if (c.manifest) {
            ASSERT_TRUE(test::WriteFileBytes(dir_.filePath(manifest),
                                             FormatManifest(ManifestOf(release_))));
        }
        if (c.download) {
            ASSERT_TRUE(test::WriteFileBytes(dir_.filePath(download), release_));
        }
        QFile held(dir_.filePath(lock));
        if (c.checkRunning) {
            ASSERT_TRUE(held.open(QIODevice::ReadWrite));
            // An flock belongs to the opened file, not to the process. The controller opening the
            // same path therefore finds it taken, just as it would with a check in another
            // process.
            ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        }
        // Making the controller is the start under test. The files are compared right after it,
        // with no event loop in between, so the clean-up has to happen in the constructor.
        MakeController();
        // Releases the lock, and does nothing in the rows where the file was not opened.
        held.close();
        EXPECT_EQ(files(), c.after) << c.name;
    }
}

// The broken second download never touches the first one's files, but the update is no longer
// ready: the close applies nothing.
TEST_F(UpdateCheckTest, LaterCheckThatFailsClearsReady) {
    ui_.downloadAnswers = {true, true};
    RunCheck();
    ExpectReadyAndAsked();
    // Copied now, because OfferRelease() below overwrites release_ with the second release.
    const QByteArray first = release_;
    const QByteArray firstManifest =
        ReadFileBytes(dir_.filePath(QStringLiteral("Ornivel.upd.manifest")));
    // The second release breaks off after 1000 of its 4096 bytes.
    OfferRelease(RandomBytes(4096), {200, {}, Framing::ContentLength, 1000});
    RunCheck();
    EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
    EXPECT_FALSE(controller_->UpdateReady());
    // The first download and its manifest must still belong together, byte for byte, and no
    // partial second file may remain.
    EXPECT_EQ(ReadFileBytes(downloadPath_), first);
    EXPECT_EQ(ReadFileBytes(dir_.filePath(QStringLiteral("Ornivel.upd.manifest"))), firstManifest);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("Ornivel.upd.part"))));
}

TEST_F(UpdateCheckTest, SecondCheckCannotTakeTheFileBeingDownloaded) {
    OfferRelease(release_, {200, {}, Framing::ContentLength, -1, 1000});
    // Both checks get a Yes, so the second one fails at the file and not at its question.
    ui_.downloadAnswers = {true, true};
    QSignalSpy finished(controller_.get(), &UpdateController::CheckFinished);
    controller_->StartUpdateCheck(UpdateCheckKind::Manual);
    // From here the first check is in the middle of its download, with 1000 bytes sent and the
    // rest held back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.IsPaused(); }, kWaitMs));
    controller_->StartUpdateCheck(UpdateCheckKind::Manual);
    // This must be the second check ending, since the first is waiting for the server. Its failure
    // is shown and the executable was not requested again.
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(ui_.messages, QStringList{QString::fromUtf16(kUpdateFailedMessage)});
    EXPECT_EQ(ExecutableRequests(), 1);
    server_.Resume();
    // Counts signals instead of waiting for the next one, so it also holds if the first check has
    // ended already.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, kWaitMs));
    // The message of the second check has been verified above; the helper accepts none.
    ui_.messages.clear();
    ExpectReadyAndAsked();
}

TEST_F(UpdateCheckTest, ClosingDuringADownloadCancelsItWithoutAMessage) {
    OfferRelease(release_, {200, {}, Framing::ContentLength, -1, 1000});
    ui_.downloadAnswers = {true};
    controller_->StartUpdateCheck(UpdateCheckKind::Manual);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.IsPaused(); }, kWaitMs));
    // Destroys the controller with the transfer still open, and the held rest is never sent. The
    // reset must therefore break off the download by itself.
    controller_.reset();
    // Lets events already queued arrive, so that a late failure message would be noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(downloadPath_));
}

} // namespace
