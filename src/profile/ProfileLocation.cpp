/*
 * Picks the folder for the settings file and the parent of the documents folder. ForThisProgram
 * collects the candidates and conditions from the system, Choose takes the first that applies, and
 * the object it returns keeps absolute paths to which SettingsFile and DocumentsFolder add the
 * names. The two folders can differ only for Kind::User.
 */
#include "profile/ProfileLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace ornivel {
namespace {

// An empty dir would become the current directory, so Choose tests the first three candidates for
// empty. From /home, "a/../p/" gives "/home/p".
QString Absolute(const QString& dir) {
    return QDir::cleanPath(QDir(dir).absolutePath());
}

bool SameFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Canonical paths resolve symbolic links, so a folder reached through a link is recognised,
    // but they are empty for a folder that does not exist; then the cleaned absolute paths are
    // compared as text.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return Absolute(a) == Absolute(b);
}

} // namespace

bool IsInstalledProgramFolder(const QString& dir) {
    return SameFolder(dir, QStringLiteral(ORNIVEL_INSTALL_BINDIR));
}

ProfileLocation::ProfileLocation(Kind kind, QString settingsDir, QString documentsParent)
    : kind_(kind)
    , settingsDir_(std::move(settingsDir))
    , documentsParent_(std::move(documentsParent)) {}

ProfileLocation ProfileLocation::Choose(const Inputs& in) {
    if (!in.explicitDir.isEmpty())
        return {Kind::Explicit, Absolute(in.explicitDir), Absolute(in.explicitDir)};
    if (!in.environmentDir.isEmpty())
        return {Kind::Explicit, Absolute(in.environmentDir), Absolute(in.environmentDir)};
    // With an empty installedBinDir SameFolder is false, so no writable executable folder is
    // excluded.
    if (in.executableDirWritable && !in.executableDir.isEmpty() &&
        !SameFolder(in.executableDir, in.installedBinDir))
        return {Kind::Portable, Absolute(in.executableDir), Absolute(in.executableDir)};
    return {Kind::User, Absolute(in.userConfigDir), Absolute(in.userDataDir)};
}

ProfileLocation ProfileLocation::ForThisProgram(const QString& explicitDir, bool createFolder) {
    Inputs in;
    in.explicitDir = explicitDir;
    in.environmentDir = qEnvironmentVariable("ORNIVEL_PROFILE");
    in.executableDir = QCoreApplication::applicationDirPath();
    in.executableDirWritable = QFileInfo(in.executableDir).isWritable();
    in.installedBinDir = QStringLiteral(ORNIVEL_INSTALL_BINDIR);
    // The generic folders plus our own name, so that the program and ornivel-cli (which have
    // different application names) share one profile.
    const QString name = QStringLiteral("ornivel");
    in.userConfigDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name;
    in.userDataDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + name;
    ProfileLocation location = Choose(in);
    // mkpath also succeeds when the folder is already there. The documents folder is not made
    // here, even when it lies elsewhere.
    if (createFolder && !QDir().mkpath(location.settingsDir_))
        throw std::runtime_error(QStringLiteral("Cannot create the profile folder %1")
                                     .arg(location.settingsDir_)
                                     .toStdString());
    return location;
}

QString ProfileLocation::SettingsFile() const {
    return settingsDir_ + u'/' + QLatin1String(kSettingsFileName);
}

QString ProfileLocation::DocumentsFolder() const {
    return documentsParent_ + u'/' + QLatin1String(kDocumentsFolderName);
}

} // namespace ornivel
