#include "cli/ProfileOption.h"

#include "cli/CliCommand.h"

namespace ornivel::cli {

QCommandLineOption ProfileOption() {
    return QCommandLineOption(
        QStringLiteral("profile"),
        QStringLiteral("Folder of the settings file and the documents (default: ORNIVEL_PROFILE, "
                       "else beside the program when writable, else the XDG folders)."),
        QStringLiteral("DIR"));
}

ProfileLocation ProfileOf(const QCommandLineParser& parser, ProfileUse use) {
    try {
        return ProfileLocation::ForThisProgram(parser.value(QStringLiteral("profile")),
                                               use == ProfileUse::Write);
    } catch (const std::runtime_error& e) {
        throw Failure(QString::fromUtf8(e.what()));
    }
}

} // namespace ornivel::cli
