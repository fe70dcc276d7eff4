// The link worker and its hand-over to the UI thread (the test's main thread, with its event
// loop): jobs run in order on the link thread, a stop drops what is queued and refuses what
// comes after, steps run on the UI thread and nowhere else, a closed hand-over or a destroyed
// window releases a waiting worker without running its step, and stopping never deadlocks with
// a worker that waits for the UI thread. Then the whole road of a request against simulated
// boards.

#include "link/LinkWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "boardsim/SimulatedBoardThread.h"
#include "link/Dispatcher.h"
#include "link/TextFrames.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "support/SmallWindowListener.h"

using namespace ornivel;
using BoardThread = ornivel::SimulatedBoardThread;

namespace {

const QDeadlineTimer kGenerous{std::chrono::seconds(30)};

// Lets the main thread wait until the worker has reached a point, without serving events.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void WaitOpen() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A worker whose one job hands one step to the main thread.
class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() { handOver = UiHandOver::Create(window.get()); }
    void StartHandingOver() {
        worker.Start();
        ASSERT_TRUE(worker.Post([this] {
            ++passes;
            reachedHandOver.Open();
            ran = handOver->Run([this] { stepThread = QThread::currentThread(); });
        }));
        reachedHandOver.WaitOpen();
    }

    std::unique_ptr<QObject> window = std::make_unique<QObject>();
    std::shared_ptr<UiHandOver> handOver;
    LinkWorker worker{QString()};
    Gate reachedHandOver;
    std::atomic<int> passes{0};
    std::atomic<bool> ran{false};
    QThread* stepThread = nullptr;
};

} // namespace

TEST_F(HandOverTest, StopAndWaitServesAStepTheWorkerWaitsFor) {
    StartHandingOver();
    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_TRUE(worker.IsFinished());
    EXPECT_TRUE(ran);
    EXPECT_EQ(stepThread, QThread::currentThread());
    EXPECT_EQ(passes, 1);
}

TEST_F(HandOverTest, ClosingReleasesAWaitingWorkerWithoutRunningItsStep) {
    StartHandingOver();
    handOver->Close();
    worker.RequestStop();
    ASSERT_TRUE(worker.Wait(kGenerous));
    QCoreApplication::processEvents(); // a step posted before the close must not run now
    EXPECT_FALSE(ran);
    EXPECT_EQ(stepThread, nullptr);
}

TEST_F(HandOverTest, ADestroyedWindowReleasesAWaitingWorker) {
    StartHandingOver();
    window.reset();
    EXPECT_TRUE(handOver->IsClosed());
    worker.RequestStop();
    ASSERT_TRUE(worker.Wait(kGenerous));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handOver->Run([this] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(HandOverTest, OnTheWindowsOwnThreadAStepRunsInPlace) {
    int runs = 0;
    EXPECT_TRUE(handOver->Run([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

// Jobs posted before and after the start run once each, in the order posted, all on the one
// link thread; between jobs the thread sleeps until the next one comes.
TEST(Worker, RunsJobsInOrderOnItsThread) {
    LinkWorker worker{QString()};
    constexpr int kJobs = 20;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    Gate lastJob;
    const auto job = [&](int n) {
        return [&, n] {
            {
                std::lock_guard lock(mutex);
                order.push_back(n);
                threads.push_back(std::this_thread::get_id());
            }
            if (n == kJobs - 1)
                lastJob.Open();
        };
    };
    for (int n = 0; n < kJobs / 2; ++n)
        ASSERT_TRUE(worker.Post(job(n)));
    worker.Start();
    for (int n = kJobs / 2; n < kJobs; ++n) {
        if (n % 3 == 0) // now and then the thread has gone to sleep in between
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(worker.Post(job(n)));
    }
    lastJob.WaitOpen();
    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_TRUE(worker.IsFinished());
    std::vector<int> expected(kJobs);
    for (int n = 0; n < kJobs; ++n)
        expected[std::size_t(n)] = n;
    EXPECT_EQ(order, expected);
    ASSERT_EQ(threads.size(), std::size_t(kJobs));
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), kJobs);
}

// A stop drops the jobs still queued and refuses every later one; the queue is bounded.
TEST(Worker, AStopDropsQueuedJobsAndRefusesLaterOnes) {
    LinkWorker worker{QString()};
    std::atomic<int> ran{0};
    for (std::size_t i = 0; i < LinkWorker::kMaxQueuedJobs; ++i)
        ASSERT_TRUE(worker.Post([&] { ++ran; }));
    EXPECT_FALSE(worker.Post([&] { ++ran; })); // full
    worker.RequestStop();
    worker.Start();
    EXPECT_FALSE(worker.Post([&] { ++ran; }));
    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_FALSE(worker.Post([&] { ++ran; }));
    EXPECT_EQ(ran, 0);
}

TEST(Worker, StoppingBeforeItEverRanIsAtOnce) {
    LinkWorker worker{QString()};
    EXPECT_TRUE(worker.StopAndWait()); // never started
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.Post([] {}));
}

// A job blocked in a read that would wait a minute for a silent board ends within a stop slice
// of the stop, as a read that got nothing; the close waits far less than a second.
TEST(Worker, AStopEndsAJobBlockedInATransferWithinTheBound) {
    ornivel::test::SmallWindowListener silent(4096); // takes the connection, never answers
    ASSERT_TRUE(silent.Made());
    LinkWorker worker{QString()};
    LinkSettings& s = worker.Channel().Settings();
    s.isUseComPort = false;
    s.TCPIP = QStringLiteral("127.0.0.1");
    s.TCPPort = silent.Port();
    s.TCPReadTimeout = 60000;
    Gate reading;
    std::atomic<bool> gotByte{true};
    std::atomic<LinkFault> fault{LinkFault::None};
    worker.Start();
    ASSERT_TRUE(worker.Post([&] {
        LinkChannel& channel = worker.Channel();
        const auto held = channel.Lock();
        if (!channel.OpenPort()) {
            reading.Open();
            return;
        }
        MessageBuilder editor;
        reading.Open();
        gotByte = ReadText(channel, channel, editor, 1).header;
        fault = channel.LastFault();
        channel.ClosePort();
    }));
    reading.WaitOpen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well inside the read
    QElapsedTimer sinceStop;
    sinceStop.start();
    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_LT(sinceStop.elapsed(), LinkWorker::kStopBound.count() / 2);
    EXPECT_FALSE(gotByte);
    EXPECT_EQ(fault, LinkFault::Stopped);
}

namespace {

// The main window as far as the dispatcher sees it, living on the main thread.
class WindowHost : public QObject, public DispatchHost {
public:
    DispatchSnapshot TakeSnapshot() override {
        EXPECT_EQ(QThread::currentThread(), thread());
        DispatchSnapshot s = snapshot;
        s.editor = ActiveEditor{this, message};
        return s;
    }
    void ShowStatus(const QString& text) override { statuses.append(text); }
    void ShowSummary(const QString& text) override { summaries.append(text); }
    void ShowProgress(const DispatchProgress& p) override {
        EXPECT_EQ(QThread::currentThread(), thread());
        if (p.outcome != BoardOutcome::Serving)
            outcomes.push_back(p.outcome);
        else if (onServing)
            onServing();
    }
    MessageSink* EditorSink(QObject* window) override {
        EXPECT_EQ(QThread::currentThread(), thread());
        return window == this ? &editor : nullptr;
    }

    DispatchSnapshot snapshot;
    Message message;
    MessageBuilder editor;
    QStringList statuses;
    QStringList summaries;
    std::vector<BoardOutcome> outcomes;
    std::function<void()> onServing;
};

BoardTarget Board(int number, int mode, const QString& comPort, const QString& host) {
    BoardTarget b;
    b.number = number;
    b.type = kTextScreen;
    b.link.Mode = mode;
    b.link.ComPort = comPort;
    b.link.IPAdress = host;
    return b;
}

// Stops the worker before what its passes use goes, also when a check failed on the way.
struct StopOnExit {
    LinkWorker& worker;
    ~StopOnExit() { worker.StopAndWait(); }
};

// A channel that reaches the simulated boards and waits long enough on a busy machine.
void Prepare(LinkChannel& channel, quint16 tcpPort) {
    LinkSettings& s = channel.Settings();
    s.TCPPort = tcpPort;
    s.TCPReadTimeout = 1000;
    s.t2 = 500;
    s.t4 = 500;
}

} // namespace

// Mode 1 reaches the board over TCP at its IPAdress and the channel's port, Mode 2 over its
// ComPort, whichever else the record holds.
TEST(LinkWorkerRoad, ModeChoosesTheConnection) {
    struct Case {
        const char* name;
        int mode;
        bool overTcp;
    };
    for (const Case& c : {Case{"Tcp", kModeTcp, true}, Case{"Serial", kModeSerial, false}}) {
        SCOPED_TRACE(c.name);
        BoardThread tcpBoard(BoardThread::Mode::Tcp);
        BoardThread ptyBoard(BoardThread::Mode::Pty);
        LinkChannel channel{1, QString()};
        Prepare(channel, tcpBoard.Port());
        PendingRequests requests;
        WindowHost host;
        host.snapshot.targets = {Board(4, c.mode, ptyBoard.PtyPath(), QStringLiteral("127.0.0.1"))};
        host.snapshot.address = 3;
        host.message = ParseTaggedText(QStringLiteral("Привет <V1>\x10"));
        Dispatcher dispatcher(channel, requests, host, UiHandOver::Create(&host));
        requests.Raise(Request::SendData);
        dispatcher.ProcessRequests();

        EXPECT_EQ(host.outcomes, std::vector{BoardOutcome::Done});
        BoardThread& reached = c.overTcp ? tcpBoard : ptyBoard;
        EXPECT_FALSE(reached.WaitForLine(QStringLiteral("text 10 23")).isEmpty());
        EXPECT_EQ(reached.StoredBody(3), EncodeBoardBody(host.message, kTextScreen));
        EXPECT_TRUE((c.overTcp ? ptyBoard : tcpBoard).StoredBody(3).isEmpty());
    }
}

// The whole road on real threads: the worker sends to two boards, then reads both back into
// the editor on the main thread; then the window closes.
TEST(LinkWorkerRoad, SendAndReadBackThroughTheWorker) {
    BoardThread first(BoardThread::Mode::Pty);
    BoardThread second(BoardThread::Mode::Pty);
    LinkWorker worker{QString()};
    Prepare(worker.Channel(), 0);
    PendingRequests requests;
    WindowHost host;
    host.snapshot.selection = BoardSelection::All();
    host.snapshot.targets = {Board(1, kModeSerial, first.PtyPath(), {}),
                             Board(2, kModeSerial, second.PtyPath(), {})};
    host.snapshot.address = 0;
    host.message = ParseTaggedText(QStringLiteral("<d3>второй\nряд"));
    Dispatcher dispatcher(worker.Channel(), requests, host, UiHandOver::Create(&host));
    const StopOnExit stop{worker};

    // Outcomes arrive on this thread; serve the hand-overs until the request is over (it is
    // cleared after the last board's outcome).
    const auto serveUntil = [&](std::size_t outcomes, Request request) {
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while ((host.outcomes.size() < outcomes || requests.IsPending(request)) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return host.outcomes.size() == outcomes && !requests.IsPending(request);
    };
    const auto pass = [&] { dispatcher.ProcessRequests(); };
    worker.Start();
    requests.Raise(Request::SendData);
    ASSERT_TRUE(worker.Post(pass));
    ASSERT_TRUE(serveUntil(2, Request::SendData));
    ASSERT_FALSE(first.WaitForLine(QStringLiteral("text")).isEmpty());
    ASSERT_FALSE(second.WaitForLine(QStringLiteral("text")).isEmpty());

    host.message.clear();
    requests.Raise(Request::GetData);
    ASSERT_TRUE(worker.Post(pass));
    ASSERT_TRUE(serveUntil(4, Request::GetData));
    EXPECT_EQ(host.outcomes, std::vector(4, BoardOutcome::Done));
    EXPECT_EQ(host.editor.Result(), ParseTaggedText(QStringLiteral("<d3>второй\nряд")));
}

// Closing the window during a request to every board ends the transfer under way (here a long
// message to a radio line, in its 2-second pause) within about a second, as a failure, and
// serves no further board (the second waits its turn on the same port).
TEST(LinkWorkerRoad, AStopEndsTheTransferUnderWayWithinASecond) {
    BoardThread first(BoardThread::Mode::Pty);
    LinkWorker worker{QString()};
    Prepare(worker.Channel(), 0);
    PendingRequests requests;
    WindowHost host;
    host.message = Message(600, MessageChar::Plain(u'x')); // a radio pause after 256 bytes
    host.snapshot.selection = BoardSelection::All();
    host.snapshot.targets = {Board(1, kModeSerial, first.PtyPath(), {}),
                             Board(2, kModeSerial, first.PtyPath(), {})};
    host.snapshot.targets[0].link.IsUseRadio = true;
    Dispatcher dispatcher(worker.Channel(), requests, host, UiHandOver::Create(&host));
    const StopOnExit stop{worker};
    QElapsedTimer sinceStop;
    host.onServing = [&] {
        QTimer::singleShot(300, &host, [&] {
            sinceStop.start();
            worker.RequestStop();
        });
    };
    requests.Raise(Request::SendData);
    ASSERT_TRUE(worker.Post([&] { dispatcher.ProcessRequests(); }));
    worker.Start();
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!worker.IsFinished() && !deadline.hasExpired()) // ends by the stop asked above
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(worker.IsFinished());
    EXPECT_LT(sinceStop.elapsed(), 1500); // the pause alone would take 2000 ms
    EXPECT_EQ(host.outcomes, std::vector{BoardOutcome::WriteFailed});
    EXPECT_TRUE(first.StoredBody(1).isEmpty());
}
