#pragma once
// The text files the program reads and writes beside its documents: Windows-1251 without a
// byte-order mark when written; when read, a byte-order mark (UTF-8, UTF-16 LE or BE) selects
// that encoding, otherwise Windows-1251. Pure functions; safe from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace ornivel {

// Decodes a whole file; the byte-order mark, when there is one, is not part of the text.
QString DecodeTextFile(QByteArrayView bytes);

// True when the bytes are well-formed UTF-8 (an empty file is).
bool IsValidUtf8(QByteArrayView bytes);

// A plain-text message document, as editors on any system write it: like DecodeTextFile, except
// that bytes without a byte-order mark that are valid UTF-8 are read as UTF-8.
QString DecodePlainTextDocument(QByteArrayView bytes);

// The Windows-1251 bytes of a text, or nullopt when a character is missing from the code page.
std::optional<QByteArray> EncodeAnsi(QStringView text);

} // namespace ornivel
