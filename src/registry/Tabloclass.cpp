/*
 * Supplies the starting values of a board's fields and carries each later change to the settings
 * file. The setters only pair a key with its field and pass both to the Store overload for that
 * type, which does the write and then the assignment.
 */
#include "registry/Tabloclass.h"

namespace ornivel {

// Also the base of AddDefaults, so a value changed here reaches the add dialog too unless
// AddDefaults replaces it; the width of 128, for example, serves both.
TabloFields TabloFields::LoadDefaults() {
    TabloFields f;
    f.Name = QStringLiteral("Табло");
    f.Type = kTypeTextScreen;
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

TabloFields TabloFields::AddDefaults() {
    TabloFields f = LoadDefaults();
    f.Name = QStringLiteral("Табло 1");
    f.Type = kTypeRunningString;
    f.Mode = kModeSerial;
    f.IPAdress = QStringLiteral("192.168.0.254");
    // -1 matches no entry of a combo box, so the height list opens with nothing selected.
    f.Height = kHeightNone;
    return f;
}

QString TabloSection(int number) {
    return QStringLiteral("TBL") + QString::number(number);
}

// Builds the section name from the number, so board 5 writes to "TBL5". The fields start with the
// initial values of TabloFields, not with LoadDefaults.
TTablo::TTablo(int number, ProfileFile profile)
    : TTablo(number, TabloSection(number), std::move(profile)) {}

TTablo::TTablo(int number, QString section, ProfileFile profile)
    : number_(number)
    , section_(std::move(section))
    , profile_(std::move(profile)) {}

// The overload follows the field's type: a non-const reference cannot bind to a converted value,
// so a bool field cannot end up in the int version. With write-through off only the memory copy
// changes, and turning it on later does not write the values set meanwhile.
void TTablo::Store(const char* key, QString& field, const QString& value) {
    if (writeThrough_)
        profile_.WriteString(section_, QLatin1String(key), value);
    field = value;
}

void TTablo::Store(const char* key, int& field, int value) {
    if (writeThrough_)
        profile_.WriteInteger(section_, QLatin1String(key), value);
    field = value;
}

void TTablo::Store(const char* key, bool& field, bool value) {
    if (writeThrough_)
        profile_.WriteBool(section_, QLatin1String(key), value);
    field = value;
}

void TTablo::SetName(const QString& value) {
    Store("Name", fields_.Name, value);
}
// Holds a code, not a caption: 0 is a running string and 1 a text screen, the same order as the
// entries in the add dialog's list.
void TTablo::SetType(int value) {
    Store("Type", fields_.Type, value);
}
void TTablo::SetMode(int value) {
    Store("Mode", fields_.Mode, value);
}
void TTablo::SetIPAdress(const QString& value) {
    Store("IPAdress", fields_.IPAdress, value);
}
void TTablo::SetComPort(const QString& value) {
    Store("ComPort", fields_.ComPort, value);
}
void TTablo::SetIsUseModem(bool value) {
    Store("IsUseModem", fields_.IsUseModem, value);
}
void TTablo::SetNumberPhone(const QString& value) {
    Store("NumberPhone", fields_.NumberPhone, value);
}
void TTablo::SetWidth(int value) {
    Store("Width", fields_.Width, value);
}
// Takes the height code rather than a number of dots: 0 means 8 dots, 1 means 16 and -1 none
// chosen.
void TTablo::SetHeight(int value) {
    Store("Height", fields_.Height, value);
}
void TTablo::SetCountString(int value) {
    Store("CountString", fields_.CountString, value);
}
void TTablo::SetIsUseRadio(bool value) {
    Store("IsUseRadio", fields_.IsUseRadio, value);
}
void TTablo::SetIsBlueTooth(bool value) {
    Store("IsBlueTooth", fields_.IsBlueTooth, value);
}
void TTablo::SetNameBlueTooth(const QString& value) {
    Store("NameBlueTooth", fields_.NameBlueTooth, value);
}
void TTablo::SetPassBlueTooth(const QString& value) {
    Store("PassBlueTooth", fields_.PassBlueTooth, value);
}
void TTablo::SetIsVisibleb(bool value) {
    Store("IsVisibleb", fields_.IsVisibleb, value);
}

} // namespace ornivel
