#pragma once
// The password in a password file's bytes, the form `--password-file` and the window's
// broker.password share: the first line, without its line end.

#include <QByteArray>

namespace ornivel {

inline QByteArray PasswordLine(QByteArray bytes) {
    if (const qsizetype end = bytes.indexOf('\n'); end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return bytes;
}

} // namespace ornivel
