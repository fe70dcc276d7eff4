#pragma once
// The hand-over at close: starts the `update` program (SwapperPath) with the running
// executable's full path and the arguments the program was started with, so the new program
// runs the same way (the same profile, for one), and does not wait for it. No shell is involved:
// every argument reaches `update` whole whatever characters it holds. UI thread.

#include <QString>
#include <QStringList>

namespace ornivel {

// arguments: the program's own command-line arguments, without the program name. False when
// `update` could not be started; the close goes on either way.
bool StartSwapper(const QString& executablePath, const QStringList& arguments);

} // namespace ornivel
