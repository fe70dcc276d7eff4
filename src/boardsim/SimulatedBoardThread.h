#pragma once
// A simulated board running on a thread of its own, so that blocking link code (a test, a
// benchmark) can talk to it from the calling thread. Collects the board's report lines; any
// thread may wait for them.

#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "boardsim/SimulatedBoard.h"

namespace ornivel {

class SimulatedBoardThread {
public:
    enum class Mode { Tcp, Pty };
    // Listens on a free loopback port, or creates a pseudo-terminal.
    explicit SimulatedBoardThread(Mode mode, BoardMisbehaviour misbehaviour = {});
    ~SimulatedBoardThread();

    quint16 Port() const { return port_; }
    QString PtyPath() const { return ptyPath_; }

    // The next report line that starts with prefix, dropping the lines before it; empty when
    // none came within the time-out.
    QString WaitForLine(const QString& prefix,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QByteArray StoredBody(int address);

private:
    QThread thread_;
    SimulatedBoard* board_ = nullptr;
    quint16 port_ = 0;
    QString ptyPath_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList lines_; // not yet looked at by WaitForLine
};

} // namespace ornivel
