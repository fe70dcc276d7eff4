#pragma once
// One update check: reads the version file, asks the operator, downloads the new executable into
// the download file and accepts it only with a valid signature. A QThread of its own (run() is
// the check); it reaches the operator only through UpdateUi calls posted to uiContext's (the UI)
// thread and through the shared progress state. Created and started by UpdateController, which
// it frees itself from when it ends.

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

#include "selfupdate/HttpGet.h"
#include "selfupdate/UpdateProgress.h"
#include "selfupdate/UpdateSettings.h"

namespace ornivel {

class UpdateUi;

class Updater : public QThread, private TransferEvents {
    Q_OBJECT
public:
    // ui is used on uiContext's thread only and must live as long as uiContext.
    Updater(UpdateSettings settings, QString executablePath,
            std::shared_ptr<UpdateProgress> progress, UpdateUi& ui, QObject* uiContext);

    // Largest version file and signature file read into memory.
    static constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
    static constexpr qint64 kMaxSignatureFileBytes = 1024;

protected:
    void run() override;

private:
    void TransferStarted(std::int64_t total) override;
    void TransferProgress(std::int64_t received) override;
    void TransferEnded() override;

    bool ServerHasNewerVersion(HttpGet& http);
    // False (the download file deleted, UpdateReady clear) unless a signed file is in place.
    bool Download(HttpGet& http);
    // Blocks this thread until the UI thread answered; No when the check is being cancelled.
    bool AskOnUiThread(const QString& title, const QString& text);
    void ShowMessageOnUiThread(const QString& text);

    const UpdateSettings settings_;
    const QString executablePath_;
    const std::shared_ptr<UpdateProgress> progress_;
    UpdateUi& ui_;
    QObject* const uiContext_;
};

} // namespace ornivel
