#pragma once
// A TCP connection through QTcpSocket, used blocking on the thread that opened it. Every byte is
// handed to the network as it is written (no coalescing delay), and a byte the peer does not take
// within the read time-out fails the write instead of blocking the caller.

#include "link/LinkTransport.h"

#include <memory>

class QTcpSocket;

namespace ornivel {

class TcpTransport : public LinkTransport {
public:
    TcpTransport();
    ~TcpTransport() override;

    bool Open(const LinkEndpoint& endpoint) override;
    bool IsOpen() const override;
    void Close() override;
    bool Write(std::uint8_t b) override;
    bool Read(std::uint8_t& b) override;
    QString ErrorString() const override { return error_; }

private:
    bool Fail(const QString& what);

    std::unique_ptr<QTcpSocket> socket_;
    TcpEndpoint endpoint_;
    QString error_;
};

} // namespace ornivel
