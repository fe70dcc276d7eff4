#pragma once
// A blocking HTTP client for one update check: plain GETs of a URL into a byte sink, run on the
// calling thread (it spins a local event loop). Create, use and destroy it on one thread.
// Redirects are followed only when they keep or raise the transport's safety (http to http or
// https, https to https), at most 5 of them. Every GET is bounded: a transfer that stalls for
// kTransferTimeoutMs fails, so does one that is still running at its deadline or whose body
// (announced or received) is longer than its limit.

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace ornivel {

// Raised on the getting thread while a GET's answer body arrives.
class TransferEvents {
public:
    virtual ~TransferEvents() = default;
    // The answer's headers are in: total is the announced size, or -1 when none was announced.
    virtual void TransferStarted(std::int64_t total) = 0;
    virtual void TransferProgress(std::int64_t received) = 0;
    // After the last byte or the failure; raised only after TransferStarted.
    virtual void TransferEnded() = 0;
};

struct GetLimits {
    qint64 maxBytes; // a longer body fails the GET, before it arrives when it is announced
    int deadlineMs;  // the whole GET, redirects included
};

class HttpGet {
public:
    static constexpr int kTransferTimeoutMs = 30000;
    static constexpr int kMaxRedirects = 5;

    // cancelled is polled while a GET waits; when it turns true the GET is aborted and fails.
    explicit HttpGet(std::function<bool()> cancelled);

    // GET url into sink. True only for a 2xx answer received whole within the limits, every
    // byte written to the sink. events may be null.
    bool Get(const QUrl& url, QIODevice& sink, GetLimits limits, TransferEvents* events = nullptr);

    // Why the last GET failed, in words for the operator (Russian); empty after a success.
    const QString& ErrorText() const { return error_; }

private:
    std::function<bool()> cancelled_;
    QNetworkAccessManager manager_;
    QString error_;
};

} // namespace ornivel
