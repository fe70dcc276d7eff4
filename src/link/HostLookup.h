#pragma once
// The addresses a board's host name stands for, with a wait the caller bounds. The system's
// resolver blocks for as long as its own time-outs say and cannot be interrupted, so a name is
// looked up on a thread of the lookup's own while the caller waits for its deadline or its stop,
// looking at the stop at least every LinkTransport::kStopSlice. A lookup the caller gave up on
// finishes by itself and keeps nothing of the caller's. A literal address is returned at once,
// with no thread. At most kMaxLookupsUnderWay lookups run at once in the process, so a resolver
// that hangs cannot make threads without end.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace ornivel {

enum class HostLookupOutcome {
    Found,
    NotFound, // the resolver answered with no address (ErrorString says why)
    Deadline, // no answer before the caller's deadline
    Stopped,  // the caller's stop came first
    TooMany,  // kMaxLookupsUnderWay were under way already
};

struct HostLookupResult {
    HostLookupOutcome outcome = HostLookupOutcome::NotFound;
    QList<QHostAddress> addresses; // when Found: in the resolver's order, none twice
    QString error;                 // when not Found
};

// Asks the resolver for the addresses of an ASCII host name; runs on the lookup's own thread.
using HostResolver =
    std::function<QList<QHostAddress>(const QByteArray& asciiName, QString& error)>;

inline constexpr int kMaxLookupsUnderWay = 256;

// The system's resolver (getaddrinfo), for TCP.
QList<QHostAddress> SystemResolve(const QByteArray& asciiName, QString& error);

// stopped is called on the caller's thread only. A name that is not ASCII is looked up in its
// international (ACE) form.
HostLookupResult LookUpHost(const QString& host, const QDeadlineTimer& deadline,
                            const std::function<bool()>& stopped,
                            const HostResolver& resolve = SystemResolve);

} // namespace ornivel
