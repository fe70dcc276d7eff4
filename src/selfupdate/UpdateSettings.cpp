#include "selfupdate/UpdateSettings.h"

#include "registry/ProfileFile.h"
#include "selfupdate/WebAddress.h"

namespace ornivel {

UpdateSettings LoadUpdateSettings(const ProfileFile& settings) {
    const IniDocument doc = settings.Load();
    const QString section = QString::fromLatin1(kUpdateSection);
    return {ReadString(doc, section, QString::fromLatin1(kBaseUrlKey),
                       QString::fromLatin1(kDefaultBaseUrl)),
            ReadString(doc, section, QString::fromLatin1(kPublicKeyKey),
                       QString::fromLatin1(kMakerPublicKey))};
}

QUrl UpdateFileUrl(const QString& baseUrl, const char* path) {
    QString base = baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base + QString::fromLatin1(path), QUrl::StrictMode);
    return IsWebAddress(url) ? url : QUrl();
}

} // namespace ornivel
