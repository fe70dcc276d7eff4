#include "selfupdate/RunningLock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "profile/ProfileLocation.h"
#include "selfupdate/UpdatePaths.h"

namespace ornivel {

bool ProgramCanBeReplaced(const QString& executablePath) {
    const QString folder = QFileInfo(executablePath).absolutePath();
    return !IsInstalledProgramFolder(folder) &&
           ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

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
