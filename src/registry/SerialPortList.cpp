#include "registry/SerialPortList.h"

#include <QSerialPortInfo>

namespace ornivel {

QList<SerialPortEntry> SystemSerialPorts::Ports() const {
    QList<SerialPortEntry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString id =
            info.serialNumber().isEmpty() ? info.systemLocation() : info.serialNumber();
        out.append({id, info.portName()});
    }
    return out;
}

} // namespace ornivel
