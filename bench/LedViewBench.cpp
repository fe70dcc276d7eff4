// Opens an emulator window on the current display, lets it run for a while and prints how
// evenly the frame timer ticks and how much CPU the process used. Not a Google Benchmark: the
// figure of interest is wall-clock pacing. Run it under Xvfb for comparable numbers, e.g.
//   xvfb-run -a bench_ledview --rows 16 --width 128 --zoom 4 --seconds 10
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTimer>

#include "emulator/EmulatorPanel.h"
#include "emulator/Emulatorfrm.h"
#include "emulator/LedMatrixView.h"
#include "emulator/Stringemu16.h"
#include "messages/BoardText.h"

using namespace ornivel;
using namespace ornivel::emulator;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Percentile(std::vector<double> sorted, double p) {
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::size_t(std::lround(p * double(sorted.size() - 1)))];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("rows"), QStringLiteral("8 or 16 (default 16)."), QStringLiteral("n"),
         QStringLiteral("16")},
        {QStringLiteral("width"), QStringLiteral("Board width in dots (default 128)."),
         QStringLiteral("dots"), QStringLiteral("128")},
        {QStringLiteral("zoom"), QStringLiteral("LED size 1..8 (default 4)."), QStringLiteral("z"),
         QStringLiteral("4")},
        {QStringLiteral("seconds"), QStringLiteral("Measured time (default 10)."),
         QStringLiteral("s"), QStringLiteral("10")},
        {QStringLiteral("screenshot"), QStringLiteral("Save the window as a PNG at the end."),
         QStringLiteral("file")},
    });
    parser.process(app);
    const bool rows16 = parser.value(QStringLiteral("rows")) != QStringLiteral("8");
    const int width = parser.value(QStringLiteral("width")).toInt();
    const int zoom = std::clamp(parser.value(QStringLiteral("zoom")).toInt(), 1, 8);
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const Message message = MessageFromPlainText(
        QStringLiteral("Ornivel: бегущая строка, кадр за кадром. 0123456789 "));

    EmulatorWindow* window =
        rows16 ? static_cast<EmulatorWindow*>(TSTRING_EMU16::Open(nullptr, width, message))
               : TEmulatorForm::Open(nullptr, kRunningString, 1, width, message);
    if (!window) {
        std::fprintf(stderr, "the emulator window could not be opened\n");
        return 1;
    }
    window->findChild<QComboBox*>()->setCurrentIndex(zoom - 1);
    window->findChild<QPushButton*>(QStringLiteral("Button1"))->click();

    // One second to settle, then the measured span.
    std::vector<double> intervalsMs;
    long long lastTick = 0;
    long long frames = 0;
    bool measuring = false;
    double cpuStart = 0;
    long long wallStart = 0;
    long long paintsStart = 0;
    QObject::connect(window, &EmulatorWindow::Ticked, [&](int due, bool) {
        const long long now = SteadyNowNs();
        if (measuring && lastTick != 0) {
            intervalsMs.push_back(double(now - lastTick) / 1e6);
            frames += due;
        }
        lastTick = now;
    });
    QTimer::singleShot(1000, Qt::PreciseTimer, [&] {
        measuring = true;
        cpuStart = CpuSeconds();
        wallStart = SteadyNowNs();
        paintsStart = window->View()->Paints();
    });
    QTimer::singleShot(1000 + int(seconds * 1000), Qt::PreciseTimer, [&] {
        const double cpu = CpuSeconds() - cpuStart;
        // Single-shot timers are coarse; the span is what the clock says.
        const double span = double(SteadyNowNs() - wallStart) / 1e9;
        const long long paints = window->View()->Paints() - paintsStart;
        if (parser.isSet(QStringLiteral("screenshot")))
            window->grab().save(parser.value(QStringLiteral("screenshot")));
        if (intervalsMs.empty()) {
            std::fprintf(stderr, "no frame ticks\n");
            app.exit(1);
            return;
        }
        std::printf("window %d rows, %d dots, zoom %d, %.1f s\n", rows16 ? 16 : 8, width, zoom,
                    span);
        std::printf("ticks %zu, engine frames %lld, repaints %lld\n", intervalsMs.size(), frames,
                    paints);
        std::printf("tick interval ms: median %.3f, p5 %.3f, p95 %.3f, min %.3f, max %.3f\n",
                    Percentile(intervalsMs, 0.5), Percentile(intervalsMs, 0.05),
                    Percentile(intervalsMs, 0.95), Percentile(intervalsMs, 0.0),
                    Percentile(intervalsMs, 1.0));
        std::printf("engine frames per second %.2f (nominal %.2f)\n", double(frames) / span,
                    1000.0 / (rows16 ? TSTRING_EMU16::kFrameMilliseconds
                                     : EmulatorRun8::kFrameMilliseconds));
        std::printf("CPU %.1f%% of one core\n", 100.0 * cpu / span);
        window->close();
        app.quit();
    });
    return app.exec();
}
