// Message documents: writing and reading RTF of a 10 000-character message with 500 effects,
// reading the same message as LibreOffice saves it (every character a \u), reading groups nested
// 1 000 to 100 000 deep (time per level stays flat), and reading a 50 MB document.

#include <benchmark/benchmark.h>

#include "messages/RtfReader.h"
#include "messages/RtfWriter.h"

using namespace ornivel;

namespace {

Message SampleMessage() {
    const QString text = QStringLiteral("Добро пожаловать! Welcome to the line 0123456789. ");
    Message m;
    for (int i = 0; m.size() < 10'000; ++i) {
        if (i % 19 == 0 && i / 19 < 500)
            m.push_back(MessageChar::Effect(std::uint8_t(177 + i % 6)));
        else if (i % 97 == 0)
            m.push_back(MessageChar::Plain(kParagraphBreak));
        else
            m.push_back(MessageChar::Plain(text[i % text.size()].unicode()));
    }
    return m;
}

// The sample in the office suite's style: fonts by number, every non-ASCII character as \uN.
QByteArray OfficeStyle(const Message& m) {
    QByteArray out = "{\\rtf1\\ansi{\\fonttbl{\\f5\\fcharset0 HG_EFF;}{\\f6\\fcharset0 Tahoma;}}"
                     "\\pard\\plain{\\f6 ";
    for (const MessageChar& c : m) {
        if (c.IsBreak())
            out += "}\\par\\pard\\plain{\\f6 ";
        else if (c.effect)
            out += "}{\\f5\\u" + QByteArray::number(int(c.ch)) + "\\'3f}{\\f6 ";
        else if (c.ch < 0x80)
            out += char(c.ch);
        else
            out += "\\u" + QByteArray::number(int(c.ch)) + "\\'3f";
    }
    return out + "}}";
}

void BM_WriteRtf(benchmark::State& state) {
    const Message m = SampleMessage();
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(WriteRtf(m));
    state.SetItemsProcessed(state.iterations() * qint64(m.size()));
}

void BM_ReadRtf(benchmark::State& state) {
    const QByteArray rtf = WriteRtf(SampleMessage());
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(ReadRtf(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_ReadOfficeStyleRtf(benchmark::State& state) {
    const QByteArray rtf = OfficeStyle(SampleMessage());
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(ReadRtf(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

// Groups nested state.range(0) deep, each with a font change to save and restore.
void BM_ReadDeepNesting(benchmark::State& state) {
    const int depth = int(state.range(0));
    QByteArray rtf("{\\rtf1{\\fonttbl{\\f1 HG_EFF;}}");
    for (int i = 1; i < depth; ++i)
        rtf += i % 2 ? "{\\f1 " : "{\\f0 ";
    rtf += "x" + QByteArray(depth, '}');
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(ReadRtf(rtf));
    state.SetItemsProcessed(state.iterations() * depth);
}

// 50 MB: a picture of 48 MB in hex, as word processors embed one, and 2 MB of text.
void BM_ReadLargeDocument(benchmark::State& state) {
    QByteArray rtf = "{\\rtf1\\ansi{\\pict\\pngblip " + QByteArray(48 << 20, 'f') + "}";
    const QByteArray text = WriteRtf(SampleMessage());
    while (rtf.size() < (50 << 20))
        rtf += "{" + text.sliced(1);
    rtf += '}';
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(ReadRtf(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

} // namespace

BENCHMARK(BM_WriteRtf);
BENCHMARK(BM_ReadRtf);
BENCHMARK(BM_ReadOfficeStyleRtf);
BENCHMARK(BM_ReadDeepNesting)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_ReadLargeDocument)->Unit(benchmark::kMillisecond);
