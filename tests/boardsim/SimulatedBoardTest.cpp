// The simulated board as a peer: the real channel against it, over TCP and a pseudo-terminal,
// including the ways it can be told to misbehave.

#include <QTcpSocket>

#include <gtest/gtest.h>

#include "boardsim/SimulatedBoardThread.h"
#include "link/LinkChannel.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

using namespace ornivel;
using BoardThread = ornivel::SimulatedBoardThread;

namespace {

// Fills the channel's settings in place, so it has to run before OpenPort. The pseudo-terminal
// path and the TCP address are both filled in whatever the mode; isUseComPort tells which of them
// is meant.
void PointAt(LinkChannel& channel, const BoardThread& board, BoardThread::Mode mode) {
    LinkSettings& s = channel.Settings();
    s.isUseComPort = mode == BoardThread::Mode::Pty;
    s.ComPort = board.PtyPath();
    s.TCPIP = QStringLiteral("127.0.0.1");
    s.TCPPort = board.Port();
    // Long enough for a busy machine; only the cases without a full reply wait it out.
    s.TCPReadTimeout = 1000;
    s.t2 = 500;
    s.t4 = 500;
}

class SimulatedBoardTest : public ::testing::TestWithParam<BoardThread::Mode> {};

} // namespace

TEST_P(SimulatedBoardTest, StoresAMessageAndReadsItBack) {
    BoardThread board(GetParam());
    LinkChannel channel(1, QString());
    PointAt(channel, board, GetParam());
    // The text carries 10 and the pair FE 10 as characters. Those are the bytes that open and
    // close a frame (10 ... 10 FE), so the round trip shows that they survive as content. The
    // space after \x10 also ends the hex escape.
    const Message sent =
        ParseTaggedText(QStringLiteral("Привет <V1>мир\n<d3>второй\x10 <#FE><#10>\n"));

    ASSERT_TRUE(channel.OpenPort()) << channel.LastError().toStdString();
    SendText(channel, sent, 5, kTextScreen);
    channel.ClosePort();
    // The expected bytes come from the same SendText writing into memory. This step therefore
    // checks the transport and the board's log; the stored body and the read back check the
    // content.
    BufferSink frame;
    SendText(frame, sent, 5, kTextScreen);
    EXPECT_EQ(board.WaitForLine(QStringLiteral("text")),
              QStringLiteral("text ") + QString::fromLatin1(frame.Bytes().toHex(' ').toUpper()));
    EXPECT_EQ(board.StoredBody(5), EncodeBoardBody(sent, kTextScreen));

    // Reading happens on a second connection, so the board has to keep the message after the first
    // one closes.
    ASSERT_TRUE(channel.OpenPort());
    MessageBuilder editor;
    const ReadTextOutcome outcome = ReadText(channel, channel, editor, 5);
    channel.ClosePort();
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(editor.Result(), sent);
    EXPECT_FALSE(channel.ErrorFlag());
}

// Both frames begin with 10 40: the read request for address 0 is those two bytes alone, while the
// Bluetooth frame goes on with the name (6E is the "n" of "name"). The board can tell them apart
// by what follows.
TEST_P(SimulatedBoardTest, TellsTheReadRequestForAddressZeroFromABlueToothFrame) {
    BoardThread board(GetParam());
    LinkChannel channel(1, QString());
    PointAt(channel, board, GetParam());
    ASSERT_TRUE(channel.OpenPort());
    SendBlueTooth(channel, QStringLiteral("name"), QStringLiteral("secret"), 1);
    EXPECT_TRUE(board.WaitForLine(QStringLiteral("bluetooth 10 40 6E")).size() > 0);
    MessageBuilder editor;
    EXPECT_TRUE(ReadText(channel, channel, editor, 0).complete); // nothing stored: empty
    EXPECT_TRUE(editor.Result().empty());
    EXPECT_EQ(board.WaitForLine(QStringLiteral("read")), QStringLiteral("read 10 40"));
    channel.ClosePort();
}

INSTANTIATE_TEST_SUITE_P(Link, SimulatedBoardTest,
                         ::testing::Values(BoardThread::Mode::Tcp, BoardThread::Mode::Pty),
                         [](const auto& info) {
                             return info.param == BoardThread::Mode::Tcp ? "Tcp" : "Pty";
                         });

namespace {

// One way of misbehaving and what a read should then yield: header and complete are compared with
// the outcome of ReadText, tagged with the editor's text.
struct FaultCase {
    const char* name;
    BoardMisbehaviour misbehaviour;
    bool header;
    bool complete;
    const char* tagged; // editor afterwards
};

// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class BoardFaultCases : public ::testing::TestWithParam<FaultCase> {};

} // namespace

TEST_P(BoardFaultCases, ReadBack) {
    const FaultCase& c = GetParam();
    BoardThread board(BoardThread::Mode::Tcp, c.misbehaviour);
    LinkChannel channel(1, QString());
    PointAt(channel, board, BoardThread::Mode::Tcp);

    ASSERT_TRUE(channel.OpenPort());
    SendText(channel, ParseTaggedText(QStringLiteral("ABCD")), 1, kTextScreen);
    channel.ClosePort();
    // Waiting for the log line makes sure the board has taken the message in before the read
    // request goes out on a new connection.
    ASSERT_FALSE(board.WaitForLine(QStringLiteral("text")).isEmpty());

    ASSERT_TRUE(channel.OpenPort());
    MessageBuilder editor;
    // Text put in beforehand tells a read that left the editor alone from one that cleared it:
    // without a header "kept" must stay, and with a header it gives way even if the reply then
    // breaks off.
    editor.InsertText(QStringLiteral("kept"));
    const ReadTextOutcome outcome = ReadText(channel, channel, editor, 1);
    channel.ClosePort();
    EXPECT_EQ(outcome.header, c.header);
    EXPECT_EQ(outcome.complete, c.complete);
    EXPECT_EQ(ToTaggedText(editor.Result()), QString::fromLatin1(c.tagged));
}

// Four reply bytes are a two-byte header and two characters, so "ABCD" comes back as "AB", with
// the header seen but the message incomplete. One byte is too short for a header, so the editor
// keeps its text.
INSTANTIATE_TEST_SUITE_P(
    SimulatedBoard, BoardFaultCases,
    ::testing::Values(FaultCase{"Normal", {}, true, true, "ABCD"},
                      FaultCase{"WrongAddress", {.wrongAddress = true}, false, false, "kept"},
                      FaultCase{"Mute", {.mute = true}, false, false, "kept"},
                      FaultCase{"StopsAfterFourBytes", {.stopReplyAfter = 4}, true, false, "AB"},
                      FaultCase{"StopsAfterOneByte", {.stopReplyAfter = 1}, false, false, "kept"}),
    [](const auto& info) { return std::string(info.param.name); });

// The board's system may take the whole frame in before the board drops the connection; the
// reset then shows at the latest when the channel closes.
TEST(SimulatedBoard, ClosingMidFrameFailsTheWriteAndTheBoardSaysSo) {
    // Ten bytes are the two header bytes 10 21 and eight of the "x" characters (78), which is what
    // the malformed line below lists.
    BoardThread board(BoardThread::Mode::Tcp, {.closeAfter = 10});
    LinkChannel channel(1, QString());
    PointAt(channel, board, BoardThread::Mode::Tcp);
    ASSERT_TRUE(channel.OpenPort());
    SendText(channel, Message(5000, MessageChar::Plain(u'x')), 1, kTextScreen);
    channel.ClosePort();
    EXPECT_TRUE(channel.ErrorFlag());
    EXPECT_EQ(board.WaitForLine(QStringLiteral("malformed")),
              QStringLiteral("malformed frame cut off: 10 21 78 78 78 78 78 78 78 78"));
    EXPECT_EQ(board.WaitForLine(QStringLiteral("closed")), QStringLiteral("closed after 10 bytes"));
    // A frame without its closing 10 FE must not be stored, not even in part.
    EXPECT_TRUE(board.StoredBody(1).isEmpty());
}

TEST(SimulatedBoard, ReportsMalformedFramesAndGoesOn) {
    BoardThread board(BoardThread::Mode::Tcp);
    QTcpSocket host;
    host.connectToHost(QHostAddress::LocalHost, board.Port());
    ASSERT_TRUE(host.waitForConnected(5000));
    // One write holds four pieces: a brightness frame with a wrong check byte, a stray 55, a good
    // brightness frame and a clock frame that is too short. In the good frames of these tests the
    // check byte is the value xor 55: 0A gives 5F, while 45 would need 10 and carries 11 here.
    host.write(QByteArray::fromHex("10 11 45 11 10 FE 55 10 11 0A 5F 10 FE 10 F7 00 10 FE"));
    ASSERT_TRUE(host.waitForBytesWritten(5000));
    EXPECT_EQ(board.WaitForLine(QStringLiteral("malformed")),
              QStringLiteral("malformed brightness check copy does not match: 10 11 45 11 10 FE"));
    // A repeated wait for the same word returns the next such line, so these waits follow the
    // order of the pieces in the write.
    EXPECT_EQ(board.WaitForLine(QStringLiteral("malformed")),
              QStringLiteral("malformed bytes outside a frame: 55"));
    EXPECT_EQ(board.WaitForLine(QStringLiteral("brightness")),
              QStringLiteral("brightness 10 11 0A 5F 10 FE"));
    EXPECT_EQ(
        board.WaitForLine(QStringLiteral("malformed")),
        QStringLiteral("malformed clock frame with 1 data bytes instead of 8: 10 F7 00 10 FE"));
    host.abort();
}
