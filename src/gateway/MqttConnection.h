#pragma once
// One connection to an MQTT broker (libmosquitto), kept by a thread of its own: it connects,
// serves the connection and, when the broker is gone or refuses, tries again after a
// ReconnectBackoff wait until Stop. Every wait is bounded: the thread looks at the stop flag
// at least every 100 ms, and Stop returns within about a second.
//
// The handlers run on the connection's thread and must not block. Publish, Subscribe and
// Connected may be called from any thread.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "gateway/BrokerSettings.h"
#include "gateway/ReconnectBackoff.h"

struct mosquitto;
struct mosquitto_message;

namespace ornivel {

struct MqttMessage {
    QByteArray topic;
    QByteArray payload;
    bool retained = false;
};

struct MqttWill {
    QByteArray topic;
    QByteArray payload; // published retained with QoS 1 when the connection dies uncleanly
};

struct MqttSession {
    QByteArray clientId;
    // The broker keeps the subscriptions and the QoS 1 messages for this client while it is
    // away (a clean session when false).
    bool persistent = false;
    std::optional<MqttWill> will;
    // False: after the first failed attempt (or the end of the connection) no other is made.
    bool reconnect = true;
};

class MqttConnection {
public:
    struct Handlers {
        std::function<void()> connected;              // the broker took the login
        std::function<void(const QString& why)> lost; // an attempt failed or the connection ended
        std::function<void(const MqttMessage&)> message;
        std::function<void(int subscription)> subscribed; // what Subscribe returned
    };

    // QoS 1 messages kept while the broker is away; past it Publish says it could not.
    static constexpr std::size_t kMaxWaiting = 20'000;

    MqttConnection(BrokerSettings broker, MqttSession session, Handlers handlers);
    ~MqttConnection();
    MqttConnection(const MqttConnection&) = delete;
    MqttConnection& operator=(const MqttConnection&) = delete;

    // Applies the login and the TLS settings and starts the thread. Throws std::runtime_error
    // when the settings cannot work (a TLS file that cannot be read, a key without a
    // certificate).
    void Start();
    // Closes the connection cleanly (the broker does not publish the will) and ends the thread.
    void Stop();

    bool Connected() const { return connected_.load(); }
    // Asks for a subscription; its number, or -1 when the request could not be sent.
    int Subscribe(const QByteArray& filter, int qos);
    // Publishes; a QoS 1 message while the broker is away is kept and sent once it is back.
    // False when the message could neither be sent nor kept.
    bool Publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain);
    // Waits, at most `limit`, until the broker has acknowledged every QoS 1 message handed over
    // and none is kept waiting.
    bool WaitUntilDelivered(std::chrono::milliseconds limit);

private:
    struct Waiting {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
    };

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnPublish(mosquitto*, void* self, int mid);

    void Run();
    // Sleeps `wait`, ending early at Stop; false when stopped.
    bool Rest(std::chrono::milliseconds wait);
    // Hands a message to the library; needs lock_. False when it did not take it.
    bool SendLocked(const QByteArray& topic, const QByteArray& payload, int qos, bool retain);
    QString WhyEnded(int rc) const;

    BrokerSettings broker_;
    MqttSession session_;
    Handlers handlers_;
    mosquitto* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    QString refusal_; // the broker's answer to a login it refused; the thread's
    ReconnectBackoff backoff_;

    std::mutex lock_; // connected_ changes, the waiting messages and the unacknowledged ones
    std::condition_variable changed_;
    std::deque<Waiting> waiting_;
    std::set<int> unacknowledged_;
};

} // namespace ornivel
