#pragma once
// One configured board (Board) and its section of the settings file. A change writes the keys
// it changes to the settings file in one transaction before it stores the values; a refused
// write throws ProfileWriteError and the board keeps its old fields. Only the UI thread creates,
// changes and reads records; the link worker reads them through steps handed to that thread.

#include <QString>

#include <optional>
#include <span>

#include "messages/BoardKinds.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileRecord.h"

namespace ornivel {

// The stored fields of a board, as plain values, named after their settings keys.
struct BoardFields {
    QString Name;
    int Type = 0;
    int Mode = 0;
    QString IPAdress;
    QString ComPort;
    bool IsUseModem = false;
    QString NumberPhone;
    int Width = 0;
    int Height = 0;
    int CountString = 0;
    bool IsUseRadio = false;
    bool IsBlueTooth = false;
    QString NameBlueTooth;
    QString PassBlueTooth;
    bool IsVisibleb = false;
    // The board's own TCP port (boards behind one router on forwarded ports); none: the common
    // port of the link settings.
    std::optional<int> TCPPort;

    // What the loader takes for a key that is missing or not a whole number. A missing
    // "Height" reads as 8 dots, the height every reader falls back to.
    static BoardFields LoadDefaults();
    // What the add dialog shows on its first use.
    static BoardFields AddDefaults();

    bool operator==(const BoardFields&) const = default;
};

// The keys of a board's section, in the order a new board writes them.
std::span<const ProfileKey<BoardFields>> BoardKeys();

// "TBL" followed by the board number in decimal.
QString BoardSection(int number);

class Board {
public:
    // The board stored in the given section: the one it was loaded from or added as.
    Board(int number, QString section, ProfileFile profile, BoardFields fields);

    int Number() const { return number_; }
    const QString& Section() const { return section_; }
    const BoardFields& Fields() const { return fields_; }

    // Writes the fields that differ from the board's in one transaction, then takes them.
    void Change(const BoardFields& now);

private:
    int number_;
    QString section_;
    ProfileFile profile_;
    BoardFields fields_;
};

} // namespace ornivel
