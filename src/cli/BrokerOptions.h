#pragma once
// The options of the commands that reach an MQTT broker (`gateway`, `remote …`): its address,
// the login and the TLS files. The password comes from a file or standard input, never from
// the command line, where other users could see it.

#include <QCommandLineOption>

#include "cli/CommandLine.h"
#include "gateway/BrokerSettings.h"

namespace ornivel {

struct BrokerOptions {
    QCommandLineOption broker{QStringLiteral("broker"),
                              QStringLiteral("The broker: mqtt://HOST[:PORT] (1883) or "
                                             "mqtts://HOST[:PORT] (8883, its certificate "
                                             "verified)."),
                              QStringLiteral("URL")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("Log in to the broker as U."),
                            QStringLiteral("U")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"),
                                    QStringLiteral("The broker password: the first line of "
                                                   "FILE, - for standard input."),
                                    QStringLiteral("FILE")};
    QCommandLineOption ca{QStringLiteral("ca"),
                          QStringLiteral("Trust the broker's certificate when this CA file "
                                         "signed it (default: the system's authorities)."),
                          QStringLiteral("FILE")};
    QCommandLineOption cert{QStringLiteral("cert"),
                            QStringLiteral("A client certificate for the broker (with --key)."),
                            QStringLiteral("FILE")};
    QCommandLineOption key{QStringLiteral("key"),
                           QStringLiteral("The client certificate's private key."),
                           QStringLiteral("FILE")};

    void AddTo(CommandLine& p) const;
    // The settings given; UsageError for a missing or bad --broker, a password without a user,
    // certificates without mqtts://; Failure for a password file that cannot be read.
    BrokerSettings Read(const CommandLine& p) const;
};

} // namespace ornivel
