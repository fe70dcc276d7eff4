/*
 * Keeps the remote rows of the board table in step with what the broker delivers, and sends
 * commands the other way. The connection's handlers put events into a locked inbox, and a queued
 * signal has the UI thread take them as one batch, so the model, the note and the pending commands
 * are touched on the UI thread alone. A command is remembered under its id until a matching result
 * arrives or its deadline passes, whichever comes first; a timer runs while commands wait.
 */
#include "app/RemoteSites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include "gateway/GatewayPayloads.h"
#include "gateway/GatewayTopics.h"
#include "journal/PassJournal.h"
#include "registry/BoardList.h"

namespace ornivel {
namespace {

// How often deadlines are checked: with the default limit of 30 s, a silent board's note appears
// roughly 30 to 30.25 s after the command.
constexpr std::chrono::milliseconds kExpiryTick{250};

// A broker drops an existing session when another client connects under the same id, so 64 random
// bits keep two desks from pushing each other off.
QByteArray ClientId() {
    return QByteArrayLiteral("ornivel-desk-") +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

// A payload that is not a JSON array gives an empty list, the same as a site with no boards.
std::vector<RemoteBoardRow> BoardsOf(const QByteArray& payload) {
    std::vector<RemoteBoardRow> rows;
    for (const QJsonValue v : QJsonDocument::fromJson(payload).array()) {
        const QJsonObject o = v.toObject();
        const QJsonValue number = o.value(QStringLiteral("number"));
        // toInt(-1) yields -1 for a number that is not whole, so 2.5 is skipped just as -3 is.
        if (number.isDouble() && number.toInt(-1) >= 0)
            rows.push_back({number.toInt(), o.value(QStringLiteral("name")).toString(), {}});
    }
    return rows;
}

} // namespace

RemoteSites::RemoteSites(BoardTableModel& model, std::chrono::milliseconds resultLimit,
                         QObject* parent)
    : QObject(parent)
    , model_(model)
    , resultLimit_(resultLimit) {
    expiry_.setInterval(kExpiryTick);
    connect(&expiry_, &QTimer::timeout, this, &RemoteSites::ExpireResults);
    // Queued, because Push emits while holding inboxLock_: a direct call would run Take on the
    // connection's thread and lock the same mutex again.
    connect(this, &RemoteSites::InboxFilled, this, &RemoteSites::Take, Qt::QueuedConnection);
}

// The inbox and its lock are declared after connection_ and so are destroyed before it; the
// connection has to be stopped while its handlers can still use them.
RemoteSites::~RemoteSites() {
    Disconnect();
}

void RemoteSites::Connect(const BrokerSettings& broker) {
    Disconnect();
    MqttSession session;
    session.clientId = ClientId();
    MqttConnection::Handlers h;
    h.connected = [this] {
        // A clean session: the subscriptions are made afresh at every connection, and the
        // retained lists and states come with them.
        for (const QByteArray& filter :
             {QByteArray(topics::kRoot) + "+/boards", QByteArray(topics::kRoot) + "+/+/state",
              QByteArray(topics::kRoot) + "+/+/result"})
            connection_->Subscribe(filter, 1);
        Push({Event::Connected, {}, {}});
    };
    h.lost = [this](const QString& why) { Push({Event::Lost, why, {}}); };
    h.message = [this](const MqttMessage& m) { Push({Event::Message, {}, m}); };
    // Stored before Start, since the connected handler reaches the connection through connection_.
    connection_ = std::make_unique<MqttConnection>(broker, session, h);
    try {
        connection_->Start();
    } catch (...) {
        // Leaves Configured() false after a failed start, so Command refuses instead of
        // publishing.
        connection_.reset();
        throw;
    }
}

void RemoteSites::Disconnect() {
    // Stopped before the reset, which nulls connection_ while the connected handler might still be
    // using it.
    if (connection_)
        connection_->Stop();
    connection_.reset();
    SetNote({});
}

void RemoteSites::Push(Event event) {
    const std::lock_guard guard(inboxLock_);
    // Only messages are dropped when the inbox is full; Connected and Lost still get in. No signal
    // is needed here, as a full inbox already has a Take on its way.
    if (event.kind == Event::Message && inbox_.size() >= kMaxInbox) {
        overflow_ = true;
        return;
    }
    inbox_.push_back(std::move(event));
    if (posted_)
        return;
    posted_ = true;
    Q_EMIT InboxFilled();
}

void RemoteSites::Take() {
    std::vector<Event> batch;
    bool overflow = false;
    {
        const std::lock_guard guard(inboxLock_);
        // The swap keeps the lock short: the connection's thread can go on filling the inbox while
        // the batch is applied. Clearing posted_ under the same lock makes the next Push signal
        // again.
        batch.swap(inbox_);
        overflow = std::exchange(overflow_, false);
        posted_ = false;
    }
    for (const Event& e : batch) {
        switch (e.kind) {
        case Event::Connected:
            SetNote({});
            break;
        case Event::Lost:
            if (note_.isEmpty()) // said once, until the broker is reached again
                SetNote(QStringLiteral("Брокер площадок недоступен (%1); связь восстановится "
                                       "сама.")
                            .arg(e.why));
            break;
        case Event::Message:
            Apply(e.message);
            break;
        }
    }
    // Comes after the loop, so that a Connected in the same batch does not clear this note.
    if (overflow)
        SetNote(QStringLiteral("С брокера пришло больше, чем помещается за раз (%1 сообщений); "
                               "часть состояний площадок не показана.")
                    .arg(kMaxInbox));
}

void RemoteSites::Apply(const MqttMessage& m) {
    const std::optional<topics::TopicParts> parts = topics::SplitTopic(m.topic);
    if (!parts)
        return;
    if (parts->kind.isEmpty() && parts->target == u"boards") {
        model_.SetSiteBoards(parts->site, BoardsOf(m.payload));
        return;
    }
    const std::optional<int> number = ParseBoardNumber(parts->target);
    if (!number)
        return;
    if (parts->kind == u"state") {
        if (const std::optional<StatePayload> state = ReadStatePayload(m.payload))
            model_.UpdateRemoteBoard(parts->site, {*number, state->name, state->link},
                                     state->status);
        return;
    }
    if (parts->kind == u"result")
        ApplyResult(parts->site, m.payload);
}

void RemoteSites::ApplyResult(const QString& site, const QByteArray& payload) {
    const std::optional<ResultPayload> r = ReadResultPayload(payload);
    if (!r || !r->id.isString())
        return;
    const auto it = pending_.find(r->id.toString());
    // Only the answer to this desk's command, for the board it was sent to.
    if (it == pending_.end() || it->second.board != RemoteBoardKey{site, r->board})
        return;
    // Copied before the erase, because the board and the sent text are still needed below. With
    // the entry gone, a repeated result for the same id is ignored, as is one that comes after the
    // deadline.
    const Pending p = it->second;
    pending_.erase(it);
    // Starts from the row's present status, so the outcome is applied on top of what is already
    // known of the board.
    BoardStatus status = model_.RemoteStatus(p.board).value_or(BoardStatus{});
    status.board = r->board;
    ornivel::ApplyOutcome(status, r->outcome, r->detail, QDateTime::currentDateTimeUtc(),
                          p.sentTaggedText ? &*p.sentTaggedText : nullptr);
    model_.UpdateRemoteStatus(p.board, status);
    if (pending_.empty())
        expiry_.stop();
}

void RemoteSites::ExpireResults() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.deadline > now) {
            ++it;
            continue;
        }
        model_.SetRemoteNote(it->second.board, QString::fromUtf8(kNoSiteAnswerText));
        it = pending_.erase(it);
    }
    if (pending_.empty())
        expiry_.stop();
}

QString RemoteSites::Command(BoardVerb verb, const std::vector<RemoteBoardKey>& boards,
                             const QString& taggedText, int brightness) {
    if (!connection_)
        return QStringLiteral("Брокер площадок не настроен: укажите его адрес в настройках "
                              "брокера.");
    // Measured with an empty id; the 64 bytes held back leave room for the 36 characters of the
    // UUID added to each board's command.
    if (CommandPayloadBytes(QString(), verb, taggedText, brightness).size() > kMaxCommandBytes - 64)
        return QStringLiteral("Сообщение слишком длинное для команды через брокер (не больше "
                              "%1 байт).")
            .arg(kMaxCommandBytes);
    const auto deadline = std::chrono::steady_clock::now() + resultLimit_;
    for (const RemoteBoardKey& board : boards) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray topic =
            topics::Command(board.site, QString::number(board.number), BoardVerbName(verb));
        // A refused publish marks this board's row at once and leaves nothing pending; the
        // remaining boards are still tried.
        if (!connection_->Publish(topic, CommandPayloadBytes(id, verb, taggedText, brightness), 1,
                                  false)) {
            model_.SetRemoteNote(board, QString::fromUtf8(kNoSiteAnswerText));
            continue;
        }
        // Recording the id after publishing is in time: results are applied by Take on this same
        // thread, so none can be looked up before this call returns.
        pending_[id] = {board, deadline,
                        verb == BoardVerb::Send ? std::optional(taggedText) : std::nullopt};
        model_.SetRemoteNote(board, QString::fromUtf8(kAwaitingSiteText));
    }
    if (!pending_.empty())
        expiry_.start();
    return {};
}

void RemoteSites::SetNote(const QString& note) {
    if (note == note_)
        return;
    note_ = note;
    Q_EMIT NoteChanged(note_);
}

} // namespace ornivel
