#pragma once
// The profile that the global --profile DIR option selects (see ProfileLocation for the rules
// without it).

#include "cli/CommandLine.h"
#include "registry/ProfileLocation.h"

namespace ornivel::cli {

// The profile the parsed command line selects; throws Failure when its folder cannot be made.
ProfileLocation ProfileOf(const CommandLine& parser);

} // namespace ornivel::cli
