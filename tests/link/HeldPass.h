#pragma once
// A link worker pass made inside a test: another thread takes the channel lock and keeps it until
// the test lets it go, checking that nobody changed the channel under it.

#include <future>
#include <thread>

#include "link/LinkChannel.h"

class HeldPass {
public:
    // Returns once the other thread holds the lock.
    explicit HeldPass(ornivel::LinkChannel& channel)
        : worker_([this, &channel] {
            const auto held = channel.Lock();
            const ornivel::LinkSettings before = channel.Settings();
            locked_.set_value();
            release_.get_future().wait();
            untouched_ = channel.Settings() == before;
        }) {
        locked_.get_future().wait();
    }
    ~HeldPass() {
        if (worker_.joinable())
            Release();
    }
    HeldPass(const HeldPass&) = delete;
    HeldPass& operator=(const HeldPass&) = delete;

    // Ends the pass; true when the channel stayed as it was throughout.
    bool Release() {
        release_.set_value();
        worker_.join();
        return untouched_;
    }

private:
    std::promise<void> locked_;
    std::promise<void> release_;
    bool untouched_ = false;
    std::thread worker_;
};
