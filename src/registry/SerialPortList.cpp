/*
 * Reads the system's serial ports, and wraps such a list in a cache that a folder change marks as
 * stale. The first call to the cache reads the inner list, since it starts stale.
 */
#include "registry/SerialPortList.h"

#include <QSerialPortInfo>

namespace ornivel {

QStringList PortNames(const SerialPortList& list) {
    QStringList names;
    for (const SerialPortEntry& p : list.Ports())
        names << p.portName;
    return names;
}

QList<SerialPortEntry> SystemSerialPorts::Ports() const {
    QList<SerialPortEntry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.append({info.systemLocation(), info.portName()});
    return out;
}

QStringList SystemSerialPorts::DeviceFolders() const {
#ifdef Q_OS_LINUX
    return {QStringLiteral("/dev")};
#else
    return {};
#endif
}

WatchedPortList::WatchedPortList(const SerialPortList& inner)
    : inner_(inner) {
    const QStringList folders = inner.DeviceFolders();
    // addPaths returns the folders it could not watch; even one means a change could go unseen, so
    // caching is off.
    blind_ = folders.isEmpty() || !folders_.addPaths(folders).isEmpty();
    // The watcher is a member and also the context object, so the connection ends with it and the
    // captured this cannot dangle.
    QObject::connect(&folders_, &QFileSystemWatcher::directoryChanged, &folders_,
                     [this] { stale_ = true; });
}

QList<SerialPortEntry> WatchedPortList::Ports() const {
    if (stale_ || blind_) {
        stale_ = false;
        ports_ = inner_.Ports();
    }
    return ports_;
}

} // namespace ornivel
