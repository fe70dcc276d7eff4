#pragma once
// Where the emulator engines read the time for their time and date fields. The window passes the
// computer's clock; the command line and the tests pass a fixed or stepped one, so the pictures
// are reproducible. Called on the engine's thread.

#include <QDateTime>

#include <functional>

namespace ornivel {

using Clock = std::function<QDateTime()>;

} // namespace ornivel
