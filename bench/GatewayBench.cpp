// The site gateways against one mosquitto, side by side: `ornivel-cli gateway` processes serving
// simulated boards, measured from the desk's side. Prints, with each goal:
//   - a fresh `remote status` over every site: how long until all boards' states are seen;
//   - an `all` send to one site of 500 boards: how many results, and how long;
//   - a gateway killed with SIGKILL, and one frozen with SIGSTOP (a host gone silent, seen only
//     through the keep-alive): how long until its `offline` will is published;
//   - the broker restarted: how long until every gateway is back, and whether the commands
//     published while it was away all got their results.
// Not a Google Benchmark: these are wall-clock figures of whole programs. Run it as
//   bench_gateway [--sites 10] [--boards 100] [--big 500] [--keepalive 5]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "boardsim/SimulatedBoard.h"
#include "gateway/GatewayTopics.h"
#include "gateway/RemoteSession.h"
#include "gateway/SiteProfile.h"
#include "support/BrokerProbe.h"
#include "support/MosquittoBroker.h"

using namespace ornivel;
using namespace std::chrono_literals;

namespace {

// Many simulated boards, each on its own loopback port, all in a process of their own (this
// program again, with --farm N): libmosquitto's loop takes only sockets below FD_SETSIZE, which
// a thousand listening boards in the desk's own process would use up.
int RunFarm(QCoreApplication& app, int count) {
    std::vector<std::unique_ptr<SimulatedBoard>> boards;
    for (int i = 0; i < count; ++i) {
        boards.push_back(std::make_unique<SimulatedBoard>());
        boards.back()->ListenTcp(QHostAddress::LocalHost, 0);
        std::printf("%u\n", unsigned(boards.back()->TcpPort()));
    }
    std::fflush(stdout);
    return app.exec(); // until the parent ends it
}

class BoardFarm {
public:
    BoardFarm(const QString& self, int count) {
        process_.start(self, {QStringLiteral("--farm"), QString::number(count)});
        while (int(ports_.size()) < count && process_.waitForReadyRead(30'000))
            while (process_.canReadLine())
                ports_.push_back(quint16(process_.readLine().trimmed().toUInt()));
    }
    ~BoardFarm() {
        process_.kill();
        process_.waitForFinished(5'000);
    }
    const std::vector<quint16>& Ports() const { return ports_; }

private:
    QProcess process_;
    std::vector<quint16> ports_;
};

// A profile folder whose boards are on these ports.
QString MakeProfile(const QString& dir, const std::vector<quint16>& ports) {
    QDir().mkpath(dir);
    for (std::size_t i = 0; i < ports.size(); ++i)
        test::AddTcpBoard(QDir(dir).filePath(QStringLiteral("ornivel.ini")),
                          QStringLiteral("Табло %1").arg(i), ports[i]);
    return dir;
}

std::unique_ptr<QProcess> StartGateway(const QString& cli, const QString& broker,
                                       const QString& site, const QString& profile, int keepAlive) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(cli, {QStringLiteral("gateway"), QStringLiteral("--broker"), broker,
                   QStringLiteral("--site"), site, QStringLiteral("--profile"), profile,
                   QStringLiteral("--keepalive"), QString::number(keepAlive)});
    p->waitForStarted();
    return p;
}

void Line(const char* what, double seconds, double goal, const QString& extra = {}) {
    std::printf("%-46s %7.2f s  (goal <= %.1f s)%s%s\n", what, seconds, goal,
                extra.isEmpty() ? "" : "  ", qPrintable(extra));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sitesOption(QStringLiteral("sites"), QStringLiteral("Sites."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption boardsOption(QStringLiteral("boards"),
                                          QStringLiteral("Boards per site."), QStringLiteral("N"),
                                          QStringLiteral("100"));
    const QCommandLineOption bigOption(QStringLiteral("big"),
                                       QStringLiteral("Boards of the site sent to with --all."),
                                       QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption keepAliveOption(QStringLiteral("keepalive"),
                                             QStringLiteral("The gateways' keep-alive."),
                                             QStringLiteral("SECONDS"), QStringLiteral("5"));
    const QCommandLineOption farmOption(QStringLiteral("farm"),
                                        QStringLiteral("(internal) Serve N simulated boards."),
                                        QStringLiteral("N"));
    parser.addOptions({sitesOption, boardsOption, bigOption, keepAliveOption, farmOption});
    parser.addHelpOption();
    parser.process(app);
    if (parser.isSet(farmOption))
        return RunFarm(app, parser.value(farmOption).toInt());
    const int sites = parser.value(sitesOption).toInt();
    const int perSite = parser.value(boardsOption).toInt();
    const int big = parser.value(bigOption).toInt();
    const int keepAlive = parser.value(keepAliveOption).toInt();
    const QString cli = QStringLiteral(ORNIVEL_CLI_PATH);

    test::MosquittoBroker broker;
    if (!broker.Start()) {
        std::fprintf(stderr, "bench_gateway: mosquitto did not start: %s\n",
                     qPrintable(broker.Output()));
        return 1;
    }
    const QString url = broker.Url();
    QTemporaryDir work;
    BoardFarm farm(QCoreApplication::applicationFilePath(), sites * perSite + big);
    if (int(farm.Ports().size()) != sites * perSite + big) {
        std::fprintf(stderr, "bench_gateway: the simulated boards did not start\n");
        return 1;
    }
    const std::vector<quint16>& ports = farm.Ports();
    std::printf("mosquitto on %s; %d gateways x %d simulated boards, and one of %d boards\n",
                qPrintable(url), sites, perSite, big);
    std::fflush(stdout);

    test::BrokerProbe desk(url, "bench-desk");
    desk.Connected();
    desk.Subscribe(topics::GatewayFilter());
    desk.Subscribe("ornivel/v1/+/+/result");

    std::vector<std::unique_ptr<QProcess>> gateways;
    std::vector<QString> names;
    for (int s = 0; s < sites; ++s) {
        const std::vector<quint16> own(ports.begin() + s * perSite,
                                       ports.begin() + (s + 1) * perSite);
        names.push_back(QStringLiteral("site-%1").arg(s));
        gateways.push_back(StartGateway(cli, url, names.back(),
                                        MakeProfile(work.filePath(names.back()), own), keepAlive));
    }
    const QString bigSite = QStringLiteral("big");
    const std::vector<quint16> bigPorts(ports.end() - big, ports.end());
    auto bigGateway =
        StartGateway(cli, url, bigSite, MakeProfile(work.filePath(bigSite), bigPorts), keepAlive);
    for (const QString& site : names)
        desk.WaitFor(
            topics::Gateway(site), [](const QByteArray& p) { return p == "online"; }, 60s);
    desk.WaitFor(
        topics::Gateway(bigSite), [](const QByteArray& p) { return p == "online"; }, 60s);

    // 1. A fresh desk reads every site's states.
    {
        QElapsedTimer t;
        t.start();
        RemoteSession fresh(ParseBrokerAddress(url));
        fresh.Connect(10s);
        int states = 0;
        for (const MqttMessage& m : fresh.Retained({"ornivel/v1/+/+/state"}, 30s))
            states += m.topic.startsWith("ornivel/v1/site-") ? 1 : 0;
        Line("fresh status, one session, every site", t.elapsed() / 1000.0, 3.0,
             QStringLiteral("%1 of %2 states").arg(states).arg(sites * perSite));
        t.start();
        int lines = 0;
        for (const QString& site : names) {
            QProcess p;
            p.start(cli, {QStringLiteral("remote"), QStringLiteral("status"),
                          QStringLiteral("--broker"), url, QStringLiteral("--site"), site});
            p.waitForFinished(60'000);
            lines += int(p.readAllStandardOutput().count('\n'));
        }
        Line("`remote status` run once per site", t.elapsed() / 1000.0, 3.0,
             QStringLiteral("%1 of %2 boards").arg(lines).arg(sites * perSite));
    }

    // 2. An `all` send to the big site.
    {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(cli, {QStringLiteral("remote"), QStringLiteral("send"), QStringLiteral("--broker"),
                      url, QStringLiteral("--site"), bigSite, QStringLiteral("--all"),
                      QStringLiteral("--json"), QStringLiteral("--timeout"), QStringLiteral("120"),
                      QStringLiteral("--text"), QStringLiteral("Открыто <V1>9-18")});
        p.waitForFinished(180'000);
        const QByteArray out = p.readAllStandardOutput();
        Line("`remote send --all` to the big site", t.elapsed() / 1000.0, 5.0,
             QStringLiteral("%1 results, %2 done (goal >= 99.9%)")
                 .arg(out.count('\n'))
                 .arg(out.count("\"outcome\":\"done\"")));
    }

    // 3. A gateway killed outright.
    {
        QElapsedTimer t;
        gateways.front()->kill();
        t.start();
        const auto offline = desk.WaitFor(
            topics::Gateway(names.front()), [](const QByteArray& p) { return p == "offline"; },
            60s);
        gateways.front()->waitForFinished();
        Line("killed gateway shows offline", t.elapsed() / 1000.0, 1.5 * keepAlive + 2,
             offline ? QString() : QStringLiteral("never seen"));
        gateways.front() =
            StartGateway(cli, url, names.front(), work.filePath(names.front()), keepAlive);
        desk.WaitFor(
            topics::Gateway(names.front()), [](const QByteArray& p) { return p == "online"; }, 60s);
    }

    // 4. A gateway frozen (SIGSTOP): its connection stays open but silent, as when its host
    // loses power or its line, so only the keep-alive tells the broker.
    {
        const QString& site = names[1];
        const auto offlineCount = [&desk, &site] {
            int n = 0;
            for (const MqttMessage& m : desk.On(topics::Gateway(site)))
                n += m.payload == "offline" ? 1 : 0;
            return n;
        };
        const int before = offlineCount();
        const qint64 pid = gateways[1]->processId();
        ::kill(pid_t(pid), SIGSTOP);
        QElapsedTimer t;
        t.start();
        while (offlineCount() == before && t.elapsed() < 60'000)
            QThread::msleep(20);
        Line("frozen gateway shows offline", t.elapsed() / 1000.0, 1.5 * keepAlive + 2,
             offlineCount() > before ? QString() : QStringLiteral("never seen"));
        ::kill(pid_t(pid), SIGCONT);
    }

    // 5. The broker restarted; commands published while it is away.
    {
        const auto onlineCount = [&desk](const QString& site) {
            int n = 0;
            for (const MqttMessage& m : desk.On(topics::Gateway(site)))
                n += m.payload == "online" ? 1 : 0;
            return n;
        };
        std::vector<int> before;
        for (const QString& site : names)
            before.push_back(onlineCount(site));
        broker.Stop();
        for (int s = 0; s < sites; ++s)
            desk.Publish(topics::Command(names[s], QStringLiteral("0"), QStringLiteral("check")),
                         QStringLiteral(R"({"id":"restart-%1"})").arg(s).toUtf8());
        QElapsedTimer t;
        t.start();
        broker.Start();
        int back = 0;
        while (t.elapsed() < 60'000) {
            back = 0;
            for (int s = 0; s < sites; ++s)
                back += onlineCount(names[s]) > before[s] ? 1 : 0;
            if (back == sites)
                break;
            QThread::msleep(50);
        }
        const double seconds = t.elapsed() / 1000.0;
        int results = 0;
        for (int s = 0; s < sites; ++s)
            results += desk.WaitFor(
                           topics::Result(names[s], QStringLiteral("0")),
                           [s](const QByteArray& p) {
                               return p.contains(QStringLiteral("restart-%1").arg(s).toUtf8());
                           },
                           60s)
                           ? 1
                           : 0;
        Line("broker restarted: every gateway back", seconds, 35.0,
             QStringLiteral("%1 of %2 back; %3 of %2 commands published meanwhile answered")
                 .arg(back)
                 .arg(sites)
                 .arg(results));
    }

    for (auto& g : gateways)
        g->terminate();
    bigGateway->terminate();
    for (auto& g : gateways)
        g->waitForFinished(5'000);
    bigGateway->waitForFinished(5'000);
    return 0;
}
