// A 1000-byte text frame to the simulated board, measured until the board has taken the whole
// frame: over TCP loopback with the connection open and with a connection per frame (connect,
// send, close, as one request is served), each against the time the same bytes need on a
// 9600-baud line (10 bits a byte: start, 8 data bits, stop), with the sending thread's CPU time
// per frame; and over a pseudo-terminal, the write system calls the sending thread makes per
// frame, on a direct line and on a radio line (one per stretch between pauses, the pauses
// themselves skipped here).

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "boardsim/SimulatedBoardThread.h"
#include "link/LinkChannel.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"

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

void PointAt(LinkChannel& channel, const SimulatedBoardThread& board,
             SimulatedBoardThread::Mode mode) {
    LinkSettings& s = channel.Settings();
    s.isUseComPort = mode == SimulatedBoardThread::Mode::Pty;
    s.ComPort = board.PtyPath();
    s.TCPIP = QStringLiteral("127.0.0.1");
    s.TCPPort = board.Port();
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// Write system calls this thread has made so far.
qint64 ThreadWriteCalls() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

void Report(benchmark::State& state, std::chrono::steady_clock::duration spent, double cpuMs) {
    const double frames = double(state.iterations());
    const double msPerFrame = std::chrono::duration<double, std::milli>(spent).count() / frames;
    const double wireMs = kFrameBytes * kWireBitsPerByte / kBaud * 1000;
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["wire_ms_9600"] = wireMs;
    state.counters["ratio_to_9600"] = msPerFrame / wireMs;
    state.counters["cpu_ms_per_frame"] = cpuMs / frames;
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// The connection stays open: the cost of the frame itself.
void BM_TextFrameOverTcp(benchmark::State& state) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    LinkChannel channel(1, QString());
    PointAt(channel, board, SimulatedBoardThread::Mode::Tcp);
    if (!channel.OpenPort()) {
        state.SkipWithError("cannot connect to the simulated board");
        return;
    }
    const Message m = ThousandByteMessage();
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for ([[maybe_unused]] auto _ : state) {
        SendText(channel, m, 1, kTextScreen);
        if (channel.ErrorFlag() || board.WaitForLine(QStringLiteral("text")).isEmpty()) {
            state.SkipWithError("the board did not take the frame");
            return;
        }
    }
    Report(state, std::chrono::steady_clock::now() - start, ThreadCpuMs() - cpu);
}
BENCHMARK(BM_TextFrameOverTcp)->Unit(benchmark::kMillisecond)->UseRealTime();

// One request as the dispatcher makes it: connect, send, close.
void BM_TextFrameWithConnect(benchmark::State& state) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    LinkChannel channel(1, QString());
    PointAt(channel, board, SimulatedBoardThread::Mode::Tcp);
    const Message m = ThousandByteMessage();
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for ([[maybe_unused]] auto _ : state) {
        if (!channel.OpenPort()) {
            state.SkipWithError("cannot connect to the simulated board");
            return;
        }
        SendText(channel, m, 1, kTextScreen);
        channel.ClosePort();
        if (channel.ErrorFlag() || board.WaitForLine(QStringLiteral("text")).isEmpty()) {
            state.SkipWithError("the board did not take the frame");
            return;
        }
    }
    Report(state, std::chrono::steady_clock::now() - start, ThreadCpuMs() - cpu);
}
BENCHMARK(BM_TextFrameWithConnect)->Unit(benchmark::kMillisecond)->UseRealTime();

// Over a pseudo-terminal: write system calls per frame (arg 1: a radio line).
void BM_TextFrameOverPty(benchmark::State& state) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Pty);
    LinkChannel channel(1, QString());
    PointAt(channel, board, SimulatedBoardThread::Mode::Pty);
    channel.Settings().isUseRadio = state.range(0) != 0;
    channel.SetPause([](std::chrono::milliseconds) {});
    if (!channel.OpenPort()) {
        state.SkipWithError("cannot open the simulated board's terminal");
        return;
    }
    const Message m = ThousandByteMessage();
    const qint64 writes = ThreadWriteCalls();
    for ([[maybe_unused]] auto _ : state) {
        SendText(channel, m, 1, kTextScreen);
        if (channel.ErrorFlag() || board.WaitForLine(QStringLiteral("text")).isEmpty()) {
            state.SkipWithError("the board did not take the frame");
            return;
        }
    }
    state.counters["writes_per_frame"] =
        double(ThreadWriteCalls() - writes) / double(state.iterations());
}
BENCHMARK(BM_TextFrameOverPty)->ArgName("radio")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
