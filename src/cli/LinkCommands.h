#pragma once
// The link commands of ornivel-cli: frame, send, read, time, brightness, bluetooth.

#include "cli/CliCommand.h"

namespace ornivel {

void RegisterLinkCommands(CommandTable& table);

} // namespace ornivel
