#include "link/LinkWorker.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace ornivel {

LinkWorker::LinkWorker(const QString& settingsPath, LinkBackends backends)
    : channel_(kSection, settingsPath, std::move(backends)) {}

LinkWorker::LinkWorker(const LinkSettings& settings, LinkBackends backends)
    : channel_(kSection, settings, std::move(backends)) {}

LinkWorker::~LinkWorker() {
    // The thread reaches the queue, the mutex and the channel through this object, so it must have
    // ended before the members are destroyed.
    RequestStop();
    Wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void LinkWorker::Start() {
    if (thread_)
        return;
    thread_.reset(QThread::create([this] { Run(); }));
    thread_->start();
}

bool LinkWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // The job under way has already left jobs_, so 64 may wait beside it.
        if (stopping_ || jobs_.size() >= kMaxQueuedJobs)
            return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void LinkWorker::RequestStop() {
    channel_.AbortTransfers();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    // dropped goes here, outside the lock: a job's captures may take their time to go.
}

bool LinkWorker::StopAndWait() {
    RequestStop();
    if (!thread_)
        return true;
    QEventLoop loop;
    QObject::connect(thread_.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kStopBound, &loop, &QEventLoop::quit);
    // finished comes after the thread's function has returned: connected first, it cannot be
    // missed while isFinished() is still false.
    if (!thread_->isFinished())
        loop.exec();
    // Read before the unbounded wait below, after which it would be true in every case: a thread
    // that needs 1.5 s gives false, though it has ended on return.
    const bool ended = thread_->isFinished();
    Wait(QDeadlineTimer(QDeadlineTimer::Forever));
    return ended;
}

bool LinkWorker::IsRunning() const {
    return thread_ && thread_->isRunning();
}

bool LinkWorker::IsFinished() const {
    return thread_ && thread_->isFinished();
}

bool LinkWorker::Wait(QDeadlineTimer deadline) {
    return !thread_ || thread_->wait(deadline);
}

void LinkWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so a job may itself call Post.
        job();
    }
}

} // namespace ornivel
