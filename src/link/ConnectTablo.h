#pragma once
// Points the link channel at one board and opens it. The TCP port, the time-outs and the stop
// bits stay those of the channel's own settings. Same thread rules as th.

#include <QString>

namespace ornivel {

class th;

// The connection fields of a board record.
struct LinkTarget {
    QString ComPort;
    int Mode = kSerialMode; // kTcpMode or kSerialMode
    bool IsUseRadio = false;
    QString IPAdress;

    static constexpr int kTcpMode = 1;
    static constexpr int kSerialMode = 2;
};

// Sets ComPort, isUseComPort (Mode 2), isUseRadio and the TCP host, then OpenPort.
bool ConnectTablo(th& channel, const LinkTarget& board);

} // namespace ornivel
