#pragma once
// Hands steps from a worker thread to the thread a context object lives on (the UI thread) and
// waits for each to run there, so the worker can read and change windows without touching them.
// The context's thread must keep serving its events while a worker may be waiting: a window
// that waits for the worker runs a local event loop (LinkWorker::StopAndWait), or closes the
// hand-over first. Once closed (by Close or by the context's destruction), no step runs any
// more and a waiting worker is released at once; a step already running finishes first.
// Shared by the window and the worker through std::shared_ptr; Run from any thread, Close from
// any thread.

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace ornivel {

class UiHandOver : public std::enable_shared_from_this<UiHandOver> {
public:
    // Call on the context's thread; the hand-over closes itself when the context is destroyed.
    static std::shared_ptr<UiHandOver> Create(QObject* context);

    // Runs step on the context's thread (in place when called there) and waits until it has run.
    // Returns false, without running it, when the hand-over is closed before the step starts.
    bool Run(const std::function<void()>& step);

    void Close();
    bool IsClosed() const;

private:
    enum class StepState { Waiting, Running, Done, Dropped };
    struct Pending {
        StepState state = StepState::Waiting;
    };

    explicit UiHandOver(QObject* context)
        : context_(context) {}
    void Execute(Pending& pending, const std::function<void()>& step);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QObject* context_; // null once closed
};

} // namespace ornivel
