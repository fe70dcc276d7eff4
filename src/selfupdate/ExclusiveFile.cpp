#include "selfupdate/ExclusiveFile.h"

#include <sys/file.h>

namespace ornivel {

bool ExclusiveFile::Open(const QString& path) {
    file_.close();
    file_.setFileName(path);
    // ReadWrite does not truncate: the file may only be emptied once the lock is ours.
    if (!file_.open(QIODevice::ReadWrite))
        return false;
    if (::flock(file_.handle(), LOCK_EX | LOCK_NB) != 0 || !file_.resize(0)) {
        file_.close();
        return false;
    }
    return true;
}

bool ExclusiveFile::Remove() {
    const bool removed = QFile::remove(file_.fileName());
    file_.close();
    return removed;
}

} // namespace ornivel
