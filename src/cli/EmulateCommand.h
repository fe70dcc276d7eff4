#pragma once
// "ornivel-cli emulate": plays a message on the emulator of an 8-dot or 16-dot board, frame by
// frame, and prints the LEDs as text or draws them into PNG files.

#include "cli/CliCommand.h"

namespace ornivel {

void RegisterEmulateCommands(CommandTable& table);

} // namespace ornivel
