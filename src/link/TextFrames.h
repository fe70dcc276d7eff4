#pragma once
// The text frame that carries a message to a board, and the read-back of a board's stored
// message. Both work over the byte ends of ByteStream.h and do no I/O of their own; on the link
// they run on the thread that drives the channel. Neither throws.

#include <QtGlobal>

#include <cstdint>

#include "link/ByteStream.h"
#include "link/MessageSink.h"
#include "messages/Message.h"

namespace ornivel {

// The most a reply's body may hold once unescaped: a board stores at most 16384 positions of
// at most two bytes each; the rest is room to spare. A longer reply is cut here.
inline constexpr qsizetype kMaxReplyBytes = 65536;

// Writes the text frame of the message: 0x10, address + 0x20, the body groups, 0x10 0xFE.
// boardType is kRunningString or kTextScreen (only a text screen keeps paragraph breaks).
void SendText(ByteSink& out, const Message& message, std::uint8_t address, int boardType);

struct ReadTextOutcome {
    bool header = false;   // a reply began with 0x10, address + 0x20; the editor was rewritten
    bool complete = false; // the reply ended with 0x10 0xFE
    bool tooLong = false;  // the body passed kMaxReplyBytes; reading stopped there
};

// Writes the read request (0x10, address + 0x40) and reads the reply. Without a valid header the
// editor is left alone; with one it is cleared and receives the message read back, or the part
// of it that arrived when the reply broke off or passed kMaxReplyBytes.
ReadTextOutcome ReadText(ByteSink& out, ByteSource& in, MessageSink& editor, std::uint8_t address);

} // namespace ornivel
