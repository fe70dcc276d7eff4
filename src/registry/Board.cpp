/*
 * Supplies the values a board starts from, the table that ties settings keys to fields, and the
 * change of a stored board. Loading, adding and changing share that one table, so a field left out
 * of it would be neither read nor written.
 */
#include "registry/Board.h"

namespace ornivel {

// TCPPort is not set here and so stays without a value.
BoardFields BoardFields::LoadDefaults() {
    BoardFields f;
    f.Name = QStringLiteral("Табло");
    f.Type = kTextScreen;
    f.Mode = kModeTcp;
    f.IPAdress = QStringLiteral("192.168.0.1");
    f.ComPort = QStringLiteral("Не выбран");
    f.IsUseModem = false;
    f.NumberPhone = QStringLiteral("+70000000000"); // a placeholder, not a real line
    f.Width = 128;
    f.Height = kHeight8;
    f.CountString = 1;
    f.IsUseRadio = false;
    f.IsBlueTooth = false;
    f.NameBlueTooth = QStringLiteral("ZEVR_Str");
    f.PassBlueTooth = QStringLiteral("80597");
    f.IsVisibleb = true;
    return f;
}

// Starts from LoadDefaults and replaces five fields, so a change to any other value there also
// changes what a new board is offered.
BoardFields BoardFields::AddDefaults() {
    BoardFields f = LoadDefaults();
    f.Name = QStringLiteral("Табло 1");
    f.Type = kRunningString;
    f.Mode = kModeSerial;
    f.IPAdress = QStringLiteral("192.168.0.254");
    f.Height = kHeightNone;
    return f;
}

// The span only points at the table, which must therefore stay static.
std::span<const ProfileKey<BoardFields>> BoardKeys() {
    using F = BoardFields;
    static const ProfileKey<F> keys[] = {
        {"Name", &F::Name},
        {"Type", &F::Type},
        {"Mode", &F::Mode},
        {"IPAdress", &F::IPAdress},
        {"ComPort", &F::ComPort},
        {"IsUseModem", &F::IsUseModem},
        {"NumberPhone", &F::NumberPhone},
        {"Width", &F::Width},
        {"Height", &F::Height},
        {"CountString", &F::CountString},
        {"IsUseRadio", &F::IsUseRadio},
        {"IsBlueTooth", &F::IsBlueTooth},
        {"NameBlueTooth", &F::NameBlueTooth},
        {"PassBlueTooth", &F::PassBlueTooth},
        {"IsVisibleb", &F::IsVisibleb},
        {"TCPPort", &F::TCPPort},
    };
    return keys;
}

QString BoardSection(int number) {
    return QStringLiteral("TBL") + QString::number(number);
}

Board::Board(int number, QString section, ProfileFile profile, BoardFields fields)
    : number_(number)
    , section_(std::move(section))
    , profile_(std::move(profile))
    , fields_(std::move(fields)) {}

void Board::Change(const BoardFields& now) {
    profile_.Edit([&](IniDocument& doc) {
        // A section another program has deleted meanwhile comes back whole, not cut short.
        const bool present = doc.HasSection(section_);
        // With fields_ as the baseline, changing only Width from 128 to 256 writes that one key;
        // with null, the whole table is gone through.
        WriteRecord(doc, section_, now, BoardKeys(), present ? &fields_ : nullptr);
    });
    // Reached only when Edit returns, so after an exception fields_ still holds the old values.
    fields_ = now;
}

} // namespace ornivel
