#pragma once
// An advisory lock (flock) on a lock file beside the files it guards, held from construction to
// destruction: what makes a change to a shared file, or to a set of files, one transaction
// among several programs. Writers lock exclusively, readers shared. Any thread; one owner.

#include <QString>

#include <chrono>
#include <stdexcept>

namespace ornivel {

// The lock could not be had: why, without naming the files it guards.
class FileLockError : public std::runtime_error {
public:
    explicit FileLockError(const QString& reason);
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};

class FileLock {
public:
    // Waits up to wait for the lock, else throws FileLockError. A reader goes without a lock
    // where there can be nothing to guard (no folder) or where it may not create the lock file
    // and none exists (a writer's rename is atomic all the same).
    FileLock(const QString& lockPath, bool exclusive, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace ornivel
