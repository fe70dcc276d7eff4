// The main window with a long board list: prints the time from the start of its construction
// (the moment the splash is gone) to the window shown on screen, and the share of that spent in
// the constructor. Not a Google Benchmark: one start-up is the figure of interest, repeated a
// few times for the spread. Run it on a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_mainwindow --boards 1000 --runs 5
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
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

Times StartOnce(const QString& folder) {
    NoPorts ports;
    MainFormDialogs dialogs(ports);
    MainWindowSetup setup;
    setup.settingsFile = folder + QStringLiteral("/ornivel.ini");
    setup.documentsFolder = folder + QStringLiteral("/Childs");
    setup.executablePath = folder + QStringLiteral("/ornivel");
    setup.ports = &ports;
    dialogs.Lend(setup);

    QElapsedTimer clock;
    clock.start();
    MainWindow main(setup);
    const double constructed = double(clock.nsecsElapsed()) / 1e6;
    main.show();
    while (!main.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents(); // the first paint
    const double shown = double(clock.nsecsElapsed()) / 1e6;
    main.hide();
    return {constructed, shown};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"boards", "Boards in the settings file.", "N", "1000"});
    parser.addOption({"runs", "Start-ups to time.", "N", "5"});
    parser.process(app);
    const int boards = std::max(0, parser.value("boards").toInt());
    const int runs = std::max(1, parser.value("runs").toInt());

    QTemporaryDir dir;
    WriteProfile(dir.filePath(QStringLiteral("ornivel.ini")), boards);
    std::vector<Times> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(StartOnce(dir.path()));
    std::sort(times.begin(), times.end(),
              [](const Times& a, const Times& b) { return a.shown < b.shown; });
    std::printf("main window, %d boards, %d runs\n", boards, runs);
    std::printf("  constructed  median %7.1f ms\n", times[times.size() / 2].constructed);
    std::printf("  shown        median %7.1f ms  (best %.1f, worst %.1f)\n",
                times[times.size() / 2].shown, times.front().shown, times.back().shown);
    return 0;
}
