#pragma once
// A simulated board running on a thread of its own, so that a test can drive the blocking link
// channel against it from the test's thread. Collects the board's report lines.

#include "SimulatedBoard.h"

#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace ornivel::test {

class BoardThread {
public:
    enum class Mode { Tcp, Pty };
    explicit BoardThread(Mode mode, BoardMisbehaviour misbehaviour = {});
    ~BoardThread();

    quint16 Port() const { return port_; }
    QString PtyPath() const { return ptyPath_; }

    // Waits until a report line starting with prefix has come (10 s at most, which only a
    // failing test reaches) and returns it; empty when none came.
    QString WaitForLine(const QString& prefix);
    QStringList Lines() const;
    QByteArray StoredBody(int address);

private:
    QThread thread_;
    SimulatedBoard* board_ = nullptr;
    quint16 port_ = 0;
    QString ptyPath_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QStringList lines_;
    qsizetype taken_ = 0; // lines already handed out by WaitForLine
};

} // namespace ornivel::test
