// The shell's window-free rules: the command line, where a stored window goes, the course of an
// autosend run, the order of the close, and when a request is refused before any connection.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/Console.h"
#include "app/PlaceOnScreens.h"
#include "app/ProgramOptions.h"
#include "app/RunOrder.h"
#include "profile/ProfileFile.h"
#include "support/FileBytes.h"

using namespace ornivel;

namespace {

// One command line and what the parser must make of it. When refused is true, just the presence of
// an error is checked, so the profile, demo, version and rest of such a row are not looked at.
struct OptionsCase {
    const char* name;
    QStringList args; // after the program's name
    // True while the toolkit has yet to take its own options out of the arguments. An unknown
    // option with a single dash is then let through, and with false it is refused. A misspelt
    // double-dash option is refused either way.
    bool toolkitPending;
    QString profile;
    bool demo;
    bool version;
    // The words that are not options, in their order. A "--" is dropped and ends the options, so
    // {"autosend", "--", "-m.rtf"} leaves {"autosend", "-m.rtf"}, with the file name kept in spite
    // of its dash.
    QStringList rest;
    bool refused;
};

class ProgramOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ProgramOptionsTest, ReadsOrRefusesTheCommandLine) {
    const OptionsCase& c = GetParam();
    const ProgramOptions o =
        ParseProgramOptions(QStringList{QStringLiteral("ornivel")} + c.args, c.toolkitPending);
    // A refusal is told by a non-empty error alone; the text is printed so that a wrongly refused
    // row shows its reason.
    EXPECT_EQ(!o.error.isEmpty(), c.refused) << qPrintable(o.error);
    if (c.refused)
        return;
    EXPECT_EQ(o.profileDir, c.profile);
    EXPECT_EQ(o.demo, c.demo);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.rest, c.rest);
}

// In the "-style x" row the parser skips the option but keeps "x" in rest, since it does not know
// that the word belongs to "-style". The row names become test names, so they must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramOptionsTest,
    ::testing::Values(
        OptionsCase{"None", {}, false, {}, false, false, {}, false},
        OptionsCase{"ProfileSpaced", {"--profile", "/p"}, false, "/p", false, false, {}, false},
        OptionsCase{"ProfileJoined", {"--profile=/p q"}, false, "/p q", false, false, {}, false},
        OptionsCase{"ProfileWithoutFolder", {"--profile"}, false, {}, false, false, {}, true},
        OptionsCase{"ProfileEmptyJoined", {"--profile="}, false, {}, false, false, {}, true},
        OptionsCase{"Autosend",
                    {"--demo", "autosend", "/m.rtf"},
                    false,
                    {},
                    true,
                    false,
                    {"autosend", "/m.rtf"},
                    false},
        OptionsCase{
            "OtherWordsStayForTheWindow", {"x", "y"}, false, {}, false, false, {"x", "y"}, false},
        OptionsCase{"FileAfterDoubleDash",
                    {"autosend", "--", "-m.rtf"},
                    false,
                    {},
                    false,
                    false,
                    {"autosend", "-m.rtf"},
                    false},
        OptionsCase{"Version", {"--version"}, false, {}, false, true, {}, false},
        OptionsCase{"Misspelt", {"--profil", "/p"}, false, {}, false, false, {}, true},
        OptionsCase{"MisspeltBeforeTheToolkit", {"--demoo"}, true, {}, false, false, {}, true},
        OptionsCase{
            "SingleDashLeftToTheToolkit", {"-style", "x"}, true, {}, false, false, {"x"}, false},
        OptionsCase{
            "SingleDashTheToolkitDidNotTake", {"-profile"}, false, {}, false, false, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramOptions, VersionNamesTheProgramAndItsNumber) {
    EXPECT_EQ(VersionText(), QStringLiteral("ornivel 1.108"));
    EXPECT_TRUE(UsageText().startsWith(QStringLiteral("usage: ornivel")));
}

// Help and version go to the standard output with exit code 0, and a refusal goes to the error
// output with exit code 2. When the start goes on, both texts stay empty and the code is 0.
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
        // The prefix checks above pass for any text when the expected start is empty, because
        // left(0) is empty too. Comparing emptiness catches output on the wrong stream, such as
        // usage printed to both.
        EXPECT_EQ(o.out.isEmpty(), qstrlen(c.outStarts) == 0) << qPrintable(what);
        EXPECT_EQ(o.err.isEmpty(), qstrlen(c.errStarts) == 0) << qPrintable(what);
    }
    // The table looks at the start of the text; this holds the help output to the whole usage text
    // with nothing added.
    EXPECT_EQ(SettleCommandLine(
                  ParseProgramOptions({QStringLiteral("ornivel"), QStringLiteral("--help")}))
                  .out,
              UsageText());
}

// The demo's folder wins even over a folder given with --profile, so a demo run never uses the
// folder named there. With neither option the result is empty, and the caller gets no folder from
// here.
TEST(ProfileFolderOf, TheDemoKeepsItsOwnProfile) {
    const auto options = [](QStringList args) {
        return ParseProgramOptions(QStringList{QStringLiteral("ornivel")} + args);
    };
    EXPECT_EQ(ProfileFolderOf(options({}), QStringLiteral("/demo")), QString());
    EXPECT_EQ(ProfileFolderOf(options({"--profile=/p"}), QStringLiteral("/demo")), "/p");
    EXPECT_EQ(ProfileFolderOf(options({"--demo"}), QStringLiteral("/demo")), "/demo");
    EXPECT_EQ(ProfileFolderOf(options({"--profile", "/p", "--demo"}), QStringLiteral("/demo")),
              "/demo");
}

// A missing file is a normal first start and gives no message, the same as a readable one. For a
// file that exists but cannot be read, the call returns the reason to show and sets the file
// aside.
TEST(OpenStartSettings, SetsAsideOnlyAFileThatCannotBeRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.ini");
    const QString readable = dir.filePath("readable.ini");
    const QString unreadable = dir.filePath("unreadable.ini");
    ASSERT_TRUE(test::WriteFileBytes(readable, "[Setting]\r\nTablo=0\r\n"));
    // A folder where the file should be: it exists and cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("unreadable.ini"));

    EXPECT_TRUE(OpenStartSettings(ProfileFile(missing)).isEmpty());
    EXPECT_FALSE(ProfileFile(missing).IsSetAside());
    EXPECT_TRUE(OpenStartSettings(ProfileFile(readable)).isEmpty());
    EXPECT_FALSE(ProfileFile(readable).IsSetAside());
    // This ProfileFile is gone after the call, and the check below asks a new one with the same
    // path. The set-aside mark therefore has to outlast the object that was passed in.
    const QString why = OpenStartSettings(ProfileFile(unreadable));
    EXPECT_TRUE(why.startsWith(QStringLiteral("Не удаётся прочитать файл настроек ") + unreadable))
        << qPrintable(why);
    EXPECT_TRUE(ProfileFile(unreadable).IsSetAside());
}

// Plays the start in its order: the splash loop, then MakesWindow, then ClosesOnceShown after the
// window is made. A signal during the splash means no window at all, while one during the making
// lets the window be finished and then closes it.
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
        bool closed = false;
        // The splash's time is up after three rounds of events.
        for (int round = 1; course.SplashGoesOn(round > 3); ++round) {
            // Rounds 1 to 3 pass false and round 4 passes true, so the loop must be over by then.
            // The limit turns a splash that never ends into a failure instead of a hang.
            ASSERT_LT(round, 10);
            if (c.at == At::Splash && round == 2)
                course.StopRequested();
        }
        if (course.MakesWindow()) {
            madeWindow = true;
            if (c.at == At::MakingWindow)
                course.StopRequested();
            closed = course.ClosesOnceShown();
            // Arrives after ClosesOnceShown has been read, so closed stays false for this stage.
            if (c.at == At::Running)
                course.StopRequested();
        }
        EXPECT_EQ(madeWindow, c.makesWindow) << int(c.at);
        EXPECT_EQ(closed, c.closesOnceShown) << int(c.at);
    }
}

// A stored window frame, the screens there are now, and the frame the window must get. An empty
// screen list leaves the stored frame as it is.
struct PlacementCase {
    const char* name;
    QRect stored;
    QList<QRect> screens;
    QRect expected;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// A frame with enough of itself on a screen stays where it is, like the one at 1200, 800, which
// shows 400 by 200 pixels. Otherwise it is moved fully onto the nearest screen. In both cases a
// frame larger than its screen is cut to the screen's size.
TEST_P(PlacementTest, StoredFrameEndsWhereItCanBeTakenHoldOf) {
    EXPECT_EQ(PlaceOnScreens(GetParam().stored, GetParam().screens), GetParam().expected);
}

// The two screens stand side by side: the right one begins at x 1600, where the left one ends, and
// is 24 pixels taller.
const QRect kLeft(0, 0, 1600, 1000);
const QRect kRight(1600, 0, 1280, 1024);

// A moved frame stops at the screen's edge. "CornerOnly" ends at 1600 - 750 = 850 and 1000 - 450 =
// 550, and "ToTheNearestOfTwo" at 1600 + 1280 - 750 = 2130. An axis that already fits is kept, so
// "ScreenUnplugged" changes x to 850 and leaves y at 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"Inside", {100, 100, 750, 450}, {kLeft}, {100, 100, 750, 450}},
        PlacementCase{
            "PartlyOffButHoldable", {1200, 800, 750, 450}, {kLeft}, {1200, 800, 750, 450}},
        // The case: 88 by 22 pixels of it on the screen.
        PlacementCase{"CornerOnly", {1512, 978, 750, 450}, {kLeft}, {850, 550, 750, 450}},
        PlacementCase{"FarLeftAbove", {-5000, -3000, 800, 500}, {kLeft}, {0, 0, 800, 500}},
        PlacementCase{"LargerThanTheScreen", {9000, 0, 2000, 1200}, {kLeft}, {0, 0, 1600, 1000}},
        // The first start's 1024 by 700 at 175 % on a 1600 by 1000 screen (914 by 571 logical).
        PlacementCase{"HoldableButLarger", {0, 0, 1024, 700}, {{0, 0, 914, 571}}, {0, 0, 914, 571}},
        PlacementCase{
            "HoldableLargerAndAside", {300, 200, 1700, 1100}, {kLeft}, {0, 0, 1600, 1000}},
        PlacementCase{"TallerThanTheScreenShowingMost",
                      {1700, 0, 1000, 1100},
                      {kLeft, kRight},
                      {1700, 0, 1000, 1024}},
        PlacementCase{
            "ToTheNearestOfTwo", {4000, 100, 750, 450}, {kLeft, kRight}, {2130, 100, 750, 450}},
        PlacementCase{
            "OnTheSecondScreen", {2000, 300, 750, 450}, {kLeft, kRight}, {2000, 300, 750, 450}},
        PlacementCase{"ScreenUnplugged", {2000, 300, 750, 450}, {kLeft}, {850, 300, 750, 450}},
        PlacementCase{"NoScreens", {-5000, 0, 750, 450}, {}, {-5000, 0, 750, 450}}),
    [](const auto& info) { return std::string(info.param.name); });

// Begin takes whether the message file exists and how many boards there are; BoardFinished then
// takes one outcome per board and returns true for the last. A failed board does not stop the run:
// with {true, false, true} the window closes after index 2, with exit code 1.
TEST(AutosendRun, EndsAfterTheLastBoardWithZeroOnlyWhenEveryBoardTookIt) {
    struct Case {
        bool exists;
        int boards;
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
        EXPECT_EQ(run.Begin(c.exists, c.boards), c.start);
        // The run is active even when Begin found no file or no board. Such a run never asks for
        // the close, and its exit code is 1.
        EXPECT_TRUE(run.Active());
        int closed = -1;
        // Goes through every outcome even after a close was asked for, so that a close that comes
        // too early or twice is seen.
        for (std::size_t i = 0; i < c.served.size(); ++i)
            if (run.BoardFinished(c.served[i])) {
                EXPECT_EQ(closed, -1) << "closes once";
                closed = int(i);
            }
        EXPECT_EQ(closed, c.closesAfter);
        EXPECT_EQ(run.ExitCode(), c.exitCode);
        EXPECT_FALSE(run.BoardFinished(true)) << "a stray report after the end closes nothing";
    }
}

// An autosend run only stops the watcher and the worker, even with an update ready. Otherwise the
// page is written first, the workspace is saved if it was restored, and the swapper starts if an
// update is ready, after the geometry and before the worker stops.
TEST(RunClose, RunsTheStepsInOrderAndStopsTheWorkerLastEvenAfterAFailure) {
    struct Case {
        bool autosend;
        bool updateReady;
        bool restored;
        // The name of the step that throws; an empty one matches no step, so nothing fails.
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
        const auto step = [&](const char* name) {
            // The name is captured by value because the parameter is gone once step returns. The
            // list and the row are captured by reference, which holds because the steps are run
            // within the same round of the loop. The name is noted before the throw, so a failing
            // step still shows in the order.
            return [&order, &c, name] {
                order << QString::fromLatin1(name);
                if (qstrcmp(c.failing, name) == 0)
                    throw std::runtime_error(std::string(name) + " failed");
            };
        };
        CloseSteps steps;
        steps.WriteActivePage = step("page");
        steps.StopPortWatcher = step("watcher");
        steps.SaveWorkspace = step("workspace");
        steps.WriteGeometry = step("geometry");
        steps.StartSwapper = step("swapper");
        steps.StopLinkWorker = step("worker");
        // An exception from a step must not leave this call. Its message goes to the callback, and
        // the steps after it still run, as the "workspace" row shows.
        RunClose({c.autosend, c.updateReady, c.restored}, steps,
                 [&](const QString& t) { reported << t; });
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(WindowErrorText, SaysInRussianWhichSettingsFileFailedAndWhy) {
    const struct {
        // Throws the error instead of holding it, so that WindowErrorText gets it as the window
        // would: through a std::exception reference, with its real type to be found out.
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
            // Reached only when fail returned normally; without it a row that throws nothing would
            // pass unchecked.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_EQ(WindowErrorText(e), c.text);
        }
    }
}

// The boards are checked before the document: GetData with neither is refused for the missing
// board. SendTime needs a board but no document, and GetData needs a document to receive into.
TEST(RequestRefusal, SaysWhatIsMissingBeforeAnythingIsConnected) {
    struct Case {
        Request request;
        int boards;
        bool document;
        const char* startsWith; // nullptr: served
    };
    const Case cases[] = {
        {Request::SendData, 0, true, "Нет ни одного табло"},
        {Request::SendData, 3, false, "Нет сообщения"},
        {Request::SendData, 1, true, nullptr},
        {Request::GetData, 1, false, "Некуда принять"},
        {Request::GetData, 0, false, "Нет ни одного табло"},
        {Request::SendTime, 1, false, nullptr},
        {Request::SendTime, 0, true, "Нет ни одного табло"},
    };
    for (const Case& c : cases) {
        const QString why = RequestRefusal(c.request, c.boards, c.document);
        // A served request must give an empty text. It has a branch of its own because every text
        // starts with an empty one, so a prefix check would prove nothing.
        if (c.startsWith)
            EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.startsWith))) << qPrintable(why);
        else
            EXPECT_TRUE(why.isEmpty()) << qPrintable(why);
    }
}

} // namespace
