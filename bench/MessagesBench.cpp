// Encoding a message into the board's byte form: a 1000-character message with 50 effects.

#include <benchmark/benchmark.h>

#include "messages/BoardText.h"

using namespace ornivel;

namespace {

Message SampleMessage() {
    const QString text = QStringLiteral("Добро пожаловать! Welcome to the line 0123456789. ");
    Message m;
    for (int i = 0; m.size() < 1000; ++i) {
        // Multiples of 19 from 0 to 931 give exactly 50 effects; index 0 is taken by one, so the
        // multiples of 97 from 97 to 970 leave ten paragraph breaks.
        if (i % 19 == 0 && i / 19 < 50)
            m.push_back(MessageChar::Effect(std::uint8_t(177 + i % 6)));
        else if (i % 97 == 0)
            m.push_back(MessageChar::Plain(kParagraphBreak));
        else
            m.push_back(MessageChar::Plain(text[i % text.size()].unicode()));
    }
    return m;
}

void BM_EncodeBoardBody(benchmark::State& state) {
    const Message m = SampleMessage();
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(EncodeBoardBody(m, kTextScreen));
    // Each iteration counts 1000 items, effects and breaks included, so the rate is per message
    // element, not per encoded byte.
    state.SetItemsProcessed(state.iterations() * qint64(m.size()));
}
BENCHMARK(BM_EncodeBoardBody);

} // namespace
