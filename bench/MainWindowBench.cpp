// The main window with a long board list: prints, for each list length side by side, the time
// from the start of its construction (the moment the splash is gone) to the window shown on
// screen and the share of that spent in the constructor; then, for the longest list, the time
// the board table's search takes per keystroke, repainted; then a check of every board of a
// simulated fleet (10,000 boards, 100 of them dead) started from the board table as the operator
// starts it, the table shown, with the longest the UI thread went without serving a 5 ms timer
// and the pass's time. Not a Google Benchmark: one start-up or pass is the figure of interest,
// repeated a few times for the spread. Run it on a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_mainwindow --boards 100,10000 --runs 5
// Goals: the longest list shown in at most twice the time of 100 boards; at most 50 ms a
// keystroke; no stall of the UI thread longer than 50 ms during the pass.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/BoardTablePanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowDialogs.h"
#include "boardsim/SimulatedFleet.h"
#include "messages/BoardKinds.h"
#include "registry/BoardList.h"
#include "registry/SerialPortList.h"

using namespace ornivel;

namespace {

class NoPorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return {}; }
};

// A settings file holding `boards` boards as the add command writes them, each changed by
// `adjust` when given, and these keys of the link settings.
void WriteProfile(const QString& path, int boards,
                  const std::function<void(int, BoardFields&)>& adjust = {},
                  const QList<std::pair<QString, QString>>& link = {}) {
    IniDocument doc = IniDocument::Parse({});
    for (const auto& [key, value] : link)
        doc.SetValue(QStringLiteral("Param1"), key, value);
    for (int i = 1; i <= boards; ++i) {
        BoardFields f = BoardFields::AddDefaults();
        f.Name = QStringLiteral("Табло %1").arg(i);
        if (adjust)
            adjust(i, f);
        WriteRecord(doc, BoardSection(i), f, BoardKeys());
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(doc.Serialize());
}

struct Times {
    double constructed, shown; // milliseconds from the start of the construction
};

// The main window of the profile in `folder`, with what it is lent for the whole run.
struct Program {
    explicit Program(const QString& folder)
        : dialogs(ports) {
        setup.settingsFile = folder + QStringLiteral("/ornivel.ini");
        setup.documentsFolder = folder + QStringLiteral("/Childs");
        setup.executablePath = folder + QStringLiteral("/ornivel");
        setup.ports = &ports;
        dialogs.Lend(setup);
    }
    NoPorts ports;
    MainWindowDialogs dialogs;
    MainWindowSetup setup;
};

void ShowAndPaint(QWidget& window) {
    window.show();
    while (!window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents(); // the first paint
}

Times StartOnce(const QString& folder) {
    Program program(folder);
    QElapsedTimer clock;
    clock.start();
    MainWindow main(program.setup);
    const double constructed = double(clock.nsecsElapsed()) / 1e6;
    ShowAndPaint(main);
    const double shown = double(clock.nsecsElapsed()) / 1e6;
    main.hide();
    return {constructed, shown};
}

// Milliseconds per keystroke in the board table's search, the table shown and repainted after
// each: a name typed letter by letter, then rubbed out again.
std::vector<double> TimeSearch(const QString& folder) {
    Program program(folder);
    MainWindow main(program.setup);
    ShowAndPaint(main);
    main.findChild<QAction*>(QStringLiteral("BoardTableAction"))->trigger();
    QApplication::processEvents();
    auto* search = main.findChild<QLineEdit*>(QStringLiteral("BoardSearch"));
    const QString typed = QStringLiteral("Табло 4321");
    std::vector<double> times;
    QElapsedTimer clock;
    const auto key = [&](const QString& text) {
        clock.start();
        search->setText(text);
        QApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    };
    for (qsizetype n = 1; n <= typed.size(); ++n)
        key(typed.left(n));
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        key(typed.left(n));
    main.hide();
    return times;
}

// The CPU time the calling thread has used, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct PassFigures {
    double longestGapMs = 0; // between two ticks of a 5 ms timer on the UI thread
    double p99GapMs = 0;
    // The most CPU the UI thread used between two ticks: its own work, where a gap also holds
    // the time the system gave other threads (the pass's, on a machine of few cores).
    double longestBusyMs = 0;
    double passMs = 0; // from the click to the pass's bar gone
    int boards = 0;
    int dead = 0;
};

// A check of every board of a simulated fleet, `dead` of them spread through the list, started
// from the board table with every row selected.
PassFigures TimePass(int boards, int dead) {
    SimulatedFleet::Setup setup;
    setup.boards = boards;
    for (int i = 1; i <= dead; ++i)
        setup.kinds[int(qint64(boards) * i / (dead + 1))] = SimulatedFleet::Kind::Dead;
    SimulatedFleet fleet(setup);
    if (!fleet.Start()) {
        std::fprintf(stderr, "bench_mainwindow: %s\n", qPrintable(fleet.ErrorString()));
        std::exit(1);
    }
    QTemporaryDir dir;
    WriteProfile(dir.filePath(QStringLiteral("ornivel.ini")), boards,
                 [&](int i, BoardFields& f) {
                     f.Mode = kModeTcp;
                     f.IPAdress = fleet.AddressOf(i);
                 },
                 {{QStringLiteral("TCPPort"), QString::number(fleet.Port())}});
    Program program(dir.path());
    MainWindow main(program.setup);
    ShowAndPaint(main);
    main.findChild<QAction*>(QStringLiteral("BoardTableAction"))->trigger();
    QApplication::processEvents();
    main.BoardPanel().Table()->selectAll();
    auto* bar = main.findChild<QProgressBar*>(QStringLiteral("PassBar"));

    std::vector<double> gaps;
    double busiest = 0;
    double cpuAtTick = ThreadCpuMs();
    QElapsedTimer sinceTick;
    QElapsedTimer pass;
    QEventLoop loop;
    bool started = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.push_back(double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.start();
        const double cpu = ThreadCpuMs();
        busiest = std::max(busiest, cpu - cpuAtTick);
        cpuAtTick = cpu;
        started = started || bar->isVisible();
        if (started && bar->isHidden())
            loop.quit();
    });
    sinceTick.start();
    pass.start();
    tick.start();
    main.findChild<QToolButton*>(QStringLiteral("TableCheck"))->click();
    loop.exec();
    PassFigures f;
    f.passMs = double(pass.nsecsElapsed()) / 1e6;
    f.boards = boards;
    f.dead = dead;
    std::sort(gaps.begin(), gaps.end());
    f.longestGapMs = gaps.back();
    f.p99GapMs = gaps[gaps.size() * 99 / 100];
    f.longestBusyMs = busiest;
    main.hide();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {"boards", "Boards in the settings file, one run per count.", "N,N...", "100,10000"});
    parser.addOption({"runs", "Start-ups to time.", "N", "5"});
    parser.addOption({"pass-boards", "Boards of the simulated fleet the check runs over (0: none).",
                      "N", "10000"});
    parser.addOption({"dead", "Of them, boards that never complete a connect.", "N", "100"});
    parser.addOption({"passes", "Checks to time.", "N", "1"});
    parser.process(app);
    std::vector<int> counts;
    for (const QString& n : parser.value("boards").split(u','))
        counts.push_back(std::max(0, n.toInt()));
    const int runs = std::max(1, parser.value("runs").toInt());

    std::printf("main window shown, %d runs each\n", runs);
    std::printf("  %8s  %16s  %22s\n", "boards", "constructed (ms)", "shown (ms, best-worst)");
    QString longest;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (const int boards : counts) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        WriteProfile(dirs.back()->filePath(QStringLiteral("ornivel.ini")), boards);
        std::vector<Times> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(StartOnce(dirs.back()->path()));
        std::sort(times.begin(), times.end(),
                  [](const Times& a, const Times& b) { return a.shown < b.shown; });
        const Times& median = times[times.size() / 2];
        std::printf("  %8d  %16.1f  %8.1f (%.1f-%.1f)\n", boards, median.constructed, median.shown,
                    times.front().shown, times.back().shown);
        if (boards == *std::max_element(counts.begin(), counts.end()))
            longest = dirs.back()->path();
    }
    std::vector<double> keys = TimeSearch(longest);
    std::sort(keys.begin(), keys.end());
    std::printf("board table search over %d rows, %zu keystrokes: median %.1f ms, worst %.1f ms\n",
                *std::max_element(counts.begin(), counts.end()), keys.size(), keys[keys.size() / 2],
                keys.back());

    const int passBoards = std::max(0, parser.value("pass-boards").toInt());
    const int dead = std::clamp(parser.value("dead").toInt(), 0, passBoards);
    for (int i = 0; passBoards > 0 && i < std::max(1, parser.value("passes").toInt()); ++i) {
        const PassFigures f = TimePass(passBoards, dead);
        std::printf("check of %d boards (%d dead) from the board table: pass %.0f ms\n"
                    "  UI thread: longest gap between 5 ms ticks %.1f ms (goal <= 50 ms), 99th "
                    "percentile %.1f ms; most CPU of its own between two ticks %.1f ms\n",
                    f.boards, f.dead, f.passMs, f.longestGapMs, f.p99GapMs, f.longestBusyMs);
    }
    return 0;
}
