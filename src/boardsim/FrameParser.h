#pragma once
// The board's side of the wire: splits the bytes a host sends into frames (text, read request,
// clock, brightness, Bluetooth), checks their layout and check bytes, and names what is wrong
// with a malformed one before it goes on with the next. The read request for address 0 and the
// Bluetooth frame both open with 0x10 0x40; the pair is a read request when nothing follows it
// before a quiet time (Quiet()) or a new frame, and when the rest of a Bluetooth frame comes
// after all, it is still taken as one. Pure state; no I/O, no clock.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

#include "link/BodyUnescaper.h"

namespace ornivel {

struct BoardFrame {
    enum class Kind { Text, Read, Time, Brightness, BlueTooth, Malformed };
    Kind kind = Kind::Malformed;
    int address = -1; // Text and Read: the display address
    QByteArray wire;  // the frame's bytes as they came
    QByteArray data;  // the bytes between command and end mark, unescaped
    QString problem;  // Malformed: what is wrong

    // One line: the kind ("text", "read", "time", "brightness", "bluetooth"), then the bytes in
    // upper-case hex; or "malformed", the problem, a colon and the bytes (the first 64 of them
    // when there are more).
    QString Line() const;
    // What the frame tells the board, in the operator's words: the message as tagged text (a
    // paragraph break goes on an indented line), the read request's address, the clock's date
    // and time, the brightness, the Bluetooth name and flag (never the password). Empty for a
    // malformed frame.
    QString Meaning() const;
};

// The board's answer to a read request: a text frame of the body stored at that address.
QByteArray TextReplyFrame(int address, const QByteArray& body);

class FrameParser {
public:
    // A frame whose data grows past this is reported and skipped.
    static constexpr qsizetype kMaxDataBytes = 65536;

    std::vector<BoardFrame> Feed(QByteArrayView bytes);
    // Nothing came for a while: a pending 0x10 0x40 is a read request for address 0, and bytes
    // seen outside any frame are reported.
    std::vector<BoardFrame> Quiet();
    // The connection ended: what is pending is reported as well.
    std::vector<BoardFrame> Finish();
    // True while a 0x10 0x40 waits to be told apart from a Bluetooth frame.
    bool WaitingForQuiet() const { return state_ == State::AfterRead0 && !read0Answered_; }

private:
    enum class State { Idle, Command, AfterRead0, AfterRead0Dle, Body, Skip };

    void Step(std::uint8_t b, std::vector<BoardFrame>& out);
    void StartCommand(std::uint8_t command, std::vector<BoardFrame>& out);
    void BeginBody(BoardFrame::Kind kind, int address = -1);
    void BodyByte(std::uint8_t b, std::vector<BoardFrame>& out);
    void EmitFrame(std::vector<BoardFrame>& out);
    void EmitMalformed(const QString& problem, std::vector<BoardFrame>& out);
    void EmitRead0(std::vector<BoardFrame>& out);
    void FlushStray(std::vector<BoardFrame>& out);

    State state_ = State::Idle;
    BoardFrame::Kind kind_ = BoardFrame::Kind::Malformed;
    int address_ = -1;
    bool read0Answered_ = false; // the pending 0x10 0x40 was already taken as a read request
    QString skipProblem_;        // reported when a skipped frame ends; empty: already reported
    QByteArray wire_;
    QByteArray data_;
    QByteArray stray_; // bytes outside any frame
    BodyUnescaper unescaper_;
};

} // namespace ornivel
