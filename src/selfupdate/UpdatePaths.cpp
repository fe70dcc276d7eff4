#include "selfupdate/UpdatePaths.h"

#include <QDir>
#include <QFileInfo>

namespace ornivel {

QString DownloadFilePath(const QString& executablePath) {
    const QFileInfo info(executablePath);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return info.dir().filePath(name + QStringLiteral(".upd"));
}

QString RunningLockPath(const QString& executablePath) {
    return executablePath + QStringLiteral(".lock");
}

QString SwapperPath(const QString& executablePath) {
    return QFileInfo(executablePath).dir().filePath(QStringLiteral("update"));
}

} // namespace ornivel
