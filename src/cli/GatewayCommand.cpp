/*
 * Runs the long-lived process that links the boards of one profile to an MQTT broker. The command
 * line is checked first, then the boards are loaded, the stop signals blocked and the service
 * started; after that the main thread sleeps until one of those signals arrives and stops the
 * service. Journal warnings and the service's log lines go to standard error under the command's
 * name.
 */
#include "cli/GatewayCommand.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <stdexcept>

#include "cli/BrokerOptions.h"
#include "cli/CommandLine.h"
#include "cli/ProfileOption.h"
#include "gateway/FleetBoardRunner.h"
#include "gateway/GatewayService.h"
#include "gateway/GatewayTopics.h"
#include "journal/JournalSettings.h"

namespace ornivel {
namespace {

const QString kGatewaySummary =
    QStringLiteral("serve the boards of the profile to remote desks through an MQTT broker");
constexpr int kMinKeepAlive = 5;
constexpr int kMaxKeepAlive = 3600;

// The signals that end the gateway, blocked in every thread so that the main thread alone takes
// them with sigwait.
sigset_t StopSignals() {
    // The set has no defined content until sigemptyset has run, so that call comes first.
    // RunGateway uses this one set both to block and to wait, since sigwait needs its signals
    // blocked beforehand.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

int RunGateway(const QStringList& args) {
    CommandLine p(kGatewaySummary,
                  QStringLiteral("Keeps a persistent session with the broker under the site's "
                                 "name, carries out the commands published for the site's boards "
                                 "and publishes their results and states below "
                                 "ornivel/v1/SITE/. Runs until SIGTERM or SIGINT; while the "
                                 "broker is away it keeps trying, from 1 s up to 30 s apart."));
    const BrokerOptions broker;
    broker.AddTo(p);
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("The site's name: its topics and client id."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption keepAlive(
        QStringLiteral("keepalive"),
        QStringLiteral("Seconds between signs of life; the broker publishes \"offline\" after "
                       "one and a half of them without one (%1 to %2, default 30).")
            .arg(kMinKeepAlive)
            .arg(kMaxKeepAlive),
        QStringLiteral("SECONDS"));
    p.addOptions({site, keepAlive});
    if (!p.Parse(args))
        return kExitOk;
    if (!p.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    if (!p.isSet(site) || !topics::IsValidSite(p.value(site)))
        throw UsageError(QStringLiteral("name the site with --site: 1 to 64 bytes, no '/', '+' "
                                        "or '#'"));
    GatewayOptions options;
    options.site = p.value(site);
    options.broker = broker.Read(p);
    // Set after Read(), whose result replaces the whole broker struct and would wipe out an
    // earlier value.
    options.broker.keepAliveSeconds =
        p.NumberOr(QStringLiteral("keepalive"), 30, kMinKeepAlive, kMaxKeepAlive);

    const QString settings = ProfileOf(p, ProfileUse::Read).SettingsFile();
    options.journalFile = JournalPathBeside(settings);
    std::vector<SiteBoard> boards = LoadSiteBoards(settings);
    if (boards.empty())
        throw Failure(QStringLiteral("there are no boards in %1").arg(settings));
    std::vector<BoardTarget> targets;
    // The targets are copied here, while `boards` is still whole; it is moved into the service
    // further down.
    for (const SiteBoard& b : boards)
        targets.push_back(b.target);
    FleetBoardRunner runner(std::move(targets), settings, [](const JournalWarning& w) {
        std::fprintf(stderr, "ornivel-cli gateway: warning: %s\n", qPrintable(w.Text()));
    });

    const sigset_t stopSignals = StopSignals();
    // A new thread inherits the mask of the thread that creates it, so the signals are blocked
    // before the service is built and started. One that arrives during Start() stays pending until
    // sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Declared after the runner it is given, so it is destroyed before it.
    GatewayService service(options, std::move(boards), runner, [](const QString& line) {
        std::fprintf(stderr, "ornivel-cli gateway: %s\n", qPrintable(line));
        std::fflush(stderr);
    });
    try {
        service.Start();
    } catch (const std::runtime_error& e) {
        throw Failure(QString::fromUtf8(e.what()));
    }
    int signal = 0;
    // Which signal came makes no difference: SIGTERM, SIGINT and SIGHUP all lead to Stop() and
    // kExitOk.
    sigwait(&stopSignals, &signal);
    service.Stop();
    return kExitOk;
}

} // namespace

void RegisterGatewayCommand(CommandTable& table) {
    table.push_back({QStringLiteral("gateway"), kGatewaySummary, RunGateway});
}

} // namespace ornivel
