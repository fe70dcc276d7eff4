#include "link/LinkTransport.h"

#include "link/SerialTransport.h"
#include "link/TcpTransport.h"

#include <QObject>
#include <QThread>

namespace ornivel {

LinkBackends DefaultLinkBackends() {
    return {std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>()};
}

void DisposeOnOwnerThread(QObject* object) {
    if (!object)
        return;
    // A thread that has ended runs no event loop any more, and no notifier either.
    if (object->thread() == QThread::currentThread() || object->thread()->isFinished())
        delete object;
    else
        object->deleteLater();
}

} // namespace ornivel
