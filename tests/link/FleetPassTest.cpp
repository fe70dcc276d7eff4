// The fleet engine against boards that misbehave on purpose: a simulated fleet on loopback
// addresses for TCP (dead, refusing, slow, never reading, resetting, trickling, flooding boards
// among live ones) and scripted serial lines for the lanes. Each board's outcome class and the
// time it took are checked against generous bounds; the exact speed goals are bench_fleet's.

#include "link/FleetPass.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "boardsim/SimulatedFleet.h"
#include "link/LinkChannel.h"
#include "messages/BoardKinds.h"
#include "messages/TaggedText.h"
#include "support/ScriptedTransport.h"

using namespace ornivel;
using Kind = SimulatedFleet::Kind;

namespace {

constexpr int kConnectLimitMs = 500;
constexpr int kReadTimeoutMs = 400;

BoardTarget TcpBoard(int number, const QString& host) {
    BoardTarget b;
    b.number = number;
    b.name = QStringLiteral("board %1").arg(number);
    b.type = kTextScreen;
    b.link.Mode = kModeTcp;
    b.link.IPAdress = host;
    return b;
}

BoardTarget SerialBoard(int number, const QString& port) {
    BoardTarget b;
    b.number = number;
    b.link.Mode = kModeSerial;
    b.link.ComPort = port;
    return b;
}

LinkSettings TcpSettings(quint16 port) {
    LinkSettings s;
    s.isUseComPort = false;
    s.TCPPort = port;
    s.TCPConnectTimeout = kConnectLimitMs;
    s.TCPReadTimeout = kReadTimeoutMs;
    return s;
}

// The results by board number; fails the test when a board has none or more than one.
std::map<int, BoardResult> ByBoard(const std::vector<BoardResult>& results, std::size_t boards) {
    std::map<int, BoardResult> out;
    for (const BoardResult& r : results)
        EXPECT_TRUE(out.emplace(r.boardNumber, r).second) << "board " << r.boardNumber << " twice";
    EXPECT_EQ(out.size(), boards);
    return out;
}

struct FaultRow {
    const char* name;
    Kind kind;
    std::optional<Request> request;
    bool bigMessage; // 16 KiB: more than a small window takes
    OutcomeClass outcome;
    int withinMs; // generous: a loaded machine with two cores
};

void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.name;
}

// With the limits above: connect 500 ms, read gap and write acknowledgement 400 ms.
const FaultRow kFaultRows[] = {
    {"LiveSend", Kind::Live, Request::SendData, false, OutcomeClass::Done, 3000},
    {"LiveRead", Kind::Live, Request::GetData, false, OutcomeClass::Done, 3000},
    {"LiveCheck", Kind::Live, std::nullopt, false, OutcomeClass::Done, 3000},
    {"DeadSend", Kind::Dead, Request::SendData, false, OutcomeClass::ConnectTimeout, 3000},
    {"DeadCheck", Kind::Dead, std::nullopt, false, OutcomeClass::ConnectTimeout, 3000},
    {"RefusingSend", Kind::Refusing, Request::SendData, false, OutcomeClass::Refused, 3000},
    {"SlowSend", Kind::Slow, Request::SendData, false, OutcomeClass::Done, 4000},
    {"SlowRead", Kind::Slow, Request::GetData, false, OutcomeClass::NoReply, 5000},
    {"NeverReadingSend", Kind::NeverReading, Request::SendData, true, OutcomeClass::WriteFailed,
     4000},
    {"ResettingSend", Kind::Resetting, Request::SendData, false, OutcomeClass::WriteFailed, 4000},
    {"TricklingSend", Kind::Trickling, Request::SendData, true, OutcomeClass::WriteFailed, 4000},
    {"FloodingRead", Kind::Flooding, Request::GetData, false, OutcomeClass::ReplyTooLong, 8000},
};

class FaultTable : public ::testing::TestWithParam<FaultRow> {};

INSTANTIATE_TEST_SUITE_P(FleetPass, FaultTable, ::testing::ValuesIn(kFaultRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Each fault among live boards: its own outcome within its bound, and the live boards of the
// same pass all done.
TEST_P(FaultTable, ABoardThatMisbehavesGetsItsOutcomeAndLeavesTheOthersAlone) {
    const FaultRow& row = GetParam();
    SimulatedFleet::Setup setup;
    setup.boards = 6;
    setup.kinds = {{3, row.kind}};
    setup.delay = std::chrono::milliseconds(kReadTimeoutMs * 2);
    setup.stored = QByteArrayLiteral("stored");
    SimulatedFleet fleet(setup);
    ASSERT_TRUE(fleet.Start()) << fleet.ErrorString().toStdString();

    const Message message = row.bigMessage ? Message(16384, MessageChar::Plain(u'x'))
                                           : ParseTaggedText(QStringLiteral("A<V1>B"));
    PassPlan plan;
    for (int i = 1; i <= setup.boards; ++i)
        plan.boards.push_back(TcpBoard(i, fleet.AddressOf(i)));
    plan.request = row.request;
    plan.settings = TcpSettings(fleet.Port());
    plan.jobs = 3;
    plan.prepare = [&message](BoardTurn& turn) {
        turn.inputs.message = &message;
        return true;
    };
    FleetPass pass(std::move(plan));
    std::mutex observed;
    std::vector<int> seen;
    pass.SetObserver([&](const BoardResult& r) {
        const std::lock_guard lock(observed);
        seen.push_back(r.boardNumber);
    });
    QElapsedTimer clock;
    clock.start();
    const std::map<int, BoardResult> results = ByBoard(pass.Run(), std::size_t(setup.boards));
    EXPECT_LT(clock.elapsed(), row.withinMs + 2000);
    EXPECT_EQ(seen.size(), std::size_t(setup.boards)); // the observer once per board

    for (const auto& [number, r] : results) {
        const OutcomeClass want = number == 3 ? row.outcome : OutcomeClass::Done;
        EXPECT_EQ(OutcomeClassName(r.outcome), OutcomeClassName(want))
            << "board " << number << ": " << r.detail.toStdString();
        EXPECT_LE(r.elapsedMs, number == 3 ? row.withinMs : 3000) << "board " << number;
        EXPECT_EQ(r.passId, pass.Id());
        EXPECT_EQ(r.link, fleet.AddressOf(number) + u':' + QString::number(fleet.Port()));
        EXPECT_TRUE(r.started.isValid() && r.started.timeSpec() == Qt::UTC);
        EXPECT_EQ(r.detail.isEmpty(), r.outcome == OutcomeClass::Done) << r.detail.toStdString();
    }
    const BoardResult& live = results.at(1);
    if (row.request == Request::GetData) {
        EXPECT_EQ(ToTaggedText(live.message), QStringLiteral("stored"));
        EXPECT_GT(live.bytesReceived, 0);
    } else if (row.request) {
        EXPECT_EQ(live.message, message);
        EXPECT_GT(live.bytesSent, 0);
        EXPECT_EQ(fleet.Received(1).value(0).left(4), QStringLiteral("text"));
    } else {
        // A check sends nothing.
        EXPECT_EQ(live.bytesSent, 0);
        EXPECT_TRUE(fleet.Received(1).isEmpty()) << fleet.Received(1).join(u'\n').toStdString();
    }
}

// The simulator counts the connections open at once: never more than the jobs allowed, and
// more than one, the pass being concurrent.
TEST(FleetPass, NeverMoreConnectionsAtOnceThanItsJobs) {
    for (const int jobs : {1, 8}) {
        SimulatedFleet::Setup setup;
        setup.boards = 120;
        SimulatedFleet fleet(setup);
        ASSERT_TRUE(fleet.Start()) << fleet.ErrorString().toStdString();
        const Message message = ParseTaggedText(QStringLiteral("fleet"));
        PassPlan plan;
        for (int i = 1; i <= setup.boards; ++i)
            plan.boards.push_back(TcpBoard(i, fleet.AddressOf(i)));
        plan.request = Request::SendData;
        plan.settings = TcpSettings(fleet.Port());
        plan.jobs = jobs;
        plan.prepare = [&message](BoardTurn& turn) {
            turn.inputs.message = &message;
            return true;
        };
        FleetPass pass(std::move(plan));
        const std::map<int, BoardResult> results = ByBoard(pass.Run(), 120);
        for (const auto& [number, r] : results)
            EXPECT_EQ(r.outcome, OutcomeClass::Done) << number << ": " << r.detail.toStdString();
        EXPECT_LE(fleet.PeakConnections(), jobs);
        if (jobs > 1) {
            EXPECT_GE(fleet.PeakConnections(), 2);
        }
    }
}

// Boards on one serial port are served one after another, never overlapping; different ports
// run side by side.
TEST(FleetPass, BoardsOnOneSerialPortNeverOverlap) {
    std::mutex mutex;
    std::map<QString, int> openOn; // connections open now, by port
    std::map<QString, int> mostOn; // the most at once, by port
    int openAll = 0;               // across ports
    int mostAll = 0;
    std::vector<QString> order; // the boards' ports, as they opened
    PassPlan plan;
    for (int i = 0; i < 12; ++i)
        plan.boards.push_back(SerialBoard(i + 1, QStringLiteral("tty%1").arg(QChar(u'A' + i % 3))));
    plan.request = Request::SendTime;
    plan.makeChannel = [&](const LinkSettings& settings) {
        auto serial = std::make_unique<test::ScriptedTransport>();
        auto port = std::make_shared<QString>();
        serial->onEvent = [&, port](const QString& event) {
            const std::lock_guard lock(mutex);
            if (event.startsWith(u"open ")) {
                *port = event.mid(5);
                order.push_back(*port);
                mostOn[*port] = std::max(mostOn[*port], ++openOn[*port]);
                mostAll = std::max(mostAll, ++openAll);
            } else if (event == u"close") {
                --openOn[*port];
                --openAll;
            }
        };
        // Each frame takes a while on the line.
        serial->onByte = [](std::uint8_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        return std::make_unique<LinkChannel>(1, settings, LinkBackends{std::move(serial), nullptr});
    };
    FleetPass pass(std::move(plan));
    const std::map<int, BoardResult> results = ByBoard(pass.Run(), 12);
    for (const auto& [number, r] : results)
        EXPECT_EQ(r.outcome, OutcomeClass::Done) << number << ": " << r.detail.toStdString();
    for (const QString port : {"ttyA", "ttyB", "ttyC"})
        EXPECT_EQ(mostOn[port], 1) << port.toStdString();
    EXPECT_GE(mostAll, 2);
    EXPECT_EQ(order.size(), 12u);
}

// A stop ends the pass within a second: the transfers under way are aborted, the boards not
// started are cancelled, and every board has its one result.
TEST(FleetPass, AStopEndsThePassWithinASecondKeepingEveryOutcome) {
    SimulatedFleet::Setup setup;
    setup.boards = 60;
    for (int i = 5; i <= setup.boards; ++i)
        setup.kinds[i] = Kind::Dead;
    SimulatedFleet fleet(setup);
    ASSERT_TRUE(fleet.Start()) << fleet.ErrorString().toStdString();
    PassPlan plan;
    for (int i = 1; i <= setup.boards; ++i)
        plan.boards.push_back(TcpBoard(i, fleet.AddressOf(i)));
    plan.request = Request::SendTime;
    plan.settings = TcpSettings(fleet.Port());
    plan.settings.TCPConnectTimeout = 30000;
    plan.jobs = 8;
    FleetPass pass(std::move(plan));
    QElapsedTimer sinceStop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sinceStop.start();
        pass.Stop();
    });
    const std::vector<BoardResult> results = pass.Run();
    const qint64 stopToEnd = sinceStop.elapsed();
    stopper.join();
    EXPECT_LT(stopToEnd, 1000);
    const std::map<int, BoardResult> byBoard = ByBoard(results, 60);
    int notStarted = 0;
    for (const auto& [number, r] : byBoard) {
        if (number <= 4) {
            EXPECT_EQ(r.outcome, OutcomeClass::Done) << number;
            continue;
        }
        EXPECT_EQ(r.outcome, OutcomeClass::Cancelled) << number << ": " << r.detail.toStdString();
        notStarted += r.started.isValid() ? 0 : 1;
    }
    EXPECT_GE(notStarted, 60 - 4 - 8 * 2); // at most a few rounds were under way
}

// A check of a serial board opens and closes its port and says the board was not probed; a
// port that will not open is unreachable.
TEST(FleetPass, ACheckOfASerialBoardTellsOfItsPortOnly) {
    PassPlan plan;
    plan.boards = {SerialBoard(1, QStringLiteral("ttyA")), SerialBoard(2, QStringLiteral("ttyB"))};
    plan.makeChannel = [](const LinkSettings& settings) {
        auto serial = std::make_unique<test::ScriptedTransport>();
        serial->script.unreachable = {QStringLiteral("ttyB")};
        return std::make_unique<LinkChannel>(1, settings, LinkBackends{std::move(serial), nullptr});
    };
    FleetPass pass(std::move(plan));
    const std::map<int, BoardResult> byBoard = ByBoard(pass.Run(), 2);
    EXPECT_EQ(byBoard.at(1).outcome, OutcomeClass::Done);
    EXPECT_EQ(byBoard.at(1).detail,
              QStringLiteral("the port opens; the board itself was not probed"));
    EXPECT_EQ(RequestKindName(byBoard.at(1).request), QStringLiteral("check"));
    EXPECT_EQ(byBoard.at(2).outcome, OutcomeClass::Unreachable);
    EXPECT_TRUE(byBoard.at(2).detail.contains(u"cannot reach the board"))
        << byBoard.at(2).detail.toStdString();
}

// A board whose request is withdrawn as its turn comes is not served: cancelled, saying so, and
// its result still comes.
TEST(FleetPass, ABoardWhoseRequestIsWithdrawnIsCancelled) {
    PassPlan plan;
    plan.boards = {SerialBoard(1, QStringLiteral("ttyA")), SerialBoard(2, QStringLiteral("ttyA"))};
    plan.request = Request::SendBright;
    int opened = 0;
    plan.makeChannel = [&opened](const LinkSettings& settings) {
        auto serial = std::make_unique<test::ScriptedTransport>();
        serial->onEvent = [&opened](const QString& event) { opened += event.startsWith(u"open"); };
        return std::make_unique<LinkChannel>(1, settings, LinkBackends{std::move(serial), nullptr});
    };
    plan.prepare = [](BoardTurn& turn) { return turn.index == 0; };
    FleetPass pass(std::move(plan));
    int heard = 0;
    pass.SetObserver([&heard](const BoardResult&) { ++heard; });
    const std::map<int, BoardResult> byBoard = ByBoard(pass.Run(), 2);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(byBoard.at(1).outcome, OutcomeClass::Done);
    EXPECT_EQ(byBoard.at(2).outcome, OutcomeClass::Cancelled);
    EXPECT_EQ(byBoard.at(2).detail, QStringLiteral("the request was withdrawn before this board"));
    EXPECT_EQ(RequestKindName(byBoard.at(2).request), QStringLiteral("brightness"));
}
