// The preview strip under the editor, on the current display: what typing into a long message
// costs the UI thread up to the preview's new first frame, beside what the keystroke itself
// costs the editor; the CPU the process and the X server use while the preview plays a 16 x 128
// running string at the window's size, and while it is hidden, paused or behind another
// document (engine steps and repaints counted); and the resident memory one preview adds.
// Prints each figure beside its goal. Not a Google Benchmark; run it under Xvfb, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_preview --seconds 10
// ORNIVEL_LED_VIEW=gl or =raster forces the way the LEDs are drawn.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <vector>

#include "ProcessUsage.h"
#include "emulator/ui/EmulatorPanel.h"
#include "emulator/ui/LedMatrixView.h"
#include "emulator/ui/MessagePreview.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "messages/ui/DocumentWindow.h"
#include "messages/ui/MessageEdit.h"

using namespace ornivel;

namespace {

constexpr BoardKind kBoard{kHeight16, kRunningString, 1, 128};

// A message of `characters` characters: words, digits and an effect code every 100 characters.
Message LongMessage(int characters) {
    QString tagged;
    int length = 0;
    while (length < characters) {
        if (length % 100 == 0) {
            tagged += QStringLiteral("<V1>");
            ++length;
            continue;
        }
        const QString word = QStringLiteral("Слово%1 ").arg(length % 10);
        tagged += word.left(characters - length);
        length += int(std::min<qsizetype>(word.size(), characters - length));
    }
    return ParseTaggedText(tagged);
}

double Ms(qint64 ns) {
    return double(ns) / 1e6;
}

struct Timings {
    std::vector<double> keystroke; // the editor's own cost of a keystroke, ms
    std::vector<double> restart;   // the restart up to the first frame on screen, ms
    std::vector<double> latency;   // wall time from the keystroke to the first frame, ms
};

// The time one restart takes for a message of that length, the text read from the editor.
std::vector<double> Restarts(DocumentWindow& window, int times) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.RestartPreview();
        window.Preview()->View()->repaint();
        ms.push_back(Ms(clock.nsecsElapsed()));
    }
    return ms;
}

// Types `keys` characters into the window, one at a time: the keystroke's own cost, the wall
// time until the preview painted its new first frame (the pause after typing included), and the
// UI thread's time for that restart (the same restart run again at once, then painted).
Timings Type(DocumentWindow& window, int keys) {
    Timings t;
    MessagePreview& preview = *window.Preview();
    LedMatrixView& view = *preview.View();
    window.Editor()->setFocus();
    window.Editor()->moveCursor(QTextCursor::End);
    for (int i = 0; i < keys; ++i) {
        const int plays = preview.Plays();
        QElapsedTimer clock;
        clock.start();
        long long paintedAt = 0;
        const QMetaObject::Connection spy = QObject::connect(&view, &LedMatrixView::Painted, [&] {
            if (paintedAt == 0 && preview.Plays() != plays)
                paintedAt = clock.nsecsElapsed();
        });
        QTest::keyClick(window.Editor(), Qt::Key(Qt::Key_A + i % 26));
        t.keystroke.push_back(Ms(clock.nsecsElapsed()));
        while (paintedAt == 0 && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(spy);
        t.latency.push_back(Ms(paintedAt));
        t.restart.push_back(Restarts(window, 1).front());
        QTest::qWait(20);
    }
    return t;
}

void PrintSpread(const char* what, const std::vector<double>& ms) {
    std::printf("  %-46s median %7.2f ms, p95 %7.2f ms, max %7.2f ms\n", what, Percentile(ms, 0.5),
                Percentile(ms, 0.95), Percentile(ms, 1.0));
}

struct Usage {
    double cpu = 0;  // share of one core, %
    double xCpu = 0; // the X server's
    long long steps = 0;
    long long paints = 0;
};

// Runs the event loop for that long, as the program does between events (QTest::qWait would
// wake up every few milliseconds and be measured too).
void Idle(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

Usage Measure(MessagePreview& preview, long xServer, double seconds) {
    Idle(0.5); // settle
    const double cpu = CpuSeconds();
    const double xCpu = ProcessCpuSeconds(xServer);
    const long long steps = preview.Steps();
    const long long paints = preview.View()->Paints();
    QElapsedTimer wall;
    wall.start();
    Idle(seconds);
    const double span = double(wall.nsecsElapsed()) / 1e9;
    return {100 * (CpuSeconds() - cpu) / span, 100 * (ProcessCpuSeconds(xServer) - xCpu) / span,
            preview.Steps() - steps, preview.View()->Paints() - paints};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("seconds"), QStringLiteral("Each CPU measurement's span (default 10)."),
         QStringLiteral("s"), QStringLiteral("10")},
        {QStringLiteral("keys"), QStringLiteral("Keystrokes typed (default 40)."),
         QStringLiteral("n"), QStringLiteral("40")},
        {QStringLiteral("screenshot"), QStringLiteral("Save the document area as a PNG."),
         QStringLiteral("file")},
    });
    parser.process(app);
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const int keys = parser.value(QStringLiteral("keys")).toInt();
    const long xServer = XServerPid();
    LedMatrixView::ChosenRenderer();
    std::printf("LED view: %s; X server pid %ld\n",
                LedMatrixView::ChosenRenderer() == LedMatrixView::Renderer::OpenGl ? "OpenGL"
                                                                                   : "raster",
                xServer);

    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    const auto host = [&area](DocumentWindow* window) {
        QMdiSubWindow* sub = area.addSubWindow(window, DocumentWindow::SubWindowFlags());
        window->SetBoardOfTab([] { return kBoard; });
        sub->show();
        return sub;
    };
    // One window with the preview off first: what turning it on adds is the preview's memory.
    auto* window = new DocumentWindow(QStringLiteral("ID1"));
    window->SetPreviewShown(false);
    QMdiSubWindow* sub = host(window);
    sub->move(0, 0);
    window->SetText(LongMessage(2000));
    Idle(1);
    const double rssOff = RssMb();
    window->SetPreviewShown(true);
    Idle(2);
    const double rssOn = RssMb();
    // A strip of its own beside it, from nothing to playing: the widgets count too.
    const double rssBare = RssMb();
    auto* strip = new MessagePreview;
    QMdiSubWindow* stripSub = area.addSubWindow(strip);
    stripSub->setGeometry(0, 300, 520, 120);
    stripSub->show();
    strip->Play(ChoosePreview(kBoard, false), LongMessage(2000), 0);
    Idle(2);
    const double rssStrip = RssMb();
    delete stripSub;
    std::printf("window %dx%d, LEDs %dx%d, %s\n", sub->width(), sub->height(),
                window->Preview()->View()->width(), window->Preview()->View()->height(),
                qPrintable(window->Preview()->Text()));

    std::printf("\nTyping into a %d-character message (%d keystrokes):\n",
                int(window->Text().size()), keys);
    const Timings typed = Type(*window, keys);
    PrintSpread("keystroke, the editor's own cost", typed.keystroke);
    PrintSpread("restart to the new first frame (UI thread)", typed.restart);
    std::vector<double> both;
    for (std::size_t i = 0; i < typed.keystroke.size(); ++i)
        both.push_back(typed.keystroke[i] + typed.restart[i]);
    PrintSpread("keystroke + restart (UI thread)", both);
    PrintSpread("keystroke to first frame on screen (wall)", typed.latency);
    window->SetText(LongMessage(16384));
    QTest::qWait(500);
    const std::vector<double> huge = Restarts(*window, 10);
    PrintSpread("restart of a 16,384-character message", huge);
    window->SetText(LongMessage(2000));
    window->RestartPreview();

    if (parser.isSet(QStringLiteral("screenshot"))) {
        QTest::qWait(1500);
        area.grab().save(parser.value(QStringLiteral("screenshot")));
    }

    MessagePreview& preview = *window->Preview();
    std::printf("\nCPU over %.0f s each (share of one core):\n", seconds);
    const Usage playing = Measure(preview, xServer, seconds);
    sub->hide();
    const Usage hidden = Measure(preview, xServer, seconds);
    sub->show();
    preview.SetPaused(true);
    const Usage paused = Measure(preview, xServer, seconds);
    preview.SetPaused(false);
    auto* other = new DocumentWindow(QStringLiteral("ID1"));
    other->SetPreviewShown(false);
    QMdiSubWindow* cover = host(other);
    cover->setGeometry(sub->geometry().adjusted(-5, -5, 5, 5));
    area.setActiveSubWindow(cover);
    const Usage behind = Measure(preview, xServer, seconds);
    const auto row = [](const char* what, const Usage& u) {
        std::printf("  %-22s process %5.2f%%, X server %5.2f%%, together %5.2f%%; engine steps "
                    "%lld, repaints %lld\n",
                    what, u.cpu, u.xCpu, u.cpu + u.xCpu, u.steps, u.paints);
    };
    row("playing", playing);
    row("hidden", hidden);
    row("paused", paused);
    row("behind another window", behind);

    std::printf("\nFigures beside their goals:\n");
    std::printf("  keystroke to new first frame, UI thread: p95 %.2f ms (goal <= 16 ms); the "
                "keystroke alone p95 %.2f ms\n",
                Percentile(both, 0.95), Percentile(typed.keystroke, 0.95));
    std::printf("  keystroke to first frame on screen: max %.1f ms (goal <= 100 ms)\n",
                Percentile(typed.latency, 1.0));
    std::printf("  playing 16x128: %.2f%% of a core, process + X server (goal <= 3%%)\n",
                playing.cpu + playing.xCpu);
    std::printf("  hidden / paused / behind: %lld / %lld / %lld engine steps, %lld / %lld / %lld "
                "repaints (goal 0)\n",
                hidden.steps, paused.steps, behind.steps, hidden.paints, paused.paints,
                behind.paints);
    std::printf("  resident memory added by one preview: %.1f MB turned on in a window, %.1f MB "
                "for a whole strip of its own (goal <= 5 MB)\n",
                rssOn - rssOff, rssStrip - rssBare);
    return 0;
}
