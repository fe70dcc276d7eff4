#pragma once
// A serial line through QSerialPort, used blocking on the thread that opened it. Opening sets
// the baud rate, 8 data bits, no parity, the stop bits and no flow control; the modem lines are
// left alone, so pseudo-terminals and USB adapters without them open as well. A write goes to
// the device in one system call where the driver takes it all, and is done once the driver's
// output queue is empty; bytes still queued when the time they need at the baud rate (plus the
// write limit) has run out since the queue last moved make the write fail.

#include <memory>

#include "link/LinkTransport.h"

class QSerialPort;

namespace ornivel {

class SerialTransport : public LinkTransport {
public:
    SerialTransport();
    ~SerialTransport() override;

    bool Open(const LinkEndpoint& endpoint) override;
    bool IsOpen() const override;
    bool Close() override;
    bool Write(QByteArrayView bytes) override;
    bool Read(std::uint8_t& b, QDeadlineTimer deadline) override;
    QString ErrorString() const override { return error_; }

private:
    bool Fail(const QString& what, LinkFault fault);
    // How long n queued bytes may take to leave: their time on the wire plus the write limit.
    qint64 QueueTimeMs(qint64 n) const;

    std::unique_ptr<QSerialPort> port_;
    SerialEndpoint endpoint_;
    QString error_;
};

} // namespace ornivel
