/*
 * Turns broker address text into host, port and TLS flag, and those fields back into text for
 * messages; the login and certificate fields keep their defaults for the caller to fill.
 */
#include "gateway/BrokerSettings.h"

#include <QUrl>

#include <stdexcept>

namespace ornivel {

QString BrokerSettings::Address() const {
    // A colon in the host means an IPv6 literal such as ::1, which needs brackets to keep the port
    // apart: [::1]:1883.
    const QString hostPart = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1://%2:%3")
        .arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), hostPart)
        .arg(port);
}

BrokerSettings ParseBrokerAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"mqtt" && scheme != u"mqtts"))
        throw std::invalid_argument("the broker is mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
    if (url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (!url.path().isEmpty() && url.path() != u"/") || url.hasQuery() || url.hasFragment())
        throw std::invalid_argument("the broker is mqtt://HOST[:PORT] or mqtts://HOST[:PORT] "
                                    "(a user and password go in their own options)");
    BrokerSettings b;
    b.tls = scheme == u"mqtts";
    b.host = url.host();
    // Without a port the scheme decides: 8883 for mqtts, 1883 for mqtt.
    b.port = url.port(b.tls ? kMqttsPort : kMqttPort);
    if (b.port < 1 || b.port > 65535)
        throw std::invalid_argument("the broker's port is 1 to 65535");
    return b;
}

} // namespace ornivel
