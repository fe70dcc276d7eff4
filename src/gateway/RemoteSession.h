#pragma once
// The desk's side of the broker, for `ornivel-cli remote`: a clean session under a client id of
// its own that reads the retained topics of the sites and publishes commands, then waits for
// their results. Every wait has a limit. Used from one thread; the connection's thread only
// hands over what arrives.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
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

// How much of what arrives the session holds before its caller takes it. The caller takes the
// events as fast as it can print them; a caller held up (its output piped into a reader that
// stopped) while a site of thousands of boards answers must not grow without end. Messages past
// either bound are not kept, and the call under way ends saying so.
struct RemoteQueueLimits {
    std::size_t events = 100'000;         // ten busy sites' results at once
    std::size_t bytes = 64 * 1024 * 1024; // topics and payloads together
};

// How a command's wait ended.
struct RemoteCommandEnd {
    std::set<int> answered;
    // Empty when the wait ran to its end (every board answered, the limit passed, or the
    // connection ended); else why the boards without a result have none.
    QString cutShort;
};

class RemoteSession {
public:
    explicit RemoteSession(BrokerSettings broker, RemoteQueueLimits limits = {});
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
    // has one or `limit` has passed, or the queue of what arrives overflowed. Returns the boards
    // that answered. Throws std::runtime_error when the command could not be published.
    RemoteCommandEnd Command(const std::vector<QByteArray>& commandTopics,
                             const QByteArray& payload, const QByteArray& resultFilter,
                             const QJsonValue& id, const std::set<int>& expected,
                             std::chrono::milliseconds limit,
                             const std::function<void(const ResultPayload&)>& onResult);

private:
    struct Event {
        // Overflow: messages were left out since the queue was full; comes after what it holds.
        enum Kind { Connected, Lost, Message, Subscribed, Overflow } kind = Message;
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

    QString OverflowText() const;

    BrokerSettings broker_;
    RemoteQueueLimits limits_;
    std::unique_ptr<MqttConnection> connection_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
    std::size_t queuedBytes_ = 0;
    bool overflowed_ = false; // since the last Overflow event was taken
};

} // namespace ornivel
