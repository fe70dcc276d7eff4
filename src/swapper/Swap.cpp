#include "swapper/Swap.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/UpdateFiles.h"
#include "selfupdate/UpdatePaths.h"

namespace ornivel {
namespace {

using ornivel::DownloadFilePath;
using ornivel::IsRegularFile;
using ornivel::KeptManifestPath;
using ornivel::KeptOldProgramPath;
using ornivel::NameExists;
using ornivel::NativePath;
using ornivel::RemoveName;
using ornivel::RenameOver;
using ornivel::RunningLockPath;
using ornivel::SyncFolderOf;

const char16_t kRefusedText[] =
    u"Загруженный файл обновления не совпадает с описанием выпуска; программа не заменена";
const char16_t kFailedText[] = u"Не удалось заменить программу; прежняя версия оставлена";

// The exclusive hold on the running program's lock file while the files are swapped.
class ProgramLock {
public:
    ~ProgramLock() { Release(); }
    // True when no running program holds the lock (or there is no lock file).
    bool Take(const QString& target) {
        Release();
        fd_ = ::open(NativePath(RunningLockPath(target)).constData(),
                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0)
            return errno == ENOENT;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return true;
        Release();
        return false;
    }
    void Release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// What a killed run left: the target missing with the old program kept aside is put back;
// a kept old program beside a target is no longer needed (the target is whole either way,
// since it only ever changes by one rename).
void Recover(const QString& target) {
    const QString old = KeptOldProgramPath(target);
    if (!NameExists(old))
        return;
    if (!NameExists(target) && IsRegularFile(old))
        RenameOver(old, target);
    else
        RemoveName(old);
}

// The download file, flushed to disk, when it matches the kept manifest.
bool DownloadMatchesManifest(const QString& target) {
    QFile manifestFile(KeptManifestPath(target));
    if (!IsRegularFile(manifestFile.fileName()) || !manifestFile.open(QIODevice::ReadOnly))
        return false;
    const std::optional<ornivel::ReleaseManifest> manifest =
        ornivel::ParseManifest(manifestFile.read(ornivel::kMaxManifestBytes + 1));
    if (!manifest)
        return false;
    const int fd =
        ::open(NativePath(DownloadFilePath(target)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile download;
    if (!download.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const std::optional<ornivel::FileDigest> digest = ornivel::DigestOf(download);
    return digest && ornivel::Matches(*manifest, *digest) && ::fsync(fd) == 0;
}

// Read access implies execute access; only the permission bits are carried over.
mode_t ProgramMode(mode_t old) {
    mode_t mode = old & 0777;
    if (mode & S_IRUSR)
        mode |= S_IXUSR;
    if (mode & S_IRGRP)
        mode |= S_IXGRP;
    if (mode & S_IROTH)
        mode |= S_IXOTH;
    return mode;
}

// "<target>.old" as a second name of the target, or a copy where the file system has no links.
bool KeepOld(const QString& target) {
    const QString old = KeptOldProgramPath(target);
    if (::link(NativePath(target).constData(), NativePath(old).constData()) == 0)
        return true;
    RemoveName(old);
    return QFile::copy(target, old);
}

} // namespace

SwapResult Swap(const QString& target, const QStringList& arguments, QString& errors,
                const StepHook& afterStep) {
    const auto step = [&](SwapStep s) {
        if (afterStep)
            afterStep(s);
    };
    if (target.isEmpty())
        return SwapResult::Nothing;
    Recover(target);
    const QString download = DownloadFilePath(target);
    if (!IsRegularFile(target) || !IsRegularFile(download))
        return SwapResult::Nothing;

    // A download that goes while we wait was swapped in by another `update` (two copies of the
    // program closed with an update ready): nothing is left to do.
    ProgramLock lock;
    int attempts = 0;
    while (!lock.Take(target)) {
        QThread::msleep(kAttemptIntervalMs);
        if (!IsRegularFile(download))
            return SwapResult::Nothing;
        if (++attempts > kMaxRetries)
            return SwapResult::GaveUp;
    }
    if (!IsRegularFile(download))
        return SwapResult::Nothing;
    // Checked only now: until every copy of the program has ended, one of them may still
    // replace the download.
    if (!DownloadMatchesManifest(target)) {
        errors = QString::fromUtf16(kRefusedText);
        return SwapResult::Refused;
    }
    step(SwapStep::Verified);

    struct stat old;
    if (::stat(NativePath(target).constData(), &old) != 0 ||
        ::chmod(NativePath(download).constData(), ProgramMode(old.st_mode)) != 0) {
        errors = QString::fromUtf16(kFailedText);
        return SwapResult::Failed;
    }
    step(SwapStep::ModeSet);

    if (!KeepOld(target)) {
        RemoveName(KeptOldProgramPath(target));
        errors = QString::fromUtf16(kFailedText);
        return SwapResult::Failed;
    }
    step(SwapStep::OldKept);

    if (!RenameOver(download, target)) {
        RemoveName(KeptOldProgramPath(target));
        errors = QString::fromUtf16(kFailedText);
        return SwapResult::Failed;
    }
    SyncFolderOf(target);
    step(SwapStep::Replaced);

    RemoveName(KeptOldProgramPath(target));
    RemoveName(KeptManifestPath(target));
    step(SwapStep::OldRemoved);

    lock.Release();
    QProcess::startDetached(target, arguments);
    return SwapResult::Replaced;
}

} // namespace ornivel
