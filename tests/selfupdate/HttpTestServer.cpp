/*
 * Plays back canned answers: a connection's bytes are gathered until the blank line that ends the
 * request head, the path is cut from the request line, and Answer() looks it up and writes head
 * and body by the framing, break and pause set in the Response. A paused answer leaves its socket
 * open and puts the unsent rest, already encoded, in paused_; Resume() sends it and closes. The
 * work is driven by socket signals, so a test must keep its event loop turning for an answer to
 * leave.
 */
#include "HttpTestServer.h"

#include <QHostAddress>

namespace {

QByteArray Chunk(const QByteArray& data) {
    if (data.isEmpty())
        return {};
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

QByteArray ReasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::OnConnection);
}

QString HttpTestServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void HttpTestServer::Serve(const QString& path, Response response) {
    responses_[path] = std::move(response);
}

void HttpTestServer::Resume() {
    // The list is emptied first, so IsPaused() is false from here on. A socket that was deleted
    // meanwhile reads as null and is skipped.
    const QList<Held> held = std::exchange(paused_, {});
    for (const Held& h : held) {
        if (!h.socket)
            continue;
        h.socket->write(h.rest);
        h.socket->disconnectFromHost();
    }
}

void HttpTestServer::OnConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            // The head may arrive in pieces, so the earlier ones are kept in a socket property.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
            Answer(socket, QString::fromLatin1(requestLine.value(1)));
        });
    }
}

void HttpTestServer::Answer(QTcpSocket* socket, const QString& path) {
    requests_ << path;
    Response r = responses_.value(path, Response{404, "not here"});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + ReasonOf(r.status) +
                      "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    if (r.framing == Framing::ContentLength)
        head += "Content-Length: " +
                QByteArray::number(r.announced >= 0 ? r.announced : r.body.size()) + "\r\n";
    else if (r.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    if (!r.location.isEmpty())
        head += "Location: " + r.location + "\r\n";
    socket->write(head + "\r\n");

    const bool breaks = r.breakAfter >= 0;
    const QByteArray body = breaks ? r.body.left(r.breakAfter) : r.body;
    const qsizetype split = r.pauseAfter >= 0 ? std::min(r.pauseAfter, body.size()) : body.size();
    const auto encode = [&](const QByteArray& part) {
        return r.framing == Framing::Chunked ? Chunk(part) : part;
    };
    QByteArray rest = encode(body.mid(split));
    // A chunked body that breaks off gets no closing chunk, which is how the client can tell that
    // it is incomplete.
    if (r.framing == Framing::Chunked && !breaks)
        rest += "0\r\n\r\n";
    socket->write(encode(body.left(split)));
    if (r.pauseAfter >= 0) {
        paused_.append({socket, rest});
        return;
    }
    socket->write(rest);
    socket->disconnectFromHost();
}
