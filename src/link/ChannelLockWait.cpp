/*
 * Polls for a lock from a timer: Run makes the first try itself, and after a failed one each
 * timeout calls TryRun again until the job runs or Cancel empties it.
 */
#include "link/ChannelLockWait.h"

#include <utility>

#include "link/LinkChannel.h"

namespace ornivel {

ChannelLockWait::ChannelLockWait(LinkChannel& channel, QObject* parent)
    : QObject(parent)
    , channel_(channel) {
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { TryRun(); });
}

void ChannelLockWait::Run(Job job) {
    Cancel();
    job_ = std::move(job);
    if (!TryRun()) {
        timer_.start();
        Q_EMIT Busy();
    }
}

void ChannelLockWait::Cancel() {
    timer_.stop();
    job_ = nullptr;
}

bool ChannelLockWait::TryRun() {
    if (!job_)
        return false;
    {
        const std::unique_lock<std::mutex> held = channel_.TryLock();
        if (!held.owns_lock())
            return false;
        timer_.stop();
        // Moved out of job_ first, so a Cancel from inside the job cannot destroy the function
        // while it runs.
        const Job job = std::exchange(job_, nullptr);
        job(held);
    }
    Q_EMIT Done();
    return true;
}

} // namespace ornivel
