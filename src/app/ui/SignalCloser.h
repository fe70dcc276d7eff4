#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) into the
// program's normal close on the UI thread: the handler only writes one byte to a pipe, and a
// socket notifier on the pipe's other end emits Requested in the event loop. One at a time per
// process; where the system has no such signals it does nothing. UI thread only.

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace ornivel {

class SignalCloser : public QObject {
    Q_OBJECT
public:
    explicit SignalCloser(QObject* parent = nullptr);
    ~SignalCloser() override; // puts the previous handlers back

    // Each request closes window as its close button does, after refusing any modal dialog
    // that stands in the way.
    void CloseOnRequest(QWidget* window);

    // Whether the handlers are in place.
    bool IsActive() const { return notifier_ != nullptr; }

Q_SIGNALS:
    // A close signal arrived (emitted once per arrival, in the event loop).
    void Requested(int signalNumber);

private:
    void Drain();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ornivel
