// The `update` program run for real: what it changes on disk, what it starts, how it ends.

#include "swapper/Swap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/RunningLock.h"
#include "support/FileBytes.h"
#include "support/ProgramEnvironment.h"
#include "swapper/Swap.h"

using ornivel::RunningLock;
using ornivel::SwapStep;

namespace {

using ornivel::test::ReadFileBytes;
using ornivel::test::WriteFileBytes;

constexpr int kWaitMs = 60000;

// Each program records which one it is and the arguments it was started with.
const QByteArray kOldProgram = "#!/bin/sh\necho old > \"$(dirname \"$0\")/started\"\n";
const QByteArray kNewProgram =
    "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n"
    "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n";

// The manifest the program keeps beside a checked download of body.
QByteArray ManifestOf(const QByteArray& body) {
    return ornivel::FormatManifest({QStringLiteral("Ornivel"), ornivel::ThisPlatform(), 109,
                                    body.size(),
                                    QCryptographicHash::hash(body, QCryptographicHash::Sha256)});
}
const QString kGiveUpText = QStringLiteral("Не удалось обновить файл.Файл занет или не существует");

// Public, so the tables' arrangements can reach the files.
class SwapperTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // Blanks and a quote in the path: it must reach `update` as one argument.
        ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("Табло \"site\" 1")));
        folder_ = root_.filePath(QStringLiteral("Табло \"site\" 1"));
        target_ = folder_ + QStringLiteral("/Ornivel.exe");
        download_ = folder_ + QStringLiteral("/Ornivel.upd");
        manifest_ = folder_ + QStringLiteral("/Ornivel.upd.manifest");
        old_ = folder_ + QStringLiteral("/Ornivel.exe.old");
        started_ = folder_ + QStringLiteral("/started");
    }
    void MakeFiles(bool target, bool download) {
        if (target) {
            ASSERT_TRUE(WriteFileBytes(target_, kOldProgram));
            QFile::setPermissions(target_, QFile::permissions(target_) | QFileDevice::ExeOwner);
        }
        if (download) {
            ASSERT_TRUE(WriteFileBytes(download_, kNewProgram));
            ASSERT_TRUE(WriteFileBytes(manifest_, ManifestOf(kNewProgram)));
        }
    }

    // Starts `update` without a display, so a give-up is reported on stderr only.
    void Start(const QStringList& args) {
        QProcessEnvironment env = ornivel::test::ProgramEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(ORNIVEL_SWAPPER_PATH), args);
        ASSERT_TRUE(process_.waitForStarted());
    }
    // Waits for `update` to end, keeping the event loop running; its exit code.
    int Finish() {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, kWaitMs));
        return process_.exitCode();
    }
    void ExpectReplacedAndStarted() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFileBytes(started_) == "new\n"; }, kWaitMs));
        EXPECT_EQ(ReadFileBytes(target_), kNewProgram);
        EXPECT_FALSE(QFile::exists(download_));
        EXPECT_TRUE(QFile::permissions(target_) & QFileDevice::ExeOwner);
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).filter(u".old"),
                  QStringList());
    }

    QTemporaryDir root_;
    QString folder_, target_, download_, manifest_, old_, started_;
    QProcess process_;
};

// Nothing to do: no change, no program started, exit code 0.
struct NothingCase {
    const char* name;
    enum Argument { None, Empty, Target } argument;
    bool target, download;
};

class SwapperNothingTest : public SwapperTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(SwapperNothingTest, LeavesEverythingAsItWas) {
    const NothingCase& c = GetParam();
    MakeFiles(c.target, c.download);
    QStringList args;
    if (c.argument == NothingCase::Empty)
        args << QString();
    else if (c.argument == NothingCase::Target)
        args << target_;
    Start(args);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFileBytes(target_), c.target ? kOldProgram : QByteArray());
    EXPECT_EQ(QFile::exists(target_), c.target);
    EXPECT_EQ(ReadFileBytes(download_), c.download ? kNewProgram : QByteArray());
    EXPECT_TRUE(process_.readAllStandardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwapperNothingTest,
    ::testing::Values(NothingCase{"NoArgument", NothingCase::None, true, true},
                      NothingCase{"EmptyArgument", NothingCase::Empty, true, true},
                      NothingCase{"NoTarget", NothingCase::Target, false, true},
                      NothingCase{"NoDownload", NothingCase::Target, true, false},
                      NothingCase{"NeitherFile", NothingCase::Target, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwapperTest, DownloadThatIsAFolderIsNotMovedIn) {
    MakeFiles(true, false);
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("Ornivel.upd")));
    Start({target_});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFileBytes(target_), kOldProgram);
}

TEST_F(SwapperTest, ReplacesAtOnceAndRestartsWithTheArguments) {
    MakeFiles(true, true);
    Start({target_, QStringLiteral("--profile"), QStringLiteral("/sites/Касса 2"), QString(),
           QStringLiteral("autosend")});
    EXPECT_EQ(Finish(), 0);
    ExpectReplacedAndStarted();
    EXPECT_FALSE(QFile::exists(manifest_));
    const QString recorded = folder_ + QStringLiteral("/arguments");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ReadFileBytes(recorded) == "[--profile][/sites/Касса 2][][autosend]"; },
        kWaitMs))
        << ReadFileBytes(recorded).toStdString();
}

TEST_F(SwapperTest, ReplacesOnceTheProgramEnds) {
    MakeFiles(true, true);
    auto running = std::make_unique<RunningLock>(target_);
    ASSERT_TRUE(running->IsHeld());
    Start({target_});
    bool oldWhileRunning = false;
    QTimer::singleShot(2000, [&] {
        oldWhileRunning = ReadFileBytes(target_) == kOldProgram && QFile::exists(download_);
        running.reset();
    });
    EXPECT_EQ(Finish(), 0);
    EXPECT_TRUE(oldWhileRunning);
    ExpectReplacedAndStarted();
}

// Two copies of the program closed with the update ready: one `update` swaps, the other finds
// nothing left to do; neither reports an error.
TEST_F(SwapperTest, TwoUpdatesAtOnceSwapOnce) {
    MakeFiles(true, true);
    auto running = std::make_unique<RunningLock>(target_);
    Start({target_});
    QProcess second;
    second.setProcessEnvironment(process_.processEnvironment());
    second.start(QStringLiteral(ORNIVEL_SWAPPER_PATH), {target_});
    ASSERT_TRUE(second.waitForStarted());
    QTimer::singleShot(1500, [&] { running.reset(); });
    EXPECT_EQ(Finish(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_TRUE(process_.readAllStandardError().isEmpty());
    ExpectReplacedAndStarted();
}

TEST_F(SwapperTest, GivesUpWhileTheProgramKeepsRunning) {
    MakeFiles(true, true);
    RunningLock running(target_);
    ASSERT_TRUE(running.IsHeld());
    Start({target_});
    EXPECT_EQ(Finish(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(process_.readAllStandardError()).contains(kGiveUpText));
    EXPECT_EQ(ReadFileBytes(target_), kOldProgram);
    EXPECT_EQ(ReadFileBytes(download_), kNewProgram);
    EXPECT_FALSE(QFile::exists(started_));
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files).filter(u".old"), QStringList());
}

// A download file that is not the checked release is never swapped in: the old program stays,
// nothing starts, the reason goes to standard error, exit code 1. A link in the download file's
// place is no download at all (as a folder there is): nothing to do, exit code 0.
struct RefusedCase {
    const char* name;
    std::function<void(SwapperTest&)> spoil;
    int exitCode = 1;
};

class SwapperRefusedTest : public SwapperTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SwapperRefusedTest, OldProgramStays) {
    MakeFiles(true, true);
    GetParam().spoil(*this);
    Start({target_});
    EXPECT_EQ(Finish(), GetParam().exitCode);
    EXPECT_EQ(process_.readAllStandardError().isEmpty(), GetParam().exitCode == 0);
    EXPECT_EQ(ReadFileBytes(target_), kOldProgram);
    EXPECT_TRUE(QFile::permissions(target_) & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFile::exists(old_));
    EXPECT_FALSE(QFile::exists(started_));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, SwapperRefusedTest,
    ::testing::Values(
        RefusedCase{"NoManifest", [](SwapperTest& t) { QFile::remove(t.manifest_); }},
        RefusedCase{"ManifestMalformed",
                    [](SwapperTest& t) { ASSERT_TRUE(WriteFileBytes(t.manifest_, "size=1\n")); }},
        RefusedCase{
            "PartialDownload",
            [](SwapperTest& t) { ASSERT_TRUE(WriteFileBytes(t.download_, kNewProgram.left(20))); }},
        RefusedCase{"SameSizeOtherBytes",
                    [](SwapperTest& t) {
                        ASSERT_TRUE(WriteFileBytes(t.download_,
                                                   QByteArray(kNewProgram).replace("new", "bad")));
                    }},
        RefusedCase{"ManifestOfAnotherFile",
                    [](SwapperTest& t) {
                        ASSERT_TRUE(WriteFileBytes(t.manifest_, ManifestOf(kOldProgram)));
                    }},
        RefusedCase{"DownloadIsALink",
                    [](SwapperTest& t) {
                        const QString real = t.folder_ + QStringLiteral("/elsewhere");
                        QFile::rename(t.download_, real);
                        QFile::link(real, t.download_);
                    },
                    0},
        RefusedCase{"ManifestIsALink",
                    [](SwapperTest& t) {
                        const QString real = t.folder_ + QStringLiteral("/elsewhere");
                        QFile::rename(t.manifest_, real);
                        QFile::link(real, t.manifest_);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Killed right after each step of the swap, then run again: the program's path holds a program
// that runs every time, and the second run finishes the swap.
class SwapperKilledTest : public SwapperTest, public ::testing::WithParamInterface<SwapStep> {
protected:
    // Runs the target itself: true when it starts and records which program it is.
    QByteArray RunTarget() {
        QFile::remove(started_);
        if (QProcess::execute(target_, {}) != 0)
            return "does not run";
        return ReadFileBytes(started_).trimmed();
    }
};

TEST_P(SwapperKilledTest, RunnableAtEveryStepAndFinishedByTheNextRun) {
    MakeFiles(true, true);
    QFile::setPermissions(target_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ExeGroup);
    QProcess killed;
    killed.start(QStringLiteral(ORNIVEL_SWAP_KILL_AFTER_PATH),
                 {QString::number(static_cast<int>(GetParam())), target_});
    ASSERT_TRUE(killed.waitForFinished(kWaitMs));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit) << "the swap never reached the step";

    const QByteArray afterKill = RunTarget();
    EXPECT_TRUE(afterKill == "old" || afterKill == "new") << afterKill.toStdString();
    EXPECT_EQ(afterKill == "new", GetParam() >= SwapStep::Replaced);

    QFile::remove(started_);
    Start({target_});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(RunTarget(), QByteArray("new"));
    EXPECT_EQ(ReadFileBytes(target_), kNewProgram);
    EXPECT_FALSE(QFile::exists(download_));
    EXPECT_FALSE(QFile::exists(old_));
    // The new program keeps the old one's mode, with execute where it could be read.
    EXPECT_EQ(QFile::permissions(target_) & (QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther),
              QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

std::string StepName(const ::testing::TestParamInfo<SwapStep>& info) {
    static const char* const names[] = {"Verified", "ModeSet", "OldKept", "Replaced", "OldRemoved"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Steps, SwapperKilledTest,
                         ::testing::Values(SwapStep::Verified, SwapStep::ModeSet, SwapStep::OldKept,
                                           SwapStep::Replaced, SwapStep::OldRemoved),
                         StepName);

// What an older or interrupted swap left without a program at the path is put back.
TEST_F(SwapperTest, KeptOldProgramRestoredWhenThePathIsEmpty) {
    MakeFiles(true, false);
    ASSERT_TRUE(QFile::rename(target_, old_));
    Start({target_});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFileBytes(target_), kOldProgram);
    EXPECT_TRUE(QFile::permissions(target_) & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFile::exists(old_));
}

TEST_F(SwapperTest, PlantedLinkAtTheOldNameIsRemovedNotFollowed) {
    MakeFiles(true, true);
    const QString victim = folder_ + QStringLiteral("/victim");
    ASSERT_TRUE(WriteFileBytes(victim, "precious"));
    ASSERT_TRUE(QFile::link(victim, old_));
    Start({target_});
    EXPECT_EQ(Finish(), 0);
    ExpectReplacedAndStarted();
    EXPECT_EQ(ReadFileBytes(victim), QByteArray("precious"));
}

} // namespace
