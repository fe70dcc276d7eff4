// A 1000-byte text frame to the simulated board over TCP loopback, measured until the board has
// taken the whole frame, against the time the same bytes need on a 9600-baud line (10 bits a
// byte: start, 8 data bits, stop).

#include "SimulatedBoardThread.h"

#include "link/Cport.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace ornivel;

namespace {

constexpr int kFrameBytes = 1000;
constexpr double kWireBitsPerByte = 10;
constexpr double kBaud = 9600;

// 996 characters and the 4 framing bytes: 1000 bytes, none of them doubled.
Message ThousandByteMessage() {
    const QString text = QStringLiteral("Добро пожаловать! Welcome 0123456789. ");
    Message m;
    for (int i = 0; m.size() < kFrameBytes - 4; ++i)
        m.push_back(MessageChar::Plain(text[i % text.size()].unicode()));
    return m;
}

void PointAt(th& channel, const SimulatedBoardThread& board) {
    channel.Settings().isUseComPort = false;
    channel.Settings().TCPIP = QStringLiteral("127.0.0.1");
    channel.Settings().TCPPort = board.Port();
}

void Report(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    const double msPerFrame =
        std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations());
    const double wireMs = kFrameBytes * kWireBitsPerByte / kBaud * 1000;
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["wire_ms_9600"] = wireMs;
    state.counters["times_faster_than_9600"] = wireMs / msPerFrame;
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// The connection stays open: the cost of the frame itself.
void BM_TextFrameOverTcp(benchmark::State& state) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    th channel(1, QString());
    PointAt(channel, board);
    if (!channel.OpenPort()) {
        state.SkipWithError("cannot connect to the simulated board");
        return;
    }
    const Message m = ThousandByteMessage();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SendText(channel, m, 1, kTextScreen);
        if (board.WaitForLine(QStringLiteral("text")).isEmpty()) {
            state.SkipWithError("the board did not take the frame");
            return;
        }
    }
    Report(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_TextFrameOverTcp)->Unit(benchmark::kMillisecond)->UseRealTime();

// One request as the dispatcher makes it: connect, send, close.
void BM_TextFrameWithConnect(benchmark::State& state) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    th channel(1, QString());
    PointAt(channel, board);
    const Message m = ThousandByteMessage();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!channel.OpenPort()) {
            state.SkipWithError("cannot connect to the simulated board");
            return;
        }
        SendText(channel, m, 1, kTextScreen);
        channel.ClosePort();
        if (board.WaitForLine(QStringLiteral("text")).isEmpty()) {
            state.SkipWithError("the board did not take the frame");
            return;
        }
    }
    Report(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_TextFrameWithConnect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
