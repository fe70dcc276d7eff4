// Frames of the 16-row emulator engine: scrolling, each appearance effect and two-line mode on
// boards 128 and 1024 dots wide. One iteration is one pass of the 15 ms frame loop; a pass
// should cost well under 1% of the frame (150 us) on a 128-dot board.

#include <QDateTime>
#include <QString>

#include <benchmark/benchmark.h>

#include "emulator/GlyphFonts.h"
#include "emulator/StringEmu16Engine.h"
#include "messages/TaggedText.h"

using namespace ornivel;

namespace {

// Dense glyphs (every dot lit) so no work is skipped.
const GlyphFonts& Fonts() {
    static const GlyphFonts fonts = [] {
        GlyphFonts f;
        f.SetTable(FontFile::Font16x16, std::vector<std::uint8_t>(8192, 0xFF));
        f.SetTable(FontFile::Font12x16, std::vector<std::uint8_t>(8192, 0xFF));
        f.SetTable(FontFile::Fonts3, std::vector<std::uint8_t>(8448, 0xFF));
        f.SetTable(FontFile::Font8x8, std::vector<std::uint8_t>(2048, 0xFF));
        return f;
    }();
    return fonts;
}

const QString kText = QStringLiteral("Проверка исправности табло 0123456789 ");

void RunFrames(benchmark::State& state, const QString& tagged) {
    StringEmu16Engine engine(Fonts(), int(state.range(0)),
                             [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 5)); });
    engine.Activate(ParseTaggedText(tagged));
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(engine.RunFrame());
    state.SetItemsProcessed(state.iterations());
}

void BM_Scroll(benchmark::State& state) {
    RunFrames(state, kText.repeated(4));
}
BENCHMARK(BM_Scroll)->Arg(128)->Arg(1024);

// range(1): the effect code; lines of text follow one another without pauses.
void BM_Effect(benchmark::State& state) {
    const QString tag = QStringLiteral("<#%1>").arg(state.range(1), 2, 16, QLatin1Char('0'));
    RunFrames(state, (tag + kText).repeated(8));
}
BENCHMARK(BM_Effect)->ArgsProduct({{128, 1024}, benchmark::CreateDenseRange(104, 125, 1)});

void BM_TwoLine(benchmark::State& state) {
    RunFrames(state, QStringLiteral("<S1>") + kText.repeated(2) + QStringLiteral("<S2><d1>") +
                         kText.repeated(2));
}
BENCHMARK(BM_TwoLine)->Arg(128)->Arg(1024);

} // namespace
