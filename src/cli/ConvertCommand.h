#pragma once
// "convert": a message file from one form into another (RTF, tagged text, plain text).

#include "cli/CliCommand.h"

namespace ornivel {

void RegisterConvertCommands(CommandTable& table);

} // namespace ornivel
