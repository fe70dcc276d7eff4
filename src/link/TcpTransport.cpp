#include "link/TcpTransport.h"

#include <QTcpSocket>
#include <QThread>

namespace ornivel {

TcpTransport::TcpTransport() = default;

TcpTransport::~TcpTransport() {
    Close();
}

bool TcpTransport::Fail(const QString& what) {
    error_ = socket_ ? QStringLiteral("%1: %2").arg(what, socket_->errorString()) : what;
    return false;
}

bool TcpTransport::Open(const LinkEndpoint& endpoint) {
    Close();
    error_.clear();
    const auto* at = std::get_if<TcpEndpoint>(&endpoint);
    if (!at)
        return Fail(QStringLiteral("not a TCP endpoint"));
    if (at->port < 1 || at->port > 65535)
        return Fail(QStringLiteral("TCP port %1 is out of range").arg(at->port));
    endpoint_ = *at;
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(at->host, quint16(at->port));
    if (!socket_->waitForConnected(std::max(at->connectTimeoutMs, 0))) {
        Fail(QStringLiteral("cannot connect to %1 port %2").arg(at->host).arg(at->port));
        Close();
        return false;
    }
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool TcpTransport::IsOpen() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TcpTransport::Close() {
    if (!socket_)
        return;
    if (socket_->thread() == QThread::currentThread() &&
        socket_->state() == QAbstractSocket::ConnectedState)
        socket_->disconnectFromHost();
    DisposeOnOwnerThread(socket_.release());
}

bool TcpTransport::Write(std::uint8_t b) {
    if (!IsOpen())
        return Fail(QStringLiteral("not connected"));
    const char c = char(b);
    if (socket_->write(&c, 1) != 1)
        return Fail(QStringLiteral("send failed"));
    socket_->flush();
    while (socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(std::max(endpoint_.readTimeoutMs, 0)))
            return Fail(QStringLiteral("send failed"));
    }
    return IsOpen() || Fail(QStringLiteral("send failed"));
}

bool TcpTransport::Read(std::uint8_t& b) {
    if (!socket_)
        return false;
    // Bytes that arrived before the peer closed are still delivered.
    if (socket_->bytesAvailable() == 0 &&
        (!IsOpen() || !socket_->waitForReadyRead(std::max(endpoint_.readTimeoutMs, 0))))
        return false;
    char c = 0;
    if (!socket_->getChar(&c))
        return false;
    b = std::uint8_t(c);
    return true;
}

} // namespace ornivel
