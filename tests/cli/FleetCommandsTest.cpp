// The link commands of ornivel-cli over several boards of the profile, run as the operator runs
// them, against a simulated fleet on loopback addresses: the result lines, the JSON objects,
// the summary, the failed boards' file and the exit codes, bad input, and a stop by a signal.

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <thread>

#include "boardsim/SimulatedFleet.h"
#include "profile/ProfileFile.h"
#include "support/FileBytes.h"
#include "support/ProgramEnvironment.h"
#include "support/RunProgram.h"

using ornivel::SimulatedFleet;

namespace {

// Cli() fills this from one finished run. The streams stay apart because the tests expect result
// lines and JSON on out, and the summary and errors on err.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Board 1 «Склад», 2 and 3 dead, 4 refusing, 5 «Цех», 6.
class FleetCliTest : public ::testing::Test {
protected:
    // The fleet must be running before WriteProfile(), which asks it for its port and addresses. A
    // fatal failure here makes gtest skip the test body.
    void SetUp() override {
        SimulatedFleet::Setup setup;
        setup.boards = 6;
        // Only the exceptions are listed; 1, 5 and 6 answer. A pass over all six therefore ends
        // with 3 done, 2 connect-timeout and 1 refused, and these are the totals the summaries
        // below expect.
        setup.kinds = {{2, SimulatedFleet::Kind::Dead},
                       {3, SimulatedFleet::Kind::Dead},
                       {4, SimulatedFleet::Kind::Refusing}};
        setup.stored = QByteArrayLiteral("stored");
        fleet.emplace(setup);
        ASSERT_TRUE(fleet->Start()) << fleet->ErrorString().toStdString();
        // Each dead board costs a pass the whole connect limit, so it is kept at half a second.
        WriteProfile(setup.boards, 500);
    }

    // Replaces ornivel.ini with boards numbered from 1, all on the fleet's one port and told apart
    // by address. Call it again after starting another fleet, because the port and addresses come
    // from the running one.
    void WriteProfile(int boards, int connectLimitMs) {
        QByteArray ini =
            "[Param1]\r\nisUseComPort=0\r\nTCPPort=" + QByteArray::number(fleet->Port()) +
            "\r\nTCPConnectTimeout=" + QByteArray::number(connectLimitMs) +
            "\r\nTCPReadTimeout=2000\r\n"; // roomy: the live boards must answer under any load
        // Name is left empty here, and a board that keeps it so is printed as "board 2:" with
        // nothing between the number and the colon.
        for (int i = 1; i <= boards; ++i)
            ini += "[TBL" + QByteArray::number(i) +
                   "]\r\nName=\r\nType=1\r\nMode=1\r\nIPAdress=" + fleet->AddressOf(i).toUtf8() +
                   "\r\n";
        QFile file(dir.filePath("ornivel.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
        // Closing flushes the buffered bytes, so that ProfileFile finds the whole file when it
        // opens the same path.
        file.close();
        // The names in the file's own code page.
        ornivel::ProfileFile profile(file.fileName());
        profile.WriteString(QStringLiteral("TBL1"), QStringLiteral("Name"),
                            QStringLiteral("Склад"));
        profile.WriteString(QStringLiteral("TBL5"), QStringLiteral("Name"), QStringLiteral("Цех"));
    }

    // Runs the program to its end against this test's own directory. Successive calls share the
    // profile and its journal, so one call can read what an earlier one recorded, and tests can
    // count the entries exactly.
    CliRun Cli(const QStringList& args) const {
        const auto run = ornivel::test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH),
                                                   args + QStringList{"--profile", dir.path()});
        return {run.exitCode, run.Out(), run.Err()};
    }

    // Whether no board received anything.
    bool NothingSent() const {
        // The bound is the six boards of SetUp(); a test that starts a larger fleet can't rely on
        // this check.
        for (int i = 1; i <= 6; ++i)
            if (!fleet->Received(i).isEmpty())
                return false;
        return true;
    }

    QTemporaryDir dir;
    // Optional because a fleet is built from its setup, which is known only in SetUp(), and
    // because emplace() lets a test put another fleet in its place.
    std::optional<SimulatedFleet> fleet;
};

// The lines of out with the times taken as "N", sorted: boards finish in any order.
QStringList Lines(const QString& out) {
    // The newline that ends the last line would otherwise give an empty extra entry and upset the
    // line counts.
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line.replace(QRegularExpression(QStringLiteral("done in \\d+ ms")),
                     QStringLiteral("done in N ms"));
    // The order is that of text, not of numbers: it matches the board order up to 9, but "board
    // 10" would come before "board 2".
    lines.sort();
    return lines;
}

// These are beginnings only: whatever follows "cannot connect to" is left unchecked.
const QString kTimedOut =
    QStringLiteral("connect-timeout: cannot reach the board: cannot connect to");
const QString kRefused = QStringLiteral("refused: cannot reach the board: cannot connect to");

// The expected lines must be listed in the order Lines() sorts them, since the two lists are
// compared index by index. err is compared whole, with its final newline.
struct LinesCase {
    const char* name;
    QStringList args;
    int code;
    QStringList lines; // sorted; each the start of its line
    QString err;
};

} // namespace

// The cases share one fleet, so what the boards receive adds up from case to case and is checked
// after the loop. The exit code is 0 when all the chosen boards are done and 1 as soon as one
// fails.
TEST_F(FleetCliTest, EachBoardGetsOneResultLineThenASummaryAndTheExitCode) {
    const LinesCase cases[] = {
        {"SendAll",
         {"send", "--all", "--text", "A"},
         1,
         {"board 1 «Склад»: done in N ms", "board 2: " + kTimedOut, "board 3: " + kTimedOut,
          "board 4: " + kRefused, "board 5 «Цех»: done in N ms", "board 6: done in N ms"},
         "sent 3 of 6; failed 3 (connect-timeout 2, refused 1)\n"},
        {"SendToTwoBoards",
         {"send", "--board", "5,1", "--jobs", "1", "--text", "A"},
         0,
         {"board 1 «Склад»: done in N ms", "board 5 «Цех»: done in N ms"},
         "sent 2 of 2\n"},
        {"CheckAll",
         {"check", "--all"},
         1,
         {"board 1 «Склад»: done in N ms", "board 2: " + kTimedOut, "board 3: " + kTimedOut,
          "board 4: " + kRefused, "board 5 «Цех»: done in N ms", "board 6: done in N ms"},
         "reached 3 of 6; failed 3 (connect-timeout 2, refused 1)\n"},
        {"TimeToARefusingBoard",
         {"time", "--board", "4"},
         1,
         {"board 4: " + kRefused},
         "clock set on 0 of 1; failed 1 (refused 1)\n"},
        {"BrightnessToOneBoard",
         {"brightness", "--board", "6", "100"},
         0,
         {"board 6: done in N ms"},
         "brightness set on 1 of 1\n"},
    };
    for (const LinesCase& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err.toStdString();
        const QStringList got = Lines(r.out);
        // A fatal check, because the loop below indexes the expected lines by the position of the
        // actual ones.
        ASSERT_EQ(got.size(), c.lines.size()) << c.name << ": " << r.out.toStdString();
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].startsWith(c.lines[i]))
                << c.name << ": " << got[i].toStdString() << " vs " << c.lines[i].toStdString();
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    // The check sent nothing; the sends reached the live boards.
    EXPECT_EQ(fleet->Received(1).value(0).left(4), QStringLiteral("text"));
    const QStringList toSix = fleet->Received(6);
    // Board 6 takes part in SendAll, CheckAll and BrightnessToOneBoard, yet exactly two messages
    // are expected, in the order of those cases. The check must be fatal, since both entries are
    // indexed next.
    ASSERT_EQ(toSix.size(), 2) << toSix.join(u'\n').toStdString();
    EXPECT_TRUE(toSix[0].startsWith(u"text ") && toSix[1].startsWith(u"brightness "));
}

// One board given by --tcp prints nothing when done, as ever; its JSON object still comes.
TEST_F(FleetCliTest, ABoardGivenByItsAddressPrintsNothingWhenDone) {
    const QString live = fleet->AddressOf(1) + u':' + QString::number(fleet->Port());
    const CliRun quiet = Cli({"send", "--tcp", live, "--text", "A"});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_TRUE(quiet.out.isEmpty() && quiet.err.isEmpty()) << quiet.out.toStdString();

    const CliRun json = Cli({"send", "--tcp", live, "--text", "A", "--json"});
    EXPECT_EQ(json.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // isNull() is false for a missing key, so the object has to carry "board" with an explicit
    // null.
    EXPECT_TRUE(o.value("board").isNull());
    EXPECT_EQ(o.value("link").toString(), live);
    EXPECT_EQ(o.value("outcome").toString(), "done");

    // A failure of a board given by address is reported on err under the command's name, and out
    // stays empty instead of getting a result line.
    const QString refused = fleet->AddressOf(4) + u':' + QString::number(fleet->Port());
    const CliRun failed = Cli({"send", "--tcp", refused, "--text", "A"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.out.isEmpty());
    EXPECT_TRUE(failed.err.startsWith("ornivel-cli send: cannot reach the board"))
        << failed.err.toStdString();
}

// The first board `boards add` makes is numbered 0; the journal keeps it as board 0, apart from
// a board reached by its address alone.
TEST_F(FleetCliTest, BoardZeroIsJournalledAsItselfAndABoardByAddressAsNone) {
    // This replaces the six-board profile, so --all now means board 0 alone, placed at the address
    // of the fleet's board 1.
    QByteArray ini =
        "[Param1]\r\nisUseComPort=0\r\nTCPPort=" + QByteArray::number(fleet->Port()) +
        "\r\n[TBL0]\r\nName=Zero\r\nMode=1\r\nIPAdress=" + fleet->AddressOf(1).toUtf8() + "\r\n";
    ASSERT_TRUE(ornivel::test::WriteFileBytes(dir.filePath("ornivel.ini"), ini));
    ASSERT_EQ(Cli({"time", "--all"}).code, 0);
    const QString live = fleet->AddressOf(5) + u':' + QString::number(fleet->Port());
    ASSERT_EQ(Cli({"time", "--tcp", live}).code, 0);

    const CliRun journal = Cli({"journal", "--json"});
    ASSERT_EQ(journal.code, 0) << journal.err.toStdString();
    // toInt() gives 0 for anything that is not a number. The board reached by address must
    // therefore be journalled as a real -1; a null or absent number would land on key 0 and break
    // the comparison.
    std::map<int, QString> linkOf;
    for (const QJsonValue v : QJsonDocument::fromJson(journal.out.toUtf8()).array())
        linkOf[v.toObject().value("board").toInt()] = v.toObject().value("link").toString();
    EXPECT_EQ(linkOf,
              (std::map<int, QString>{
                  {-1, live}, {0, fleet->AddressOf(1) + u':' + QString::number(fleet->Port())}}));
    const CliRun status = Cli({"boards", "status", "--json"});
    ASSERT_EQ(status.code, 0) << status.err.toStdString();
    const QJsonArray boards = QJsonDocument::fromJson(status.out.toUtf8()).array();
    // The run by address left a journal entry but is no board of the profile, so the status lists
    // one board, not two.
    ASSERT_EQ(boards.size(), 1);
    EXPECT_EQ(boards[0].toObject().value("Number").toInt(), 0);
    EXPECT_EQ(boards[0].toObject().value("State").toString(), "online");
}

// --json: one object a line, its fields in a fixed order; a read carries its message.
TEST_F(FleetCliTest, JsonGivesOneObjectPerBoard) {
    const CliRun r = Cli({"read", "--all", "--json"});
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
    // The pattern is anchored at both ends, so an added, missing or reordered field fails it.
    // Failed boards must match too: they also carry "message", and a done board carries an empty
    // "detail".
    const QRegularExpression shape(QStringLiteral(
        R"(^\{"board":\d+,"name":"[^"]*","link":"[0-9.]+:\d+","outcome":"[a-z-]+","detail":"[^"]*","ms":\d+,"started":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","message":"[^"]*"\}$)"));
    std::map<int, QJsonObject> byBoard;
    for (const QString& line : lines) {
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        byBoard[o.value("board").toInt()] = o;
    }
    // Six lines with a repeated board number would leave fewer than six keys, so this shows that
    // the numbers differ.
    ASSERT_EQ(byBoard.size(), 6u);
    EXPECT_EQ(byBoard[1].value("name").toString(), "Склад");
    EXPECT_EQ(byBoard[1].value("outcome").toString(), "done");
    EXPECT_EQ(byBoard[1].value("message").toString(), "stored");
    EXPECT_EQ(byBoard[1].value("detail").toString(), "");
    EXPECT_EQ(byBoard[2].value("outcome").toString(), "connect-timeout");
    EXPECT_EQ(byBoard[4].value("outcome").toString(), "refused");
    EXPECT_TRUE(byBoard[4].value("detail").toString().contains("refused"));
    // The summary goes to err even with --json, which leaves out with nothing but objects to
    // parse.
    EXPECT_EQ(r.err, "read 3 of 6; failed 3 (connect-timeout 2, refused 1)\n");
}

// Every board of every pass is journalled once, with two passes of two programs at once, and
// the journal then tells each board's state.
TEST_F(FleetCliTest, TwoPassesAtOnceJournalEveryBoardOnce) {
    const QStringList profile{"--profile", dir.path()};
    ornivel::test::StartedProgram first(QStringLiteral(ORNIVEL_CLI_PATH),
                                        QStringList{"send", "--all", "--text", "A"} + profile);
    // Started before the first is waited for, so that both programs can be writing to the same
    // journal at once.
    ornivel::test::StartedProgram second(QStringLiteral(ORNIVEL_CLI_PATH),
                                         QStringList{"time", "--all"} + profile);
    EXPECT_EQ(first.Finish().exitCode, 1);
    EXPECT_EQ(second.Finish().exitCode, 1);

    const CliRun journal = Cli({"journal", "--json"});
    ASSERT_EQ(journal.code, 0) << journal.err.toStdString();
    // The two passes make different requests, so the request and the board together identify an
    // entry: ("send", 1) and ("time", 1) are separate.
    std::map<std::pair<QString, int>, QString> outcomes; // (request, board) -> outcome
    std::set<QString> passes;
    for (const QJsonValue v : QJsonDocument::fromJson(journal.out.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        const auto key = std::pair{o.value("request").toString(), o.value("board").toInt()};
        // Looked up before the assignment below, which would silently overwrite a repeated entry.
        EXPECT_FALSE(outcomes.contains(key)) << "twice: board " << key.second;
        outcomes[key] = o.value("outcome").toString();
        passes.insert(o.value("passId").toString());
        EXPECT_EQ(o.value("program").toString(), "ornivel-cli");
        // The text is journalled for failed boards as well as for those done; a clock setting has
        // none.
        EXPECT_EQ(o.value("message").toString(), key.first == "send" ? "A" : "");
    }
    // Two passes over six boards make 12 entries. The entries of a pass share its passId, so just
    // two ids are left.
    EXPECT_EQ(outcomes.size(), 12u);
    EXPECT_EQ(passes.size(), 2u);
    // The lookup inserts an empty outcome for a missing key, so it is used only after the entries
    // are counted; such a board would then fail its comparison.
    const auto outcome = [&](const char* request, int board) {
        return outcomes[std::pair{QString::fromLatin1(request), board}];
    };
    for (const char* request : {"send", "time"}) {
        EXPECT_EQ(outcome(request, 1), "done");
        EXPECT_EQ(outcome(request, 2), "connect-timeout");
        EXPECT_EQ(outcome(request, 4), "refused");
    }

    const CliRun status = Cli({"boards", "status", "--json"});
    ASSERT_EQ(status.code, 0) << status.err.toStdString();
    std::map<int, QJsonObject> byBoard;
    for (const QJsonValue v : QJsonDocument::fromJson(status.out.toUtf8()).array())
        byBoard[v.toObject().value("Number").toInt()] = v.toObject();
    EXPECT_EQ(byBoard[1].value("State").toString(), "online");
    // Either pass may be the last to reach board 1, so "A" is expected even when the clock
    // setting, which has no message, came later.
    EXPECT_EQ(byBoard[1].value("LastMessage").toString(), "A");
    EXPECT_EQ(byBoard[3].value("State").toString(), "offline");
    EXPECT_EQ(byBoard[4].value("State").toString(), "offline");
}

// The failed boards go to a file that --boards-from reads back: a second pass serves them only.
TEST_F(FleetCliTest, TheFailedBoardsFileServesThoseBoardsAgain) {
    const QString failed = dir.filePath("failed.txt");
    ASSERT_EQ(Cli({"send", "--all", "--text", "A", "--failed-to", failed}).code, 1);
    QFile file(failed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("# the boards send failed on, pass ")) << text.toStdString();
    // The numbers come in ascending order, one a line, right after the header, although the boards
    // may fail in another order.
    EXPECT_TRUE(text.endsWith("\n2\n3\n4\n")) << text.toStdString();

    // The first pass has already reached board 1, so the second is judged by the count not growing
    // rather than by its being empty.
    const qsizetype before = fleet->Received(1).size();
    const CliRun again = Cli({"send", "--boards-from", failed, "--text", "B"});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(Lines(again.out).size(), 3) << again.out.toStdString();
    EXPECT_EQ(again.err, "sent 0 of 3; failed 3 (connect-timeout 2, refused 1)\n");
    EXPECT_EQ(fleet->Received(1).size(), before);

    // Every board done: the file is written all the same, naming none.
    ASSERT_EQ(Cli({"send", "--board", "1", "--text", "A", "--failed-to", failed}).code, 0);
    // The file was rewritten by the last run, and a QFile has to be closed before it can be opened
    // again to read from the start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searched as a whole line, so that a digit 1 in the header's text does not count.
    EXPECT_FALSE(file.readAll().contains("\n1\n"));
}

// Bad input is a usage error naming what is wrong, and nothing is sent.
TEST_F(FleetCliTest, BadInputIsAUsageErrorAndNothingIsSent) {
    const QString junk = dir.filePath("junk.txt");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# boards\n1\n  5  # the hall\n\nfive\n");
    file.close();
    const QString good = dir.filePath("good.txt");
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    // The form is right, but the profile ends at board 6. Board 1 does exist, and still must not
    // be served.
    goodFile.write("# boards\n1\n 99 \n");
    goodFile.close();
    // Each message is a part of the expected error. For "1,99,98" just the unknown boards are
    // named, in the order given; "1,,2" fails on its empty middle item.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"send", "--all", "--jobs", "0", "--text", "A"}, "--jobs must be from 1 to 256, not '0'"},
        {{"send", "--all", "--jobs", "999", "--text", "A"},
         "--jobs must be from 1 to 256, not '999'"},
        {{"send", "--all", "--jobs", "many", "--text", "A"}, "--jobs 'many' is not a whole number"},
        {{"send", "--boards-from", junk, "--text", "A"}, "line 5 is not a board number: 'five'"},
        {{"send", "--boards-from", dir.filePath("none.txt"), "--text", "A"}, "cannot read"},
        {{"send", "--boards-from", good, "--text", "A"}, "there is no board 99 in"},
        {{"check", "--board", "1,99,98"}, "there is no board 99, 98 in"},
        {{"check", "--board", "1,,2"}, "--board '' is not a whole number"},
        {{"check", "--tcp", "127.0.0.1", "--failed-to", dir.filePath("f.txt")},
         "--failed-to goes with --board, --all or --boards-from"},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(c.args);
        const std::string name = c.args.join(u' ').toStdString();
        // 2 is kept for bad input, apart from the 1 of a pass in which boards failed.
        EXPECT_EQ(r.code, 2) << name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << name << ": " << r.err.toStdString();
        // One newline means a single line of error, with no usage text after it.
        EXPECT_EQ(r.err.count(u'\n'), 1) << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << name;
    }
    EXPECT_TRUE(NothingSent());
}

// SIGINT or SIGTERM stops a pass within a second: the boards under way and those not started
// are cancelled, each still gets its line, and the command fails.
TEST_F(FleetCliTest, ASignalStopsThePassWithinASecond) {
    // With every board dead, none can finish before the signal, so all 40 must end as cancelled.
    SimulatedFleet::Setup setup;
    setup.boards = 40;
    for (int i = 1; i <= setup.boards; ++i)
        setup.kinds[i] = SimulatedFleet::Kind::Dead;
    fleet.emplace(setup);
    ASSERT_TRUE(fleet->Start()) << fleet->ErrorString().toStdString();
    // The limit of 30 seconds is far longer than the test waits, so no board can time out first.
    // Left alone, 40 boards at 4 a time would take about 300 seconds.
    WriteProfile(setup.boards, 30000);
    for (const int signal : {SIGINT, SIGTERM}) {
        // Cli() would wait for the end of the run, so the program is started directly and given
        // the profile by hand.
        ornivel::test::StartedProgram cli(
            QStringLiteral(ORNIVEL_CLI_PATH),
            {"send", "--all", "--jobs", "4", "--text", "A", "--profile", dir.path()});
        ASSERT_TRUE(cli.Started());
        // Gives the program time to start its pass; the check after it makes sure the signal goes
        // to a process still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_FALSE(cli.EndsWithin(0));
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(cli.ProcessId()), signal);
        // The wait is longer than the 1500 ms allowed below, so a slow stop is reported with its
        // time and told apart from no stop at all.
        const bool ended = cli.EndsWithin(5000);
        const qint64 took = sinceSignal.elapsed();
        const auto run = cli.Finish();
        ASSERT_TRUE(ended);
        EXPECT_LT(took, 1500) << "signal " << signal; // a second, and the program's own exit
        // The program must exit by itself with the code of a failed pass, not be ended by the
        // signal.
        EXPECT_EQ(run.exitCode, 1);
        const QStringList lines = run.Out().split(u'\n', Qt::SkipEmptyParts);
        // With four jobs, 4 boards are under way and 36 have not started; both groups must be
        // printed.
        EXPECT_EQ(lines.size(), 40) << run.Out().toStdString();
        for (const QString& line : lines)
            EXPECT_TRUE(line.contains(": cancelled: ")) << line.toStdString();
        EXPECT_EQ(run.Err(), "sent 0 of 40; failed 40 (cancelled 40)\n");
    }
}
