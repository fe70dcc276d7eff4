/*
 * Compares each tick's ports with those of the tick before and drives the status message by a tick
 * counter.
 */
#include "registry/PortWatcher.h"

namespace ornivel {

void PortWatcher::UpdatePortTimer(const QList<SerialPortEntry>& ports) {
    QStringList names;
    for (const SerialPortEntry& p : ports)
        names << p.identifier;
    if (PortsPrimed && names.join(u'\n') != KnownPorts.join(u'\n') &&
        KnownPorts.size() < names.size()) {
        // With several new ports in one tick, the last one stays in NewPort and on the panel.
        for (const SerialPortEntry& p : ports) {
            if (KnownPorts.contains(p.identifier))
                continue;
            NewPort = p.portName;
            sink_.SetStatusText(QStringLiteral("Добавлено: Устройство ") + p.identifier +
                                QStringLiteral(". Порт ") + NewPort + u'.');
            sink_.SetPortButtonsVisible(true);
            StatusAge = 0;
        }
    }
    KnownPorts = names;
    PortsPrimed = true;

    // Age 15 takes the message down once; 16 is the resting value. The initial 15 becomes 16 at
    // the first tick, so nothing is cleared at startup.
    ++StatusAge;
    if (StatusAge == 15)
        TakeMessageDown();
    else if (StatusAge > 15)
        StatusAge = 16;
}

void PortWatcher::TakeMessageDown() {
    sink_.SetPortButtonsVisible(false);
    sink_.SetStatusText(QString());
}

} // namespace ornivel
