#pragma once
// The --profile DIR option that every command taking the settings file offers, and the profile
// it selects (see ProfileLocation for the rules without it).

#include "profile/ProfileLocation.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace ornivel::cli {

QCommandLineOption ProfileOption();

enum class ProfileUse { Read, Write };

// The profile the parsed command line selects. A command that writes makes its folder when it
// is missing (Failure when that fails); one that reads leaves it alone.
ProfileLocation ProfileOf(const QCommandLineParser& parser, ProfileUse use);

} // namespace ornivel::cli
