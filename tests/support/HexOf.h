#pragma once
// Bytes as a test compares them with the frames written out by hand: "5A 01 FE".

#include <QByteArray>
#include <QString>

namespace ornivel::test {

inline QString HexOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace ornivel::test
