#pragma once
// The value of --tcp, shared by the board and link commands: HOST, HOST:PORT, [IPv6] or
// [IPv6]:PORT. An IPv6 address without brackets is a host alone.

#include <QString>

#include <optional>

#include "link/Protocol.h"

namespace ornivel {

struct TcpAddress {
    QString host;
    std::optional<int> port; // none: the port comes from the settings
};

// Throws UsageError for a missing host, a missing "]" and a port that is empty or not a whole
// number from 1 to 65535.
TcpAddress ParseTcpAddress(const QString& text);

} // namespace ornivel
