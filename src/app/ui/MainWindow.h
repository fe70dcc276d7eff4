#pragma once
// The main window: the ribbon of commands, the document area, the status bar, and the handlers
// that tie the boards, the documents, the link worker and the emulators together. UI thread only.

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "app/RunOrder.h"
#include "app/ui/LinkWorkerWindow.h"
#include "app/ui/Ribbon.h"
#include "link/DispatchHost.h"
#include "link/RequestFlags.h"
#include "messages/ui/DocumentStore.h"
#include "profile/FileLock.h"
#include "registry/BoardList.h"
#include "registry/PortWatcher.h"
#include "selfupdate/UpdateUi.h"

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QSlider;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace ornivel {

class Ribbon;
class RibbonGroup;
class SerialPortList;
class AboutDialog;
class BoardDialog;
class BoardChooserDialog;
class ProgressDialog;
class PortSettingsDialog;
class UpdateController;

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

class Dispatcher;
class UiHandOver;

class MainWindow : public LinkWorkerWindow,
                   public DispatchHost,
                   public DocumentHost,
                   public StatusSink,
                   public UpdateUi {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowSetup& setup, QWidget* parent = nullptr);
    ~MainWindow() override;

    BoardList& Boards() { return boards_; }
    DocumentStore& Documents() { return *documents_; }

    // DocumentHost
    QString ActiveTabName() const override;
    DocumentWindow* ActiveDocumentWindow() const override;
    void HostDocumentWindow(DocumentWindow& window) override;
    void ShowPaletteForBoard(DocumentWindow& window) override;
    void ShowStatusHint(const QString& text) override;

    // DispatchHost (called on the UI thread while the link worker waits)
    DispatchSnapshot TakeSnapshot() override;
    void ShowStatus(const QString& text) override;
    void ShowProgress(const DispatchProgress& progress) override;
    void ShowSummary(const QString& text) override;
    MessageSink* EditorSink(QObject* editorWindow) override;

    RequestFlags& Flags() { return flags_; }

    // StatusSink
    void SetStatusText(const QString& text) override;
    void SetPortButtonsVisible(bool visible) override;

    // UpdateUi
    bool AskYesNo(const QString& title, const QString& text) override;
    void ShowMessage(const QString& text) override;
    bool IsProgressVisible() const override;
    void ShowProgress(const QString& caption) override;
    void SetProgress(int maximum, int position, const QString& label) override;
    void CloseProgress() override;
    void CloseMainWindow() override;

    // Commands, as the ribbon runs them.
    void AddBoard();
    void SetupBoard();
    void DeleteBoard();
    void TabChanged();
    void AddBoardTab(Board& board);
    // Loads the board list; its tabs go in at once, and the board groups are shown once.
    int LoadBoardTabs();
    void AddBoardTabs(const QList<Ribbon::NewTab>& tabs);
    void UpdatePortTimer();

    // The general error report: a message box with the error's text; the program goes on.
    void ReportError(const QString& text);

    // Demo mode: a first document with this message when the workspace brings none back.
    void SetDemoText(const QString& tagged) { demoText_ = tagged; }
    // The program's exit code: 0, or 1 when an autosend did not reach every board.
    int ExitCode() const { return autosend_.ExitCode(); }

    // A board's tab caption: its name as typed, or "Табло N" when it has none.
    static QString TabCaptionOf(const Board& board);

Q_SIGNALS:
    // The window is shown and the stored documents are open again: the start is over.
    void Ready();
    // The window has closed and its close steps have run; the program ends here.
    void Closed();

public:
    Ribbon* CommandRibbon;
    QMdiArea* DocumentArea;
    QSlider* BrightnessSlider;
    QComboBox* AddressCombo;
    QLabel* ProgressLabel;
    QLabel* MessageLabel;
    QLabel* StatusTipPanel; // the status tips of commands, beside the panels, never over them
    QLabel* BrightnessValue;
    // While there is no board, the empty document area shows the first step: the button
    // "Добавить табло" and a line beside it saying what it is for.
    QWidget* EmptyAreaHint;
    QToolButton* EmptyAreaAddBoard;
    QLabel* EmptyAreaLine;
    QToolBar* PortsBar;
    QMenu* ApplicationMenu;

    RibbonGroup* GroupFile;
    RibbonGroup* GroupClipboard;
    RibbonGroup* GroupTransfer;
    RibbonGroup* GroupConnection;
    RibbonGroup* GroupEmulator;
    RibbonGroup* GroupWindow;

    QAction* AddBoardAction;
    QAction* DeleteBoardAction; // "Удалить табло"
    QAction* CheckUpdateAction; // "Проверить обновление"
    QAction* AboutAction;       // "О программе"
    QAction* NewDocumentAction;
    QAction* OpenDocumentAction;
    QAction* SaveDocumentAction;
    QAction* SaveDocumentAsAction;
    QAction* CutAction;
    QAction* CopyAction;
    QAction* PasteAction;
    QAction* SendData;
    QAction* GetData;
    QAction* SendTime;
    QAction* SetupBoardAction;         // "Настройка табло"
    QAction* StartEmulatorAction;      // "Запустить"
    QAction* CloseDocumentAction;      // "x": close the active document
    QAction* GivePortToTabAction;      // "Установить"
    QAction* ChooseBoardForPortAction; // "Выбрать"
    QAction* PortSettingsAction; // "Подключение табло": the link's own settings
    QAction* ExitAction;

    QTimer UpdatePort;
    QTimer TimerShowForm;

protected:
    void ProcessRequests() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildRibbon();
    void BuildStatusBar();
    void BuildApplicationMenu();
    // Runs a command; an error it throws goes to the general error report.
    void Guarded(const std::function<void()>& command);

    void FormShow();
    void FormClose();
    void TimerShowFormTimer();
    // The workspace's lock (shared to restore it, exclusive to save it); nothing, and the
    // operator told why, when it cannot be had.
    std::optional<FileLock> LockWorkspace(bool exclusive);
    void ShowAbout();
    void CloseDocument();
    void GivePortToTab();
    void ChooseBoardForPort();
    void StartEmulator();
    void EditCommand(void (QTextEdit::*operation)());
    // Fills the board fields from the add/setup dialog; throws when width or lines is no number.
    void SetBlueToothRequest(bool raise) { flags_.IsSendBlueTooth = raise; }
    void StartAutosend(const QString& path);
    // Raises a request to the active tab's boards, unless it has nothing to work on (then
    // says so at once).
    void RaiseRequest(BoardRequest request, std::atomic<bool>& flag);
    void ShowEmptyAreaHint();
    void ApplyStoredGeometry();

    MainWindowSetup setup_;
    RequestFlags flags_;
    BoardList boards_;
    std::unique_ptr<DocumentStore> documents_;
    PortWatcher watcher_{*this};
    std::unique_ptr<UpdateController> update_;
    std::shared_ptr<UiHandOver> handOver_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<MessageSink> editorSink_;
    // Autosend: boards still to be served; the close then keeps the stored workspace.
    AutosendRun autosend_;
    QString demoText_;
    std::optional<QList<Ribbon::NewTab>> loadingTabs_; // the tabs LoadBoardTabs gathers
    bool shownOnce_ = false;
    bool workspaceRestored_ = false; // the stored documents have been opened again
    bool closing_ = false;
};

} // namespace ornivel
