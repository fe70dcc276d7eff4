#pragma once
// What the program decides about the course of a run, without a window: what the command line
// alone settles, the profile a run uses, the start's course under the splash, the counting of an
// autosend run and its exit code, and the order of the close. The program supplies the steps and
// shows the results. UI thread only.

#include <QString>

#include <exception>
#include <functional>

namespace ornivel {

struct ProgramOptions;
class ProfileFile;

// ---- The start ------------------------------------------------------------------------------

// What the command line settles by itself: a refusal (exit code 2, the reason and the usage on
// stderr), --help or --version (exit code 0, the text on stdout), or nothing (the start goes on).
struct CommandLineOutcome {
    bool ends = false;
    int exitCode = 0;
    QString out;
    QString err;
};
CommandLineOutcome SettleCommandLine(const ProgramOptions& options);

// A failure as the windows report it: a settings file that cannot be read or written in Russian
// (what failed, the file, the reason), anything else in its own words.
QString WindowErrorText(const std::exception& error);

// The profile folder of the run: the demo board's own in demo mode, else the one asked for
// (empty: the program's usual one).
QString ProfileFolderOf(const ProgramOptions& options, const QString& demoFolder);

// Reads the settings file before any window. A file that exists but cannot be read is not taken
// for an empty one: it is set aside, so this run shows none of its boards and never writes over
// it, and the returned text tells the operator why. Empty when the file was read or is missing.
QString OpenStartSettings(const ProfileFile& profile);

// The start's course when a close signal (a logout, a shutdown, Ctrl+C) may come at any moment.
// Before the main window exists the start just ends with exit code 0, writing nothing (nothing
// has changed yet); one that comes while the window is being made closes it once it is shown;
// later ones close the window themselves.
class StartCourse {
public:
    void StopRequested() { stopped_ = true; }
    // Under the splash: whether to go on serving events.
    bool SplashGoesOn(bool splashTimeUp) const { return !splashTimeUp && !stopped_; }
    // The splash is over: true to make the main window, false to end the start here.
    bool MakesWindow() const { return !stopped_; }
    // The main window has been shown: true when it is to close at once.
    bool ClosesOnceShown() const { return stopped_; }

private:
    bool stopped_ = false;
};

// The environment variable that asks the program to print kReadyLine on stderr once its window
// is shown and the stored documents are open again (what a supervising process waits for).
inline constexpr char kReadyLineVariable[] = "ORNIVEL_READY_LINE";
inline constexpr char kReadyLine[] = "ornivel: ready";

// ---- The run --------------------------------------------------------------------------------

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

// The main window's close, step by step.
struct CloseSteps {
    std::function<void()> WriteActivePage;
    std::function<void()> StopPortWatcher;
    std::function<void()> SaveWorkspace;
    std::function<void()> WriteGeometry;
    std::function<void()> StartSwapper;
    std::function<void()> StopLinkWorker;
};

// Where the run stands when the window closes.
struct CloseState {
    bool autosend = false;
    bool updateReady = false;
    // The stored documents have been opened again, or none were stored. Until then the window
    // holds none of them, and saving its workspace would replace them with an empty list.
    bool workspaceRestored = true;
};

// Runs the close in its order: the active tab, the port watcher, the workspace, the geometry,
// the update hand-over when one is ready, and the link worker last. An autosend run leaves the
// stored tab, workspace and geometry as they were and hands over nothing; a close before the
// stored documents are open again leaves them as they are. A step that throws is reported (its
// message) and the close goes on; the link worker is always stopped.
void RunClose(const CloseState& state, const CloseSteps& steps,
              const std::function<void(const QString&)>& report);

} // namespace ornivel
