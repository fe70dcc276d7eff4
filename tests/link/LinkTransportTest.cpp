// One suite for both real transports: the channel against a peer made inside the test, a TCP
// server on loopback or the far end of a pseudo-terminal pair.

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "link/LinkChannel.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

using namespace ornivel;

namespace {

constexpr int kPeerWaitMs = 5000; // only a failing test waits this long

// The board's end of the connection, driven by the test.
class Peer {
public:
    virtual ~Peer() = default;
    // Points the channel's settings at this peer, with short read time-outs.
    virtual void Configure(LinkSettings& settings) = 0;
    // After the channel opened: takes the connection.
    virtual void Accept() = 0;
    // Returns fewer than n bytes when kPeerWaitMs runs out, so a missing byte shows up as a failed
    // comparison and not as a hang.
    virtual QByteArray Receive(qsizetype n) = 0;
    virtual void Send(const QByteArray& bytes) = 0;
    // Drops the connection from the board's side.
    virtual void HangUp() = 0;
};

class TcpPeer : public Peer {
public:
    // Port 0 lets the system pick a free port, which Configure then reads back, so tests running
    // side by side do not collide.
    TcpPeer() { EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0)); }
    void Configure(LinkSettings& s) override {
        s.isUseComPort = false;
        s.TCPIP = QStringLiteral("127.0.0.1");
        s.TCPPort = server_.serverPort();
        s.TCPReadTimeout = 100;
    }
    void Accept() override {
        ASSERT_TRUE(server_.waitForNewConnection(kPeerWaitMs));
        socket_.reset(server_.nextPendingConnection());
    }
    QByteArray Receive(qsizetype n) override {
        QByteArray got;
        const QDeadlineTimer deadline(kPeerWaitMs);
        // The deadline covers the whole call, not one read. Buffered bytes are checked first
        // because waitForReadyRead waits for new data and would sleep although the bytes are
        // already here.
        while (got.size() < n && !deadline.hasExpired()) {
            if (socket_->bytesAvailable() == 0)
                socket_->waitForReadyRead(int(deadline.remainingTime()));
            got += socket_->read(n - got.size());
        }
        return got;
    }
    void Send(const QByteArray& bytes) override {
        socket_->write(bytes);
        // No event loop runs in the test, and write() only fills Qt's buffer; this wait is what
        // hands the bytes to the system.
        socket_->waitForBytesWritten(kPeerWaitMs);
    }
    void HangUp() override { socket_->close(); }
    // Waits until the host has closed its end.
    bool HostHungUp() { return socket_->waitForDisconnected(kPeerWaitMs); }

private:
    QTcpServer server_;
    // Declared after server_, so it is destroyed first. The pending connection is a child of the
    // server, which would otherwise delete it before this pointer does.
    std::unique_ptr<QTcpSocket> socket_;
};

class PtyPeer : public Peer {
public:
    PtyPeer() {
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave_, &raw);
        // Without raw mode the terminal layer would echo input, hold it back until a newline and
        // act on control bytes, so binary frames would not pass unchanged.
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    ~PtyPeer() override {
        HangUp();
        ::close(slave_);
    }
    void Configure(LinkSettings& s) override {
        s.isUseComPort = true;
        s.ComPort = QString::fromLocal8Bit(ptsname(master_));
        // The serial read time-out is t2 + t4, here 50 + 50 = 100 ms, the same as the TCP peer's.
        s.t2 = 50;
        s.t4 = 50;
    }
    // Nothing to take: the pair is joined from openpty on, and the channel merely opens the slave
    // by its path.
    void Accept() override {}
    QByteArray Receive(qsizetype n) override {
        QByteArray got;
        const QDeadlineTimer deadline(kPeerWaitMs);
        while (got.size() < n && !deadline.hasExpired()) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            // Reads no more than is still missing, so bytes beyond n stay in the terminal for the
            // next Receive.
            char buf[256];
            const ssize_t r =
                ::read(master_, buf, size_t(std::min<qsizetype>(n - got.size(), 256)));
            if (r <= 0)
                break;
            got.append(buf, r);
        }
        return got;
    }
    void Send(const QByteArray& bytes) override {
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    void HangUp() override {
        if (master_ >= 0)
            ::close(master_);
        // Makes a second HangUp, such as the destructor's after a test has hung up, do nothing
        // instead of closing a descriptor number that may be in use again.
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1; // held, as a board's line stays up between hosts
};

struct Backend {
    const char* name;
    std::unique_ptr<Peer> (*make)();
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Backend& b, std::ostream* os) {
    *os << b.name;
}

class ChannelBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    // The order matters: the settings must name the peer before the port opens. A TCP connect
    // completes in the listener's queue, so Accept can follow on the same thread.
    void SetUp() override {
        peer = GetParam().make();
        peer->Configure(channel.Settings());
        ASSERT_TRUE(channel.OpenPort()) << channel.LastError().toStdString();
        peer->Accept();
    }

    // Declared before the channel, so the channel is destroyed while its peer still exists.
    std::unique_ptr<Peer> peer;
    LinkChannel channel{1, QString()};
};

} // namespace

TEST_P(ChannelBackendTest, BytesGoOutAsWritten) {
    channel.PutByte(0x10);
    channel.PutByteEsc(0x10);
    channel.PutByteEsc(0xFE);
    // Only 0x10 is doubled by escaping; 0xFE goes out single. Level 69 is 0x45, and the byte after
    // it is 0x45 ^ 0x55 = 0x10, which is doubled in turn, so the frame is 10 11 45 10 10 10 FE.
    SendBrightness(channel, 69);
    EXPECT_EQ(peer->Receive(11).toHex(' '), QByteArray("10 10 10 fe 10 11 45 10 10 10 fe"));
    EXPECT_FALSE(channel.ErrorFlag());
}

TEST_P(ChannelBackendTest, SentFrameArrivesWhole) {
    const Message m = ParseTaggedText(QStringLiteral("Привет <V1>мир\n<d3>€ \x10<<"));
    // The same SendText writes to a buffer first, which gives both the bytes to expect and how
    // many to wait for; the test thus judges the transport, not the encoding.
    BufferSink expected;
    SendText(expected, m, 7, kTextScreen);
    SendText(channel, m, 7, kTextScreen);
    EXPECT_EQ(peer->Receive(expected.Bytes().size()), expected.Bytes());
}

TEST_P(ChannelBackendTest, ReadsTheReplyThenTimesOut) {
    // The reply is sent ahead and waits in the system's buffers until ReadText has written its
    // request. For address 3 the request is 10 43 and the reply starts 10 23; then 8F is П, 10 10
    // one 0x10, FF B2 the <V2> tag, and 10 FE the end.
    peer->Send(QByteArray::fromHex("10 23 8F 10 10 FF B2 10 FE"));
    MessageBuilder editor;
    const ReadTextOutcome outcome = ReadText(channel, channel, editor, 3);
    EXPECT_EQ(peer->Receive(2), QByteArray::fromHex("10 43"));
    EXPECT_TRUE(outcome.header);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(ToTaggedText(editor.Result()), QStringLiteral("П\x10<V2>"));
    EXPECT_EQ(channel.LastByte(), 0xFE);
    // Nothing is left to read, so this runs into the time-out; a failed read leaves LastByte as it
    // was.
    EXPECT_FALSE(channel.GetByte());
    EXPECT_EQ(channel.LastByte(), 0xFE);
}

TEST_P(ChannelBackendTest, AReplyThatBreaksOffKeepsThePartReceived) {
    // A header for address 1 and two characters, but no closing 10 FE: the read time-out ends the
    // reply.
    peer->Send(QByteArray::fromHex("10 21 41 42"));
    MessageBuilder editor;
    const ReadTextOutcome outcome = ReadText(channel, channel, editor, 1);
    EXPECT_TRUE(outcome.header);
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(ToTaggedText(editor.Result()), QStringLiteral("AB"));
}

TEST_P(ChannelBackendTest, ABoardThatHangsUpMidFrameSetsTheFlagAndNothingHangs) {
    peer->HangUp();
    // Over TCP the first write after the peer has closed may still be accepted by the system, the
    // error coming with a later one; a long message leaves room for that.
    SendText(channel, Message(2000, MessageChar::Plain(u'x')), 1, kTextScreen);
    EXPECT_TRUE(channel.ErrorFlag());
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_FALSE(channel.GetByte());
}

TEST_P(ChannelBackendTest, ClosesAndOpensAgain) {
    channel.ClosePort();
    // Closing a closed port must be harmless.
    channel.ClosePort();
    EXPECT_FALSE(channel.IsOpen());
    ASSERT_TRUE(channel.OpenPort());
    // Over TCP this replaces the old socket with the new connection; the pseudo-terminal keeps its
    // path because the peer holds the slave open.
    peer->Accept();
    SendBrightness(channel, 250);
    EXPECT_EQ(peer->Receive(6), QByteArray::fromHex("10 11 FA AF 10 FE"));
}

// The lambdas spell out unique_ptr<Peer> because their return type must match the function pointer
// in Backend exactly. The last argument puts the backend's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Link, ChannelBackendTest,
    ::testing::Values(
        Backend{"Tcp", [] { return std::unique_ptr<Peer>(std::make_unique<TcpPeer>()); }},
        Backend{"Serial", [] { return std::unique_ptr<Peer>(std::make_unique<PtyPeer>()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TcpChannel, BytesSentBeforeTheBoardHungUpAreStillRead) {
    TcpPeer peer;
    LinkChannel channel(1, QString());
    peer.Configure(channel.Settings());
    ASSERT_TRUE(channel.OpenPort());
    peer.Accept();
    // The whole reply is on its way before the close, so the channel has to hand out what was
    // received before it reports the lost connection.
    peer.Send(QByteArray::fromHex("10 21 41 10 FE"));
    peer.HangUp();
    BufferSink requestAlreadySent; // a write now would fail on the closed connection
    MessageBuilder editor;
    EXPECT_TRUE(ReadText(requestAlreadySent, channel, editor, 1).complete);
    EXPECT_EQ(ToTaggedText(editor.Result()), QStringLiteral("A"));
}

// The port settings dialog may leave a connection open on the UI thread that the worker closes:
// the connection goes on the thread it belongs to, or at once when that thread has ended.
TEST(TcpChannel, AConnectionOpenedOnAnotherThreadIsClosedAllTheSame) {
    for (const bool otherThreadEnded : {false, true}) {
        SCOPED_TRACE(otherThreadEnded);
        TcpPeer peer;
        LinkChannel channel(1, QString());
        peer.Configure(channel.Settings());
        QThread other;
        QObject onOther;
        onOther.moveToThread(&other);
        other.start();
        bool opened = false;
        // The call runs on the thread onOther lives on, so the connection belongs to that thread.
        // Blocking until it is done keeps the captured references valid and sets opened before the
        // check.
        QMetaObject::invokeMethod(
            &onOther, [&] { opened = channel.OpenPort(); }, Qt::BlockingQueuedConnection);
        ASSERT_TRUE(opened);
        peer.Accept();
        if (otherThreadEnded) {
            other.quit();
            other.wait();
        }
        channel.ClosePort();
        // Asks the peer, not the channel, so it proves that the connection itself was closed.
        EXPECT_TRUE(peer.HostHungUp());
        // A QThread must not be destroyed while running; when the thread has already ended, both
        // calls do nothing.
        other.quit();
        other.wait();
    }
}

TEST(SerialChannel, ABareNameOpensInTheDeviceFolder) {
    PtyPeer peer;
    LinkChannel channel(1, QString());
    peer.Configure(channel.Settings());
    // A reference into the settings, so cutting off the five characters of "/dev/" changes the
    // name that OpenPort will use.
    QString& name = channel.Settings().ComPort;
    ASSERT_TRUE(name.startsWith(u"/dev/"));
    name.remove(0, 5); // "pts/N"
    ASSERT_TRUE(channel.OpenPort()) << channel.LastError().toStdString();
    SendBrightness(channel, 10);
    EXPECT_EQ(peer.Receive(6), QByteArray::fromHex("10 11 0A 5F 10 FE"));
}

TEST(ChannelOpen, FailsForWhatCannotBeReached) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int freePort = probe.serverPort();
    probe.close(); // nothing listens there now

    struct Case {
        const char* name;
        bool serial;
        QString where;
        int port;
    };
    // Each row fails at a different point: /dev/null opens but is no terminal, and 70000 is above
    // 65535, so cutting it to 16 bits would give port 4464 instead of an error.
    const Case cases[] = {
        {"DefaultPortName", true, QString::fromUtf8(kPortNotChosen), 0},
        {"MissingDevice", true, QStringLiteral("/dev/ttyORNIVEL-none"), 0},
        {"NotATerminal", true, QStringLiteral("/dev/null"), 0},
        {"RefusedConnection", false, QStringLiteral("127.0.0.1"), freePort},
        {"PortOutOfRange", false, QStringLiteral("127.0.0.1"), 70000},
        // A name under .invalid is never found (RFC 6761).
        {"HostNotFound", false, QStringLiteral("no-such-board.invalid"), freePort},
    };
    for (const Case& c : cases) {
        LinkChannel channel(1, QString());
        channel.Settings().isUseComPort = c.serial;
        (c.serial ? channel.Settings().ComPort : channel.Settings().TCPIP) = c.where;
        channel.Settings().TCPPort = c.port;
        EXPECT_FALSE(channel.OpenPort()) << c.name;
        EXPECT_FALSE(channel.IsOpen()) << c.name;
        EXPECT_FALSE(channel.LastError().isEmpty()) << c.name;
        // A failed open is told by the return value and LastError; the error flag stays clear.
        EXPECT_FALSE(channel.ErrorFlag()) << c.name;
    }
}
