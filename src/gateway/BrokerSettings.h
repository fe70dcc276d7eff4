#pragma once
// Where the broker is and how to log in to it: the address `mqtt://HOST[:PORT]` or
// `mqtts://HOST[:PORT]`, the user and password, and the TLS files. A plain value: any thread.
// The password is a secret: nothing here prints it.

#include <QString>

namespace ornivel {

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;

struct BrokerSettings {
    QString host;
    int port = kMqttPort;
    bool tls = false; // mqtts: the broker's certificate is verified, its name included
    QString user;     // empty: no login
    QString password; // read from a file or standard input, never from the command line
    QString caFile;   // empty with tls: the system's trusted authorities
    QString certFile; // a client certificate, with keyFile
    QString keyFile;
    int keepAliveSeconds = 30;

    // "mqtts://broker.example:8883", for messages.
    QString Address() const;
};

// Parses `mqtt://HOST[:PORT]` or `mqtts://HOST[:PORT]` into host, port and tls. Throws
// std::invalid_argument with the reason for anything else.
BrokerSettings ParseBrokerAddress(const QString& text);

} // namespace ornivel
