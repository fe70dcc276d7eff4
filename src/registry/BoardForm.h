#pragma once
// What the add/setup dialog of a board does without its window: the dialog's fields as the
// operator typed and chose them, their checks and conversion into a board's fields, the rule
// that decides whether the board's Bluetooth module is to get new settings, and the writing of a
// board as one transaction. UI thread (the board list's).

#include <QString>

#include <variant>

#include "registry/Board.h"
#include "registry/BoardValidation.h"

namespace ornivel {

class BoardList;

// The dialog's fields, top to bottom, with the texts as typed.
struct BoardFormInput {
    QString Name;
    int Type = kRunningString;
    bool Tcp = false; // "TCP/IP" chosen, else "Порт COM"
    QString IPAdress;
    QString TCPPort; // empty: the common port of the link settings
    QString ComPort;
    bool IsUseModem = false;
    bool IsUseRadio = false;
    QString NumberPhone;
    int Height = kHeightNone; // the chosen item of the height list, -1 for none
    QString Width;
    QString CountString;
    bool IsBlueTooth = false;
    QString NameBlueTooth;
    QString PassBlueTooth;
    bool IsVisibleb = false;

    bool operator==(const BoardFormInput&) const = default;
};

// A field that does not hold what it must: which one, and a message in Russian naming it.
struct BoardFormError {
    BoardFormField field;
    QString message;

    bool operator==(const BoardFormError&) const = default;
};

// The dialog filled from a board.
BoardFormInput BoardFormOf(const BoardFields& fields);
// The board's fields from the dialog: width and number of lines whole decimal numbers (negative
// ones included), the port empty or a whole number, and then the record's rules (BoardProblems).
std::variant<BoardFields, BoardFormError> ParseBoardForm(const BoardFormInput& input);

// Whether the board's Bluetooth module is to get the new settings: Bluetooth in use and the
// name, the password or the show-password flag differs from what the module holds now.
bool BlueToothSettingsChanged(const BoardFields& now, const BoardFields& before);

// Adds the board in one transaction (see BoardList::AddBoard); returns whether its Bluetooth
// module is to get its settings: a new module holds the factory name and password with the
// show-password flag cleared.
bool AddBoardFromForm(BoardList& list, const BoardFields& fields);
// Stores the setup dialog's fields in one transaction; returns whether the Bluetooth module is
// to get the new settings. A refused write throws ProfileWriteError and changes nothing.
bool SetupBoardFromForm(Board& board, const BoardFields& fields);

} // namespace ornivel
