/*
 * Links a site's topics on the MQTT broker to the runner that serves its boards. Arrived checks a
 * command and queues it; one worker thread takes the jobs in turn and gives each to runner_, whose
 * results come back through Finished as a published result and an updated state. jobsLock_ guards
 * the queue, and statusLock_ guards book_, seeded_ and published_, which the connection's handlers
 * and the worker's side share. Start begins the worker before the connection; Stop ends the worker
 * first, so that its last answers can still go out.
 */
#include "gateway/GatewayService.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "gateway/GatewayPayloads.h"
#include "gateway/GatewayTopics.h"
#include "gateway/MqttConnection.h"
#include "journal/JournalError.h"
#include "journal/JournalQueries.h"
#include "registry/BoardList.h"

namespace ornivel {
namespace {

const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");
// Bounds how long Stop waits for the farewell, so a dead link cannot hold up the exit.
constexpr std::chrono::milliseconds kGoodbyeLimit{500};

// Expects an id that passed ReadCommandPayload. The string "7" and the number 7 give the same
// text, so Arrived has to tell them apart itself.
QString IdText(const QJsonValue& id) {
    return id.isString() ? id.toString() : QString::number(id.toInteger());
}

} // namespace

GatewayService::GatewayService(GatewayOptions options, std::vector<SiteBoard> boards,
                               BoardCommandRunner& runner, Log log)
    : options_(std::move(options))
    , boards_(std::move(boards))
    , runner_(runner)
    , log_(std::move(log)) {
    MqttSession session;
    // A broker keeps one connection per client id, so a second gateway for the same site would
    // displace the first.
    session.clientId = options_.site.toUtf8();
    // With a persistent session the broker keeps QoS 1 commands while the link is down and
    // delivers them afterwards.
    session.persistent = true;
    // The broker publishes this itself when the connection dies without a proper disconnect.
    session.will = MqttWill{topics::Gateway(options_.site), kOffline};
    MqttConnection::Handlers handlers;
    handlers.connected = [this] { Connected(); };
    handlers.lost = [this](const QString& why) {
        log_(QStringLiteral("%1; trying again").arg(why));
    };
    handlers.message = [this](const MqttMessage& m) { Arrived(m); };
    connection_ = std::make_unique<MqttConnection>(options_.broker, session, handlers);
}

// The handlers and the worker hold this, so both must have ended before the members go.
GatewayService::~GatewayService() {
    Stop();
}

void GatewayService::Start() {
    worker_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
    try {
        connection_->Start();
    } catch (...) {
        // Assigning an empty jthread requests stop and joins, so no worker outlives a failed start
        // and a later Stop finds nothing to do.
        worker_ = {};
        throw;
    }
    log_(QStringLiteral("serving %1 boards of site %2 through %3")
             .arg(boards_.size())
             .arg(options_.site, options_.broker.Address()));
}

void GatewayService::Stop() {
    // Covers a gateway that never started, one whose start failed, and a second call.
    if (!worker_.joinable())
        return;
    // The flag reaches a journal read under way in Seed through giveUp; the stop token ends the
    // wait for jobs and the running command.
    stopping_ = true;
    worker_.request_stop();
    jobsChanged_.notify_all();
    worker_.join();
    if (connection_->Connected()) {
        // After an orderly disconnect the broker does not send the will, so the retained "online"
        // has to be replaced here.
        connection_->Publish(topics::Gateway(options_.site), kOffline, 1, true);
        connection_->WaitUntilDelivered(kGoodbyeLimit);
    }
    connection_->Stop();
}

// The pointer goes into boards_, which no method here changes after construction.
const SiteBoard* GatewayService::Find(int number) const {
    const auto found = std::find_if(boards_.begin(), boards_.end(), [number](const SiteBoard& b) {
        return b.target.number == number;
    });
    return found == boards_.end() ? nullptr : &*found;
}

void GatewayService::Connected() {
    log_(QStringLiteral("connected to %1").arg(options_.broker.Address()));
    connection_->Subscribe(topics::CommandFilter(options_.site), 1);
    connection_->Publish(topics::Gateway(options_.site), kOnline, 1, true);
    connection_->Publish(topics::Boards(options_.site), BoardsPayloadBytes(boards_), 1, true);
    const std::lock_guard guard(statusLock_);
    // Until the journal has answered, no state goes out: Seed publishes them.
    if (seeded_)
        PublishStatesLocked();
}

// The caller holds statusLock_. Every state is sent, even one equal to published_, and the bytes
// are kept there for PublishState to compare with.
void GatewayService::PublishStatesLocked() {
    for (const SiteBoard& b : boards_) {
        QByteArray state = StatePayloadBytes(b, book_.Of(b.target.number));
        connection_->Publish(topics::State(options_.site, b.target.number), state, 1, true);
        published_[b.target.number] = std::move(state);
    }
}

void GatewayService::Seed() {
    std::vector<BoardStatus> statuses;
    // A journal that does not exist yet is no error: the book is seeded with nothing and no
    // warning is logged.
    if (!options_.journalFile.isEmpty() && QFileInfo::exists(options_.journalFile)) {
        std::vector<int> numbers;
        for (const SiteBoard& b : boards_)
            numbers.push_back(b.target.number);
        try {
            JournalDatabase::Options read = JournalDatabase::ForReading();
            read.giveUp = &stopping_;
            JournalDatabase db(options_.journalFile, read);
            statuses = ReadBoardStatuses(db, numbers);
        } catch (const JournalError& e) {
            log_(QStringLiteral("cannot read the boards' states from the journal %1 (%2); every "
                                "board starts as never")
                     .arg(options_.journalFile, e.Reason()));
        }
    }
    const std::lock_guard guard(statusLock_);
    book_.Seed(statuses);
    seeded_ = true;
    // Connected has published the rest, or will publish these too when it comes.
    if (connection_->Connected())
        PublishStatesLocked();
}

// Answers a command that will not be run, with one result per board. The book is left alone, so a
// refusal does not change a board's published state.
void GatewayService::Refuse(const QString& target, const std::vector<int>& boards,
                            const QJsonValue& id, const QString& reason) {
    log_(QStringLiteral("refused a command for %1: %2").arg(target, reason));
    for (const int board : boards) {
        SiteBoardResult r;
        r.board = board;
        r.outcome = OutcomeClass::Refused;
        r.detail = reason;
        // A command for all is answered on each board's own topic, any other on the target as the
        // sender wrote it, even if that is no number.
        const QString level =
            target == QLatin1StringView(topics::kAllBoards) ? QString::number(board) : target;
        connection_->Publish(topics::Result(options_.site, level), ResultPayloadBytes(id, r), 1,
                             false);
    }
}

void GatewayService::Arrived(const MqttMessage& message) {
    const std::optional<topics::TopicParts> parts = topics::SplitTopic(message.topic);
    if (!parts || parts->site != options_.site || parts->kind != u"cmd")
        return;
    // Which boards the command is for; a board the site does not have is refused below.
    std::vector<int> boards;
    const bool all = parts->target == QLatin1StringView(topics::kAllBoards);
    if (all) {
        for (const SiteBoard& b : boards_)
            boards.push_back(b.target.number);
    } else {
        // An unreadable target becomes -1, so the refusal still has a number to carry.
        boards.push_back(ParseBoardNumber(parts->target).value_or(-1));
    }
    const auto read = ReadCommandPayload(parts->verb, message.payload);
    if (const auto* refusal = std::get_if<CommandRefusal>(&read)) {
        // Refused before the id is remembered, so a corrected command may use the same id.
        Refuse(parts->target, boards, refusal->id, refusal->reason);
        return;
    }
    const auto& payload = std::get<CommandPayload>(read);
    // The same id on another board's topic is another command.
    const QString key =
        parts->target + (payload.id.isString() ? u'\n' : u'\t') + IdText(payload.id);
    if (!ids_.FirstSeen(key)) {
        log_(QStringLiteral("command %1 for %2 came again; it was carried out once")
                 .arg(IdText(payload.id), parts->target));
        return;
    }
    // Tested after FirstSeen, so a redelivered command for an unknown board is not refused twice.
    if (!all && !Find(boards.front())) {
        Refuse(parts->target, boards, payload.id,
               QStringLiteral("the site has no board %1").arg(parts->target));
        return;
    }
    Job job{payload.id, parts->target, {}};
    job.command.verb = payload.verb;
    job.command.boards = boards;
    job.command.message = payload.message;
    job.command.brightness = payload.brightness;
    job.command.senderId = IdText(payload.id);
    {
        const std::lock_guard guard(jobsLock_);
        // Counts only waiting jobs, since the one being served has left the queue: with a limit of
        // 2, one runs, two wait and the next is refused. That refusal is published after the lock
        // is released.
        if (jobs_.size() < options_.maxWaitingCommands) {
            jobs_.push_back(std::move(job));
            jobsChanged_.notify_one();
            return;
        }
    }
    Refuse(parts->target, boards, payload.id,
           QStringLiteral("the gateway is busy (%1 commands wait); nothing was sent")
               .arg(options_.maxWaitingCommands));
}

void GatewayService::Work(const std::stop_token& stop) {
    // The journal is read here, not on the connection's thread; a command waits for it.
    Seed();
    while (true) {
        Job job;
        {
            std::unique_lock guard(jobsLock_);
            // After a stop request the wait returns whether jobs remain, so the loop still takes
            // the waiting ones and Run gets a token already stopped. It ends only on an empty
            // queue.
            if (!jobsChanged_.wait(guard, stop, [this] { return !jobs_.empty(); }))
                break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        runner_.Run(
            job.command, [this, &job](const SiteBoardResult& r) { Finished(job, r); }, stop);
    }
    // Commands accepted but never begun still get their answer.
    std::deque<Job> left;
    {
        const std::lock_guard guard(jobsLock_);
        // The connection is still open here, so a command may have been queued since the loop
        // ended. The swap keeps the lock short, and the answers are published without it.
        left.swap(jobs_);
    }
    for (const Job& job : left)
        for (const int board : job.command.boards)
            Finished(
                job,
                SiteBoardResult{
                    board, OutcomeClass::Cancelled, QStringLiteral("the gateway stopped"), {}, {}});
}

// Called through runner_ for each board, and by Work for jobs left over. The result goes out
// before the state that follows from it.
void GatewayService::Finished(const Job& job, const SiteBoardResult& result) {
    const QString level = job.target == QLatin1StringView(topics::kAllBoards)
                              ? QString::number(result.board)
                              : job.target;
    connection_->Publish(topics::Result(options_.site, level), ResultPayloadBytes(job.id, result),
                         1, false);
    {
        const std::lock_guard guard(statusLock_);
        // The book gets the message only for a send. The lock ends with this block because
        // PublishState takes it again.
        book_.Record(result, job.command.verb == BoardVerb::Send ? &job.command.message : nullptr);
    }
    PublishState(result.board);
}

void GatewayService::PublishState(int board) {
    const SiteBoard* b = Find(board);
    if (!b)
        return;
    const std::lock_guard guard(statusLock_);
    QByteArray state = StatePayloadBytes(*b, book_.Of(board));
    // A board not published before gets an empty entry, which differs from any JSON state, so its
    // first state is sent.
    QByteArray& last = published_[board];
    if (state == last)
        return;
    connection_->Publish(topics::State(options_.site, board), state, 1, true);
    last = std::move(state);
}

} // namespace ornivel
