#include "link/SerialTransport.h"

#include <QSerialPort>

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

} // namespace

SerialTransport::SerialTransport() = default;

SerialTransport::~SerialTransport() {
    Close();
}

bool SerialTransport::Fail(const QString& what) {
    error_ = port_ ? QStringLiteral("%1: %2").arg(what, port_->errorString()) : what;
    return false;
}

bool SerialTransport::Open(const LinkEndpoint& endpoint) {
    Close();
    error_.clear();
    const auto* line = std::get_if<SerialEndpoint>(&endpoint);
    if (!line)
        return Fail(QStringLiteral("not a serial line"));
    endpoint_ = *line;
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(line->portName);
    if (!port_->open(QIODevice::ReadWrite))
        return Fail(QStringLiteral("cannot open %1").arg(line->portName));
    if (!port_->setBaudRate(line->baudRate) || !port_->setDataBits(QSerialPort::Data8) ||
        !port_->setParity(QSerialPort::NoParity) ||
        !port_->setStopBits(QtStopBits(line->stopBits)) ||
        !port_->setFlowControl(QSerialPort::NoFlowControl))
        return Fail(QStringLiteral("cannot configure %1").arg(line->portName));
    return true;
}

bool SerialTransport::IsOpen() const {
    return port_ && port_->isOpen();
}

void SerialTransport::Close() {
    DisposeOnOwnerThread(port_.release()); // the port closes as it goes
}

bool SerialTransport::Write(std::uint8_t b) {
    if (!IsOpen())
        return Fail(QStringLiteral("the port is not open"));
    const char c = char(b);
    if (port_->write(&c, 1) != 1)
        return Fail(QStringLiteral("write failed"));
    port_->flush();
    if (port_->bytesToWrite() == 0 || port_->waitForBytesWritten(endpoint_.writeTimeoutMs))
        return true;
    // A write that times out is taken as done; the byte stays queued in the port.
    if (port_->error() == QSerialPort::TimeoutError) {
        port_->clearError();
        return true;
    }
    return Fail(QStringLiteral("write failed"));
}

bool SerialTransport::Read(std::uint8_t& b) {
    if (!IsOpen())
        return false;
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(endpoint_.readTimeoutMs)) {
        port_->clearError();
        return false;
    }
    char c = 0;
    if (!port_->getChar(&c))
        return false;
    b = std::uint8_t(c);
    return true;
}

} // namespace ornivel
