/*
 * Turns the callbacks of one MqttConnection into a bounded queue that the caller's thread drains,
 * so a request reads as a plain wait with a deadline. The handlers push events under lock_, and
 * Next takes them out in order of arrival. Connect comes first; Retained and Command then
 * subscribe, wait for the acknowledgement and gather messages until they have what they need or
 * the time is up. An event one call has taken is gone for the next.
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
    return QByteArrayLiteral("ornivel-remote-") +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace

RemoteSession::RemoteSession(BrokerSettings broker, RemoteQueueLimits limits)
    : broker_(std::move(broker))
    , limits_(limits) {
    MqttSession session;
    session.clientId = RandomClientId();
    // One attempt only: a failure reaches Connect as Lost at once, instead of being retried until
    // the limit passes.
    session.reconnect = false;
    MqttConnection::Handlers h;
    h.connected = [this] { Push({Event::Connected, {}, {}, -1}); };
    h.lost = [this](const QString& why) { Push({Event::Lost, why, {}, -1}); };
    h.message = [this](const MqttMessage& m) { Push({Event::Message, {}, m, -1}); };
    h.subscribed = [this](int mid) { Push({Event::Subscribed, {}, {}, mid}); };
    connection_ = std::make_unique<MqttConnection>(broker_, session, h);
}

RemoteSession::~RemoteSession() {
    // Ends the connection's thread while the queue still exists: the handlers capture this, and
    // lock_, arrived_ and events_ are declared after connection_, so they would be destroyed
    // before it.
    connection_->Stop();
}

void RemoteSession::Push(Event event) {
    {
        const std::lock_guard guard(lock_);
        // The connection's own events are few and always kept; a message past a bound is not,
        // nor any after it until the caller has heard of the overflow.
        const std::size_t bytes =
            std::size_t(event.message.topic.size() + event.message.payload.size());
        // The count includes the connection's own events; with limits of 100 events and 1000
        // bytes, a message is refused when 100 events wait, or when 900 bytes wait and it brings
        // 101. One that brings exactly 100 still fits.
        if (event.kind == Event::Message && (overflowed_ || events_.size() >= limits_.events ||
                                             queuedBytes_ + bytes > limits_.bytes)) {
            overflowed_ = true;
        } else {
            queuedBytes_ += bytes;
            events_.push_back(std::move(event));
        }
    }
    // Also needed when the message was dropped, since overflowed_ alone ends the wait in Next.
    arrived_.notify_one();
}

std::optional<RemoteSession::Event> RemoteSession::Next(Deadline deadline) {
    std::unique_lock guard(lock_);
    if (!arrived_.wait_until(guard, deadline, [this] { return !events_.empty() || overflowed_; }))
        return std::nullopt;
    // What was queued before the overflow is handed out first; only an empty queue reports it,
    // once, and clearing the flag lets Push keep messages again.
    if (events_.empty()) {
        overflowed_ = false;
        return Event{Event::Overflow, OverflowText(), {}, -1};
    }
    Event e = std::move(events_.front());
    events_.pop_front();
    // Must give back exactly what Push added, or the byte bound drifts.
    queuedBytes_ -= std::size_t(e.message.topic.size() + e.message.payload.size());
    return e;
}

QString RemoteSession::OverflowText() const {
    return QStringLiteral(
               "more arrived from %1 than this desk holds at once (%2 messages, %3 MiB); "
               "what did not fit was left out")
        .arg(broker_.Address())
        .arg(limits_.events)
        .arg(double(limits_.bytes) / (1024 * 1024));
}

void RemoteSession::Connect(std::chrono::milliseconds limit) {
    connection_->Start();
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    while (const std::optional<Event> e = Next(deadline)) {
        if (e->kind == Event::Connected)
            return;
        if (e->kind == Event::Lost)
            Fail(e->why);
    }
    // The division by 1000.0 keeps fractions: 2500 ms reads as 2.5 s.
    Fail(QStringLiteral("the broker %1 did not answer within %2 s")
             .arg(broker_.Address())
             .arg(limit.count() / 1000.0));
}

void RemoteSession::AwaitSubscription(int mid, Deadline deadline,
                                      const std::function<void(const MqttMessage&)>& onMessage) {
    if (mid < 0)
        Fail(QStringLiteral("cannot subscribe: the connection to %1 ended").arg(broker_.Address()));
    while (const std::optional<Event> e = Next(deadline)) {
        // Acknowledgements of other subscriptions are passed over, so Retained can wait for its
        // last one alone.
        if (e->kind == Event::Subscribed && e->subscription == mid)
            return;
        if (e->kind == Event::Lost || e->kind == Event::Overflow)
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
    // The random name makes a topic nobody publishes on; its subscription must stay the last one
    // sent.
    const int last = connection_->Subscribe(QByteArray(topics::kRoot) + RandomClientId(), 0);
    std::vector<MqttMessage> out;
    AwaitSubscription(last, deadline, [&out](const MqttMessage& m) {
        if (m.retained)
            out.push_back(m);
    });
    return out;
}

RemoteCommandEnd RemoteSession::Command(const std::vector<QByteArray>& commandTopics,
                                        const QByteArray& payload, const QByteArray& resultFilter,
                                        const QJsonValue& id, const std::set<int>& expected,
                                        std::chrono::milliseconds limit,
                                        const std::function<void(const ResultPayload&)>& onResult) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    RemoteCommandEnd end;
    std::set<int>& answered = end.answered;
    const auto take = [&](const MqttMessage& m) {
        const std::optional<ResultPayload> r = ReadResultPayload(m.payload);
        // Other desks' results come on the same filter, so the id decides. QoS 1 may deliver a
        // message twice; the check on answered keeps onResult to one call per board.
        if (!r || r->id != id || !expected.contains(r->board) || answered.contains(r->board))
            return;
        answered.insert(r->board);
        onResult(*r);
    };
    // The subscription is acknowledged before anything is published, so a quick board's result
    // cannot be missed. The one deadline covers this wait and the results.
    AwaitSubscription(connection_->Subscribe(resultFilter, 1), deadline, take);
    for (const QByteArray& topic : commandTopics)
        if (!connection_->Publish(topic, payload, 1, false))
            Fail(QStringLiteral("cannot publish the command to %1").arg(broker_.Address()));
    // With no expected boards the loop is skipped and the call returns right after publishing.
    while (answered.size() < expected.size()) {
        const std::optional<Event> e = Next(deadline);
        if (!e)
            break;
        if (e->kind == Event::Lost)
            break; // what has not come is reported as having no result
        if (e->kind == Event::Overflow) {
            // A result left out cannot be told from one that never came: the wait ends here.
            end.cutShort = e->why;
            break;
        }
        if (e->kind == Event::Message)
            take(e->message);
    }
    return end;
}

} // namespace ornivel
