#pragma once
// The text the 8-row emulator inserts for the time and date codes and the temperature sample,
// in code page 866 bytes. Month and weekday names are Russian; letters that look alike in both
// alphabets are stored as their Latin twins, as the boards store them. Pure; any thread.

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

namespace ornivel {

// True for the codes that insert text: <T1>, <T2>, <T3>, <T4> and <*C>.
bool IsFieldCode(std::uint8_t code);

// The inserted text for one of those codes at the given moment ("9:05", "25 Декабря",
// "Воскресенье", "2024", and glyphs 2, 5, the degree sign and C for the temperature); empty for any
// other code.
QByteArray FieldText(std::uint8_t code, const QDateTime& now);

} // namespace ornivel
