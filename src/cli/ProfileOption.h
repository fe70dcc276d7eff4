#pragma once
// The --profile DIR option that every command taking the settings file offers, and the profile
// it selects (see ProfileLocation for the rules without it).

#include "registry/ProfileLocation.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace ornivel::cli {

QCommandLineOption ProfileOption();

// The profile the parsed command line selects; throws Failure when its folder cannot be made.
ProfileLocation ProfileOf(const QCommandLineParser& parser);

} // namespace ornivel::cli
