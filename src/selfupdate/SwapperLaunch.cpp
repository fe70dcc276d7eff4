#include "selfupdate/SwapperLaunch.h"

#include <QProcess>

#include "selfupdate/UpdatePaths.h"

namespace ornivel {

bool StartSwapper(const QString& executablePath) {
    return QProcess::startDetached(SwapperPath(executablePath), {executablePath});
}

} // namespace ornivel
