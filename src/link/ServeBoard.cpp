/*
 * Takes one request through a whole connection: Reached opens the channel, Carry exchanges the
 * frames, and ServeBoard closes the port and settles the outcome. Carry judges only the reply, so
 * ServeBoard looks at the channel's error flag afterwards and lets a link failure replace what
 * Carry returned. CheckBoard uses the same opening step but exchanges nothing. ClassOf and
 * FailureDetail work on a finished ServeResult alone, and need its outcome and fault to belong to
 * the same attempt.
 */
#include "link/ServeBoard.h"

#include "link/ConnectBoard.h"
#include "link/LinkChannel.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"

namespace ornivel {
namespace {

// Carries out the request over the open channel; the outcome before the close.
BoardOutcome Carry(LinkChannel& channel, Request request, const BoardTarget& board,
                   const RequestInputs& in) {
    ReadTextOutcome read;
    switch (request) {
    case Request::SendData:
        // The port is already open here; returning before any frame is written leaves the close to
        // ServeBoard.
        if (!in.message)
            return BoardOutcome::NoEditor;
        SendText(channel, *in.message, in.address, board.type);
        break;
    case Request::GetData:
        if (!in.readBack)
            return BoardOutcome::NoEditor;
        read = ReadText(channel, channel, *in.readBack, in.address);
        break;
    case Request::SendTime:
        // The clock is read after the connection is up, so the time spent connecting does not make
        // the time sent stale.
        SendTime(channel, in.clock ? in.clock() : QDateTime::currentDateTime());
        break;
    case Request::SendBright:
        // The cast keeps the low byte: 300 goes out as 44.
        SendBrightness(channel, std::uint8_t(in.brightness));
        channel.Pause(kSettlePause);
        break;
    case Request::SendBlueTooth:
        SendBlueTooth(channel, board.blueToothName, board.blueToothPassword,
                      board.blueToothVisible ? 1 : 0);
        channel.Pause(kSettlePause);
        break;
    }
    // Done is provisional for a send or a failed link, since ServeBoard turns it into WriteFailed
    // when the error flag counts. Only a read on a working link is judged by its reply below.
    if (request != Request::GetData || channel.ErrorFlag())
        return BoardOutcome::Done;
    if (!read.header)
        return BoardOutcome::NoReply;
    // Tested before complete: a reply cut for length never reached its end mark, so it would
    // otherwise pass for one that broke off.
    if (read.tooLong)
        return BoardOutcome::ReplyTooLong;
    return read.complete ? BoardOutcome::Done : BoardOutcome::ReplyBrokeOff;
}

// Opens the channel for the board; false, with the result filled in, when it cannot.
bool Reached(LinkChannel& channel, const BoardTarget& board, ServeResult& result) {
    if (ConnectBoard(channel, board.link))
        return true;
    result.outcome = BoardOutcome::NotReached;
    // Text and fault are copied before ClosePort, so the result keeps the reason of the failed
    // opening whatever the close does to the channel.
    result.linkError = channel.LastError();
    result.fault = channel.LastFault();
    channel.ClosePort();
    return false;
}

} // namespace

OutcomeClass ClassOf(const ServeResult& result) {
    const bool stopped = result.fault == LinkFault::Stopped;
    switch (result.outcome) {
    case BoardOutcome::Serving:
    case BoardOutcome::Done:
    case BoardOutcome::EditorClosed:
        return OutcomeClass::Done;
    case BoardOutcome::NoEditor:
        return OutcomeClass::Refused;
    case BoardOutcome::NotReached:
        // The fault splits one outcome into four classes; anything but a stop, a refusal or the
        // connect limit, such as an unknown host, counts as unreachable.
        switch (result.fault) {
        case LinkFault::Stopped:
            return OutcomeClass::Cancelled;
        case LinkFault::Refused:
            return OutcomeClass::Refused;
        case LinkFault::ConnectLimit:
            return OutcomeClass::ConnectTimeout;
        default:
            return OutcomeClass::Unreachable;
        }
    case BoardOutcome::WriteFailed:
        return stopped ? OutcomeClass::Cancelled : OutcomeClass::WriteFailed;
    case BoardOutcome::NoReply:
        return stopped ? OutcomeClass::Cancelled : OutcomeClass::NoReply;
    case BoardOutcome::ReplyBrokeOff:
        return stopped ? OutcomeClass::Cancelled : OutcomeClass::ReplyBrokeOff;
    case BoardOutcome::ReplyTooLong:
        break;
    }
    return OutcomeClass::ReplyTooLong;
}

QString FailureDetail(const ServeResult& result) {
    switch (result.outcome) {
    case BoardOutcome::Serving:
    case BoardOutcome::Done:
        return {};
    case BoardOutcome::NotReached:
        return QStringLiteral("cannot reach the board: %1").arg(result.linkError);
    case BoardOutcome::WriteFailed:
        return QStringLiteral("the link failed: %1").arg(result.linkError);
    case BoardOutcome::NoReply:
        return result.fault == LinkFault::Stopped ? StoppedText()
                                                  : QStringLiteral("no valid reply from the board");
    case BoardOutcome::ReplyBrokeOff:
        return result.fault == LinkFault::Stopped
                   ? StoppedText()
                   : QStringLiteral("the reply broke off; the part received is printed");
    case BoardOutcome::ReplyTooLong:
        return QStringLiteral("the reply is longer than %1 bytes; the part received is printed")
            .arg(kMaxReplyBytes);
    case BoardOutcome::NoEditor:
    case BoardOutcome::EditorClosed:
        break;
    }
    return QStringLiteral("nothing to send");
}

ServeResult ServeBoard(LinkChannel& channel, Request request, const BoardTarget& board,
                       const RequestInputs& inputs) {
    ServeResult result;
    if (!Reached(channel, board, result))
        return result;
    result.outcome = Carry(channel, request, board, inputs);
    // Counted before the close, so the figure covers the exchange alone.
    result.bytesReceived = channel.BytesReceived();
    // A read-back is judged by the flag as it stood here: once the reply is in, a reset met during
    // the close does not turn it into a failure.
    const bool failedBeforeClose = channel.ErrorFlag();
    channel.ClosePort();
    // A failure of the link outweighs what was carried out; for a frame without a reply that
    // includes a peer found at the close to have dropped bytes.
    const bool failed = request == Request::GetData ? failedBeforeClose : channel.ErrorFlag();
    // NoEditor stands even when the flag is set, because Carry wrote nothing for it.
    if (failed && result.outcome != BoardOutcome::NoEditor) {
        result.outcome = BoardOutcome::WriteFailed;
        result.linkError = channel.LastError();
    }
    // Read after the close, so that a connection found lost while closing also shows up in the
    // fault.
    result.fault = channel.LastFault();
    result.bytesSent = channel.BytesSent();
    return result;
}

ServeResult CheckBoard(LinkChannel& channel, const BoardTarget& board) {
    ServeResult result;
    if (!Reached(channel, board, result))
        return result;
    // No bytes were written, so the close has no delivery to confirm and its result is not looked
    // at.
    channel.ClosePort();
    result.outcome = BoardOutcome::Done;
    return result;
}

} // namespace ornivel
