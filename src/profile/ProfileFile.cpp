#include "profile/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mutex>

#include "messages/FileReplace.h"

namespace ornivel {
namespace {

// Far above any real board list (10,000 boards take about 3 MB); a bigger file is not ours.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

std::mutex setAsideMutex;
// Takes no lock itself: the caller must hold setAsideMutex while it uses the reference or an
// iterator into it.
QHash<QString, QString>& SetAsideFiles() {
    static QHash<QString, QString> files; // absolute path -> why
    return files;
}

// Keyed by absolute path, so a relative and a full spelling of one file meet in the same entry.
std::optional<QString> SetAsideReason(const QString& path) {
    const std::lock_guard guard(setAsideMutex);
    const auto it = SetAsideFiles().constFind(QFileInfo(path).absoluteFilePath());
    return it == SetAsideFiles().constEnd() ? std::nullopt : std::optional<QString>(it.value());
}

// The file's bytes as they are now; none when there is no file.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw ProfileReadError(path, file.errorString());
    if (file.size() > kMaxFileSize)
        throw ProfileReadError(
            path, QStringLiteral("it is larger than %1 MB").arg(kMaxFileSize / (1024 * 1024)));
    // The size read, not the limit: read(n) sets aside n bytes before it reads.
    QByteArray bytes = file.read(file.size() + 1);
    if (file.error() != QFileDevice::NoError)
        throw ProfileReadError(path, file.errorString());
    return bytes;
}

} // namespace

ProfileError::ProfileError(const QString& what, const QString& path, const QString& reason)
    : std::runtime_error(what.toStdString())
    , path_(path)
    , reason_(reason) {}

// The two-argument arg() fills both places in one pass, so a path that contains "%2" is not
// mistaken for the place of the reason.
ProfileReadError::ProfileReadError(const QString& path, const QString& reason)
    : ProfileError(QStringLiteral("Cannot read the settings file %1: %2").arg(path, reason), path,
                   reason) {}

ProfileWriteError::ProfileWriteError(const QString& path, const QString& reason)
    : ProfileError(QStringLiteral("Cannot write the settings file %1: %2").arg(path, reason), path,
                   reason) {}

QString WindowText(const ProfileError& error) {
    const QString what = dynamic_cast<const ProfileWriteError*>(&error)
                             ? QStringLiteral("Не удаётся записать файл настроек %1: %2.")
                             : QStringLiteral("Не удаётся прочитать файл настроек %1: %2.");
    return what.arg(error.Path(), error.Reason());
}

FileLock ProfileFile::Lock(bool exclusive) const {
    try {
        return FileLock(LockPath(), exclusive, lockWait_);
    } catch (const FileLockError& e) {
        throw ProfileReadError(path_, e.Reason());
    }
}

QByteArray ProfileFile::ReadShared() const {
    if (IsSetAside())
        return {};
    const FileLock lock = Lock(false);
    return ReadBytes(path_);
}

IniDocument ProfileFile::Load() const {
    return IniDocument::Parse(ReadShared());
}

IniDocument ProfileFile::Load(IniDocument earlier) const {
    const QByteArray bytes = ReadShared();
    return earlier.IsParseOf(bytes) ? std::move(earlier) : IniDocument::Parse(bytes);
}

void ProfileFile::SetAside(const QString& path, const QString& reason) {
    const std::lock_guard guard(setAsideMutex);
    SetAsideFiles().insert(QFileInfo(path).absoluteFilePath(), reason);
}

bool ProfileFile::IsSetAside() const {
    return SetAsideReason(path_).has_value();
}

void ProfileFile::Edit(const std::function<void(IniDocument&)>& edit) {
    if (const std::optional<QString> reason = SetAsideReason(path_))
        throw ProfileWriteError(path_, *reason);
    std::optional<FileLock> lock;
    IniDocument doc = IniDocument::Parse({});
    try {
        lock.emplace(LockPath(), true, lockWait_);
        doc = IniDocument::Parse(ReadBytes(path_));
    } catch (const FileLockError& e) {
        throw ProfileWriteError(path_, e.Reason());
    } catch (const ProfileReadError& e) {
        throw ProfileWriteError(path_, e.Reason());
    }
    const QFileInfo info(path_);
    if (info.exists()) {
        // Renaming over a read-only file would succeed here; the file's own flag must refuse,
        // also for a user (root) whom the system would let write it.
        constexpr auto kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        if (!info.isWritable() || !(info.permissions() & kAnyWrite))
            throw ProfileWriteError(path_, QStringLiteral("the file is read-only"));
    }
    // Under the exclusive lock no other writer is halfway: whatever temporaries are there were
    // left by writers that died, and they may hold the passwords.
    const QString target = ReplacedFilePath(path_);
    const QString targetName = QFileInfo(target).fileName();
    RemoveReplaceLeftovers(QFileInfo(target).absolutePath(),
                           [&](const QString& name) { return name == targetName; });
    edit(doc);
    if (!doc.Modified())
        return;
    // The new file is for its owner only, whatever the old one allowed.
    try {
        ReplaceFile(path_, doc.Serialize(), ReplacedMode::OwnerOnly);
    } catch (const FileReplaceError& e) {
        throw ProfileWriteError(path_, e.Reason());
    }
}

QString ProfileIntegerText(int value) {
    return QString::number(value);
}

// Digits, because ReadBool parses an integer: a stored "true" would read as the default.
QString ProfileBoolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// def stands in for a missing value alone; a key present with an empty value gives the empty
// string.
QString ReadString(const IniDocument& doc, const QString& section, const QString& key,
                   const QString& def) {
    return doc.Value(section, key).value_or(def);
}

int ReadInteger(const IniDocument& doc, const QString& section, const QString& key, int def) {
    const auto v = doc.Value(section, key);
    if (!v)
        return def;
    return ParseProfileInteger(*v).value_or(def);
}

// def travels as 1 or 0 and comes back through the same test: with def true, "no" is not an
// integer, yields 1 and so true, while "0" yields false.
bool ReadBool(const IniDocument& doc, const QString& section, const QString& key, bool def) {
    return ReadInteger(doc, section, key, def ? 1 : 0) != 0;
}

// Each call loads the file anew, so two calls may see different states; for values that belong
// together, call Load once and use the free functions. The ornivel:: is needed because the member
// hides the free function of the same name.
QString ProfileFile::ReadString(const QString& section, const QString& key,
                                const QString& def) const {
    return ornivel::ReadString(Load(), section, key, def);
}

int ProfileFile::ReadInteger(const QString& section, const QString& key, int def) const {
    return ornivel::ReadInteger(Load(), section, key, def);
}

bool ProfileFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ornivel::ReadBool(Load(), section, key, def);
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Edit([&](IniDocument& doc) { doc.SetValue(section, key, value); });
}

void ProfileFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, ProfileIntegerText(value));
}

void ProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, ProfileBoolText(value));
}

void ProfileFile::EraseSection(const QString& section) {
    Edit([&](IniDocument& doc) { doc.EraseSection(section); });
}

} // namespace ornivel
