// The channel's own rules, over a scripted transport: escaping, radio pacing, the failure flag,
// the endpoints it opens, and the settings it starts from.

#include "link/LinkChannel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "link/ConnectBoard.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "profile/ProfileFile.h"
#include "support/FileBytes.h"
#include "support/ScriptedTransport.h"

using namespace ornivel;
using ornivel::test::ScriptedTransport;

namespace {

// Fixture for the channel tests: one LinkChannel with a scripted serial line and a scripted TCP
// transport behind it. The tests change settings through Settings(), send through the channel or
// the frame functions, then read what reached the transports.
class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() {
        auto s = std::make_unique<ScriptedTransport>();
        auto t = std::make_unique<ScriptedTransport>();
        // The raw pointers are taken before the move, because the channel owns both transports
        // afterwards and the unique_ptrs here are left empty.
        serial = s.get();
        tcp = t.get();
        channel.emplace(1, QString(), LinkBackends{std::move(s), std::move(t)});
        // The pause hook records instead of sleeping, so radio tests take no real time. Each entry
        // notes how many serial bytes had gone out when the pause was asked for, which shows where
        // in the stream it fell.
        channel->SetPause([this](std::chrono::milliseconds ms) {
            pauses.push_back({serial->written.size(), ms});
        });
    }

    // Not owned: both point into the channel's transports and are good only while the channel
    // lives.
    ScriptedTransport* serial = nullptr;
    ScriptedTransport* tcp = nullptr;
    std::optional<LinkChannel> channel;
    std::vector<std::pair<qsizetype, std::chrono::milliseconds>> pauses; // bytes written, length
};

// A message of plain x characters, each one byte on the wire without escaping, so a text frame is
// the given length plus 4 bytes of framing: 596 gives 600.
Message LongMessage(int bytes) {
    return Message(std::size_t(bytes), MessageChar::Plain(u'x'));
}

} // namespace

// The first 10 of the expected bytes comes from the raw PutByte, the next two from the one escaped
// 0x10. FE and 00 pass through PutByteEsc single.
TEST_F(ChannelTest, EscapedWritesDoubleOnlyDle) {
    ASSERT_TRUE(channel->OpenPort());
    channel->PutByte(0x10);
    channel->PutByteEsc(0x10);
    channel->PutByteEsc(0xFE);
    channel->PutByteEsc(0x00);
    EXPECT_EQ(serial->written, QByteArray::fromHex("10 10 10 FE 00"));
}

// The 600 bytes go out as 256, 256 and 88. A pause follows each full stretch, and the last 88 stay
// in the count towards the next one.
TEST_F(ChannelTest, RadioLinePausesAfterEvery256Bytes) {
    channel->Settings().isUseRadio = true;
    ASSERT_TRUE(channel->OpenPort());
    SendText(*channel, LongMessage(596), 1, kTextScreen); // 600 bytes with the framing
    ASSERT_EQ(serial->written.size(), 600);
    EXPECT_EQ(serial->writeCalls, 3); // one write per stretch between pauses
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].first, 256);
    EXPECT_EQ(pauses[1].first, 512);
    EXPECT_EQ(pauses[0].second, std::chrono::milliseconds(2000));
    EXPECT_EQ(channel->RadioByteCount(), 600 - 512);
}

// The count belongs to the channel, not to a frame, so small service frames add up: 40 frames of 6
// bytes make 240, still under 256. Only a text frame sets it back to zero.
TEST_F(ChannelTest, RadioCountRunsAcrossServiceFramesAndRestartsWithATextFrame) {
    channel->Settings().isUseRadio = true;
    ASSERT_TRUE(channel->OpenPort());
    for (int i = 0; i < 40; ++i)
        SendBrightness(*channel, 1); // 6 bytes each
    ASSERT_EQ(pauses.size(), 0u);
    EXPECT_EQ(channel->RadioByteCount(), 240);
    SendText(*channel, LongMessage(250), 1, kTextScreen); // 254 bytes: the count restarted
    EXPECT_EQ(pauses.size(), 0u);
    // The text frame left the count at 254, so the second byte of this frame fills the stretch and
    // the pause falls inside the frame, at 240 + 256 = 496 bytes. Had the count not restarted, the
    // pause would have come 16 bytes into the text frame.
    SendBrightness(*channel, 1);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].first, 240 + 256);
}

// First a serial line without radio, then TCP with the radio flag set. Pacing needs both a serial
// line and the flag, so the list of pauses must be empty after both halves.
TEST_F(ChannelTest, NoPacingWithoutRadioOrOverTcp) {
    ASSERT_TRUE(channel->OpenPort());
    SendText(*channel, LongMessage(1000), 1, kTextScreen);
    channel->ClosePort();
    channel->Settings().isUseComPort = false;
    channel->Settings().isUseRadio = true;
    ASSERT_TRUE(channel->OpenPort());
    SendText(*channel, LongMessage(1000), 1, kTextScreen);
    EXPECT_EQ(tcp->written.size(), 1004);
    EXPECT_TRUE(pauses.empty());
}

// A transport that fails after byte N of the frame handed to it in one write: the frame stops
// there, the channel closes, and neither
// the rest of the frame nor a read is even tried; the next open starts afresh, so one glitch
// costs one request, not the rest of the run.
TEST(Channel, AFailedWriteDropsTheRestOfItsRequestOnly) {
    const Message message = ParseTaggedText(QStringLiteral("Аб<V1>\n\x10z"));
    // The same frame written to a buffer is the reference: whatever reaches the failing line must
    // be a prefix of it.
    BufferSink whole;
    SendText(whole, message, 1, kTextScreen);
    // The cut-off points cover nothing written, one byte, a point within the frame, and all but
    // the last byte, where the frame is nearly complete but must still count as failed.
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(7), whole.Bytes().size() - 1}) {
        SCOPED_TRACE(n);
        auto s = std::make_unique<ScriptedTransport>();
        ScriptedTransport* line = s.get();
        line->script.failAfter = n;
        LinkChannel ch(1, QString(),
                       LinkBackends{std::move(s), std::make_unique<ScriptedTransport>()});
        ASSERT_TRUE(ch.OpenPort());
        SendText(ch, message, 1, kTextScreen);
        EXPECT_EQ(line->written, whole.Bytes().first(n));
        EXPECT_EQ(line->writeCalls, 1); // the frame goes to the line in one piece
        EXPECT_TRUE(ch.ErrorFlag());
        EXPECT_FALSE(ch.IsOpen());
        EXPECT_EQ(ch.LastError(), ScriptedTransport::kErrorText);
        EXPECT_FALSE(ch.GetByte());

        // The scripted failure is lifted before reopening. OpenPort then has to clear both the
        // error flag and the error text left by the failed request.
        line->script.failAfter.reset();
        ASSERT_TRUE(ch.OpenPort());
        EXPECT_FALSE(ch.ErrorFlag());
        EXPECT_TRUE(ch.LastError().isEmpty());
        line->incoming = QByteArray::fromHex("41");
        SendBrightness(ch, 5);
        // The transport's written bytes pile up across opens, so the first n, left from the failed
        // frame, are skipped to see the new frame alone.
        EXPECT_EQ(line->written.mid(n), QByteArray::fromHex("10 11 05 50 10 FE"));
        EXPECT_TRUE(ch.GetByte());
        ch.ClosePort();
        EXPECT_FALSE(ch.IsOpen());
    }
}

TEST_F(ChannelTest, WritingToAClosedChannelIsAFailure) {
    channel->PutByte(0x41);
    EXPECT_TRUE(channel->ErrorFlag());
}

// LastByte changes only when GetByte returns true. After the failed third read it still holds
// 0xFE, so a caller must look at the return value before using it.
TEST_F(ChannelTest, GetByteKeepsTheLastByteWhenNoneArrives) {
    ASSERT_TRUE(channel->OpenPort());
    serial->incoming = QByteArray::fromHex("41 FE");
    EXPECT_TRUE(channel->GetByte());
    EXPECT_EQ(channel->LastByte(), 0x41);
    EXPECT_TRUE(channel->GetByte());
    EXPECT_FALSE(channel->GetByte());
    EXPECT_EQ(channel->LastByte(), 0xFE);
}

TEST_F(ChannelTest, ClosingTwiceDoesNothing) {
    ASSERT_TRUE(channel->OpenPort());
    channel->ClosePort();
    channel->ClosePort();
    EXPECT_EQ(serial->closes, 1);
    EXPECT_FALSE(channel->IsOpen());
}

namespace {

// One set of line settings and the endpoint expected from it: port, baud rate, stop bits, then the
// read and write time-outs in milliseconds.
struct SerialCase {
    const char* name;
    const char* stopBit;
    bool radio;
    std::optional<SerialEndpoint> opened; // nullopt: the open fails without touching the port
};

void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialOpenCases : public ChannelTest, public ::testing::WithParamInterface<SerialCase> {};

} // namespace

// Settings are changed after the channel is built and take effect at the next OpenPort, which
// turns them into the endpoint handed to the transport.
TEST_P(SerialOpenCases, LineSettings) {
    const SerialCase& c = GetParam();
    channel->Settings().ComPort = QStringLiteral("ttyUSB0");
    channel->Settings().StopBit = QString::fromLatin1(c.stopBit);
    channel->Settings().isUseRadio = c.radio;
    EXPECT_EQ(channel->OpenPort(), c.opened.has_value());
    if (!c.opened) {
        EXPECT_TRUE(serial->opens.empty());
        return;
    }
    ASSERT_EQ(serial->opens.size(), 1u);
    EXPECT_EQ(std::get<SerialEndpoint>(serial->opens[0]), *c.opened);
}

// The time-outs come from the default t1..t5. Reading one byte takes 100 + 100 = 200 ms, and radio
// stretches that twentyfold to 4000; writing stays at 10 + 10 = 20. Radio also lowers the baud
// rate to 2400. Spaces around the stop bits are ignored.
INSTANTIATE_TEST_SUITE_P(
    Channel, SerialOpenCases,
    ::testing::Values(
        SerialCase{"Direct", "1", false, SerialEndpoint{"ttyUSB0", 9600, StopBits::One, 200, 20}},
        SerialCase{"Radio", "1", true, SerialEndpoint{"ttyUSB0", 2400, StopBits::One, 4000, 20}},
        SerialCase{"TwoStopBits", "2", false,
                   SerialEndpoint{"ttyUSB0", 9600, StopBits::Two, 200, 20}},
        SerialCase{"OneAndAHalf", " 1.5 ", false,
                   SerialEndpoint{"ttyUSB0", 9600, StopBits::OneAndHalf, 200, 20}},
        SerialCase{"StopBitsTheLineCannotTake", "3", false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected values stand in the order t1, t2, t4, t3, t5. Radio multiplies the first three by
// 20 and leaves the two write values alone. A one-byte read is the second plus the third, or the
// first when both are 0; a one-byte write is the fourth plus the fifth. In the last row 200000000
// * 20 passes the int range, so the product and the sum both stop at INT_MAX.
TEST(SerialTimeouts, FollowTheSettings) {
    struct Case {
        int t1, t2, t3, t4, t5;
        bool radio;
        SerialTimeouts expected;
        int read, write;
    };
    const Case cases[] = {
        {100, 100, 10, 100, 10, false, {100, 100, 100, 10, 10}, 200, 20},
        {100, 100, 10, 100, 10, true, {2000, 2000, 2000, 10, 10}, 4000, 20},
        {50, 0, 0, 0, 0, false, {50, 0, 0, 0, 0}, 50, 0}, // no total: the interval
        {0, 0, 0, 0, 0, true, {0, 0, 0, 0, 0}, 0, 0},     // never forever
        {-1, -5, -1, 7, 3, false, {0, 0, 7, 0, 3}, 7, 3}, // negatives count as 0
        {0, 200000000, 0, 200000000, 0, true, {0, INT_MAX, INT_MAX, 0, 0}, INT_MAX, 0},
    };
    for (const Case& c : cases) {
        LinkSettings s;
        s.t1 = c.t1;
        s.t2 = c.t2;
        s.t3 = c.t3;
        s.t4 = c.t4;
        s.t5 = c.t5;
        s.isUseRadio = c.radio;
        const SerialTimeouts t = SerialTimeoutsFor(s);
        EXPECT_EQ(t, c.expected) << c.t1 << ' ' << c.t2 << ' ' << c.radio;
        EXPECT_EQ(t.OneByteReadMs(), c.read);
        EXPECT_EQ(t.OneByteWriteMs(), c.write);
    }
}

// The four limits come from the stored keys: TCP from its connect and read time-outs, a serial
// line from t1..t5; the whole reply from the gap and the longest reply's time on the wire
// (65536 bytes: 68266 ms at 9600 baud, 273066 ms at 2400).
TEST(LinkLimits, FollowTheStoredKeys) {
    // The expected limits are connect, write, read gap and whole reply. The last is four gaps plus
    // the wire time: for SerialHasNoConnectLimit, 4 * 200 + 68266 = 69066. TCP uses the 9600 baud
    // figure even with the radio flag set, and a serial line takes its write limit of 20 from t3
    // and t5.
    struct Case {
        const char* name;
        bool serial;
        bool radio;
        int connect, read; // TCPConnectTimeout, TCPReadTimeout
        LinkLimits expected;
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {"Tcp", false, false, 700, 300, {700, 300, 300, milliseconds(300 * 4 + 68266)}},
        {"TcpNegativesCountAsZero", false, false, -5, -1, {0, 0, 0, milliseconds(68266)}},
        {"TcpRadioFlagIgnored", false, true, 500, 2000, {500, 2000, 2000, milliseconds(76266)}},
        {"SerialHasNoConnectLimit", true, false, 700, 300, {0, 20, 200, milliseconds(69066)}},
        {"SerialRadio", true, true, 700, 300, {0, 20, 4000, milliseconds(16000 + 273066)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkSettings s; // t1..t5 at their defaults: 100, 100, 10, 100, 10
        s.isUseComPort = c.serial;
        s.isUseRadio = c.radio;
        s.TCPConnectTimeout = c.connect;
        s.TCPReadTimeout = c.read;
        EXPECT_EQ(LinkLimitsFor(s), c.expected);
    }
}

TEST_F(ChannelTest, ALiveTcpConnectionIsKeptOnlyForTheSameEndpoint) {
    channel->Settings().isUseComPort = false;
    channel->Settings().TCPIP = QStringLiteral("10.0.0.5");
    ASSERT_TRUE(channel->OpenPort());
    // The endpoint is unchanged, so the open connection is reused and the transport sees no second
    // open. Changing TCPIP below does not reconnect by itself; the next ConnectTcp compares and
    // reopens.
    ASSERT_TRUE(channel->ConnectTcp());
    EXPECT_EQ(tcp->opens.size(), 1u);
    channel->Settings().TCPIP = QStringLiteral("10.0.0.6");
    ASSERT_TRUE(channel->ConnectTcp());
    ASSERT_EQ(tcp->opens.size(), 2u);
    EXPECT_EQ(std::get<TcpEndpoint>(tcp->opens[1]),
              (TcpEndpoint{QStringLiteral("10.0.0.6"), 47009, 500, 2000, 2000}));
}

// The switch is made without ClosePort in between, so OpenPort itself has to close the serial line
// when the settings now ask for TCP.
TEST_F(ChannelTest, OnlyOneKindOfConnectionIsOpenAtATime) {
    ASSERT_TRUE(channel->OpenPort());
    channel->Settings().isUseComPort = false;
    ASSERT_TRUE(channel->OpenPort());
    EXPECT_FALSE(serial->IsOpen());
    EXPECT_TRUE(tcp->IsOpen());
}

// The board supplies its port name, mode, radio flag and host, while the TCP port number still
// comes from the channel's own settings.
TEST_F(ChannelTest, ConnectBoardAppliesTheBoardsConnection) {
    channel->Settings().TCPPort = 4001;
    ASSERT_TRUE(ConnectBoard(*channel, {QStringLiteral("ttyS1"), kModeTcp, false,
                                        QStringLiteral("192.168.0.22"), std::nullopt}));
    ASSERT_EQ(tcp->opens.size(), 1u);
    EXPECT_EQ(std::get<TcpEndpoint>(tcp->opens[0]).host, QStringLiteral("192.168.0.22"));
    EXPECT_EQ(std::get<TcpEndpoint>(tcp->opens[0]).port, 4001);
    channel->ClosePort();

    serial->script.refuseAll = true;
    EXPECT_FALSE(ConnectBoard(*channel, {QStringLiteral("ttyS1"), kModeSerial, true,
                                         QStringLiteral("192.168.0.22"), std::nullopt}));
    // The refused attempt is recorded too. A count of one also shows that the TCP connection
    // before it never tried the serial port, although the board named one.
    ASSERT_EQ(serial->opens.size(), 1u);
    EXPECT_EQ(std::get<SerialEndpoint>(serial->opens[0]).portName, QStringLiteral("ttyS1"));
    EXPECT_EQ(std::get<SerialEndpoint>(serial->opens[0]).baudRate, 2400);
    EXPECT_EQ(channel->LastError(), ScriptedTransport::kErrorText);
}

// The channel number picks the section, so t1=7 under Param2 must not reach channel 1. A $ prefix
// reads as hexadecimal, $20 being 32; abc leaves t4 at its default, and the nonzero 5 counts as
// true. A channel without a section, or a file that does not exist, gives plain defaults.
TEST(LinkSettings, ComeFromTheSectionWithDefaultsForMissingOrJunkKeys) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ornivel.ini"));
    ASSERT_TRUE(test::WriteFileBytes(
        path, "[Param1]\r\nComPort=ttyUSB3\r\nt2=$20\r\nt4=abc\r\nStopBit=2\r\nisUseComPort=0\r\n"
              "isUseRadio=5\r\nTCPIP=board.local\r\nTCPPort=4001\r\n[Param2]\r\nt1=7\r\n"));
    LinkSettings expected;
    expected.ComPort = QStringLiteral("ttyUSB3");
    expected.t2 = 32;
    expected.StopBit = QStringLiteral("2");
    expected.isUseComPort = false;
    expected.isUseRadio = true;
    expected.TCPIP = QStringLiteral("board.local");
    expected.TCPPort = 4001;
    EXPECT_EQ(LinkChannel(1, path).Settings(), expected);
    EXPECT_EQ(LinkChannel(3, path).Settings(), LinkSettings{});
    EXPECT_EQ(LinkChannel(1, dir.filePath(QStringLiteral("missing.ini"))).Settings(),
              LinkSettings{});
}

// TCPJobs, the TCP boards a pass serves at a time: 1 to 256, anything else the default.
TEST(LinkSettings, TcpJobsAreReadWithinTheirRange) {
    // 0 and 257 lie just outside the range and give 64: a value out of range is replaced by the
    // default, not moved to the nearest end.
    const struct {
        QByteArray stored;
        int jobs;
    } cases[] = {{"8", 8},    {"1", 1},   {"256", 256}, {"0", 64},
                 {"257", 64}, {"-3", 64}, {"x", 64},    {"", 64}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ornivel.ini"));
        ASSERT_TRUE(test::WriteFileBytes(path, "[Param1]\r\nTCPJobs=" + c.stored + "\r\n"));
        EXPECT_EQ(ReadLinkSettings(ProfileFile(path).Load(), 1).TCPJobs, c.jobs)
            << c.stored.toStdString();
    }
}

// Values unlike the defaults, among them a port name in Cyrillic, must survive the trip through
// the file. TCPJobs stays at its default here, and its key is not among those written.
TEST(LinkSettings, WrittenSectionReadsBackTheSame) {
    QTemporaryDir dir;
    ProfileFile profile(dir.filePath(QStringLiteral("ornivel.ini")));
    LinkSettings s;
    s.ComPort = QStringLiteral("Порт не выбран");
    s.t1 = 1;
    s.t5 = 55;
    s.StopBit = QStringLiteral("2");
    s.isUseComPort = false;
    s.TCPIP = QStringLiteral("10.1.2.3");
    s.TCPReadTimeout = 900;
    WriteLinkSettings(profile, 1, s);
    EXPECT_EQ(ReadLinkSettings(profile.Load(), 1), s);
    // The comparison covers the order of the keys as well as their names, so adding or moving a
    // key in WriteLinkSettings means changing this list.
    EXPECT_EQ(
        profile.Load().Keys(QStringLiteral("Param1")),
        QStringList({"ComPort", "t1", "t2", "t3", "t4", "t5", "StopBit", "isUseComPort",
                     "isUseRadio", "TCPIP", "TCPPort", "TCPReadTimeout", "TCPConnectTimeout"}));
}
