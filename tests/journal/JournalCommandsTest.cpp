// `ornivel-cli journal` and `ornivel-cli boards status` run as programs over a profile whose
// journal holds a few known requests: every output form, the filters, bad input, a profile
// without a journal and a damaged journal.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "journal/JournalDatabase.h"
#include "journal/JournalSamples.h"
#include "journal/JournalSettings.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"
#include "support/RunProgram.h"

namespace ornivel {
namespace {

using test::SampleEntry;

// Runs the journal and status commands as separate programs over a temporary profile and compares
// what they print, character for character, with text worked out from four known requests. The
// fixture writes the board settings before each test, while the journal is written only by tests
// that want one, so the others can show what happens without it or with a broken one. Expected
// lines are built from shared constants, so a change to a sample entry must be carried into those
// constants and into the CSV, JSON and status texts.
struct CliRun {
    int code = -1;
    QString out, err;
};

// Midnight UTC; the sample entries are placed by adding hours, seconds and milliseconds to it.
const QDateTime kDay(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC);
// Two lines, with markup and Cyrillic, so that the forms differ: the plain list shows the first
// line and " …", while CSV and JSON carry the whole text with its line break.
const QString kMessage = QStringLiteral("Open <V1>9-18\nСуббота");

struct OutputCase {
    QStringList args;
    QString out;
};

class JournalCommandsTest : public ::testing::Test {
protected:
    // The section numbers are the board numbers, with gaps between them. The names differ from
    // those in the journal, such as "Касса" against "Board 3", which shows that status takes names
    // from the profile and the journal list takes them from the entry.
    void SetUp() override {
        ASSERT_TRUE(test::WriteFileBytes(
            dir.filePath(QStringLiteral("ornivel.ini")),
            QStringLiteral("\uFEFF[TBL3]\r\nName=Касса\r\n[TBL7]\r\nName=Вход\r\n"
                           "[TBL9]\r\nName=Склад\r\n")
                .toUtf8()));
    }
    // Boards 3 and 7 get two entries each and board 9 none, which gives status one board for each
    // state.
    void WriteJournal() {
        // Entries are made oldest first: 09:00:00.250, 09:00:01, 10:30 and, 32 hours after
        // midnight, 08:00 on the next day. The 250 ms let the filter cases probe the boundary to
        // the millisecond.
        JournalEntry taken = SampleEntry(3, kDay.addMSecs(9 * 3600'000 + 250), OutcomeClass::Done,
                                         JournalRequest::Send, kMessage, "taken");
        taken.elapsedMs = 120;
        taken.bytesSent = 40;
        taken.bytesReceived = 2;
        taken.passId = "p1";
        JournalEntry unreachable =
            SampleEntry(7, kDay.addSecs(9 * 3600 + 1), OutcomeClass::Unreachable,
                        JournalRequest::Send, kMessage, "no route to host");
        unreachable.passId = "p1";
        JournalEntry read = SampleEntry(3, kDay.addSecs(10 * 3600 + 1800), OutcomeClass::Done,
                                        JournalRequest::Read, {}, "read back");
        read.user = "boris";
        read.bytesReceived = 30;
        // The comma and the quotes in the detail force the CSV form to quote the field and double
        // the quotes within it.
        JournalEntry timeout = SampleEntry(7, kDay.addSecs(32 * 3600), OutcomeClass::ConnectTimeout,
                                           JournalRequest::Time, {}, "no answer, within \"5 s\"");
        timeout.passId = "p2";
        // A local object, so the database is closed when this method returns, before the program
        // under test opens the file.
        JournalDatabase db(Journal(), {});
        db.Insert(std::vector{taken, unreachable, read, timeout});
    }
    QString Journal() const { return dir.filePath(QLatin1String(kJournalFileName)); }
    // The profile is handed over through the environment, so the tests' argument lists hold just
    // what a user would type and the program works on the temporary directory.
    CliRun Cli(const QStringList& args) const {
        test::ProgramSetup setup;
        setup.environment.insert(QStringLiteral("ORNIVEL_PROFILE"), dir.path());
        const auto run = test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH), args, setup);
        return {run.exitCode, run.Out(), run.Err()};
    }
    // Each command ends well, printing just that and no warning.
    void ExpectOutputs(std::span<const OutputCase> cases) const {
        for (const OutputCase& c : cases) {
            const CliRun run = Cli(c.args);
            SCOPED_TRACE(c.args.join(u' ').toStdString());
            EXPECT_EQ(run.code, 0) << run.err.toStdString();
            EXPECT_EQ(run.out, c.out);
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
    }

    QTemporaryDir dir;
};

// Fields are separated by tabs, and "-" stands for an empty one, here the message, since a time
// request carries none.
const QString kLineTimeout = QStringLiteral(
    "2026-12-15T08:00:00Z\t7\tBoard 7\ttime\tconnect-timeout\t0\t0\t0\toperator\tornivel-cli\t"
    "tcp:10.0.0.7:5000\tp2\tno answer, within \"5 s\"\t-\n");
const QString kLineRead =
    QStringLiteral("2026-12-14T10:30:00Z\t3\tBoard 3\tread\tdone\t0\t0\t30\tboris\tornivel-cli\t"
                   "tcp:10.0.0.3:5000\t-\tread back\t-\n");
const QString kLineUnreachable = QStringLiteral(
    "2026-12-14T09:00:01Z\t7\tBoard 7\tsend\tunreachable\t0\t0\t0\toperator\tornivel-cli\t"
    "tcp:10.0.0.7:5000\tp1\tno route to host\tOpen <V1>9-18 …\n");
// The entry was made at 09:00:00.250, but the list prints whole seconds; the fraction shows only
// in CSV and JSON.
const QString kLineTaken = QStringLiteral(
    "2026-12-14T09:00:00Z\t3\tBoard 3\tsend\tdone\t120\t40\t2\toperator\tornivel-cli\t"
    "tcp:10.0.0.3:5000\tp1\ttaken\tOpen <V1>9-18 …\n");

TEST_F(JournalCommandsTest, JournalPrintsWhatTheFiltersTakeNewestFirst) {
    WriteJournal();
    // Taken over the UTF-8 bytes of the whole message, both lines, and not of the shortened text
    // in the list.
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(kMessage.toUtf8(), QCryptographicHash::Sha256).toHex());
    // Both limits include their own moment: --until .250Z takes the first entry and .249Z does
    // not. A bare date as --until covers that whole day. The expected lines read a time without an
    // offset as UTC, and 12:00:01+03:00 is 09:00:01Z, so that case starts at the unreachable
    // entry.
    const OutputCase cases[] = {
        {{"journal"}, kLineTimeout + kLineRead + kLineUnreachable + kLineTaken},
        {{"journal", "--board", "3"}, kLineRead + kLineTaken},
        {{"journal", "--board", "9"}, ""},
        {{"journal", "--since", "2026-12-15"}, kLineTimeout},
        {{"journal", "--until", "2026-12-14"}, kLineRead + kLineUnreachable + kLineTaken},
        {{"journal", "--since", "2026-12-14T09:00:01", "--until", "2026-12-14T10:30"},
         kLineRead + kLineUnreachable},
        {{"journal", "--since", "2026-12-14T12:00:01+03:00"},
         kLineTimeout + kLineRead + kLineUnreachable},
        {{"journal", "--until", "2026-12-14T09:00:00.250Z"}, kLineTaken},
        {{"journal", "--until", "2026-12-14T09:00:00.249Z"}, ""},
        {{"journal", "--board", "7", "--csv"},
         "time,user,program,board,name,link,request,message,messageSha256,outcome,detail,"
         "elapsedMs,bytesSent,bytesReceived,passId,commandId\r\n"
         "2026-12-15T08:00:00.000Z,operator,ornivel-cli,7,Board 7,tcp:10.0.0.7:5000,time,,,"
         "connect-timeout,\"no answer, within \"\"5 s\"\"\",0,0,0,p2,\r\n"
         "2026-12-14T09:00:01.000Z,operator,ornivel-cli,7,Board 7,tcp:10.0.0.7:5000,send,"
         "\"Open <V1>9-18\nСуббота\"," +
             sha + ",unreachable,no route to host,0,0,0,p1,\r\n"},
        {{"journal", "--board", "3", "--until", "2026-12-14T09:00:00.5", "--json"},
         R"([{"board":3,"bytesReceived":2,"bytesSent":40,"commandId":"","detail":"taken",)"
         R"("elapsedMs":120,"link":"tcp:10.0.0.3:5000","message":"Open <V1>9-18\nСуббота",)"
         R"("messageSha256":")" +
             sha +
             R"(","name":"Board 3","outcome":"done","passId":"p1","program":"ornivel-cli",)"
             R"("request":"send","time":"2026-12-14T09:00:00.250Z","user":"operator"}])"
             "\n"},
        {{"journal", "--board", "9", "--json"}, "[]\n"},
    };
    ExpectOutputs(cases);
}

TEST_F(JournalCommandsTest, BoardsStatusTellsEachBoardsState) {
    WriteJournal();
    // The last contact comes from the read at 10:30, while the last message is still the one sent
    // at 09:00, because a read does not replace it.
    const QString board3 =
        QStringLiteral("3\tКасса\tonline\t2026-12-14T10:30:00Z\tdone\tOpen <V1>9-18\t"
                       "2026-12-14T09:00:00Z\n");
    // Neither request reached board 7, so it has no contact and no message, although a send was
    // tried; the outcome is that of the newer request.
    const QString board7 = QStringLiteral("7\tВход\toffline\t-\tconnect-timeout\t-\t-\n");
    const QString board9 = QStringLiteral("9\tСклад\tnever\t-\t-\t-\t-\n");
    // JSON gives times with milliseconds and uses null where the plain form prints "-".
    const OutputCase cases[] = {
        {{"boards", "status"}, board3 + board7 + board9},
        {{"boards", "status", "--state", "online"}, board3},
        {{"boards", "status", "--state", "offline"}, board7},
        {{"boards", "status", "--state", "never"}, board9},
        {{"boards", "status", "--json", "--state", "online"},
         R"([{"LastContact":"2026-12-14T10:30:00.000Z","LastDetail":"read back",)"
         R"("LastMessage":"Open <V1>9-18","LastMessageTime":"2026-12-14T09:00:00.250Z",)"
         R"("LastOutcome":"done","LastRequestTime":"2026-12-14T10:30:00.000Z","Name":"Касса",)"
         R"("Number":3,"State":"online"}])"
         "\n"},
        {{"boards", "status", "--json", "--state", "never"},
         R"([{"LastContact":null,"LastDetail":null,"LastMessage":null,"LastMessageTime":null,)"
         R"("LastOutcome":null,"LastRequestTime":null,"Name":"Склад","Number":9,)"
         R"("State":"never"}])"
         "\n"},
    };
    ExpectOutputs(cases);
}

TEST_F(JournalCommandsTest, AProfileWithoutAJournalHasNothingToTellAndGetsNone) {
    // Having no journal is not an error: the plain form prints nothing, JSON is still a valid
    // empty array, and every board of the profile counts as never contacted.
    const OutputCase cases[] = {
        {{"journal"}, ""},
        {{"journal", "--json"}, "[]\n"},
        {{"boards", "status", "--state", "never"},
         "3\tКасса\tnever\t-\t-\t-\t-\n7\tВход\tnever\t-\t-\t-\t-\n9\tСклад\tnever\t-\t-\t-\t-\n"},
        {{"boards", "status", "--state", "online"}, ""},
    };
    ExpectOutputs(cases);
    // Checked after all the runs above, so it covers both commands: asking must not create the
    // file.
    EXPECT_FALSE(QFile::exists(Journal())) << "a question made a journal";
}

// The error is compared only with the start of standard error, so further text may follow it.
struct BadCase {
    QStringList args;
    const char* error;
};

TEST_F(JournalCommandsTest, BadInputIsAUsageErrorNamingIt) {
    // Among them are values of the right shape that do not exist, 30 February and hour 25, which
    // must be rejected and not rolled over into the next month or day.
    const BadCase cases[] = {
        {{"journal", "--since", "yesterday"},
         "ornivel-cli journal: --since 'yesterday' is not a date or time"},
        {{"journal", "--until", "2026-02-30"},
         "ornivel-cli journal: --until '2026-02-30' is not a date or time"},
        {{"journal", "--since", "2026-12-14T25:00"},
         "ornivel-cli journal: --since '2026-12-14T25:00' is not a date or time"},
        {{"journal", "--board", "x"}, "ornivel-cli journal: --board 'x' is not a whole number"},
        {{"journal", "--json", "--csv"}, "ornivel-cli journal: give --json or --csv, not both"},
        {{"journal", "extra"}, "ornivel-cli journal: unexpected argument 'extra'"},
        {{"boards", "status", "--state", "asleep"},
         "ornivel-cli boards status: --state takes online, offline or never, not 'asleep'"},
    };
    for (const BadCase& c : cases) {
        const CliRun run = Cli(c.args);
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.error))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(JournalCommandsTest, ADamagedJournalIsMovedAsideAndSaidSo) {
    for (const QStringList& args : {QStringList{"journal"}, QStringList{"boards", "status"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        // 1600 bytes of plain text, longer than the 100-byte header of an SQLite file and without
        // its signature. It is written anew in each round, because the command before has moved
        // the file away.
        const QByteArray damaged = QByteArray("no journal here\n").repeated(100);
        ASSERT_TRUE(test::WriteFileBytes(Journal(), damaged));
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // The ending of the new name is not fixed, so it is looked up by pattern. Exactly one
        // match is required before aside[0] is used.
        const QStringList aside = QDir(dir.path()).entryList({"journal.sqlite.damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(run.err.contains(dir.filePath(aside[0]))) << run.err.toStdString();
        // The damaged file has to survive byte for byte, so that its content is still there for
        // whoever wants to recover it.
        EXPECT_EQ(test::ReadFileBytes(dir.filePath(aside[0])), damaged);
        // Without this the second round would find two files set aside and fail the count.
        QFile::remove(dir.filePath(aside[0]));
    }
}

} // namespace
} // namespace ornivel
