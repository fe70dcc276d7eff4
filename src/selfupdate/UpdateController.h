#pragma once
// The update as the main window runs it, on the UI thread: StartUpdateCheck starts a check on
// its own thread and the 100 ms timer TimerProgress, which runs until the checks have ended;
// TimerProgressTimer shows the download's progress window and, once a signed download is in
// place, asks whether to apply it now: once for each download, so a later check (whose own
// question may be open) never asks it again for a download already answered "later". At its
// construction, at start-up, the controller removes a manifest a killed swap left behind.
// The shell owns the controller; ui must outlive it. Destroying the controller cancels the
// checks still running and waits for them (a download under way is aborted and deleted).

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "selfupdate/UpdateProgress.h"
#include "selfupdate/Updater.h"

namespace ornivel {

class UpdateUi;

class UpdateController : public QObject {
    Q_OBJECT
public:
    // executablePath: the running executable (the download goes beside it);
    // settingsPath: the settings file holding the section "Update".
    UpdateController(UpdateUi& ui, QString executablePath, QString settingsPath,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    // Starts another check even while one runs; reads the settings file. A Manual check (the
    // operator's command) reports every outcome; an Automatic one (at start-up) stays silent
    // until it has an update to offer.
    void StartUpdateCheck(UpdateCheckKind kind);
    // One tick of TimerProgress; public so the shell and tests may drive it.
    void TimerProgressTimer();

    bool UpdateReady() const { return progress_->UpdateReady; }
    bool UpdateDownloading() const { return progress_->UpdateDownloading; }
    bool IsTimerProgressActive() const { return TimerProgress_.isActive(); }

Q_SIGNALS:
    // A check's thread has ended (after its last message was posted).
    void CheckFinished();

private:
    UpdateUi& ui_;
    const QString executablePath_;
    const QString settingsPath_;
    const std::shared_ptr<UpdateProgress> progress_ = std::make_shared<UpdateProgress>();
    QTimer TimerProgress_;
    int runningChecks_ = 0;
    int downloadsAsked_ = 0; // of progress_->downloadsReady
};

} // namespace ornivel
