/*
 * Runs update checks for the main window. StartUpdateCheck puts an Updater on its own thread; that
 * thread writes the shared progress_, and a timer on the UI thread reads it to drive the progress
 * window and the question about applying the download. The counters belong to the UI thread alone,
 * so they need no lock.
 */
#include "selfupdate/UpdateController.h"

#include "profile/ProfileFile.h"
#include "selfupdate/DownloadStore.h"
#include "selfupdate/UpdateUi.h"

namespace ornivel {

UpdateController::UpdateController(UpdateUi& ui, QString executablePath, QString settingsPath,
                                   QObject* parent)
    : QObject(parent)
    , ui_(ui)
    , executablePath_(std::move(executablePath))
    , settingsPath_(std::move(settingsPath)) {
    TimerProgress_.setInterval(100);
    connect(&TimerProgress_, &QTimer::timeout, this, &UpdateController::TimerProgressTimer);
    RemoveStrayManifest(executablePath_);
}

UpdateController::~UpdateController() {
    // Updaters are found as direct children. All are asked to stop before the first wait, so they
    // wind down side by side; a QThread must not be destroyed while it runs.
    const QList<Updater*> running = findChildren<Updater*>(Qt::FindDirectChildrenOnly);
    for (Updater* updater : running)
        updater->requestInterruption();
    for (Updater* updater : running)
        updater->wait();
}

void UpdateController::StartUpdateCheck(UpdateCheckKind kind) {
    TimerProgress_.start();
    auto* updater = new Updater(kind, LoadUpdateSettings(ProfileFile(settingsPath_)),
                                executablePath_, progress_, ui_, this);
    updater->setParent(this);
    ++runningChecks_;
    // With this as context the lambda runs on the UI thread. It is connected before CheckFinished,
    // so listeners to that signal find the count already lowered.
    connect(updater, &QThread::finished, this, [this] { --runningChecks_; });
    connect(updater, &QThread::finished, this, &UpdateController::CheckFinished);
    connect(updater, &QThread::finished, updater, &QObject::deleteLater);
    updater->start();
}

void UpdateController::TimerProgressTimer() {
    if (progress_->UpdateDownloading) {
        if (!ui_.IsProgressVisible())
            ui_.ShowProgress(QString::fromUtf16(kUpdateTitle));
        const ProgressView view = MakeProgressView(progress_->total, progress_->received);
        ui_.SetProgress(view.maximum, view.position, view.label);
    } else if (ui_.IsProgressVisible()) {
        ui_.CloseProgress();
    }
    // Noted before asking: the question's own event loop runs this timer on.
    const int ready = progress_->downloadsReady;
    // After the first download 1 > 0 asks; a "No" leaves 1 > 1 false on later ticks, until a
    // second download makes it 2 > 1.
    if (progress_->UpdateReady && ready > downloadsAsked_) {
        downloadsAsked_ = ready;
        if (ui_.AskYesNo(QString::fromUtf16(kUpdateTitle), QString::fromUtf16(kApplyQuestion)))
            ui_.CloseMainWindow();
    }
    if (runningChecks_ == 0 && !progress_->UpdateDownloading)
        TimerProgress_.stop();
}

} // namespace ornivel
