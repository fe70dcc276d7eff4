#pragma once
// The rules a board record must keep, in one place: the add/setup dialog and "ornivel-cli boards
// add"/"boards set" refuse a record that breaks one; the board list's loader only reports what a
// stored record breaks and loads it as it stands. Any thread (pure functions).
//
// The rules: "Type" 0 or 1, "Mode" 1 (TCP) or 2 (serial), "Height" -1, 0 or 1; a modem or a radio
// channel only on a serial line, and never both; the board's own TCP port empty or 1..65535; a
// Bluetooth name and password at most kMaxBlueToothText characters. The width and the number of
// lines may be any whole number: an 8-row board shows the whole bytes of its width (see
// EmulatorRun8), so a width that is not a multiple of 8 is kept as typed and not refused.

#include <QString>

#include <vector>

#include "registry/Board.h"

namespace ornivel {

// The fields of a board a rule or a check of the dialog can find at fault.
enum class BoardFormField {
    Type,
    Mode,
    IsUseModem,
    IsUseRadio,
    Height,
    Width,
    CountString,
    TCPPort,
    NameBlueTooth,
    PassBlueTooth
};

// One broken rule: the field at fault, its settings key, and what is wrong in two wordings: for
// the command line and the log (English, naming the key) and for the dialog (Russian,
// naming the dialog's field).
struct BoardProblem {
    BoardFormField field;
    QString key;
    QString message;
    QString dialogMessage;

    bool operator==(const BoardProblem&) const = default;
};

// Every rule the record breaks, in a fixed order; empty for a sound record.
std::vector<BoardProblem> BoardProblems(const BoardFields& fields);

// What the loader does with a stored record that breaks a rule: one warning per problem in the
// log category "ornivel.boards" (standard error unless the program installs a message handler),
// naming the section and the key. The record itself is left as it is.
void WarnOfStoredBoard(const QString& section, const BoardFields& fields);

// The dialog's message for a port field that does not hold 1..kMaxBoardTcpPort.
QString TcpPortDialogMessage(const QString& typed);

} // namespace ornivel
