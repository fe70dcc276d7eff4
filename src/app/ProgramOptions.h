#pragma once
// The desktop program's own command line, read without a window so that `--version` and a
// usage error need no display:
//   ornivel [--profile DIR | --profile=DIR] [--demo] [autosend FILE]
//   ornivel --version | --help
// Words that are not options ("autosend", its file) are left for the main window in their order.

#include <QString>
#include <QStringList>

namespace ornivel {

struct ProgramOptions {
    QString profileDir;
    bool demo = false;
    bool version = false; // print VersionText() and end
    bool help = false;    // print UsageText() and end
    QStringList rest;     // the words after the options, for the main window
    QString error;        // why the command line was refused; empty when it was taken
};

// args: the whole command line, the program's name first. toolkitOptionsPending: the toolkit
// has not yet taken its own single-dash options (-platform, -style ...), so those are let
// through here and refused only on a second reading after the toolkit took its own.
ProgramOptions ParseProgramOptions(const QStringList& args, bool toolkitOptionsPending = false);

QString UsageText();
// "ornivel 1.108"
QString VersionText();

} // namespace ornivel
