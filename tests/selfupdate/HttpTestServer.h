#pragma once
// A small HTTP/1.1 server on loopback for the update tests. Lives on the test's thread and
// answers while that thread runs its event loop. Each answer closes its connection. A path with
// no answer set gets 404. A body can be framed by Content-Length, chunked, or by the close alone,
// can break off after N bytes, and can pause after N bytes until Resume(); a Content-Length that
// lies and a Location header can be given.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class HttpTestServer : public QObject {
public:
    enum class Framing { ContentLength, Chunked, CloseDelimited };
    struct Response {
        int status = 200;
        QByteArray body = {};
        Framing framing = Framing::ContentLength;
        qsizetype breakAfter = -1; // close the connection after this many body bytes
        qsizetype pauseAfter = -1; // hold the rest of the body until Resume()
        QByteArray location = {};  // sent as a Location header (a redirect with status 3xx)
        qint64 announced = -1;     // Content-Length to claim instead of the body's size
    };

    HttpTestServer();

    QString BaseUrl() const;
    void Serve(const QString& path, Response response);
    // Sends the held rest of every paused answer.
    void Resume();
    bool IsPaused() const { return !paused_.isEmpty(); }
    // Request paths in arrival order.
    const QStringList& Requests() const { return requests_; }

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    void OnConnection();
    void Answer(QTcpSocket* socket, const QString& path);

    QTcpServer server_;
    QMap<QString, Response> responses_;
    QStringList requests_;
    QList<Held> paused_;
};
