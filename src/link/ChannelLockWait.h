#pragma once
// Runs a job on the UI thread once the channel lock is free, without stalling the event loop
// while a worker pass holds it: the lock is tried at once, then every kPollInterval until it is
// taken or the wait is cancelled. The job runs with the lock held, which is released when it
// returns. UI thread only; the channel must outlive the wait.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>

namespace ornivel {

class LinkChannel;

class ChannelLockWait : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(const std::unique_lock<std::mutex>& held)>;
    static constexpr std::chrono::milliseconds kPollInterval{50};

    explicit ChannelLockWait(LinkChannel& channel, QObject* parent = nullptr);

    // Starts waiting for the lock to run job; a wait under way is cancelled first. When the
    // lock is free the job runs before Run returns.
    void Run(Job job);
    // Gives up the wait under way: the job does not run and Done is not emitted.
    void Cancel();
    bool Waiting() const { return timer_.isActive(); }

Q_SIGNALS:
    // The lock was busy at the first try; the job runs later.
    void Busy();
    // The job has run and the lock is released.
    void Done();

private:
    bool TryRun();

    LinkChannel& channel_;
    Job job_;
    QTimer timer_;
};

} // namespace ornivel
