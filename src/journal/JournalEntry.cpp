/*
 * Supplies the text forms a journal row stores: request names go both ways through one table,
 * while the user name and the message digest are computed here.
 */
#include "journal/JournalEntry.h"

#include <QCryptographicHash>

#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "journal/StableNames.h"

namespace ornivel {

QString JournalRequestName(JournalRequest request) {
    return StableNameOf(kJournalRequestNames, request);
}

std::optional<JournalRequest> JournalRequestFromName(QStringView name) {
    return StableValueOf<JournalRequest>(kJournalRequestNames, name);
}

QString SystemUserName() {
    // Looked up at the first call and kept for the life of the process.
    static const QString name = [] {
        const uid_t uid = ::geteuid();
        // sysconf answers -1 where the system sets no limit; 16384 bytes are then used.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_name && *found->pw_name)
            return QString::fromLocal8Bit(found->pw_name);
        return QString::number(uid);
    }();
    return name;
}

QString MessageSha256(const QString& taggedText) {
    // Without this an empty message would get the digest of zero bytes, and the row would look as
    // if it had a message.
    if (taggedText.isEmpty())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(taggedText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace ornivel
