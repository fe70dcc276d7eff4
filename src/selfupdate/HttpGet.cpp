#include "selfupdate/HttpGet.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "selfupdate/ProgramVersion.h"

namespace ornivel {
namespace {

bool IsSuccess(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

} // namespace

HttpGet::HttpGet(std::function<bool()> cancelled)
    : cancelled_(std::move(cancelled)) {
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

bool HttpGet::Get(const QUrl& url, QIODevice& sink, TransferEvents* events, qint64 maxBytes) {
    if (!url.isValid())
        return false;
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Ornivel/%1").arg(ProgramVersion));
    // The body must arrive as the server stores it, so sizes and signatures match the bytes.
    request.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply* reply = manager_.get(request);
    bool started = false;
    bool sinkFailed = false;
    qint64 written = 0;
    // Progress is counted here: the reply's own progress signal is rate-limited and can stay
    // silent about the last bytes before a pause.
    const auto drain = [&] {
        if (!reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || sinkFailed || !started)
            return;
        written += chunk.size();
        if ((maxBytes >= 0 && written > maxBytes) || sink.write(chunk) != chunk.size()) {
            sinkFailed = true;
            reply->abort();
            return;
        }
        if (events)
            events->TransferProgress(written);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (started || !IsSuccess(*reply))
            return;
        started = true;
        if (events) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            events->TransferStarted(length.isValid() ? length.toLongLong() : -1);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
        if (cancelled_())
            reply->abort();
    });
    cancelPoll.start(50);
    if (!reply->isFinished())
        loop.exec();
    cancelPoll.stop();
    drain();

    const bool ok = reply->error() == QNetworkReply::NoError && IsSuccess(*reply) && !sinkFailed &&
                    !cancelled_();
    if (started && events)
        events->TransferEnded();
    delete reply;
    return ok;
}

} // namespace ornivel
