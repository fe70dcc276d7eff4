#include "link/UiHandOver.h"

#include <QMetaObject>
#include <QThread>

namespace ornivel {

std::shared_ptr<UiHandOver> UiHandOver::Create(QObject* context) {
    std::shared_ptr<UiHandOver> handOver(new UiHandOver(context));
    QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr<UiHandOver>(handOver)] {
        if (const std::shared_ptr<UiHandOver> h = weak.lock())
            h->Close();
    });
    return handOver;
}

bool UiHandOver::Run(const std::function<void()>& step) {
    std::unique_lock lock(mutex_);
    if (!context_)
        return false;
    if (context_->thread() == QThread::currentThread()) {
        lock.unlock();
        step();
        return true;
    }
    const auto pending = std::make_shared<Pending>();
    // Posting under the lock: the context cannot be destroyed meanwhile, since its destruction
    // closes the hand-over under the same lock. The posted call touches step only while this
    // thread waits for it (Waiting -> Running under the lock).
    const bool posted = QMetaObject::invokeMethod(
        context_, [self = shared_from_this(), pending, &step] { self->Execute(*pending, step); },
        Qt::QueuedConnection);
    if (!posted)
        return false;
    changed_.wait(lock, [&] {
        return pending->state == StepState::Done ||
               (!context_ && pending->state == StepState::Waiting);
    });
    if (pending->state == StepState::Done)
        return true;
    pending->state = StepState::Dropped;
    return false;
}

void UiHandOver::Execute(Pending& pending, const std::function<void()>& step) {
    {
        std::lock_guard lock(mutex_);
        if (!context_ || pending.state != StepState::Waiting)
            return;
        pending.state = StepState::Running;
    }
    step();
    {
        std::lock_guard lock(mutex_);
        pending.state = StepState::Done;
    }
    changed_.notify_all();
}

void UiHandOver::Close() {
    {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }
    changed_.notify_all();
}

bool UiHandOver::IsClosed() const {
    std::lock_guard lock(mutex_);
    return !context_;
}

} // namespace ornivel
