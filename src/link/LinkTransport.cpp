/*
 * Helpers shared by the link channel and its transports: reading the stop-bit setting, making the
 * real transports, disposing of Qt objects across threads, and slicing waits.
 */
#include "link/LinkTransport.h"

#include <QObject>
#include <QThread>

#include <algorithm>

#include "link/SerialTransport.h"
#include "link/TcpTransport.h"

namespace ornivel {

// The match is exact after trimming: " 1.5 " is accepted, "2.0" is not.
std::optional<StopBits> ParseStopBits(const QString& text) {
    const QString t = text.trimmed();
    if (t == u"1")
        return StopBits::One;
    if (t == u"1.5")
        return StopBits::OneAndHalf;
    if (t == u"2")
        return StopBits::Two;
    return std::nullopt;
}

LinkBackends DefaultLinkBackends() {
    return {std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>()};
}

// With another running thread as owner, the object outlives this call until that thread's event
// loop deletes it.
void DisposeOnOwnerThread(QObject* object) {
    if (!object)
        return;
    // A thread that has ended runs no event loop any more, and no notifier either.
    if (object->thread() == QThread::currentThread() || object->thread()->isFinished())
        delete object;
    else
        object->deleteLater();
}

QString StoppedText() {
    return QStringLiteral("the transfer was stopped");
}

int WaitSliceMs(const QDeadlineTimer& deadline) {
    const qint64 slice = LinkTransport::kStopSlice.count();
    // remainingTime() is -1 for a deadline that never expires, which the clamp would turn into a
    // wait of 0. Otherwise 120 ms left gives 50, and 30 gives 30.
    if (deadline.isForever())
        return int(slice);
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, slice));
}

} // namespace ornivel
