#pragma once
// The boards of other sites in the board table: one broker connection (MqttConnection, on its own
// thread, trying again after ReconnectBackoff's waits) reads the sites' retained board lists and
// states and the results of the commands this desk sends, and hands them to the UI thread in
// batches; the table's rows follow them. A command for remote boards is published per board with
// a fresh id each; its result lands in the board's row as it comes, and a board whose result has
// not come within the deadline shows "нет ответа площадки". The desk journals nothing of these
// boards: each site's gateway journals what it serves. Bluetooth never goes through the broker.
// Made, used and destroyed on the UI thread; never blocks it.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/BoardTableModel.h"
#include "gateway/BoardCommandRunner.h"
#include "gateway/BrokerSettings.h"
#include "gateway/MqttConnection.h"
#include "link/PendingRequests.h"

namespace ornivel {

// What a remote board's "Результат" says while its command waits, and when no answer came.
inline constexpr char kAwaitingSiteText[] = "ждёт ответа площадки";
inline constexpr char kNoSiteAnswerText[] = "нет ответа площадки";

class RemoteSites : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDefaultResultLimit{30};
    // Messages taken from the broker and not yet handed to the UI thread; past it the rest of
    // the batch is left out and the table's note says so (the retained states come again at the
    // next connection).
    static constexpr std::size_t kMaxInbox = 100'000;

    explicit RemoteSites(BoardTableModel& model,
                         std::chrono::milliseconds resultLimit = kDefaultResultLimit,
                         QObject* parent = nullptr);
    ~RemoteSites() override;

    // Connects to the broker in the background (a connection already made is closed first).
    // Throws std::runtime_error when the settings cannot work (a TLS file that cannot be read).
    void Connect(const BrokerSettings& broker);
    // Closes the connection (within about a second); the remote rows stay as they were.
    void Disconnect();
    bool Configured() const { return connection_ != nullptr; }

    // Publishes the command for each board (`taggedText`: a send's message; `brightness`: a
    // brightness's value). Returns what stopped it, in Russian (no broker, a message too long
    // for a command); empty when every board's command went out or was kept for the broker.
    QString Command(BoardVerb verb, const std::vector<RemoteBoardKey>& boards,
                    const QString& taggedText, int brightness);

Q_SIGNALS:
    // The connection's word for the table's note: why the broker cannot be reached, said once
    // until it is reached again; empty once it is.
    void NoteChanged(const QString& note);
    // A batch waits in the inbox (emitted on the connection's thread, taken on the UI thread).
    void InboxFilled();

private:
    struct Event {
        enum Kind { Connected, Lost, Message } kind = Message;
        QString why;
        MqttMessage message;
    };
    struct Pending {
        RemoteBoardKey board;
        std::chrono::steady_clock::time_point deadline;
        std::optional<QString> sentTaggedText; // a send's message
    };

    void Push(Event event); // the connection's thread
    void Take();            // the UI thread: one batch
    void Apply(const MqttMessage& message);
    void ApplyResult(const QString& site, const QByteArray& payload);
    void ExpireResults();
    void SetNote(const QString& note);

    BoardTableModel& model_;
    std::chrono::milliseconds resultLimit_;
    std::unique_ptr<MqttConnection> connection_;
    QString note_;
    std::map<QString, Pending> pending_; // by command id
    QTimer expiry_;

    std::mutex inboxLock_;
    std::vector<Event> inbox_;
    bool posted_ = false;   // a Take is on its way to the UI thread
    bool overflow_ = false; // messages were left out of this batch
};

} // namespace ornivel
