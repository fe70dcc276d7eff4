#pragma once
// Whole-file reads and writes for tests that look at the exact bytes a program wrote.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ornivel::test {

// The file's bytes, or nothing when it cannot be read.
inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file with the bytes; false when it cannot be written.
inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace ornivel::test
