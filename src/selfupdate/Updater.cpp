#include "selfupdate/Updater.h"

#include <chrono>
#include <future>
#include <stdexcept>

#include <QBuffer>

#include "selfupdate/ExclusiveFile.h"
#include "selfupdate/ProgramVersion.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdatePaths.h"
#include "selfupdate/UpdateUi.h"
#include "selfupdate/VersionFile.h"

namespace ornivel {
namespace {

bool FileIsSigned(QFile& file, const QByteArray& signature, const QByteArray& publicKey) {
    if (!file.flush())
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return VerifyDetached({}, signature, publicKey);
    uchar* bytes = file.map(0, size);
    if (!bytes)
        return false;
    const bool valid = VerifyDetached(QByteArrayView(bytes, size), signature, publicKey);
    file.unmap(bytes);
    return valid;
}

} // namespace

Updater::Updater(UpdateSettings settings, QString executablePath,
                 std::shared_ptr<UpdateProgress> progress, UpdateUi& ui, QObject* uiContext)
    : settings_(std::move(settings))
    , executablePath_(std::move(executablePath))
    , progress_(std::move(progress))
    , ui_(ui)
    , uiContext_(uiContext) {}

void Updater::run() {
    HttpGet http([this] { return isInterruptionRequested(); });
    if (!ServerHasNewerVersion(http))
        return;
    if (!AskOnUiThread(QString::fromUtf16(kUpdateTitle), QString::fromUtf16(kNewVersionQuestion)))
        return;
    bool done = false;
    try {
        done = Download(http);
    } catch (const std::exception&) {
        // Reported below like any other failed download; the file closes with its owner.
    }
    if (!done && !isInterruptionRequested())
        ShowMessageOnUiThread(QString::fromUtf16(kUpdateFailedMessage));
}

bool Updater::ServerHasNewerVersion(HttpGet& http) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!http.Get(UpdateFileUrl(settings_.baseUrl, kVersionFilePath), buffer, nullptr,
                  kMaxVersionFileBytes))
        return false;
    const std::optional<int> version = ParseVersionFile(buffer.data());
    return version && ProgramVersion < *version;
}

bool Updater::Download(HttpGet& http) {
    ExclusiveFile file;
    if (!file.Open(DownloadFilePath(executablePath_)))
        return false;
    // Cleared only once the file is ours: a check that cannot open it leaves another's result.
    progress_->UpdateReady = false;
    if (!http.Get(UpdateFileUrl(settings_.baseUrl, kExecutableFilePath), file.File(), this)) {
        file.Remove();
        return false;
    }
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    const std::optional<QByteArray> key = DecodeKey(settings_.publicKey, kPublicKeyBytes);
    const bool authentic = key &&
                           http.Get(UpdateFileUrl(settings_.baseUrl, kSignatureFilePath), signature,
                                    nullptr, kMaxSignatureFileBytes) &&
                           FileIsSigned(file.File(), signature.data(), *key);
    if (!authentic || isInterruptionRequested()) {
        file.Remove();
        return false;
    }
    progress_->UpdateReady = true;
    file.Close();
    return true;
}

void Updater::TransferStarted(std::int64_t total) {
    progress_->total = total;
    progress_->received = 0;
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
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> future = answer->get_future();
    UpdateUi* ui = &ui_;
    QMetaObject::invokeMethod(
        uiContext_, [ui, answer, title, text] { answer->set_value(ui->AskYesNo(title, text)); },
        Qt::QueuedConnection);
    using namespace std::chrono_literals;
    while (future.wait_for(50ms) != std::future_status::ready)
        if (isInterruptionRequested())
            return false;
    try {
        return future.get();
    } catch (const std::future_error&) {
        return false; // the UI went away before it asked
    }
}

void Updater::ShowMessageOnUiThread(const QString& text) {
    UpdateUi* ui = &ui_;
    QMetaObject::invokeMethod(
        uiContext_, [ui, text] { ui->ShowMessage(text); }, Qt::QueuedConnection);
}

} // namespace ornivel
