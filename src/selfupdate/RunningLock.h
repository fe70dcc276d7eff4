#pragma once
// Held by the running program from start-up to exit: a shared advisory lock (flock) on the lock
// file beside its executable. The `update` program waits until it can lock that file
// exclusively, that is until every running copy of the program has ended. The kernel drops the
// lock when the process ends, however it ends. Create it once on the UI thread at start-up.

#include <QString>

namespace ornivel {

class RunningLock {
public:
    explicit RunningLock(const QString& executablePath);
    ~RunningLock();
    RunningLock(const RunningLock&) = delete;
    RunningLock& operator=(const RunningLock&) = delete;

    // False when the lock file could not be created (a read-only folder) or is held
    // exclusively; the program then runs without the lock.
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace ornivel
