/*
 * Derives the update's file names from the executable's path, so the program and `update` agree on
 * them without passing them around. The manifest, part and lock names build on DownloadFilePath;
 * the running lock and the old program build on the full executable name.
 */
#include "selfupdate/UpdatePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ornivel {

QString DownloadFilePath(const QString& executablePath) {
    const QFileInfo info(executablePath);
    QString name = info.fileName();
    // A dot at index 0 is no extension: ".tool" becomes ".tool.upd", while "a.b.exe" becomes
    // "a.b.upd".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return info.dir().filePath(name + QStringLiteral(".upd"));
}

QString KeptManifestPath(const QString& executablePath) {
    return DownloadFilePath(executablePath) + QStringLiteral(".manifest");
}

QString DownloadPartPath(const QString& executablePath) {
    return DownloadFilePath(executablePath) + QStringLiteral(".part");
}

QString DownloadLockPath(const QString& executablePath) {
    return DownloadFilePath(executablePath) + QStringLiteral(".lock");
}

QString RunningLockPath(const QString& executablePath) {
    return executablePath + QStringLiteral(".lock");
}

QString KeptOldProgramPath(const QString& executablePath) {
    return executablePath + QStringLiteral(".old");
}

QString SwapperPath(const QString& executablePath) {
    // For /usr/bin/ornivel this looks for /usr/libexec/ornivel/update.
    const QDir folder = QFileInfo(executablePath).dir();
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral("../libexec/ornivel/update")));
    if (QFileInfo(installed).isFile())
        return installed;
    return folder.filePath(QStringLiteral("update"));
}

} // namespace ornivel
