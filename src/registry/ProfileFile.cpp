#include "registry/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ornivel {

ProfileWriteError::ProfileWriteError(const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot write the settings file %1: %2").arg(path, reason).toStdString()) {
}

IniDocument ProfileFile::Load() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument::Parse({});
    return IniDocument::Parse(file.readAll());
}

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

bool ReadBool(const IniDocument& doc, const QString& section, const QString& key, bool def) {
    return ReadInteger(doc, section, key, def ? 1 : 0) != 0;
}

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

template <typename Edit>
void ProfileFile::Modify(Edit&& edit) {
    QFile current(path_);
    IniDocument doc = IniDocument::Parse({});
    const bool existed = current.exists();
    if (existed) {
        // Renaming over a read-only file would succeed here; the file's own flag must refuse,
        // also for a user (root) whom the system would let write it.
        constexpr auto kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        const QFileInfo info(path_);
        if (!info.isWritable() || !(info.permissions() & kAnyWrite))
            throw ProfileWriteError(path_, QStringLiteral("the file is read-only"));
        if (!current.open(QIODevice::ReadOnly))
            throw ProfileWriteError(path_, current.errorString());
        doc = IniDocument::Parse(current.readAll());
        current.close();
    }
    edit(doc);
    QSaveFile out(path_);
    // Unbuffered: a short write (disk full, size limit) then shows in write()'s count. Buffered,
    // the flush inside commit() takes a short write for success and renames a cut-off file over
    // the old one.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ProfileWriteError(path_, out.errorString());
    // The file holds the boards' Bluetooth passwords: a new one is for its owner only. An
    // existing file keeps the rights it has.
    if (!existed)
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = doc.Serialize();
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw ProfileWriteError(path_, out.errorString());
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Modify([&](IniDocument& doc) { doc.SetValue(section, key, value); });
}

void ProfileFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void ProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileFile::EraseSection(const QString& section) {
    Modify([&](IniDocument& doc) { doc.EraseSection(section); });
}

} // namespace ornivel
