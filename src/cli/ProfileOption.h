#pragma once
// The profile that the global --profile DIR option selects (see ProfileLocation for the rules
// without it).

#include "cli/CommandLine.h"
#include "profile/ProfileLocation.h"

namespace ornivel {

enum class ProfileUse { Read, Write };

// The profile the parsed command line selects. A command that writes makes its folder when it
// is missing (Failure when that fails); one that reads leaves it alone.
ProfileLocation ProfileOf(const CommandLine& parser, ProfileUse use);

} // namespace ornivel
