// Opens the emulator windows on the current display one after another (16 rows and 8 rows, at
// zoom 1, 4 and 8), lets each run for a while and prints, for each, how evenly the frame timer
// ticks, how much CPU the process and the X server used, and the resident memory before and
// after the first window opened. Not a Google Benchmark: the figures of interest are wall-clock
// pacing and CPU shares. Run it under Xvfb for comparable numbers, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_ledview --width 128 --seconds 5
// ORNIVEL_LED_VIEW=gl or =raster forces the way the LEDs are drawn.
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

#include "ProcessUsage.h"
#include "emulator/ui/Emulator16Window.h"
#include "emulator/ui/Emulator8Window.h"
#include "emulator/ui/EmulatorPanel.h"
#include "emulator/ui/LedMatrixView.h"
#include "messages/BoardText.h"

using namespace ornivel;

namespace {

// One window to measure. rows chooses both the window class and the nominal frame time printed
// beside the result; zoom is the requested LED size, counted from 1.
struct Config {
    int rows;
    int zoom;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the windows are opened one after another
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("rows"), QStringLiteral("Only 8 or only 16 rows (default both)."),
         QStringLiteral("n")},
        {QStringLiteral("zoom"), QStringLiteral("Only this LED size 1..8 (default 1, 4 and 8)."),
         QStringLiteral("z")},
        {QStringLiteral("width"), QStringLiteral("Board width in dots (default 128)."),
         QStringLiteral("dots"), QStringLiteral("128")},
        {QStringLiteral("seconds"), QStringLiteral("Measured time per window (default 5)."),
         QStringLiteral("s"), QStringLiteral("5")},
        {QStringLiteral("screenshot"),
         QStringLiteral("Save the first window as a PNG at the end of its run."),
         QStringLiteral("file")},
    });
    parser.process(app);
    const int width = parser.value(QStringLiteral("width")).toInt();
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    std::vector<Config> configs;
    // Without options this gives six configurations, all the 16-row ones first; --rows 8 --zoom 4
    // leaves a single one. The order matters, because the first window opened also gives the
    // memory figure and the screenshot.
    for (const int rows : {16, 8}) {
        if (parser.isSet(QStringLiteral("rows")) &&
            parser.value(QStringLiteral("rows")).toInt() != rows)
            continue;
        for (const int zoom : {1, 4, 8}) {
            if (parser.isSet(QStringLiteral("zoom")) &&
                parser.value(QStringLiteral("zoom")).toInt() != zoom)
                continue;
            configs.push_back({rows, zoom});
        }
    }
    if (configs.empty()) {
        std::fprintf(stderr, "nothing to measure\n");
        return 2;
    }
    const Message message = MessageFromPlainText(
        QStringLiteral("Ornivel: бегущая строка, кадр за кадром. 0123456789 "));
    const long xServer = XServerPid();
    const double rssStart = RssMb();
    // Done between the two memory readings, so that what the probe loads is shown on its own and
    // not charged to the first window.
    LedMatrixView::ChosenRenderer(); // the one-time probe of the OpenGL renderer
    const double rssBefore = RssMb();
    std::printf("LED view: %s%s%s; X server pid %ld\n",
                LedMatrixView::ChosenRenderer() == LedMatrixView::Renderer::OpenGl ? "OpenGL"
                                                                                   : "raster",
                LedMatrixView::OpenGlRendererName().isEmpty() ? "" : ", OpenGL renderer ",
                qPrintable(LedMatrixView::OpenGlRendererName()), xServer);
    std::printf("resident memory before any window: %.1f MB; after the renderer probe %.1f MB\n",
                rssStart, rssBefore);

    std::size_t next = 0;
    int exitCode = 0;
    // Each call opens one window, arms two timers and returns to the event loop. The later timer
    // closes the window and schedules the next call, so measured spans never overlap. next,
    // exitCode and runNext itself are captured by reference, which holds because main stays in
    // app.exec() while the timers fire.
    std::function<void()> runNext = [&] {
        if (next == configs.size()) {
            std::printf("resident memory after every window closed: %.1f MB\n", RssMb());
            app.exit(exitCode);
            return;
        }
        const Config c = configs[next++];
        // The two Open calls return different pointer types; the cast gives the conditional a
        // common one.
        EmulatorWindow* window =
            c.rows == 16
                ? static_cast<EmulatorWindow*>(Emulator16Window::Open(nullptr, width, message))
                : Emulator8Window::Open(nullptr, kRunningString, 1, width, message);
        if (!window) {
            std::fprintf(stderr, "the emulator window could not be opened\n");
            app.exit(1);
            return;
        }
        // Index 0 is zoom 1, so zoom 4 selects index 3. The size is set before the start button is
        // clicked, so the run begins with it.
        window->findChild<QComboBox*>()->setCurrentIndex(c.zoom - 1);
        window->findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        const bool first = next == 1;

        // State shared by the tick handler and both timers of one window. It is held by shared_ptr
        // because runNext has returned by the time they run. A lastTick of 0 means no tick has
        // come yet.
        struct Run {
            std::vector<double> intervalsMs;
            long long lastTick = 0;
            long long frames = 0;
            bool measuring = false;
            double cpuStart = 0;
            double xStart = 0;
            long long wallStart = 0;
            long long paintsStart = 0;
        };
        auto run = std::make_shared<Run>();
        QObject::connect(window, &EmulatorWindow::Ticked, window, [run](int due, bool) {
            const long long now = SteadyNowNs();
            // lastTick is kept up to date while settling too, so the first measured interval
            // starts at the last settling tick: ticks at 990 and 1010 ms give 20 ms. A tick with
            // due 2 adds one interval but two engine frames.
            if (run->measuring && run->lastTick != 0) {
                run->intervalsMs.push_back(double(now - run->lastTick) / 1e6);
                run->frames += due;
            }
            run->lastTick = now;
        });
        // One second to settle, then the measured span.
        QTimer::singleShot(1000, Qt::PreciseTimer, window, [=] {
            if (first)
                std::printf("resident memory with the first window open: %.1f MB (+%.1f MB)\n",
                            RssMb(), RssMb() - rssBefore);
            // The start readings come after the memory line is printed, which keeps that output
            // out of the measured CPU time.
            run->measuring = true;
            run->cpuStart = CpuSeconds();
            run->xStart = ProcessCpuSeconds(xServer);
            run->wallStart = SteadyNowNs();
            run->paintsStart = window->View()->Paints();
        });
        // Counted from the opening, like the settling timer: 5 seconds fires at about 6000 ms.
        // Figures are divided by the span really elapsed, not by the requested one.
        QTimer::singleShot(
            1000 + int(seconds * 1000), Qt::PreciseTimer, window, [=, &exitCode, &runNext] {
                // All differences are taken before the screenshot and the printing, whose cost
                // would otherwise count as the window's.
                const double cpu = CpuSeconds() - run->cpuStart;
                const double xCpu = ProcessCpuSeconds(xServer) - run->xStart;
                const double span = double(SteadyNowNs() - run->wallStart) / 1e9;
                const long long paints = window->View()->Paints() - run->paintsStart;
                if (first && !screenshot.isEmpty())
                    window->grab().save(screenshot);
                std::printf("\n%d rows, %d dots, zoom %d (in force %d), window %dx%d, %.1f s\n",
                            c.rows, width, c.zoom, window->Zoom(), window->width(),
                            window->height(), span);
                // A window without intervals makes the final exit code 1, but the remaining
                // configurations are still measured.
                if (run->intervalsMs.empty()) {
                    std::printf("  no frame ticks\n");
                    exitCode = 1;
                } else {
                    const std::vector<double>& t = run->intervalsMs;
                    std::printf("  ticks %zu, engine frames %lld, repaints %lld\n", t.size(),
                                run->frames, paints);
                    std::printf("  tick interval ms: median %.3f, p5 %.3f, p95 %.3f, min %.3f, "
                                "max %.3f\n",
                                Percentile(t, 0.5), Percentile(t, 0.05), Percentile(t, 0.95),
                                Percentile(t, 0.0), Percentile(t, 1.0));
                    // Sums due rather than counting ticks, so merged ticks do not lower the rate:
                    // 250 frames in 5 s print 50.00.
                    std::printf("  engine frames per second %.2f (nominal %.2f)\n",
                                double(run->frames) / span,
                                1000.0 / (c.rows == 16 ? StringEmu16Engine::kFrameMilliseconds
                                                       : EmulatorRun8::kFrameMilliseconds));
                }
                // CPU seconds over wall seconds: 0.25 s in a 5 s span is 5.0%. Several busy
                // threads can bring the process above 100%.
                std::printf("  CPU of one core: process %.1f%%, X server %.1f%%, together %.1f%%\n",
                            100.0 * cpu / span, 100.0 * xCpu / span, 100.0 * (cpu + xCpu) / span);
                window->close();
                // The pause lets the close be processed before the next window opens. The timer's
                // copy of runNext still advances the same next.
                QTimer::singleShot(200, runNext);
            });
    };
    // Started from the event loop, because app.exit() has no effect before exec() is running.
    QTimer::singleShot(0, runNext);
    return app.exec();
}
