#include "link/LinkWorker.h"

#include <QEventLoop>

namespace ornivel {

LinkWorker::LinkWorker(const QString& settingsPath, LinkBackends backends, QObject* parent)
    : LinkChannel(kSection, settingsPath, std::move(backends), parent) {}

LinkWorker::~LinkWorker() {
    RequestStop();
    wait();
}

void LinkWorker::Start(std::function<void()> pass) {
    pass_ = std::move(pass);
    start();
}

void LinkWorker::RequestStop() {
    requestInterruption();
    AbortTransfers();
    {
        std::lock_guard lock(pauseMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

void LinkWorker::StopAndWait() {
    RequestStop();
    QEventLoop loop;
    connect(this, &QThread::finished, &loop, &QEventLoop::quit);
    // finished comes after run() has returned, so while ended_ is false it is still to come.
    if (isRunning() && !ended_)
        loop.exec();
    wait();
}

void LinkWorker::run() {
    while (!isInterruptionRequested()) {
        pass_();
        std::unique_lock lock(pauseMutex_);
        wake_.wait_for(lock, passPause_, [this] { return stopping_; });
    }
    ended_ = true;
}

} // namespace ornivel
