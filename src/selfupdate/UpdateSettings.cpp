/*
 * Reads the update's address and key from the settings, with the maker's values as defaults, and
 * builds the download addresses from them.
 */
#include "selfupdate/UpdateSettings.h"

#include "profile/ProfileRecord.h"
#include "selfupdate/WebAddress.h"

namespace ornivel {

UpdateSettings LoadUpdateSettings(const ProfileFile& settings) {
    static const ProfileKey<UpdateSettings> table[] = {
        {kBaseUrlKey, &UpdateSettings::baseUrl},
        {kPublicKeyKey, &UpdateSettings::publicKey},
    };
    const UpdateSettings defaults{QString::fromLatin1(kMakerAddress),
                                  QString::fromLatin1(kMakerPublicKey)};
    const std::span<const ProfileKey<UpdateSettings>> keys(table);
    return ReadRecord(settings.Load(), QString::fromLatin1(kUpdateSection), defaults, keys);
}

QUrl UpdateFileUrl(const QString& baseUrl, const char* path) {
    QString base = baseUrl.trimmed();
    // The paths begin with a slash, so one left on the base would be doubled.
    while (base.endsWith(u'/'))
        base.chop(1);
    // StrictMode makes malformed text an invalid URL instead of having Qt repair it.
    const QUrl url(base + QString::fromLatin1(path), QUrl::StrictMode);
    return IsWebAddress(url) ? url : QUrl();
}

} // namespace ornivel
