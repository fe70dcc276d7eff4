// Drawn frames of the 8-row emulator: boards of 128 and 248 dots, one row and ten rows,
// scrolling and every appearance effect at the fastest speed and without auto-pause, so every
// frame moves every row. The frame budget is 20 ms; the aim is under 200 us for ten rows.

#include <benchmark/benchmark.h>

#include <QString>

#include "emulator/CapturedMessage.h"
#include "emulator/EmulatorRun8.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

using namespace ornivel;
using namespace ornivel::emulator;

namespace {

const char* const kEffectTags[] = {"",     "<d0>", "<d1>", "<d2>", "<d3>", "<d4>",
                                   "<d5>", "<d6>", "<d7>", "<d8>", "<d9>", "<d10>"};

// Args: board width in bytes, rows, effect (0 scrolling, 1 + n for <dn>).
void BM_DrawnFrames(benchmark::State& state) {
    const int widthBytes = int(state.range(0));
    const int rows = int(state.range(1));
    const QString effect = QString::fromLatin1(kEffectTags[state.range(2)]);
    QString text;
    for (int line = 0; line < 2 * rows; ++line)
        text += QStringLiteral("<V1><P0>") + effect +
                QStringLiteral("Табло %1: The quick brown fox 0123456789\n").arg(line);
    const int type = rows == 1 && effect.isEmpty() ? kRunningString : kTextScreen;
    const QDateTime now(QDate(2024, 12, 29), QTime(9, 5));
    EmulatorRun8 run(LoadMessage(ParseTaggedText(text), type), widthBytes, type, rows,
                     [now] { return now; });
    run.Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Frame());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 dots, %2 rows, %3")
                       .arg(8 * widthBytes)
                       .arg(rows)
                       .arg(effect.isEmpty() ? QStringLiteral("scroll") : effect)
                       .toStdString());
}

void Boards(benchmark::internal::Benchmark* b) {
    for (const int width : {16, 31})
        for (const int rows : {1, 10})
            for (int effect = 0; effect < 12; ++effect)
                b->Args({width, rows, effect});
}

} // namespace

BENCHMARK(BM_DrawnFrames)->Apply(Boards)->Unit(benchmark::kMicrosecond);
