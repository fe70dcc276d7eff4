// The link worker and its hand-over to the UI thread (the test's main thread, with its event
// loop): steps run there and nowhere else, a closed hand-over or a destroyed window releases a
// waiting worker without running its step, and stopping never deadlocks with a worker that
// waits for the UI thread. Then the whole road of a request against simulated boards.

#include "link/LinkWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "boardsim/SimulatedBoardThread.h"
#include "link/Dispatcher.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"

using namespace ornivel;
using BoardThread = ornivel::SimulatedBoardThread;

namespace {

constexpr std::chrono::hours kForever{1};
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

// A worker whose first pass hands one step to the main thread.
class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() {
        worker.SetPassPause(kForever);
        handOver = UiHandOver::Create(window.get());
    }
    void StartHandingOver() {
        worker.Start([this] {
            if (passes++ > 0)
                return;
            reachedHandOver.Open();
            ran = handOver->Run([this] { stepThread = QThread::currentThread(); });
        });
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
    worker.StopAndWait();
    EXPECT_TRUE(worker.isFinished());
    EXPECT_TRUE(ran);
    EXPECT_EQ(stepThread, QThread::currentThread());
    EXPECT_EQ(passes, 1); // the long rest after the pass was cut short
}

TEST_F(HandOverTest, ClosingReleasesAWaitingWorkerWithoutRunningItsStep) {
    StartHandingOver();
    handOver->Close();
    worker.RequestStop();
    ASSERT_TRUE(worker.wait(kGenerous));
    QCoreApplication::processEvents(); // a step posted before the close must not run now
    EXPECT_FALSE(ran);
    EXPECT_EQ(stepThread, nullptr);
}

TEST_F(HandOverTest, ADestroyedWindowReleasesAWaitingWorker) {
    StartHandingOver();
    window.reset();
    EXPECT_TRUE(handOver->IsClosed());
    worker.RequestStop();
    ASSERT_TRUE(worker.wait(kGenerous));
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

TEST(Worker, RunsPassAfterPassUntilStopped) {
    LinkWorker worker{QString()};
    worker.SetPassPause(std::chrono::milliseconds(0));
    Gate thirdPass;
    std::atomic<int> passes{0};
    worker.Start([&] {
        if (++passes == 3)
            thirdPass.Open();
    });
    thirdPass.WaitOpen();
    worker.StopAndWait();
    EXPECT_GE(passes, 3);
    EXPECT_TRUE(worker.isFinished());
}

TEST(Worker, StoppingBeforeItEverRanIsAtOnce) {
    LinkWorker worker{QString()};
    worker.StopAndWait(); // never started
    EXPECT_FALSE(worker.isRunning());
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
        LinkWorker channel{QString()};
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
    Prepare(worker, 0);
    worker.SetPassPause(std::chrono::milliseconds(1));
    PendingRequests requests;
    WindowHost host;
    host.snapshot.selection = BoardSelection::All();
    host.snapshot.targets = {Board(1, kModeSerial, first.PtyPath(), {}),
                             Board(2, kModeSerial, second.PtyPath(), {})};
    host.snapshot.address = 0;
    host.message = ParseTaggedText(QStringLiteral("<d3>второй\nряд"));
    Dispatcher dispatcher(worker, requests, host, UiHandOver::Create(&host));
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
    worker.Start([&] { dispatcher.ProcessRequests(); });
    requests.Raise(Request::SendData);
    ASSERT_TRUE(serveUntil(2, Request::SendData));
    ASSERT_FALSE(first.WaitForLine(QStringLiteral("text")).isEmpty());
    ASSERT_FALSE(second.WaitForLine(QStringLiteral("text")).isEmpty());

    host.message.clear();
    requests.Raise(Request::GetData);
    ASSERT_TRUE(serveUntil(4, Request::GetData));
    EXPECT_EQ(host.outcomes, std::vector(4, BoardOutcome::Done));
    EXPECT_EQ(host.editor.Result(), ParseTaggedText(QStringLiteral("<d3>второй\nряд")));
}

// Closing the window during a request to every board ends the transfer under way (here a long
// message to a radio line, in its 2-second pause) within about a second, as a failure, and
// serves no further board.
TEST(LinkWorkerRoad, AStopEndsTheTransferUnderWayWithinASecond) {
    BoardThread first(BoardThread::Mode::Pty);
    BoardThread second(BoardThread::Mode::Pty);
    LinkWorker worker{QString()};
    Prepare(worker, 0);
    PendingRequests requests;
    WindowHost host;
    host.message = Message(600, MessageChar::Plain(u'x')); // a radio pause after 256 bytes
    host.snapshot.selection = BoardSelection::All();
    host.snapshot.targets = {Board(1, kModeSerial, first.PtyPath(), {}),
                             Board(2, kModeSerial, second.PtyPath(), {})};
    host.snapshot.targets[0].link.IsUseRadio = true;
    Dispatcher dispatcher(worker, requests, host, UiHandOver::Create(&host));
    const StopOnExit stop{worker};
    QElapsedTimer sinceStop;
    host.onServing = [&] {
        QTimer::singleShot(300, &host, [&] {
            sinceStop.start();
            worker.RequestStop();
        });
    };
    requests.Raise(Request::SendData);
    worker.Start([&] { dispatcher.ProcessRequests(); });
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!worker.isFinished() && !deadline.hasExpired()) // ends by the stop asked above
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(worker.isFinished());
    EXPECT_LT(sinceStop.elapsed(), 1500); // the pause alone would take 2000 ms
    EXPECT_EQ(host.outcomes, std::vector{BoardOutcome::WriteFailed});
    EXPECT_TRUE(first.StoredBody(1).isEmpty());
}
