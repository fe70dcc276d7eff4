#pragma once
// One connection to a board, behind the link channel: a serial line (SerialTransport), a TCP
// connection (TcpTransport), or a test double. Blocking; every call returns within the time-outs
// of the endpoint it was opened with, and within kStopSlice of a raised stop flag. Nothing
// throws.
// Thread: the Qt objects behind a connection belong to the thread that opened it; open, use and
// close a connection on one thread.

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "link/Protocol.h"

class QObject;

namespace ornivel {

enum class StopBits { One, OneAndHalf, Two };
// "1", "1.5" or "2", spaces around allowed; nullopt for anything else.
std::optional<StopBits> ParseStopBits(const QString& text);

// A serial line: 8 data bits, no parity, no flow control. The limits are LinkLimits'.
struct SerialEndpoint {
    QString portName; // a bare name opens in the system's device folder; a path as given
    int baudRate = kDirectBaud;
    StopBits stopBits = StopBits::One;
    int replyGapMs = 0; // wait for one byte
    int writeAckMs = 0; // beyond the time the queued bytes need at the baud rate
    friend bool operator==(const SerialEndpoint&, const SerialEndpoint&) = default;
};

struct TcpEndpoint {
    QString host;
    int port = 0;
    int connectMs = 0;  // 0: no limit of ours (the system's own applies)
    int replyGapMs = 0; // wait for one byte
    int writeAckMs = 0; // at most this long for the peer to acknowledge a write
    friend bool operator==(const TcpEndpoint&, const TcpEndpoint&) = default;
};

using LinkEndpoint = std::variant<SerialEndpoint, TcpEndpoint>;

// What ended an open, a write or a read that failed: one of the named limits (LinkLimits), a
// stop, or the connection itself.
enum class LinkFault {
    None,
    NotReached,     // the host could not be found or routed to, or the port would not open
    Refused,        // the host refused the TCP connection
    ConnectLimit,   // a TCP connection was not made within the connect limit
    WriteLimit,     // written bytes had not left (or been acknowledged) within their limit
    ReplyGap,       // no byte of a reply came within the reply gap
    WholeReply,     // the reply had not ended within the whole-reply limit
    ConnectionLost, // the peer or the line closed, reset or failed
    Stopped,        // the owner's stop ended the wait
};

class LinkTransport {
public:
    // How long a wait runs before it looks at the stop flag again.
    static constexpr std::chrono::milliseconds kStopSlice{50};

    virtual ~LinkTransport() = default;
    // Closes what is open, then opens the endpoint; false when it cannot (ErrorString says why).
    virtual bool Open(const LinkEndpoint& endpoint) = 0;
    virtual bool IsOpen() const = 0;
    // Closing what is not open does nothing and returns true. false: the peer turned out to have
    // dropped the connection with bytes it had not taken (ErrorString says so).
    virtual bool Close() = 0;
    // Writes the bytes with as few system calls as the line allows and returns once they have
    // left: a serial driver's queue is empty, or a TCP peer has acknowledged every byte. false:
    // they did not leave within the time they need plus the write time-out, the connection
    // failed, or the stop flag was raised (the connection is then no longer usable).
    virtual bool Write(QByteArrayView bytes) = 0;
    // One byte within the read time-out and before the deadline. false: none arrived in time,
    // the connection failed or ended, or the stop flag was raised.
    virtual bool Read(std::uint8_t& b, QDeadlineTimer deadline) = 0;
    virtual QString ErrorString() const = 0;
    // Why the last Open, Write or Read failed (None after one that succeeded, and for a
    // transport that does not tell).
    LinkFault Fault() const { return fault_; }

    // The flag that ends every wait (the owner's close); it must outlive the transport.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

protected:
    bool Stopped() const { return stop_ && stop_->load(); }
    // Notes why the operation under way failed; returns false, for a failing return.
    bool Faulted(LinkFault fault) {
        fault_ = fault;
        return false;
    }
    void ClearFault() { fault_ = LinkFault::None; }
    // A read that got no byte in time: the stop, or whichever of its two deadlines came first.
    bool ReadExpired(const QDeadlineTimer& gap, const QDeadlineTimer& wholeReply) {
        if (Stopped())
            return Faulted(LinkFault::Stopped);
        return Faulted(gap.deadlineNSecs() <= wholeReply.deadlineNSecs() ? LinkFault::ReplyGap
                                                                         : LinkFault::WholeReply);
    }

private:
    const std::atomic<bool>* stop_ = nullptr;
    LinkFault fault_ = LinkFault::None;
};

// The transports a channel uses: one for serial lines, one for TCP.
struct LinkBackends {
    std::unique_ptr<LinkTransport> serial;
    std::unique_ptr<LinkTransport> tcp;
};

// QSerialPort and QTcpSocket.
LinkBackends DefaultLinkBackends();

// Deletes a connection's Qt object now when called on the thread it belongs to (or that thread
// has ended), else through that thread's event loop: a socket must not be torn down under
// another thread's notifiers.
void DisposeOnOwnerThread(QObject* object);

// What a stop ends a transfer with.
QString StoppedText();

// How long one step of a wait for the deadline may block: at most kStopSlice, never below 0.
int WaitSliceMs(const QDeadlineTimer& deadline);

} // namespace ornivel
