#pragma once
// The system's list of serial ports. Each port has an identifier (the device behind it: its
// system location, so two adapters that report one serial number are still two devices) and
// the port name the link opens. An interface, so tests feed their own lists.

#include <QFileSystemWatcher>
#include <QList>
#include <QString>
#include <QStringList>

namespace ornivel {

struct SerialPortEntry {
    QString identifier; // which device: stable while it stays plugged in
    QString portName;   // what the link opens ("ttyUSB0", "COM3")
    friend bool operator==(const SerialPortEntry&, const SerialPortEntry&) = default;
};

class SerialPortList {
public:
    virtual ~SerialPortList() = default;
    // The ports in the order the system lists them; empty when it lists none.
    virtual QList<SerialPortEntry> Ports() const = 0;
    // Folders where a port's device appears or goes when it is plugged in or out; empty when
    // the list can change without any folder changing (then it must be read every time).
    virtual QStringList DeviceFolders() const { return {}; }
};

// The port names of the list, in its order.
QStringList PortNames(const SerialPortList& list);

// The real list, from the system's serial-port enumeration.
class SystemSerialPorts final : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override;
    QStringList DeviceFolders() const override;
};

// A list read again only when one of the inner list's device folders has changed since the
// last reading (or when it has none, or one cannot be watched): enumerating every port costs
// thousands of file reads, a folder's change notice nothing. UI thread only (the change notices
// arrive through the event loop).
class WatchedPortList final : public SerialPortList {
public:
    explicit WatchedPortList(const SerialPortList& inner);
    QList<SerialPortEntry> Ports() const override;
    QStringList DeviceFolders() const override { return inner_.DeviceFolders(); }

private:
    const SerialPortList& inner_;
    QFileSystemWatcher folders_;
    bool blind_ = false; // some folder is not watched: read every time
    mutable bool stale_ = true;
    mutable QList<SerialPortEntry> ports_;
};

} // namespace ornivel
