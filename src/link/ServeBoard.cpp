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
        SendTime(channel, in.clock ? in.clock() : QDateTime::currentDateTime());
        break;
    case Request::SendBright:
        SendBrightness(channel, std::uint8_t(in.brightness));
        channel.Pause(kSettlePause);
        break;
    case Request::SendBlueTooth:
        SendBlueTooth(channel, board.blueToothName, board.blueToothPassword,
                      board.blueToothVisible ? 1 : 0);
        channel.Pause(kSettlePause);
        break;
    }
    if (request != Request::GetData || channel.ErrorFlag())
        return BoardOutcome::Done;
    if (!read.header)
        return BoardOutcome::NoReply;
    if (read.tooLong)
        return BoardOutcome::ReplyTooLong;
    return read.complete ? BoardOutcome::Done : BoardOutcome::ReplyBrokeOff;
}

} // namespace

ServeResult ServeBoard(LinkChannel& channel, Request request, const BoardTarget& board,
                       const RequestInputs& inputs) {
    ServeResult result;
    if (!ConnectBoard(channel, board.link)) {
        result.outcome = BoardOutcome::NotReached;
        result.linkError = channel.LastError();
        result.fault = channel.LastFault();
        channel.ClosePort();
        return result;
    }
    result.outcome = Carry(channel, request, board, inputs);
    const bool failedBeforeClose = channel.ErrorFlag();
    channel.ClosePort();
    // A failure of the link outweighs what was carried out; for a frame without a reply that
    // includes a peer found at the close to have dropped bytes.
    const bool failed = request == Request::GetData ? failedBeforeClose : channel.ErrorFlag();
    if (failed && result.outcome != BoardOutcome::NoEditor) {
        result.outcome = BoardOutcome::WriteFailed;
        result.linkError = channel.LastError();
    }
    result.fault = channel.LastFault();
    return result;
}

} // namespace ornivel
