#pragma once
// The site gateway: keeps a persistent session with the broker (the site's name as client id),
// takes the commands published for the site's boards, checks them, serves them through a
// BoardCommandRunner on a worker thread of its own and publishes one result per board, and keeps
// the retained topics (the gateway's presence with "offline" as its will, the board list, each
// board's state, republished when it changes). While the broker is away it keeps trying (see
// MqttConnection); results finished meanwhile are published once it is back.
//
// Threads: made, started and stopped on one thread; the commands arrive on the connection's
// thread, the boards are served on the worker thread.

#include <QJsonValue>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gateway/BoardCommandRunner.h"
#include "gateway/BrokerSettings.h"
#include "gateway/CommandIdLog.h"
#include "gateway/SiteBoard.h"
#include "gateway/SiteStatusBook.h"

namespace ornivel {

class MqttConnection;
struct MqttMessage;

struct GatewayOptions {
    QString site;
    BrokerSettings broker;
    // Commands accepted but not begun; one more is refused as a load the gateway cannot take.
    std::size_t maxWaitingCommands = 64;
    // The profile's journal, whose statuses the boards' states start from; empty, missing or
    // unreadable: every board starts as never.
    QString journalFile;
};

class GatewayService {
public:
    using Log = std::function<void(const QString& line)>;

    // `runner` must outlive the service. `log` gets one line per event worth an operator's
    // notice (connected, lost, refused, a duplicate); never a secret.
    GatewayService(GatewayOptions options, std::vector<SiteBoard> boards,
                   BoardCommandRunner& runner, Log log);
    ~GatewayService();
    GatewayService(const GatewayService&) = delete;
    GatewayService& operator=(const GatewayService&) = delete;

    // Starts the worker and the connection; throws std::runtime_error for settings that cannot
    // work (see MqttConnection::Start).
    void Start();
    // Cancels the command under way, publishes "offline" and closes the session, within about a
    // second and a half.
    void Stop();

private:
    struct Job {
        QJsonValue id;
        QString target; // the topic level the command came on: a board number or "all"
        BoardCommand command;
    };

    void Connected();
    void Arrived(const MqttMessage& message);
    void Refuse(const QString& target, const std::vector<int>& boards, const QJsonValue& id,
                const QString& reason);
    void Work(const std::stop_token& stop);
    // Reads the boards' statuses from the journal into the book and publishes them.
    void Seed();
    // Every board's state; needs statusLock_.
    void PublishStatesLocked();
    void Finished(const Job& job, const SiteBoardResult& result);
    void PublishState(int board);
    const SiteBoard* Find(int number) const;

    GatewayOptions options_;
    std::vector<SiteBoard> boards_;
    BoardCommandRunner& runner_;
    Log log_;
    std::unique_ptr<MqttConnection> connection_;
    CommandIdLog ids_; // the connection's thread

    std::mutex jobsLock_;
    std::condition_variable_any jobsChanged_;
    std::deque<Job> jobs_;
    std::jthread worker_;

    std::atomic<bool> stopping_{false}; // a journal read under way gives up at once
    std::mutex statusLock_;             // the book and what was last published of it
    SiteStatusBook book_;
    bool seeded_ = false; // the journal has answered (or could not): the states may go out
    std::map<int, QByteArray> published_;
};

} // namespace ornivel
