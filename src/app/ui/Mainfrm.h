#pragma once
// The main window: the ribbon of commands, the document area, the status bar, and the handlers
// that tie the boards, the documents, the link worker and the emulators together. UI thread only.

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "app/RunOrder.h"
#include "app/ui/Mainformport.h"
#include "app/ui/Ribbon.h"
#include "link/DispatchHost.h"
#include "link/RequestFlags.h"
#include "messages/ui/DocumentStore.h"
#include "profile/FileLock.h"
#include "registry/PortWatcher.h"
#include "registry/TabloList.h"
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
class TAboutForm;
class TAddTabloForm;
class TPortShowForm;
class TProgressForm;
class TSPort;
class UpdateController;

// What the main window is given at start-up: where the profile is, and the dialogs that live
// for the whole run (made before the main window, as the start-up order has them).
struct MainFormSetup {
    QString settingsFile;
    QString documentsFolder;
    QString executablePath;
    QStringList arguments; // the command line after the program's own options
    const SerialPortList* ports = nullptr;
    TSPort* portSettings = nullptr;
    TAddTabloForm* addTabloForm = nullptr;
    TPortShowForm* portChooser = nullptr;
    TProgressForm* progressForm = nullptr;
    TAboutForm* aboutForm = nullptr;
};

class Dispatcher;
class UiHandOver;

class TMainForm : public TFormPort,
                  public DispatchHost,
                  public DocumentHost,
                  public StatusSink,
                  public UpdateUi {
    Q_OBJECT
public:
    explicit TMainForm(const MainFormSetup& setup, QWidget* parent = nullptr);
    ~TMainForm() override;

    TabloList& Tablos() { return tablos_; }
    DocumentStore& Documents() { return *documents_; }

    // DocumentHost
    QString ActiveTabName() const override;
    TStringFrm* ActiveDocumentWindow() const override;
    void HostDocumentWindow(TStringFrm& window) override;
    void ShowPaletteForBoard(TStringFrm& window) override;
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
    void AddTabloSettingExecute();
    void dxBarLargeButton5Click();
    void dxBarButton26Click();
    void dxRibbon1TabChanged();
    void AddTabloTab(TTablo& tablo);
    // Loads the board list; its tabs go in at once, and the board groups are shown once.
    int LoadTabloTabs();
    void AddTabloTabs(const QList<Ribbon::NewTab>& tabs);
    void UpdatePortTimer();

    // The general error report: a message box with the error's text; the program goes on.
    void ReportError(const QString& text);

    // Demo mode: a first document with this message when the workspace brings none back.
    void SetDemoText(const QString& tagged) { demoText_ = tagged; }
    // The program's exit code: 0, or 1 when an autosend did not reach every board.
    int ExitCode() const { return autosend_.ExitCode(); }

    // A board's tab caption: its name as typed, or "Табло N" when it has none.
    static QString TabCaptionOf(const TTablo& tablo);

Q_SIGNALS:
    // The window is shown and the stored documents are open again: the start is over.
    void Ready();
    // The window has closed and its close steps have run; the program ends here.
    void Closed();

public:
    Ribbon* dxRibbon1;
    QMdiArea* DocumentArea;
    QSlider* EdtBrigth;
    QComboBox* Adres;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QLabel* StatusTipPanel; // the status tips of commands, beside the panels, never over them
    QLabel* BrightnessValue;
    QToolButton* EmptyAreaAddTablo; // "Добавить табло" in the empty area while there is no board
    QToolBar* PortsBar;
    QMenu* ApplicationMenu;

    RibbonGroup* GroupFile;
    RibbonGroup* GroupClipboard;
    RibbonGroup* GroupTransfer;
    RibbonGroup* GroupConnection;
    RibbonGroup* GroupEmulator;
    RibbonGroup* GroupWindow;

    QAction* AddTabloSetting;
    QAction* dxBarButton26; // "Удалить табло"
    QAction* dxBarButton33; // "Проверить обновление"
    QAction* dxBarButton34; // "О программе"
    QAction* FileNew1;
    QAction* FileOpen1;
    QAction* FileSave1;
    QAction* FileSaveAs1;
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* SendData;
    QAction* GetData;
    QAction* SendTime;
    QAction* dxBarLargeButton5; // "Настройка табло"
    QAction* dxBarLargeButton6; // "Запустить"
    QAction* dxBarButton37;     // "x": close the active document
    QAction* dxBarButton32;     // "Установить"
    QAction* dxBarButton28;     // "Выбрать"
    QAction* ActSettingPort;    // "Подключение табло": the link's own settings
    QAction* ActExit;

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
    void dxBarButton34Click();
    void dxBarButton37Click();
    void dxBarButton32Click();
    void dxBarButton28Click();
    void dxBarLargeButton6Click();
    void EditCommand(void (QTextEdit::*operation)());
    // Fills the board fields from the add/setup dialog; throws when width or lines is no number.
    void SetBlueToothRequest(bool raise) { flags_.IsSendBlueTooth = raise; }
    void StartAutosend(const QString& path);
    // Raises a request to the active tab's boards, unless it has nothing to work on (then
    // says so at once).
    void RaiseRequest(BoardRequest request, std::atomic<bool>& flag);
    void ShowEmptyAreaHint();
    void ApplyStoredGeometry();

    MainFormSetup setup_;
    RequestFlags flags_;
    TabloList tablos_;
    std::unique_ptr<DocumentStore> documents_;
    PortWatcher watcher_{*this};
    std::unique_ptr<UpdateController> update_;
    std::shared_ptr<UiHandOver> handOver_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<MessageSink> editorSink_;
    // Autosend: boards still to be served; the close then keeps the stored workspace.
    AutosendRun autosend_;
    QString demoText_;
    std::optional<QList<Ribbon::NewTab>> loadingTabs_; // the tabs LoadTabloTabs gathers
    bool shownOnce_ = false;
    bool workspaceRestored_ = false; // the stored documents have been opened again
    bool closing_ = false;
};

} // namespace ornivel
