/*
 * Turns the callbacks of an MqttConnection into blocking calls with deadlines. The connection's
 * thread queues each callback as an Event through Push, and the caller's thread takes them in
 * order through Next. Connect comes first; Retained and Command then subscribe and read the same
 * queue, where an event is taken once and dropped if the current wait has no use for it.
 */
#include "gateway/RemoteSession.h"

#include <QRandomGenerator>

#include <stdexcept>
#include <utility>

#include "gateway/GatewayTopics.h"

namespace ornivel {
namespace {

[[noreturn]] void Fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

// An id no other desk uses at the same time.
QByteArray RandomClientId() {
    // A broker ends an existing connection when another client logs in under the same id, so a
    // clash would cut off the other desk.
    return QByteArrayLiteral("ornivel-remote-") +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace

RemoteSession::RemoteSession(BrokerSettings broker)
    : broker_(std::move(broker)) {
    MqttSession session;
    session.clientId = RandomClientId();
    // One failure is final here, so Connect can report its reason at once instead of waiting out
    // the limit.
    session.reconnect = false;
    MqttConnection::Handlers h;
    h.connected = [this] { Push({Event::Connected, {}, {}, -1}); };
    h.lost = [this](const QString& why) { Push({Event::Lost, why, {}, -1}); };
    h.message = [this](const MqttMessage& m) { Push({Event::Message, {}, m, -1}); };
    h.subscribed = [this](int mid) { Push({Event::Subscribed, {}, {}, mid}); };
    connection_ = std::make_unique<MqttConnection>(broker_, session, h);
}

RemoteSession::~RemoteSession() {
    // The queue, its lock and arrived_ are declared after connection_ and so are destroyed before
    // it. Ending the thread here keeps a late handler from pushing into them.
    connection_->Stop();
}

void RemoteSession::Push(Event event) {
    {
        const std::lock_guard guard(lock_);
        events_.push_back(std::move(event));
    }
    arrived_.notify_one();
}

std::optional<RemoteSession::Event> RemoteSession::Next(Deadline deadline) {
    std::unique_lock guard(lock_);
    // The predicate is tested first, so an event already queued is returned even when the deadline
    // has passed.
    if (!arrived_.wait_until(guard, deadline, [this] { return !events_.empty(); }))
        return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

void RemoteSession::Connect(std::chrono::milliseconds limit) {
    connection_->Start();
    // Counted from after Start, whose own exceptions pass straight to the caller.
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    while (const std::optional<Event> e = Next(deadline)) {
        if (e->kind == Event::Connected)
            return;
        if (e->kind == Event::Lost)
            Fail(e->why);
    }
    Fail(QStringLiteral("the broker %1 did not answer within %2 s")
             .arg(broker_.Address())
             .arg(limit.count() / 1000.0));
}

void RemoteSession::AwaitSubscription(int mid, Deadline deadline,
                                      const std::function<void(const MqttMessage&)>& onMessage) {
    if (mid < 0)
        Fail(QStringLiteral("cannot subscribe: the connection to %1 ended").arg(broker_.Address()));
    while (const std::optional<Event> e = Next(deadline)) {
        // Acknowledgements of other subscriptions are passed over; Retained relies on this, as it
        // waits only for its last one.
        if (e->kind == Event::Subscribed && e->subscription == mid)
            return;
        if (e->kind == Event::Lost)
            Fail(e->why);
        if (e->kind == Event::Message && onMessage)
            onMessage(e->message);
    }
    Fail(QStringLiteral("the broker %1 did not answer a subscription in time")
             .arg(broker_.Address()));
}

std::vector<MqttMessage> RemoteSession::Retained(const std::vector<QByteArray>& filters,
                                                 std::chrono::milliseconds limit) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    // At QoS 0 the broker writes every retained message of a subscription before it answers
    // the next subscription on the same connection: the answer to a last one, on a topic that
    // holds nothing, says that all of them have come.
    for (const QByteArray& filter : filters)
        connection_->Subscribe(filter, 0);
    const int last = connection_->Subscribe(QByteArray(topics::kRoot) + RandomClientId(), 0);
    std::vector<MqttMessage> out;
    AwaitSubscription(last, deadline, [&out](const MqttMessage& m) {
        // A message published while this waits arrives without the retained flag and is left out.
        if (m.retained)
            out.push_back(m);
    });
    return out;
}

std::set<int> RemoteSession::Command(const std::vector<QByteArray>& commandTopics,
                                     const QByteArray& payload, const QByteArray& resultFilter,
                                     const QJsonValue& id, const std::set<int>& expected,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(const ResultPayload&)>& onResult) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    std::set<int> answered;
    const auto take = [&](const MqttMessage& m) {
        const std::optional<ResultPayload> r = ReadResultPayload(m.payload);
        // Earlier subscriptions stay in force and QoS 1 may deliver twice, so other messages can
        // turn up. With boards 1 and 2 expected, results from 1, 1, 3 and 2 under the right id
        // call onResult for 1 and 2, once each.
        if (!r || r->id != id || !expected.contains(r->board) || answered.contains(r->board))
            return;
        answered.insert(r->board);
        onResult(*r);
    };
    // Subscribing before publishing keeps a quick result from being missed. The time it takes
    // comes out of the same limit.
    AwaitSubscription(connection_->Subscribe(resultFilter, 1), deadline, take);
    for (const QByteArray& topic : commandTopics)
        if (!connection_->Publish(topic, payload, 1, false))
            Fail(QStringLiteral("cannot publish the command to %1").arg(broker_.Address()));
    // Comparing sizes is enough, since take admits only expected boards. With none expected, this
    // returns without waiting.
    while (answered.size() < expected.size()) {
        const std::optional<Event> e = Next(deadline);
        if (!e)
            break;
        // No exception here, unlike in the earlier waits: the command is already out, and the
        // answers so far are still worth returning.
        if (e->kind == Event::Lost)
            break; // what has not come is reported as having no result
        if (e->kind == Event::Message)
            take(e->message);
    }
    return answered;
}

} // namespace ornivel
