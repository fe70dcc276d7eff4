/*
 * Carries out one update check on its own thread: find a newer signed release, ask the operator,
 * download it, check it against the manifest and put it in place. FindNewerRelease fills an Offer,
 * which run turns into an answer or a question and Download then uses. Progress goes out through
 * the atomics of progress_, and windows are reached by calls queued to the UI thread. Interruption
 * is polled throughout, since the controller's destructor waits for this thread.
 */
#include "selfupdate/Updater.h"

#include <QBuffer>

#include <chrono>
#include <future>
#include <stdexcept>

#include "selfupdate/DownloadStore.h"
#include "selfupdate/ProgramVersion.h"
#include "selfupdate/RunningLock.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdateUi.h"
#include "selfupdate/VersionFile.h"

namespace ornivel {

Updater::Updater(UpdateCheckKind kind, UpdateSettings settings, QString executablePath,
                 std::shared_ptr<UpdateProgress> progress, UpdateUi& ui, QObject* uiContext)
    : kind_(kind)
    , settings_(std::move(settings))
    , executablePath_(std::move(executablePath))
    , progress_(std::move(progress))
    , ui_(ui)
    , uiContext_(uiContext) {}

void Updater::run() {
    // The local conditions come first, so a system install or a bad key is answered without
    // touching the network.
    if (!ProgramCanBeReplaced(executablePath_))
        return Answer(QString::fromUtf16(kSystemInstallMessage));
    const std::optional<QByteArray> key = DecodeKey(settings_.publicKey, kPublicKeyBytes);
    if (!key)
        return Answer(QString::fromUtf16(kBadKeyMessage));
    HttpGet http([this] { return isInterruptionRequested(); });
    const Offer offer = FindNewerRelease(http, *key);
    // A cancelled fetch also comes back as a failed offer; this keeps it from being reported as a
    // server fault.
    if (isInterruptionRequested())
        return;
    if (offer.outcome == Offer::Latest)
        return Answer(QString::fromUtf16(kLatestVersionMessage));
    if (offer.outcome == Offer::Unusable)
        return Answer(QString::fromUtf16(kServerUnavailablePrefix) + offer.reason);
    if (!AskOnUiThread(QString::fromUtf16(kUpdateTitle), QString::fromUtf16(kNewVersionQuestion)))
        return;
    bool done = false;
    try {
        done = Download(http, offer);
    } catch (const std::exception&) {
        // Reported below like any other failed download; the files go with their owner.
    }
    // Shown for an Automatic check too, unlike what goes through Answer: the operator has agreed
    // to the update by now and expects a result.
    if (!done && !isInterruptionRequested())
        ShowMessageOnUiThread(QString::fromUtf16(kUpdateFailedMessage));
}

// Goes from the small version file to the signed manifest. Failures leave the outcome at its
// initial value and put the cause in reason. If ProgramVersion were 108, a version file saying 110
// over a signed manifest for 108 would end as Latest.
Updater::Offer Updater::FindNewerRelease(HttpGet& http, const QByteArray& publicKey) {
    Offer offer;
    const auto fetch = [&](const char* path, qint64 maxBytes, QBuffer& into) {
        into.open(QIODevice::WriteOnly);
        if (http.Get(UpdateFileUrl(settings_.baseUrl, path), into,
                     {maxBytes, kSmallFileDeadlineMs}))
            return true;
        offer.reason = http.ErrorText();
        return false;
    };
    QBuffer versionFile;
    if (!fetch(kVersionFilePath, kMaxVersionFileBytes, versionFile))
        return offer;
    const std::optional<int> version = ParseVersionFile(versionFile.data());
    if (!version) {
        offer.reason = QStringLiteral("файл версии не содержит номера версии");
        return offer;
    }
    if (*version <= ProgramVersion) {
        offer.outcome = Offer::Latest;
        return offer;
    }
    QBuffer manifestFile, signatureFile;
    if (!fetch(kManifestFilePath, kMaxManifestBytes, manifestFile) ||
        !fetch(kManifestSignaturePath, kMaxSignatureFileBytes, signatureFile))
        return offer;
    // Checked over the bytes as received and before parsing, so ParseManifest sees only text
    // signed with the key. The signature file must hold the raw 64 bytes; any other length fails.
    if (!VerifyDetached(manifestFile.data(), signatureFile.data(), publicKey)) {
        offer.reason = QStringLiteral("описание выпуска не подписано ключом производителя");
        return offer;
    }
    const std::optional<ReleaseManifest> manifest = ParseManifest(manifestFile.data());
    if (!manifest) {
        offer.reason = QStringLiteral("описание выпуска повреждено");
        return offer;
    }
    // A good signature does not say the release fits this program: one for another product or
    // platform can carry it as well.
    if (manifest->product != QLatin1String(kProductName) || manifest->platform != ThisPlatform()) {
        offer.reason = QStringLiteral("выпуск предназначен для %1 на %2")
                           .arg(manifest->product, manifest->platform);
        return offer;
    }
    // The signed number decides: a version file that promises more cannot bring back an old
    // release.
    offer.outcome = manifest->version > ProgramVersion ? Offer::Newer : Offer::Latest;
    offer.manifest = *manifest;
    // The verified bytes themselves, which Download hands to Commit.
    offer.manifestText = manifestFile.data();
    return offer;
}

bool Updater::Download(HttpGet& http, const Offer& offer) {
    // Cleared before the download file is made: whatever happens next, only this check's
    // checked download makes the update ready again.
    progress_->UpdateReady = false;
    DownloadStore store(executablePath_);
    if (!store.Begin())
        return false;
    // The signed size serves as the byte limit, and this object receives the Transfer calls that
    // feed the progress window.
    if (!http.Get(UpdateFileUrl(settings_.baseUrl, kExecutableFilePath), store.Part(),
                  {offer.manifest.size, kDownloadDeadlineMs}, this))
        return false;
    // The order counts: a cancelled or mismatching download must return before Commit puts it in
    // place.
    if (isInterruptionRequested() || !store.PartMatches(offer.manifest) ||
        !store.Commit(offer.manifestText))
        return false;
    // The higher count is what makes the controller ask about this download, even if an earlier
    // one was declined.
    ++progress_->downloadsReady;
    progress_->UpdateReady = true;
    return true;
}

void Updater::TransferStarted(std::int64_t total) {
    progress_->total = total;
    progress_->received = 0;
    // Set after the counts, so a timer tick that sees it does not show the previous download's
    // numbers.
    progress_->UpdateDownloading = true;
    progress_->UpdateReady = false;
}

void Updater::TransferProgress(std::int64_t received) {
    progress_->received = received;
}

void Updater::TransferEnded() {
    progress_->UpdateDownloading = false;
}

bool Updater::AskOnUiThread(const QString& title, const QString& text) {
    // Shared with the queued call, which may still run after an interruption has ended this
    // function.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> future = answer->get_future();
    // The lambdas capture this pointer rather than the Updater, which may be gone when they run.
    UpdateUi* ui = &ui_;
    QMetaObject::invokeMethod(
        uiContext_, [ui, answer, title, text] { answer->set_value(ui->AskYesNo(title, text)); },
        Qt::QueuedConnection);
    using namespace std::chrono_literals;
    // Waiting without a time limit would deadlock at shutdown: the controller's destructor blocks
    // the UI thread until this thread ends, so the question could not run. Polling notices the
    // interruption within about 50 ms and counts as "No".
    while (future.wait_for(50ms) != std::future_status::ready)
        if (isInterruptionRequested())
            return false;
    try {
        return future.get();
    } catch (const std::future_error&) {
        return false; // the UI went away before it asked
    }
}

// Posts the message and returns at once; the check does not wait for the box to be closed.
void Updater::ShowMessageOnUiThread(const QString& text) {
    UpdateUi* ui = &ui_;
    QMetaObject::invokeMethod(
        uiContext_, [ui, text] { ui->ShowMessage(text); }, Qt::QueuedConnection);
}

void Updater::Answer(const QString& text) {
    if (kind_ == UpdateCheckKind::Manual && !isInterruptionRequested())
        ShowMessageOnUiThread(text);
}

} // namespace ornivel
