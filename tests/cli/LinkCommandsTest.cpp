// The link commands of ornivel-cli against the ornivel-board-sim program, both run as the
// operator runs them.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/ProgramEnvironment.h"
#include "support/PtyPair.h"
#include "support/RunProgram.h"
#include "support/SmallWindowListener.h"

using ornivel::test::PtyPair;
using ornivel::test::SmallWindowListener;

namespace {

// Sim starts the simulator, reads where it listens and turns that into the arguments that lead
// ornivel-cli to it. A test adds them to its command, runs it with Cli, then uses WaitForLine to
// see which bytes the simulator reports. Lines read on the way are gone, so waits must follow the
// order in which frames are sent. The frame tests and those for unreachable or stalled links need
// no simulator.
constexpr int kWaitMs = 30000; // only a failing test waits this long

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends. input is what the program finds on standard input, which the
// commands use where an argument is "-".
Result Cli(const QStringList& args, const QByteArray& input = {}) {
    ornivel::test::ProgramSetup setup;
    setup.input = input;
    const auto run = ornivel::test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH), args, setup);
    return {run.exitCode, run.Out(), run.Err()};
}

// ornivel-board-sim as a child process; its output read line by line.
class Sim {
public:
    // A constructor cannot use the fatal assertions of GoogleTest, so a simulator that fails to
    // start shows as an empty Target, which a test can check before it goes on.
    explicit Sim(QStringList args) {
        process_.setProcessEnvironment(ornivel::test::ProgramEnvironment());
        process_.start(QStringLiteral(ORNIVEL_BOARD_SIM_PATH), args);
        process_.waitForStarted(kWaitMs);
        const QString first = WaitForLine(QStringLiteral("listening "));
        if (first.startsWith(u"listening tcp ")) {
            // The port is the part after the last colon. It has to be read from here because the
            // tests ask for port 0 and the system picks the number.
            port_ = first.section(u':', -1);
            target_ = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:") + port_};
        } else if (first.startsWith(u"listening pty ")) {
            // From the third word to the end: "listening pty /dev/pts/3" gives "/dev/pts/3".
            target_ = {QStringLiteral("--serial"), first.section(u' ', 2)};
        }
    }
    // The simulator is not asked to stop but killed, then waited for, so that no process outlives
    // its test.
    ~Sim() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    // The ornivel-cli arguments that reach this board.
    const QStringList& Target() const { return target_; }

    // The next line that starts with prefix; empty when none comes.
    QString WaitForLine(const QString& prefix) {
        // One deadline for the whole search: lines that do not match use up the time and do not
        // start it again.
        const QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            // Lines already buffered are taken first, since waitForReadyRead reports new data only
            // and would sleep past them.
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            // Comes after the buffered lines, so the last words of a simulator that has ended are
            // still found.
            if (process_.state() != QProcess::Running)
                return {};
            process_.waitForReadyRead(int(deadline.remainingTime()));
        }
        return {};
    }

private:
    QProcess process_;
    QString port_;
    QStringList target_;
};

// out is the exact output, the frame as hex bytes with its newline, and is empty where the command
// must fail.
struct FrameCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* out;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameCommand : public ::testing::TestWithParam<FrameCase> {};

} // namespace

TEST_P(FrameCommand, PrintsTheFrame) {
    const FrameCase& c = GetParam();
    // Standard input is read only where FILE is "-".
    const Result r = Cli(QStringList{QStringLiteral("frame")} + c.args, "A<V2>");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    // A failed command explains itself in one line.
    if (c.exitCode != 0) {
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
}

// The second byte is 20 plus the address: 20 for 0, 21 for 1. A line break becomes 0D 0A on a text
// screen and vanishes in a running string, so "A\nB" is 41 0D 0A 42 or 41 42. The tag <V1> becomes
// FF B1. A file that cannot be read gives 1, wrong arguments give 2.
INSTANTIATE_TEST_SUITE_P(
    CliLink, FrameCommand,
    ::testing::Values(
        FrameCase{"TextScreenAtAddressZero",
                  {"--address", "0", "--type", "1", "--text", "A<V1>\nB"},
                  0,
                  "10 20 41 FF B1 0D 0A 42 10 FE\n"},
        FrameCase{"DefaultsAreAddressOneAndTextScreen",
                  {"--text", "A\nB"},
                  0,
                  "10 21 41 0D 0A 42 10 FE\n"},
        FrameCase{"RunningString", {"--type", "0", "--text", "A\nB"}, 0, "10 21 41 42 10 FE\n"},
        FrameCase{"FromStandardInput", {"-"}, 0, "10 21 41 FF B2 10 FE\n"},
        FrameCase{"AddressOutOfRange", {"--address", "11", "--text", "A"}, 2, ""},
        FrameCase{"TypeOutOfRange", {"--type", "2", "--text", "A"}, 2, ""},
        FrameCase{"UnknownTag", {"--text", "A<NOPE>"}, 2, ""},
        FrameCase{"TextAndFileTogether", {"--text", "A", "file.txt"}, 2, ""},
        FrameCase{"NoMessage", {}, 2, ""},
        FrameCase{"MissingFile", {"/nonexistent/message.txt"}, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliLink, FrameReadsATaggedTextFile) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("m.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The letters leave as one byte each, with the values of code page 866: П is 8F, р is E0 and и
    // is A8.
    f.write("При<V1>");
    f.close();
    const Result r = Cli({QStringLiteral("frame"), f.fileName()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("10 21 8F E0 A8 FF B1 10 FE\n"));
}

namespace {

// The parameter names the kind of link, so each test here runs once over TCP and once over a
// pseudo-terminal.
class SimCommands : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Read time-outs long enough for a busy machine; nothing here waits them out.
        QFile ini(profile_.filePath(QStringLiteral("ornivel.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The file object closes as SetUp returns, so the settings are on disk before a command
        // reads them.
        ini.write("[Param1]\r\nt2=1000\r\nt4=1000\r\nTCPReadTimeout=3000\r\n");
    }
    // The arguments that reach the simulated board, with the settings above.
    QStringList Link(const Sim& sim) const {
        return sim.Target() + QStringList{QStringLiteral("--profile"), profile_.path()};
    }
    // Port 0 lets the system choose a free one, so that tests running side by side do not collide.
    QStringList SimArgs() const {
        return QString::fromLatin1(GetParam()) == u"pty"
                   ? QStringList{QStringLiteral("--pty")}
                   : QStringList{QStringLiteral("--port"), QStringLiteral("0")};
    }

private:
    QTemporaryDir profile_;
};

} // namespace

TEST_P(SimCommands, SendThenReadGivesTheMessageBack) {
    Sim sim(SimArgs());
    ASSERT_FALSE(sim.Target().isEmpty());
    // Mixes Cyrillic, tags, line breaks, a euro sign and a doubled "<", so that each has to
    // survive both the coding for the board and the way back.
    const QString message = QStringLiteral("Привет, <V1>мир!\n<d3>Второй <T1> €\n<P5>конец <<3");
    const Result sent = Cli(QStringList{QStringLiteral("send")} + Link(sim) +
                            QStringList{QStringLiteral("--address"), QStringLiteral("4"),
                                        QStringLiteral("--text"), message});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    // Address 4 shows as 24. Waiting for this line makes sure the board holds the message before
    // the read asks for it.
    ASSERT_TRUE(sim.WaitForLine(QStringLiteral("text 10 24 ")).size() > 0);

    // Another process with nothing left over from the send, so the text it prints must have come
    // from the board. It is compared exactly, without a newline added at the end.
    const Result read = Cli(QStringList{QStringLiteral("read")} + Link(sim) +
                            QStringList{QStringLiteral("--address"), QStringLiteral("4")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, message);
}

TEST_P(SimCommands, ServiceFramesReachTheBoard) {
    Sim sim(SimArgs());
    ASSERT_FALSE(sim.Target().isEmpty());
    // A fixed time makes the frame predictable. Its decimal digits appear as hex digits: second
    // 09, minute 05, hour 14, then day 15, month 03 and year 24 after one more byte.
    EXPECT_EQ(Cli(QStringList{QStringLiteral("time")} + Link(sim) +
                  QStringList{QStringLiteral("--at"), QStringLiteral("2024-03-15T14:05:09")})
                  .exitCode,
              0);
    EXPECT_EQ(sim.WaitForLine(QStringLiteral("time")),
              QStringLiteral("time 10 F7 09 05 14 06 15 03 24 79 10 FE"));

    // 69 is 45 in hex, the third byte of the frame.
    EXPECT_EQ(Cli(QStringList{QStringLiteral("brightness")} + Link(sim) +
                  QStringList{QStringLiteral("69")})
                  .exitCode,
              0);
    EXPECT_EQ(sim.WaitForLine(QStringLiteral("brightness")),
              QStringLiteral("brightness 10 11 45 10 10 10 FE"));

    const QString password = QStringLiteral("pw-9f3k");
    // The password goes in on standard input, and neither output stream may repeat it.
    const Result bt = Cli(QStringList{QStringLiteral("bluetooth")} + Link(sim) +
                              QStringList{QStringLiteral("--name"), QStringLiteral("Board"),
                                          QStringLiteral("--password"), QStringLiteral("-"),
                                          QStringLiteral("--visible"), QStringLiteral("0")},
                          password.toUtf8() + '\n');
    EXPECT_EQ(bt.exitCode, 0) << bt.err.toStdString();
    EXPECT_FALSE((bt.out + bt.err).contains(password));
    const QString line = sim.WaitForLine(QStringLiteral("bluetooth"));
    EXPECT_TRUE(line.startsWith(u"bluetooth 10 40 42 6F 61 72 64 0D 0A 00")) << line.toStdString();
    // The bytes of the password and a line end: it reached the board although the program printed
    // nothing of it.
    EXPECT_TRUE(line.contains(u"70 77 2D 39 66 33 6B 0D 0A")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(u" 00 10 FE")) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CliLink, SimCommands, ::testing::Values("tcp", "pty"),
                         [](const auto& info) { return std::string(info.param); });

TEST(CliLink, ReportsABoardThatDoesNotAnswerProperly) {
    QTemporaryDir profile;
    // One second bounds the wait for a reply that does not come, as with --mute.
    ASSERT_TRUE(ornivel::test::WriteFileBytes(profile.filePath(QStringLiteral("ornivel.ini")),
                                              "[Param1]\r\nTCPReadTimeout=1000\r\n"));
    struct Case {
        QStringList simArgs;
        const char* out;
        const char* err;
    };
    // In the last case the reply stops after 4 bytes: the part that arrived, AB, is still printed,
    // but the command fails.
    const Case cases[] = {
        {{"--mute"}, "", "no valid reply"},
        {{"--wrong-address"}, "", "no valid reply"},
        {{"--stop-reply-after", "4"}, "AB", "broke off"},
    };
    for (const Case& c : cases) {
        Sim sim(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + c.simArgs);
        // Succeeds on these boards too, since the fault is in what they reply to a read.
        ASSERT_EQ(Cli(QStringList{QStringLiteral("send")} + sim.Target() +
                      QStringList{QStringLiteral("--text"), QStringLiteral("ABCD")})
                      .exitCode,
                  0);
        // The read must not overtake the message it asks for.
        ASSERT_FALSE(sim.WaitForLine(QStringLiteral("text")).isEmpty());
        const Result r = Cli(QStringList{QStringLiteral("read")} + sim.Target() +
                             QStringList{QStringLiteral("--profile"), profile.path()});
        EXPECT_EQ(r.exitCode, 1) << c.err;
        EXPECT_EQ(r.out, QString::fromLatin1(c.out)) << c.err;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.err))) << r.err.toStdString();
    }
}

TEST(CliLink, FailsClearlyWhenTheBoardCannotBeReached) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString freePort = QString::number(probe.serverPort());
    // Closing the probe leaves a port number with nobody listening, so connecting to it is
    // refused.
    probe.close();
    struct Case {
        QStringList args;
        int exitCode;
        const char* err;
    };
    // Code 1 is a link that could not be opened, code 2 a wrong command line. The wrong brightness
    // values name the closed port and still give 2, so arguments are checked before the link is
    // tried.
    const Case cases[] = {
        {{"send", "--tcp", "127.0.0.1:" + freePort, "--text", "A"}, 1, "cannot reach the board"},
        {{"read", "--serial", "/dev/ttyORNIVEL-none"}, 1, "cannot reach the board"},
        {{"time", "--serial", "ttyORNIVEL-none"}, 1, "cannot reach the board"},
        {{"brightness", "--tcp", "127.0.0.1:" + freePort, "256"}, 2, "brightness"},
        // The window's slider range, 10 to 250, is the command's too.
        {{"brightness", "--tcp", "127.0.0.1:" + freePort, "9"}, 2, "10 to 250"},
        {{"brightness", "--tcp", "127.0.0.1:" + freePort, "251"}, 2, "10 to 250"},
        {{"brightness", "--tcp", "127.0.0.1:" + freePort}, 2, "VALUE"},
        {{"send", "--text", "A"}, 2, "--tcp or --serial"},
        {{"send", "--tcp", "h", "--serial", "s", "--text", "A"}, 2, "--tcp or --serial"},
        {{"send", "--tcp", "127.0.0.1:99999", "--text", "A"},
         2,
         "the port must be a whole number from 1 to 65535"},
        {{"read", "--tcp", "127.0.0.1", "--radio"}, 2, "--radio"},
        {{"time", "--tcp", "h", "--at", "2024-13-01T00:00:00"}, 2, "--at"},
        {{"time", "--tcp", "h", "--at", "1999-12-31T23:59:59"}, 2, "2000"},
        {{"bluetooth", "--tcp", "h", "--name", "n"}, 2, "--password"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.err))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
}

// The bytes of a send must leave: a serial line nobody reads and a TCP board that takes the
// connection and never reads both fail the command, within the time-outs.
TEST(CliLink, AStalledLineOrABoardThatNeverReadsFailsTheSend) {
    // Stands for the serial line that nobody reads: what is written to it piles up until no more
    // is taken.
    PtyPair stalled;
    ASSERT_TRUE(stalled.Made());
    // Accepted by the system and never read: the board's small window soon stays shut.
    const SmallWindowListener listener(4096);
    ASSERT_TRUE(listener.Made());
    QTemporaryDir profile;
    // Four times the 4096 given to the listener, so that the send cannot end with all its bytes
    // resting in buffers on the way.
    const QByteArray message(16384, 'x');
    for (const QStringList& target :
         {QStringList{"--serial", stalled.DevicePath()},
          QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(listener.Port())}}) {
        const Result r =
            Cli(QStringList{"send", "--profile", profile.path(), "-"} + target, message);
        EXPECT_EQ(r.exitCode, 1) << target.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("the link failed"))) << r.err.toStdString();
    }
}
