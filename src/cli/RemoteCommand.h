#pragma once
// `ornivel-cli remote …`: the boards of other sites through an MQTT broker and their gateways:
// the sites, their boards and states from the retained topics, and the link commands sent to a
// site's boards with their results printed as they come.

#include "cli/CliCommand.h"

namespace ornivel {

void RegisterRemoteCommands(CommandTable& table);

} // namespace ornivel
