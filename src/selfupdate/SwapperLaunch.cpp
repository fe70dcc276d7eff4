/*
 * Starts `update` detached, with the executable's path as its first argument and the program's own
 * arguments after it.
 */
#include "selfupdate/SwapperLaunch.h"

#include <QProcess>

#include "selfupdate/UpdatePaths.h"

namespace ornivel {

bool StartSwapper(const QString& executablePath, const QStringList& arguments) {
    return QProcess::startDetached(SwapperPath(executablePath),
                                   QStringList{executablePath} + arguments);
}

} // namespace ornivel
