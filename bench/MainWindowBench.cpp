// The main window with a long board list: prints, for each list length side by side, the time
// from the start of its construction (the moment the splash is gone) to the window shown on
// screen and the share of that spent in the constructor; then, for the longest list, the time
// the board table's search takes per keystroke, repainted. Not a Google Benchmark: one start-up
// is the figure of interest, repeated a few times for the spread. Run it on a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_mainwindow --boards 100,10000 --runs 5
// Goals: the longest list shown in at most twice the time of 100 boards; at most 50 ms a
// keystroke.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowDialogs.h"
#include "registry/BoardList.h"
#include "registry/SerialPortList.h"

using namespace ornivel;

namespace {

class NoPorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return {}; }
};

// A settings file holding `boards` boards as the add command writes them.
void WriteProfile(const QString& path, int boards) {
    IniDocument doc = IniDocument::Parse({});
    for (int i = 1; i <= boards; ++i) {
        BoardFields f = BoardFields::AddDefaults();
        f.Name = QStringLiteral("Табло %1").arg(i);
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
    MainFormDialogs dialogs;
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {"boards", "Boards in the settings file, one run per count.", "N,N...", "100,10000"});
    parser.addOption({"runs", "Start-ups to time.", "N", "5"});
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
    return 0;
}
