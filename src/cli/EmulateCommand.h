#pragma once
// "ornivel-cli emulate": plays a message on the emulator of an 8-dot or 16-dot board, frame by
// frame, and prints the LEDs as text or draws them into PNG files. The command line is parsed
// into EmulateOptions first, then played, so that tests can drive either part.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "cli/CliCommand.h"
#include "messages/BoardKinds.h"
#include "messages/Message.h"

namespace ornivel {

// What an "emulate" command line asks for, checked.
struct EmulateOptions {
    int height = 8;
    int width = 128; // dots, as given; a board 8 dots high shows EmulatorRun8::ShownWidth of it
    int boardType = kRunningString;
    int lines = 1;
    int frames = 50;
    int every = 0; // show every K-th frame; 0: only the last one
    int zoom = 4;
    bool png = false;
    QString output;  // empty: the standard output
    QDateTime start; // the clock at the first frame
    Message message;
};

// The options and the message of a command line (args[0] the command's name, as the command table
// passes it); nullopt when it asked for help, which is then
// printed. Throws UsageError for a bad command line and Failure for a message file that cannot be
// read.
std::optional<EmulateOptions> ParseEmulateOptions(const QStringList& args);

// Plays the options' message and writes the pictures they ask for; throws Failure when a picture
// cannot be written or the glyph fonts of a 16-dot board cannot be read.
void PlayEmulation(const EmulateOptions& options);

void RegisterEmulateCommands(CommandTable& table);

} // namespace ornivel
