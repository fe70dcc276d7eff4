/*
 * Binds listeners for the boards on consecutive addresses and serves them from one epoll loop on
 * its own thread, keeping the state of a connection in a Session. Start makes the sockets and
 * starts the thread last. Run then hands events on: Accept makes sessions, Readable feeds bytes to
 * the session's parser, Handle stores messages and queues replies, and Writable sends them. Slow
 * and trickling boards work through the events Watch asks for and the moment Timers turns reading
 * on. Callers share received_ with the thread under mutex_, and peak_ as an atomic; sessions_ is
 * the thread's until the destructor has joined it.
 */
#include "boardsim/SimulatedFleet.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "boardsim/FrameParser.h"
#include "boardsim/SimulatedBoard.h"

namespace ornivel {
namespace {

using Clock = std::chrono::steady_clock;

// epoll's data: a listener's board number, or a session's socket with this bit set.
constexpr std::uint64_t kSessionTag = std::uint64_t(1) << 62;
// Lacks the session bit, so Run has to test for it before it takes an untagged value as a board
// number. Descriptors and board numbers are ints and stay below both bits.
constexpr std::uint64_t kWakeTag = std::uint64_t(1) << 61;

// Takes address and port in host byte order, so callers can do arithmetic on the address first.
sockaddr_in SocketAddress(quint32 ip, quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

// Reads errno, so it has to run before another system call can overwrite it.
QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

struct SimulatedFleet::Session {
    int fd = -1;
    int board = 0;
    Kind kind = Kind::Live;
    FrameParser parser;
    // Belongs to the connection, not the board: Accept fills it from the setup, so a message sent
    // over one connection is gone on the next.
    std::array<QByteArray, SimulatedBoard::kAddressCount> stored;
    QByteArray out;        // to send
    qsizetype flooded = 0; // bytes a flooding board has queued
    // Slow and trickling boards get no read events before this moment; Timers turns them on.
    Clock::time_point readFrom;
    // When to tell the parser that the line went quiet; empty while it is not waiting for that.
    std::optional<Clock::time_point> quietAt;
    // The mask last given to epoll, 0 at first like the registration in Accept.
    unsigned watching = 0;
};

SimulatedFleet::SimulatedFleet(Setup setup)
    : setup_(std::move(setup)) {}

SimulatedFleet::~SimulatedFleet() {
    // Joinable only after a Start that succeeded. The write makes epoll_wait return and Run end;
    // the join comes before the closes because the thread uses these descriptors and maps without
    // a lock.
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    for (auto& [fd, session] : sessions_)
        ::close(fd);
    for (const auto& [board, fd] : listeners_)
        ::close(fd);
    for (const int fd : fillers_)
        ::close(fd);
    if (wake_ >= 0)
        ::close(wake_);
    if (epoll_ >= 0)
        ::close(epoll_);
}

QString SimulatedFleet::AddressOf(int board) const {
    return QHostAddress(setup_.first.toIPv4Address() + quint32(board - 1)).toString();
}

// Returns a copy taken under the lock, so it may be called while the thread is recording. A board
// with no lines gives an empty list.
QStringList SimulatedFleet::Received(int board) const {
    const std::lock_guard lock(mutex_);
    const auto at = received_.find(board);
    return at == received_.end() ? QStringList() : at->second;
}

bool SimulatedFleet::Start() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
        error_ = SystemError();
        return false;
    }
    epoll_event wakeEvent{EPOLLIN, {.u64 = kWakeTag}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent);
    port_ = setup_.port;
    if (port_ == 0) {
        // A port free on the first address; the others take the same number.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the system pick, and getsockname tells what it took. The probe is closed
        // before the boards are bound, as Bind may need the same address and port for board 1.
        sockaddr_in a = SocketAddress(setup_.first.toIPv4Address(), 0);
        socklen_t size = sizeof a;
        if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            error_ = SystemError();
            if (probe >= 0)
                ::close(probe);
            return false;
        }
        port_ = ntohs(a.sin_port);
        ::close(probe);
    }
    // On a failure the sockets made so far stay in the members, and the destructor closes them.
    for (int board = 1; board <= setup_.boards; ++board)
        if (!Bind(board))
            return false;
    // Started last: listeners_ and port_ do not change afterwards, so they can be read without a
    // lock.
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool SimulatedFleet::Bind(int board) {
    const auto kindAt = setup_.kinds.find(board);
    const Kind kind = kindAt == setup_.kinds.end() ? Kind::Live : kindAt->second;
    if (kind == Kind::Refusing)
        return true;
    const sockaddr_in a = SocketAddress(setup_.first.toIPv4Address() + quint32(board - 1), port_);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before listen, since accepted sockets inherit the buffer size and the handshake is over
    // before accept4 returns.
    if (kind == Kind::NeverReading || kind == Kind::Trickling)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSmallWindow, sizeof kSmallWindow);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd, kind == Kind::Dead ? 0 : SOMAXCONN) != 0) {
        error_ = QStringLiteral("%1:%2: %3").arg(AddressOf(board)).arg(port_).arg(SystemError());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    listeners_[board] = fd;
    if (kind != Kind::Dead) {
        epoll_event e{EPOLLIN, {.u64 = std::uint64_t(board)}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
        return true;
    }
    // Fill the accept queue of one with a connection nobody accepts.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The socket is non-blocking, so EINPROGRESS is a normal start. The poll below waits up to a
    // second for the handshake, which the system completes without an accept.
    const bool started = ::connect(filler, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ||
                         errno == EINPROGRESS;
    pollfd p{filler, POLLOUT, 0};
    if (!started || ::poll(&p, 1, 1000) != 1) {
        error_ = QStringLiteral("%1:%2: the dead board's queue did not fill")
                     .arg(AddressOf(board))
                     .arg(port_);
        ::close(filler);
        return false;
    }
    fillers_.push_back(filler);
    return true;
}

// Replaces the whole mask, so callers that add or drop one event start from session.watching.
// Epoll reports EPOLLHUP and EPOLLERR even with a mask of 0.
void SimulatedFleet::Watch(Session& session, unsigned events) {
    if (session.watching == events)
        return;
    epoll_event e{events, {.u64 = kSessionTag | std::uint64_t(session.fd)}};
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, session.fd, &e);
    session.watching = events;
}

void SimulatedFleet::Run() {
    std::vector<epoll_event> events(256);
    for (;;) {
        Timers();
        // The 10 ms limit lets Timers run while no socket is active; quiet times and delays are
        // noticed to about that precision.
        const int n = ::epoll_wait(epoll_, events.data(), int(events.size()), 10);
        if (n < 0 && errno != EINTR)
            return;
        // Hang-ups first, then new connections: a host that closed one connection and opened
        // the next is never counted with both open.
        std::stable_sort(events.begin(), events.begin() + std::max(n, 0),
                         [](const epoll_event& a, const epoll_event& b) {
                             // Sorting accepts last also means that a descriptor number freed in
                             // this batch is not reused by a new session while an old event for it
                             // is still to come.
                             return (a.data.u64 & kSessionTag) > (b.data.u64 & kSessionTag);
                         });
        for (int i = 0; i < n; ++i) {
            const epoll_event& e = events[std::size_t(i)];
            if (e.data.u64 == kWakeTag)
                return;
            if (!(e.data.u64 & kSessionTag)) {
                Accept(int(e.data.u64));
                continue;
            }
            const int fd = int(e.data.u64 & ~kSessionTag);
            // Looked up before each step, because Writable may close the session and Readable must
            // not touch it then.
            if (sessions_.count(fd) && (e.events & EPOLLOUT))
                Writable(*sessions_.at(fd));
            if (sessions_.count(fd) && (e.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                Readable(*sessions_.at(fd));
        }
    }
}

void SimulatedFleet::Accept(int board) {
    for (;;) {
        const int fd =
            ::accept4(listeners_.at(board), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto session = std::make_unique<Session>();
        session->fd = fd;
        session->board = board;
        const auto kindAt = setup_.kinds.find(board);
        session->kind = kindAt == setup_.kinds.end() ? Kind::Live : kindAt->second;
        session->stored.fill(setup_.stored);
        session->readFrom =
            Clock::now() + (session->kind == Kind::Slow ? setup_.delay : Clock::duration(0));
        epoll_event e{0, {.u64 = kSessionTag | std::uint64_t(fd)}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
        Session& s = *session;
        sessions_[fd] = std::move(session);
        // Only this thread writes the peak.
        if (++open_ > peak_.load())
            peak_ = open_;
        // A board that never reads still notices the host hanging up, to free the connection.
        Watch(s, s.kind == Kind::NeverReading ? unsigned(EPOLLRDHUP)
                 : s.kind == Kind::Slow       ? 0u
                                              : unsigned(EPOLLIN | EPOLLRDHUP));
    }
}

void SimulatedFleet::Readable(Session& session) {
    // Its mask holds EPOLLRDHUP alone, so an event here means a hang-up or an error, not data to
    // take.
    if (session.kind == Kind::NeverReading) {
        Close(session);
        return;
    }
    if (session.kind == Kind::Resetting) {
        Record(session.board, QStringLiteral("reset"));
        Close(session, true);
        return;
    }
    char buffer[4096];
    const std::size_t want = session.kind == Kind::Trickling ? 1 : sizeof buffer;
    const ssize_t n = ::recv(session.fd, buffer, want, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        Handle(session, session.parser.Finish());
        Close(session);
        return;
    }
    Handle(session, session.parser.Feed(QByteArrayView(buffer, n)));
    if (!sessions_.count(session.fd))
        return;
    // New bytes cancel a pending quiet time; it starts over from now if the parser waits for one.
    session.quietAt.reset();
    if (session.parser.WaitingForQuiet())
        session.quietAt = Clock::now() + SimulatedBoard::kQuietTime;
    if (session.kind == Kind::Trickling) {
        // Reading stays off until this moment, and meanwhile only a pending reply is watched for.
        // At the default delay of 500 ms, 20 bytes take about 10 seconds.
        session.readFrom = Clock::now() + setup_.delay;
        Watch(session, session.out.isEmpty() ? 0u : unsigned(EPOLLOUT));
    }
}

void SimulatedFleet::Writable(Session& session) {
    while (!session.out.isEmpty()) {
        const ssize_t n = ::send(session.fd, session.out.constData(),
                                 std::size_t(session.out.size()), MSG_NOSIGNAL);
        if (n < 0) {
            // On EAGAIN the EPOLLOUT watch stays on, so the rest of out goes when the socket has
            // room.
            if (errno != EAGAIN && errno != EINTR)
                Close(session, true);
            return;
        }
        session.out.remove(0, n);
        if (session.kind == Kind::Flooding && session.out.isEmpty() &&
            session.flooded < kFloodBytes) {
            // Text without an end mark: the reply runs on and on.
            session.out = QByteArray(4096, 'x');
            // If the unfinished reply is shorter than 4096 bytes, 256 blocks follow it: after 255
            // (1,044,480 bytes) the total is still below the 1,048,576 limit, and the next block
            // reaches it.
            session.flooded += session.out.size();
        }
    }
    if (session.kind == Kind::Flooding && session.flooded >= kFloodBytes) {
        Close(session);
        return;
    }
    // With EPOLLOUT left on and nothing to send, epoll_wait would keep returning at once.
    Watch(session, session.watching & ~unsigned(EPOLLOUT));
}

void SimulatedFleet::Handle(Session& session, const std::vector<BoardFrame>& frames) {
    for (const BoardFrame& f : frames) {
        Record(session.board, f.Line());
        if (f.kind == BoardFrame::Kind::Text) {
            session.stored[std::size_t(f.address)] = f.data;
        } else if (f.kind == BoardFrame::Kind::Read) {
            QByteArray reply = TextReplyFrame(f.address, session.stored[std::size_t(f.address)]);
            if (session.kind == Kind::Flooding) {
                reply.chop(2); // no end mark
                session.flooded = reply.size();
            }
            Record(session.board,
                   QStringLiteral("reply %1").arg(QString::fromLatin1(reply.toHex(' ').toUpper())));
            session.out += reply;
            Watch(session, session.watching | EPOLLOUT);
        }
    }
}

void SimulatedFleet::Timers() {
    const Clock::time_point now = Clock::now();
    std::vector<int> due;
    for (auto& [fd, session] : sessions_) {
        if (session->quietAt && *session->quietAt <= now) {
            // Cleared so that one quiet period is reported once; later bytes may set it again.
            session->quietAt.reset();
            due.push_back(fd);
        }
        if ((session->kind == Kind::Slow || session->kind == Kind::Trickling) &&
            !(session->watching & EPOLLIN) && session->readFrom <= now)
            Watch(*session, session->watching | EPOLLIN | EPOLLRDHUP);
    }
    for (const int fd : due)
        if (const auto at = sessions_.find(fd); at != sessions_.end())
            Handle(*at->second, at->second->parser.Quiet());
}

// Destroys the session, so a caller must return without touching its reference again.
void SimulatedFleet::Close(Session& session, bool reset) {
    if (reset) {
        // Linger with a time of 0 makes close send a reset and drop unsent data.
        const linger hard{1, 0};
        ::setsockopt(session.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    const int fd = session.fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    --open_;
    sessions_.erase(fd); // session goes here
}

void SimulatedFleet::Record(int board, const QString& line) {
    // Called outside the lock, so the report may itself call Received, which does not hold this
    // line yet. The report gets lines past the limit too.
    if (report_)
        report_(AddressOf(board) + u' ' + line);
    const std::lock_guard lock(mutex_);
    QStringList& lines = received_[board];
    if (lines.size() < kMaxLinesPerBoard)
        lines.append(line);
}

} // namespace ornivel
