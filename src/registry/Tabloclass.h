#pragma once
// One configured board (TTablo) and its section of the settings file. Every setter writes its
// key to the settings file before it stores the value, while WriteThrough is set; a refused write
// throws ProfileWriteError and the field keeps its old value. Only the UI thread creates,
// changes and reads records; the link worker reads them through steps handed to that thread.

#include "registry/ProfileFile.h"

#include <QString>

namespace ornivel {

inline constexpr int kTypeRunningString = 0; // "Бегущая строка"
inline constexpr int kTypeTextScreen = 1;    // "Текстовый экран"
inline constexpr int kModeTcp = 1;
inline constexpr int kModeSerial = 2;
inline constexpr int kHeightNone = -1; // no height chosen in the add dialog
inline constexpr int kHeight8 = 0;
inline constexpr int kHeight16 = 1;
inline constexpr int kMaxBlueToothText = 29; // characters of a Bluetooth name or password

// The stored fields of a board, as plain values, named after their settings keys.
struct TabloFields {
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

    // What the loader takes for a key that is missing or not a whole number. A missing
    // "Height" reads as 8 dots, the height every reader falls back to.
    static TabloFields LoadDefaults();
    // What the add dialog shows on its first use.
    static TabloFields AddDefaults();

    bool operator==(const TabloFields&) const = default;
};

// "TBL" followed by the board number in decimal.
QString TabloSection(int number);

class TTablo {
public:
    // Writes to the section "TBL" + number.
    TTablo(int number, ProfileFile profile);
    // Writes to the given section: the one the board was loaded from.
    TTablo(int number, QString section, ProfileFile profile);

    int Number() const { return number_; }
    const QString& Section() const { return section_; }
    const TabloFields& Fields() const { return fields_; }

    bool WriteThrough() const { return writeThrough_; }
    void SetWriteThrough(bool on) { writeThrough_ = on; }

    void SetName(const QString& value);
    void SetType(int value);
    void SetMode(int value);
    void SetIPAdress(const QString& value);
    void SetComPort(const QString& value);
    void SetIsUseModem(bool value);
    void SetNumberPhone(const QString& value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetCountString(int value);
    void SetIsUseRadio(bool value);
    void SetIsBlueTooth(bool value);
    void SetNameBlueTooth(const QString& value);
    void SetPassBlueTooth(const QString& value);
    void SetIsVisibleb(bool value);

private:
    void Store(const char* key, QString& field, const QString& value);
    void Store(const char* key, int& field, int value);
    void Store(const char* key, bool& field, bool value);

    int number_;
    QString section_;
    ProfileFile profile_;
    TabloFields fields_;
    bool writeThrough_ = true;
};

} // namespace ornivel
