#pragma once
// The message as the 8-row emulator plays it: the board's body bytes (escape 0xFF + effect code,
// CR LF between the lines of a text screen, 0x0E for the special glyph, other characters in code
// page 866), at most kCapturedMessageCapacity bytes. A plain value; any thread.

#include <QByteArray>

#include "messages/Message.h"

namespace ornivel {

inline constexpr int kCapturedMessageCapacity = 1000;

struct CapturedMessage {
    QByteArray bytes;       // never longer than kCapturedMessageCapacity
    bool truncated = false; // the message did not fit; its tail was left out
};

// Builds the captured form for a board type (kRunningString or kTextScreen). Characters are
// appended whole: an effect or a line break that no longer fits is left out with all that follows.
CapturedMessage LoadMessage(const Message& message, int boardType);

} // namespace ornivel
