// Runs the real ornivel-cli against a profile in a temporary folder, and against simulated
// boards for the link commands' --board and --all.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/SimulatedBoardThread.h"
#include "link/ConnectBoard.h"
#include "link/LinkChannel.h"
#include "link/ServiceFrames.h"
#include "profile/ProfileFile.h"
#include "support/FileBytes.h"
#include "support/RunProgram.h"

namespace {

struct CliRun {
    int code = -1;
    QString out, err;
};

// Each test gets a fresh temporary folder with no settings file in it. Every Cli call is a
// separate process, so the file at path is what carries state from one command to the next, and
// tests compare its bytes directly.
class BoardCliTest : public ::testing::Test {
protected:
    // Runs ornivel-cli; the profile comes from ORNIVEL_PROFILE = envProfile unless the
    // arguments name one.
    CliRun Cli(const QStringList& args, const QString& envProfile = {},
               const QByteArray& input = {}) const {
        ornivel::test::ProgramSetup setup;
        // An empty envProfile means the fixture's own folder, so a test can pass {} just to reach
        // the input argument. The variable is set in every run, also when the arguments name a
        // profile, which lets a test show which of the two wins.
        setup.environment.insert("ORNIVEL_PROFILE", envProfile.isEmpty() ? dir.path() : envProfile);
        setup.input = input;
        const auto run = ornivel::test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH), args, setup);
        return {run.exitCode, run.Out(), run.Err()};
    }
    QByteArray Bytes() const { return ornivel::test::ReadFileBytes(path); }
    // ASSERT_TRUE needs a function returning void, and its failure leaves Put but not the test
    // that called it.
    void Put(const QByteArray& bytes) { ASSERT_TRUE(ornivel::test::WriteFileBytes(path, bytes)); }

    QTemporaryDir dir;
    // Has to stay below dir: members are initialised in the order of declaration, and this one
    // asks dir for its path.
    QString path = dir.filePath("ornivel.ini");
};

} // namespace

TEST_F(BoardCliTest, AddTwiceThenListShowsBoardsZeroAndOne) {
    EXPECT_EQ(Cli({"boards", "add"}).out, "0\n");
    const CliRun second = Cli({"boards", "add", "--name", "Касса", "--type", "1", "--tcp",
                               "10.0.0.7", "--height", "16", "--width", "160", "--lines", "2"});
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, "1\n");
    const CliRun list = Cli({"boards", "list"});
    EXPECT_EQ(list.code, 0);
    // The columns are number, name, type, connection, height, width, lines, radio and own port. A
    // board added without options has a serial connection with no port chosen and no height. Its
    // default name does not follow its number: board 8 in a later test is called "Табло 1" too.
    EXPECT_EQ(list.out, "0\tТабло 1\trunning\tserial:Не выбран\tnone\t128\t1\t-\t-\n"
                        "1\tКасса\ttext\ttcp:10.0.0.7\t16\t160\t2\t-\t-\n");
    const CliRun json = Cli({"boards", "list", "--json"});
    // JSON shows the stored codes, not the figures of the list: a height of 16 is Height 1, while
    // 8 is 0 and "none" is -1. A board without a port of its own has TCPPort null.
    EXPECT_TRUE(json.out.contains(
        R"({"ComPort":"Не выбран","CountString":2,"Height":1,"IPAdress":"10.0.0.7",)"
        R"("IsUseRadio":false,"Mode":1,"Name":"Касса","Number":1,"TCPPort":null,"Type":1,)"
        R"("Width":160})"))
        << json.out.toStdString();
}

TEST_F(BoardCliTest, ListFollowsTheFileOrderAndAddTakesTheNextNumber) {
    Put("[TBL7]\r\nName=seven\r\nMode=2\r\nComPort=COM12\r\nIsUseRadio=1\r\n"
        "[TBL3]\r\nName=three\r\nHeight=0\r\n");
    EXPECT_EQ(Cli({"boards", "list"}).out, "7\tseven\ttext\tserial:COM12\t8\t128\t1\tradio\t-\n"
                                           "3\tthree\ttext\ttcp:192.168.0.1\t8\t128\t1\t-\t-\n");
    // The next number is one past the highest, 7 + 1 = 8. Neither the count of boards (2) nor the
    // first gap (0) is used.
    EXPECT_EQ(Cli({"boards", "add", "--serial", "/dev/ttyUSB0", "--radio"}).out, "8\n");
    EXPECT_TRUE(Cli({"boards", "list"})
                    .out.endsWith("8\tТабло 1\trunning\tserial:/dev/ttyUSB0"
                                  "\tnone\t128\t1\tradio\t-\n"));
}

TEST_F(BoardCliTest, AddWritesTheFieldsInTheAddOrder) {
    ASSERT_EQ(Cli({"boards", "add", "--name", "A", "--tcp", "h", "--bluetooth", "--bt-name", "Gate",
                   "--bt-password", "1234", "--bt-visible", "0"})
                  .code,
              0);
    // The file is in Windows-1251 with CRLF line ends, hence the single-byte codes for "Не
    // выбран". A TCP board still gets its ComPort line, but there is no TCPPort line, because
    // --tcp named no port.
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\r\nName=A\r\nType=0\r\nMode=1\r\nIPAdress=h\r\n"
                                  "ComPort=\xCD\xE5 \xE2\xFB\xE1\xF0\xE0\xED\r\nIsUseModem=0\r\n"
                                  "NumberPhone=+70000000000\r\nWidth=128\r\nHeight=-1\r\n"
                                  "CountString=1\r\nIsUseRadio=0\r\nIsBlueTooth=1\r\n"
                                  "NameBlueTooth=Gate\r\nPassBlueTooth=1234\r\nIsVisibleb=0\r\n"));
}

TEST_F(BoardCliTest, SetChangesTheNamedKeysOnlyAndDeleteErasesTheSection) {
    Put("[Custom]\r\nx = 1\r\n[TBL0]\r\nName=A\r\nMode=2\r\nWidth=128\r\n[TBL1]\r\nName=B\r\n");
    // "width" in lower case finds the key, and the file keeps its own spelling "Width". IsUseRadio
    // is not in the section yet, so it is added at the section's end, before [TBL1]. The spacing
    // of "x = 1" in the foreign section has to survive as well.
    const CliRun set = Cli({"boards", "set", "0", "width=96", "Name=Вход", "IsUseRadio=1"});
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(Bytes(), QByteArray("[Custom]\r\nx = 1\r\n[TBL0]\r\nName=\xC2\xF5\xEE\xE4\r\n"
                                  "Mode=2\r\nWidth=96\r\nIsUseRadio=1\r\n[TBL1]\r\nName=B\r\n"));
    EXPECT_EQ(Cli({"boards", "delete", "0"}).code, 0);
    EXPECT_EQ(Bytes(), QByteArray("[Custom]\r\nx = 1\r\n[TBL1]\r\nName=B\r\n"));
    // Board 1 is still there, so the new number is 2; the freed 0 is not handed out again while a
    // higher number exists.
    EXPECT_EQ(Cli({"boards", "add"}).out, "2\n");
}

TEST_F(BoardCliTest, PasswordsCanComeFromStandardInput) {
    // A lone "-" stands for a value taken from standard input, and the line end is not part of it:
    // "2468\n" is stored as 2468.
    const CliRun add = Cli({"boards", "add", "--bt-password", "-"}, {}, "2468\n");
    ASSERT_EQ(add.code, 0) << add.err.toStdString();
    EXPECT_TRUE(Bytes().contains("\r\nPassBlueTooth=2468\r\n"));
    const CliRun set = Cli({"boards", "set", "0", "passbluetooth=-", "Name=x"}, {}, "1357\n");
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_TRUE(Bytes().contains("\r\nPassBlueTooth=1357\r\n"));
    // Looks for the first digits of the second password in all that both commands printed, on
    // either stream.
    EXPECT_FALSE((add.out + add.err + set.out + set.err).contains("13"));
}

// A password asked for on standard input that comes as an empty line, or not at all, would give
// the board an empty password with its next Bluetooth frame: refused before anything is written
// or sent.
TEST_F(BoardCliTest, EmptyPasswordFromStandardInputIsRefused) {
    struct Case {
        QStringList args;
        const char* field; // named in the message
    };
    const Case cases[] = {
        {{"boards", "set", "0", "PassBlueTooth=-"}, "PassBlueTooth"},
        {{"boards", "set", "0", "Name=B", "passbluetooth=-"}, "passbluetooth"},
        {{"boards", "add", "--bt-password", "-"}, "--bt-password"},
        // Nothing listens on the port: exit code 2, not 1, shows no connection was tried.
        {{"bluetooth", "--tcp", "127.0.0.1:1", "--name", "Gate", "--password", "-"}, "--password"},
    };
    // A password is already stored, so an empty one taken by mistake would show as a change in the
    // file.
    const QByteArray before = "[TBL0]\r\nName=A\r\nPassBlueTooth=80597\r\n";
    Put(before);
    for (const Case& c : cases) {
        // No input at all, a bare LF and a CRLF all have to count as empty; the last would
        // otherwise pass as a password of one carriage return.
        for (const QByteArray& input : {QByteArray(), QByteArray("\n"), QByteArray("\r\n")}) {
            const CliRun r = Cli(c.args, {}, input);
            // The input goes into the failure message as hex, since line ends would be invisible
            // there.
            const std::string name =
                c.args.join(' ').toStdString() + " <<< " + input.toHex().toStdString();
            EXPECT_EQ(r.code, 2) << name << ": " << r.err.toStdString();
            // The message names the field as it was typed, so "passbluetooth" is expected back in
            // lower case.
            EXPECT_TRUE(r.err.contains(QLatin1String(c.field) + QStringLiteral(": ")) &&
                        r.err.contains(QStringLiteral("empty password")))
                << name << ": " << r.err.toStdString();
            EXPECT_EQ(Bytes(), before) << name;
        }
    }
}

TEST_F(BoardCliTest, BadCommandLinesChangeNothing) {
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // One character more than the 29 that the Bluetooth name and password may hold.
    const QString longText(30, u'x');
    // Code 2 stands for a command line that is wrong in itself, code 1 for a sound one that the
    // file cannot satisfy, here a board 5 that does not exist. The "Width=96", "Mode=3" row checks
    // that a good assignment is not written when a later one is refused. The ports 0 and 65536 lie
    // just outside the range on either side.
    const Case cases[] = {
        {{"boards"}, 2, "expected list, add, set, delete or status"},
        {{"boards", "list", "extra"}, 2, "unexpected argument 'extra'"},
        {{"boards", "add", "--tcp", "h", "--serial", "p"}, 2, "not both"},
        {{"boards", "add", "--tcp", "h", "--radio"}, 2, "needs a serial port"},
        {{"boards", "add", "--height", "12"}, 2, "--height must be 8 or 16"},
        {{"boards", "add", "--width", "wide"}, 2, "--width 'wide' is not a whole number"},
        {{"boards", "add", "--type", "2"}, 2, "--type must be 0 or 1"},
        {{"boards", "add", "--bt-name", longText}, 2, "at most 29 characters"},
        {{"boards", "add", "--bt-visible", "yes"}, 2, "--bt-visible 'yes' is not a whole number"},
        {{"boards", "add", "--colour", "red"}, 2, "colour"},
        {{"boards", "set", "0"}, 2, "expected a board number and FIELD=VALUE"},
        {{"boards", "set", "zero", "Name=x"}, 2, "'zero' is not a whole number"},
        {{"boards", "set", "0", "Name"}, 2, "'Name' is not FIELD=VALUE"},
        {{"boards", "set", "0", "Colour=red"}, 2, "unknown field 'Colour'"},
        {{"boards", "set", "0", "Width=96", "Mode=3"}, 2, "Mode must be 1 or 2"},
        {{"boards", "set", "0", "PassBlueTooth=" + longText}, 2, "at most 29 characters"},
        {{"boards", "set", "5", "Name=x"}, 1, "there is no board 5 in"},
        {{"boards", "delete", "5"}, 1, "there is no board 5 in"},
        {{"boards", "delete"}, 2, "expected one board number"},
        {{"boards", "add", "--tcp", "h:"}, 2, "--tcp: the port must be a whole number"},
        {{"boards", "add", "--tcp", "h:0"}, 2, "--tcp: the port must be a whole number"},
        {{"boards", "add", "--tcp", "h:65536"}, 2, "--tcp: the port must be a whole number"},
        {{"boards", "add", "--tcp", ":47009"}, 2, "--tcp needs a host"},
        {{"boards", "set", "0", "--tcp", "[::1"}, 2, "missing ]"},
        {{"boards", "set", "0", "TCPPort=70000"}, 2, "TCPPort must be empty or a port"},
    };
    const QByteArray before = "[TBL0]\r\nName=A\r\nWidth=128\r\n";
    Put(before);
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << name;
        EXPECT_TRUE(r.err.contains(c.message)) << name << ": " << r.err.toStdString();
        EXPECT_EQ(Bytes(), before) << name;
    }
}

TEST_F(BoardCliTest, SetRefusesARecordThatBreaksABoardRuleAndWritesNothing) {
    struct Case {
        QStringList args;
        const char* message;
    };
    // The rules are checked on the record as it would be after the change, not on the named fields
    // alone. "Mode=1" is a valid value, yet it is refused for board 1, because the stored
    // IsUseRadio=1 would then be left on a TCP connection; --tcp switches the mode and fails in
    // the same way.
    const Case cases[] = {
        {{"boards", "set", "0", "IsUseRadio=1"}, "IsUseRadio=1 needs a serial port"},
        {{"boards", "set", "0", "Name=x", "IsUseModem=1"}, "IsUseModem=1 needs a serial port"},
        {{"boards", "set", "1", "Mode=1"}, "IsUseRadio=1 needs a serial port"},
        {{"boards", "set", "1", "--tcp", "10.0.0.9"}, "IsUseRadio=1 needs a serial port"},
        {{"boards", "set", "1", "IsUseModem=1"}, "IsUseRadio=1 goes with IsUseModem=0"},
        {{"boards", "add", "--serial", "p", "--radio", "--bt-password", QString(30, u'7')},
         "PassBlueTooth holds at most 29 characters"},
    };
    // Board 0 is reached over TCP (the loader's default "Mode"), board 1 over a radio channel.
    const QByteArray before = "[TBL0]\r\nName=A\r\n[TBL1]\r\nName=B\r\nMode=2\r\nIsUseRadio=1\r\n";
    Put(before);
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, 2) << name;
        EXPECT_TRUE(r.err.contains(c.message)) << name << ": " << r.err.toStdString();
        // Compared after each case, so a partly applied change such as Name=x is caught right
        // where it happens.
        EXPECT_EQ(Bytes(), before) << name;
    }
    // Made sound in the same command, the change is taken.
    const CliRun sound = Cli({"boards", "set", "1", "--tcp", "10.0.0.9", "IsUseRadio=0"});
    EXPECT_EQ(sound.code, 0) << sound.err.toStdString();
    EXPECT_EQ(Cli({"boards", "list"}).out, "0\tA\ttext\ttcp:192.168.0.1\t8\t128\t1\t-\t-\n"
                                           "1\tB\ttext\ttcp:10.0.0.9\t8\t128\t1\t-\t-\n");
}

// Listing is more lenient than changing: the same broken rule that makes set fail is here a
// warning on stderr with exit code 0. Standard output still carries the row as stored, and listing
// does not repair the file.
TEST_F(BoardCliTest, AStoredBoardThatBreaksARuleListsAsStoredWithAWarning) {
    const QByteArray stored = "[TBL4]\r\nName=Old\r\nMode=1\r\nIsUseRadio=1\r\nWidth=130\r\n";
    Put(stored);
    const CliRun list = Cli({"boards", "list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "4\tOld\ttext\ttcp:192.168.0.1\t8\t130\t1\tradio\t-\n");
    EXPECT_TRUE(list.err.contains("[TBL4] IsUseRadio=1 needs a serial port"))
        << list.err.toStdString();
    EXPECT_EQ(Bytes(), stored);
}

TEST_F(BoardCliTest, ReadOnlySettingsFileIsReportedByNameAndKept) {
    const QByteArray before = "[TBL0]\r\nName=A\r\n";
    Put(before);
    // The folder itself stays writable, and on Unix a file in such a folder can be replaced by a
    // rename whatever its own permissions are. The test therefore also covers a writer that would
    // swap in a new file instead of opening this one.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    for (const QStringList& args :
         {QStringList{"boards", "add"}, QStringList{"boards", "set", "0", "Name=B"},
          QStringList{"boards", "delete", "0"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(path)) << r.err.toStdString();
        EXPECT_EQ(Bytes(), before);
    }
    // The listing still works on the read-only file and shows that none of the three commands had
    // any effect.
    EXPECT_EQ(Cli({"boards", "list"}).out, "0\tA\ttext\ttcp:192.168.0.1\t8\t128\t1\t-\t-\n");
}

TEST_F(BoardCliTest, ProfileOptionWinsOverTheEnvironment) {
    QTemporaryDir other;
    // Neither "site" nor "b" exists yet, so add has to create both levels.
    const QString missing = other.filePath("site/b");
    EXPECT_EQ(Cli({"boards", "add", "--profile", missing}).out, "0\n");
    EXPECT_TRUE(QFile::exists(missing + "/ornivel.ini"));
    EXPECT_FALSE(QFile::exists(path));
    // The same folder reached through the environment variable shows the one board just added,
    // while the fixture's own folder still lists nothing.
    EXPECT_EQ(Cli({"boards", "list"}, missing).out.count('\n'), 1);
    EXPECT_EQ(Cli({"boards", "list"}).out, "");
}

namespace {

// Boards of the profile reached through simulated boards: one on TCP (through the port of
// "Param1"), one on a pseudo-terminal.
class BoardLinkCliTest : public BoardCliTest {
protected:
    // Both simulated boards are members and so exist before SetUp runs; a port of 0 or an empty
    // path would mean that one of them is not reachable. Boards 7 and 5 share the TCP one and
    // differ in type, 7 for text and 5 for running; board 3 is a running board on the
    // pseudo-terminal. The highest number is 7, so the next board added is 8.
    void SetUp() override {
        ASSERT_NE(tcp.Port(), 0);
        ASSERT_FALSE(pty.PtyPath().isEmpty());
        Put("[Param1]\r\nTCPPort=" + QByteArray::number(tcp.Port()) +
            "\r\n"
            "[TBL7]\r\nName=tcp text\r\nType=1\r\nMode=1\r\nIPAdress=127.0.0.1\r\n"
            "NameBlueTooth=Gate\r\nPassBlueTooth=4321\r\nIsVisibleb=0\r\n"
            "[TBL3]\r\nName=pty running\r\nType=0\r\nMode=2\r\nComPort=" +
            pty.PtyPath().toUtf8() +
            "\r\n"
            "[TBL5]\r\nName=tcp running\r\nType=0\r\nMode=1\r\nIPAdress=127.0.0.1\r\n");
    }
    void AddUnreachableBoard() {
        // The path lies in the temporary folder and names nothing, so opening it fails without
        // depending on the ports of the machine.
        ASSERT_EQ(Cli({"boards", "add", "--serial", dir.filePath("no-such-port")}).out, "8\n");
    }

    ornivel::SimulatedBoardThread tcp{ornivel::SimulatedBoardThread::Mode::Tcp};
    ornivel::SimulatedBoardThread pty{ornivel::SimulatedBoardThread::Mode::Pty};
};

// "A", a paragraph break, "B" at address 1: a text screen keeps the break, a running string
// drops it.
const QString kTextScreenFrame = "text 10 21 41 0D 0A 42 10 FE";
const QString kRunningFrame = "text 10 21 41 42 10 FE";

} // namespace

TEST_F(BoardLinkCliTest, BoardOptionUsesThatBoardsConnectionAndType) {
    struct Case {
        QStringList extra;
        bool overTcp;
        QString frame;
    };
    // The first three rows take both the connection and the type from the profile. In the last two
    // --type overrides the stored type for that command, while the connection stays that of the
    // board.
    const Case cases[] = {
        {{"--board", "7"}, true, kTextScreenFrame},
        {{"--board", "3"}, false, kRunningFrame},
        {{"--board", "5"}, true, kRunningFrame},
        {{"--board", "7", "--type", "0"}, true, kRunningFrame},
        {{"--board", "3", "--type", "1"}, false, kTextScreenFrame},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(QStringList{"send", "--text", "A\nB"} + c.extra);
        const std::string name = c.extra.join(' ').toStdString();
        ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
        // Each wait takes the line of the send just made; as several rows reach the same simulated
        // board, a line left unread would be compared with the wrong row.
        EXPECT_EQ((c.overTcp ? tcp : pty).WaitForLine("text"), c.frame) << name;
    }
}

TEST_F(BoardLinkCliTest, AllServesEveryBoardAndGoesOnPastAFailure) {
    AddUnreachableBoard();
    const CliRun r = Cli({"send", "--all", "--text", "A\nB"});
    // One failed board is enough for exit code 1, though the three others are served.
    EXPECT_EQ(r.code, 1);
    // One line per board as it finishes, whatever the order; the summary on stderr.
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    // The boards run side by side and finish in any order. Sorting as text gives the order of the
    // numbers here because they all have one digit.
    lines.sort();
    EXPECT_TRUE(lines[0].startsWith("board 3 «pty running»: done in ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("board 5 «tcp running»: done in ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("board 7 «tcp text»: done in ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("board 8 «Табло 1»: unreachable: cannot reach the board"))
        << lines[3].toStdString();
    EXPECT_EQ(r.err, "sent 3 of 4; failed 1 (unreachable 1)\n");
    // Boards 7 and 5 on the TCP board, side by side; board 3 on the pseudo-terminal.
    QStringList overTcp{tcp.WaitForLine("text"), tcp.WaitForLine("text")};
    // Boards 7 and 5 may arrive in either order. After sorting, the text screen's frame comes
    // first, since "41 0D" sorts before "41 42".
    overTcp.sort();
    EXPECT_EQ(overTcp, (QStringList{kTextScreenFrame, kRunningFrame}));
    EXPECT_EQ(pty.WaitForLine("text"), kRunningFrame);
}

TEST_F(BoardLinkCliTest, ServiceCommandsTakeTheBoardsAndItsStoredBlueToothSettings) {
    ASSERT_EQ(Cli({"brightness", "--all", "69"}).code, 0);
    // 69 is 45 in hex, and its check byte is 45 xor 55 = 10. A 10 inside a frame is doubled so
    // that it is not taken for a frame mark, which gives 10 11, 45, 10 10 and the closing 10 FE.
    // Two such lines are expected on TCP, for boards 7 and 5.
    EXPECT_EQ(tcp.WaitForLine("brightness"), "brightness 10 11 45 10 10 10 FE");
    EXPECT_EQ(tcp.WaitForLine("brightness"), "brightness 10 11 45 10 10 10 FE");
    EXPECT_EQ(pty.WaitForLine("brightness"), "brightness 10 11 45 10 10 10 FE");

    const CliRun bt = Cli({"bluetooth", "--board", "7"});
    ASSERT_EQ(bt.code, 0) << bt.err.toStdString();
    const QString line = tcp.WaitForLine("bluetooth");
    // 47 61 74 65 is "Gate", followed by CR LF and zero padding; 34 33 32 31 is the password
    // "4321". The last byte before the closing 10 FE is the visibility flag, 00 because board 7
    // stores IsVisibleb=0.
    EXPECT_TRUE(line.startsWith("bluetooth 10 40 47 61 74 65 0D 0A 00")) << line.toStdString();
    EXPECT_TRUE(line.contains("34 33 32 31 0D 0A")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" 00 10 FE")) << line.toStdString();

    // Without a board of the profile, the options alone, the flag at its default.
    const CliRun given = Cli({"bluetooth", "--tcp", "127.0.0.1:" + QString::number(tcp.Port()),
                              "--name", "Gate", "--password", "4321"});
    ASSERT_EQ(given.code, 0) << given.err.toStdString();
    const QString second = tcp.WaitForLine("bluetooth");
    EXPECT_TRUE(second.endsWith(" 01 10 FE")) << second.toStdString();
    // Nine characters are " 00 10 FE" or " 01 10 FE", the flag and the frame's end. All that comes
    // before has to be the same whether the name and password came from the profile or from the
    // options.
    EXPECT_EQ(second.chopped(9), line.chopped(9));
}

TEST_F(BoardLinkCliTest, ReadAllPrintsEachBoardsMessageUnderItsNumber) {
    ASSERT_EQ(Cli({"send", "--board", "3", "--text", "pty"}).code, 0);
    // Boards 7 and 5 are the same simulated board on TCP, so this one send is also what board 5
    // reads back below.
    ASSERT_EQ(Cli({"send", "--board", "7", "--text", "tcp"}).code, 0);
    const CliRun r = Cli({"read", "--all"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // In the order the boards answer, each message whole under its board's line.
    QStringList blocks = r.out.split(QStringLiteral("board "), Qt::SkipEmptyParts);
    blocks.sort();
    EXPECT_EQ(blocks, (QStringList{"3:\npty\n", "5:\ntcp\n", "7:\ntcp\n"})) << r.out.toStdString();
    // The result lines go to stderr, as stdout carries the messages.
    EXPECT_TRUE(r.err.contains("board 5 «tcp running»: done in ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("read 3 of 3\n")) << r.err.toStdString();
}

TEST_F(BoardLinkCliTest, BadBoardChoicesAreReported) {
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // One bad number refuses the whole choice, even if board 7 beside it exists. In "7,4,9,4" the
    // missing numbers are named once each, in the order given: "4, 9". The last row is different:
    // the command line is sound but the profile has no boards, so the code is 1.
    const Case cases[] = {
        {{"send", "--board", "4", "--text", "A"}, 2, "there is no board 4 in"},
        {{"send", "--board", "7,4,9,4", "--text", "A"}, 2, "there is no board 4, 9 in"},
        {{"send", "--board", "7,x", "--text", "A"}, 2, "--board 'x' is not a whole number"},
        {{"send", "--board", "x", "--text", "A"}, 2, "--board 'x' is not a whole number"},
        {{"send", "--board", "7", "--all", "--text", "A"}, 2, "not both"},
        {{"send", "--board", "7", "--tcp", "h", "--text", "A"},
         2,
         "--board, --all or --boards-from"},
        {{"send", "--board", "7", "--boards-from", "-", "--text", "A"}, 2, "not both"},
        {{"time", "--board", "7", "--radio"}, 2, "--radio goes with --serial"},
        {{"time", "--all", "--profile", dir.filePath("empty")}, 1, "there are no boards in"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << name;
        EXPECT_TRUE(r.err.contains(c.message)) << name << ": " << r.err.toStdString();
    }
}

TEST_F(BoardCliTest, OwnTcpPortIsStoredListedAndDropped) {
    struct Case {
        QStringList args;
        const char* listed; // the connection and own-port columns of board 0
        const char* stored; // what the section holds for the port
    };
    // The rows run in order on one board, each starting from what the row before left. Giving
    // --tcp a host without a port drops the stored 6000, and an empty "TCPPort=" removes the key.
    // Switching to serial with Mode=2 keeps the port in the file. The brackets in "[fe80::1]:5000"
    // part the address from the port and are not stored with it.
    const Case cases[] = {
        {{"boards", "add", "--tcp", "10.1.1.2:47101"}, "tcp:10.1.1.2\t", "TCPPort=47101\r\n"},
        {{"boards", "set", "0", "--tcp", "[fe80::1]:5000"}, "tcp:fe80::1\t", "TCPPort=5000\r\n"},
        {{"boards", "set", "0", "TCPPort=6000"}, "tcp:fe80::1\t", "TCPPort=6000\r\n"},
        {{"boards", "set", "0", "--tcp", "gate.local"}, "tcp:gate.local\t", nullptr},
        {{"boards", "set", "0", "TCPPort=7000", "Mode=2"}, "serial:", "TCPPort=7000\r\n"},
        {{"boards", "set", "0", "TCPPort="}, "serial:", nullptr},
    };
    // The last column expected after each row of cases, index by index; "-" goes with the rows
    // whose stored field is null.
    const char* ports[] = {"47101", "5000", "6000", "-", "7000", "-"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = c.args.join(' ').toStdString();
        const CliRun r = Cli(c.args);
        ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
        const QString line = Cli({"boards", "list"}).out;
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.listed)))
            << name << ": " << line.toStdString();
        // The profile holds a single board, so the end of the whole output is the end of its row.
        EXPECT_TRUE(line.endsWith(QStringLiteral("\t") + ports[i] + "\n")) << name;
        if (c.stored) {
            EXPECT_TRUE(Bytes().contains(c.stored)) << name;
        } else {
            EXPECT_FALSE(Bytes().contains("TCPPort")) << name;
        }
    }
}

TEST_F(BoardCliTest, SectionsInAnyCaseAndDuplicatesAreOneBoard) {
    // A hand-written lower-case section counts when the next number is chosen, and a delete
    // takes every copy of the board's section, so it never comes back.
    Put("[tbl1]\r\nName=lower\r\n[Custom]\r\nk=v\r\n[TBL1]\r\nName=second copy\r\n");
    // Both spellings count as board 1, so the next number is 2.
    EXPECT_EQ(Cli({"boards", "add", "--name", "new"}).out, "2\n");
    // Adding a board leaves the existing sections as they are, duplicates included; it is the
    // delete below that removes both copies.
    EXPECT_TRUE(Bytes().startsWith("[tbl1]\r\nName=lower\r\n"));
    const CliRun del = Cli({"boards", "delete", "1"});
    ASSERT_EQ(del.code, 0) << del.err.toStdString();
    EXPECT_FALSE(Bytes().contains("lower"));
    EXPECT_FALSE(Bytes().contains("second copy"));
    EXPECT_TRUE(Bytes().contains("[Custom]\r\nk=v\r\n"));
    // What remains is the board added above.
    EXPECT_EQ(Cli({"boards", "list"}).out.count('\n'), 1);
}

// Each form of unreadable file is set up by make and taken down by undo. undo also runs when make
// reports failure, because make may have left a file or changed permissions by then.
TEST_F(BoardCliTest, UnreadableSettingsFileIsAnErrorNeverAnEmptyList) {
    struct Case {
        const char* name;
        std::function<bool()> make; // false: this form cannot be made here
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"NoReadPermission",
         [&] {
             Put("[TBL0]\r\nName=A\r\n");
             // Write permission alone is left, so a command that skipped reading and simply wrote
             // the file would destroy the boards in it.
             QFile::setPermissions(path, QFile::WriteOwner);
             return !QFile(path).open(QIODevice::ReadOnly); // root reads it all the same
         },
         [&] {
             QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
             // The contents are checked once reading is possible again. The file is then removed,
             // since the next case needs the same path free for a folder.
             EXPECT_EQ(Bytes(), "[TBL0]\r\nName=A\r\n");
             QFile::remove(path);
         }},
        {"AFolderInItsPlace", [&] { return QDir().mkdir(path); }, [&] { QDir().rmdir(path); }},
    };
    int made = 0;
    for (const Case& c : cases) {
        if (!c.make()) {
            c.undo();
            continue;
        }
        ++made;
        // The changing commands fail in the same way as the list: they have to read the file
        // before they can edit it. send fails here as well, since it looks its board up in the
        // same file.
        for (const QStringList& args :
             {QStringList{"boards", "list"}, QStringList{"boards", "add"},
              QStringList{"boards", "set", "0", "Name=B"}, QStringList{"boards", "delete", "0"},
              QStringList{"send", "--board", "0", "--text", "x"}}) {
            const CliRun r = Cli(args);
            const std::string name = c.name + (": " + args.join(' ').toStdString());
            EXPECT_EQ(r.code, 1) << name;
            EXPECT_TRUE(r.err.contains("Cannot read the settings file " + path))
                << name << ": " << r.err.toStdString();
            // Nothing on standard output, so a caller that reads just that stream cannot be given
            // part of a list.
            EXPECT_TRUE(r.out.isEmpty()) << name << ": " << r.out.toStdString();
        }
        c.undo();
    }
    // At least one form must really have been tried; otherwise the test would pass without having
    // checked anything.
    EXPECT_GE(made, 1);
}

TEST_F(BoardCliTest, ReadOnlyCommandOnAMissingProfileFolderCreatesNothing) {
    const QString missing = dir.filePath("nowhere");
    const CliRun list = Cli({"boards", "list", "--profile", missing});
    EXPECT_EQ(list.code, 1);
    EXPECT_TRUE(list.err.contains("no settings file in " + missing)) << list.err.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    // The same missing folder is then created by add, so it was the kind of command, not the path,
    // that kept it from being made.
    EXPECT_EQ(Cli({"boards", "add", "--profile", missing}).out, "0\n");
    EXPECT_TRUE(QFile::exists(missing + "/ornivel.ini"));
}

namespace {

// Starts every command at once and waits for all of them.
std::vector<CliRun> RunTogether(const std::vector<QStringList>& commands, const QString& profile) {
    std::vector<std::unique_ptr<ornivel::test::StartedProgram>> running;
    ornivel::test::ProgramSetup setup;
    setup.environment.insert("ORNIVEL_PROFILE", profile);
    // All the programs are started before the first Finish. Starting and finishing in one loop
    // would run them one after another and leave no contention to test. The results come back in
    // the order of the commands, not in the order of finishing.
    for (const QStringList& args : commands)
        running.push_back(std::make_unique<ornivel::test::StartedProgram>(
            QStringLiteral(ORNIVEL_CLI_PATH), args, setup));
    std::vector<CliRun> out;
    for (auto& p : running) {
        const auto run = p->Finish();
        out.push_back({run.exitCode, run.Out(), run.Err()});
    }
    return out;
}

} // namespace

TEST_F(BoardCliTest, ConcurrentAddsGetDistinctNumbersAndKeepEveryKey) {
    constexpr int kWriters = 20;
    std::vector<QStringList> commands;
    for (int i = 0; i < kWriters; ++i)
        commands.push_back({"boards", "add", "--name", QStringLiteral("board %1").arg(i), "--tcp",
                            QStringLiteral("10.0.0.%1:%2").arg(i).arg(47100 + i), "--width",
                            QString::number(100 + i)});
    const std::vector<CliRun> runs = RunTogether(commands, dir.path());
    std::set<int> numbers;
    for (const CliRun& r : runs) {
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        numbers.insert(r.out.trimmed().toInt());
    }
    // Twenty different numbers with 19 as the highest are exactly 0 to 19, so no number was given
    // twice and none was skipped. Output that is not a number would turn into 0 and show up as a
    // duplicate.
    EXPECT_EQ(numbers.size(), std::size_t(kWriters));
    EXPECT_EQ(*numbers.rbegin(), kWriters - 1);
    // Every board with every key of its own add: its name, address, port and width agree.
    const QStringList lines = Cli({"boards", "list"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kWriters);
    std::set<int> names;
    for (const QString& line : lines) {
        const QStringList f = line.split('\t');
        ASSERT_EQ(f.size(), 9) << line.toStdString();
        // Skips the six characters of "board " and recovers which writer made this row. Its board
        // number can be any, as that depends on who took the lock first.
        const int i = f[1].mid(6).toInt();
        names.insert(i);
        EXPECT_EQ(f[3], QStringLiteral("tcp:10.0.0.%1").arg(i)) << line.toStdString();
        EXPECT_EQ(f[5], QString::number(100 + i)) << line.toStdString();
        EXPECT_EQ(f[8], QString::number(47100 + i)) << line.toStdString();
    }
    EXPECT_EQ(names.size(), std::size_t(kWriters));
    // Cutting at "[" gives one piece for each section, starting with "TBL"; the empty piece before
    // the first bracket is passed over.
    for (const QByteArray& section : Bytes().split('[')) {
        if (section.startsWith("TBL")) {
            // A plain add writes 15 keys, and the port given in --tcp adds TCPPort as the
            // sixteenth. A key lost or written twice by a concurrent writer changes the count.
            EXPECT_EQ(section.count('\n'), 17) << section.constData(); // header + 16 keys
        }
    }
}

TEST_F(BoardCliTest, ConcurrentSetsOnDifferentBoardsLoseNothing) {
    constexpr int kBoards = 10;
    QByteArray text;
    // All boards start with the same old values. A writer that read the file before another's
    // change and wrote it back afterwards would bring "old" and 128 back for that other board.
    for (int i = 0; i < kBoards; ++i)
        text += "[TBL" + QByteArray::number(i) + "]\r\nName=old\r\nWidth=128\r\n";
    Put(text);
    std::vector<QStringList> commands;
    for (int i = 0; i < kBoards; ++i)
        commands.push_back({"boards", "set", QString::number(i),
                            QStringLiteral("Name=new %1").arg(i),
                            QStringLiteral("Width=%1").arg(200 + i)});
    for (const CliRun& r : RunTogether(commands, dir.path()))
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = Cli({"boards", "list"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kBoards);
    // Row i can be compared with board i directly because the sections were written in the order
    // of their numbers and the list follows the file.
    for (int i = 0; i < kBoards; ++i) {
        const QStringList f = lines[i].split('\t');
        EXPECT_EQ(f[0], QString::number(i));
        EXPECT_EQ(f[1], QStringLiteral("new %1").arg(i));
        EXPECT_EQ(f[5], QString::number(200 + i));
    }
}

// A writer killed while it holds the lock releases it with its life: the writers waiting for it
// then go through, and the file holds no part of what the killed one had not yet written.
TEST_F(BoardCliTest, WriterKilledHoldingTheLockBlocksNobody) {
    Put("[TBL0]\r\nName=A\r\n");
    // The pipe carries one byte from the child to the test, to say that the child is inside the
    // edit and holds the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        // The edit runs in the forked process itself, and the byte is sent from within the
        // callback, while the lock is held. The callback then stays in pause, so Edit does not get
        // to write the changed document.
        ornivel::ProfileFile(path).Edit([&](ornivel::IniDocument& doc) {
            doc.SetValue("TBL0", "Name", "never written");
            const char byte = 1;
            (void)!write(ready[1], &byte, 1);
            pause(); // killed here, the lock held
        });
        // _exit skips the destructors of the objects copied by the fork; among them is the
        // temporary folder, whose removal would take the parent's files away.
        _exit(0);
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child dies
    // early instead of waiting for ever.
    close(ready[1]);
    char byte = 0;
    // Must come before the writers start: otherwise one of them could take the lock first and
    // finish without having waited.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Writers started while the lock is held wait for it; the kill lets them through.
    std::vector<QStringList> commands(5, QStringList{"boards", "add"});
    ornivel::test::ProgramSetup setup;
    setup.environment.insert("ORNIVEL_PROFILE", dir.path());
    std::vector<std::unique_ptr<ornivel::test::StartedProgram>> waiting;
    for (const QStringList& args : commands) {
        auto p = std::make_unique<ornivel::test::StartedProgram>(QStringLiteral(ORNIVEL_CLI_PATH),
                                                                 args, setup);
        ASSERT_TRUE(p->Started());
        waiting.push_back(std::move(p));
    }
    // A writer still running after 300 ms is taken to be waiting for the lock; with the lock free
    // it would be expected to add its board and exit within that time.
    EXPECT_FALSE(waiting.front()->EndsWithin(300)) << "a writer did not wait for the lock";
    kill(holder, SIGKILL);
    int status = 0;
    // Waits until the killed process is really gone, and collects it so that it does not remain as
    // a zombie.
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    std::set<QString> numbers;
    for (auto& p : waiting) {
        const ornivel::test::ProgramRun run = p->Finish();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        numbers.insert(run.Out().trimmed());
    }
    // Board 0 exists, so the five writers share out 1 to 5, in whatever order they got the lock. A
    // number missing from the set would mean that two of them worked from the same state of the
    // file.
    EXPECT_EQ(numbers, (std::set<QString>{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(Bytes().startsWith("[TBL0]\r\nName=A\r\n"));
    EXPECT_FALSE(Bytes().contains("never written"));
}

TEST_F(BoardLinkCliTest, BoardAddedWithItsOwnPortIsReachedThere) {
    // A third simulated board beside the two of the fixture, listening on a port that appears
    // nowhere in [Param1].
    ornivel::SimulatedBoardThread own{ornivel::SimulatedBoardThread::Mode::Tcp};
    ASSERT_NE(own.Port(), 0);
    const CliRun add = Cli(
        {"boards", "add", "--type", "1", "--tcp", QStringLiteral("127.0.0.1:%1").arg(own.Port())});
    // Board 7 is the highest in the profile, so the new one is 8.
    ASSERT_EQ(add.out, "8\n") << add.err.toStdString();
    const CliRun send = Cli({"send", "--board", "8", "--text", "A\nB"});
    ASSERT_EQ(send.code, 0) << send.err.toStdString();
    EXPECT_EQ(own.WaitForLine("text"), kTextScreenFrame);
    // Board 7 has no port of its own: still the common one of "Param1".
    ASSERT_EQ(Cli({"send", "--board", "7", "--text", "A\nB"}).code, 0);
    EXPECT_EQ(tcp.WaitForLine("text"), kTextScreenFrame);
}

// One channel serving boards in turn, as the request dispatcher does: a board's own port holds
// for that board only, and the next board without one goes to the common port again.
TEST(ConnectBoardTest, OwnPortHoldsForItsBoardOnly) {
    ornivel::SimulatedBoardThread common{ornivel::SimulatedBoardThread::Mode::Tcp};
    ornivel::SimulatedBoardThread own{ornivel::SimulatedBoardThread::Mode::Tcp};
    QTemporaryDir dir;
    const QString path = dir.filePath("ornivel.ini");
    // Puts the common port into the file before the channel is built on it; the second target has
    // no port of its own and depends on this value.
    ornivel::ProfileFile(path).WriteInteger("Param1", "TCPPort", common.Port());
    ornivel::LinkChannel channel(1, path);
    const ornivel::LinkTarget withOwnPort{{}, ornivel::kModeTcp, false, "127.0.0.1", own.Port()};
    const ornivel::LinkTarget withoutOwnPort{
        {}, ornivel::kModeTcp, false, "127.0.0.1", std::nullopt};
    const struct {
        const ornivel::LinkTarget* board;
        ornivel::SimulatedBoardThread* reached;
    } steps[] = {{&withOwnPort, &own}, {&withoutOwnPort, &common}, {&withOwnPort, &own}};
    for (const auto& step : steps) {
        ASSERT_TRUE(ornivel::ConnectBoard(channel, *step.board))
            << channel.LastError().toStdString();
        ornivel::SendBrightness(channel, 69);
        channel.ClosePort();
        // Each step waits on the board it should have reached; a frame that went to the other one
        // would leave this wait without its line.
        EXPECT_EQ(step.reached->WaitForLine("brightness"), "brightness 10 11 45 10 10 10 FE");
    }
    // The last step used the board's own port, and the channel's settings still have to hold the
    // common one, so the override must not be stored there.
    EXPECT_EQ(channel.Settings().TCPPort, common.Port()) << "the common port was overwritten";
}
