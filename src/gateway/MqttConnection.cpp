/*
 * Drives one libmosquitto client from a thread of its own. Start checks the settings, prepares the
 * client and launches Run, which connects, turns the library's loop and so causes the static
 * callbacks to run; these update the shared state and call the handlers. Publish may come from
 * other threads, so lock_ ties the connected flag to the waiting and unacknowledged messages, and
 * changed_ wakes those who wait on them. A QoS 1 message moves from waiting_, if it could not be
 * sent at once, to unacknowledged_ and leaves that in OnPublish. Start must come before Subscribe,
 * which uses the client it makes.
 */
#include "gateway/MqttConnection.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <stdexcept>
#include <utility>

namespace ornivel {
namespace {

constexpr int kLoopSliceMs = 100;
constexpr int kVerifyPeer = 1; // OpenSSL's SSL_VERIFY_PEER
constexpr const char* kSystemAuthorities = "/etc/ssl/certs";

// The library must be initialised before its other calls; a function-local static does this once
// even when several threads construct connections together.
void InitLibraryOnce() {
    static const int done = mosquitto_lib_init();
    (void)done;
}

// An empty name means the file is not configured and passes. Checking here lets the error name the
// file at fault.
void RequireReadable(const QString& what, const QString& file) {
    if (!file.isEmpty() && !QFileInfo(file).isReadable())
        throw std::runtime_error(
            QStringLiteral("cannot read the %1 file %2").arg(what, file).toStdString());
}

} // namespace

MqttConnection::MqttConnection(BrokerSettings broker, MqttSession session, Handlers handlers)
    : broker_(std::move(broker))
    , session_(std::move(session))
    , handlers_(std::move(handlers)) {
    InitLibraryOnce();
}

MqttConnection::~MqttConnection() {
    // The thread uses client_, so it has to be joined before the client is destroyed.
    Stop();
    if (client_)
        mosquitto_destroy(client_);
}

void MqttConnection::Start() {
    RequireReadable(QStringLiteral("CA"), broker_.caFile);
    RequireReadable(QStringLiteral("certificate"), broker_.certFile);
    RequireReadable(QStringLiteral("key"), broker_.keyFile);
    if (broker_.certFile.isEmpty() != broker_.keyFile.isEmpty())
        throw std::runtime_error("a client certificate needs its key, and a key its certificate");
    // The key needs no test of its own: the check above has made sure it is set exactly when the
    // certificate is.
    if (!broker_.tls && (!broker_.caFile.isEmpty() || !broker_.certFile.isEmpty()))
        throw std::runtime_error("certificates go with an mqtts:// broker");

    // The library's flag is "clean session", the opposite of persistent. The last argument comes
    // back to the callbacks as self.
    client_ = mosquitto_new(session_.clientId.constData(), !session_.persistent, this);
    if (!client_)
        throw std::runtime_error("cannot make an MQTT client");
    // Tells the library that other threads call it while Run turns the loop.
    mosquitto_threaded_set(client_, true);
    mosquitto_connect_callback_set(client_, &MqttConnection::OnConnect);
    mosquitto_disconnect_callback_set(client_, &MqttConnection::OnDisconnect);
    mosquitto_message_callback_set(client_, &MqttConnection::OnMessage);
    mosquitto_subscribe_callback_set(client_, &MqttConnection::OnSubscribe);
    mosquitto_publish_callback_set(client_, &MqttConnection::OnPublish);
    if (!broker_.user.isEmpty() &&
        mosquitto_username_pw_set(client_, broker_.user.toUtf8().constData(),
                                  broker_.password.isEmpty()
                                      ? nullptr
                                      : broker_.password.toUtf8().constData()) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("the user name is not valid UTF-8 for the broker");
    if (broker_.tls) {
        // These arrays own the bytes that the pointers below refer to, so they must live until
        // mosquitto_tls_set has returned.
        const QByteArray ca = broker_.caFile.toLocal8Bit();
        const QByteArray cert = broker_.certFile.toLocal8Bit();
        const QByteArray key = broker_.keyFile.toLocal8Bit();
        const int rc = mosquitto_tls_set(client_, ca.isEmpty() ? nullptr : ca.constData(),
                                         ca.isEmpty() ? kSystemAuthorities : nullptr,
                                         cert.isEmpty() ? nullptr : cert.constData(),
                                         key.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            throw std::runtime_error(QStringLiteral("cannot use the TLS files: %1")
                                         .arg(QString::fromUtf8(mosquitto_strerror(rc)))
                                         .toStdString());
        mosquitto_tls_opts_set(client_, kVerifyPeer, nullptr, nullptr);
        mosquitto_tls_insecure_set(client_, false); // the certificate must name the host
    }
    // The will travels in the CONNECT packet, so it has to be set before the thread makes its
    // first attempt.
    if (session_.will)
        mosquitto_will_set(client_, session_.will->topic.constData(),
                           int(session_.will->payload.size()), session_.will->payload.constData(),
                           1, true);
    // Last, because Run uses the client at once and nothing above is guarded by a lock.
    thread_ = std::thread([this] { Run(); });
}

// Not to be called from a handler: handlers run on the thread that is joined here.
void MqttConnection::Stop() {
    {
        // stop_ is atomic, yet it is set under the lock: otherwise Rest could test it, miss the
        // notification and sleep its whole wait.
        const std::lock_guard guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool MqttConnection::Rest(std::chrono::milliseconds wait) {
    std::unique_lock guard(lock_);
    // wait_for returns the predicate's value, so a wait that ran its full length gives true, and a
    // stop gives false.
    return !changed_.wait_for(guard, wait, [this] { return stop_.load(); });
}

QString MqttConnection::WhyEnded(int rc) const {
    // A refused login is looked at first, since the broker's own answer says more than the code
    // with which the loop then ends.
    if (!refusal_.isEmpty())
        return QStringLiteral("the broker %1 refused the login: %2")
            .arg(broker_.Address(), refusal_);
    switch (rc) {
    case MOSQ_ERR_TLS:
        return QStringLiteral("the TLS handshake with %1 failed: its certificate is not trusted "
                              "(see --ca), does not name %2, or it refused ours")
            .arg(broker_.Address(), broker_.host);
    case MOSQ_ERR_ERRNO:
        return QStringLiteral("cannot reach the broker %1: %2")
            .arg(broker_.Address(), QString::fromLocal8Bit(std::strerror(errno)));
    case MOSQ_ERR_EAI:
        return QStringLiteral("cannot find the broker's host %1").arg(broker_.host);
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("the broker %1 stopped answering").arg(broker_.Address());
    default:
        return QStringLiteral("the connection to %1 ended: %2")
            .arg(broker_.Address(), QString::fromUtf8(mosquitto_strerror(rc)));
    }
}

// One pass is one attempt together with the whole life of the connection it makes.
void MqttConnection::Run() {
    const QByteArray host = broker_.host.toUtf8();
    bool configured = false; // the library knows the host: later attempts reconnect
    while (!stop_) {
        // Both are left over from the attempt before, and WhyEnded would otherwise report an old
        // refusal or an old system error.
        refusal_.clear();
        errno = 0;
        // A first call that fails leaves configured false, so the next pass gives host and port
        // again.
        int rc = configured ? mosquitto_reconnect_async(client_)
                            : mosquitto_connect_async(client_, host.constData(), broker_.port,
                                                      broker_.keepAliveSeconds);
        if (rc == MOSQ_ERR_SUCCESS) {
            configured = true;
            while (!stop_ && rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_loop(client_, kLoopSliceMs, 1);
        }
        // Leaves connected_ as it is, so that the goodbye below still happens, and reports no loss
        // for a stop that was asked for.
        if (stop_)
            break;
        {
            const std::lock_guard guard(lock_);
            connected_ = false;
        }
        if (handlers_.lost)
            handlers_.lost(WhyEnded(rc));
        if (!session_.reconnect) {
            // Parks the thread until Stop wakes it.
            Rest(std::chrono::hours(24 * 365));
            break;
        }
        Rest(backoff_.Next());
    }
    if (connected_) {
        // A clean goodbye, so that the broker keeps the will to itself.
        mosquitto_disconnect(client_);
        // The loop has to turn a few more times to send the goodbye; 5 turns of at most 50 ms keep
        // this to about a quarter of a second.
        for (int i = 0; i < 5 && mosquitto_loop(client_, kLoopSliceMs / 2, 1) == MOSQ_ERR_SUCCESS;
             ++i) {
        }
        connected_ = false;
    }
}

int MqttConnection::Subscribe(const QByteArray& filter, int qos) {
    int mid = -1;
    if (mosquitto_subscribe(client_, &mid, filter.constData(), qos) != MOSQ_ERR_SUCCESS)
        return -1;
    // The library's message id, the same number that OnSubscribe later passes to the subscribed
    // handler.
    return mid;
}

bool MqttConnection::SendLocked(const QByteArray& topic, const QByteArray& payload, int qos,
                                bool retain) {
    int mid = -1;
    if (mosquitto_publish(client_, &mid, topic.constData(), int(payload.size()),
                          payload.constData(), qos, retain) != MOSQ_ERR_SUCCESS)
        return false;
    // QoS 0 gets no acknowledgement from the broker, so waiting for one would never end. The
    // caller holds lock_ from the publish to this insert, so OnPublish cannot look for the id
    // before it is there.
    if (qos > 0)
        unacknowledged_.insert(mid);
    return true;
}

bool MqttConnection::Publish(const QByteArray& topic, const QByteArray& payload, int qos,
                             bool retain) {
    // Testing connected_ and queuing happen under one lock; otherwise OnConnect could empty the
    // queue in between and leave this message behind.
    const std::lock_guard guard(lock_);
    if (connected_ && SendLocked(topic, payload, qos, retain))
        return true;
    // QoS 0 is dropped rather than kept. With 19,999 messages waiting one more is taken; with
    // 20,000 the answer is false.
    if (qos == 0 || waiting_.size() >= kMaxWaiting)
        return false;
    waiting_.push_back({topic, payload, retain});
    return true;
}

bool MqttConnection::WaitUntilDelivered(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    // Both must be empty, as a message is in waiting_ before the library takes it and in
    // unacknowledged_ after. In a handler this would hold up the very thread that brings the
    // acknowledgements.
    return changed_.wait_for(guard, limit,
                             [this] { return unacknowledged_.empty() && waiting_.empty(); });
}

void MqttConnection::OnConnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttConnection*>(self);
    if (rc != 0) {
        c->refusal_ = QString::fromUtf8(mosquitto_connack_string(rc));
        return;
    }
    // Only an accepted login shortens the waits again; refused ones keep growing.
    c->backoff_.Reset();
    {
        const std::lock_guard guard(c->lock_);
        c->connected_ = true;
        // What was published while the broker was away goes first, in order.
        while (!c->waiting_.empty()) {
            const Waiting& w = c->waiting_.front();
            // w refers to the front element, so it is removed only after the send; a message the
            // library did not take stays first in the queue.
            if (!c->SendLocked(w.topic, w.payload, 1, w.retain))
                break;
            c->waiting_.pop_front();
        }
    }
    c->changed_.notify_all();
    // Called after lock_ is released, because the handler may call Publish, which takes the same
    // lock.
    if (c->handlers_.connected)
        c->handlers_.connected();
}

void MqttConnection::OnDisconnect(mosquitto*, void* self, int) {
    auto* c = static_cast<MqttConnection*>(self);
    const std::lock_guard guard(c->lock_);
    // Only the flag changes here; Run reports the loss, so that it is told once.
    c->connected_ = false;
}

void MqttConnection::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* c = static_cast<MqttConnection*>(self);
    if (!c->handlers_.message)
        return;
    MqttMessage message;
    // The library frees its message after the callback, so topic and payload are copied. The
    // explicit length keeps payloads with NUL bytes whole.
    message.topic = QByteArray(m->topic);
    message.payload = QByteArray(static_cast<const char*>(m->payload), m->payloadlen);
    message.retained = m->retain;
    c->handlers_.message(message);
}

void MqttConnection::OnSubscribe(mosquitto*, void* self, int mid, int, const int*) {
    auto* c = static_cast<MqttConnection*>(self);
    if (c->handlers_.subscribed)
        c->handlers_.subscribed(mid);
}

void MqttConnection::OnPublish(mosquitto*, void* self, int mid) {
    auto* c = static_cast<MqttConnection*>(self);
    {
        const std::lock_guard guard(c->lock_);
        // The library calls this for QoS 0 messages too; their ids are not in the set and erasing
        // them changes nothing.
        c->unacknowledged_.erase(mid);
    }
    c->changed_.notify_all();
}

} // namespace ornivel
