#pragma once
// Serving one request for one board: the one way both the request dispatcher and the command
// line talk to a board. Runs on the thread that drives the channel, which holds the channel
// lock where others share it. Does no window work: a read-back goes into the sink given.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

#include "link/BoardTarget.h"
#include "link/LinkTransport.h"
#include "link/MessageSink.h"
#include "link/OutcomeClass.h"
#include "link/PendingRequests.h"
#include "link/Protocol.h"
#include "messages/Message.h"

namespace ornivel {

class LinkChannel;

enum class BoardOutcome {
    Serving,       // the board is being served now
    Done,          // every byte left and the board took it (and a read-back came back whole)
    NotReached,    // the port or host could not be opened
    WriteFailed,   // the bytes did not all leave, or the board dropped them; the rest was dropped
    NoReply,       // no valid reply to a read request; the editor is unchanged
    ReplyBrokeOff, // the reply stopped early or ran out of time; the editor holds the part received
    ReplyTooLong,  // the reply passed the longest message a board holds; the editor holds the part
    NoEditor,      // no active message editor: nothing was sent or read
    EditorClosed,  // the editor was closed before the read-back arrived; it was dropped
};

// What a request takes besides its board.
struct RequestInputs {
    std::uint8_t address = kDefaultAddress; // display address, 0 to 10
    int brightness = kDefaultBrightness;    // SendBright: the value sent (its low byte)
    const Message* message = nullptr;       // SendData: the message; null: no editor
    MessageSink* readBack = nullptr;        // GetData: where the reply goes; null: no editor
    std::function<QDateTime()> clock;       // SendTime: read as the board is served; empty: the
                                            // computer's local clock
};

struct ServeResult {
    BoardOutcome outcome = BoardOutcome::Serving;
    QString linkError;                 // the channel's reason when opening or the link failed
    LinkFault fault = LinkFault::None; // which limit or event ended the transfer, if any did
    std::int64_t bytesSent = 0;        // bytes that left the line
    std::int64_t bytesReceived = 0;    // bytes of the reply read
};

// The outcome as its class: the link's fault tells a refused connection from a connect limit
// and from a host or port not found, and a stop makes any failure "cancelled".
OutcomeClass ClassOf(const ServeResult& result);
// Why a board was not served, in a sentence for the operator; empty when it was.
QString FailureDetail(const ServeResult& result);

// How long a board gets to take a brightness or Bluetooth frame before the line closes.
inline constexpr std::chrono::milliseconds kSettlePause{100};

// Points the channel at the board and opens it, carries out the request, pauses kSettlePause
// after a brightness or Bluetooth frame, closes the channel whatever happened, and tells how it
// went. A send uses the board's Type.
ServeResult ServeBoard(LinkChannel& channel, Request request, const BoardTarget& board,
                       const RequestInputs& inputs);

// Whether the board can be reached, without changing it: a TCP connection made and closed with
// nothing sent, or a serial port opened and closed (which tells nothing of the board itself).
ServeResult CheckBoard(LinkChannel& channel, const BoardTarget& board);

} // namespace ornivel
