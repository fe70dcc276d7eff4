/*
 * Performs one GET at a time and reduces its outcome to an error text, empty for success. Get
 * sends the request and gives the reply to a Transfer, whose signal handlers and poll timer work
 * while Wait runs the event loop. A 2xx header opens the transfer, after which arriving bytes are
 * drained into the sink. The first check that fails records its reason and aborts the reply, and
 * Finish prefers that reason to the reply's own status and error.
 */
#include "selfupdate/HttpGet.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

#include "selfupdate/ProgramVersion.h"

namespace ornivel {
namespace {

// With this limit (1 MiB) the reply stops taking bytes from the network while its buffer is full,
// so memory stays bounded however long the body is.
constexpr qint64 kReadBufferBytes = 1 << 20;

// Gives 0 when no HTTP answer arrived, since an unset attribute converts to 0; ErrorOf relies on
// that to recognise a pure network failure.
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
    // Qt aborts a stalled transfer itself, which surfaces as a cancelled operation. Aborts made by
    // Fail don't reach this text, because ErrorOf returns their recorded reason first.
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

QNetworkRequest RequestFor(const QUrl& url) {
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(HttpGet::kMaxRedirects);
    request.setTransferTimeout(HttpGet::kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Ornivel/%1").arg(ProgramVersion));
    // The body must arrive as the server stores it, so sizes and digests match the bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// Why a finished GET failed: the first check that stopped it, else what the reply says; empty
// for a success.
QString ErrorOf(const QNetworkReply& reply, const QString& failure) {
    const int status = StatusOf(reply);
    const bool redirectRefused = status >= 300 && status < 400;
    if (!failure.isEmpty())
        return failure;
    // Qt also sets an error for answers such as 404, so the network text is used only when there
    // is no status or a redirect was not followed. A 302 to a forbidden scheme is thus reported as
    // a bad redirect, while a 404 falls through to the status message below.
    if (reply.error() != QNetworkReply::NoError && (status == 0 || redirectRefused))
        return NetworkErrorText(reply);
    if (!IsSuccess(reply))
        return QStringLiteral("сервер ответил кодом %1").arg(status);
    // A 2xx status with an error means the answer began well but broke off before its end.
    if (reply.error() != QNetworkReply::NoError)
        return NetworkErrorText(reply);
    return {};
}

// One GET under way: the body goes to the sink as it arrives, within the limits.
class Transfer {
public:
    Transfer(QNetworkReply& reply, QIODevice& sink, GetLimits limits, TransferEvents* events)
        : reply_(reply)
        , sink_(sink)
        , limits_(limits)
        , events_(events)
        , tooLong_(QStringLiteral("ответ сервера длиннее %1 байт").arg(limits.maxBytes)) {
        QObject::connect(&reply_, &QNetworkReply::metaDataChanged, &reply_,
                         [this] { HeadersIn(); });
        QObject::connect(&reply_, &QNetworkReply::readyRead, &reply_, [this] { Drain(); });
    }

    // Serves the events until the reply finished, the deadline passed or `cancelled` is true.
    void Wait(const std::function<bool()>& cancelled) {
        QEventLoop loop;
        QObject::connect(&reply_, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        // Fail aborts the reply, which makes it emit finished and so ends the loop. Cancelling or
        // passing the deadline is noticed at the next tick, about 50 ms later at most.
        QObject::connect(&poll, &QTimer::timeout, &reply_, [&] {
            if (cancelled())
                Fail(QStringLiteral("проверка прервана"));
            else if (clock.hasExpired(limits_.deadlineMs))
                Fail(QStringLiteral("загрузка не уложилась в %1 с").arg(limits_.deadlineMs / 1000));
        });
        poll.start(50);
        // A reply that has already finished won't emit the signal again, and the loop would then
        // never quit.
        if (!reply_.isFinished())
            loop.exec();
        poll.stop();
        // Picks up bytes still buffered when the reply finished; after an abort the reply is
        // closed and Drain does nothing.
        Drain();
    }

    // The error of the finished GET (empty for a success); ends the events.
    QString Finish() {
        const QString error = ErrorOf(reply_, failure_);
        if (started_ && events_)
            events_->TransferEnded();
        return error;
    }

private:
    // The first reason wins. It must be stored before abort(), which can emit the reply's signals
    // before it returns.
    void Fail(QString why) {
        if (failure_.isEmpty())
            failure_ = std::move(why);
        reply_.abort();
    }

    void HeadersIn() {
        // Redirects and error answers have headers too; started_ stays false for them, so their
        // bodies never reach the sink and no events are raised.
        if (started_ || !IsSuccess(reply_))
            return;
        const QVariant length = reply_.header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits_.maxBytes)
            return Fail(tooLong_);
        started_ = true;
        if (events_)
            events_->TransferStarted(length.isValid() ? length.toLongLong() : -1);
    }

    // Progress is counted here: the reply's own progress signal is rate-limited and can stay
    // silent about the last bytes before a pause.
    void Drain() {
        if (!reply_.isOpen())
            return;
        // Read before deciding whether to keep the bytes: an unwanted body left in the limited
        // buffer would stall the reply.
        const QByteArray chunk = reply_.readAll();
        if (chunk.isEmpty() || !failure_.isEmpty() || !started_)
            return;
        // Counted before writing, so a chunk that crosses the limit is dropped whole. With a limit
        // of 100 and 90 bytes written, a chunk of 20 makes 110 and fails, leaving 90 in the sink.
        written_ += chunk.size();
        if (written_ > limits_.maxBytes)
            return Fail(tooLong_);
        if (sink_.write(chunk) != chunk.size())
            return Fail(QStringLiteral("не удалось записать загружаемый файл"));
        if (events_)
            events_->TransferProgress(written_);
    }

    QNetworkReply& reply_;
    QIODevice& sink_;
    const GetLimits limits_;
    TransferEvents* const events_;
    const QString tooLong_;
    bool started_ = false;
    QString failure_; // set by the checks; the reply's own error otherwise
    qint64 written_ = 0;
};

} // namespace

// cancelled must hold a callable: the poll timer calls it without checking, and an empty
// std::function throws.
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
    // The caller owns the reply that the manager returns. It is declared before the Transfer, so
    // it outlives the object that refers to it.
    const std::unique_ptr<QNetworkReply> reply(manager_.get(RequestFor(url)));
    reply->setReadBufferSize(kReadBufferBytes);
    Transfer transfer(*reply, sink, limits, events);
    transfer.Wait(cancelled_);
    error_ = transfer.Finish();
    return error_.isEmpty();
}

} // namespace ornivel
