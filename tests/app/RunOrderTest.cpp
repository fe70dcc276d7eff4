// The course of a run, window-free: how a start settles the command line and the profile, the
// course of an autosend run, the order of the close, and the words of a settings file's error.

#include "app/RunOrder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/ProgramOptions.h"
#include "profile/ProfileFile.h"
#include "support/FileBytes.h"

using namespace ornivel;

namespace {

// Drives the decisions of a run from its start to its close with plain values and recording
// callbacks, so no window, board or worker is needed. Command lines go through ParseProgramOptions
// into SettleCommandLine and ProfileFolderOf, while settings files are made in a temporary folder.
// StartCourse and AutosendRun keep state between calls, so their tests make the calls in the order
// of a real run. RunClose gets steps that only note their names, which makes the order of the
// close comparable as a list.
TEST(SettleCommandLine, EndsTheStartOnlyForARefusalHelpOrVersion) {
    struct Case {
        QStringList args; // after the program's name
        bool ends;
        int exitCode;
        const char* outStarts;
        const char* errStarts;
    };
    const Case cases[] = {
        {{}, false, 0, "", ""},
        {{"--profile", "/p", "autosend", "/m"}, false, 0, "", ""},
        {{"--demo"}, false, 0, "", ""},
        {{"--help"}, true, 0, "usage: ornivel", ""},
        {{"--version"}, true, 0, "ornivel 1.108\n", ""},
        {{"--profil", "/p"}, true, 2, "", "ornivel: unknown option: --profil\nusage: ornivel"},
        {{"--profile"}, true, 2, "", "ornivel: "},
    };
    for (const Case& c : cases) {
        const CommandLineOutcome o =
            SettleCommandLine(ParseProgramOptions(QStringList{QStringLiteral("ornivel")} + c.args));
        const QString what = c.args.join(u' ');
        EXPECT_EQ(o.ends, c.ends) << qPrintable(what);
        EXPECT_EQ(o.exitCode, c.exitCode) << qPrintable(what);
        // Each text starts as given; an empty one is expected empty.
        EXPECT_EQ(o.out.left(int(qstrlen(c.outStarts))), QString::fromUtf8(c.outStarts))
            << qPrintable(what);
        EXPECT_EQ(o.err.left(int(qstrlen(c.errStarts))), QString::fromUtf8(c.errStarts))
            << qPrintable(what);
        // An empty expected beginning matches any text, since left(0) is always empty. This line
        // and the next catch output on a stream that should have stayed silent.
        EXPECT_EQ(o.out.isEmpty(), qstrlen(c.outStarts) == 0) << qPrintable(what);
        EXPECT_EQ(o.err.isEmpty(), qstrlen(c.errStarts) == 0) << qPrintable(what);
    }
    // The table compares only how the help begins; here the whole text must be the usage text.
    EXPECT_EQ(SettleCommandLine(
                  ParseProgramOptions({QStringLiteral("ornivel"), QStringLiteral("--help")}))
                  .out,
              UsageText());
}

TEST(ProfileFolderOf, TheDemoKeepsItsOwnProfile) {
    const auto options = [](QStringList args) {
        return ParseProgramOptions(QStringList{QStringLiteral("ornivel")} + args);
    };
    // With neither option the result is empty: no folder was named, and the demo's folder is not
    // used in its place.
    EXPECT_EQ(ProfileFolderOf(options({}), QStringLiteral("/demo")), QString());
    EXPECT_EQ(ProfileFolderOf(options({"--profile=/p"}), QStringLiteral("/demo")), "/p");
    EXPECT_EQ(ProfileFolderOf(options({"--demo"}), QStringLiteral("/demo")), "/demo");
    // The demo wins even over a folder named outright, so a demo run does not touch that profile.
    EXPECT_EQ(ProfileFolderOf(options({"--profile", "/p", "--demo"}), QStringLiteral("/demo")),
              "/demo");
}

TEST(OpenStartSettings, SetsAsideOnlyAFileThatCannotBeRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.ini");
    const QString readable = dir.filePath("readable.ini");
    const QString unreadable = dir.filePath("unreadable.ini");
    ASSERT_TRUE(test::WriteFileBytes(readable, "[Setting]\r\nTablo=0\r\n"));
    // A folder where the file should be: it exists and cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("unreadable.ini"));

    // A missing file is no error: the message stays empty and nothing is set aside.
    EXPECT_TRUE(OpenStartSettings(ProfileFile(missing)).isEmpty());
    // Each check builds a new ProfileFile from the path, so the set-aside mark has to outlive the
    // object that was passed to OpenStartSettings.
    EXPECT_FALSE(ProfileFile(missing).IsSetAside());
    EXPECT_TRUE(OpenStartSettings(ProfileFile(readable)).isEmpty());
    EXPECT_FALSE(ProfileFile(readable).IsSetAside());
    const QString why = OpenStartSettings(ProfileFile(unreadable));
    // Only the beginning with the path is compared; the reason that follows it is left open.
    EXPECT_TRUE(why.startsWith(QStringLiteral("Не удаётся прочитать файл настроек ") + unreadable))
        << qPrintable(why);
    EXPECT_TRUE(ProfileFile(unreadable).IsSetAside());
}

TEST(StartCourse, ACloseSignalEndsTheStartOrClosesTheWindowOnceShown) {
    // The stage a close signal arrives at; none: no signal.
    enum class At { None, Splash, MakingWindow, Running };
    struct Case {
        At at;
        bool makesWindow;
        bool closesOnceShown;
    };
    const Case cases[] = {
        {At::None, true, false},
        {At::Splash, false, false},
        {At::MakingWindow, true, true},
        {At::Running, true, false}, // the signal closer closes the running window itself
    };
    for (const Case& c : cases) {
        StartCourse course;
        bool madeWindow = false;
        // SplashGoesOn is asked before each round. Without a signal, rounds 1 to 3 run and the
        // call for round 4 passes true, which ends the loop. A signal in round 2 must end it too,
        // and MakesWindow must then say no.
        bool closed = false;
        // The splash's time is up after three rounds of events.
        for (int round = 1; course.SplashGoesOn(round > 3); ++round) {
            // Keeps a splash that never ends from hanging the test.
            ASSERT_LT(round, 10);
            if (c.at == At::Splash && round == 2)
                course.StopRequested();
        }
        if (course.MakesWindow()) {
            madeWindow = true;
            // This signal comes after MakesWindow has said yes and before ClosesOnceShown is
            // asked, so the window is still made and then closed as soon as it is shown.
            if (c.at == At::MakingWindow)
                course.StopRequested();
            closed = course.ClosesOnceShown();
            // Comes after ClosesOnceShown was read, so closed stays false in this row.
            if (c.at == At::Running)
                course.StopRequested();
        }
        // The number printed is the stage's place in At, from 0 for None to 3 for Running.
        EXPECT_EQ(madeWindow, c.makesWindow) << int(c.at);
        EXPECT_EQ(closed, c.closesOnceShown) << int(c.at);
    }
}

TEST(AutosendRun, EndsAfterTheLastBoardWithZeroOnlyWhenEveryBoardTookIt) {
    struct Case {
        bool exists;
        int boards;
        // Empty where the run cannot start, as no board then reports. With {true, false, true} the
        // failure in the middle does not end the run: the window closes after index 2 and the exit
        // code is 1.
        std::vector<bool> served; // outcome of each board, in order
        AutosendRun::Start start;
        int closesAfter; // index of the outcome after which the window closes; -1: never
        int exitCode;
    };
    const Case cases[] = {
        {true, 2, {true, true}, AutosendRun::Start::Send, 1, 0},
        {true, 3, {true, false, true}, AutosendRun::Start::Send, 2, 1},
        {true, 1, {false}, AutosendRun::Start::Send, 0, 1},
        {false, 2, {}, AutosendRun::Start::NoFile, -1, 1},
        {true, 0, {}, AutosendRun::Start::NoBoard, -1, 1},
    };
    for (const Case& c : cases) {
        AutosendRun run;
        EXPECT_FALSE(run.Active());
        // A missing file is reported as NoFile even though that row has two boards.
        EXPECT_EQ(run.Begin(c.exists, c.boards), c.start);
        // The run counts as active even when Begin found no file or no board, so Active does not
        // tell that something is being sent.
        EXPECT_TRUE(run.Active());
        int closed = -1;
        for (std::size_t i = 0; i < c.served.size(); ++i)
            if (run.BoardFinished(c.served[i])) {
                // closed still holds -1 at the first true from BoardFinished; a second true would
                // find an index here and fail.
                EXPECT_EQ(closed, -1) << "closes once";
                closed = int(i);
            }
        EXPECT_EQ(closed, c.closesAfter);
        // A run that could not start also ends with 1, though no board has failed.
        EXPECT_EQ(run.ExitCode(), c.exitCode);
        EXPECT_FALSE(run.BoardFinished(true)) << "a stray report after the end closes nothing";
    }
}

TEST(RunClose, RunsTheStepsInOrderAndStopsTheWorkerLastEvenAfterAFailure) {
    struct Case {
        bool autosend;
        bool updateReady;
        bool restored;
        // Name of the step that throws; empty when none does.
        const char* failing;
        QStringList order;
        QStringList reported;
    };
    const Case cases[] = {
        {false, false, true, "", {"page", "watcher", "workspace", "geometry", "worker"}, {}},
        {false,
         true,
         true,
         "",
         {"page", "watcher", "workspace", "geometry", "swapper", "worker"},
         {}},
        {true, true, true, "", {"watcher", "worker"}, {}},
        {false,
         false,
         true,
         "workspace",
         {"page", "watcher", "workspace", "geometry", "worker"},
         {"workspace failed"}},
        // Closed before the stored documents were open again: they stay as stored.
        {false, false, false, "", {"page", "watcher", "geometry", "worker"}, {}},
        {false, true, false, "", {"page", "watcher", "geometry", "swapper", "worker"}, {}},
        {true, false, false, "", {"watcher", "worker"}, {}},
    };
    for (const Case& c : cases) {
        QStringList order;
        QStringList reported;
        // Makes a step from its name. The inner lambda copies name, because that parameter is gone
        // once step returns, and refers to order and c, which outlive the call to RunClose.
        const auto step = [&](const char* name) {
            return [&order, &c, name] {
                // Noted before the throw, so a failing step still shows in the order.
                order << QString::fromLatin1(name);
                if (qstrcmp(c.failing, name) == 0)
                    throw std::runtime_error(std::string(name) + " failed");
            };
        };
        // All six steps are set in every row, so one that should have been left out shows up in
        // the order. With autosend and a ready update, for example, the swapper must not appear.
        CloseSteps steps;
        steps.WriteActivePage = step("page");
        steps.StopPortWatcher = step("watcher");
        steps.SaveWorkspace = step("workspace");
        steps.WriteGeometry = step("geometry");
        steps.StartSwapper = step("swapper");
        steps.StopLinkWorker = step("worker");
        // The flags go in by position: autosend, updateReady, restored. An exception from a step
        // must not leave RunClose: its text goes to the last argument, and the remaining steps
        // still run. When "workspace" fails, "geometry" and "worker" follow it.
        RunClose({c.autosend, c.updateReady, c.restored}, steps,
                 [&](const QString& t) { reported << t; });
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(WindowErrorText, SaysInRussianWhichSettingsFileFailedAndWhy) {
    const struct {
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {[] { throw ProfileReadError(QStringLiteral("/p/ornivel.ini"), QStringLiteral("denied")); },
         QStringLiteral("Не удаётся прочитать файл настроек /p/ornivel.ini: denied.")},
        {[] { throw ProfileWriteError(QStringLiteral("/p/ornivel.ini"), QStringLiteral("full")); },
         QStringLiteral("Не удаётся записать файл настроек /p/ornivel.ini: full.")},
        // Anything else keeps its own words.
        {[] { throw std::runtime_error("no such file: x.rtf"); },
         QStringLiteral("no such file: x.rtf")},
    };
    for (const auto& c : cases) {
        try {
            c.fail();
            // Without this, a case that throws nothing would pass without having checked any text.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            // The error arrives as a plain std::exception, so WindowErrorText has to tell a read
            // error from a write error by the object's actual type.
            EXPECT_EQ(WindowErrorText(e), c.text);
        }
    }
}

} // namespace
