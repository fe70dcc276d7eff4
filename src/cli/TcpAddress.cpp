/*
 * Splits the --tcp value by its shape: brackets first, then a single colon, otherwise a host
 * alone; host and port are checked afterwards for all three.
 */
#include "cli/TcpAddress.h"

#include "cli/CliCommand.h"

namespace ornivel {

TcpAddress ParseTcpAddress(const QString& text) {
    TcpAddress a;
    QString port; // null: none given
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            throw UsageError(QStringLiteral("--tcp: missing ] after the address"));
        if (text.size() > close + 1) {
            if (text[close + 1] != u':')
                throw UsageError(QStringLiteral("--tcp: expected :PORT after the address"));
            // For "[::1]:2000" the bracket closes at 4, so the port is the text from 6 on and the
            // host the 3 characters from 1.
            port = text.mid(close + 2);
        }
        a.host = text.mid(1, close - 1);
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        a.host = text.left(colon);
        port = text.mid(colon + 1);
    } else {
        a.host = text;
    }
    if (a.host.isEmpty())
        throw UsageError(QStringLiteral("--tcp needs a host"));
    // "host:" leaves the port empty but not null, so it is refused below instead of counting as
    // not given.
    if (!port.isNull()) {
        bool ok = false;
        const int n = port.toInt(&ok, 10);
        if (!ok || n < kMinTcpPort || n > kMaxTcpPort)
            throw UsageError(QStringLiteral("--tcp: the port must be a whole number from 1 to %1, "
                                            "not '%2'")
                                 .arg(kMaxTcpPort)
                                 .arg(port));
        a.port = n;
    }
    return a;
}

} // namespace ornivel
