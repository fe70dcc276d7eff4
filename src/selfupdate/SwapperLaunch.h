#pragma once
// The hand-over at close: starts the `update` program from the executable's folder with one
// argument, the running executable's full path, and does not wait for it. No shell is involved:
// the path reaches `update` as one argument whatever characters it holds. UI thread.

#include <QString>

namespace ornivel {

// False when the program could not be started; the close goes on either way.
bool StartSwapper(const QString& executablePath);

} // namespace ornivel
