// Drawn frames of the 8-row emulator: boards of 128 and 248 dots, one row and ten rows,
// scrolling and every appearance effect at the fastest speed and without auto-pause, so every
// frame moves every row. The frame budget is 20 ms; the aim is under 200 us for ten rows.
// Also the peak memory of `ornivel-cli emulate` writing 5000 frames of a 1024-dot board (the aim:
// under 50 MB), measured from the finished child process.

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator/CapturedMessage.h"
#include "emulator/EmulatorRun8.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

using namespace ornivel;

namespace {

const char* const kEffectTags[] = {"",     "<d0>", "<d1>", "<d2>", "<d3>", "<d4>",
                                   "<d5>", "<d6>", "<d7>", "<d8>", "<d9>", "<d10>"};

// Args: board width in dots, rows, effect (0 scrolling, 1 + n for <dn>).
void BM_DrawnFrames(benchmark::State& state) {
    const int widthDots = int(state.range(0));
    const int rows = int(state.range(1));
    const QString effect = QString::fromLatin1(kEffectTags[state.range(2)]);
    QString text;
    for (int line = 0; line < 2 * rows; ++line)
        text += QStringLiteral("<V1><P0>") + effect +
                QStringLiteral("Табло %1: The quick brown fox 0123456789\n").arg(line);
    const int type = rows == 1 && effect.isEmpty() ? kRunningString : kTextScreen;
    const QDateTime now(QDate(2024, 12, 29), QTime(9, 5));
    EmulatorRun8 run(LoadMessage(ParseTaggedText(text), type), widthDots, type, rows,
                     [now] { return now; });
    run.Start();
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(run.Frame());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 dots, %2 rows, %3")
                       .arg(widthDots)
                       .arg(rows)
                       .arg(effect.isEmpty() ? QStringLiteral("scroll") : effect)
                       .toStdString());
}

void Boards(benchmark::internal::Benchmark* b) {
    for (const int width : {128, 248})
        for (const int rows : {1, 10})
            for (int effect = 0; effect < 12; ++effect)
                b->Args({width, rows, effect});
}

// Args: board height. Runs the command with every frame written to /dev/null and reports its
// peak resident memory (MB) and the bytes it wrote.
void BM_EmulateCommandPeakMemory(benchmark::State& state) {
    const std::string height = std::to_string(state.range(0));
    long peakKb = 0;
    for ([[maybe_unused]] auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(ORNIVEL_CLI_PATH, ORNIVEL_CLI_PATH, "emulate", "--height", height.c_str(),
                  "--width", "1024", "--frames", "5000", "--every", "1", "--at",
                  "2026-03-01T09:05:00", "--text", "<V1>Табло: The quick brown fox 0123456789",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("ornivel-cli emulate failed");
            return;
        }
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["peak_rss_mb"] = double(peakKb) / 1024.0;
    state.SetLabel(height + " dots high, 1024 dots wide, 5000 frames");
}

} // namespace

BENCHMARK(BM_EmulateCommandPeakMemory)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawnFrames)->Apply(Boards)->Unit(benchmark::kMicrosecond);
