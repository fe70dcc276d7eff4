#include "profile/FileLock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace ornivel {
namespace {

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FileLockError::FileLockError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , reason_(reason) {}

FileLock::FileLock(const QString& lockPath, bool exclusive, std::chrono::milliseconds wait) {
    const QByteArray path = QFile::encodeName(lockPath);
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0 && !exclusive && errno == ENOENT)
        return; // no folder, so no file to read: nothing to lock
    if (fd_ < 0 && !exclusive && (errno == EACCES || errno == EROFS)) {
        // A reader in a folder it cannot write: take the lock file if another user made
        // it, else read without one (the rename of a writer is atomic all the same).
        fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return;
    }
    if (fd_ < 0)
        throw FileLockError(
            QStringLiteral("cannot open the lock file %1: %2").arg(lockPath, ErrnoText(errno)));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd_);
            throw FileLockError(QStringLiteral("cannot lock it: %1").arg(ErrnoText(error)));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            throw FileLockError(QStringLiteral("another program has held it locked for over %1 s")
                                    .arg(double(wait.count()) / 1000.0));
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

} // namespace ornivel
