#pragma once
// One connection to a board, behind the link channel: a serial line (SerialTransport), a TCP
// connection (TcpTransport), or a test double. Blocking; every call returns within the time-outs
// of the endpoint it was opened with. Nothing throws.
// Thread: the Qt objects behind a connection belong to the thread that opened it; open, use and
// close a connection on one thread.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace ornivel {

enum class StopBits { One, OneAndHalf, Two };
// "1", "1.5" or "2", spaces around allowed; nullopt for anything else.
std::optional<StopBits> ParseStopBits(const QString& text);

// A serial line: 8 data bits, no parity, no flow control.
struct SerialEndpoint {
    QString portName; // a bare name opens in the system's device folder; a path as given
    int baudRate = 9600;
    StopBits stopBits = StopBits::One;
    int readTimeoutMs = 0;  // wait for one byte
    int writeTimeoutMs = 0; // wait for one byte to leave; a write that times out counts as done
    friend bool operator==(const SerialEndpoint&, const SerialEndpoint&) = default;
};

struct TcpEndpoint {
    QString host;
    int port = 0;
    int connectTimeoutMs = 0;
    int readTimeoutMs = 0; // wait for one byte, and at most this long for a byte to be sent
    friend bool operator==(const TcpEndpoint&, const TcpEndpoint&) = default;
};

using LinkEndpoint = std::variant<SerialEndpoint, TcpEndpoint>;

class LinkTransport {
public:
    virtual ~LinkTransport() = default;
    // Closes what is open, then opens the endpoint; false when it cannot (ErrorString says why).
    virtual bool Open(const LinkEndpoint& endpoint) = 0;
    virtual bool IsOpen() const = 0;
    // Closing what is not open does nothing.
    virtual void Close() = 0;
    // false: the connection failed (or is not open).
    virtual bool Write(std::uint8_t b) = 0;
    // false: no byte arrived within the read time-out, or the connection failed.
    virtual bool Read(std::uint8_t& b) = 0;
    virtual QString ErrorString() const = 0;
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

} // namespace ornivel
