// The `update` program run for real: what it changes on disk, what it starts, how it ends.

#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "selfupdate/RunningLock.h"

using ornivel::RunningLock;

namespace {

// Upper limit in milliseconds for a wait, not a fixed delay: qWaitFor returns as soon as its
// condition holds. It has to stay longer than `update` itself waits for a running program, or
// GivesUpWhileTheProgramKeepsRunning would fail in Finish before seeing the exit code.
constexpr int kWaitMs = 60000;

// Both programs are shell scripts that write their own name into a `started` file beside
// themselves, so that file tells which one ran. The quotes around $0 and dirname keep the blanks
// in the test folder's name from splitting the path.
const QByteArray kOldProgram = "#!/bin/sh\necho old > \"$(dirname \"$0\")/started\"\n";
const QByteArray kNewProgram = "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n";
const QString kGiveUpText = QStringLiteral("Не удалось обновить файл.Файл занет или не существует");

// A file that is missing reads the same as an empty one. That lets a test poll for a file not yet
// written, but a test for absence needs QFile::exists as well.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The file is closed on
// return, so the bytes are on disk before `update` is started.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SwapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // Blanks and a quote in the path: it must reach `update` as one argument.
        ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("Табло \"site\" 1")));
        folder_ = root_.filePath(QStringLiteral("Табло \"site\" 1"));
        target_ = folder_ + QStringLiteral("/Ornivel.exe");
        download_ = folder_ + QStringLiteral("/Ornivel.upd");
        started_ = folder_ + QStringLiteral("/started");
    }
    void MakeFiles(bool target, bool download) {
        if (target) {
            WriteFile(target_, kOldProgram);
            // Only the old program is made executable. The download is left without the bit, so
            // the permission check in ExpectReplacedAndStarted shows that the swap supplied it.
            QFile::setPermissions(target_, QFile::permissions(target_) | QFileDevice::ExeOwner);
        }
        if (download)
            WriteFile(download_, kNewProgram);
    }

    // Starts `update` without a display, so a give-up is reported on stderr only.
    void Start(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(ORNIVEL_SWAPPER_PATH), args);
        ASSERT_TRUE(process_.waitForStarted());
    }
    // Waits for `update` to end, keeping the event loop running; its exit code.
    int Finish() {
        // Timers fire inside this wait, which ReplacesOnceTheProgramEnds relies on to release its
        // lock. A blocking wait would hold the lock until the limit.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, kWaitMs));
        return process_.exitCode();
    }
    void ExpectReplacedAndStarted() {
        // `update` may end before the program it started has written its file, so this polls
        // instead of reading once. The newline comes from echo.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadAll(started_) == "new\n"; }, kWaitMs));
        EXPECT_EQ(ReadAll(target_), kNewProgram);
        EXPECT_FALSE(QFile::exists(download_));
        EXPECT_TRUE(QFile::permissions(target_) & QFileDevice::ExeOwner);
        // Matches any name containing ".old", hidden files included, so a leftover under a longer
        // name is caught too.
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).filter(u".old"),
                  QStringList());
    }

    // Declared before process_, so it is destroyed after it: the process is gone before its folder
    // is deleted.
    QTemporaryDir root_;
    QString folder_, target_, download_, started_;
    QProcess process_;
};

// Nothing to do: no change, no program started, exit code 0.
struct NothingCase {
    const char* name;
    // None passes no argument, Empty passes one empty string, and Target passes the program's
    // path.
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
    EXPECT_EQ(ReadAll(target_), c.target ? kOldProgram : QByteArray());
    // Needed beside the content check, since ReadAll cannot tell a missing target from an empty
    // one.
    EXPECT_EQ(QFile::exists(target_), c.target);
    EXPECT_EQ(ReadAll(download_), c.download ? kNewProgram : QByteArray());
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
    EXPECT_EQ(ReadAll(target_), kOldProgram);
}

TEST_F(SwapperTest, ReplacesAtOnceWhenTheProgramIsNotRunning) {
    MakeFiles(true, true);
    Start({target_, QStringLiteral("ignored")});
    EXPECT_EQ(Finish(), 0);
    ExpectReplacedAndStarted();
}

TEST_F(SwapperTest, ReplacesOnceTheProgramEnds) {
    MakeFiles(true, true);
    // Held by pointer so that the timer below can release it in the middle of the test.
    auto running = std::make_unique<RunningLock>(target_);
    ASSERT_TRUE(running->IsHeld());
    Start({target_});
    bool oldWhileRunning = false;
    QTimer::singleShot(2000, [&] {
        // Sampled before the lock is released; afterwards `update` may swap at any moment and the
        // old bytes could already be gone.
        oldWhileRunning = ReadAll(target_) == kOldProgram && QFile::exists(download_);
        running.reset();
    });
    EXPECT_EQ(Finish(), 0);
    EXPECT_TRUE(oldWhileRunning);
    ExpectReplacedAndStarted();
}

TEST_F(SwapperTest, GivesUpWhileTheProgramKeepsRunning) {
    MakeFiles(true, true);
    // Lives to the end of the test, so the lock is still held when `update` stops waiting and
    // exits with 1.
    RunningLock running(target_);
    ASSERT_TRUE(running.IsHeld());
    Start({target_});
    EXPECT_EQ(Finish(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(process_.readAllStandardError()).contains(kGiveUpText));
    EXPECT_EQ(ReadAll(target_), kOldProgram);
    EXPECT_EQ(ReadAll(download_), kNewProgram);
    EXPECT_FALSE(QFile::exists(started_));
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files).filter(u".old"), QStringList());
}

} // namespace
