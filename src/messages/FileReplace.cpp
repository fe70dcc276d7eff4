/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. ReplaceFile
 * resolves links first, so the temporary lies in the folder of the real file and the rename stays
 * within it. Creation and RemoveReplaceLeftovers share the mark and the letter count, which
 * together define a temporary's name.
 */
#include "messages/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ornivel {
namespace {

// Changing the mark or the letter count also changes what the cleanup recognizes; temporaries left
// under the old form would then stay.
constexpr char kTemporaryMark[] = ".tmp-";
constexpr int kRandomLetters = 6;
constexpr int kMaxNameAttempts = 100;
// Far beyond any real chain; a loop of links ends here.
constexpr int kMaxLinkDepth = 40;

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// From the system's source: copies of a program forked from one process draw different names.
QString RandomLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < kRandomLetters; ++i)
        text +=
            QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters) - 1))]);
    return text;
}

// A new temporary beside target, open for writing; never an existing name, never through a link.
int CreateTemporary(const QString& target, mode_t permissions, QString& name) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        name = target + QLatin1String(kTemporaryMark) + RandomLetters();
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        // Only a name already taken is worth another draw; any other error would recur and goes
        // back to the caller in errno.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileReplaceError::FileReplaceError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , reason_(reason) {}

// After a short write the loop goes on from the new offset: if 4 of 10 bytes are taken, the next
// call offers 6. Empty content succeeds without a write.
bool WriteWhole(int fd, QByteArrayView content) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, std::size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

QString ReplacedFilePath(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

void ReplaceFile(const QString& path, QByteArrayView content, ReplacedMode mode) {
    const QString target = ReplacedFilePath(path);
    // The rename would replace a file the caller may not write; it is refused as a write in
    // place would be.
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0 && errno != ENOENT)
        throw FileReplaceError(ErrnoText(errno));
    QString temporary;
    // OwnerOnly is applied at creation, so the content is never readable by others, not even
    // briefly. The 0666 is narrowed by the umask.
    const int fd = CreateTemporary(
        target, mode == ReplacedMode::OwnerOnly ? S_IRUSR | S_IWUSR : 0666, temporary);
    if (fd < 0)
        throw FileReplaceError(ErrnoText(errno));
    struct stat old {};
    const bool keepMode =
        mode == ReplacedMode::AsBefore && ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // The mask drops the file-type bits of st_mode. fsync comes before the rename so that the new
    // name does not take effect ahead of the data.
    const bool written = (!keepMode || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                         WriteWhole(fd, content) && ::fsync(fd) == 0;
    // Saved at once, because close may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (written && closed &&
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) ==
            0)
        return;
    // Reports the earliest failed step, and is read before unlink can change errno.
    const int error = !written ? writeError : !closed ? closeError : errno;
    ::unlink(QFile::encodeName(temporary).constData());
    throw FileReplaceError(ErrnoText(error));
}

void RemoveReplaceLeftovers(const QString& folder,
                            const std::function<bool(const QString& fileName)>& ofFile) {
    // "ornivel.ini.tmp-a1B2c3" matches and yields "ornivel.ini" for ofFile.
    static const QRegularExpression kLeftover(
        QStringLiteral("^(.+)%1[A-Za-z0-9]{%2}$")
            .arg(QRegularExpression::escape(QLatin1String(kTemporaryMark)))
            .arg(kRandomLetters));
    const QDir dir(folder);
    // Hidden is needed for temporaries of files whose names begin with a dot.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = kLeftover.match(name);
        if (match.hasMatch() && ofFile(match.captured(1)))
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

} // namespace ornivel
