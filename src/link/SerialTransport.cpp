/*
 * Moves bytes over a serial port with bounded waits. Open fills port_ and endpoint_, whose baud
 * rate, stop bits and limits then size the time-outs of Write and Read. Write goes straight to the
 * descriptor and watches the driver's queue, while Read takes bytes from QSerialPort's buffer.
 * Both wait in slices so that a stop is noticed between them, and record a LinkFault when they
 * fail.
 */
#include "link/SerialTransport.h"

#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ornivel {
namespace {

QSerialPort::StopBits QtStopBits(StopBits s) {
    switch (s) {
    case StopBits::One:
        return QSerialPort::OneStop;
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

// Tenths of a bit time per byte on the wire: start bit, 8 data bits, the stop bits.
int TenthBitsPerByte(StopBits s) {
    // Counted in tenths so that one and a half stop bits stay a whole number: 1 + 8 + 1.5 bits
    // make 105.
    switch (s) {
    case StopBits::One:
        return 100;
    case StopBits::OneAndHalf:
        return 105;
    case StopBits::Two:
        return 110;
    }
    return 110;
}

// Bytes the driver still holds for the line (0 where the device does not tell).
int DriverQueue(int fd) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

QString SystemError() {
    // Reads errno, so it must be called before anything else can change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SerialTransport::SerialTransport() = default;

SerialTransport::~SerialTransport() {
    Close();
}

bool SerialTransport::Fail(const QString& what, LinkFault fault) {
    // port_ is null before the first Open and after Close; the message then stands without the
    // port's own error text.
    error_ = port_ && port_->error() != QSerialPort::NoError
                 ? QStringLiteral("%1: %2").arg(what, port_->errorString())
                 : what;
    return Faulted(fault);
}

qint64 SerialTransport::QueueTimeMs(qint64 n) const {
    const qint64 baud = std::max(endpoint_.baudRate, 1);
    // The factor 100 turns tenths of a bit into milliseconds, and adding baud - 1 rounds up: 100
    // bytes at 9600 baud with one stop bit need 104.2 ms and get 105.
    const qint64 wireMs = (n * TenthBitsPerByte(endpoint_.stopBits) * 100 + baud - 1) / baud;
    return wireMs + std::max(endpoint_.writeAckMs, 0);
}

bool SerialTransport::Open(const LinkEndpoint& endpoint) {
    // Comes first, so the old port is given up even when the new endpoint is refused.
    Close();
    error_.clear();
    ClearFault();
    const auto* line = std::get_if<SerialEndpoint>(&endpoint);
    if (!line)
        return Fail(QStringLiteral("not a serial line"), LinkFault::NotReached);
    endpoint_ = *line;
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(line->portName);
    if (!port_->open(QIODevice::ReadWrite))
        return Fail(QStringLiteral("cannot open %1").arg(line->portName), LinkFault::NotReached);
    if (!port_->setBaudRate(line->baudRate) || !port_->setDataBits(QSerialPort::Data8) ||
        !port_->setParity(QSerialPort::NoParity) ||
        !port_->setStopBits(QtStopBits(line->stopBits)) ||
        !port_->setFlowControl(QSerialPort::NoFlowControl))
        return Fail(QStringLiteral("cannot configure %1").arg(line->portName),
                    LinkFault::NotReached);
    return true;
}

bool SerialTransport::IsOpen() const {
    return port_ && port_->isOpen();
}

bool SerialTransport::Close() {
    // release leaves port_ null, so IsOpen is false from here on.
    DisposeOnOwnerThread(port_.release()); // the port closes as it goes
    return true;
}

bool SerialTransport::Write(QByteArrayView bytes) {
    ClearFault();
    if (!IsOpen())
        return Fail(QStringLiteral("the port is not open"), LinkFault::ConnectionLost);
    // Written past QSerialPort, which would keep what the driver refuses in a buffer of its own.
    const int fd = int(port_->handle());
    qsizetype done = 0;
    // The lowest count of unsent bytes seen so far; only a new low renews the deadline, so a
    // stalled line runs into it.
    qint64 left = bytes.size();
    QDeadlineTimer deadline(QueueTimeMs(left));
    for (;;) {
        if (Stopped())
            return Fail(StoppedText(), LinkFault::Stopped);
        if (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return Fail(QStringLiteral("write failed: %1").arg(SystemError()),
                            LinkFault::ConnectionLost);
        }
        // Adds what the driver has not accepted to what it still holds: of 200 bytes with 50
        // accepted and 30 of those unsent, 180 are queued.
        const qint64 queued = bytes.size() - done + DriverQueue(fd);
        if (queued == 0)
            return true;
        if (queued < left) { // the line moves: the bound is what is left
            left = queued;
            deadline.setRemainingTime(QueueTimeMs(left));
        }
        // Tested after the queue was measured, so bytes that left during the last slice still
        // count.
        if (deadline.hasExpired())
            return Fail(QStringLiteral("%1 of %2 bytes did not leave the line in time")
                            .arg(queued)
                            .arg(bytes.size()),
                        LinkFault::WriteLimit);
        // Once everything is handed over no event is asked for, and poll serves as a pause while
        // the driver's queue drains.
        pollfd p{fd, short(done < bytes.size() ? POLLOUT : 0), 0};
        // While draining, the pause is the wire time alone, so the write limit is taken off again:
        // 48 bytes at 9600 baud with one stop bit ask for 50 ms, or the slice if that is shorter.
        const int wait =
            done < bytes.size()
                ? WaitSliceMs(deadline)
                : int(std::min<qint64>(
                      WaitSliceMs(deadline),
                      std::max<qint64>(QueueTimeMs(queued) - endpoint_.writeAckMs, 1)));
        ::poll(&p, 1, wait);
    }
}

bool SerialTransport::Read(std::uint8_t& b, QDeadlineTimer wholeReply) {
    ClearFault();
    if (!IsOpen())
        return Faulted(LinkFault::ConnectionLost);
    // Starts afresh with each call and so bounds the silence before one byte, while wholeReply
    // comes from the caller. The earlier one counts: a gap of 200 ms with 50 ms left for the reply
    // waits 50.
    const QDeadlineTimer gap(std::max(endpoint_.replyGapMs, 0));
    const QDeadlineTimer deadline =
        gap.deadlineNSecs() < wholeReply.deadlineNSecs() ? gap : wholeReply;
    // A byte already buffered is returned at once, without a look at the stop or the deadline.
    while (port_->bytesAvailable() == 0) {
        if (Stopped())
            return Faulted(LinkFault::Stopped);
        // A slice that runs out sets a time-out error on the port; left there, it would turn up in
        // the text of a later Fail.
        if (!port_->waitForReadyRead(WaitSliceMs(deadline)))
            port_->clearError();
        // The buffer is looked at again first, so a byte that came in the last slice is still
        // delivered.
        if (port_->bytesAvailable() == 0 && deadline.hasExpired())
            return ReadExpired(gap, wholeReply);
    }
    char c = 0;
    if (!port_->getChar(&c))
        return Faulted(LinkFault::ConnectionLost);
    b = std::uint8_t(c);
    return true;
}

} // namespace ornivel
