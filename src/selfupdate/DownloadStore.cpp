#include "selfupdate/DownloadStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

} // namespace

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
    // The lock file is only ever locked, never written: a link planted in its place is refused.
    lockFd_ = ::open(NativePath(DownloadLockPath(executablePath_)).constData(),
                     O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return false;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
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
    const bool written = WriteAll(fd, manifestText);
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
