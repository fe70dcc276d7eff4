#pragma once
// One update check: reads the version file, fetches and checks the signed release manifest,
// asks the operator, downloads the new executable and accepts it only when it matches the
// manifest. A QThread of its own (run() is the check); it reaches the operator only through
// UpdateUi calls posted to uiContext's (the UI) thread and through the shared progress state.
// Created and started by UpdateController, which it frees itself from when it ends.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

#include "selfupdate/HttpGet.h"
#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/UpdateProgress.h"
#include "selfupdate/UpdateSettings.h"

namespace ornivel {

class UpdateUi;

// Who started the check: the operator's "Проверить обновление" hears every outcome, the check
// at start-up speaks only once it has something to offer.
enum class UpdateCheckKind { Automatic, Manual };

class Updater : public QThread, private TransferEvents {
    Q_OBJECT
public:
    // ui is used on uiContext's thread only and must live as long as uiContext.
    Updater(UpdateCheckKind kind, UpdateSettings settings, QString executablePath,
            std::shared_ptr<UpdateProgress> progress, UpdateUi& ui, QObject* uiContext);

    // Bounds of the small files read into memory and of every GET's time.
    static constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
    static constexpr qint64 kMaxSignatureFileBytes = 1024;
    static constexpr int kSmallFileDeadlineMs = 60 * 1000;
    static constexpr int kDownloadDeadlineMs = 30 * 60 * 1000;

protected:
    void run() override;

private:
    // What the server offers.
    struct Offer {
        enum { Newer, Latest, Unusable } outcome = Unusable;
        QString reason; // Unusable: why, for the operator
        ReleaseManifest manifest;
        QByteArray manifestText;
    };

    void TransferStarted(std::int64_t total) override;
    void TransferProgress(std::int64_t received) override;
    void TransferEnded() override;

    Offer FindNewerRelease(HttpGet& http, const QByteArray& publicKey);
    // False (nothing left beside the executable) unless the checked download is in place.
    bool Download(HttpGet& http, const Offer& offer);
    // Blocks this thread until the UI thread answered; No when the check is being cancelled.
    bool AskOnUiThread(const QString& title, const QString& text);
    void ShowMessageOnUiThread(const QString& text);
    // A message only the operator's own check shows.
    void Answer(const QString& text);

    const UpdateCheckKind kind_;
    const UpdateSettings settings_;
    const QString executablePath_;
    const std::shared_ptr<UpdateProgress> progress_;
    UpdateUi& ui_;
    QObject* const uiContext_;
};

} // namespace ornivel
