/*
 * Builds the main window and joins its parts: commands, board tabs, documents, the board table,
 * the port watcher, updates and the exchange with the boards. A transfer command goes through
 * Guarded to console_, which raises a request; a pass on the link worker's thread serves it
 * through dispatcher_. The pass reads the window and reports to it through DispatchAdapter, and
 * its results and its end come back as queued calls. The worker starts after everything a pass
 * reads has been made and stops before any of it is destroyed. Closing runs a list of steps
 * through RunClose.
 */
#include "app/ui/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <future>

#include "app/BoardTableModel.h"
#include "app/PlaceOnScreens.h"
#include "app/RemoteSites.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/BoardTablePanel.h"
#include "app/ui/BrokerDialog.h"
#include "app/ui/Icons.h"
#include "app/ui/ProgressDialog.h"
#include "emulator/EmulatorOpening.h"
#include "emulator/ui/Emulator16Window.h"
#include "emulator/ui/Emulator8Window.h"
#include "journal/JournalDatabase.h"
#include "journal/JournalQueries.h"
#include "journal/JournalSettings.h"
#include "link/DispatchHost.h"
#include "link/Dispatcher.h"
#include "link/LinkWorker.h"
#include "link/Protocol.h"
#include "link/UiHandOver.h"
#include "link/ui/PortSettingsDialog.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "messages/ui/MessageEdit.h"
#include "profile/WindowPlacement.h"
#include "registry/BoardForm.h"
#include "registry/PortAssign.h"
#include "registry/SerialPortList.h"
#include "registry/ui/BoardChooserDialog.h"
#include "registry/ui/BoardDialog.h"
#include "selfupdate/ProgramVersion.h"
#include "selfupdate/SwapperLaunch.h"
#include "selfupdate/UpdateController.h"
#include "selfupdate/UpdateUi.h"

namespace ornivel {
namespace {

// What the window is made for; a screen with less room (small, or at a large scale) lowers it.
constexpr QSize kMinimumSize(750, 450);

// The read-back into an editor window, on the UI thread.
class EditorMessageSink final : public MessageSink {
public:
    explicit EditorMessageSink(MessageEdit& edit)
        : edit_(edit) {}
    void Clear() override { edit_.SetMessage({}); }
    void InsertText(const QString& text) override { edit_.InsertPlain(text); }
    void InsertEffect(std::uint8_t code) override { edit_.InsertEffect(code); }

private:
    // Not owned: the sink can be used only while the editor lives.
    MessageEdit& edit_;
};

} // namespace

// ---- The window's side for the others ------------------------------------------------------

// What a dispatcher pass reads from the window and tells it (called on the UI thread while the
// link worker waits).
class MainWindow::DispatchAdapter final : public DispatchHost {
public:
    explicit DispatchAdapter(MainWindow& window)
        : w_(window) {}

    DispatchSnapshot TakeSnapshot() override {
        DispatchSnapshot snap;
        // The targets are worked out from the selection that BeginPass returned, so both parts of
        // the snapshot speak of the same choice of boards.
        snap.selection = w_.console_->BeginPass();
        snap.targets = w_.console_->TargetsOf(snap.selection);
        // BuildBoardGroups fills the list from kMinAddress upwards, so the index is the distance
        // from it. An empty choice has index -1, which qMax turns into the first address.
        snap.address = std::uint8_t(kMinAddress + qMax(0, w_.addressCombo_->currentIndex()));
        snap.brightness = w_.brightnessSlider_->value();
        if (DocumentWindow* editor = w_.ActiveDocumentWindow())
            snap.editor = ActiveEditor{editor, editor->Text()};
        return snap;
    }
    void ShowStatus(const QString& text) override {
        // The port watcher writes to this label too, through StatusAdapter, so it is told that a
        // new text has just been put there.
        w_.messageLabel_->setText(text);
        w_.watcher_.RestartStatusAge();
    }
    void ShowProgress(const DispatchProgress& progress) override {
        // While a board is still being served the && below ends the test early, so the autosend
        // hears of finished boards only: true for Done, false for any other outcome. When it
        // answers true, the window closes.
        w_.ShowPassProgress(progress);
        // Later, not inside this step: the worker waits for the step, the close for the worker.
        if (progress.outcome != BoardOutcome::Serving &&
            w_.console_->AutosendBoardFinished(progress.outcome == BoardOutcome::Done))
            QTimer::singleShot(0, &w_, &QWidget::close);
    }
    void ShowSummary(const QString& text) override {
        // The pass is over and every board's result was observed: the table shows them all
        // before the summary names the failed ones, whichever hand-over comes first.
        w_.ShowFinishedBoards();
        // passStopped_ is set by StopPass and marks the summary of a pass that was cut short.
        const QString summary = w_.passStopped_ ? QStringLiteral("Остановлено. ") + text : text;
        w_.progressLabel_->setText(summary);
        w_.progressLabel_->setToolTip(summary); // the whole list, when the line cuts it
        // PassEnded has not run yet at this point, since its signal is sent after the whole pass,
        // so pass_ still stands for the pass being summed up.
        w_.boardPanel_->ShowPassSummary(summary, w_.pass_.FailedBoards());
    }
    MessageSink* EditorSink(QObject* editorWindow) override {
        auto* document = qobject_cast<DocumentWindow*>(editorWindow);
        // Null or a window of another type gives no sink, and the caller has to allow for that.
        if (!document)
            return nullptr;
        // The adapter keeps one sink. The next call destroys it, so the pointer returned here is
        // good only until then.
        sink_ = std::make_unique<EditorMessageSink>(*document->Editor());
        return sink_.get();
    }

private:
    MainWindow& w_;
    std::unique_ptr<MessageSink> sink_;
};

// The document area and the boards chosen, for the document commands.
class MainWindow::DocumentAdapter final : public DocumentHost {
public:
    explicit DocumentAdapter(MainWindow& window)
        : w_(window) {}

    BoardSelection ActiveSelection() const override { return w_.console_->Selection(); }
    DocumentWindow* ActiveDocumentWindow() const override { return w_.ActiveDocumentWindow(); }
    void HostDocumentWindow(DocumentWindow& window) override {
        // The sub-window takes the document in as its child, which is why other methods reach it
        // with parentWidget().
        QMdiSubWindow* sub =
            w_.documentArea_->addSubWindow(&window, DocumentWindow::SubWindowFlags());
        // Closing the sub-window deletes it together with the document inside. Pointers to a
        // document must not be kept past its close.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    void ShowPaletteForBoard(DocumentWindow& window) override {
        // On a tab that does not stand for a single board there is no selected board, and the
        // palette stays as it is.
        const Board* board = w_.console_->SelectedBoard();
        if (board && board->Fields().Height == kHeight16)
            window.ShowPalette16();
    }
    std::optional<BoardKind> FirstBoardKind(const BoardSelection& tab) const override {
        // A tab with several boards is judged by the first of them. With no boards at all there is
        // no kind to give.
        const std::vector<Board*> boards = w_.Boards().TargetsOf(tab);
        if (boards.empty())
            return std::nullopt;
        const BoardFields& f = boards.front()->Fields();
        return BoardKind{f.Height, f.Type, f.CountString, f.Width};
    }
    // The label is shared with the progress of a pass, so a hint stays until the next progress
    // text or summary replaces it.
    void ShowStatusHint(const QString& text) override { w_.progressLabel_->setText(text); }

private:
    MainWindow& w_;
};

// The port watcher's panel and buttons in the status bar.
class MainWindow::StatusAdapter final : public StatusSink {
public:
    explicit StatusAdapter(MainWindow& window)
        : w_(window) {}
    void SetStatusText(const QString& text) override { w_.messageLabel_->setText(text); }
    void SetPortButtonsVisible(bool visible) override { w_.portsBar_->setVisible(visible); }

private:
    MainWindow& w_;
};

// What the update check shows: questions, messages, the progress window.
class MainWindow::UpdateAdapter final : public UpdateUi {
public:
    explicit UpdateAdapter(MainWindow& window)
        : w_(window) {}
    bool AskYesNo(const QString& title, const QString& text) override {
        // Anything but Yes counts as no, closing the box included.
        return QMessageBox::question(&w_, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    void ShowMessage(const QString& text) override {
        QMessageBox::information(&w_, w_.windowTitle(), text);
    }
    bool IsProgressVisible() const override { return Progress().isVisible(); }
    void ShowProgress(const QString& caption) override {
        Progress().setWindowTitle(caption);
        Progress().show();
    }
    void SetProgress(int maximum, int position, const QString& label) override {
        // The maximum goes first: QProgressBar ignores a value outside its present range, so a
        // position beyond the former maximum would be lost.
        Progress().Bar->setMaximum(maximum);
        Progress().Bar->setValue(position);
        Progress().PercentLabel->setText(label);
    }
    void CloseProgress() override { Progress().hide(); }
    void CloseMainWindow() override { w_.close(); }

private:
    // The dialog comes with the setup, which must name one before the first update check.
    ProgressDialog& Progress() const { return *w_.setup_.progressForm; }

    MainWindow& w_;
};

// ---- Construction ---------------------------------------------------------------------------

MainWindow::MainWindow(const MainWindowSetup& setup, QWidget* parent)
    : MainWindow(setup, ProfileFile(setup.settingsFile).Load(), parent) {}

// Works on one loaded copy of the settings, from which the link, the boards, the broker and the
// journal are all set up. The order follows what each part needs: console_ comes before the
// ribbon, which asks it whether to show the board groups; the actions come before the ribbon and
// menu that hold them; the table model comes before LoadBoardTabs fills it. Keep a new part after
// everything it reads.
MainWindow::MainWindow(const MainWindowSetup& setup, IniDocument settings, QWidget* parent)
    : LinkWorkerWindow(ReadLinkSettings(settings, LinkWorker::kSection), parent)
    , setup_(setup)
    , statusAdapter_(std::make_unique<StatusAdapter>(*this))
    , watcher_(*statusAdapter_) {
    // A long list's records are read while the windows are built: the reading touches only the
    // board sections, and nothing here reads those before LoadBoardTabs. Waited for there, or
    // by the future's end should the construction fail first.
    std::future<StoredBoards> stored =
        std::async(std::launch::async, [&settings] { return ReadStoredBoards(settings); });
    setWindowTitle(QStringLiteral("Ornivel"));
    setMinimumSize(kMinimumSize);
    resize(1024, 700);

    ConsoleSetup consoleSetup;
    consoleSetup.settingsFile = setup.settingsFile;
    consoleSetup.documentsFolder = setup.documentsFolder;
    // The callbacks name members that are made further down, such as the slider and
    // updateAdapter_. They look them up when called, so none of them may be called while the
    // console itself is being made.
    consoleSetup.boardJoined = [this](Board& board) { BoardJoined(board); };
    consoleSetup.brightness = [this] { return brightnessSlider_->value(); };
    consoleSetup.postPass = [this] { return PostPass(); };
    consoleSetup.prompts.tell = [this](const QString& text) { updateAdapter_->ShowMessage(text); };
    consoleSetup.prompts.ask = [this](const QString& question) { return Confirmed(question); };
    consoleSetup.prompts.error = [this](const QString& text) { ReportError(text); };
    console_ = std::make_unique<ornivel::Console>(std::move(consoleSetup));

    MakeBoardActions();
    MakeDocumentActions();
    MakeTransferActions();
    MakeLinkActions();
    ConnectActions();
    BuildRibbon();
    BuildStatusBar();
    BuildApplicationMenu();
    BuildDocumentArea();
    BuildBoardTable(settings);

    documentAdapter_ = std::make_unique<DocumentAdapter>(*this);
    documents_ = std::make_unique<DocumentStore>(*documentAdapter_, this);
    updateAdapter_ = std::make_unique<UpdateAdapter>(*this);
    update_ = std::make_unique<UpdateController>(*updateAdapter_, setup.executablePath,
                                                 setup.settingsFile);

    // Connected after documents_ exists, because TabChanged uses it.
    connect(commandRibbon_, &Ribbon::TabChanged, this, &MainWindow::TabChanged);
    // get() waits for the reading thread and throws here whatever the reading threw. The name
    // LoadBoardTabs returns is that of the tab last open, or of the tab for all boards.
    commandRibbon_->SetActiveIndex(commandRibbon_->IndexOf(LoadBoardTabs(settings, stored.get())));
    // Told directly as well, so that the console knows the tab whether or not the ribbon has
    // signalled a change.
    console_->SelectTab(commandRibbon_->ActiveName());
    ShowEmptyAreaHint();
    StartTimers();

    // Emitted on the worker's thread; the queued connection brings PassEnded over to the UI
    // thread.
    connect(this, &MainWindow::LinkPassEnded, this, &MainWindow::PassEnded, Qt::QueuedConnection);
    dispatchAdapter_ = std::make_unique<DispatchAdapter>(*this);
    dispatcher_ = std::make_unique<Dispatcher>(Worker().Channel(), console_->Requests(),
                                               *dispatchAdapter_, UiHandOver::Create(this));
    // Every board's result goes into the journal and, handed over in batches, into the table.
    journal_ = std::make_unique<PassJournal>(
        setup.settingsFile, settings, QStringLiteral("ornivel"), [this](const JournalWarning& w) {
            // The text is taken out of the warning at once, so the message shown later does not
            // depend on the warning object still being there. Queuing also keeps a message box
            // from opening inside the journal's call.
            QMetaObject::invokeMethod(
                this, [this, text = w.WindowText()] { updateAdapter_->ShowMessage(text); },
                Qt::QueuedConnection);
        });
    dispatcher_->SetObserver([this](const BoardResult& result) {
        journal_->Record(result);
        // Results collect under the mutex, and only the first one since the last showing posts a
        // call. If 300 boards finish before the window gets to it, a single ShowFinishedBoards
        // shows all 300.
        const std::lock_guard guard(finishedMutex_);
        finishedBoards_.push_back(result);
        if (!std::exchange(finishedPosted_, true))
            QMetaObject::invokeMethod(this, &MainWindow::ShowFinishedBoards, Qt::QueuedConnection);
    });
    LoadBoardStatuses();
    // From here on a pass may run on the other thread. Whatever it uses must be set up above this
    // line.
    StartLinkWorker();
    // Kept for the first show, which gives it back to the profile's Load. Moved last, because the
    // steps above read settings by reference.
    madeFrom_.emplace(std::move(settings));
}

// The base class stops the worker as well, but only after this class's members are gone. A pass
// still running would then use a destroyed dispatcher or adapter, so the stop has to come first
// here.
MainWindow::~MainWindow() {
    // Before anything a pass reads goes.
    StopLinkWorker();
    // The base class hides the dock as it closes the window, after this class's parts are gone:
    // the dock must not reach back into them.
    boardDock_->disconnect(this);
}

// Runs on the link worker's thread and touches no widget itself: the steps of a pass reach the
// window through the hand-over given to the dispatcher.
void MainWindow::ProcessRequests() {
    dispatcher_->ProcessRequests();
    Q_EMIT LinkPassEnded(); // queued: after every step of the pass the window has been shown
}

// Qt does not support exceptions that leave a slot, so an error in a command ends here as a
// message box. Exceptions not derived from std::exception still pass through.
void MainWindow::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ReportError(WindowErrorText(e));
    }
}

void MainWindow::ReportError(const QString& text) {
    QMessageBox::critical(this, windowTitle(), text);
}

// ---- Commands -------------------------------------------------------------------------------

// A command with its hint; the tooltip names its keys, so they can be learnt from the ribbon.
QAction* MainWindow::MakeAction(const char* name, const QString& caption, IconKind icon,
                                const QString& hint, const QList<QKeySequence>& shortcuts) {
    auto* a = new QAction(CommandIcon(icon), caption, this);
    a->setObjectName(QLatin1String(name));
    // Without a hint the caption serves as both tooltip and status tip. The keys are added to the
    // tooltip alone: the send command with its two shortcuts reads "Отправить в табло (F5,
    // Ctrl+Return)".
    const QString text = hint.isEmpty() ? caption : hint;
    QStringList keys;
    for (const QKeySequence& k : shortcuts)
        keys << k.toString(QKeySequence::NativeText);
    a->setToolTip(keys.isEmpty()
                      ? text
                      : text + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + u')');
    a->setStatusTip(text);
    a->setShortcuts(shortcuts);
    return a;
}

void MainWindow::MakeBoardActions() {
    addBoardAction_ = MakeAction("AddBoardAction", QStringLiteral("Добавить табло"),
                                 IconKind::AddBoard, QStringLiteral("Добавить новое табло"));
    deleteBoardAction_ =
        MakeAction("DeleteBoardAction", QStringLiteral("Удалить табло"), IconKind::DeleteBoard);
    checkUpdateAction_ = MakeAction("CheckUpdateAction", QStringLiteral("Проверить обновление"),
                                    IconKind::CheckUpdate);
    aboutAction_ = MakeAction("AboutAction", QStringLiteral("О программе"), IconKind::About);
    setupBoardAction_ =
        MakeAction("SetupBoardAction", QStringLiteral("Настройка табло"), IconKind::BoardSettings);
    startEmulatorAction_ =
        MakeAction("StartEmulatorAction", QStringLiteral("Запустить"), IconKind::RunEmulator);
}

void MainWindow::MakeDocumentActions() {
    newDocumentAction_ =
        MakeAction("NewDocumentAction", QStringLiteral("Создать"), IconKind::NewDocument, {},
                   {QKeySequence(Qt::CTRL | Qt::Key_N)});
    openDocumentAction_ =
        MakeAction("OpenDocumentAction", QStringLiteral("Открыть"), IconKind::OpenDocument, {},
                   {QKeySequence(Qt::CTRL | Qt::Key_O)});
    saveDocumentAction_ =
        MakeAction("SaveDocumentAction", QStringLiteral("Сохранить"), IconKind::SaveDocument, {},
                   {QKeySequence(Qt::CTRL | Qt::Key_S)});
    saveDocumentAsAction_ = MakeAction("SaveDocumentAsAction", QStringLiteral("Сохранить как..."),
                                       IconKind::SaveDocument);
    cutAction_ = MakeAction("CutAction", QStringLiteral("Вырезать"), IconKind::Cut, {},
                            {QKeySequence(Qt::CTRL | Qt::Key_X)});
    copyAction_ = MakeAction("CopyAction", QStringLiteral("Копировать"), IconKind::Copy, {},
                             {QKeySequence(Qt::CTRL | Qt::Key_C)});
    pasteAction_ = MakeAction("PasteAction", QStringLiteral("Вставить"), IconKind::Paste, {},
                              {QKeySequence(Qt::CTRL | Qt::Key_V)});
    // Clipboard shortcuts belong to the focused text area; the ribbon buttons only forward.
    for (QAction* a : {cutAction_, copyAction_, pasteAction_})
        a->setShortcutContext(Qt::WidgetShortcut);
    closeDocumentAction_ = MakeAction("CloseDocumentAction", QStringLiteral("x"),
                                      IconKind::CloseWindow, QStringLiteral("Закрыть"));
    exitAction_ = new QAction(QStringLiteral("В&ыход"), this);
    exitAction_->setObjectName(QStringLiteral("ExitAction"));
}

void MainWindow::MakeTransferActions() {
    sendDataAction_ =
        MakeAction("SendData", QStringLiteral("Отправить в табло"), IconKind::SendToBoard, {},
                   {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    getDataAction_ = MakeAction("GetData", QStringLiteral("Получить из табло"),
                                IconKind::ReadFromBoard, {}, {QKeySequence(Qt::Key_F6)});
    sendTimeAction_ = MakeAction("SendTime", QStringLiteral("Отправить время"), IconKind::SendTime,
                                 {}, {QKeySequence(Qt::Key_F7)});
}

void MainWindow::MakeLinkActions() {
    givePortToTabAction_ =
        MakeAction("GivePortToTabAction", QStringLiteral("Установить"), IconKind::PortSet,
                   QStringLiteral("Установить порт для текущего табло"));
    chooseBoardForPortAction_ =
        MakeAction("ChooseBoardForPortAction", QStringLiteral("Выбрать"), IconKind::PortChoose,
                   QStringLiteral("Выбрать табло  для установики данного порта"));
    portSettingsAction_ = new QAction(QStringLiteral("Подключение табло"), this);
    portSettingsAction_->setObjectName(QStringLiteral("PortSettingsAction"));
    portSettingsAction_->setToolTip(QStringLiteral("Порт и таймауты связи с табло"));
    brokerAction_ = new QAction(QStringLiteral("Брокер площадок"), this);
    brokerAction_->setObjectName(QStringLiteral("BrokerAction"));
    brokerAction_->setToolTip(QStringLiteral("Брокер, через который видны табло других площадок"));
    boardTableAction_ = MakeAction(
        "BoardTableAction", QStringLiteral("Список табло"), IconKind::BoardTable,
        QStringLiteral("Показать или скрыть таблицу всех табло"), {QKeySequence(Qt::Key_F9)});
    boardTableAction_->setCheckable(true);
    findBoardAction_ =
        MakeAction("FindBoardAction", QStringLiteral("Найти табло"), IconKind::BoardTable,
                   QStringLiteral("Поиск в таблице табло"), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    // This action stands in no ribbon group and no menu, and a shortcut works only for an action
    // that some widget holds, so the window itself holds it.
    addAction(findBoardAction_);
    stopPassAction_ = MakeAction("StopPassAction", QStringLiteral("Стоп"), IconKind::CloseWindow,
                                 QStringLiteral("Остановить обмен с табло после текущего"),
                                 {QKeySequence(Qt::Key_Escape)});
    // StopPass and PassEnded disable it again, ShowPassCounts enables it. While it is disabled,
    // Escape stays free for whatever has the focus.
    stopPassAction_->setEnabled(false);
    // The stop button is hidden most of the time; held by the window, the action's key does not
    // depend on the button.
    addAction(stopPassAction_);
}

// The common way to bind a command: the handler is copied into the connection and runs under
// Guarded, so it may throw. The connection ends with the window.
void MainWindow::On(QAction* action, const std::function<void()>& handler) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
}

void MainWindow::ConnectActions() {
    On(addBoardAction_, [this] { AddBoard(); });
    On(deleteBoardAction_, [this] { DeleteBoard(); });
    On(checkUpdateAction_, [this] { update_->StartUpdateCheck(UpdateCheckKind::Manual); });
    On(aboutAction_, [this] { ShowAbout(); });
    On(setupBoardAction_, [this] { SetupBoard(); });
    On(startEmulatorAction_, [this] { StartEmulator(); });
    On(newDocumentAction_, [this] { documents_->NewDocument(); });
    On(openDocumentAction_, [this] { documents_->OpenDocument(); });
    On(saveDocumentAction_, [this] { documents_->SaveDocument(); });
    On(saveDocumentAsAction_, [this] { documents_->SaveDocumentAs(); });
    On(cutAction_, [this] { EditCommand(&QTextEdit::cut); });
    On(copyAction_, [this] { EditCommand(&QTextEdit::copy); });
    On(pasteAction_, [this] { EditCommand(&QTextEdit::paste); });
    On(closeDocumentAction_, [this] { CloseDocument(); });
    // These commands only raise a request. The exchange itself happens later, in a pass on the
    // worker's thread.
    On(sendDataAction_, [this] { RaiseRequest(Request::SendData); });
    On(getDataAction_, [this] { RaiseRequest(Request::GetData); });
    On(sendTimeAction_, [this] { RaiseRequest(Request::SendTime); });
    On(givePortToTabAction_, [this] { GivePortToTab(); });
    On(chooseBoardForPortAction_, [this] { ChooseBoardForPort(); });
    // A checkable action changes its state before it signals, so isChecked() already tells what
    // the user wants.
    On(boardTableAction_, [this] { ShowBoardTable(boardTableAction_->isChecked()); });
    On(findBoardAction_, [this] {
        ShowBoardTable(true);
        boardPanel_->FocusSearch();
    });
    On(stopPassAction_, [this] { StopPass(); });
    On(brokerAction_, [this] { OpenBrokerDialog(); });
    // The dialog gets the same channel the dispatcher works with, and a ProfileFile opened for
    // this one use.
    On(portSettingsAction_, [this] {
        setup_.portSettings->SetupPort(Worker().Channel(), ProfileFile(setup_.settingsFile));
    });
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
}

// ---- The ribbon -----------------------------------------------------------------------------

void MainWindow::BuildRibbon() {
    commandRibbon_ = new Ribbon(this);
    commandRibbon_->setObjectName(QStringLiteral("CommandRibbon"));
    BuildQuickAccess();
    groupFile_ = MakeGroup("GroupFile", QStringLiteral("Файл"),
                           {newDocumentAction_, openDocumentAction_, saveDocumentAction_});
    groupClipboard_ = MakeGroup("GroupClipboard", QStringLiteral("Буфер обмена"),
                                {cutAction_, copyAction_, pasteAction_});
    groupTransfer_ = MakeGroup("GroupTransfer", QStringLiteral("Передача информации"), {},
                               {sendDataAction_, getDataAction_, sendTimeAction_});
    // The slider goes into groupTransfer_, so that group has to exist by now.
    BuildBrightnessSlider();
    BuildBoardGroups();
    groupWindow_ = MakeGroup("GroupWindow", QStringLiteral("Окно"),
                             {closeDocumentAction_, boardTableAction_, brokerAction_});
    // Groups are made once and shared: TabOf lists the same objects for the boards' tabs. The tab
    // for all boards leaves out the connection and emulator groups, whose commands need one
    // selected board.
    commandRibbon_->AddTab(BoardSelection::All().TabName(), QStringLiteral("Все Табло"),
                           {groupFile_, groupClipboard_, groupTransfer_, groupWindow_});
}

void MainWindow::BuildQuickAccess() {
    QToolBar* quick = commandRibbon_->QuickAccess();
    quick->setWindowTitle(QStringLiteral("Табло"));
    quick->addAction(addBoardAction_);
    quick->addAction(deleteBoardAction_);
    quick->addAction(checkUpdateAction_);
    quick->addAction(aboutAction_);
}

RibbonGroup* MainWindow::MakeGroup(const char* name, const QString& caption,
                                   const QList<QAction*>& smallButtons,
                                   const QList<QAction*>& largeButtons) {
    auto* group = new RibbonGroup(caption, this);
    group->setObjectName(QLatin1String(name));
    for (QAction* a : smallButtons)
        group->AddSmallButton(a);
    for (QAction* a : largeButtons)
        group->AddLargeButton(a);
    return group;
}

void MainWindow::BuildBrightnessSlider() {
    brightnessSlider_ = new QSlider(Qt::Horizontal);
    brightnessSlider_->setObjectName(QStringLiteral("BrightnessSlider"));
    brightnessSlider_->setRange(kMinBrightness, kMaxBrightness);
    brightnessSlider_->setSingleStep(kBrightnessStep);
    // Equal to the single step, so Page Up or a click beside the handle moves no further than an
    // arrow key.
    brightnessSlider_->setPageStep(kBrightnessStep);
    brightnessSlider_->setTickInterval(kBrightnessStep);
    brightnessSlider_->setTickPosition(QSlider::TicksBelow);
    // Set before the signal below is connected, so the starting value raises no request. The label
    // is filled by hand for the same reason.
    brightnessSlider_->setValue(kDefaultBrightness);
    brightnessSlider_->setMinimumWidth(110);
    brightnessSlider_->setAccessibleName(QStringLiteral("Яркость"));
    brightnessValue_ = new QLabel;
    brightnessValue_->setObjectName(QStringLiteral("BrightnessValue"));
    brightnessValue_->setAlignment(Qt::AlignCenter);
    ShowBrightness();
    // A drag sends the value it ends on; a key, a wheel turn or a click sends at once.
    connect(brightnessSlider_, &QSlider::valueChanged, this, [this] {
        ShowBrightness();
        if (!brightnessSlider_->isSliderDown())
            RaiseRequest(Request::SendBright);
    });
    // Raised even when the handle is let go where it was picked up. A drag across ten values
    // raises this one request, while ten separate key steps raise ten.
    connect(brightnessSlider_, &QSlider::sliderReleased, this,
            [this] { RaiseRequest(Request::SendBright); });
    groupTransfer_->AddControl(brightnessSlider_, QStringLiteral("Яркость"), brightnessValue_);
}

void MainWindow::ShowBrightness() {
    brightnessValue_->setText(QString::number(brightnessSlider_->value()));
    brightnessSlider_->setToolTip(QStringLiteral("Яркость: ") + brightnessValue_->text());
}

void MainWindow::BuildBoardGroups() {
    groupConnection_ = MakeGroup("GroupConnection", QStringLiteral("Подключение табло"), {});
    addressCombo_ = new QComboBox;
    addressCombo_->setObjectName(QStringLiteral("AddressCombo"));
    // Leave no address out and keep the order: TakeSnapshot adds the chosen index to kMinAddress,
    // so a gap here would send to the wrong address.
    for (int i = kMinAddress; i <= kMaxAddress; ++i)
        addressCombo_->addItem(QString::number(i));
    addressCombo_->setCurrentIndex(kDefaultAddress - kMinAddress);
    groupConnection_->AddControl(addressCombo_, QStringLiteral("Адрес Табло"));
    groupConnection_->AddLargeButton(setupBoardAction_);
    groupEmulator_ =
        MakeGroup("GroupEmulator", QStringLiteral("Эмулятор"), {}, {startEmulatorAction_});
    ShowBoardGroups();
}

void MainWindow::ShowBoardGroups() {
    // The groups are shared by the tabs, so they are shown or hidden for the whole ribbon. This
    // has to be called again whenever a board is added or removed.
    const bool shown = console_->BoardGroupsShown();
    groupConnection_->SetShown(shown);
    groupEmulator_->SetShown(shown);
}

void MainWindow::BuildStatusBar() {
    progressLabel_ = new QLabel(this);
    progressLabel_->setObjectName(QStringLiteral("ProgressLabel"));
    progressLabel_->setMinimumWidth(200);
    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("MessageLabel"));
    messageLabel_->setMinimumWidth(250);
    messageLabel_->resize(300, messageLabel_->height());
    portsBar_ = new QToolBar(QStringLiteral("Порты"), this);
    portsBar_->setObjectName(QStringLiteral("PortsBar"));
    portsBar_->setIconSize(QSize(16, 16));
    portsBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Laid out from the right, so the action added first stands at the right edge.
    portsBar_->setLayoutDirection(Qt::RightToLeft);
    portsBar_->addAction(givePortToTabAction_);
    portsBar_->addAction(chooseBoardForPortAction_);
    statusTipPanel_ = new QLabel(this);
    statusTipPanel_->setObjectName(QStringLiteral("StatusTipPanel"));
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    passBar_ = new QProgressBar(this);
    passBar_->setObjectName(QStringLiteral("PassBar"));
    passBar_->setAccessibleName(QStringLiteral("Ход обмена с табло"));
    passBar_->setMinimumWidth(320);
    passBar_->setTextVisible(true);
    // The bar and the stop button appear only with ShowPassCounts, that is, for a pass over more
    // than one board.
    passBar_->hide();
    stopButton_ = new QToolButton(this);
    stopButton_->setObjectName(QStringLiteral("StopPassButton"));
    stopButton_->setDefaultAction(stopPassAction_);
    stopButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    stopButton_->hide();
    statusBar()->addWidget(passBar_);
    statusBar()->addWidget(stopButton_);
    statusBar()->addWidget(progressLabel_);
    statusBar()->addWidget(separator);
    // The stretch gives this label the room the other panels leave.
    statusBar()->addWidget(messageLabel_, 1);
    statusBar()->addPermanentWidget(statusTipPanel_);
    statusBar()->addPermanentWidget(portsBar_);
    // Shown when the port watcher asks for it through SetPortButtonsVisible.
    portsBar_->hide();
}

void MainWindow::BuildApplicationMenu() {
    applicationMenu_ = new QMenu(this);
    applicationMenu_->setObjectName(QStringLiteral("ApplicationMenu"));
    // The menu's own captions, each running a ribbon command.
    const auto item = [this](const QString& caption, QAction* command) {
        // Each item is an action of its own that triggers the command, so it can have a caption
        // with a menu letter while the command keeps its ribbon caption.
        QAction* a =
            applicationMenu_->addAction(command->icon(), caption, command, &QAction::trigger);
        // shortcut() is the first of the command's keys; a command without keys gives an empty
        // one.
        a->setShortcut(command->shortcut());
        a->setShortcutContext(Qt::WidgetShortcut); // the ribbon's action owns the shortcut
    };
    item(QStringLiteral("&Создать"), newDocumentAction_);
    item(QStringLiteral("&Сохранить"), saveDocumentAction_);
    item(QStringLiteral("Сохранить &как..."), saveDocumentAsAction_);
    item(QStringLiteral("&Закрыть"), closeDocumentAction_);
    applicationMenu_->addSeparator();
    applicationMenu_->addAction(portSettingsAction_);
    applicationMenu_->addSeparator();
    applicationMenu_->addAction(exitAction_);
    auto* button = new QToolButton(commandRibbon_);
    button->setText(QStringLiteral("Файл"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(applicationMenu_);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Inserted before the first command BuildQuickAccess has added, which puts the button at the
    // front. The quick access bar must therefore be filled already.
    commandRibbon_->QuickAccess()->insertWidget(addBoardAction_, button);
}

void MainWindow::BuildDocumentArea() {
    documentArea_ = new QMdiArea(this);
    documentArea_->setObjectName(QStringLiteral("DocumentArea"));
    documentArea_->setBackground(QColor(0x1A, 0x1A, 0x1A));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(commandRibbon_);
    layout->addWidget(documentArea_, 1);
    setCentralWidget(central);

    // In the area's viewport, below the document windows, which it never covers.
    emptyAreaHint_ = new QWidget(documentArea_->viewport());
    auto* hint = new QHBoxLayout(emptyAreaHint_);
    hint->setSpacing(12);
    emptyAreaAddBoard_ = new QToolButton(emptyAreaHint_);
    emptyAreaAddBoard_->setObjectName(QStringLiteral("EmptyAreaAddBoard"));
    emptyAreaAddBoard_->setDefaultAction(addBoardAction_);
    emptyAreaAddBoard_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    emptyAreaAddBoard_->setIconSize(QSize(48, 48));
    emptyAreaAddBoard_->setText(QStringLiteral("Добавить табло"));
    emptyAreaAddBoard_->setAutoRaise(true);
    emptyAreaLine_ =
        new QLabel(QStringLiteral("Сначала добавьте табло: укажите его имя, размер и подключение."),
                   emptyAreaHint_);
    emptyAreaLine_->setObjectName(QStringLiteral("EmptyAreaLine"));
    hint->addWidget(emptyAreaAddBoard_);
    hint->addWidget(emptyAreaLine_);
    // Lets eventFilter see the area's resizes, after which the hint has to be placed again.
    documentArea_->installEventFilter(this);
}

void MainWindow::BuildBoardTable(const IniDocument& settings) {
    // Starts empty; LoadBoardTabs fills it once the stored boards have been read.
    boardModel_ = new BoardTableModel({}, this);
    boardPanel_ = new BoardTablePanel(*boardModel_, this);
    boardDock_ = new QDockWidget(QStringLiteral("Табло"), this);
    boardDock_->setObjectName(QStringLiteral("BoardTableDock"));
    boardDock_->setAccessibleName(QStringLiteral("Табло"));
    boardDock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    boardDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    boardDock_->setWidget(boardPanel_);
    addDockWidget(Qt::RightDockWidgetArea, boardDock_);
    boardDock_->hide();
    // The panel's own title buttons speak Russian as well.
    for (const auto& [name, text] :
         {std::pair{"qt_dockwidget_closebutton", QStringLiteral("Закрыть")},
          std::pair{"qt_dockwidget_floatbutton", QStringLiteral("Открепить")}}) {
        // The names are internal to Qt. If a button is not found under its name, its texts are
        // simply left alone.
        if (auto* button = boardDock_->findChild<QAbstractButton*>(QLatin1String(name))) {
            button->setAccessibleName(text);
            button->setToolTip(text);
        }
    }
    // The dock can also be closed by its own button, so the check mark follows the dock.
    // setChecked does not emit triggered, so this does not run the command again.
    connect(boardDock_, &QDockWidget::visibilityChanged, this,
            [this] { boardTableAction_->setChecked(boardDock_->isVisible()); });
    connect(boardPanel_, &BoardTablePanel::CommandRequested, this,
            [this](std::optional<Request> request, const std::vector<int>& boards) {
                Guarded([&] { RaiseRequestFor(boards, request); });
            });
    connect(boardPanel_, &BoardTablePanel::CheckIntervalChosen, this, [this](int minutes) {
        // The new interval takes effect before it is saved. If the write fails, the user sees the
        // error and the interval still holds for this run.
        SetCheckInterval(minutes);
        Guarded([&] {
            ProfileFile profile(setup_.settingsFile);
            SaveCheckEveryMinutes(profile, minutes);
        });
    });
    connect(boardPanel_, &BoardTablePanel::RetryRequested, this,
            [this](const std::vector<int>& boards) {
                // The panel names only the boards; which request to repeat comes from pass_.
                Guarded([&] { RaiseRequestFor(boards, pass_.Of()); });
            });
    connect(boardPanel_, &BoardTablePanel::OpenRequested, this, &MainWindow::OpenBoardTab);
    connect(boardPanel_, &BoardTablePanel::DeleteRequested, this,
            [this](int board) { Guarded([&] { DeleteBoardNumbered(board); }); });
    connect(boardPanel_, &BoardTablePanel::Told, this,
            [this](const QString& text) { updateAdapter_->ShowMessage(text); });
    connect(boardPanel_, &BoardTablePanel::RemoteCommandRequested, this,
            [this](std::optional<Request> request, const std::vector<int>& local,
                   const std::vector<RemoteBoardKey>& remote) {
                Guarded([&] { RaiseRemoteRequest(request, local, remote); });
            });
    remoteSites_ = new RemoteSites(*boardModel_, RemoteSites::kDefaultResultLimit, this);
    connect(remoteSites_, &RemoteSites::NoteChanged, boardPanel_, &BoardTablePanel::ShowBrokerNote);
    try {
        // A broker profile that cannot be read costs a note in the panel. Without the catch the
        // exception would leave the constructor and there would be no window.
        ConnectRemoteSites(ReadBrokerProfile(settings, setup_.settingsFile));
    } catch (const std::exception& e) {
        boardPanel_->ShowBrokerNote(QString::fromUtf8(e.what()));
    }
}

void MainWindow::ConnectRemoteSites(const BrokerProfile& profile) {
    // No address means no broker. Saving the dialog with the address emptied thus ends a
    // connection made earlier.
    if (profile.address.isEmpty()) {
        remoteSites_->Disconnect();
        return;
    }
    try {
        remoteSites_->Connect(BrokerSettingsOf(profile));
    } catch (const std::exception& e) {
        boardPanel_->ShowBrokerNote(
            QStringLiteral("Брокер площадок не подключён: %1").arg(QString::fromUtf8(e.what())));
    }
}

void MainWindow::OpenBrokerDialog() {
    // Made at the first use and kept, so its signal is connected once however often it is opened.
    if (!brokerDialog_) {
        brokerDialog_ = new BrokerDialog(setup_.settingsFile, this);
        connect(brokerDialog_, &BrokerDialog::Saved, this,
                [this](const BrokerProfile& profile) { ConnectRemoteSites(profile); });
    }
    brokerDialog_->ShowFromProfile();
}

void MainWindow::RaiseRemoteRequest(std::optional<Request> request, const std::vector<int>& local,
                                    const std::vector<RemoteBoardKey>& remote) {
    // A request that has no verb for the other sites goes nowhere, not even to the selected boards
    // here.
    const std::optional<BoardVerb> verb = VerbOf(request);
    if (!verb) {
        updateAdapter_->ShowMessage(
            QStringLiteral("Настройки BlueTooth не передаются через брокер на табло других "
                           "площадок."));
        return;
    }
    // The refusal is judged over both lists together: 3 boards here and 5 at other sites count as
    // 8.
    const DocumentWindow* editor = ActiveDocumentWindow();
    const int count = int(local.size() + remote.size());
    if (const QString refusal = RequestRefusal(request, count, editor != nullptr);
        !refusal.isEmpty()) {
        updateAdapter_->ShowMessage(refusal);
        return;
    }
    // One question for every board the command reaches, here and at the other sites: the
    // console asks it when the selection has boards here, and nothing goes to the other sites
    // when it is refused or answered no.
    if (!local.empty()) {
        // The number of remote boards goes along for the console's question. False means that
        // nothing was raised, and the other sites are then left out as well.
        if (!RaiseRequestFor(local, request, int(remote.size())))
            return;
    } else {
        // With no board here the console is not involved, so its questions are asked at this
        // place: first about changing many boards at once, then, for a message, about signs that
        // cannot be shown.
        const QString fleet = FleetChangeQuestion(request, count, brightnessSlider_->value());
        if (!fleet.isEmpty() && !Confirmed(fleet))
            return;
        if (request == Request::SendData)
            if (const QString question = UnshowableQuestion(editor->Text());
                !question.isEmpty() && !Confirmed(question))
                return;
    }
    // Only sending a message needs the text; for other verbs the string stays empty. The
    // brightness is handed over with every verb.
    const QString tagged =
        request == Request::SendData && editor ? ToTaggedText(editor->Text()) : QString();
    // A refusal here concerns the other sites alone: the request for the boards here has been
    // raised already.
    if (const QString refusal =
            remoteSites_->Command(*verb, remote, tagged, brightnessSlider_->value());
        !refusal.isEmpty())
        updateAdapter_->ShowMessage(refusal);
}

void MainWindow::ShowBoardTable(bool shown) {
    // Found out before setVisible changes it. Only a real opening sets the width, so showing the
    // table again while it is open, as the search command does, keeps the width the user gave it.
    // In a window 1024 wide the dock gets 512, or more if the panel's minimum asks for it.
    const bool opening = shown && boardDock_->isHidden();
    boardDock_->setVisible(shown);
    // Wide enough for every column but the last, which takes what is left.
    if (opening)
        resizeDocks({boardDock_}, {qMax(boardPanel_->minimumSizeHint().width(), width() / 2)},
                    Qt::Horizontal);
    boardTableAction_->setChecked(shown);
    if (shown)
        boardPanel_->Table()->setFocus(Qt::ShortcutFocusReason);
}

// Only the port timer starts running here. restoreTimer_ waits for FirstShow, and checkTimer_ for
// an interval above zero in SetCheckInterval.
void MainWindow::StartTimers() {
    portTimer_.setInterval(1000);
    connect(&portTimer_, &QTimer::timeout, this, &MainWindow::UpdatePortTimer);
    portTimer_.start();
    restoreTimer_.setInterval(10);
    restoreTimer_.setSingleShot(true);
    connect(&restoreTimer_, &QTimer::timeout, this, &MainWindow::RestoreWorkspace);
    // A tick while another pass runs raises nothing: the check waits for the next one.
    connect(&checkTimer_, &QTimer::timeout, this, [this] { console_->RaisePeriodicCheck(); });
}

void MainWindow::SetCheckInterval(int minutes) {
    boardPanel_->ShowCheckInterval(minutes);
    // Zero or less switches the periodic check off.
    if (minutes <= 0) {
        checkTimer_.stop();
        return;
    }
    // Starting a running timer begins its wait anew: after a change to 5 minutes the first check
    // comes 5 full minutes later.
    checkTimer_.start(std::chrono::minutes(minutes));
}

// ---- Boards ---------------------------------------------------------------------------------

void MainWindow::TabChanged() {
    // The console goes first: the documents learn the active selection through DocumentAdapter,
    // which asks the console.
    console_->SelectTab(commandRibbon_->ActiveName());
    documents_->ShowActiveTabDocuments();
}

Ribbon::NewTab MainWindow::TabOf(const Board& board) const {
    // The name is made from the board's number and identifies the tab; the code finds, removes and
    // reads back tabs by it. The caption is for the eye and may change with the board's settings.
    return {BoardSelection::One(board.Number()).TabName(),
            ornivel::Console::TabCaption(board),
            {groupFile_, groupClipboard_, groupTransfer_, groupConnection_, groupEmulator_,
             groupWindow_}};
}

void MainWindow::BoardJoined(Board& board) {
    // While the stored list loads, LoadBoardTabs gives the model all boards in one call and
    // decides itself which tabs to build. Handling each board here too would add it twice.
    if (loadingBoards_)
        return;
    boardModel_->AddBoard(board);
    AddBoardTabs({TabOf(board)});
}

QString MainWindow::LoadBoardTabs(const IniDocument& settings, StoredBoards stored) {
    loadingBoards_ = true;
    // Clears the flag even when the loading throws; left set, it would keep boards added later out
    // of the table and the ribbon.
    const auto done = qScopeGuard([this] { loadingBoards_ = false; });
    const int activePage = Boards().LoadBoards(settings, std::move(stored));
    std::vector<const Board*> boards;
    boards.reserve(Boards().Boards().size());
    for (const auto& board : Boards().Boards())
        boards.push_back(board.get());
    boardModel_->SetBoards(boards);
    // Empty when the stored page stands for no single board; the tab for all boards is then the
    // active one.
    const std::optional<int> active = console_->BoardOfStoredPage(activePage);
    QList<Ribbon::NewTab> tabs;
    // With a long list only the active board gets its tab now. EnsureBoardTab builds others when
    // they are needed.
    if (console_->EveryBoardGetsATab()) {
        for (const Board* board : boards)
            tabs.append(TabOf(*board));
    } else if (active) {
        // Dereferenced at once, so BoardOfStoredPage must name a board that has been loaded.
        tabs.append(TabOf(*Boards().Find(*active)));
    }
    AddBoardTabs(tabs);
    return (active ? BoardSelection::One(*active) : BoardSelection::All()).TabName();
}

// Returns the index of the board's tab and builds the tab if it has none yet. The answer is -1
// when no board has this number.
int MainWindow::EnsureBoardTab(int number) {
    const QString name = BoardSelection::One(number).TabName();
    if (const int index = commandRibbon_->IndexOf(name); index >= 0)
        return index;
    const Board* board = Boards().Find(number);
    if (!board)
        return -1;
    AddBoardTabs({TabOf(*board)});
    return commandRibbon_->IndexOf(name);
}

void MainWindow::OpenBoardTab(int number) {
    commandRibbon_->SetActiveIndex(EnsureBoardTab(number));
}

// Takes a batch so that the board groups and the hint are brought up to date once for all of it.
// An empty list adds no tab but still updates those two.
void MainWindow::AddBoardTabs(const QList<Ribbon::NewTab>& tabs) {
    if (!tabs.isEmpty())
        commandRibbon_->AddTabs(tabs);
    ShowBoardGroups();
    ShowEmptyAreaHint();
}

void MainWindow::ShowEmptyAreaHint() {
    const bool none = Boards().Boards().empty();
    emptyAreaHint_->setVisible(none);
    if (none) {
        // The size has to be settled before the centring uses it. A hint of 400 x 60 in a viewport
        // of 800 x 400 has its centre at (199, 29) against (399, 199), so it moves to (200, 170).
        emptyAreaHint_->adjustSize();
        const QRect area = documentArea_->viewport()->rect();
        emptyAreaHint_->move(area.center() - emptyAreaHint_->rect().center());
        emptyAreaHint_->lower();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == documentArea_ && event->type() == QEvent::Resize)
        ShowEmptyAreaHint();
    return LinkWorkerWindow::eventFilter(watched, event);
}

void MainWindow::AddBoard() {
    BoardDialog& d = *setup_.boardDialog;
    d.SetPurpose(BoardDialog::Purpose::Add);
    if (d.exec() != QDialog::Accepted)
        return;
    // The table row and the tab are not made here: BoardJoined does that when the console reports
    // the new board.
    console_->DecideBlueTooth(AddBoardFromForm(Boards(), d.Fields()));
}

void MainWindow::SetupBoard() {
    Board* board = console_->SelectedBoard();
    // The command can be triggered on a tab without a selected board; there is nothing to set up
    // then.
    if (!board)
        return;
    BoardDialog& d = *setup_.boardDialog;
    d.SetInput(BoardFormOf(board->Fields()));
    d.SetPurpose(BoardDialog::Purpose::Setup);
    if (d.exec() != QDialog::Accepted)
        return;
    const bool blueTooth = SetupBoardFromForm(*board, d.Fields());
    // The form may have changed the name, so the caption and the table row are made anew. The tab
    // itself is found by the number, which stays.
    commandRibbon_->SetTabCaption(BoardSelection::One(board->Number()).TabName(),
                                  ornivel::Console::TabCaption(*board));
    boardModel_->ChangeBoard(*board);
    console_->DecideBlueTooth(blueTooth);
}

void MainWindow::DeleteBoard() {
    if (const Board* board = console_->SelectedBoard())
        DeleteBoardNumbered(board->Number());
}

void MainWindow::DeleteBoardNumbered(int number) {
    // Looked up by number, because the command may come from the table as well as from the tab. An
    // unknown number does nothing.
    const Board* board = Boards().Find(number);
    if (!board)
        return;
    QMessageBox question(QMessageBox::NoIcon, QStringLiteral("Удаление табло"),
                         DeleteBoardQuestion(number, board->Fields().Name),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    // From here on the code works with the number and this name, as the Board is gone after
    // DeleteBoard.
    const QString tab = BoardSelection::One(number).TabName();
    for (DocumentWindow* w : documents_->DocumentWindows())
        if (w->TabName() == tab)
            w->parentWidget()->close();
    Boards().DeleteBoard(number); // erases the section first; a refused write keeps the board
    commandRibbon_->RemoveTab(tab);
    boardModel_->RemoveBoard(number);
    ShowBoardGroups();
    ShowEmptyAreaHint();
}

void MainWindow::StartEmulator() {
    DocumentWindow* editor = ActiveDocumentWindow();
    const Board* board = console_->SelectedBoard();
    if (!editor || !board)
        return; // no window without a message being edited and a board's tab
    const BoardFields& f = board->Fields();
    // Both conditions were checked just above, hence the two true arguments; the height alone
    // decides. The window for 8 rows also needs the board's type and number of strings, the one
    // for 16 rows only its width.
    switch (ChooseEmulatorWindow(true, true, f.Height)) {
    case EmulatorWindowKind::Rows8:
        Emulator8Window::Open(this, f.Type, f.CountString, f.Width, editor->Text());
        break;
    case EmulatorWindowKind::Rows16:
        Emulator16Window::Open(this, f.Width, editor->Text());
        break;
    case EmulatorWindowKind::None:
        break;
    }
}

// ---- Documents and requests -----------------------------------------------------------------

DocumentWindow* MainWindow::ActiveDocumentWindow() const {
    // The current sub-window stays known while the program is in the background, unlike the active
    // one. Since it may also be hidden or belong to another tab, both are checked before it
    // counts.
    QMdiSubWindow* sub = documentArea_->currentSubWindow();
    if (!sub || !sub->isVisible())
        return nullptr;
    auto* document = qobject_cast<DocumentWindow*>(sub->widget());
    return document && documents_->OfActiveSelection(*document) ? document : nullptr;
}

void MainWindow::RaiseRequest(Request request) {
    const DocumentWindow* editor = ActiveDocumentWindow();
    // A copy of the text, made for this call. The console gets a pointer to it, or null without a
    // document, and the pointer is valid only until Raise returns.
    const std::optional<Message> message =
        editor ? std::optional<Message>(editor->Text()) : std::nullopt;
    console_->Raise(request, message ? &*message : nullptr);
}

bool MainWindow::Confirmed(const QString& question) {
    return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
}

bool MainWindow::RaiseRequestFor(const std::vector<int>& boards, std::optional<Request> request,
                                 int boardsElsewhere) {
    // Like RaiseRequest, but for boards picked in the table, whichever tab is shown. The result
    // tells RaiseRemoteRequest whether the other sites may be asked too.
    const DocumentWindow* editor = ActiveDocumentWindow();
    const std::optional<Message> message =
        editor ? std::optional<Message>(editor->Text()) : std::nullopt;
    return console_->RaiseFor(BoardSelection::Set(boards), request, message ? &*message : nullptr,
                              boardsElsewhere);
}

void MainWindow::ShowPassProgress(const DispatchProgress& progress) {
    // One board needs no bar: its text goes straight to the label. pass_ is not touched on this
    // path, so it does not become active and StopPass has nothing to stop.
    if (progress.count <= 1) {
        progressLabel_->setText(DispatchProgressText(progress));
        progressLabel_->setToolTip({});
        return;
    }
    // A pass over several boards: a bar and the counts, not a line per board. The boards come
    // in batches of hundreds; the widgets show each batch once, after it.
    if (progress.index == 1 && progress.outcome == BoardOutcome::Serving)
        passStopped_ = false;
    // Every report is counted, though the widgets are not redrawn for each one: 200 reports in a
    // row make 200 calls here and one queued ShowPassCounts.
    pass_.Board(progress, PassProgress::Clock::now());
    // Only the latest start is remembered, for the label that names the board being served.
    if (progress.outcome == BoardOutcome::Serving)
        lastStarted_ = progress;
    if (!std::exchange(passShownLater_, true))
        QMetaObject::invokeMethod(this, &MainWindow::ShowPassCounts, Qt::QueuedConnection);
}

void MainWindow::ShowPassCounts() {
    // Cleared first, so the next report posts a new call.
    passShownLater_ = false;
    // The queued call may arrive after PassEnded. Without this test it would bring the bar and the
    // button back with no pass running.
    if (!pass_.Active())
        return;
    const auto now = PassProgress::Clock::now();
    passBar_->setRange(0, pass_.Count());
    // A failed board is finished too: with 150 done and 3 failed out of 200 the bar stands at 153.
    passBar_->setValue(pass_.Done() + pass_.Failed());
    const QString text = pass_.Text(now);
    passBar_->setFormat(text);
    passBar_->setAccessibleDescription(text);
    passBar_->show();
    stopButton_->show();
    // After a stop the button stays disabled although counts keep arriving until the pass ends.
    stopPassAction_->setEnabled(!passStopped_);
    // After a stop the label keeps saying that the exchange is stopping instead of naming boards
    // again.
    if (lastStarted_ && !passStopped_)
        progressLabel_->setText(DispatchProgressText(*lastStarted_));
    // Shown once: a later batch without a newly started board leaves the label alone.
    lastStarted_.reset();
}

void MainWindow::PassEnded() {
    // Runs on the UI thread after each pass, also after one over a single board, for which the bar
    // and button were hidden all along.
    console_->PassEnds();
    pass_.End();
    passBar_->hide();
    stopButton_->hide();
    stopPassAction_->setEnabled(false);
}

void MainWindow::StopPass() {
    // The action can fire when no pass over several boards is under way; there is nothing to stop
    // then.
    if (!pass_.Active())
        return;
    // Set before the rest, so that a ShowPassCounts already queued does not enable the button or
    // overwrite the text below.
    passStopped_ = true;
    console_->StopPass();
    dispatcher_->StopPass();
    stopPassAction_->setEnabled(false);
    progressLabel_->setText(QStringLiteral("Остановка…"));
}

void MainWindow::ShowFinishedBoards() {
    std::vector<BoardResult> finished;
    {
        // The lock covers only the swap, so the thread that records results does not wait while
        // the table is updated. The flag is cleared under the same lock: a result that comes after
        // the swap posts a call of its own.
        const std::lock_guard guard(finishedMutex_);
        finished.swap(finishedBoards_);
        finishedPosted_ = false;
    }
    // The list may be empty: ShowSummary calls this directly, and the call queued earlier then
    // finds nothing left.
    boardModel_->ApplyResults(finished);
}

void MainWindow::LoadBoardStatuses() {
    // The numbers are collected here on the UI thread and copied into the task, which thus never
    // touches the board list while the window may change it.
    std::vector<int> numbers;
    for (const auto& board : Boards().Boards())
        numbers.push_back(board->Number());
    const QString path = JournalPathBeside(setup_.settingsFile);
    // What the reading thread hands back: the statuses, or why there are none.
    using Answer = std::pair<std::vector<BoardStatus>, QString>;
    // The answer comes through a watcher the window owns: a window closed before the journal
    // answers takes the watcher with it, and the answer goes nowhere. (A continuation attached
    // with then(this, …) would still be called for a window already gone.)
    auto* watcher = new QFutureWatcher<Answer>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const Answer answer = watcher->result();
        // The watcher is still emitting its signal here, so it is deleted later and not at once.
        watcher->deleteLater();
        if (answer.second.isEmpty())
            boardModel_->SetStatuses(answer.first);
        else
            boardModel_->StatusesUnreadable(answer.second);
    });
    // The future is set after the connection, so that a task that finishes at once is not missed.
    watcher->setFuture(QtConcurrent::run([path, numbers]() -> Answer {
        // A journal that does not exist yet is no error: the answer has no statuses and no reason.
        if (!QFileInfo::exists(path))
            return {};
        try {
            JournalDatabase db(path, JournalDatabase::ForReading());
            return {ReadBoardStatuses(db, numbers), {}};
        } catch (const JournalError& e) {
            return {{}, QStringLiteral("Журнал обмена не прочитан: %1").arg(e.Reason())};
        }
    }));
}

void MainWindow::ShowAbout() {
    AboutDialog* about = setup_.aboutForm;
    // The number follows the fixed "1.": a ProgramVersion of 7 would read "Версия: 1.7".
    about->VersionLabel->setText(QStringLiteral("Версия: 1.") + QString::number(ProgramVersion));
    // The dialog is not modal and may be open already behind the window, so it is raised as well
    // as shown.
    about->show();
    about->raise();
}

void MainWindow::CloseDocument() {
    // Closes the sub-window around the document, which deletes both.
    if (DocumentWindow* active = ActiveDocumentWindow())
        active->parentWidget()->close();
}

void MainWindow::EditCommand(void (QTextEdit::*operation)()) {
    // The text area with the focus comes first, even if it is not a document. When the focus is
    // elsewhere, the command goes to the active document's editor; with neither, nothing happens.
    if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget()))
        (edit->*operation)();
    else if (DocumentWindow* active = ActiveDocumentWindow())
        (active->Editor()->*operation)();
}

// ---- Port watcher ---------------------------------------------------------------------------

void MainWindow::UpdatePortTimer() {
    // Called once a second with the ports as they are now. What the watcher has to say comes back
    // through StatusAdapter.
    watcher_.UpdatePortTimer(setup_.ports->Ports());
}

void MainWindow::GivePortToTab() {
    // When no board took the port, the message and its buttons stay, and the user can still choose
    // another way.
    if (!GivePortToSelectedBoard(Boards(), console_->Selection(), watcher_.NewPort))
        return;
    watcher_.TakeMessageDown();
    if (const Board* board = console_->SelectedBoard())
        boardModel_->ChangeBoard(*board);
}

void MainWindow::ChooseBoardForPort() {
    const std::optional<int> number = setup_.portChooser->Choose(Boards());
    // Choose gives no number when no board was picked. As in GivePortToTab, the message goes only
    // after a board has really got the port.
    if (!number || !GivePortToBoard(Boards(), *number, watcher_.NewPort))
        return;
    watcher_.TakeMessageDown();
    if (const Board* board = Boards().Find(*number))
        boardModel_->ChangeBoard(*board);
}

// ---- Start-up and close ---------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again when the window returns from being minimised or hidden, but the
    // start-up work must run once. It also empties madeFrom_, which a second run would
    // dereference.
    if (!shownOnce_) {
        shownOnce_ = true;
        FirstShow();
    }
}

void MainWindow::FirstShow() {
    IniDocument made = std::move(*madeFrom_); // the constructor's: the first show comes after
    madeFrom_.reset();
    // An autosend run takes neither the stored geometry nor the stored documents. As restoreTimer_
    // is not started, Ready is not emitted in such a run.
    if (const std::optional<QString> file = ornivel::Console::AutosendFile(setup_.arguments)) {
        StartAutosend(*file);
        return;
    }
    ApplyStoredGeometry(std::move(made));
    restoreTimer_.start();
}

void MainWindow::ApplyStoredGeometry(IniDocument made) {
    // If the settings cannot be read, the error is shown and the window keeps the size it was
    // built with; FirstShow goes on to restore the documents all the same.
    Guarded([&] {
        const QRect now = geometry();
        const IniDocument settings = ProfileFile(setup_.settingsFile).Load(std::move(made));
        SetCheckInterval(ReadCheckEveryMinutes(settings));
        // The present geometry is handed in for values the settings do not hold.
        const WindowPlacement p =
            ReadWindowPlacement(settings, {now.width(), now.height(), now.x(), now.y()});
        documents_->SetPaletteWidth(p.PaletteWidth);
        documents_->SetPreviewShown(p.Preview);
        // The stored numbers are the client area's; the screens' areas must hold the frame too.
        const QRect frame = frameGeometry();
        // The frame's width on each side. A client area at (8, 31) of 1000 x 600 inside a frame at
        // (0, 0) of 1016 x 639 gives 8 left, 31 top, 8 right and 8 bottom.
        const QMargins margins(now.left() - frame.left(), now.top() - frame.top(),
                               frame.right() - now.right(), frame.bottom() - now.bottom());
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        // The outer rectangle is what gets placed, so the title bar ends up on a screen too; the
        // margins come off again afterwards.
        const QRect placed =
            PlaceOnScreens(QRect(p.Left, p.Top, p.Width, p.Height).marginsAdded(margins), screens);
        // The minimum has to give way first, or the window could not become small enough. With 700
        // x 500 available and the margins of 16 x 39 in all, 684 x 461 is left, and the minimum
        // becomes 684 x 450.
        if (const QScreen* on = QGuiApplication::screenAt(placed.center()))
            setMinimumSize(
                kMinimumSize.boundedTo(on->availableGeometry().marginsRemoved(margins).size()));
        const QRect client = placed.marginsRemoved(margins);
        setGeometry(QRect(client.topLeft(), client.size().expandedTo(minimumSize())));
    });
}

void MainWindow::RestoreWorkspace() {
    restoreTimer_.stop();
    // Another copy of the program saving the workspace now: its documents stay stored, for
    // the next start, and this run's close leaves them as they are.
    const std::optional<FileLock> lock = console_->LockWorkspace(false);
    // The close asks for this later: without the lock the stored documents were not opened here,
    // and saving would replace them with what this run has open.
    console_->SetWorkspaceRestored(lock.has_value());
    // The automatic update check depends on both: the lock was obtained and RestoreWorkspace
    // returned true.
    if (lock && documents_->RestoreWorkspace(setup_.documentsFolder))
        update_->StartUpdateCheck(UpdateCheckKind::Automatic);
    // A board's documents open on its tab, which a long list builds only now.
    for (const DocumentWindow* w : documents_->DocumentWindows())
        if (const std::optional<BoardSelection> tab = BoardSelection::FromTabName(w->TabName()))
            if (const std::optional<int> board = tab->OneBoard())
                EnsureBoardTab(*board);
    // The demo text opens as a new document only when the restore has left no document open.
    if (!demoText_.isEmpty() && documents_->DocumentWindows().isEmpty())
        documents_->NewDocument().SetText(ParseTaggedText(demoText_));
    // Emitted whether or not anything was restored, after the documents and their tabs are in
    // place.
    Q_EMIT Ready();
}

void MainWindow::StartAutosend(const QString& path) {
    // An empty text means the autosend is under way. Its end comes through ShowProgress in
    // DispatchAdapter, which closes the window.
    const QString error = console_->BeginAutosend(
        path, [this](const QString& file) { documents_->OpenDocument(file); });
    if (error.isEmpty())
        return;
    // The error goes to the standard error stream, since a message box would hold up an unattended
    // run until somebody answered it.
    std::fprintf(stderr, "%s\n", qPrintable(error));
    // This runs inside the first show event, so the close waits for the event loop.
    QTimer::singleShot(0, this, &QWidget::close);
}

bool MainWindow::event(QEvent* event) {
    // The status bar's own message would hide both panels while a tip shows.
    if (event->type() == QEvent::StatusTip) {
        // An empty tip clears the panel. Returning true keeps the event from QMainWindow, which
        // would put the tip into the status bar itself.
        statusTipPanel_->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // A tip is of the command under the pointer: none once the pointer has left the window.
    if (event->type() == QEvent::Leave)
        statusTipPanel_->clear();
    return LinkWorkerWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Set before the writing starts: stopping the worker keeps serving the window's events, so a
    // second close can arrive in the middle. It must neither write again nor emit Closed twice.
    if (!closing_) {
        closing_ = true;
        WriteOnClose();
        Q_EMIT Closed();
    }
}

void MainWindow::WriteOnClose() {
    ProfileFile profile(setup_.settingsFile, ornivel::Console::kShortLockWait);
    // A settings file set aside at start-up has been reported then; it is not written.
    const bool keepProfile = !profile.IsSetAside();
    // The steps are only filled in here; RunClose runs them according to the state below. They
    // refer to local variables, so they must not be kept after it returns. Without a profile to
    // write, the first two stay unset.
    CloseSteps steps;
    if (keepProfile) {
        steps.WriteActivePage = [&] {
            SaveActivePage(profile, console_->StoredPageOf(console_->Selection()));
        };
        steps.WriteGeometry = [&] {
            // The geometry the window has when not maximised, so a maximised window does not store
            // the whole screen as its size. It leaves out the frame, which matches what
            // ApplyStoredGeometry expects.
            const QRect g = normalGeometry();
            SaveWindowPlacement(profile,
                                {g.width(), g.height(), g.x(), g.y(), documents_->PaletteWidth(),
                                 documents_->PreviewToggleChoice()});
        };
    }
    steps.StopPortWatcher = [this] { portTimer_.stop(); };
    steps.SaveWorkspace = [this] {
        // The lock is held until the save is over. When it cannot be had, the workspace is not
        // written.
        if (const std::optional<FileLock> lock = console_->LockWorkspace(true))
            documents_->SaveWorkspace(setup_.documentsFolder);
    };
    steps.StartSwapper = [this] {
        // mid(1) drops the program's own name and passes on the rest of the command line.
        StartSwapper(setup_.executablePath, QCoreApplication::arguments().mid(1));
    };
    steps.StopLinkWorker = [this] { StopLinkWorker(); };
    // A close before the stored documents are open again (a signal in the first moments) keeps
    // them: the restore that has not run yet does not run now.
    restoreTimer_.stop();
    // What RunClose needs to know: whether this was an autosend run, whether an update waits to be
    // put in place, and whether the workspace may be written at all.
    CloseState state;
    state.autosend = console_->AutosendActive();
    state.updateReady = update_->UpdateReady();
    state.workspaceRestored = console_->WorkspaceMaySave();
    // Errors in the steps come back as text and are shown, while the close itself was accepted
    // before any of this began.
    RunClose(state, steps, [this](const QString& text) { ReportError(text); });
}

} // namespace ornivel
