#pragma once
// The settings file: an INI file opened for each operation and released at once. Reads of a
// missing or unreadable file see an empty file. Every write reads the file, changes one key or
// erases one section, and replaces the file atomically (temporary file, then rename); a refused
// write throws ProfileWriteError and leaves the file as it was. A file without write permission
// bits counts as read-only for every user; a file the first write creates is readable by its
// owner only. Not thread-safe: the UI thread owns the settings file.

#include "registry/IniDocument.h"

#include <QString>

#include <stdexcept>

namespace ornivel {

class ProfileWriteError : public std::runtime_error {
public:
    ProfileWriteError(const QString& path, const QString& reason);
};

class ProfileFile {
public:
    explicit ProfileFile(QString path)
        : path_(std::move(path)) {}
    const QString& Path() const { return path_; }

    // One read of the whole file, for callers that look up many keys at once.
    IniDocument Load() const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal after "0x" or "$"; def when missing or not a whole number.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Nonzero integers are true; def when missing or not a whole number.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);

private:
    template <typename Edit>
    void Modify(Edit&& edit);

    QString path_;
};

// Lookups on an already loaded document with the same rules as ProfileFile's readers.
QString ReadString(const IniDocument& doc, const QString& section, const QString& key,
                   const QString& def);
int ReadInteger(const IniDocument& doc, const QString& section, const QString& key, int def);
bool ReadBool(const IniDocument& doc, const QString& section, const QString& key, bool def);

} // namespace ornivel
