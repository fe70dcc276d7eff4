#pragma once
// A link transport for tests: boards that answer or refuse by name, connections that break after
// a given number of bytes, and a record of everything the link asked for.

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "link/LinkTransport.h"

namespace ornivel::test {

// The name a test gives a board: its serial port, or "tcp:HOST:PORT".
inline QString EndpointName(const LinkEndpoint& endpoint) {
    if (const auto* serial = std::get_if<SerialEndpoint>(&endpoint))
        return serial->portName;
    const auto& tcp = std::get<TcpEndpoint>(endpoint);
    return QStringLiteral("tcp:%1:%2").arg(tcp.host).arg(tcp.port);
}

// How the boards behind a transport behave, by endpoint name.
struct TransportScript {
    bool refuseAll = false;                // no open succeeds
    std::set<QString> unreachable;         // these endpoints refuse to open
    std::map<QString, QByteArray> replies; // what a board has to read right after its open
    std::optional<qsizetype> failAfter;    // a connection takes this many bytes, then writes fail
    QString failingEndpoint;               // the endpoint failAfter applies to; empty: every one
};

class ScriptedTransport : public LinkTransport {
public:
    static inline const QString kErrorText = QStringLiteral("scripted failure");

    bool Open(const LinkEndpoint& endpoint) override {
        Close();
        opens.push_back(endpoint);
        name_ = EndpointName(endpoint);
        if (script.refuseAll || script.unreachable.contains(name_)) {
            Notify(QStringLiteral("unreachable ") + name_);
            return false;
        }
        Notify(QStringLiteral("open ") + name_);
        open_ = true;
        writtenSinceOpen_ = 0;
        const auto reply = script.replies.find(name_);
        incoming = reply == script.replies.end() ? QByteArray() : reply->second;
        return true;
    }
    bool IsOpen() const override { return open_; }
    bool Close() override {
        if (open_) {
            ++closes;
            Notify(QStringLiteral("close"));
        }
        open_ = false;
        return true;
    }
    bool Write(QByteArrayView bytes) override {
        ++writeCalls;
        for (const char b : bytes) {
            if (!open_ || Broken())
                return false;
            ++writtenSinceOpen_;
            written.append(b);
            if (onByte)
                onByte(std::uint8_t(b));
        }
        return true;
    }
    bool Read(std::uint8_t& b, QDeadlineTimer) override {
        if (!open_ || incoming.isEmpty())
            return false;
        b = std::uint8_t(incoming.front());
        incoming.remove(0, 1);
        return true;
    }
    QString ErrorString() const override { return kErrorText; }

    TransportScript script;
    QByteArray incoming; // what the open board has left to read; a test may set it any time
    std::function<void(const QString&)> onEvent; // "open NAME", "unreachable NAME", "close"
    std::function<void(std::uint8_t)> onByte;    // each byte written, as it is taken

    std::vector<LinkEndpoint> opens; // every endpoint asked for, refused or not
    int closes = 0;                  // connections closed
    qsizetype writeCalls = 0;
    QByteArray written; // every byte taken, across connections

private:
    bool Broken() const {
        return script.failAfter && writtenSinceOpen_ >= *script.failAfter &&
               (script.failingEndpoint.isEmpty() || script.failingEndpoint == name_);
    }
    void Notify(const QString& event) {
        if (onEvent)
            onEvent(event);
    }

    QString name_;
    bool open_ = false;
    qsizetype writtenSinceOpen_ = 0;
};

} // namespace ornivel::test
