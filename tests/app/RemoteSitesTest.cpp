// The boards of other sites in the board table, against a real mosquitto: the sites' retained
// lists and states become rows with their site beside the local boards, a command on a remote
// row goes out on the board's own topic and its result lands in the row, a result that never
// comes becomes "нет ответа площадки", a broker that cannot be reached is said once; and the
// broker's settings in the profile, the password in a file of its owner's alone.

#include "app/RemoteSites.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

#include "app/BoardTableFilter.h"
#include "app/BrokerProfile.h"
#include "gateway/GatewayPayloads.h"
#include "gateway/GatewayTopics.h"
#include "registry/BoardList.h"
#include "support/BrokerProbe.h"
#include "support/FileBytes.h"
#include "support/MosquittoBroker.h"

namespace ornivel {
namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 20'000;

SiteBoard Published(int number, const QString& name, const QString& link) {
    SiteBoard b;
    b.target.number = number;
    b.target.name = name;
    b.link = link;
    return b;
}

class RemoteSitesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker_.Start()) << broker_.Output().toStdString();
        ASSERT_TRUE(site_.Connected());
        // A local board 0, the same number as a remote one.
        ASSERT_TRUE(test::WriteFileBytes(Settings(), "[TBL0]\r\nName=Local\r\nMode=1\r\n"
                                                     "IPAdress=10.0.0.1\r\n"));
        list_.LoadBoards();
        std::vector<const Board*> boards;
        for (const auto& b : list_.Boards())
            boards.push_back(b.get());
        model_.SetBoards(boards);
    }
    QString Settings() const { return dir_.filePath(QStringLiteral("ornivel.ini")); }

    // Two sites as their gateways leave them on the broker.
    void PublishTwoSites() {
        const std::vector<SiteBoard> riga{Published(0, "Касса", "10.1.0.5:47009"),
                                          Published(3, "Цех", "/dev/ttyUSB0")};
        ASSERT_TRUE(site_.Publish(topics::Boards("Рига"), BoardsPayloadBytes(riga), true));
        BoardStatus online;
        online.state = BoardLinkState::Online;
        online.lastContact = QDateTime::currentDateTimeUtc();
        online.lastOutcome = OutcomeClass::Done;
        online.lastMessageFirstLine = QStringLiteral("Открыто");
        ASSERT_TRUE(
            site_.Publish(topics::State("Рига", 0), StatePayloadBytes(riga[0], online), true));
        BoardStatus offline;
        offline.state = BoardLinkState::Offline;
        offline.lastOutcome = OutcomeClass::ConnectTimeout;
        ASSERT_TRUE(
            site_.Publish(topics::State("Рига", 3), StatePayloadBytes(riga[1], offline), true));
        const std::vector<SiteBoard> vilnius{Published(0, "Вход", "10.2.0.9:47009")};
        ASSERT_TRUE(site_.Publish(topics::Boards("Вильнюс"), BoardsPayloadBytes(vilnius), true));
        ASSERT_TRUE(site_.Publish(topics::State("Вильнюс", 0),
                                  StatePayloadBytes(vilnius[0], BoardStatus{}), true));
    }
    bool RowsShown(int count) {
        return QTest::qWaitFor([&] { return model_.rowCount() == count; }, kWaitMs);
    }
    QString Cell(const RemoteBoardKey& key, int column) const {
        const int row = model_.RowOf(key);
        return row < 0 ? QString() : model_.index(row, column).data().toString();
    }

    test::MosquittoBroker broker_;
    test::BrokerProbe site_{broker_.Url()};
    QTemporaryDir dir_;
    BoardList list_{ProfileFile(Settings())};
    BoardTableModel model_{};
};

TEST_F(RemoteSitesTest, TheRetainedStatesOfTwoSitesBecomeRowsWithTheirSite) {
    PublishTwoSites();
    RemoteSites sites(model_);
    sites.Connect(ParseBrokerAddress(broker_.Url()));
    ASSERT_TRUE(RowsShown(4));
    const RemoteBoardKey kassa{"Рига", 0}, tseh{"Рига", 3}, vhod{"Вильнюс", 0};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Cell(tseh, BoardTableModel::State) == QStringLiteral("нет связи"); },
        kWaitMs));
    EXPECT_EQ(Cell(kassa, BoardTableModel::Site), QStringLiteral("Рига"));
    EXPECT_EQ(Cell(kassa, BoardTableModel::Name), QStringLiteral("Касса"));
    EXPECT_EQ(Cell(kassa, BoardTableModel::Link), QStringLiteral("10.1.0.5:47009"));
    EXPECT_EQ(Cell(kassa, BoardTableModel::State), QStringLiteral("на связи"));
    EXPECT_EQ(Cell(kassa, BoardTableModel::LastMessage), QStringLiteral("Открыто"));
    EXPECT_EQ(Cell(tseh, BoardTableModel::Result), QStringLiteral("нет ответа на соединение"));
    EXPECT_EQ(Cell(vhod, BoardTableModel::Site), QStringLiteral("Вильнюс"));
    EXPECT_EQ(Cell(vhod, BoardTableModel::State), QStringLiteral("не проверялось"));
    // The local board 0 is its own row, without a site, and stays the one RowOf(0) names.
    ASSERT_GE(model_.RowOf(0), 0);
    EXPECT_EQ(model_.index(model_.RowOf(0), BoardTableModel::Name).data().toString(), "Local");
    EXPECT_EQ(model_.index(model_.RowOf(0), BoardTableModel::Site).data().toString(), QString());

    // The search finds a site by its name; a selection splits into local and remote boards.
    BoardTableFilter filter(model_);
    filter.SetSearchText(QStringLiteral("рига"));
    ASSERT_EQ(filter.rowCount(), 2);
    filter.SetSearchText({});
    QModelIndexList all;
    for (int row = 0; row < filter.rowCount(); ++row)
        all << filter.index(row, 0);
    EXPECT_EQ(filter.NumbersOf(all), std::vector<int>{0});
    EXPECT_EQ(filter.RemoteBoardsOf(all).size(), 3U);

    // A list republished as it was changes nothing; one without board 3 takes its row away.
    const std::vector<SiteBoard> riga{Published(0, "Касса", "10.1.0.5:47009")};
    ASSERT_TRUE(site_.Publish(topics::Boards("Рига"), BoardsPayloadBytes(riga), true));
    ASSERT_TRUE(RowsShown(3));
    EXPECT_EQ(model_.RowOf(tseh), -1);
    EXPECT_EQ(Cell(kassa, BoardTableModel::State), QStringLiteral("на связи"));
}

struct CommandCase {
    const char* name;
    BoardVerb verb;
    const char* tagged;
    int brightness;
    const char* payloadKey; // what the command's payload carries besides its id
    bool answered;          // the site answers
    const char* result;     // what "Результат" then says
};

class RemoteSitesCommandTest : public RemoteSitesTest,
                               public ::testing::WithParamInterface<CommandCase> {};

TEST_P(RemoteSitesCommandTest, ACommandGoesOutPerBoardAndItsResultLandsInTheRow) {
    const CommandCase& c = GetParam();
    PublishTwoSites();
    ASSERT_TRUE(site_.Subscribe(QByteArray(topics::kRoot) + "+/+/cmd/+"));
    RemoteSites sites(model_, 1500ms);
    sites.Connect(ParseBrokerAddress(broker_.Url()));
    ASSERT_TRUE(RowsShown(4));
    const RemoteBoardKey kassa{"Рига", 0};
    const QByteArray topic = topics::Command("Рига", "0", BoardVerbName(c.verb));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The connection may still be subscribing: a command kept for the broker goes out
            // once it is there.
            return sites.Command(c.verb, {kassa}, QString::fromUtf8(c.tagged), c.brightness)
                .isEmpty();
        },
        kWaitMs));
    EXPECT_EQ(Cell(kassa, BoardTableModel::Result), QString::fromUtf8(kAwaitingSiteText));
    const auto command = site_.WaitFor(
        topic, [](const QByteArray&) { return true; }, 10s);
    ASSERT_TRUE(command);
    const QJsonObject payload = QJsonDocument::fromJson(command->payload).object();
    ASSERT_TRUE(payload.value("id").isString());
    if (*c.payloadKey)
        EXPECT_TRUE(payload.contains(QLatin1String(c.payloadKey)))
            << command->payload.toStdString();
    else
        EXPECT_EQ(payload.size(), 1) << command->payload.toStdString();
    // Nothing went to the other site's board of the same number, nor to a local one.
    EXPECT_TRUE(site_.On(topics::Command("Вильнюс", "0", BoardVerbName(c.verb))).empty());
    if (c.answered) {
        SiteBoardResult r;
        r.board = 0;
        r.outcome = OutcomeClass::Done;
        // A stale answer of another id first: it changes nothing.
        ASSERT_TRUE(site_.Publish(topics::Result("Рига", "0"), ResultPayloadBytes("old", r)));
        ASSERT_TRUE(
            site_.Publish(topics::Result("Рига", "0"), ResultPayloadBytes(payload.value("id"), r)));
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Cell(kassa, BoardTableModel::Result) == QString::fromUtf8(c.result); },
        kWaitMs))
        << Cell(kassa, BoardTableModel::Result).toStdString();
    if (c.answered && c.verb == BoardVerb::Send) {
        EXPECT_EQ(Cell(kassa, BoardTableModel::LastMessage), QStringLiteral("Новое"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, RemoteSitesCommandTest,
    ::testing::Values(
        CommandCase{"Send", BoardVerb::Send, "Новое\nвторая", 0, "text", true, "готово"},
        CommandCase{"Brightness", BoardVerb::Brightness, "", 120, "value", true, "готово"},
        CommandCase{"Time", BoardVerb::Time, "", 0, "", true, "готово"},
        CommandCase{"ReadUnanswered", BoardVerb::Read, "", 0, "", false, kNoSiteAnswerText}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(RemoteSitesTest, ABrokerThatCannotBeReachedIsSaidOnce) {
    RemoteSites sites(model_);
    QSignalSpy notes(&sites, &RemoteSites::NoteChanged);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    sites.Connect(ParseBrokerAddress(QStringLiteral("mqtt://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.size() >= 1; }, kWaitMs));
    // The next attempts (1 s and then up to 2 s apart) say nothing new.
    QTest::qWait(3500);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0][0].toString().contains(QStringLiteral("недоступен")));
}

TEST(BrokerProfileTest, ThePasswordIsAFileOfItsOwnersAloneAndNeverInTheIni) {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("ornivel.ini"));
    BrokerProfile p;
    p.address = QStringLiteral("mqtts://broker.example:8883");
    p.user = QStringLiteral("desk");
    p.password = QStringLiteral("s3cret-пароль");
    p.caFile = QStringLiteral("/etc/ornivel/ca.pem");
    WriteBrokerProfile(settings, p);

    const QByteArray ini = test::ReadFileBytes(settings);
    EXPECT_TRUE(ini.contains("[Broker]")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Address=mqtts://broker.example:8883"));
    EXPECT_TRUE(ini.contains("User=desk"));
    EXPECT_TRUE(ini.contains("CaFile=/etc/ornivel/ca.pem"));
    EXPECT_FALSE(ini.contains("s3cret"));
    const QString password = BrokerPasswordPath(settings);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(password).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(test::ReadFileBytes(password), QStringLiteral("s3cret-пароль\n").toUtf8());

    const BrokerProfile back = ReadBrokerProfile(settings);
    EXPECT_EQ(back.address, p.address);
    EXPECT_EQ(back.user, p.user);
    EXPECT_EQ(back.password, p.password);
    EXPECT_EQ(back.caFile, p.caFile);
    const BrokerSettings b = BrokerSettingsOf(back);
    EXPECT_TRUE(b.tls);
    EXPECT_EQ(b.host, QStringLiteral("broker.example"));
    EXPECT_EQ(b.password, p.password);

    // A password taken away takes its file; a line break cannot be one.
    p.password.clear();
    WriteBrokerProfile(settings, p);
    EXPECT_FALSE(QFile::exists(password));
    p.password = QStringLiteral("a\nb");
    EXPECT_THROW(WriteBrokerProfile(settings, p), std::runtime_error);
    EXPECT_FALSE(QFile::exists(password));
}

} // namespace
} // namespace ornivel
