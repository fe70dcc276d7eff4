#pragma once
// The code page 866 bytes the boards show for a string.

#include <QByteArray>
#include <QChar>
#include <QString>

#include "messages/CodePage.h"

namespace ornivel::test {

inline QByteArray Oem(const QString& text) {
    QByteArray out;
    for (const QChar c : text)
        out.append(char(codepage::UnicodeToOem(c.unicode())));
    return out;
}

} // namespace ornivel::test
