#pragma once
// The link worker LinkWorker: the channel of section "Param1" plus the worker loop that runs one
// pass of the request dispatcher after another, with a pause of PassPause after each, until it
// is asked to stop. The UI thread creates it, starts it with Start and, before the window its
// passes read from goes, stops it with StopAndWait, which keeps serving the UI thread's events
// (and so the passes' hand-overs) while it waits for the pass under way. The owner deletes the
// object after that.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "link/LinkChannel.h"

namespace ornivel {

class LinkWorker : public LinkChannel {
public:
    static constexpr unsigned kSection = 1;
    static constexpr std::chrono::milliseconds kPassPause{100};

    explicit LinkWorker(const QString& settingsPath, LinkBackends backends = DefaultLinkBackends(),
                        QObject* parent = nullptr);
    // Stops the loop and waits for it (without serving events: stop it with StopAndWait first).
    ~LinkWorker() override;

    // Before Start: how long the loop rests after each pass.
    void SetPassPause(std::chrono::milliseconds pause) { passPause_ = pause; }

    // Sets the pass and only then starts the thread. Call once.
    void Start(std::function<void()> pass);
    // Any thread: the loop ends after the pass under way (the pause after it is cut short), and
    // the transfer under way ends within about LinkTransport::kStopSlice, as a failure.
    // QThread's finished signal tells when it has ended.
    void RequestStop();
    // UI thread: RequestStop, then a local event loop until the thread has ended.
    void StopAndWait();

protected:
    void run() override;

private:
    std::function<void()> pass_;
    std::chrono::milliseconds passPause_ = kPassPause;
    std::mutex pauseMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> ended_{false};
};

} // namespace ornivel
