#pragma once
// The three service frames a board takes besides its message: clock, brightness and Bluetooth
// module settings. None carries a display address and none is answered. They write over a
// ByteSink and do no I/O of their own; on the link they run on the thread that drives the
// channel.

#include <QDateTime>
#include <QString>

#include <cstdint>

#include "link/ByteStream.h"

namespace ornivel {

// Packed BCD of 0 to 99 (14 -> 0x14).
std::uint8_t ToBcd(std::uint8_t v);

// The clock frame for the given local date and time (the caller passes the computer's clock).
void SendTime(ByteSink& out, const QDateTime& localTime);

void SendBrightness(ByteSink& out, std::uint8_t v);

// Name and password cut to kBlueToothFieldChars characters, each character sent as its Windows-1251
// byte.
void SendBlueTooth(ByteSink& out, const QString& name, const QString& password, std::uint8_t flag);

} // namespace ornivel
