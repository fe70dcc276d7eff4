// The desk's session against a real mosquitto: what arrives while its caller is held up is kept
// only up to the session's bounds, and a command whose results did not all fit ends saying so.

#include "gateway/RemoteSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gateway/GatewayTopics.h"
#include "support/BrokerProbe.h"
#include "support/MosquittoBroker.h"

namespace ornivel {
namespace {

using namespace std::chrono_literals;

const QString kSite = QStringLiteral("Рига-1");
constexpr int kBoards = 60;
constexpr std::size_t kPlenty = 64 * 1024 * 1024;

struct BoundCase {
    const char* name;
    RemoteQueueLimits limits;
    bool overflows;
};

class RemoteSessionBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RemoteSessionBoundTest, ResultsPastTheBoundsEndTheCommandSayingSo) {
    const BoundCase& c = GetParam();
    test::MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Output().toStdString();
    // A site that answers for every board at once.
    test::BrokerProbe site(broker.Url());
    ASSERT_TRUE(site.Connected());
    ASSERT_TRUE(site.Subscribe(topics::CommandFilter(kSite)));
    const QByteArray command =
        topics::Command(kSite, QStringLiteral("all"), QStringLiteral("check"));
    std::jthread answer([&] {
        if (!site.WaitFor(
                command, [](const QByteArray&) { return true; }, 20s))
            return;
        for (int board = 0; board < kBoards; ++board)
            site.Publish(
                topics::Result(kSite, QString::number(board)),
                QStringLiteral(R"({"id":"c1","board":%1,"outcome":"done","detail":"","ms":1})")
                    .arg(board)
                    .toUtf8());
    });

    RemoteSession desk(ParseBrokerAddress(broker.Url()), c.limits);
    desk.Connect(10s);
    std::set<int> expected;
    for (int board = 0; board < kBoards; ++board)
        expected.insert(board);
    int taken = 0;
    const auto started = std::chrono::steady_clock::now();
    const RemoteCommandEnd end =
        desk.Command({command}, R"({"id":"c1"})", topics::ResultFilter(kSite), QJsonValue("c1"),
                     expected, 20s, [&](const ResultPayload&) {
                         // The caller is held up at the first result while the others arrive.
                         if (taken++ == 0)
                             std::this_thread::sleep_for(1500ms);
                     });
    EXPECT_EQ(int(end.answered.size()), taken);
    if (c.overflows) {
        EXPECT_LT(end.answered.size(), std::size_t(kBoards));
        EXPECT_TRUE(end.cutShort.contains(QStringLiteral("more arrived")))
            << end.cutShort.toStdString();
        // It ended at the overflow, not at the limit.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    } else {
        EXPECT_EQ(end.answered, expected);
        EXPECT_TRUE(end.cutShort.isEmpty()) << end.cutShort.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, RemoteSessionBoundTest,
                         ::testing::Values(BoundCase{"FewEvents", {5, kPlenty}, true},
                                           BoundCase{"FewBytes", {100'000, 1500}, true},
                                           BoundCase{"WithinBoth", {kBoards, kPlenty}, false}),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace ornivel
