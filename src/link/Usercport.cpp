/*
 * Runs the caller's pass again and again on a worker thread, pausing passPause_ between passes,
 * until a stop is requested. A stop calls AbortTransfers for the pass under way and cuts the pause
 * short.
 */
#include "link/Usercport.h"

#include <QEventLoop>

namespace ornivel {

thUser::thUser(const QString& settingsPath, LinkBackends backends, QObject* parent)
    : th(kSection, settingsPath, std::move(backends), parent) {}

thUser::~thUser() {
    RequestStop();
    wait();
}

void thUser::Start(std::function<void()> pass) {
    pass_ = std::move(pass);
    start();
}

void thUser::RequestStop() {
    requestInterruption();
    AbortTransfers();
    {
        // Set under the mutex the pause waits with, so the notification cannot slip between its
        // check of stopping_ and its sleep.
        std::lock_guard lock(pauseMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

void thUser::StopAndWait() {
    RequestStop();
    QEventLoop loop;
    connect(this, &QThread::finished, &loop, &QEventLoop::quit);
    // finished comes after run() has returned, so while ended_ is false it is still to come.
    if (isRunning() && !ended_)
        loop.exec();
    wait();
}

void thUser::run() {
    while (!isInterruptionRequested()) {
        pass_();
        std::unique_lock lock(pauseMutex_);
        wake_.wait_for(lock, passPause_, [this] { return stopping_; });
    }
    ended_ = true;
}

} // namespace ornivel
