/*
 * Asks ProfileLocation for the folder --profile names, passing on whether the caller will write,
 * and rethrows its runtime errors as Failure.
 */
#include "cli/ProfileOption.h"

#include "cli/CliCommand.h"

namespace ornivel {

ProfileLocation ProfileOf(const CommandLine& parser, ProfileUse use) {
    try {
        return ProfileLocation::ForThisProgram(parser.ProfileDir(), use == ProfileUse::Write);
    } catch (const std::runtime_error& e) {
        throw Failure(QString::fromUtf8(e.what()));
    }
}

} // namespace ornivel
