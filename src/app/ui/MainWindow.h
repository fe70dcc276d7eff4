#pragma once
// The main window: the ribbon of commands, the document area and the status bar. It shows what
// the console decides and forwards the operator's commands to it; small adapters inside give the
// link dispatcher, the document store, the port watcher and the update check the window's side.
// UI thread only.

#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/BrokerProfile.h"
#include "app/Console.h"
#include "app/PassProgress.h"
#include "app/ui/LinkWorkerWindow.h"
#include "app/ui/Ribbon.h"
#include "journal/PassJournal.h"
#include "messages/ui/DocumentStore.h"
#include "registry/PortWatcher.h"

class QAction;
class QComboBox;
class QDockWidget;
class QProgressBar;
class QLabel;
class QMdiArea;
class QMenu;
class QSlider;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace ornivel {

class SerialPortList;
class AboutDialog;
class BoardTableModel;
class BoardTablePanel;
class BoardDialog;
class BrokerDialog;
class RemoteSites;
struct RemoteBoardKey;
class BoardChooserDialog;
class Dispatcher;
class ProgressDialog;
class PortSettingsDialog;
class UpdateController;
enum class IconKind;

// What the main window is given at start-up: where the profile is, and the dialogs that live
// for the whole run (made before the main window, as the start-up order has them).
struct MainWindowSetup {
    QString settingsFile;
    QString documentsFolder;
    QString executablePath;
    QStringList arguments; // the command line after the program's own options
    const SerialPortList* ports = nullptr;
    PortSettingsDialog* portSettings = nullptr;
    BoardDialog* boardDialog = nullptr;
    BoardChooserDialog* portChooser = nullptr;
    ProgressDialog* progressForm = nullptr;
    AboutDialog* aboutForm = nullptr;
};

class MainWindow : public LinkWorkerWindow {
    Q_OBJECT
public:
    // Reads the settings file once for everything the window's parts take from it as they are
    // made; the stored placement is read from the file as it is when the window is first shown.
    explicit MainWindow(const MainWindowSetup& setup, QWidget* parent = nullptr);
    ~MainWindow() override;

    ornivel::Console& Console() { return *console_; }
    BoardList& Boards() { return console_->Boards(); }
    DocumentStore& Documents() { return *documents_; }

    // Commands, as the ribbon runs them.
    void AddBoard();
    void SetupBoard();
    void DeleteBoard();
    // Deletes that board once the operator says yes to a question naming it.
    void DeleteBoardNumbered(int number);
    // Makes the board's tab (when it has none yet) and makes it active.
    void OpenBoardTab(int number);
    void UpdatePortTimer();

    BoardTableModel& BoardTable() { return *boardModel_; }
    // Ticks while the periodic check is on, every "CheckEveryMinutes".
    const QTimer& PeriodicCheckTimer() const { return checkTimer_; }
    BoardTablePanel& BoardPanel() { return *boardPanel_; }

    // The general error report: a message box with the error's text; the program goes on.
    void ReportError(const QString& text);

    // Demo mode: a first document with this message when the workspace brings none back.
    void SetDemoText(const QString& tagged) { demoText_ = tagged; }
    // The program's exit code: 0, or 1 when an autosend did not reach every board.
    int ExitCode() const { return console_->ExitCode(); }
    // The stored documents are still to be opened again (the start has not got there yet).
    bool WorkspaceRestorePending() const { return restoreTimer_.isActive(); }

Q_SIGNALS:
    // The window is shown and the stored documents are open again: the start is over.
    void Ready();
    // The window has closed and its close steps have run; the program ends here.
    void Closed();
    // On the link thread: a dispatcher pass has returned (the window hears of it queued).
    void LinkPassEnded();

protected:
    void ProcessRequests() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class DispatchAdapter;
    class DocumentAdapter;
    class StatusAdapter;
    class UpdateAdapter;

    MainWindow(const MainWindowSetup& setup, IniDocument settings, QWidget* parent);

    // The ribbon's commands, made and tied to their handlers.
    QAction* MakeAction(const char* name, const QString& caption, IconKind icon,
                        const QString& hint = {}, const QList<QKeySequence>& shortcuts = {});
    void MakeBoardActions();
    void MakeDocumentActions();
    void MakeTransferActions();
    void MakeLinkActions();
    // Runs the handler of the action when it is triggered; an error goes to the error report.
    void On(QAction* action, const std::function<void()>& handler);
    void ConnectActions();

    // The ribbon, group by group, and the first tab, which stands for every board.
    void BuildRibbon();
    void BuildQuickAccess();
    RibbonGroup* MakeGroup(const char* name, const QString& caption,
                           const QList<QAction*>& smallButtons,
                           const QList<QAction*>& largeButtons = {});
    void BuildBrightnessSlider();
    void BuildBoardGroups();
    void BuildStatusBar();
    void BuildApplicationMenu();
    void BuildDocumentArea();
    // The board table, docked beside the document area, and the pass's bar and stop button; the
    // sites' broker from the settings.
    void BuildBoardTable(const IniDocument& settings);
    void ShowBoardTable(bool shown);
    void StartTimers();
    // Runs a command; an error it throws goes to the general error report.
    void Guarded(const std::function<void()>& command);

    void TabChanged();
    // A board has joined the list: its row, and its tab.
    void BoardJoined(Board& board);
    Ribbon::NewTab TabOf(const Board& board) const;
    // Loads the board list, from the board sections read already, into the table and builds the
    // tabs the console says a list of that length gets (the board groups are shown once).
    // Returns the name of the tab to make active.
    QString LoadBoardTabs(const IniDocument& settings, StoredBoards stored);
    void AddBoardTabs(const QList<Ribbon::NewTab>& tabs);
    // The board's tab, built when it has none yet; its index, or -1 for a board not in the list.
    int EnsureBoardTab(int number);
    void ShowBoardGroups();
    void ShowEmptyAreaHint();

    DocumentWindow* ActiveDocumentWindow() const;
    // Raises a request through the console, with the active document's message: for the ribbon
    // tab's boards, or for these boards of the table.
    void RaiseRequest(Request request);
    // The operator's yes to a question.
    bool Confirmed(const QString& question);
    // True when raised. boardsElsewhere: as Console::RaiseFor.
    bool RaiseRequestFor(const std::vector<int>& boards, std::optional<Request> request,
                         int boardsElsewhere = 0);
    // The periodic check's interval, in minutes (0: off), for the rest of the run.
    void SetCheckInterval(int minutes);
    // A command for a table selection with boards of other sites: asked once for every board,
    // the remote ones through the broker, the local ones through the console.
    void RaiseRemoteRequest(std::optional<Request> request, const std::vector<int>& local,
                            const std::vector<RemoteBoardKey>& remote);
    // The broker connection follows the profile's settings (none: no connection).
    void ConnectRemoteSites(const BrokerProfile& profile);
    void OpenBrokerDialog();
    // A board of a pass has been or is being served; the pass has ended.
    void ShowPassProgress(const DispatchProgress& progress);
    // The bar, its counts and the board last started, once for every batch of boards.
    void ShowPassCounts();
    void PassEnded();
    void StopPass();
    // The boards of a pass finished since the last call, into the board table.
    void ShowFinishedBoards();
    // Each board's state from the journal, read off the UI thread, into the board table.
    void LoadBoardStatuses();
    void ShowBrightness();

    // The first show: autosend, or the stored placement and then the workspace.
    void FirstShow();
    // The close's writes: the active tab, the placement, the workspace.
    void WriteOnClose();
    void RestoreWorkspace();
    // The stored placement and check interval, from the file as it is now; made: the reading the
    // window was made from, not parsed again when the file's bytes are still the same.
    void ApplyStoredGeometry(IniDocument made);
    void StartAutosend(const QString& path);
    void ShowAbout();
    void CloseDocument();
    void GivePortToTab();
    void ChooseBoardForPort();
    void StartEmulator();
    void EditCommand(void (QTextEdit::*operation)());

    MainWindowSetup setup_;
    // The settings file as the window was made from it, until the first show has placed it.
    std::optional<IniDocument> madeFrom_;
    std::unique_ptr<StatusAdapter> statusAdapter_;
    std::unique_ptr<ornivel::Console> console_;
    std::unique_ptr<DocumentAdapter> documentAdapter_;
    std::unique_ptr<DocumentStore> documents_;
    PortWatcher watcher_;
    std::unique_ptr<UpdateAdapter> updateAdapter_;
    std::unique_ptr<UpdateController> update_;
    std::unique_ptr<DispatchAdapter> dispatchAdapter_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<PassJournal> journal_;
    // Boards of a pass finished on the link's threads, not yet in the board table; one hand-over
    // to the UI thread is under way while finishedPosted_.
    std::mutex finishedMutex_;
    std::vector<BoardResult> finishedBoards_;
    bool finishedPosted_ = false;

    Ribbon* commandRibbon_ = nullptr;
    QMdiArea* documentArea_ = nullptr;
    QSlider* brightnessSlider_ = nullptr;
    QComboBox* addressCombo_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* statusTipPanel_ = nullptr; // the status tips of commands, beside the panels
    QLabel* brightnessValue_ = nullptr;
    // While there is no board, the empty document area shows the first step: the button
    // "Добавить табло" and a line beside it saying what it is for.
    QWidget* emptyAreaHint_ = nullptr;
    QToolButton* emptyAreaAddBoard_ = nullptr;
    QLabel* emptyAreaLine_ = nullptr;
    QToolBar* portsBar_ = nullptr;
    QMenu* applicationMenu_ = nullptr;
    BoardTableModel* boardModel_ = nullptr;
    BoardTablePanel* boardPanel_ = nullptr;
    QDockWidget* boardDock_ = nullptr;
    RemoteSites* remoteSites_ = nullptr;
    BrokerDialog* brokerDialog_ = nullptr; // made when first opened
    QAction* brokerAction_ = nullptr;
    QProgressBar* passBar_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    PassProgress pass_;
    bool passStopped_ = false;
    bool passShownLater_ = false;                 // ShowPassCounts is queued
    std::optional<DispatchProgress> lastStarted_; // the board last started, not shown yet

    RibbonGroup* groupFile_ = nullptr;
    RibbonGroup* groupClipboard_ = nullptr;
    RibbonGroup* groupTransfer_ = nullptr;
    RibbonGroup* groupConnection_ = nullptr;
    RibbonGroup* groupEmulator_ = nullptr;
    RibbonGroup* groupWindow_ = nullptr;

    QAction* addBoardAction_ = nullptr;
    QAction* deleteBoardAction_ = nullptr;
    QAction* checkUpdateAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* newDocumentAction_ = nullptr;
    QAction* openDocumentAction_ = nullptr;
    QAction* saveDocumentAction_ = nullptr;
    QAction* saveDocumentAsAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* sendDataAction_ = nullptr;
    QAction* getDataAction_ = nullptr;
    QAction* sendTimeAction_ = nullptr;
    QAction* setupBoardAction_ = nullptr;
    QAction* startEmulatorAction_ = nullptr;
    QAction* closeDocumentAction_ = nullptr;      // "x": close the active document
    QAction* givePortToTabAction_ = nullptr;      // "Установить"
    QAction* chooseBoardForPortAction_ = nullptr; // "Выбрать"
    QAction* portSettingsAction_ = nullptr; // "Подключение табло": the link's settings
    QAction* boardTableAction_ = nullptr; // shows or hides the board table
    QAction* findBoardAction_ = nullptr;  // Ctrl+F: the table's search
    QAction* stopPassAction_ = nullptr;   // "Стоп" (Escape): ends a pass over several boards
    QAction* exitAction_ = nullptr;

    QTimer portTimer_;
    QTimer restoreTimer_;
    QTimer checkTimer_; // the periodic check of every board; stopped while it is off

    QString demoText_;
    bool loadingBoards_ = false; // LoadBoardTabs builds the rows and tabs once the list is in
    bool shownOnce_ = false;
    bool closing_ = false;
};

} // namespace ornivel
