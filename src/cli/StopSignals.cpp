/*
 * The constructor installs a handler for both signals and the destructor puts the old ones back;
 * handler and Raised() share one process-wide flag.
 */
#include "cli/StopSignals.h"

#include <atomic>
#include <csignal>

namespace ornivel {
namespace {

std::atomic<bool> gRaised{false};
// A signal handler may touch only lock-free atomics; a lock could be held by the code it
// interrupted.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// One slot per signal, so a nested object would overwrite the handlers saved by the outer one.
struct sigaction gOldInt {};
struct sigaction gOldTerm {};

void OnSignal(int signal) {
    gRaised = true;
    // The next one ends the program as it would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
}

} // namespace

StopSignals::StopSignals() {
    // Before the handlers go in, or a signal arriving at once would be erased.
    gRaised = false;
    struct sigaction stop {};
    stop.sa_handler = OnSignal;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGINT, &stop, &gOldInt);
    ::sigaction(SIGTERM, &stop, &gOldTerm);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &gOldInt, nullptr);
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
}

bool StopSignals::Raised() {
    return gRaised.load();
}

} // namespace ornivel
