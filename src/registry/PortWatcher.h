#pragma once
// Notices serial ports that appear while the program runs, and ages the status-bar message.
// The main window calls Tick once a second with the system's list; the watcher announces each
// new port through the status sink and takes the message down fifteen ticks after it went up.
// Ports present at the first tick are never announced; a list that shrinks or changes without
// growing announces nothing. UI thread only.

#include <QString>
#include <QStringList>

#include "registry/SerialPortList.h"

namespace ornivel {

// Where the watcher shows its message: status panel 1 and the "Порты" buttons.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetPortButtonsVisible(bool visible) = 0;
};

class PortWatcher {
public:
    explicit PortWatcher(StatusSink& sink)
        : sink_(sink) {}

    void UpdatePortTimer(const QList<SerialPortEntry>& ports);

    // A message put up by someone else starts its fifteen ticks now.
    void RestartStatusAge() { StatusAge = 0; }
    // "Установить" or "Выбрать" took the new port: the message and the buttons go.
    void TakeMessageDown();

    QStringList KnownPorts;
    bool PortsPrimed = false;
    QString NewPort;
    int StatusAge = 15;

private:
    StatusSink& sink_;
};

} // namespace ornivel
