#pragma once
// The version file on the update server: text whose first line holds the newest version number.
// Pure functions; safe from any thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ornivel {

// The first line of a text file: a byte-order mark selects UTF-8 or UTF-16 (either byte order),
// otherwise the bytes are Windows-1251; CR, LF or CR LF end a line.
QString FirstTextLine(const QByteArray& bytes);

// The version number on the first line, read with the settings file's integer rules; nullopt
// when the line is empty or not a whole number.
std::optional<int> ParseVersionFile(const QByteArray& bytes);

} // namespace ornivel
