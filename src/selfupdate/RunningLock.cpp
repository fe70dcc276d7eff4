#include "selfupdate/RunningLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "selfupdate/UpdatePaths.h"

namespace ornivel {

RunningLock::RunningLock(const QString& executablePath) {
    const QByteArray path = QFile::encodeName(RunningLockPath(executablePath));
    // Close-on-exec: the `update` program started at close must not inherit the lock it waits for.
    // No link is followed: one planted in the lock's place must not make us create its target.
    const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RunningLock::~RunningLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace ornivel
