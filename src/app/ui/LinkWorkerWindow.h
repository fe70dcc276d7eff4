#pragma once
// The base of the main window: owns the link worker, to which every raised request posts one
// pass of ProcessRequests. The derived window starts the worker once everything a pass reads
// exists, and stops it last when it closes (the stop keeps serving the window's events, so a
// pass waiting for the window finishes). UI thread only.

#include <QMainWindow>

#include <memory>

namespace ornivel {

class LinkWorker;
struct LinkSettings;

class LinkWorkerWindow : public QMainWindow {
    Q_OBJECT
public:
    // settings: the link's own section "Param1", as the window's start read it.
    explicit LinkWorkerWindow(const LinkSettings& settings, QWidget* parent = nullptr);
    ~LinkWorkerWindow() override;

    LinkWorker& Worker() { return *worker_; }

protected:
    // One pass of the request dispatcher, on the link worker's thread.
    virtual void ProcessRequests() {}
    void StartLinkWorker();
    // Asks the link worker for one more pass; false once it is stopping. A pass refused because
    // the queue is full needs no retry: a pass already queued serves the request.
    bool PostPass();
    // Waits for the pass under way while the window keeps painting; idempotent.
    void StopLinkWorker();

private:
    std::unique_ptr<LinkWorker> worker_;
};

} // namespace ornivel
