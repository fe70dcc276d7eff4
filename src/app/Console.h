#pragma once
// The console: what the program decides between the operator's commands and the boards, without
// a window. It owns the board list, the boards chosen on the ribbon, the pending link requests
// and the one way to raise them, the autosend run and the workspace's lock; the main window shows
// what it says and forwards the operator's commands to it. UI thread only.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/RunOrder.h"
#include "link/BoardTarget.h"
#include "link/PendingRequests.h"
#include "messages/Message.h"
#include "profile/FileLock.h"
#include "registry/BoardList.h"
#include "registry/BoardSelection.h"

namespace ornivel {

// Why a request (or the check, kCheck) cannot be served, said before anything is connected;
// empty when it can. boards: how many boards the selection reaches; hasDocument: a document
// window of that selection is active (the message to send, or the window a read-back fills).
QString RequestRefusal(std::optional<Request> request, int boards, bool hasDocument);
// The question a change of the boards' own settings (clock, brightness, Bluetooth) asks before it
// goes to more than one board ("Установить яркость 120 на 300 табло?"); empty when it asks none,
// as for the check, which changes nothing.
QString FleetChangeQuestion(std::optional<Request> request, int boards, int brightness);
// The question before a board is deleted, naming it: "Удалить табло «Склад» (№ 7)?".
QString DeleteBoardQuestion(int number, const QString& name);
// What a command raised while a pass over several boards runs is told.
inline const QString kPassUnderWayText =
    QStringLiteral("Идёт обмен с несколькими табло: новая команда не принята. Дождитесь конца или "
                   "остановите обмен кнопкой «Стоп» (Esc).");

// How the console speaks to the operator: the window shows these as message boxes.
struct ConsolePrompts {
    std::function<void(const QString&)> tell;  // a request refused
    std::function<bool(const QString&)> ask;   // a yes/no question; true on yes
    std::function<void(const QString&)> error; // the general error report
};

struct ConsoleSetup {
    QString settingsFile;
    QString documentsFolder;
    BoardList::RegisterHook boardJoined; // builds the board's tab
    std::function<int()> brightness;     // the value a brightness request sends now
    // Queues one dispatcher pass on the link worker; false once the worker stops.
    std::function<bool()> postPass;
    ConsolePrompts prompts;
};

class Console {
public:
    // Another program holds the settings file's lock, or the workspace's, for milliseconds; one
    // that holds it longer is stuck, and the close does not hang on it: each of its writes waits
    // this long at most and then says what was not saved. The start waits as long for the
    // workspace.
    static constexpr std::chrono::milliseconds kShortLockWait{500};

    explicit Console(ConsoleSetup setup);

    BoardList& Boards() { return boards_; }
    const BoardList& Boards() const { return boards_; }
    PendingRequests& Requests() { return requests_; }

    // ---- The boards chosen --------------------------------------------------------------------

    // The ribbon hands its active tab over by name; a name that stands for no selection reaches
    // no board.
    void SelectTab(const QString& tabName);
    const BoardSelection& Selection() const { return selection_; }
    // The one board selected, or null (every board, a set, or a number of no board).
    Board* SelectedBoard() const { return boards_.OneBoardOf(selection_); }
    // Copies of the selected boards, in list order.
    std::vector<BoardTarget> Targets() const;
    // The index "ActivePage" stores for a tab: 0 every board, i the i-th board of the list; 0 for
    // a board no longer in the list.
    int StoredPageOf(const BoardSelection& tab) const;
    // The board whose tab the stored "ActivePage" names; nullopt for the all-boards tab.
    std::optional<int> BoardOfStoredPage(int page) const;

    // Whether every board gets its tab when the list is loaded. A long list does not: its tabs
    // are the all-boards tab, the stored active board's, the boards with documents and the
    // boards opened since (from the board table), which reaches every other board.
    static constexpr int kTabsUpFront = 40;
    bool EveryBoardGetsATab() const { return int(boards_.Boards().size()) <= kTabsUpFront; }

    // A board's tab caption: its name as typed, or "Табло N" when it is blank.
    static QString TabCaption(const Board& board);
    // The groups of a board's commands (connection, emulator) stand on the ribbon while the list
    // has a board.
    bool BoardGroupsShown() const { return !boards_.Boards().empty(); }

    // ---- Requests -----------------------------------------------------------------------------

    // The one way a command raises a request for the selected boards. Refused, and the operator
    // told why at once, when it has nothing to work on; a message with characters the board
    // cannot show is sent only when the operator says yes. Each raise queues a dispatcher pass.
    // editorMessage: the active document's message, null when none is active. True when raised.
    bool Raise(Request request, const Message* editorMessage);
    // The same for these boards (the board table's selection) rather than the ribbon tab's, and
    // for the check (kCheck) as well. Clock, brightness and Bluetooth for more than one board are
    // raised only when the operator says yes. While a pass over several boards runs, or a
    // request for other boards waits for its pass, a raise is refused with kPassUnderWayText.
    // boardsElsewhere: boards of other sites the same command goes to through the broker; the
    // question counts them too, so that it is asked once for the whole selection.
    bool RaiseFor(const BoardSelection& boards, std::optional<Request> request,
                  const Message* editorMessage, int boardsElsewhere = 0);
    // The periodic check of every board: raised only when no pass runs, nothing waits for one
    // and the list has a board; otherwise nothing happens (the next tick tries again). It never
    // tells or asks the operator anything. True when raised.
    bool RaisePeriodicCheck();
    // Copies of these boards, in list order.
    std::vector<BoardTarget> TargetsOf(const BoardSelection& boards) const;

    // ---- The pass under way -------------------------------------------------------------------

    // A pass takes its boards (the window's snapshot): those of the request raised last, or the
    // ribbon tab's when a request was raised some other way.
    BoardSelection BeginPass();
    // The link worker is done with a pass (one that found nothing to serve, too).
    void PassEnds();
    // A pass over several boards is running.
    bool SeveralBoardsPassUnderWay() const;
    // A pass is running, or a request waits for one.
    bool Busy() const { return passUnderWay_.has_value() || requests_.Any(); }
    // Withdraws the requests not served yet: the pass ends once the board under way is served.
    void StopPass() { requests_.ClearAll(); }
    // The add and set-up commands' decision on the Bluetooth request: raised as Raise does, or
    // withdrawn when not yet served.
    void DecideBlueTooth(bool send);

    // ---- Autosend -----------------------------------------------------------------------------

    // The file of an "autosend FILE" start; nullopt for an ordinary start.
    static std::optional<QString> AutosendFile(const QStringList& arguments);
    // Begins the run: open(path) opens the file into the active document and throws what went
    // wrong. Returns the line for standard error when the run ends at once (the window then
    // closes), or an empty text when the message is on its way to the selected boards.
    QString BeginAutosend(const QString& path, const std::function<void(const QString&)>& open);
    // A board has been served (done: it took the message). True when it was the run's last, and
    // the window is to close.
    bool AutosendBoardFinished(bool done) { return autosend_.BoardFinished(done); }
    bool AutosendActive() const { return autosend_.Active(); }
    // The program's exit code: 0, or 1 when an autosend did not reach every board.
    int ExitCode() const { return autosend_.ExitCode(); }

    // ---- The workspace ------------------------------------------------------------------------

    // The workspace's lock: shared to restore the stored documents, exclusive to save them.
    // nullopt, and the operator told why, when it cannot be had within kShortLockWait.
    std::optional<FileLock> LockWorkspace(bool exclusive);
    // The start has opened the stored documents again (or another program kept them).
    void SetWorkspaceRestored(bool restored) { workspaceRestored_ = restored; }
    // Whether the close may store the window's documents: the stored ones are open again, or
    // none are stored. Until then the window holds none of them, and saving would replace them
    // with an empty list.
    bool WorkspaceMaySave() const;

private:
    // Forgets the boards of a request raised and withdrawn before a pass took it.
    void ForgetWithdrawnRequest();
    // Marks the request (or the check) for these boards pending and queues a pass for it.
    void Post(const BoardSelection& boards, std::optional<Request> request);

    ConsoleSetup setup_;
    BoardList boards_;
    PendingRequests requests_;
    BoardSelection selection_ = BoardSelection::All();
    std::optional<BoardSelection> raisedFor_;    // the boards of a request no pass has taken
    std::optional<BoardSelection> passUnderWay_; // the boards of the pass running
    AutosendRun autosend_;
    bool workspaceRestored_ = false;
};

} // namespace ornivel
