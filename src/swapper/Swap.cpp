#include "Swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace swapper {
namespace {

QString DownloadPathOf(const QString& target) {
    const QFileInfo info(target);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return info.dir().filePath(name + QStringLiteral(".upd"));
}

bool Rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The exclusive hold on the running program's lock file while the files are swapped.
class ProgramLock {
public:
    ~ProgramLock() { Release(); }
    // True when no running program holds the lock (or there is no lock file).
    bool Take(const QString& target) {
        Release();
        const QByteArray path = QFile::encodeName(target + QStringLiteral(".lock"));
        fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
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

// Read access implies execute access on the new file.
QFileDevice::Permissions WithExecute(QFileDevice::Permissions p) {
    if (p & QFileDevice::ReadOwner)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (p & QFileDevice::ReadGroup)
        p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther)
        p |= QFileDevice::ExeOther;
    return p;
}

} // namespace

SwapResult Swap(const QString& target) {
    if (target.isEmpty())
        return SwapResult::Nothing;
    const QString download = DownloadPathOf(target);
    if (!QFileInfo(target).isFile() || !QFileInfo(download).isFile())
        return SwapResult::Nothing;

    // The old executable is moved aside, not deleted, so a failed rename can put it back.
    const QString aside = target + QStringLiteral(".old");
    ProgramLock lock;
    const auto tryFree = [&] { return lock.Take(target) && Rename(target, aside); };
    int attempts = 0;
    while (!tryFree()) {
        lock.Release();
        QThread::msleep(kAttemptIntervalMs);
        if (++attempts > kMaxRetries)
            return SwapResult::GaveUp;
    }
    if (!Rename(download, target)) {
        Rename(aside, target);
        return SwapResult::Nothing;
    }
    QFile::setPermissions(target, WithExecute(QFile::permissions(aside)));
    QFile::remove(aside);
    lock.Release();
    QProcess::startDetached(target, {});
    return SwapResult::Replaced;
}

} // namespace swapper
