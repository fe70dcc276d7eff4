#include "link/TcpTransport.h"

#include <QHostAddress>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/HostLookup.h"
#include "link/Protocol.h"

namespace ornivel {
namespace {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reading SO_ERROR also clears it, so a caller has to keep the value returned. Zero means no error
// is waiting.
int PendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

} // namespace

TcpTransport::~TcpTransport() {
    broken_ = true; // no grace on the way out
    Close();
}

bool TcpTransport::Fail(const QString& what, LinkFault fault) {
    error_ = what;
    return Faulted(fault);
}

bool TcpTransport::Open(const LinkEndpoint& endpoint) {
    // Closing comes first because it can record a reset of the previous connection; the two clears
    // below keep that out of this attempt's result.
    Close();
    error_.clear();
    ClearFault();
    const auto* at = std::get_if<TcpEndpoint>(&endpoint);
    if (!at)
        return Fail(QStringLiteral("not a TCP endpoint"), LinkFault::NotReached);
    if (at->port < kMinTcpPort || at->port > kMaxTcpPort)
        return Fail(QStringLiteral("TCP port %1 is out of range").arg(at->port),
                    LinkFault::NotReached);
    // Kept because Write and Read take their time limits from it.
    endpoint_ = *at;
    return Connect(*at);
}

bool TcpTransport::Connect(const TcpEndpoint& at) {
    const QString where = QStringLiteral("%1 port %2").arg(at.host).arg(at.port);
    const QDeadlineTimer deadline =
        at.connectMs > 0 ? QDeadlineTimer(at.connectMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    // A name's lookup counts against the connect limit, and a stop ends it as it ends a connect.
    const HostLookupResult found = LookUpHost(at.host, deadline, [this] { return Stopped(); });
    const QString lookupFailed =
        QStringLiteral("cannot find the host %1: %2").arg(at.host, found.error);
    switch (found.outcome) {
    case HostLookupOutcome::Found:
        break;
    case HostLookupOutcome::Stopped:
        return Fail(lookupFailed, LinkFault::Stopped);
    case HostLookupOutcome::Deadline:
        return Fail(lookupFailed, LinkFault::ConnectLimit);
    case HostLookupOutcome::NotFound:
    case HostLookupOutcome::TooMany:
        return Fail(lookupFailed, LinkFault::NotReached);
    }
    for (const QHostAddress& address : found.addresses) {
        sockaddr_storage peer{};
        socklen_t size = 0;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&peer);
            in4->sin_family = AF_INET;
            in4->sin_port = htons(quint16(at.port));
            in4->sin_addr.s_addr = htonl(address.toIPv4Address());
            size = sizeof *in4;
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(quint16(at.port));
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
            in6->sin6_scope_id = address.scopeId().toUInt();
            size = sizeof *in6;
        }
        const int fd = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Fail(QStringLiteral("cannot connect to %1: %2").arg(where, ErrorText(errno)),
                        LinkFault::NotReached);
        int error = 0;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), size) != 0) {
            error = errno;
            while (error == EINPROGRESS) {
                if (Stopped() || deadline.hasExpired()) {
                    error = Stopped() ? ECANCELED : ETIMEDOUT;
                    break;
                }
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, WaitSliceMs(deadline)) > 0)
                    error = PendingError(fd);
            }
        }
        if (error == 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            fd_ = fd;
            broken_ = ended_ = wrote_ = false;
            ClearFault();
            return true;
        }
        ::close(fd);
        const LinkFault fault = error == ECANCELED      ? LinkFault::Stopped
                                : error == ETIMEDOUT    ? LinkFault::ConnectLimit
                                : error == ECONNREFUSED ? LinkFault::Refused
                                                        : LinkFault::NotReached;
        Fail(QStringLiteral("cannot connect to %1: %2")
                 .arg(where, error == ECANCELED ? StoppedText() : ErrorText(error)),
             fault);
        if (error == ECANCELED || deadline.hasExpired())
            break;
    }
    return false;
}

bool TcpTransport::IsOpen() const {
    if (fd_ < 0 || broken_ || ended_)
        return false;
    // POLLIN is not asked for, so unread reply bytes do not make the connection look closed. An
    // error from poll itself counts as not open.
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 0; // no hang-up, reset or end of stream waiting
}

// Returns false only when a reset or broken pipe shows up while waiting for the peer. With nothing
// open, or after a failed write, it returns true without waiting.
bool TcpTransport::Close() {
    if (fd_ < 0)
        return true;
    bool clean = true;
    // Only the sending side is shut, so the peer's own close or reset can still be received.
    if (wrote_ && !broken_ && !Stopped()) {
        ::shutdown(fd_, SHUT_WR);
        const QDeadlineTimer grace(kCloseGrace);
        qsizetype drained = 0;
        char scratch[kReadChunk];
        // Besides the time limit, a cap of 16 * 4096 = 65536 bytes ends the wait for a peer that
        // keeps sending. Running into a limit is not taken as a failure.
        while (!grace.hasExpired() && drained < 16 * kReadChunk && !Stopped()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, WaitSliceMs(grace)) <= 0)
                continue;
            const ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
            if (n == 0)
                break;
            if (n > 0) {
                drained += n;
            } else if (errno != EAGAIN && errno != EINTR) {
                clean = errno != ECONNRESET && errno != EPIPE;
                if (!clean)
                    Fail(QStringLiteral("the board reset the connection: it did not take every "
                                        "byte"),
                         LinkFault::ConnectionLost);
                break;
            }
        }
    }
    ::close(fd_);
    fd_ = -1;
    // Unread bytes are dropped here so that they cannot turn up as the start of a reply on the
    // next connection.
    in_.clear();
    inAt_ = 0;
    return clean;
}

bool TcpTransport::Write(QByteArrayView bytes) {
    ClearFault();
    if (fd_ < 0 || broken_)
        return Fail(QStringLiteral("not connected"), LinkFault::ConnectionLost);
    const auto broke = [this](const QString& what, LinkFault fault) {
        // Part of a frame may already be out, so further writes are refused until the next Open,
        // and Close skips its wait.
        broken_ = true;
        return Fail(what, fault);
    };
    // QDeadlineTimer takes a negative time as forever; the max makes it expire at once instead.
    // The deadline is tested at the end of a round, so even a limit of zero gets one send.
    const QDeadlineTimer deadline(std::max(endpoint_.writeAckMs, 0));
    qsizetype done = 0;
    // The acknowledgement has no event of its own: look again after a wait that starts short
    // (a peer nearby answers within microseconds) and grows up to the stop slice.
    std::chrono::microseconds backoff{20};
    for (;;) {
        if (Stopped())
            return broke(StoppedText(), LinkFault::Stopped);
        if (done < bytes.size()) {
            // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE; without it the SIGPIPE
            // signal would by default end the process.
            const ssize_t n = ::send(fd_, bytes.data() + done, size_t(bytes.size() - done),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += n;
                wrote_ = true;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return broke(QStringLiteral("send failed: %1").arg(ErrorText(errno)),
                             LinkFault::ConnectionLost);
            }
        }
        // SIOCOUTQ gives the bytes still in the socket's queue that the peer has not acknowledged.
        // With 100 of 300 bytes handed over and 40 of them unacknowledged, left is 200 + 40 = 240.
        // If the query fails, only the bytes not yet handed over count.
        int unacknowledged = 0;
        if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0)
            unacknowledged = 0;
        const qint64 left = bytes.size() - done + unacknowledged;
        // Tested before the hang-up check below, so a peer that takes everything and then closes
        // still counts as a success.
        if (left == 0)
            return true;
        // POLLOUT is asked for only while bytes remain to be sent; afterwards a writable socket
        // would end each wait at once and the loop would spin.
        pollfd p{fd_, short(POLLRDHUP | (done < bytes.size() ? POLLOUT : 0)), 0};
        const auto wait = std::min<std::chrono::microseconds>(
            backoff, std::chrono::milliseconds(WaitSliceMs(deadline)));
        // The whole wait goes into the nanosecond field, which must stay below one second; the cap
        // of kStopSlice on backoff has to respect that.
        const timespec t{0, long(std::chrono::nanoseconds(wait).count())};
        if (::ppoll(&p, 1, &t, nullptr) > 0 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP))) {
            // Zero here means an orderly close by the peer rather than a reset.
            const int error = PendingError(fd_);
            return broke(
                error != 0
                    ? QStringLiteral("the board dropped the connection: %1").arg(ErrorText(error))
                    : QStringLiteral("the board closed the connection before "
                                     "taking every byte"),
                LinkFault::ConnectionLost);
        }
        backoff = std::min<std::chrono::microseconds>(backoff * 2, kStopSlice);
        if (deadline.hasExpired())
            return broke(QStringLiteral("the board did not take %1 of %2 bytes within %3 ms")
                             .arg(left)
                             .arg(bytes.size())
                             .arg(endpoint_.writeAckMs),
                         LinkFault::WriteLimit);
    }
}

bool TcpTransport::Read(std::uint8_t& b, QDeadlineTimer wholeReply) {
    ClearFault();
    // Bytes already received are handed out first, even after the peer has closed or a deadline
    // has passed.
    if (inAt_ < in_.size()) {
        b = std::uint8_t(in_[inAt_++]);
        return true;
    }
    if (fd_ < 0 || ended_)
        return Faulted(LinkFault::ConnectionLost);
    in_.clear();
    inAt_ = 0;
    // The gap is timed from each refill of the buffer, not from each byte handed out.
    const QDeadlineTimer gap(std::max(endpoint_.replyGapMs, 0));
    // The earlier limit governs: with a gap of 500 ms and 200 ms left for the whole reply, the
    // wait is 200 ms.
    const QDeadlineTimer deadline =
        gap.deadlineNSecs() < wholeReply.deadlineNSecs() ? gap : wholeReply;
    for (;;) {
        if (Stopped())
            return Faulted(LinkFault::Stopped);
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, WaitSliceMs(deadline)) > 0) {
            char chunk[kReadChunk];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                in_ = QByteArray(chunk, n);
                // The first byte of the chunk is returned right here, so the next call starts at
                // the second.
                inAt_ = 1;
                b = std::uint8_t(chunk[0]);
                return true;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // Later calls then fail without polling, and IsOpen reports false.
                ended_ = true;
                return Faulted(LinkFault::ConnectionLost);
            }
        }
        // Tested after the poll, so data already waiting is still read once the time is up.
        if (deadline.hasExpired())
            return ReadExpired(gap, wholeReply);
    }
}

} // namespace ornivel
