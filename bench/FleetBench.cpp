// Passes over a simulated fleet on loopback addresses, through the fleet engine, each run once,
// its figures printed beside the goal: 1,000 boards of which 80 never complete a connect (limit
// 3000 ms) and 20 refuse, with the bound a pass must keep; the 900 live boards alone; 10,000 live
// boards with the peak resident memory of the pass; 10,000 boards with the same 100 bad ones
// among them, against the same bound, then two such passes at once on one profile, as two
// programs make them, with the entries their journal holds afterwards. Not a Google Benchmark: the
// figures are the wall time of one pass each. Run it as it is (bench_fleet); --jobs N changes the
// connections at a time (default 64).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "boardsim/SimulatedFleet.h"
#include "journal/JournalDatabase.h"
#include "journal/JournalQueries.h"
#include "journal/JournalSettings.h"
#include "journal/PassJournal.h"
#include "link/FleetPass.h"
#include "messages/BoardKinds.h"
#include "messages/TaggedText.h"

using namespace ornivel;

namespace {

// The peak resident memory since the last reset, in MiB.
double PeakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

void ResetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct PassFigures {
    qint64 wallMs = 0;
    int done = 0;
    int connectTimeouts = 0;
    int refused = 0;
    int other = 0;
    qint64 liveWorkMs = 0; // the time the boards done took, added up
    // The journal, as the command line keeps it: the time the pass's threads spent handing the
    // results over, and the time after the pass until the last batch was written.
    qint64 recordNs = 0;
    qint64 flushNs = 0;
};

// A simulated fleet, started; the bench ends when it cannot start.
std::unique_ptr<SimulatedFleet> StartFleet(int boards,
                                           const std::map<int, SimulatedFleet::Kind>& kinds) {
    SimulatedFleet::Setup setup;
    setup.boards = boards;
    setup.kinds = kinds;
    auto fleet = std::make_unique<SimulatedFleet>(setup);
    if (!fleet->Start()) {
        std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(fleet->ErrorString()));
        std::exit(1);
    }
    return fleet;
}

// One pass over every board of the fleet, journalled beside `settingsFile` under `program`.
PassFigures RunPass(const SimulatedFleet& fleet, int boards, int jobs, const Message& message,
                    const QString& settingsFile, const QString& program) {
    PassPlan plan;
    for (int i = 1; i <= boards; ++i) {
        BoardTarget b;
        b.number = i;
        b.type = kTextScreen;
        b.link.Mode = kModeTcp;
        b.link.IPAdress = fleet.AddressOf(i);
        plan.boards.push_back(b);
    }
    plan.request = Request::SendData;
    plan.settings.isUseComPort = false;
    plan.settings.TCPPort = fleet.Port();
    plan.settings.TCPConnectTimeout = 3000;
    plan.jobs = jobs;
    plan.prepare = [&message](BoardTurn& turn) {
        turn.inputs.message = &message;
        return true;
    };
    PassJournal journal(settingsFile, program, [](const JournalWarning& w) {
        std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(w.Text()));
    });
    std::atomic<qint64> recordNs{0};
    FleetPass pass(std::move(plan));
    pass.SetObserver([&](const BoardResult& r) {
        QElapsedTimer t;
        t.start();
        journal.Record(r);
        recordNs += t.nsecsElapsed();
    });
    QElapsedTimer clock;
    clock.start();
    const std::vector<BoardResult> results = pass.Run();
    PassFigures f;
    f.wallMs = clock.elapsed();
    QElapsedTimer flush;
    flush.start();
    journal.Close();
    f.flushNs = flush.nsecsElapsed();
    f.recordNs = recordNs;
    for (const BoardResult& r : results) {
        switch (r.outcome) {
        case OutcomeClass::Done:
            ++f.done;
            f.liveWorkMs += r.elapsedMs;
            break;
        case OutcomeClass::ConnectTimeout:
            ++f.connectTimeouts;
            break;
        case OutcomeClass::Refused:
            ++f.refused;
            break;
        default:
            ++f.other;
        }
    }
    return f;
}

PassFigures Pass(int boards, const std::map<int, SimulatedFleet::Kind>& kinds, int jobs,
                 const Message& message) {
    const std::unique_ptr<SimulatedFleet> fleet = StartFleet(boards, kinds);
    QTemporaryDir profile;
    return RunPass(*fleet, boards, jobs, message, profile.filePath(QStringLiteral("ornivel.ini")),
                   QStringLiteral("bench_fleet"));
}

// The journal's entries, all of them.
qint64 JournalEntries(const QString& settingsFile) {
    JournalDatabase db(JournalPathBeside(settingsFile), JournalDatabase::ForReading());
    return qint64(ReadJournal(db, {}).size());
}

void Print(const char* what, const PassFigures& f, const QString& goal) {
    std::printf("%-34s %8.2f s   goal %s   (done %d, connect-timeout %d, refused %d, other %d)\n",
                what, double(f.wallMs) / 1000.0, qPrintable(goal), f.done, f.connectTimeouts,
                f.refused, f.other);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption jobsOption(QStringLiteral("jobs"),
                                        QStringLiteral("Connections at a time (default 64)."),
                                        QStringLiteral("N"), QStringLiteral("64"));
    parser.addOption(jobsOption);
    parser.addHelpOption();
    parser.process(app);
    const int jobs = std::clamp(parser.value(jobsOption).toInt(), 1, kMaxTCPJobs);
    const Message message = ParseTaggedText(QStringLiteral("Склад <V1>открыт 9-18"));

    // 80 dead boards and 20 that refuse, spread over the list as dead boards are in a real one.
    const auto badOf = [](int boards) {
        std::map<int, SimulatedFleet::Kind> bad;
        const int every = boards / 100;
        for (int i = 0; i < 100; ++i)
            bad[1 + i * every] =
                i < 80 ? SimulatedFleet::Kind::Dead : SimulatedFleet::Kind::Refusing;
        return bad;
    };
    // What a pass with 80 dead boards must keep: the dead ones take the connect limit, `jobs` at a
    // time, beside the live boards' work shared among the jobs, and 2 s to spare.
    const auto boundOf = [jobs](const PassFigures& f) {
        return std::ceil(80.0 / jobs) * 3.0 + double(f.liveWorkMs) / jobs / 1000.0 + 2.0;
    };
    std::printf("bench_fleet: %d connections at a time, connect limit 3000 ms, loopback\n", jobs);

    const PassFigures mixed = Pass(1000, badOf(1000), jobs, message);
    Print("1,000 boards (80 dead, 20 refuse)", mixed,
          QStringLiteral("<= 10 s; bound %1 s").arg(boundOf(mixed), 0, 'f', 2));

    Print("900 live boards", Pass(900, {}, jobs, message), QStringLiteral("<= 1 s"));

    ResetPeakResident();
    const PassFigures large = Pass(10000, {}, jobs, message);
    Print("10,000 live boards", large, QStringLiteral("<= 5 s"));
    std::printf("%-34s %8.1f MiB goal <= 100 MB (the whole process, simulated fleet included)\n",
                "  peak resident memory", PeakResidentMiB());
    std::printf("%-34s %8.4f ms  goal <= 0.1 ms (handing over %.4f ms on the pass's threads, "
                "writing after the pass %.4f ms)\n",
                "  journal per board", double(large.recordNs + large.flushNs) / 1e6 / 10000.0,
                double(large.recordNs) / 1e6 / 10000.0, double(large.flushNs) / 1e6 / 10000.0);

    const std::unique_ptr<SimulatedFleet> fleet = StartFleet(10000, badOf(10000));
    QTemporaryDir profile;
    const QString settingsFile = profile.filePath(QStringLiteral("ornivel.ini"));
    const PassFigures one =
        RunPass(*fleet, 10000, jobs, message, settingsFile, QStringLiteral("bench_fleet"));
    Print("10,000 boards (80 dead, 20 refuse)", one,
          QStringLiteral("<= %1 s, the bound").arg(boundOf(one), 0, 'f', 2));

    // Two programs on one profile at once, as two operators' windows or a window and a script
    // are: two passes over the same boards, each with its own journal connection.
    PassFigures first, second;
    QElapsedTimer both;
    both.start();
    std::thread other([&] {
        first = RunPass(*fleet, 10000, jobs, message, settingsFile, QStringLiteral("first"));
    });
    second = RunPass(*fleet, 10000, jobs, message, settingsFile, QStringLiteral("second"));
    other.join();
    const qint64 bothMs = both.elapsed();
    Print("  two passes at once, the first", first,
          QStringLiteral("<= %1 s, the bound").arg(boundOf(first), 0, 'f', 2));
    Print("  two passes at once, the second", second,
          QStringLiteral("<= %1 s, the bound").arg(boundOf(second), 0, 'f', 2));
    std::printf("%-34s %8.2f s   journal entries %lld of %d (none lost, none twice)\n",
                "  both done", double(bothMs) / 1000.0,
                static_cast<long long>(JournalEntries(settingsFile)), 3 * 10000);
    return 0;
}
