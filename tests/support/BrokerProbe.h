#pragma once
// A client of the test broker that sees what a gateway publishes: it subscribes to filters,
// keeps every message that comes and waits (bounded) for one that fits, and publishes raw
// payloads. Used by the gateway tests and the benchmark.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "gateway/BrokerSettings.h"
#include "gateway/MqttConnection.h"

namespace ornivel::test {

class BrokerProbe {
public:
    // `clientId` given: a persistent session under it (kept by the broker while away).
    explicit BrokerProbe(const QString& url, QByteArray clientId = {},
                         const BrokerSettings& login = {}) {
        BrokerSettings b = ParseBrokerAddress(url);
        b.user = login.user;
        b.password = login.password;
        b.caFile = login.caFile;
        MqttSession session;
        session.persistent = !clientId.isEmpty();
        session.clientId = clientId.isEmpty() ? QByteArrayLiteral("probe-") +
                                                    QByteArray::number(quintptr(this), 16)
                                              : clientId;
        MqttConnection::Handlers h;
        h.connected = [this] { Note([this] { ++connections_; }); };
        h.lost = [](const QString& why) {
            std::fprintf(stderr, "broker probe: %s\n", qPrintable(why));
        };
        h.message = [this](const MqttMessage& m) { Note([&] { messages_.push_back(m); }); };
        h.subscribed = [this](int mid) { Note([&] { subscribed_.push_back(mid); }); };
        connection_ = std::make_unique<MqttConnection>(b, session, h);
        connection_->Start();
    }

    // Waits until the broker took the session (the next time, with `times` 2, and so on).
    bool Connected(int times = 1, std::chrono::milliseconds limit = std::chrono::seconds(40)) {
        return Wait(limit, [&] { return connections_ >= times; });
    }

    bool Subscribe(const QByteArray& filter, int qos = 1) {
        const int mid = connection_->Subscribe(filter, qos);
        return mid >= 0 && Wait(std::chrono::seconds(10), [&] {
                   return std::find(subscribed_.begin(), subscribed_.end(), mid) !=
                          subscribed_.end();
               });
    }

    bool Publish(const QByteArray& topic, const QByteArray& payload, bool retain = false) {
        return connection_->Publish(topic, payload, 1, retain);
    }

    // The first message kept (also one that came before the call) on `topic` whose payload
    // fits; nullopt when none came within `limit`.
    std::optional<MqttMessage> WaitFor(const QByteArray& topic,
                                       const std::function<bool(const QByteArray&)>& fits,
                                       std::chrono::milliseconds limit) {
        std::optional<MqttMessage> found;
        Wait(limit, [&] {
            for (const MqttMessage& m : messages_)
                if (m.topic == topic && fits(m.payload)) {
                    found = m;
                    return true;
                }
            return false;
        });
        return found;
    }

    // Every message kept on `topic`.
    std::vector<MqttMessage> On(const QByteArray& topic) {
        const std::lock_guard guard(lock_);
        std::vector<MqttMessage> out;
        for (const MqttMessage& m : messages_)
            if (m.topic == topic)
                out.push_back(m);
        return out;
    }

    static QJsonObject Json(const QByteArray& payload) {
        return QJsonDocument::fromJson(payload).object();
    }

private:
    template <typename Change>
    void Note(Change change) {
        {
            const std::lock_guard guard(lock_);
            change();
        }
        changed_.notify_all();
    }
    template <typename Done>
    bool Wait(std::chrono::milliseconds limit, Done done) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, limit, done);
    }

    std::mutex lock_;
    std::condition_variable changed_;
    int connections_ = 0;
    std::vector<MqttMessage> messages_;
    std::vector<int> subscribed_;
    std::unique_ptr<MqttConnection> connection_;
};

} // namespace ornivel::test
