#pragma once
// Held by the running program from start-up to exit: a shared advisory lock (flock) on the lock
// file beside its executable. The `update` program waits until it can lock that file
// exclusively, that is until every running copy of the program has ended. The kernel drops the
// lock when the process ends, however it ends. Create it once on the UI thread at start-up.

#include <QString>

namespace ornivel {

// Whether the program's own update may replace the executable: its folder is writable by the
// operator and is not the installed program folder (a portable or per-user copy). A system
// install is updated by the system's packages instead, and holds no running lock.
bool ProgramCanBeReplaced(const QString& executablePath);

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
