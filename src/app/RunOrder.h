#pragma once
// What the main window decides about the course of a run, without a window: the counting of an
// autosend run and its exit code, and the order of the close. The main window supplies the
// steps and shows the results. UI thread only.

#include <QString>

#include <functional>

namespace ornivel {

// An "autosend FILE" run: the file goes to the active tab's boards, then the program ends with
// exit code 0 when every board took it and 1 otherwise.
class AutosendRun {
public:
    enum class Start {
        Send,    // raise the send request and wait for the boards
        NoFile,  // the file does not exist or cannot be read: close at once, exit code 1
        NoBoard, // the active tab reaches no board: close at once, exit code 1
    };
    Start Begin(bool fileOpened, int boards);
    // A board has been served (done: it took the message). True when it was the last one,
    // and the window should close.
    bool BoardFinished(bool done);

    bool Active() const { return active_; }
    int ExitCode() const { return exitCode_; }

private:
    bool active_ = false;
    int pending_ = 0;
    int exitCode_ = 0;
};

// The operator's requests that go to the boards of the active tab.
enum class BoardRequest { Send, ReadBack, SendTime };

// Why a request cannot be served, said before anything is connected; empty when it can.
// boards: how many boards the active tab reaches; hasDocument: a document window of that tab
// is active (the message to send, or the window a read-back fills).
QString RequestRefusal(BoardRequest request, int boards, bool hasDocument);

// The main window's close, step by step.
struct CloseSteps {
    std::function<void()> WriteActivePage;
    std::function<void()> StopPortWatcher;
    std::function<void()> SaveWorkspace;
    std::function<void()> WriteGeometry;
    std::function<void()> StartSwapper;
    std::function<void()> StopLinkWorker;
};

// Runs the close in its order: the active tab, the port watcher, the workspace, the geometry,
// the update hand-over when one is ready, and the link worker last. An autosend run leaves the
// stored tab, workspace and geometry as they were and hands over nothing. A step that throws
// is reported (its message) and the close goes on; the link worker is always stopped.
void RunClose(bool autosend, bool updateReady, const CloseSteps& steps,
              const std::function<void(const QString&)>& report);

} // namespace ornivel
