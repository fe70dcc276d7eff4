/*
 * Stores the broker's login in two places, the settings file's INI section and a password file in
 * the same folder, and joins them again on reading. The path-only reader loads the INI and hands
 * it to the other overload, so both give the same result. Writing goes the opposite way, the INI
 * first and the password file after it. BrokerSettingsOf then reduces the stored profile to what
 * its address and user call for.
 */
#include "app/BrokerProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "gateway/PasswordLine.h"
#include "messages/FileReplace.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

// Bounds the read: PasswordLine is given at most this many bytes, however large the file is.
constexpr qint64 kMaxPasswordBytes = 4096;

const QString kAddressKey = QStringLiteral("Address");
const QString kUserKey = QStringLiteral("User");
const QString kCaFileKey = QStringLiteral("CaFile");

QString ReadPassword(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(PasswordLine(file.read(kMaxPasswordBytes)));
}

} // namespace

QString BrokerPasswordPath(const QString& settingsFile) {
    return QFileInfo(settingsFile).dir().filePath(QLatin1String(kBrokerPasswordFileName));
}

BrokerProfile ReadBrokerProfile(const QString& settingsFile) {
    return ReadBrokerProfile(ProfileFile(settingsFile).Load(), settingsFile);
}

BrokerProfile ReadBrokerProfile(const IniDocument& ini, const QString& settingsFile) {
    const QString section = QLatin1String(kBrokerSection);
    BrokerProfile p;
    // A missing key reads as empty text. Only the address is trimmed, here and on writing; the
    // user and the CA file keep their spaces.
    p.address = ini.Value(section, kAddressKey).value_or(QString()).trimmed();
    p.user = ini.Value(section, kUserKey).value_or(QString());
    p.caFile = ini.Value(section, kCaFileKey).value_or(QString());
    p.password = ReadPassword(BrokerPasswordPath(settingsFile));
    return p;
}

void WriteBrokerProfile(const QString& settingsFile, const BrokerProfile& profile) {
    // The password is stored as a single line, so a break inside it would cut it short on reading.
    // Checked before the edit, so that a refused profile leaves both files as they were.
    if (profile.password.contains(u'\n') || profile.password.contains(u'\r'))
        throw std::runtime_error("Пароль брокера не может содержать перевод строки.");
    const QString section = QLatin1String(kBrokerSection);
    ProfileFile(settingsFile).Edit([&](IniDocument& ini) {
        ini.SetValue(section, kAddressKey, profile.address.trimmed());
        ini.SetValue(section, kUserKey, profile.user);
        ini.SetValue(section, kCaFileKey, profile.caFile);
    });
    const QString path = BrokerPasswordPath(settingsFile);
    if (profile.password.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw std::runtime_error(QStringLiteral("Не удалось удалить файл пароля брокера %1.")
                                         .arg(path)
                                         .toStdString());
        return;
    }
    try {
        ReplaceFile(path, (profile.password + u'\n').toUtf8(), ReplacedMode::OwnerOnly);
    } catch (const FileReplaceError& e) {
        throw std::runtime_error(QStringLiteral("Не удалось записать пароль брокера в %1: %2")
                                     .arg(path, e.Reason())
                                     .toStdString());
    }
}

BrokerSettings BrokerSettingsOf(const BrokerProfile& profile) {
    BrokerSettings b = ParseBrokerAddress(profile.address);
    b.user = profile.user;
    b.password = profile.user.isEmpty() ? QString() : profile.password;
    b.caFile = b.tls ? profile.caFile : QString();
    return b;
}

} // namespace ornivel
