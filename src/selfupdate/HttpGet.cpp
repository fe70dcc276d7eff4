#include "selfupdate/HttpGet.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "selfupdate/ProgramVersion.h"

namespace ornivel {
namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;

int StatusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccess(const QNetworkReply& reply) {
    const int status = StatusOf(reply);
    return status >= 200 && status < 300;
}

QString NetworkErrorText(const QNetworkReply& reply) {
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("соединение отклонено");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("сервер не найден");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("сервер закрыл соединение");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("сервер не отвечает");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("не удалось установить защищённое соединение");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("недопустимое перенаправление");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("слишком много перенаправлений");
    default:
        return reply.errorString();
    }
}

} // namespace

HttpGet::HttpGet(std::function<bool()> cancelled)
    : cancelled_(std::move(cancelled)) {
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

bool HttpGet::Get(const QUrl& url, QIODevice& sink, GetLimits limits, TransferEvents* events) {
    error_.clear();
    if (!url.isValid()) {
        error_ = QStringLiteral("неверный адрес сервера");
        return false;
    }
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Ornivel/%1").arg(ProgramVersion));
    // The body must arrive as the server stores it, so sizes and digests match the bytes.
    request.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply* reply = manager_.get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    bool started = false;
    QString failure; // set by the checks below; the reply's own error otherwise
    qint64 written = 0;
    const auto fail = [&](QString why) {
        if (failure.isEmpty())
            failure = std::move(why);
        reply->abort();
    };
    const QString tooLong = QStringLiteral("ответ сервера длиннее %1 байт").arg(limits.maxBytes);
    // Progress is counted here: the reply's own progress signal is rate-limited and can stay
    // silent about the last bytes before a pause.
    const auto drain = [&] {
        if (!reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !failure.isEmpty() || !started)
            return;
        written += chunk.size();
        if (written > limits.maxBytes)
            return fail(tooLong);
        if (sink.write(chunk) != chunk.size())
            return fail(QStringLiteral("не удалось записать загружаемый файл"));
        if (events)
            events->TransferProgress(written);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (started || !IsSuccess(*reply))
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.maxBytes)
            return fail(tooLong);
        started = true;
        if (events)
            events->TransferStarted(length.isValid() ? length.toLongLong() : -1);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (cancelled_())
            fail(QStringLiteral("проверка прервана"));
        else if (clock.hasExpired(limits.deadlineMs))
            fail(QStringLiteral("загрузка не уложилась в %1 с").arg(limits.deadlineMs / 1000));
    });
    poll.start(50);
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    drain();

    const int status = StatusOf(*reply);
    const bool redirectRefused = status >= 300 && status < 400;
    if (!failure.isEmpty())
        error_ = failure;
    else if (reply->error() != QNetworkReply::NoError && (status == 0 || redirectRefused))
        error_ = NetworkErrorText(*reply);
    else if (!IsSuccess(*reply))
        error_ = QStringLiteral("сервер ответил кодом %1").arg(status);
    else if (reply->error() != QNetworkReply::NoError)
        error_ = NetworkErrorText(*reply);
    if (started && events)
        events->TransferEnded();
    delete reply;
    return error_.isEmpty();
}

} // namespace ornivel
