#pragma once
// The environment a test starts a program of the build in: this process's own, with the
// program's profile (ORNIVEL_PROFILE) in a temporary folder that lasts as long as the test
// process. Without it the program's profile would be its own folder in the build, and the
// settings file's lock, or the file itself, would land beside the built programs.

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace ornivel::test {

inline QProcessEnvironment ProgramEnvironment() {
    static const QTemporaryDir profile;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORNIVEL_PROFILE"), profile.path());
    return env;
}

} // namespace ornivel::test
