/*
 * Resolves a host name on a detached thread while the caller waits in short slices for the answer,
 * its stop or its deadline. LookUpHost settles literal addresses and unusable names itself, then
 * takes a place in a process-wide count and starts the thread, which runs the resolver and fills a
 * shared Lookup under its mutex. The place is given back when the resolver returns, not when the
 * caller leaves.
 */
#include "link/HostLookup.h"

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

#include "link/LinkTransport.h"

namespace ornivel {
namespace {

std::atomic<int> lookupsUnderWay{0};

// What the lookup's thread and its caller share; the thread keeps it alive after the caller
// has gone.
struct Lookup {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    QList<QHostAddress> addresses;
    QString error;
};

} // namespace

QList<QHostAddress> SystemResolve(const QByteArray& asciiName, QString& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With no socket type set, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(asciiName.constData(), nullptr, &hints, &found);
    if (status != 0) {
        error = QString::fromLocal8Bit(::gai_strerror(status));
        return {};
    }
    QList<QHostAddress> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const QHostAddress address(a->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

HostLookupResult LookUpHost(const QString& host, const QDeadlineTimer& deadline,
                            const std::function<bool()>& stopped, const HostResolver& resolve) {
    if (QHostAddress literal; literal.setAddress(host))
        return {HostLookupOutcome::Found, {literal}, {}};
    const QByteArray name = QUrl::toAce(host);
    // The resolver reads a C string, which ends at the first null: "a\0b" would be looked up as
    // "a".
    if (name.isEmpty() || name.contains('\0'))
        return {HostLookupOutcome::NotFound, {}, QStringLiteral("not a host name")};

    // Counted first and checked after, so two callers cannot both take the last place: a previous
    // count of 255 is admitted, 256 is refused and taken back.
    if (lookupsUnderWay.fetch_add(1) >= kMaxLookupsUnderWay) {
        lookupsUnderWay.fetch_sub(1);
        return {HostLookupOutcome::TooMany, {}, QStringLiteral("too many lookups under way")};
    }
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, name, resolve] {
            QString error;
            // Runs without the mutex, so the caller can go on checking its stop and deadline.
            QList<QHostAddress> addresses = resolve(name, error);
            {
                const std::lock_guard guard(lookup->mutex);
                lookup->addresses = std::move(addresses);
                lookup->error = std::move(error);
                lookup->done = true;
            }
            lookup->answered.notify_all();
            lookupsUnderWay.fetch_sub(1);
        }).detach();
    } catch (const std::system_error& e) {
        // No thread started, so the place is given back here.
        lookupsUnderWay.fetch_sub(1);
        return {HostLookupOutcome::NotFound, {}, QString::fromLocal8Bit(e.what())};
    }

    std::unique_lock lock(lookup->mutex);
    for (;;) {
        // Looked at before the stop and the deadline, so an answer already there wins over both.
        if (lookup->done) {
            if (lookup->addresses.isEmpty())
                return {HostLookupOutcome::NotFound, {}, lookup->error};
            return {HostLookupOutcome::Found, lookup->addresses, {}};
        }
        if (stopped())
            return {HostLookupOutcome::Stopped, {}, StoppedText()};
        if (deadline.hasExpired())
            return {HostLookupOutcome::Deadline, {}, QStringLiteral("no answer in time")};
        // Nothing signals a stop to this condition, so the wait is cut into slices.
        lookup->answered.wait_for(lock, std::chrono::milliseconds(WaitSliceMs(deadline)));
    }
}

} // namespace ornivel
