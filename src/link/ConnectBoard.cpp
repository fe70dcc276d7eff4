#include "link/ConnectBoard.h"

#include "link/LinkChannel.h"

namespace ornivel {

bool ConnectBoard(LinkChannel& channel, const LinkTarget& board) {
    LinkSettings& s = channel.Settings();
    s.ComPort = board.ComPort;
    s.isUseComPort = board.Mode == kModeSerial;
    s.isUseRadio = board.IsUseRadio;
    s.TCPIP = board.IPAdress;
    // Assigned even when empty, so a port set for the previous board does not carry over to this
    // one.
    s.boardTCPPort = board.TCPPort;
    return channel.OpenPort();
}

} // namespace ornivel
