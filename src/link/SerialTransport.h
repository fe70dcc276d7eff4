#pragma once
// A serial line through QSerialPort, used blocking on the thread that opened it. Opening sets
// the baud rate, 8 data bits, no parity, the stop bits and no flow control; the modem lines are
// left alone, so pseudo-terminals and USB adapters without them open as well.

#include "link/LinkTransport.h"

#include <memory>

class QSerialPort;

namespace ornivel {

class SerialTransport : public LinkTransport {
public:
    SerialTransport();
    ~SerialTransport() override;

    bool Open(const LinkEndpoint& endpoint) override;
    bool IsOpen() const override;
    void Close() override;
    bool Write(std::uint8_t b) override;
    bool Read(std::uint8_t& b) override;
    QString ErrorString() const override { return error_; }

private:
    bool Fail(const QString& what);

    std::unique_ptr<QSerialPort> port_;
    SerialEndpoint endpoint_;
    QString error_;
};

} // namespace ornivel
