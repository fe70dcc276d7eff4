#pragma once
// ornivel-cli boards list|add|set|delete: the board list of a profile's settings file.

#include "cli/CliCommand.h"

namespace ornivel {

void RegisterBoardCommands(CommandTable& table);

} // namespace ornivel
