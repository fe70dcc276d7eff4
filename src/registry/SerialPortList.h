#pragma once
// The system's list of serial ports. Each port has an identifier (the device behind it: its
// serial number, or its system location when it has none) and the port name the link opens.
// An interface, so tests feed their own lists.

#include <QList>
#include <QString>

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
};

// The real list, from the system's serial-port enumeration.
class SystemSerialPorts final : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override;
};

} // namespace ornivel
