// The gateway's pieces that need no broker: the broker address, the reconnect back-off, the
// memory of command ids, the topics, the verbs.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "gateway/BoardCommandRunner.h"
#include "gateway/BrokerSettings.h"
#include "gateway/CommandIdLog.h"
#include "gateway/GatewayTopics.h"
#include "gateway/ReconnectBackoff.h"

namespace ornivel {
namespace {

using namespace std::chrono_literals;

struct AddressCase {
    const char* text;
    bool valid;
    const char* host;
    int port;
    bool tls;
};

class BrokerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(BrokerAddressTest, ParsesOrRefuses) {
    const AddressCase& c = GetParam();
    if (!c.valid) {
        EXPECT_THROW(ParseBrokerAddress(QString::fromUtf8(c.text)), std::invalid_argument);
        return;
    }
    const BrokerSettings b = ParseBrokerAddress(QString::fromUtf8(c.text));
    EXPECT_EQ(b.host, QString::fromUtf8(c.host));
    EXPECT_EQ(b.port, c.port);
    EXPECT_EQ(b.tls, c.tls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokerAddressTest,
    ::testing::Values(AddressCase{"mqtt://broker.example", true, "broker.example", 1883, false},
                      AddressCase{"mqtts://broker.example", true, "broker.example", 8883, true},
                      AddressCase{"MQTTS://10.0.0.1:9999", true, "10.0.0.1", 9999, true},
                      AddressCase{"mqtt://[::1]:1884", true, "::1", 1884, false},
                      AddressCase{"mqtt://broker.example/", true, "broker.example", 1883, false},
                      AddressCase{"http://broker.example", false, "", 0, false},
                      AddressCase{"broker.example:1883", false, "", 0, false},
                      AddressCase{"mqtt://", false, "", 0, false},
                      AddressCase{"mqtt://user:secret@broker.example", false, "", 0, false},
                      AddressCase{"mqtt://broker.example/some/path", false, "", 0, false},
                      AddressCase{"mqtt://broker.example:0", false, "", 0, false},
                      AddressCase{"mqtt://broker.example:70000", false, "", 0, false}));

// A verb of a topic, what the engine does for it, and the verb the window's request goes out as.
TEST(BoardVerbTest, EachVerbIsOneRequestAndBluetoothNone) {
    struct Case {
        const char* name;
        BoardVerb verb;
        std::optional<Request> request;
    };
    const Case cases[] = {
        {"send", BoardVerb::Send, Request::SendData},
        {"read", BoardVerb::Read, Request::GetData},
        {"time", BoardVerb::Time, Request::SendTime},
        {"brightness", BoardVerb::Brightness, Request::SendBright},
        {"check", BoardVerb::Check, kCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoardVerbName(c.verb), QString::fromLatin1(c.name));
        EXPECT_EQ(BoardVerbFromName(QString::fromLatin1(c.name)), c.verb);
        EXPECT_EQ(RequestOf(c.verb), c.request);
        EXPECT_EQ(VerbOf(c.request), c.verb);
    }
    EXPECT_EQ(VerbOf(Request::SendBlueTooth), std::nullopt) << "never through the broker";
    EXPECT_EQ(BoardVerbFromName(u"Send"), std::nullopt) << "topic levels are matched exactly";
}

TEST(ReconnectBackoffTest, DoublesWithJitterBetweenOneAndThirtySeconds) {
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        ReconnectBackoff backoff(seed);
        std::chrono::milliseconds ceiling = 1000ms;
        for (int attempt = 0; attempt < 12; ++attempt) {
            const std::chrono::milliseconds wait = backoff.Next();
            EXPECT_GE(wait, std::max(1000ms, ceiling / 2)) << "attempt " << attempt;
            EXPECT_LE(wait, ceiling) << "attempt " << attempt;
            ceiling = std::min(30'000ms, ceiling * 2);
        }
        backoff.Reset();
        EXPECT_EQ(backoff.Next(), 1000ms);
    }
}

TEST(ReconnectBackoffTest, SitesDrawDifferentWaits) {
    ReconnectBackoff a(1), b(2);
    for (int i = 0; i < 4; ++i) {
        a.Next();
        b.Next();
    }
    EXPECT_NE(a.Next(), b.Next());
}

TEST(CommandIdLogTest, RemembersAnIdForTenMinutes) {
    CommandIdLog log;
    const auto t0 = CommandIdLog::Clock::time_point{} + 1h;
    EXPECT_TRUE(log.FirstSeen(QStringLiteral("7\nabc"), t0));
    EXPECT_FALSE(log.FirstSeen(QStringLiteral("7\nabc"), t0 + 9min));
    EXPECT_TRUE(log.FirstSeen(QStringLiteral("8\nabc"), t0 + 9min)); // another board's command
    EXPECT_TRUE(log.FirstSeen(QStringLiteral("7\nabc"), t0 + 10min + 1s));
}

TEST(CommandIdLogTest, StaysBounded) {
    CommandIdLog log;
    const auto t0 = CommandIdLog::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i < CommandIdLog::kMaxIds + 10; ++i)
        ASSERT_TRUE(log.FirstSeen(QString::number(i), t0));
    // The oldest are forgotten first; the newest are still known.
    EXPECT_TRUE(log.FirstSeen(QStringLiteral("0"), t0));
    EXPECT_FALSE(log.FirstSeen(QString::number(CommandIdLog::kMaxIds + 9), t0));
}

TEST(GatewayTopicsTest, SplitsTheTopicsOfTheTree) {
    const auto cmd = topics::SplitTopic(
        topics::Command(QStringLiteral("Рига"), QStringLiteral("7"), QStringLiteral("send")));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->site, QStringLiteral("Рига"));
    EXPECT_EQ(cmd->target, QStringLiteral("7"));
    EXPECT_EQ(cmd->kind, QStringLiteral("cmd"));
    EXPECT_EQ(cmd->verb, QStringLiteral("send"));
    EXPECT_EQ(topics::State(QStringLiteral("a"), 3), QByteArray("ornivel/v1/a/3/state"));
    EXPECT_FALSE(topics::SplitTopic("ornivel/v1/a/3/cmd/send/extra"));
    EXPECT_FALSE(topics::SplitTopic("other/v1/a/3/result"));
    for (const char* bad : {"", "a/b", "a+", "#", "\t"})
        EXPECT_FALSE(topics::IsValidSite(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(topics::IsValidSite(QString(65, u'x')));
    EXPECT_TRUE(topics::IsValidSite(QStringLiteral("Склад-2")));
}

} // namespace
} // namespace ornivel
