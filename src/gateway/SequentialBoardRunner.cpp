/*
 * Carries out a command on its boards one after another, on the calling thread. Run looks up each
 * number and hands a known board to Serve, which opens a link of its own for it and either just
 * connects or has ServeBoard make the request. The helpers reduce link faults and board outcomes
 * to one OutcomeClass, and each result goes to onEach before the next board starts. A stop aborts
 * the transfer in progress and turns the remaining known boards into Cancelled.
 */
#include "gateway/SequentialBoardRunner.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

#include "link/ConnectBoard.h"
#include "link/LinkChannel.h"
#include "link/MessageSink.h"
#include "link/ServeBoard.h"
#include "messages/BoardKinds.h"

namespace ornivel {
namespace {

constexpr unsigned kLinkSection = 1;

Request RequestOf(BoardVerb verb) {
    switch (verb) {
    case BoardVerb::Send:
        return Request::SendData;
    case BoardVerb::Read:
        return Request::GetData;
    case BoardVerb::Time:
        return Request::SendTime;
    case BoardVerb::Brightness:
    case BoardVerb::Check:
        break;
    }
    // Brightness is what ends here; Serve handles Check before it would ask for a request.
    return Request::SendBright;
}

// The class of a failed open: its limit ran out, the host said no, or it was not found.
OutcomeClass NotReachedClass(const LinkChannel& channel) {
    if (channel.LastFault() == LinkFault::ConnectLimit)
        return OutcomeClass::ConnectTimeout;
    if (channel.LastFault() == LinkFault::Stopped)
        return OutcomeClass::Cancelled;
    // A refusal is recognised only by this word in the error text, in any case. If that wording
    // changes, the result becomes Unreachable.
    if (channel.LastError().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        return OutcomeClass::Refused;
    return OutcomeClass::Unreachable;
}

OutcomeClass ClassOf(const ServeResult& r, const LinkChannel& channel) {
    // Comes before the outcome, because an aborted transfer can also look like a failed one:
    // WriteFailed with a Stopped fault counts as Cancelled.
    if (r.fault == LinkFault::Stopped)
        return OutcomeClass::Cancelled;
    switch (r.outcome) {
    case BoardOutcome::Serving:
    case BoardOutcome::Done:
        return OutcomeClass::Done;
    case BoardOutcome::NotReached:
        return NotReachedClass(channel);
    case BoardOutcome::WriteFailed:
        return OutcomeClass::WriteFailed;
    case BoardOutcome::NoReply:
        return OutcomeClass::NoReply;
    case BoardOutcome::ReplyBrokeOff:
        return OutcomeClass::ReplyBrokeOff;
    case BoardOutcome::ReplyTooLong:
        return OutcomeClass::ReplyTooLong;
    case BoardOutcome::NoEditor:
    case BoardOutcome::EditorClosed:
        break;
    }
    return OutcomeClass::Refused;
}

} // namespace

SequentialBoardRunner::SequentialBoardRunner(std::vector<BoardTarget> boards, QString settingsFile)
    : boards_(std::move(boards))
    , settingsFile_(std::move(settingsFile)) {}

BoardResult SequentialBoardRunner::Serve(const BoardCommand& command, const BoardTarget& board,
                                         const std::stop_token& stop) const {
    BoardResult result;
    result.board = board.number;
    QElapsedTimer clock;
    clock.start();
    LinkChannel channel(kLinkSection, settingsFile_);
    // Declared after channel, so it is destroyed first, and its destructor waits for a callback
    // still running on another thread; the channel therefore outlives the abort. If the stop came
    // earlier, the callback runs right here.
    const std::stop_callback abort(stop, [&channel] { channel.AbortTransfers(); });
    if (command.verb == BoardVerb::Check) {
        // The connection is made and closed again; nothing is sent.
        const bool opened = ConnectBoard(channel, board.link);
        channel.ClosePort();
        // Read after ClosePort, so this depends on ClosePort leaving the last fault and error in
        // place.
        result.outcome = opened ? OutcomeClass::Done : NotReachedClass(channel);
        result.detail = !opened ? channel.LastError()
                        : board.link.Mode == kModeSerial
                            ? QStringLiteral("the port opens; the board itself was not probed")
                            : QString();
    } else {
        MessageBuilder readBack;
        RequestInputs in;
        in.message = &command.message;
        // ServeBoard fills readBack through this pointer, so the builder has to outlive the call.
        in.readBack = &readBack;
        in.brightness = command.brightness;
        const ServeResult served = ServeBoard(channel, RequestOf(command.verb), board, in);
        result.outcome = ClassOf(served, channel);
        result.detail = served.linkError;
        // A reply that broke off or grew too long still hands over the part that was read; with
        // other failures readBack stays unset.
        if (command.verb == BoardVerb::Read && (served.outcome == BoardOutcome::Done ||
                                                served.outcome == BoardOutcome::ReplyBrokeOff ||
                                                served.outcome == BoardOutcome::ReplyTooLong))
            result.readBack = readBack.Result();
    }
    result.elapsed = std::chrono::milliseconds(clock.elapsed());
    return result;
}

void SequentialBoardRunner::Run(const BoardCommand& command, const ResultHandler& onEach,
                                std::stop_token stop) {
    // Follows the command's order, and a number listed twice is served twice.
    for (const int number : command.boards) {
        const auto board =
            std::find_if(boards_.begin(), boards_.end(),
                         [number](const BoardTarget& b) { return b.number == number; });
        BoardResult result;
        result.board = number;
        // Tested before the stop, so an unknown board is Refused even after one. With boards 1, 2
        // and 3 known and a stop during 1, boards 2 and 3 are still reported, as Cancelled.
        if (board == boards_.end()) {
            result.outcome = OutcomeClass::Refused;
            result.detail = QStringLiteral("the site has no board %1").arg(number);
        } else if (stop.stop_requested()) {
            result.outcome = OutcomeClass::Cancelled;
        } else {
            result = Serve(command, *board, stop);
        }
        onEach(result);
    }
}

} // namespace ornivel
