// Boards that misbehave on purpose, against the one way a board is served: each fault ends
// within its bound as the failure it is, with what was received, and a board that behaves is
// served as done. The peers are raw sockets and pseudo-terminals driven by a thread of the test,
// so they do exactly what a broken board would, byte for byte.

#include "link/ServeBoard.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/LinkChannel.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "support/SmallWindowListener.h"

using namespace ornivel;
using ornivel::test::SmallWindowListener;

namespace {

constexpr int kReadTimeoutMs = 300; // TCP read time-out, and the serial one (t2 + t4)
constexpr int kReplyLimitMs = 1000; // the whole reply
constexpr int kPeerWaitMs = 5000;   // only a failing test waits this long
constexpr int kBigMessage = 16384;  // the longest message a board holds
constexpr int kPeerReceiveBuffer = 4096;

// What the board's end does with its connection (a socket, or a pseudo-terminal's master end)
// until the test is over.
using PeerScript = std::function<void(int fd, const std::atomic<bool>& over)>;

bool WaitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Reads exactly n bytes (or until the test is over).
void ReadBytes(int fd, qsizetype n, const std::atomic<bool>& over) {
    char buf[4096];
    while (n > 0 && !over) {
        if (!WaitFor(fd, POLLIN, 20))
            continue;
        const ssize_t r = ::read(fd, buf, size_t(std::min<qsizetype>(n, sizeof buf)));
        if (r <= 0)
            return;
        n -= r;
    }
}

// Writes everything, waiting while the other end is full; false when it went away.
bool WriteAll(int fd, QByteArrayView bytes, const std::atomic<bool>& over) {
    struct stat what {};
    ::fstat(fd, &what);
    const bool socket = S_ISSOCK(what.st_mode);
    while (!bytes.isEmpty() && !over) {
        if (!WaitFor(fd, POLLOUT, 20))
            continue;
        const ssize_t n = socket ? ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data(), size_t(bytes.size()));
        if (n < 0 && errno != EAGAIN)
            return false;
        if (n > 0)
            bytes = bytes.sliced(n);
    }
    return true;
}

// Closes the connection as a board's system would when the board lets go of it (a reset when
// bytes are left unread); fd then names /dev/null, for the peer's own close.
void HangUp(int fd) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::dup2(null, fd);
    ::close(null);
}

void Idle(const std::atomic<bool>& over) {
    while (!over)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

const QByteArray kReplyHeader = QByteArray::fromHex("10 21"); // a reply for address 1

// Takes the two bytes of the read request, then the rest of the script.
PeerScript AfterReadRequest(std::function<void(int, const std::atomic<bool>&)> then) {
    return [then](int fd, const std::atomic<bool>& over) {
        ReadBytes(fd, 2, over);
        then(fd, over);
    };
}

const PeerScript kNeverReads = [](int, const std::atomic<bool>& over) { Idle(over); };

PeerScript HangsUpAfter(qsizetype n, bool reset) {
    return [n, reset](int fd, const std::atomic<bool>& over) {
        ReadBytes(fd, n, over);
        if (reset) {
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        HangUp(fd);
        Idle(over);
    };
}

const PeerScript kTakesEverything = [](int fd, const std::atomic<bool>& over) {
    char buf[4096];
    while (!over)
        if (WaitFor(fd, POLLIN, 20) && ::read(fd, buf, sizeof buf) == 0) {
            HangUp(fd);
            return;
        }
};

const PeerScript kTrickles = AfterReadRequest([](int fd, const std::atomic<bool>& over) {
    WriteAll(fd, kReplyHeader, over);
    while (!over && WriteAll(fd, "A", over))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
});

const PeerScript kFloods = AfterReadRequest([](int fd, const std::atomic<bool>& over) {
    WriteAll(fd, kReplyHeader, over);
    const QByteArray chunk(64 * 1024, 'A');
    for (int i = 0; i < 160 && !over; ++i) // 10 MB
        if (!WriteAll(fd, chunk, over))
            return;
});

const PeerScript kAnswersGarbage = AfterReadRequest([](int fd, const std::atomic<bool>& over) {
    WriteAll(fd, QByteArray::fromHex("55 AA 10 99 41 42 10 FE"), over);
    Idle(over);
});

const PeerScript kNeverAnswers =
    AfterReadRequest([](int, const std::atomic<bool>& over) { Idle(over); });

// The board's end: a TCP listener with a small receive buffer (so that a board that does not
// read soon stops acknowledging) or a pseudo-terminal.
class Peer {
public:
    Peer(bool serial, PeerScript script) {
        if (serial) {
            int slave = -1;
            EXPECT_EQ(::openpty(&fd_, &slave, nullptr, nullptr, nullptr), 0);
            termios raw{};
            ::tcgetattr(slave, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(slave, TCSANOW, &raw);
            path_ = QString::fromLocal8Bit(::ptsname(fd_));
            slave_ = slave; // held so that the terminal stays up between opens
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
            thread_ = std::thread([this, script] { script(fd_, over_); });
            return;
        }
        listener_.emplace(kPeerReceiveBuffer);
        EXPECT_TRUE(listener_->Made());
        thread_ = std::thread([this, script] {
            if (!WaitFor(listener_->Fd(), POLLIN, kPeerWaitMs))
                return;
            fd_ = ::accept4(listener_->Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd_ >= 0)
                script(fd_, over_);
        });
    }
    ~Peer() {
        over_ = true;
        thread_.join();
        for (const int fd : {fd_, slave_})
            if (fd >= 0)
                ::close(fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void PointAt(LinkChannel& channel, BoardTarget& board) const {
        LinkSettings& s = channel.Settings();
        s.TCPPort = listener_ ? listener_->Port() : 0;
        s.TCPReadTimeout = kReadTimeoutMs;
        s.t2 = kReadTimeoutMs / 2;
        s.t4 = kReadTimeoutMs / 2;
        board.link.Mode = path_.isEmpty() ? kModeTcp : kModeSerial;
        board.link.ComPort = path_;
        board.link.IPAdress = QStringLiteral("127.0.0.1");
        board.type = kTextScreen;
    }

private:
    std::atomic<bool> over_{false};
    std::optional<SmallWindowListener> listener_;
    int fd_ = -1;
    int slave_ = -1;
    QString path_;
    std::thread thread_;
};

struct FaultCase {
    const char* name;
    bool serial;
    Request request;
    PeerScript peer;
    BoardOutcome outcome;
    int boundMs;             // the outcome comes within this, with room for a busy machine
    qsizetype received = -1; // a read: how many characters reached the editor (-1: any)
    int messageChars = kBigMessage;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkFaults : public ::testing::TestWithParam<FaultCase> {};

// Serves the request with a message of messageChars characters, a read-back going to editor,
// and tells how long it took.
ServeResult ServeTimed(LinkChannel& channel, Request request, const BoardTarget& board,
                       int messageChars, MessageBuilder& editor, qint64& spentMs) {
    const Message message(std::size_t(messageChars), MessageChar::Plain(u'x'));
    RequestInputs inputs;
    inputs.message = &message;
    inputs.readBack = &editor;
    QElapsedTimer spent;
    spent.start();
    const ServeResult result = ServeBoard(channel, request, board, inputs);
    spentMs = spent.elapsed();
    return result;
}

// The time a 16 KiB frame needs at 9600 baud, and some: a stalled line fails well within it.
constexpr int kBigFrameWireMs = kBigMessage * 10 * 1000 / 9600;

using enum BoardOutcome;

const FaultCase kFaultCases[] = {
    {"TcpPeerThatNeverReads", false, Request::SendData, kNeverReads, WriteFailed,
     kReadTimeoutMs + 2000},
    {"TcpPeerThatResetsMidFrame", false, Request::SendData, HangsUpAfter(100, true), WriteFailed,
     2000},
    {"TcpPeerThatClosesAfterByte1", false, Request::SendBright, HangsUpAfter(1, false), WriteFailed,
     2000, -1, 0},
    {"TcpPeerThatClosesAfterByte5000", false, Request::SendData, HangsUpAfter(5000, false),
     WriteFailed, 2000},
    {"TcpPeerThatTakesTheWholeFrame", false, Request::SendData, kTakesEverything, Done, 2000},
    {"TcpPeerThatNeverAnswers", false, Request::GetData, kNeverAnswers, NoReply,
     kReadTimeoutMs + 2000},
    {"TcpPeerThatAnswersGarbage", false, Request::GetData, kAnswersGarbage, NoReply, 2000},
    {"TcpPeerThatTrickles", false, Request::GetData, kTrickles, ReplyBrokeOff,
     kReplyLimitMs + 2000},
    {"TcpPeerThatSends10MB", false, Request::GetData, kFloods, ReplyTooLong, 3000, kMaxReplyBytes},
    {"PtyNobodyReads", true, Request::SendData, kNeverReads, WriteFailed, kBigFrameWireMs + 3000},
    {"PtyPeerThatTakesTheWholeFrame", true, Request::SendData, kTakesEverything, Done, 2000},
    {"PtyPeerThatTrickles", true, Request::GetData, kTrickles, ReplyBrokeOff, kReplyLimitMs + 2000},
    {"PtyPeerThatSends10MB", true, Request::GetData, kFloods, ReplyTooLong, 3000, kMaxReplyBytes},
};

TEST_P(LinkFaults, EndWithinTheirBoundAsWhatTheyAre) {
    const FaultCase& c = GetParam();
    Peer peer(c.serial, c.peer);
    LinkChannel channel(1, QString());
    channel.SetReplyTimeLimit(std::chrono::milliseconds(kReplyLimitMs));
    BoardTarget board;
    peer.PointAt(channel, board);
    MessageBuilder editor;
    qint64 spentMs = 0;
    const ServeResult result =
        ServeTimed(channel, c.request, board, c.messageChars, editor, spentMs);
    EXPECT_LT(spentMs, c.boundMs);
    EXPECT_EQ(result.outcome, c.outcome) << result.linkError.toStdString();
    EXPECT_EQ(result.linkError.isEmpty(), c.outcome != WriteFailed);
    if (c.received >= 0) {
        EXPECT_EQ(qsizetype(editor.Result().size()), c.received);
    }
    if (c.outcome == ReplyBrokeOff) {
        EXPECT_FALSE(editor.Result().empty()); // the part received is kept
    }
    EXPECT_FALSE(channel.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Link, LinkFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop (the window's close) ends a transfer that would go on for a long time within about a
// stop slice, as a failure.
TEST(LinkFaults, AStopEndsATransferUnderWay) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "pty" : "tcp");
        Peer peer(serial, kTrickles);
        LinkChannel channel(1, QString());
        channel.SetReplyTimeLimit(std::chrono::minutes(10));
        BoardTarget board;
        peer.PointAt(channel, board);
        MessageBuilder editor;
        RequestInputs inputs;
        inputs.readBack = &editor;
        QElapsedTimer sinceStop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            sinceStop.start();
            channel.AbortTransfers();
        });
        const ServeResult result = ServeBoard(channel, Request::GetData, board, inputs);
        stopper.join();
        EXPECT_LT(sinceStop.elapsed(), 1000);
        EXPECT_EQ(result.outcome, ReplyBrokeOff);
    }
}

// A listener whose queue of connections waiting to be accepted is full: the system leaves every
// further attempt unanswered, so a connect to it never completes.
class FullBacklogListener {
public:
    FullBacklogListener()
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof at;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), len) != 0 || ::listen(fd_, 0) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len) != 0)
            return;
        port_ = ntohs(at.sin_port);
        for (int i = 0; i < 3; ++i) { // more than the queue holds
            const int fill = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // Non-blocking: the connect is under way or queued, whatever it returns now.
            static_cast<void>(::connect(fill, reinterpret_cast<sockaddr*>(&at), len));
            fills_.push_back(fill);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the queue fills up
    }
    ~FullBacklogListener() {
        for (const int fd : fills_)
            ::close(fd);
        ::close(fd_);
    }
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    quint16 Port() const { return port_; }

private:
    int fd_;
    quint16 port_ = 0;
    std::vector<int> fills_;
};

// Each named limit ends the transfer it bounds on its own, within its bound, and says so: a
// connect that never completes, a frame never acknowledged, a reply that pauses too long, a
// reply that trickles past the whole-reply limit. The other limits are set far away, so the
// one that fired is the one the case names.
struct LimitCase {
    const char* name;
    bool serial;
    bool neverAccepts; // TCP: a listener whose connect never completes (peer unused)
    Request request;
    PeerScript peer;
    LinkFault fault;
    BoardOutcome outcome;
    int limitMs; // the limit that should fire
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkLimitCases : public ::testing::TestWithParam<LimitCase> {};

constexpr int kLimitMs = 400;       // the limit a case is about
constexpr int kFarMs = 60000;       // every other limit
constexpr int kLimitSlackMs = 1500; // a busy machine's delay on top

const LimitCase kLimitCases[] = {
    {"TcpConnectNeverCompletes", false, true, Request::SendTime, kNeverReads,
     LinkFault::ConnectLimit, NotReached, kLimitMs},
    {"TcpWriteNeverAcknowledged", false, false, Request::SendData, kNeverReads,
     LinkFault::WriteLimit, WriteFailed, kLimitMs},
    {"TcpReplyGap", false, false, Request::GetData, kNeverAnswers, LinkFault::ReplyGap, NoReply,
     kLimitMs},
    {"TcpReplyTricklesPastTheWholeLimit", false, false, Request::GetData, kTrickles,
     LinkFault::WholeReply, ReplyBrokeOff, kLimitMs},
    {"SerialReplyGap", true, false, Request::GetData, kNeverAnswers, LinkFault::ReplyGap, NoReply,
     kLimitMs},
    {"SerialReplyTricklesPastTheWholeLimit", true, false, Request::GetData, kTrickles,
     LinkFault::WholeReply, ReplyBrokeOff, kLimitMs},
};

TEST_P(LinkLimitCases, EachLimitEndsWhatItBoundsAsItsOwnCause) {
    const LimitCase& c = GetParam();
    std::optional<FullBacklogListener> unanswered;
    std::optional<Peer> peer;
    LinkChannel channel(1, QString());
    BoardTarget board;
    if (c.neverAccepts) {
        unanswered.emplace();
        ASSERT_NE(unanswered->Port(), 0);
        board.link.Mode = kModeTcp;
        board.link.IPAdress = QStringLiteral("127.0.0.1");
        channel.Settings().TCPPort = unanswered->Port();
    } else {
        peer.emplace(c.serial, c.peer);
        peer->PointAt(channel, board);
    }
    // Only the limit of the case is short; the whole-reply limit follows the gap unless the
    // case is about it.
    LinkSettings& s = channel.Settings();
    const bool aboutGapOrWrite = c.fault == LinkFault::ReplyGap || c.fault == LinkFault::WriteLimit;
    s.TCPConnectTimeout = c.fault == LinkFault::ConnectLimit ? c.limitMs : kFarMs;
    s.TCPReadTimeout = aboutGapOrWrite ? c.limitMs : kFarMs;
    s.t2 = s.t4 = (aboutGapOrWrite ? c.limitMs : kFarMs) / 2;
    channel.SetReplyTimeLimit(std::chrono::milliseconds(
        c.fault == LinkFault::WholeReply ? c.limitMs : kFarMs * kWholeReplyGaps));
    MessageBuilder editor;
    qint64 spentMs = 0;
    const ServeResult result = ServeTimed(channel, c.request, board, kBigMessage, editor, spentMs);
    EXPECT_LT(spentMs, c.limitMs + kLimitSlackMs);
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(result.outcome, c.outcome) << result.linkError.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Link, LinkLimitCases, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A connect time-out of 0 sets no limit of ours: the connection is made.
TEST(LinkFaults, ConnectTimeoutZeroMeansNoLimit) {
    Peer peer(false, kTakesEverything);
    LinkChannel channel(1, QString());
    BoardTarget board;
    peer.PointAt(channel, board);
    channel.Settings().TCPConnectTimeout = 0;
    const RequestInputs inputs;
    const ServeResult result = ServeBoard(channel, Request::SendTime, board, inputs);
    EXPECT_EQ(result.outcome, Done) << result.linkError.toStdString();
}

} // namespace
