#pragma once
// A TCP connection on a socket of its own, used blocking by one thread at a time. Bytes go out
// as they are written (no coalescing delay), a frame in one send where the socket takes it all;
// a write is done once the peer has acknowledged every byte, and fails when the peer resets or
// closes first or has not taken them within the write limit. Closing a connection that carried
// bytes sends the end of the stream and gives the peer a moment (kCloseGrace) to close its side
// too: a reset then means it dropped bytes it had not taken, and the close reports it.

#include <QByteArray>

#include "link/LinkTransport.h"

namespace ornivel {

class TcpTransport : public LinkTransport {
public:
    static constexpr std::chrono::milliseconds kCloseGrace{500};
    // How much of a reply one system call takes in.
    static constexpr qsizetype kReadChunk = 4096;

    TcpTransport() = default;
    ~TcpTransport() override;

    bool Open(const LinkEndpoint& endpoint) override;
    bool IsOpen() const override;
    bool Close() override;
    bool Write(QByteArrayView bytes) override;
    bool Read(std::uint8_t& b, QDeadlineTimer deadline) override;
    QString ErrorString() const override { return error_; }

private:
    bool Fail(const QString& what, LinkFault fault);
    bool Connect(const TcpEndpoint& at);

    int fd_ = -1;
    bool broken_ = false; // a write failed or was stopped: close at once
    bool ended_ = false;  // the peer has closed its side
    bool wrote_ = false;  // bytes went out since the connection opened
    TcpEndpoint endpoint_;
    QByteArray in_; // received, not yet read
    qsizetype inAt_ = 0;
    QString error_;
};

} // namespace ornivel
