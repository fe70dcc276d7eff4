#include "selfupdate/DownloadStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "messages/FileReplace.h"
#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/UpdateFiles.h"
#include "selfupdate/UpdatePaths.h"

namespace ornivel {
namespace {

// A new, empty file at path, whatever was there (a stale part, a planted link) removed first:
// the caller holds the download lock, so nobody else writes these names.
int CreateFresh(const QString& path) {
    RemoveName(path);
    return ::open(NativePath(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
}

// The download lock, held exclusively, or -1 when another check holds it or it cannot be made.
// The lock file is only ever locked, never written: a link planted in its place is refused.
int TakeDownloadLock(const QString& executablePath) {
    const int fd = ::open(NativePath(DownloadLockPath(executablePath)).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void RemoveStrayManifest(const QString& executablePath) {
    const auto stray = [&] {
        return NameExists(KeptManifestPath(executablePath)) &&
               !NameExists(DownloadFilePath(executablePath));
    };
    if (!stray())
        return;
    const int lock = TakeDownloadLock(executablePath);
    if (lock < 0)
        return;
    if (stray())
        RemoveName(KeptManifestPath(executablePath));
    ::close(lock);
}

DownloadStore::DownloadStore(QString executablePath)
    : executablePath_(std::move(executablePath)) {}

DownloadStore::~DownloadStore() {
    if (part_.isOpen() && !committed_)
        RemoveName(DownloadPartPath(executablePath_));
    part_.close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool DownloadStore::Begin() {
    lockFd_ = TakeDownloadLock(executablePath_);
    if (lockFd_ < 0)
        return false;
    const int fd = CreateFresh(DownloadPartPath(executablePath_));
    if (fd < 0)
        return false;
    if (!part_.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool DownloadStore::PartMatches(const ReleaseManifest& manifest) {
    if (!part_.isOpen() || !part_.flush() || ::fsync(part_.handle()) != 0 || !part_.seek(0))
        return false;
    const std::optional<FileDigest> digest = DigestOf(part_);
    return digest && Matches(manifest, *digest);
}

bool DownloadStore::Commit(const QByteArray& manifestText) {
    if (!part_.isOpen())
        return false;
    const QString keptManifest = KeptManifestPath(executablePath_);
    const QString manifestPart = keptManifest + QStringLiteral(".part");
    const int fd = CreateFresh(manifestPart);
    if (fd < 0)
        return false;
    const bool written = WriteWhole(fd, manifestText) && ::fsync(fd) == 0;
    ::close(fd);
    // The manifest first: `update` refuses a download file without its own manifest beside it.
    if (!written || !RenameOver(manifestPart, keptManifest)) {
        RemoveName(manifestPart);
        return false;
    }
    if (!RenameOver(DownloadPartPath(executablePath_), DownloadFilePath(executablePath_)))
        return false;
    committed_ = true;
    SyncFolderOf(keptManifest);
    return true;
}

} // namespace ornivel
