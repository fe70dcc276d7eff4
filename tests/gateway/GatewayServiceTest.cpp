// The site gateway against a real mosquitto: the commands of each verb and their results, the
// retained board list and states, refusals, duplicate ids, a persistent session, a load it
// cannot take and a broker that goes away while a command is served.

#include "gateway/GatewayService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <vector>

#include "boardsim/SimulatedBoardThread.h"
#include "gateway/FleetBoardRunner.h"
#include "gateway/GatewayTopics.h"
#include "gateway/SiteProfile.h"
#include "journal/JournalDatabase.h"
#include "journal/JournalSettings.h"
#include "messages/BoardKinds.h"
#include "support/BrokerProbe.h"
#include "support/MosquittoBroker.h"

namespace ornivel {
namespace {

using namespace std::chrono_literals;
using test::BrokerProbe;

// The name holds non-ASCII letters, and the topics built in these tests start from it, so the
// UTF-8 path through topic building is exercised along the way.
const QString kSite = QStringLiteral("Рига-1");
// An upper bound, not a delay: WaitFor returns as soon as a fitting message is there, so a passing
// test seldom gets near it.
constexpr auto kResultLimit = 20s;

// Takes the first message kept on a topic, even one that came before the call, so it suits topics
// where a single message is expected.
bool Any(const QByteArray&) {
    return true;
}

// The lambda keeps the pointer, not a copy, so pass string literals. A payload that is not JSON,
// or whose id is a number, reads as an empty string here and does not match; numeric ids need
// their own predicate.
auto IdIs(const char* id) {
    return [id](const QByteArray& p) {
        return BrokerProbe::Json(p).value(QStringLiteral("id")).toString() == QLatin1StringView(id);
    };
}

// A runner that holds each command until the test lets it go (or the gateway stops).
class HeldRunner : public BoardCommandRunner {
public:
    // Blocks the calling thread until a release, a stop or the time limit, then reports every
    // board of the command in turn. No board is contacted, so tests using it can name a dead port.
    void Run(const BoardCommand& command, const ResultHandler& onEach,
             std::stop_token stop) override {
        {
            // The inner scope drops the lock before the results are reported, so the test thread
            // can call Release or Started while a callback runs.
            std::unique_lock guard(lock_);
            ++started_;
            changed_.notify_all();
            // The 30 s bound keeps a test that fails before releasing from hanging; the command
            // then goes on as if released. A stop request wakes the wait early.
            changed_.wait_for(guard, stop, 30s, [this] { return released_ > 0; });
            // Each release pays for one command. The check keeps the count from going below zero
            // when the wait ended by a stop or by the limit.
            if (released_ > 0)
                --released_;
        }
        for (const int board : command.boards)
            onEach({board,
                    stop.stop_requested() ? OutcomeClass::Cancelled : OutcomeClass::Done,
                    {},
                    1ms,
                    {}});
    }
    // Releases are counted, so one given before its command has started is not lost: the next Run
    // finds the count above zero and does not wait.
    void Release() {
        const std::lock_guard guard(lock_);
        ++released_;
        changed_.notify_all();
    }
    // Counts every command begun since construction, not those held now. False means fewer than n
    // began within 20 s.
    bool Started(int n) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, 20s, [&] { return started_ >= n; });
    }

private:
    std::mutex lock_;
    // The _any variant is needed because only it has the wait that takes a stop token.
    std::condition_variable_any changed_;
    int started_ = 0;
    int released_ = 0;
};

class GatewayServiceTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test body be skipped, so a broker that cannot start shows as
    // one clear failure with its output.
    void SetUp() override { ASSERT_TRUE(broker_.Start()) << broker_.Output().toStdString(); }

    QString Settings() const { return profile_.filePath(QStringLiteral("ornivel.ini")); }

    // A TCP board of the profile served by a simulated board; returns its number.
    int AddLiveBoard(const QString& name) {
        // Simulators are kept in the order they were added, and boards without one take no place:
        // sims_[0] is the first live board, whatever its board number.
        sims_.push_back(std::make_unique<SimulatedBoardThread>(SimulatedBoardThread::Mode::Tcp));
        return AddBoard(name, sims_.back()->Port());
    }
    int AddBoard(const QString& name, int port) {
        return test::AddTcpBoard(Settings(), name, port);
    }
    // A port nothing listens on.
    static int DeadPort() {
        // Listening on port 0 lets the system pick a free port. The socket closes when the
        // function returns, so a later connection to that number is refused.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

    void StartGateway(BoardCommandRunner* runner = nullptr, std::size_t maxWaiting = 64) {
        std::vector<SiteBoard> boards = LoadSiteBoards(Settings());
        std::vector<BoardTarget> targets;
        for (const SiteBoard& b : boards)
            targets.push_back(b.target);
        runner_ = std::make_unique<FleetBoardRunner>(targets, Settings());
        GatewayOptions o;
        o.site = kSite;
        o.broker = ParseBrokerAddress(broker_.Url());
        o.maxWaitingCommands = maxWaiting;
        o.journalFile = JournalPathBeside(Settings());
        gateway_ = std::make_unique<GatewayService>(o, boards, runner ? *runner : *runner_,
                                                    [this](const QString& line) {
                                                        const std::lock_guard guard(logLock_);
                                                        log_ << line;
                                                    });
        gateway_->Start();
    }
    QStringList Log() {
        const std::lock_guard guard(logLock_);
        return log_;
    }

    // A desk watching the site's results, states and presence.
    std::unique_ptr<BrokerProbe> Desk(QByteArray clientId = {}) {
        // Subscribing here, before the test publishes a command, makes sure no result is missed.
        // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        // A client id gives the desk a persistent session.
        auto desk = std::make_unique<BrokerProbe>(broker_.Url(), clientId);
        EXPECT_TRUE(desk->Connected());
        EXPECT_TRUE(desk->Subscribe(topics::ResultFilter(kSite)));
        EXPECT_TRUE(desk->Subscribe(topics::StateFilter(kSite)));
        EXPECT_TRUE(desk->Subscribe(topics::Boards(kSite)));
        EXPECT_TRUE(desk->Subscribe(topics::Gateway(kSite)));
        return desk;
    }
    // Looks at all messages the desk has kept, so after a restart the earlier "online" would still
    // satisfy it. It proves only that the gateway has been up once since the desk subscribed.
    static bool Online(BrokerProbe& desk) {
        return desk
            .WaitFor(
                topics::Gateway(kSite), [](const QByteArray& p) { return p == "online"; },
                kResultLimit)
            .has_value();
    }

    test::MosquittoBroker broker_;
    QTemporaryDir profile_;
    // Indexed by order of adding, live boards only.
    std::vector<std::unique_ptr<SimulatedBoardThread>> sims_;
    std::unique_ptr<FleetBoardRunner> runner_;
    std::unique_ptr<GatewayService> gateway_;
    std::mutex logLock_;
    QStringList log_;
};

// One row of the verb table. Each payload must carry the id "c-1", which the test waits for; an
// empty frame means that no line is looked for at the board.
struct VerbCase {
    const char* verb;
    const char* payload;
    const char* frame; // what the board receives
};

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class GatewayVerbTest : public GatewayServiceTest,
                        public ::testing::WithParamInterface<VerbCase> {};

// Follows one command all the way: desk to broker, gateway to simulated board, and the result back
// on that board's result topic.
TEST_P(GatewayVerbTest, ServesTheVerbAndPublishesItsResult) {
    const VerbCase& c = GetParam();
    const int board = AddLiveBoard(QStringLiteral("Склад"));
    StartGateway();
    auto desk = Desk();
    ASSERT_TRUE(Online(*desk));
    const QByteArray command =
        topics::Command(kSite, QString::number(board), QString::fromUtf8(c.verb));
    ASSERT_TRUE(desk->Publish(command, c.payload));
    const auto result =
        desk->WaitFor(topics::Result(kSite, QString::number(board)), IdIs("c-1"), kResultLimit);
    ASSERT_TRUE(result) << Log().join('\n').toStdString();
    const QJsonObject r = BrokerProbe::Json(result->payload);
    EXPECT_EQ(r.value(QStringLiteral("board")).toInt(), board);
    EXPECT_EQ(r.value(QStringLiteral("outcome")).toString(), QStringLiteral("done"))
        << result->payload.toStdString();
    EXPECT_TRUE(r.value(QStringLiteral("ms")).isDouble());
    EXPECT_FALSE(result->retained);
    // An empty string starts with its terminating zero, so the row for "check" skips this step.
    if (*c.frame) {
        EXPECT_FALSE(sims_.front()->WaitForLine(QString::fromUtf8(c.frame)).isEmpty());
    }
    // Only a read brings the board's text back, so the field must be absent from the other verbs'
    // results.
    if (QByteArray(c.verb) == "read")
        EXPECT_TRUE(r.value(QStringLiteral("message")).isString());
    else
        EXPECT_FALSE(r.contains(QStringLiteral("message")));
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, GatewayVerbTest,
    ::testing::Values(VerbCase{"send", R"({"id":"c-1","text":"Открыто <V1>9-18"})", "text"},
                      VerbCase{"read", R"({"id":"c-1"})", "read"},
                      VerbCase{"time", R"({"id":"c-1"})", "time"},
                      VerbCase{"brightness", R"({"id":"c-1","value":120})", "brightness"},
                      VerbCase{"check", R"({"id":"c-1"})", ""}));

// One live and one dead board show that a failure on one does not keep the other from its own
// result and state.
TEST_F(GatewayServiceTest, AnAllCommandAnswersForEveryBoardAndRetainsTheirStates) {
    const int live = AddLiveBoard(QStringLiteral("Касса"));
    const int dead = AddBoard(QStringLiteral("Цех"), DeadPort());
    StartGateway();
    auto desk = Desk();
    ASSERT_TRUE(Online(*desk));

    // The board list, retained.
    const auto boards = desk->WaitFor(topics::Boards(kSite), Any, kResultLimit);
    ASSERT_TRUE(boards);
    const QJsonArray list = QJsonDocument::fromJson(boards->payload).array();
    // Fatal, because the next check indexes the list.
    ASSERT_EQ(list.size(), 2);
    // Compares the whole object, so an extra key in the list entry fails the test just as a wrong
    // value does.
    EXPECT_EQ(list[0].toObject(), (QJsonObject{{"number", live},
                                               {"name", "Касса"},
                                               {"rows", 16},
                                               {"width", 96},
                                               {"type", kTextScreen}}));

    // In the raw string \n stays two characters, a JSON escape that becomes a line break when the
    // payload is parsed. The id is a number on purpose: it must come back as one.
    ASSERT_TRUE(desk->Publish(topics::Command(kSite, QStringLiteral("all"), QStringLiteral("send")),
                              R"({"id":42,"text":"Первая строка\nвторая"})"));
    // toInt gives 0 for a string, so an id returned as "42" would not match.
    const auto idIs42 = [](const QByteArray& p) {
        return BrokerProbe::Json(p).value(QStringLiteral("id")).toInt() == 42;
    };
    // A command to "all" is answered on each board's own result topic, not on a topic for "all".
    const auto ok =
        desk->WaitFor(topics::Result(kSite, QString::number(live)), idIs42, kResultLimit);
    const auto bad =
        desk->WaitFor(topics::Result(kSite, QString::number(dead)), idIs42, kResultLimit);
    ASSERT_TRUE(ok && bad);
    EXPECT_EQ(BrokerProbe::Json(ok->payload).value("outcome").toString(), QStringLiteral("done"));
    EXPECT_EQ(BrokerProbe::Json(bad->payload).value("outcome").toString(),
              QStringLiteral("refused"))
        << bad->payload.toStdString();

    // A second desk, come later, finds the states the command left.
    BrokerProbe late(broker_.Url());
    ASSERT_TRUE(late.Connected());
    ASSERT_TRUE(late.Subscribe(topics::StateFilter(kSite)));
    // Waits for the fitting state, not just the first one, since a state from before the command
    // may be kept as well.
    const auto online = late.WaitFor(
        topics::State(kSite, live),
        [](const QByteArray& p) { return BrokerProbe::Json(p).value("state") == "online"; },
        kResultLimit);
    ASSERT_TRUE(online);
    // The broker sets this flag on messages it hands to a new subscription from its store, which
    // is why a desk that subscribes after the command is needed to see it.
    EXPECT_TRUE(online->retained);
    const QJsonObject s = BrokerProbe::Json(online->payload);
    EXPECT_EQ(s.value("name").toString(), QStringLiteral("Касса"));
    EXPECT_EQ(s.value("link").toString(), QStringLiteral("127.0.0.1:%1").arg(sims_[0]->Port()));
    EXPECT_EQ(s.value("last_outcome").toString(), QStringLiteral("done"));
    // The state shows only the first line of the two-line text, while the hash below covers the
    // whole text including the line break.
    EXPECT_EQ(s.value("message").toString(), QStringLiteral("Первая строка"));
    EXPECT_EQ(
        s.value("message_sha256").toString(),
        QString::fromLatin1(
            QCryptographicHash::hash("Первая строка\nвторая", QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(s.value("last_contact").isString());
    // Searches the raw bytes, so a key or a value at any depth of the JSON would be found.
    for (const char* secret : {"secret", "NameBlueTooth", "PassBlueTooth", "password"})
        EXPECT_FALSE(online->payload.contains(secret)) << secret;
    const auto offline = late.WaitFor(
        topics::State(kSite, dead),
        [](const QByteArray& p) { return BrokerProbe::Json(p).value("state") == "offline"; },
        kResultLimit);
    ASSERT_TRUE(offline);
    // The refused text must not appear as the board's message. An absent field and an empty one
    // both pass.
    EXPECT_EQ(BrokerProbe::Json(offline->payload).value("message").toString(), QString());
}

// The payload is a QByteArray, not a literal, because the oversized one is built at run time.
struct MalformedCase {
    const char* target;
    const char* verb;
    QByteArray payload;
    const char* reason; // a part of the refusal's detail
    const char* id;     // the id the result carries; empty: null
};

class GatewayMalformedTest : public GatewayServiceTest,
                             public ::testing::WithParamInterface<MalformedCase> {};

// The refusal is expected on the result topic of whatever target the command named, even one that
// is no board, such as 99.
TEST_P(GatewayMalformedTest, RefusesWithAReasonAndSendsNothing) {
    const MalformedCase& c = GetParam();
    AddLiveBoard(QStringLiteral("Склад"));
    StartGateway();
    auto desk = Desk();
    ASSERT_TRUE(Online(*desk));
    ASSERT_TRUE(desk->Publish(
        topics::Command(kSite, QString::fromUtf8(c.target), QString::fromUtf8(c.verb)), c.payload));
    const auto result =
        desk->WaitFor(topics::Result(kSite, QString::fromUtf8(c.target)), Any, kResultLimit);
    ASSERT_TRUE(result);
    const QJsonObject r = BrokerProbe::Json(result->payload);
    EXPECT_EQ(r.value("outcome").toString(), QStringLiteral("refused"));
    EXPECT_TRUE(r.value("detail").toString().contains(QString::fromUtf8(c.reason)))
        << r.value("detail").toString().toStdString();
    // A null id tells the sender that no usable id was read from the payload.
    if (*c.id)
        EXPECT_EQ(r.value("id").toString(), QString::fromUtf8(c.id));
    else
        EXPECT_TRUE(r.value("id").isNull());
    // Nothing reached the board: a check afterwards is the first thing it hears of.
    EXPECT_TRUE(sims_.front()->WaitForLine(QString(), 300ms).isEmpty());
}

// 65536 letters plus 22 bytes of JSON around them make 65558, just over the limit. The JSON is
// valid and has an id, yet the table expects a null one: the size is refused before the id is
// used.
QByteArray Oversized() {
    return R"({"id":"big","text":")" + QByteArray(64 * 1024, 'x') + R"("})";
}

// The first five rows have no id to return: too long, not an object, or an id that is missing or
// itself an object. From "reboot" on the id is valid and must come back. The brightness rows cover
// below, above, not a number and not whole.
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayMalformedTest,
    ::testing::Values(
        MalformedCase{"0", "send", Oversized(), "longer than 65536 bytes", ""},
        MalformedCase{"0", "send", "not json", "not a JSON object", ""},
        MalformedCase{"0", "send", "[1,2]", "not a JSON object", ""},
        MalformedCase{"0", "send", R"({"text":"x"})", "no id", ""},
        MalformedCase{"0", "send", R"({"id":{"a":1},"text":"x"})", "no id", ""},
        MalformedCase{"0", "reboot", R"({"id":"r"})", "unknown command", "r"},
        MalformedCase{"0", "bluetooth", R"({"id":"b","name":"x","password":"y"})",
                      "unknown command", "b"},
        MalformedCase{"0", "send", R"({"id":"t"})", "needs \"text\"", "t"},
        MalformedCase{"0", "send", R"({"id":"t","text":"<ZZ9>"})", "the text", "t"},
        MalformedCase{"0", "brightness", R"({"id":"v","value":5})", "10 to 250", "v"},
        MalformedCase{"0", "brightness", R"({"id":"v","value":300})", "10 to 250", "v"},
        MalformedCase{"0", "brightness", R"({"id":"v","value":"%s%n"})", "10 to 250", "v"},
        MalformedCase{"0", "brightness", R"({"id":"v","value":120.5})", "10 to 250", "v"},
        MalformedCase{"99", "check", R"({"id":"n"})", "no board 99", "n"},
        MalformedCase{"..", "send", R"({"id":"p","text":"x"})", "no board ..", "p"}));

// Three deliveries of one payload stand in for a broker that sends again. A command is recognised
// by board and id together, so the fourth, to the other board, must run.
TEST_F(GatewayServiceTest, ACommandDeliveredAgainIsCarriedOutOnce) {
    const int board = AddLiveBoard(QStringLiteral("Склад"));
    const int other = AddLiveBoard(QStringLiteral("Касса"));
    StartGateway();
    auto desk = Desk();
    ASSERT_TRUE(Online(*desk));
    const QByteArray payload = R"({"id":"once","text":"A"})";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(desk->Publish(topics::Command(kSite, QString::number(board), "send"), payload));
    // The same id on another board's topic is another command.
    ASSERT_TRUE(desk->Publish(topics::Command(kSite, QString::number(other), "send"), payload));
    // This result also serves as a fence: once it is here, the earlier commands have been dealt
    // with and the count below is final.
    ASSERT_TRUE(
        desk->WaitFor(topics::Result(kSite, QString::number(other)), IdIs("once"), kResultLimit));
    // Commands are served in order: the first board's ran before the other's.
    EXPECT_EQ(desk->On(topics::Result(kSite, QString::number(board))).size(), 1u);
    // The first wait takes the one expected text line; the second must find no other and so always
    // uses its full 300 ms.
    EXPECT_FALSE(sims_[0]->WaitForLine(QStringLiteral("text")).isEmpty());
    EXPECT_TRUE(sims_[0]->WaitForLine(QStringLiteral("text"), 300ms).isEmpty());
    // Three deliveries less the one carried out leave two log lines.
    EXPECT_EQ(Log().filter(QStringLiteral("came again")).size(), 2);
}

TEST_F(GatewayServiceTest, APersistentSessionGetsTheCommandsPublishedWhileAway) {
    const int board = AddLiveBoard(QStringLiteral("Склад"));
    StartGateway();
    auto desk = Desk();
    ASSERT_TRUE(Online(*desk));
    // Stopped but not yet destroyed. The "offline" awaited next shows that the gateway has left
    // before the command is published.
    gateway_->Stop();
    ASSERT_TRUE(desk->WaitFor(
        topics::Gateway(kSite), [](const QByteArray& p) { return p == "offline"; }, kResultLimit));
    // Published without retain, so the restarted gateway can get it only from what the broker
    // queued for its session.
    ASSERT_TRUE(desk->Publish(topics::Command(kSite, QString::number(board), "send"),
                              R"({"id":"while-away","text":"B"})"));
    // Give the broker the command before the gateway is back.
    ASSERT_TRUE(desk->Publish(topics::Gateway(QStringLiteral("fence")), "x"));
    // The old gateway must be gone before StartGateway replaces the runner it was given.
    gateway_.reset();
    StartGateway();
    const auto result = desk->WaitFor(topics::Result(kSite, QString::number(board)),
                                      IdIs("while-away"), kResultLimit);
    ASSERT_TRUE(result);
    EXPECT_EQ(BrokerProbe::Json(result->payload).value("outcome").toString(),
              QStringLiteral("done"));
}

// A request to a board as the window or the command line journals it.
JournalEntry Entry(int board, const QDateTime& at, OutcomeClass outcome, JournalRequest request,
                   const QString& message = {}) {
    JournalEntry e;
    e.time = at;
    e.program = QStringLiteral("ornivel");
    e.board = board;
    e.request = request;
    e.message = message;
    e.outcome = outcome;
    return e;
}

TEST_F(GatewayServiceTest, TheStatesStartFromWhatTheProfilesJournalKnows) {
    const int sent = AddBoard(QStringLiteral("Касса"), DeadPort());
    const int lost = AddBoard(QStringLiteral("Цех"), DeadPort());
    const int untouched = AddBoard(QStringLiteral("Склад"), DeadPort());
    const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00.000Z", Qt::ISODateWithMs);
    {
        // A pass of the window before the gateway's start: board `lost` answered once, then not.
        JournalDatabase db(JournalPathBeside(Settings()), {});
        const std::vector<JournalEntry> pass{
            Entry(sent, at, OutcomeClass::Done, JournalRequest::Send, "Открыто\n9-18"),
            Entry(sent, at.addSecs(60), OutcomeClass::Done, JournalRequest::Time),
            Entry(lost, at, OutcomeClass::Done, JournalRequest::Check),
            Entry(lost, at.addSecs(60), OutcomeClass::ConnectTimeout, JournalRequest::Send, "x"),
        };
        db.Insert(pass);
    }
    // The desk listens from before the start: it sees every state the gateway publishes.
    BrokerProbe desk(broker_.Url());
    ASSERT_TRUE(desk.Connected());
    ASSERT_TRUE(desk.Subscribe(topics::StateFilter(kSite)));
    StartGateway();
    const auto state = [&](int board) {
        const auto m = desk.WaitFor(topics::State(kSite, board), Any, kResultLimit);
        return m ? BrokerProbe::Json(m->payload) : QJsonObject();
    };
    const QJsonObject a = state(sent);
    EXPECT_EQ(a.value("state").toString(), QStringLiteral("online"));
    EXPECT_EQ(a.value("last_contact").toString(), QStringLiteral("2026-12-01T08:01:00.000Z"));
    EXPECT_EQ(a.value("last_outcome").toString(), QStringLiteral("done"));
    EXPECT_EQ(a.value("message").toString(), QStringLiteral("Открыто"));
    EXPECT_EQ(a.value("message_sha256").toString(),
              QString::fromLatin1(
                  QCryptographicHash::hash("Открыто\n9-18", QCryptographicHash::Sha256).toHex()));
    const QJsonObject b = state(lost);
    EXPECT_EQ(b.value("state").toString(), QStringLiteral("offline"));
    EXPECT_EQ(b.value("last_contact").toString(), QStringLiteral("2026-12-01T08:00:00.000Z"));
    EXPECT_EQ(b.value("last_outcome").toString(), QStringLiteral("connect-timeout"));
    EXPECT_EQ(b.value("message").toString(), QString());
    EXPECT_TRUE(b.value("message_sha256").isNull());
    EXPECT_EQ(state(untouched).value("state").toString(), QStringLiteral("never"));
    // Each board's state went out once: "never" first and the journal's after would flicker.
    for (const int board : {sent, lost, untouched})
        EXPECT_EQ(desk.On(topics::State(kSite, board)).size(), 1U) << board;
}

TEST_F(GatewayServiceTest, AJournalThatCannotBeReadIsToldOnceAndEveryBoardStartsAsNever) {
    const int board = AddBoard(QStringLiteral("Касса"), DeadPort());
    {
        // A journal a newer program wrote: refused untouched.
        JournalDatabase db(JournalPathBeside(Settings()), {});
        ASSERT_EQ(sqlite3_exec(db.Handle(), "PRAGMA user_version = 99", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    StartGateway();
    BrokerProbe desk(broker_.Url());
    ASSERT_TRUE(desk.Connected());
    ASSERT_TRUE(desk.Subscribe(topics::StateFilter(kSite)));
    const auto m = desk.WaitFor(topics::State(kSite, board), Any, kResultLimit);
    ASSERT_TRUE(m);
    EXPECT_EQ(BrokerProbe::Json(m->payload).value("state").toString(), QStringLiteral("never"));
    EXPECT_EQ(Log().filter(QStringLiteral("cannot read the boards' states")).size(), 1)
        << Log().join('\n').toStdString();
}

// With room for two waiting commands, five are sent: f0 is held in the runner, f1 and f2 wait, f3
// and f4 find the queue full.
TEST_F(GatewayServiceTest, ALoadItCannotTakeIsRefusedNotDropped) {
    const int board = AddBoard(QStringLiteral("Склад"), DeadPort());
    HeldRunner held;
    StartGateway(&held, 2);
    auto desk = Desk();
    ASSERT_TRUE(Online(*desk));
    const auto publish = [&](int i) {
        return desk->Publish(topics::Command(kSite, QString::number(board), "check"),
                             QStringLiteral(R"({"id":"f%1"})").arg(i).toUtf8());
    };
    ASSERT_TRUE(publish(0));
    // Without this wait f0 could still be in the queue when the others arrive and take a place
    // there, and f2 would be refused too.
    ASSERT_TRUE(held.Started(1));
    for (int i = 1; i < 5; ++i)
        ASSERT_TRUE(publish(i));
    // One is under way and two wait: the last two are refused at once.
    const QByteArray results = topics::Result(kSite, QString::number(board));
    // Checked before any release, so the refusals must arrive while the runner is still blocked.
    for (const char* id : {"f3", "f4"}) {
        const auto r = desk->WaitFor(results, IdIs(id), kResultLimit);
        ASSERT_TRUE(r) << id;
        EXPECT_EQ(BrokerProbe::Json(r->payload).value("outcome").toString(),
                  QStringLiteral("refused"));
        EXPECT_TRUE(BrokerProbe::Json(r->payload).value("detail").toString().contains("busy"));
    }
    // One release for each accepted command. All can be given at once, since those for f1 and f2
    // are counted until they start.
    for (int i = 0; i < 3; ++i)
        held.Release();
    for (const char* id : {"f0", "f1", "f2"}) {
        const auto r = desk->WaitFor(results, IdIs(id), kResultLimit);
        ASSERT_TRUE(r) << id;
        EXPECT_EQ(BrokerProbe::Json(r->payload).value("outcome").toString(),
                  QStringLiteral("done"));
    }
}

TEST_F(GatewayServiceTest, AResultFinishedWhileTheBrokerIsAwayIsPublishedWhenItIsBack) {
    const int board = AddBoard(QStringLiteral("Склад"), DeadPort());
    HeldRunner held;
    StartGateway(&held);
    // A fixed client id gives the desk a persistent session, so a result published before it has
    // reconnected can still reach it.
    auto desk = Desk("desk-persistent");
    ASSERT_TRUE(Online(*desk));
    ASSERT_TRUE(desk->Publish(topics::Command(kSite, QString::number(board), "check"),
                              R"({"id":"across"})"));
    // The command must have reached the runner before the broker stops; otherwise the test would
    // be about a lost command and not a waiting result.
    ASSERT_TRUE(held.Started(1));
    broker_.Stop();
    // Lets the command finish while no broker is there to take its result.
    held.Release();
    ASSERT_TRUE(broker_.Start());
    // Longer than the usual limit because both the gateway and the desk have to reconnect first.
    const auto result =
        desk->WaitFor(topics::Result(kSite, QString::number(board)), IdIs("across"), 60s);
    ASSERT_TRUE(result) << Log().join('\n').toStdString();
    EXPECT_EQ(BrokerProbe::Json(result->payload).value("outcome").toString(),
              QStringLiteral("done"));
    // Shows that the gateway did notice the loss and retried, so the result did not simply pass
    // before the broker went away.
    EXPECT_TRUE(Log().filter(QStringLiteral("trying again")).size() >= 1);
}

} // namespace
} // namespace ornivel
