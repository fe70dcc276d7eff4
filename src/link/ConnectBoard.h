#pragma once
// Points the link channel at one board and opens it. The time-outs and the stop bits stay those
// of the channel's own settings, and so does the TCP port unless the board has its own. Same
// thread rules as LinkChannel.

#include <QString>

#include <optional>

#include "messages/BoardKinds.h"

namespace ornivel {

class LinkChannel;

// The connection fields of a board record.
struct LinkTarget {
    QString ComPort;
    int Mode = kModeSerial; // kModeTcp or kModeSerial
    bool IsUseRadio = false;
    QString IPAdress;
    std::optional<int> TCPPort; // the board's own; none: the channel's common port
};

// Sets ComPort, isUseComPort (Mode 2), isUseRadio, the TCP host and the board's own TCP port,
// then OpenPort.
bool ConnectBoard(LinkChannel& channel, const LinkTarget& board);

} // namespace ornivel
