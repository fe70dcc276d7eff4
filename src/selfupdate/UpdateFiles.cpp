/*
 * Thin wrappers over POSIX calls that report failure as false, except SyncFolderOf, which reports
 * nothing.
 */
#include "selfupdate/UpdateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ornivel {

QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

// lstat also finds a link whose target is gone. Other failures, such as a folder that may not be
// searched, read as "does not exist".
bool NameExists(const QString& path) {
    struct stat st;
    return ::lstat(NativePath(path).constData(), &st) == 0;
}

bool IsRegularFile(const QString& path) {
    struct stat st;
    return ::lstat(NativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveName(const QString& path) {
    return ::unlink(NativePath(path).constData()) == 0 || errno == ENOENT;
}

// rename works within one file system; across two it fails and gives false.
bool RenameOver(const QString& from, const QString& to) {
    return std::rename(NativePath(from).constData(), NativePath(to).constData()) == 0;
}

void SyncFolderOf(const QString& path) {
    const int fd = ::open(NativePath(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace ornivel
