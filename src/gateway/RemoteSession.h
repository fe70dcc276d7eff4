#pragma once
// The desk's side of the broker, for `ornivel-cli remote`: a clean session under a client id of
// its own that reads the retained topics of the sites and publishes commands, then waits for
// their results. Every wait has a limit. Used from one thread; the connection's thread only
// hands over what arrives.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "gateway/BrokerSettings.h"
#include "gateway/GatewayPayloads.h"
#include "gateway/MqttConnection.h"

namespace ornivel {

class RemoteSession {
public:
    explicit RemoteSession(BrokerSettings broker);
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    // Connects; throws std::runtime_error with the reason when the settings cannot work, the
    // broker refuses the login or the TLS handshake, cannot be reached, or does not answer
    // within `limit`.
    void Connect(std::chrono::milliseconds limit);

    // The retained messages on these filters as the broker holds them now. Throws
    // std::runtime_error when the broker does not answer within `limit` or the connection ends.
    std::vector<MqttMessage> Retained(const std::vector<QByteArray>& filters,
                                      std::chrono::milliseconds limit);

    // One command: published once on each topic, then the results on `resultFilter` carrying
    // `id` are handed to `onResult` as they come, one per board, until every board of `expected`
    // has one or `limit` has passed. Returns the boards that answered. Throws
    // std::runtime_error when the command could not be published.
    std::set<int> Command(const std::vector<QByteArray>& commandTopics, const QByteArray& payload,
                          const QByteArray& resultFilter, const QJsonValue& id,
                          const std::set<int>& expected, std::chrono::milliseconds limit,
                          const std::function<void(const ResultPayload&)>& onResult);

private:
    struct Event {
        enum Kind { Connected, Lost, Message, Subscribed } kind = Message;
        QString why;
        MqttMessage message;
        int subscription = -1;
    };
    using Deadline = std::chrono::steady_clock::time_point;

    // The next event before the deadline; nullopt when none came in time.
    std::optional<Event> Next(Deadline deadline);
    // Waits for the acknowledgement of subscription `mid`, handing the messages that come before
    // it to `onMessage`. Throws when the connection ends or the deadline passes.
    void AwaitSubscription(int mid, Deadline deadline,
                           const std::function<void(const MqttMessage&)>& onMessage);
    void Push(Event event);

    BrokerSettings broker_;
    std::unique_ptr<MqttConnection> connection_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
};

} // namespace ornivel
