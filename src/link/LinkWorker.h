#pragma once
// The link worker LinkWorker: the link thread, the channel of section "Param1" it owns, and a
// queue of jobs that the thread runs one after another, in the order they were posted. The
// thread sleeps on a condition variable until a job comes or a stop is asked; nothing polls.
//
// The UI thread creates the worker, starts it with Start and, before anything its jobs use
// goes, stops it with StopAndWait, which keeps serving the UI thread's events (and so the hand-
// overs of a job that waits for the window) while the job under way ends. The owner destroys
// the object after that. Post and RequestStop may be called from any thread.
//
// The queue holds at most kMaxQueuedJobs jobs: a job is a dispatcher pass, which serves every
// request raised before it runs, so a pass refused because the queue is full is never missed.

#include <QDeadlineTimer>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "link/LinkChannel.h"

class QThread;

namespace ornivel {

class LinkWorker {
public:
    static constexpr unsigned kSection = 1;
    static constexpr std::size_t kMaxQueuedJobs = 64;
    // How long StopAndWait serves events for the thread to end. Every wait of the channel looks
    // at the stop within LinkTransport::kStopSlice, so the thread ends well within it.
    static constexpr std::chrono::milliseconds kStopBound{1000};

    explicit LinkWorker(const QString& settingsPath, LinkBackends backends = DefaultLinkBackends());
    // The channel with these settings, as read from a document already loaded.
    explicit LinkWorker(const LinkSettings& settings,
                        LinkBackends backends = DefaultLinkBackends());
    // Stops the thread and waits for it (without serving events: stop it with StopAndWait first
    // when a job may wait for the UI thread).
    ~LinkWorker();
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    // The worker's channel; jobs use it on the link thread (under its lock, which the port
    // settings dialog shares).
    LinkChannel& Channel() { return channel_; }

    // Starts the thread; jobs posted before run first. Call once, on the UI thread.
    void Start();
    // Queues job to run on the link thread after the jobs before it. false, and the job is
    // dropped, once a stop was asked or while kMaxQueuedJobs jobs wait.
    bool Post(std::function<void()> job);
    // Any thread: the queued jobs are dropped, the transfer under way ends within about
    // LinkTransport::kStopSlice as a failure, and the thread ends after the job under way.
    void RequestStop();
    // UI thread: RequestStop, then serve the UI thread's events until the thread has ended (at
    // most about kStopBound); then waits for it. True when the thread ended within the bound.
    // At once when it never started; idempotent.
    bool StopAndWait();

    bool IsRunning() const;
    bool IsFinished() const;
    // Waits for the thread to end, without serving events; true when it has ended (or never
    // started).
    bool Wait(QDeadlineTimer deadline);

private:
    void Run();

    LinkChannel channel_;
    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
};

} // namespace ornivel
