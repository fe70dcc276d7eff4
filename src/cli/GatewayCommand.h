#pragma once
// `ornivel-cli gateway`: the site gateway, serving the boards of the profile to an MQTT broker
// until SIGTERM or SIGINT.

#include "cli/CliCommand.h"

namespace ornivel {

void RegisterGatewayCommand(CommandTable& table);

} // namespace ornivel
