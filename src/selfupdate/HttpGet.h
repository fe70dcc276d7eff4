#pragma once
// A blocking HTTP client for one update check: plain GETs of a URL into a byte sink, run on the
// calling thread (it spins a local event loop). Create, use and destroy it on one thread.
// Redirects are followed only when they keep or raise the transport's safety (http to http or
// https, https to https), at most 5 of them; a transfer that stalls for kTransferTimeoutMs fails.

#include <QIODevice>
#include <QNetworkAccessManager>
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

class HttpGet {
public:
    static constexpr int kTransferTimeoutMs = 30000;
    static constexpr int kMaxRedirects = 5;

    // cancelled is polled while a GET waits; when it turns true the GET is aborted and fails.
    explicit HttpGet(std::function<bool()> cancelled);

    // GET url into sink. True only for a 2xx answer received whole, every byte written to the
    // sink. A body longer than maxBytes (when >= 0) fails the GET. events may be null.
    bool Get(const QUrl& url, QIODevice& sink, TransferEvents* events = nullptr,
             qint64 maxBytes = -1);

private:
    std::function<bool()> cancelled_;
    QNetworkAccessManager manager_;
};

} // namespace ornivel
