#include "app/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

#include "app/PlaceOnScreens.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/Icons.h"
#include "app/ui/ProgressDialog.h"
#include "app/ui/Ribbon.h"
#include "emulator/EmulatorOpening.h"
#include "emulator/ui/Emulator16Window.h"
#include "emulator/ui/Emulator8Window.h"
#include "link/Dispatcher.h"
#include "link/LinkWorker.h"
#include "link/UiHandOver.h"
#include "link/ui/PortComboBox.h"
#include "link/ui/PortSettingsDialog.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "messages/Workspace.h"
#include "messages/ui/MessageEdit.h"
#include "profile/WindowPlacement.h"
#include "registry/BoardForm.h"
#include "registry/LinkTargets.h"
#include "registry/PortAssign.h"
#include "registry/SerialPortList.h"
#include "registry/ui/BoardChooserDialog.h"
#include "registry/ui/BoardDialog.h"
#include "selfupdate/ProgramVersion.h"
#include "selfupdate/SwapperLaunch.h"
#include "selfupdate/UpdateController.h"

namespace ornivel {
namespace {

// Another program holds the settings file's lock, or the workspace's, for milliseconds; one that
// holds it longer is stuck, and the close does not hang on it: each of its writes waits half a
// second at most and then says what was not saved. The start waits as long for the workspace.
constexpr std::chrono::milliseconds kShortLockWait{500};
// What the window is made for; a screen with less room (small, or at a large scale) lowers it.
constexpr QSize kMinimumSize(750, 450);

// A command with its hint; the tooltip names its keys, so they can be learnt from the ribbon.
QAction* MakeAction(QObject* owner, const QString& caption, IconKind icon, const QString& hint = {},
                    const QList<QKeySequence>& shortcuts = {}) {
    auto* a = new QAction(CommandIcon(icon), caption, owner);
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

} // namespace

MainWindow::MainWindow(const MainWindowSetup& setup, QWidget* parent)
    : LinkWorkerWindow(setup.settingsFile, parent)
    , setup_(setup)
    , boards_(ProfileFile(setup.settingsFile), [this](Board& t) { AddBoardTab(t); }) {
    setWindowTitle(QStringLiteral("Ornivel"));
    setMinimumSize(kMinimumSize);
    resize(1024, 700);

    BuildActions();
    BuildRibbon();
    BuildStatusBar();
    BuildApplicationMenu();

    DocumentArea = new QMdiArea(this);
    DocumentArea->setBackground(QColor(0x1A, 0x1A, 0x1A));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CommandRibbon);
    layout->addWidget(DocumentArea, 1);
    setCentralWidget(central);

    // In the area's viewport, below the document windows, which it never covers.
    EmptyAreaHint = new QWidget(DocumentArea->viewport());
    auto* hint = new QHBoxLayout(EmptyAreaHint);
    hint->setSpacing(12);
    EmptyAreaAddBoard = new QToolButton(EmptyAreaHint);
    EmptyAreaAddBoard->setDefaultAction(AddBoardAction);
    EmptyAreaAddBoard->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    EmptyAreaAddBoard->setIconSize(QSize(48, 48));
    EmptyAreaAddBoard->setText(QStringLiteral("Добавить табло"));
    EmptyAreaAddBoard->setAutoRaise(true);
    EmptyAreaLine =
        new QLabel(QStringLiteral("Сначала добавьте табло: укажите его имя, размер и подключение."),
                   EmptyAreaHint);
    EmptyAreaLine->setObjectName(QStringLiteral("EmptyAreaLine"));
    hint->addWidget(EmptyAreaAddBoard);
    hint->addWidget(EmptyAreaLine);
    DocumentArea->installEventFilter(this);

    documents_ = std::make_unique<DocumentStore>(*this, this);
    update_ = std::make_unique<UpdateController>(*this, setup.executablePath, setup.settingsFile);

    connect(CommandRibbon, &Ribbon::TabChanged, this, &MainWindow::TabChanged);
    const int activePage = LoadBoardTabs();
    CommandRibbon->SetActiveIndex(activePage);
    ShowEmptyAreaHint();

    UpdatePort.setInterval(1000);
    connect(&UpdatePort, &QTimer::timeout, this, &MainWindow::UpdatePortTimer);
    UpdatePort.start();
    TimerShowForm.setInterval(10);
    TimerShowForm.setSingleShot(true);
    connect(&TimerShowForm, &QTimer::timeout, this, &MainWindow::TimerShowFormTimer);

    handOver_ = UiHandOver::Create(this);
    dispatcher_ = std::make_unique<Dispatcher>(Worker(), flags_, *this, handOver_);
    StartLinkWorker();
}

MainWindow::~MainWindow() {
    // Before anything a pass reads goes.
    StopLinkWorker();
}

void MainWindow::ProcessRequests() {
    dispatcher_->ProcessRequests();
}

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

void MainWindow::BuildActions() {
    AddBoardAction = MakeAction(this, QStringLiteral("Добавить табло"), IconKind::AddBoard,
                                QStringLiteral("Добавить новое табло"));
    DeleteBoardAction = MakeAction(this, QStringLiteral("Удалить табло"), IconKind::DeleteBoard);
    CheckUpdateAction =
        MakeAction(this, QStringLiteral("Проверить обновление"), IconKind::CheckUpdate);
    AboutAction = MakeAction(this, QStringLiteral("О программе"), IconKind::About);
    NewDocumentAction = MakeAction(this, QStringLiteral("Создать"), IconKind::NewDocument, {},
                                   {QKeySequence(Qt::CTRL | Qt::Key_N)});
    OpenDocumentAction = MakeAction(this, QStringLiteral("Открыть"), IconKind::OpenDocument, {},
                                    {QKeySequence(Qt::CTRL | Qt::Key_O)});
    SaveDocumentAction = MakeAction(this, QStringLiteral("Сохранить"), IconKind::SaveDocument, {},
                                    {QKeySequence(Qt::CTRL | Qt::Key_S)});
    SaveDocumentAsAction =
        MakeAction(this, QStringLiteral("Сохранить как..."), IconKind::SaveDocument);
    CutAction = MakeAction(this, QStringLiteral("Вырезать"), IconKind::Cut, {},
                           {QKeySequence(Qt::CTRL | Qt::Key_X)});
    CopyAction = MakeAction(this, QStringLiteral("Копировать"), IconKind::Copy, {},
                            {QKeySequence(Qt::CTRL | Qt::Key_C)});
    PasteAction = MakeAction(this, QStringLiteral("Вставить"), IconKind::Paste, {},
                             {QKeySequence(Qt::CTRL | Qt::Key_V)});
    SendData = MakeAction(this, QStringLiteral("Отправить в табло"), IconKind::SendToBoard, {},
                          {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    GetData = MakeAction(this, QStringLiteral("Получить из табло"), IconKind::ReadFromBoard, {},
                         {QKeySequence(Qt::Key_F6)});
    SendTime = MakeAction(this, QStringLiteral("Отправить время"), IconKind::SendTime, {},
                          {QKeySequence(Qt::Key_F7)});
    SetupBoardAction = MakeAction(this, QStringLiteral("Настройка табло"), IconKind::BoardSettings);
    StartEmulatorAction = MakeAction(this, QStringLiteral("Запустить"), IconKind::RunEmulator);
    CloseDocumentAction =
        MakeAction(this, QStringLiteral("x"), IconKind::CloseWindow, QStringLiteral("Закрыть"));
    GivePortToTabAction = MakeAction(this, QStringLiteral("Установить"), IconKind::PortSet,
                                     QStringLiteral("Установить порт для текущего табло"));
    ChooseBoardForPortAction =
        MakeAction(this, QStringLiteral("Выбрать"), IconKind::PortChoose,
                   QStringLiteral("Выбрать табло  для установики данного порта"));
    PortSettingsAction = new QAction(QStringLiteral("Подключение табло"), this);
    PortSettingsAction->setToolTip(QStringLiteral("Порт и таймауты связи с табло"));
    ExitAction = new QAction(QStringLiteral("В&ыход"), this);

    // Clipboard shortcuts belong to the focused text area; the ribbon buttons only forward.
    for (QAction* a : {CutAction, CopyAction, PasteAction})
        a->setShortcutContext(Qt::WidgetShortcut);

    const auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([&] { handler(); }); });
    };
    on(AddBoardAction, [this] { AddBoard(); });
    on(DeleteBoardAction, [this] { DeleteBoard(); });
    on(CheckUpdateAction, [this] { update_->StartUpdateCheck(UpdateCheckKind::Manual); });
    on(AboutAction, [this] { ShowAbout(); });
    on(NewDocumentAction, [this] { documents_->NewDocument(); });
    on(OpenDocumentAction, [this] { documents_->OpenDocument(); });
    on(SaveDocumentAction, [this] { documents_->SaveDocument(); });
    on(SaveDocumentAsAction, [this] { documents_->SaveDocumentAs(); });
    on(CutAction, [this] { EditCommand(&QTextEdit::cut); });
    on(CopyAction, [this] { EditCommand(&QTextEdit::copy); });
    on(PasteAction, [this] { EditCommand(&QTextEdit::paste); });
    on(SetupBoardAction, [this] { SetupBoard(); });
    on(CloseDocumentAction, [this] { CloseDocument(); });
    on(GivePortToTabAction, [this] { GivePortToTab(); });
    on(ChooseBoardForPortAction, [this] { ChooseBoardForPort(); });
    on(StartEmulatorAction, [this] { StartEmulator(); });
    on(PortSettingsAction,
       [this] { setup_.portSettings->SetupPort(Worker(), ProfileFile(setup_.settingsFile)); });
    on(SendData, [this] { RaiseRequest(BoardRequest::Send, flags_.IsSendData); });
    on(GetData, [this] { RaiseRequest(BoardRequest::ReadBack, flags_.IsGetData); });
    on(SendTime, [this] { RaiseRequest(BoardRequest::SendTime, flags_.IsSendTime); });
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::BuildRibbon() {
    CommandRibbon = new Ribbon(this);
    QToolBar* quick = CommandRibbon->QuickAccess();
    quick->setWindowTitle(QStringLiteral("Табло"));
    quick->addAction(AddBoardAction);
    quick->addAction(DeleteBoardAction);
    quick->addAction(CheckUpdateAction);
    quick->addAction(AboutAction);

    GroupFile = new RibbonGroup(QStringLiteral("Файл"), this);
    GroupFile->AddSmallButton(NewDocumentAction);
    GroupFile->AddSmallButton(OpenDocumentAction);
    GroupFile->AddSmallButton(SaveDocumentAction);

    GroupClipboard = new RibbonGroup(QStringLiteral("Буфер обмена"), this);
    GroupClipboard->AddSmallButton(CutAction);
    GroupClipboard->AddSmallButton(CopyAction);
    GroupClipboard->AddSmallButton(PasteAction);

    GroupTransfer = new RibbonGroup(QStringLiteral("Передача информации"), this);
    GroupTransfer->AddLargeButton(SendData);
    GroupTransfer->AddLargeButton(GetData);
    GroupTransfer->AddLargeButton(SendTime);
    BrightnessSlider = new QSlider(Qt::Horizontal);
    BrightnessSlider->setObjectName(QStringLiteral("BrightnessSlider"));
    BrightnessSlider->setRange(10, 250);
    BrightnessSlider->setSingleStep(10);
    BrightnessSlider->setPageStep(10);
    BrightnessSlider->setTickInterval(10);
    BrightnessSlider->setTickPosition(QSlider::TicksBelow);
    BrightnessSlider->setValue(250);
    BrightnessSlider->setMinimumWidth(110);
    BrightnessSlider->setAccessibleName(QStringLiteral("Яркость"));
    BrightnessValue = new QLabel;
    BrightnessValue->setAlignment(Qt::AlignCenter);
    const auto showBrightness = [this] {
        BrightnessValue->setText(QString::number(BrightnessSlider->value()));
        BrightnessSlider->setToolTip(QStringLiteral("Яркость: ") + BrightnessValue->text());
    };
    showBrightness();
    connect(BrightnessSlider, &QSlider::valueChanged, this, [this, showBrightness] {
        showBrightness();
        flags_.IsSendBright = true;
    });
    GroupTransfer->AddControl(BrightnessSlider, QStringLiteral("Яркость"), BrightnessValue);

    GroupConnection = new RibbonGroup(QStringLiteral("Подключение табло"), this);
    AddressCombo = new QComboBox;
    AddressCombo->setObjectName(QStringLiteral("AddressCombo"));
    for (int i = 0; i <= 10; ++i)
        AddressCombo->addItem(QString::number(i));
    AddressCombo->setCurrentIndex(1);
    GroupConnection->AddControl(AddressCombo, QStringLiteral("Адрес Табло"));
    GroupConnection->AddLargeButton(SetupBoardAction);
    GroupConnection->SetShown(false);

    GroupEmulator = new RibbonGroup(QStringLiteral("Эмулятор"), this);
    GroupEmulator->AddLargeButton(StartEmulatorAction);
    GroupEmulator->SetShown(false);

    GroupWindow = new RibbonGroup(QStringLiteral("Окно"), this);
    GroupWindow->AddSmallButton(CloseDocumentAction);

    CommandRibbon->AddTab(QStringLiteral("AllTablo"), QStringLiteral("Все Табло"),
                          {GroupFile, GroupClipboard, GroupTransfer, GroupWindow});
}

void MainWindow::BuildStatusBar() {
    ProgressLabel = new QLabel(this);
    ProgressLabel->setMinimumWidth(200);
    MessageLabel = new QLabel(this);
    MessageLabel->setMinimumWidth(250);
    MessageLabel->resize(300, MessageLabel->height());
    PortsBar = new QToolBar(QStringLiteral("Порты"), this);
    PortsBar->setIconSize(QSize(16, 16));
    PortsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    PortsBar->setLayoutDirection(Qt::RightToLeft);
    PortsBar->addAction(GivePortToTabAction);
    PortsBar->addAction(ChooseBoardForPortAction);
    StatusTipPanel = new QLabel(this);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(ProgressLabel);
    statusBar()->addWidget(separator);
    statusBar()->addWidget(MessageLabel, 1);
    statusBar()->addPermanentWidget(StatusTipPanel);
    statusBar()->addPermanentWidget(PortsBar);
    PortsBar->hide();
}

void MainWindow::BuildApplicationMenu() {
    ApplicationMenu = new QMenu(this);
    // The menu's own captions, each running a ribbon command.
    const auto item = [this](const QString& caption, QAction* command) {
        QAction* a =
            ApplicationMenu->addAction(command->icon(), caption, command, &QAction::trigger);
        a->setShortcut(command->shortcut());
        a->setShortcutContext(Qt::WidgetShortcut); // the ribbon's action owns the shortcut
    };
    item(QStringLiteral("&Создать"), NewDocumentAction);
    item(QStringLiteral("&Сохранить"), SaveDocumentAction);
    item(QStringLiteral("Сохранить &как..."), SaveDocumentAsAction);
    item(QStringLiteral("&Закрыть"), CloseDocumentAction);
    ApplicationMenu->addSeparator();
    ApplicationMenu->addAction(PortSettingsAction);
    ApplicationMenu->addSeparator();
    ApplicationMenu->addAction(ExitAction);
    auto* button = new QToolButton(CommandRibbon);
    button->setText(QStringLiteral("Файл"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(ApplicationMenu);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CommandRibbon->QuickAccess()->insertWidget(AddBoardAction, button);
}

void MainWindow::ShowAbout() {
    AboutDialog* about = setup_.aboutForm;
    about->VersionLabel->setText(QStringLiteral("Версия: 1.") + QString::number(ProgramVersion));
    about->show();
    about->raise();
}

void MainWindow::CloseDocument() {
    if (DocumentWindow* active = ActiveDocumentWindow())
        active->parentWidget()->close();
}

void MainWindow::EditCommand(void (QTextEdit::*operation)()) {
    if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget()))
        (edit->*operation)();
    else if (DocumentWindow* active = ActiveDocumentWindow())
        (active->Editor()->*operation)();
}

// ---- Boards --------------------------------------------------------------------------------

QString MainWindow::TabCaptionOf(const Board& board) {
    const QString& name = board.Fields().Name;
    return name.trimmed().isEmpty() ? QStringLiteral("Табло %1").arg(board.Number()) : name;
}

void MainWindow::ShowEmptyAreaHint() {
    const bool none = boards_.Boards().empty();
    EmptyAreaHint->setVisible(none);
    if (none) {
        EmptyAreaHint->adjustSize();
        const QRect area = DocumentArea->viewport()->rect();
        EmptyAreaHint->move(area.center() - EmptyAreaHint->rect().center());
        EmptyAreaHint->lower();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DocumentArea && event->type() == QEvent::Resize)
        ShowEmptyAreaHint();
    return LinkWorkerWindow::eventFilter(watched, event);
}

void MainWindow::RaiseRequest(BoardRequest request, std::atomic<bool>& flag) {
    const QString tab = ActiveTabName();
    const QString refusal = RequestRefusal(request, int(boards_.TargetsOfTab(tab).size()),
                                           ActiveDocumentWindow() != nullptr);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // Characters the board cannot show would not reach it as written: the operator decides.
    if (request == BoardRequest::Send) {
        const QString question = UnshowableQuestion(ActiveDocumentWindow()->Text());
        if (!question.isEmpty() &&
            QMessageBox::question(this, windowTitle(), question) != QMessageBox::Yes)
            return;
    }
    flag = true;
}

void MainWindow::AddBoardTab(Board& board) {
    Ribbon::NewTab tab{
        BoardTabName(board.Number()),
        TabCaptionOf(board),
        {GroupFile, GroupClipboard, GroupTransfer, GroupConnection, GroupEmulator, GroupWindow}};
    if (loadingTabs_)
        loadingTabs_->append(std::move(tab));
    else
        AddBoardTabs({tab});
}

int MainWindow::LoadBoardTabs() {
    loadingTabs_.emplace();
    const auto done = qScopeGuard([this] { loadingTabs_.reset(); });
    const int activePage = boards_.LoadBoards();
    AddBoardTabs(*loadingTabs_);
    return activePage;
}

void MainWindow::AddBoardTabs(const QList<Ribbon::NewTab>& tabs) {
    if (!tabs.isEmpty()) {
        CommandRibbon->AddTabs(tabs);
        GroupConnection->SetShown(true);
        GroupEmulator->SetShown(true);
    }
    ShowEmptyAreaHint();
}

void MainWindow::AddBoard() {
    BoardDialog& d = *setup_.boardDialog;
    d.SetPurpose(BoardDialog::Purpose::Add);
    if (d.exec() != QDialog::Accepted)
        return;
    SetBlueToothRequest(AddBoardFromForm(boards_, d.Fields()));
}

void MainWindow::SetupBoard() {
    const QString tab = ActiveTabName();
    if (tab == QLatin1String(kAllBoardsTabName))
        return;
    const auto number = BoardNumberOfTab(tab);
    const int index = number ? boards_.FindBoard(*number) : -1;
    if (index < 0)
        return;
    Board& board = *boards_.Boards()[std::size_t(index)];
    BoardDialog& d = *setup_.boardDialog;
    d.SetInput(BoardFormOf(board.Fields()));
    d.SetPurpose(BoardDialog::Purpose::Setup);
    if (d.exec() != QDialog::Accepted)
        return;
    const bool blueTooth = SetupBoardFromForm(board, d.Fields());
    CommandRibbon->SetTabCaption(tab, TabCaptionOf(board));
    SetBlueToothRequest(blueTooth);
}

void MainWindow::DeleteBoard() {
    const QString tab = ActiveTabName();
    if (tab == QLatin1String(kAllBoardsTabName))
        return;
    const auto number = BoardNumberOfTab(tab);
    if (!number)
        return;
    QMessageBox question(QMessageBox::NoIcon, QStringLiteral("Удаление табло"),
                         QStringLiteral("Вы действительно хотите удалить табло?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    for (DocumentWindow* w : documents_->DocumentWindows())
        if (w->TabName() == tab)
            w->parentWidget()->close();
    boards_.DeleteBoard(*number); // erases the section first; a refused write keeps the board
    CommandRibbon->RemoveTab(tab);
    if (CommandRibbon->TabCount() == 1) {
        GroupConnection->SetShown(false);
        GroupEmulator->SetShown(false);
    }
    ShowEmptyAreaHint();
}

void MainWindow::TabChanged() {
    documents_->ShowActiveTabDocuments();
}

// ---- Documents ------------------------------------------------------------------------------

QString MainWindow::ActiveTabName() const {
    return CommandRibbon->ActiveName();
}

DocumentWindow* MainWindow::ActiveDocumentWindow() const {
    QMdiSubWindow* sub = DocumentArea->currentSubWindow();
    if (!sub || !sub->isVisible())
        return nullptr;
    auto* frm = qobject_cast<DocumentWindow*>(sub->widget());
    return frm && frm->TabName() == ActiveTabName() ? frm : nullptr;
}

void MainWindow::HostDocumentWindow(DocumentWindow& window) {
    QMdiSubWindow* sub = DocumentArea->addSubWindow(&window, DocumentWindow::SubWindowFlags());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
}

void MainWindow::ShowPaletteForBoard(DocumentWindow& window) {
    if (boards_.BoardIndexOfTab(ActiveTabName()) < 0)
        return;
    if (boards_.CurrentBoard()->Fields().Height == kHeight16)
        window.ShowPalette16();
}

void MainWindow::ShowStatusHint(const QString& text) {
    ProgressLabel->setText(text);
}

// ---- Status bar and port watcher ------------------------------------------------------------

void MainWindow::SetStatusText(const QString& text) {
    MessageLabel->setText(text);
}

void MainWindow::SetPortButtonsVisible(bool visible) {
    PortsBar->setVisible(visible);
}

void MainWindow::UpdatePortTimer() {
    watcher_.UpdatePortTimer(setup_.ports->Ports());
}

void MainWindow::GivePortToTab() {
    if (GivePortToTabBoard(boards_, ActiveTabName(), watcher_.NewPort))
        watcher_.TakeMessageDown();
}

void MainWindow::StartEmulator() {
    DocumentWindow* editor = ActiveDocumentWindow();
    const bool boardTab = boards_.BoardIndexOfTab(ActiveTabName()) >= 0;
    const BoardFields* board = boardTab ? &boards_.CurrentBoard()->Fields() : nullptr;
    switch (
        ChooseEmulatorWindow(editor != nullptr, boardTab, board ? board->Height : kHeightNone)) {
    case EmulatorWindowKind::Rows8:
        Emulator8Window::Open(this, board->Type, board->CountString, board->Width, editor->Text());
        break;
    case EmulatorWindowKind::Rows16:
        Emulator16Window::Open(this, board->Width, editor->Text());
        break;
    case EmulatorWindowKind::None:
        break;
    }
}

void MainWindow::ChooseBoardForPort() {
    const std::optional<int> number = setup_.portChooser->Choose(boards_);
    if (number && GivePortToBoard(boards_, *number, watcher_.NewPort))
        watcher_.TakeMessageDown();
}

// ---- Update ---------------------------------------------------------------------------------

bool MainWindow::AskYesNo(const QString& title, const QString& text) {
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void MainWindow::ShowMessage(const QString& text) {
    QMessageBox::information(this, windowTitle(), text);
}

bool MainWindow::IsProgressVisible() const {
    return setup_.progressForm->isVisible();
}

void MainWindow::ShowProgress(const QString& caption) {
    setup_.progressForm->setWindowTitle(caption);
    setup_.progressForm->show();
}

void MainWindow::SetProgress(int maximum, int position, const QString& label) {
    setup_.progressForm->Bar->setMaximum(maximum);
    setup_.progressForm->Bar->setValue(position);
    setup_.progressForm->PercentLabel->setText(label);
}

void MainWindow::CloseProgress() {
    setup_.progressForm->hide();
}

void MainWindow::CloseMainWindow() {
    close();
}

// ---- Start-up and close ---------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void MainWindow::FormShow() {
    const QStringList args = setup_.arguments;
    if (!args.isEmpty() && args[0] == u"autosend") {
        StartAutosend(args.value(1));
        return;
    }
    ApplyStoredGeometry();
    TimerShowForm.start();
}

void MainWindow::ApplyStoredGeometry() {
    Guarded([&] {
        const QRect now = geometry();
        const WindowPlacement p = ReadWindowPlacement(
            ProfileFile(setup_.settingsFile).Load(), {now.width(), now.height(), now.x(), now.y()});
        documents_->SetPaletteWidth(p.PaletteWidth);
        // The stored numbers are the client area's; the screens' areas must hold the frame too.
        const QRect frame = frameGeometry();
        const QMargins margins(now.left() - frame.left(), now.top() - frame.top(),
                               frame.right() - now.right(), frame.bottom() - now.bottom());
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        const QRect placed =
            PlaceOnScreens(QRect(p.Left, p.Top, p.Width, p.Height).marginsAdded(margins), screens);
        if (const QScreen* on = QGuiApplication::screenAt(placed.center()))
            setMinimumSize(
                kMinimumSize.boundedTo(on->availableGeometry().marginsRemoved(margins).size()));
        const QRect client = placed.marginsRemoved(margins);
        setGeometry(QRect(client.topLeft(), client.size().expandedTo(minimumSize())));
    });
}

std::optional<FileLock> MainWindow::LockWorkspace(bool exclusive) {
    const QString folder = setup_.documentsFolder;
    try {
        if (exclusive && !QDir().mkpath(folder))
            throw FileLockError(QStringLiteral("cannot create the folder"));
        return std::optional<FileLock>(std::in_place,
                                       QDir(folder).filePath(QLatin1String(kWorkspaceLockFileName)),
                                       exclusive, kShortLockWait);
    } catch (const FileLockError& e) {
        ReportError((exclusive ? QStringLiteral("Открытые документы не сохранены (папка %1): %2.")
                               : QStringLiteral("Сохранённые документы не открыты (папка %1): %2."))
                        .arg(QDir::toNativeSeparators(folder), e.Reason()));
        return std::nullopt;
    }
}

void MainWindow::TimerShowFormTimer() {
    TimerShowForm.stop();
    // Another copy of the program saving the workspace now: its documents stay stored, for
    // the next start, and this run's close leaves them as they are.
    const std::optional<FileLock> lock = LockWorkspace(false);
    workspaceRestored_ = lock.has_value();
    if (lock && documents_->RestoreWorkspace(setup_.documentsFolder))
        update_->StartUpdateCheck(UpdateCheckKind::Automatic);
    if (!demoText_.isEmpty() && documents_->DocumentWindows().isEmpty())
        documents_->NewDocument().SetText(ParseTaggedText(demoText_));
    Q_EMIT Ready();
}

// ---- Link requests --------------------------------------------------------------------------

namespace {

// The read-back into an editor window, on the UI thread.
class EditorMessageSink final : public MessageSink {
public:
    explicit EditorMessageSink(MessageEdit& edit)
        : edit_(edit) {}
    void Clear() override { edit_.SetMessage({}); }
    void InsertText(const QString& text) override { edit_.InsertPlain(text); }
    void InsertEffect(std::uint8_t code) override { edit_.InsertEffect(code); }

private:
    MessageEdit& edit_;
};

} // namespace

DispatchSnapshot MainWindow::TakeSnapshot() {
    DispatchSnapshot snap;
    const QString tab = ActiveTabName();
    snap.allBoards = tab == QLatin1String(kAllBoardsTabName);
    snap.targets = BoardTargetsOfTab(boards_, tab);
    snap.address = std::uint8_t(qMax(0, AddressCombo->currentIndex()));
    snap.brightness = BrightnessSlider->value();
    if (DocumentWindow* editor = ActiveDocumentWindow())
        snap.editor = ActiveEditor{editor, editor->Text()};
    return snap;
}

void MainWindow::ShowStatus(const QString& text) {
    SetStatusText(text);
    watcher_.RestartStatusAge();
}

void MainWindow::ShowProgress(const DispatchProgress& progress) {
    ProgressLabel->setText(DispatchProgressText(progress));
    // Later, not inside this step: the worker waits for the step, the close for the worker.
    if (progress.outcome != BoardOutcome::Serving &&
        autosend_.BoardFinished(progress.outcome == BoardOutcome::Done))
        QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::ShowSummary(const QString& text) {
    ProgressLabel->setText(text);
}

MessageSink* MainWindow::EditorSink(QObject* editorWindow) {
    auto* frm = qobject_cast<DocumentWindow*>(editorWindow);
    if (!frm)
        return nullptr;
    editorSink_ = std::make_unique<EditorMessageSink>(*frm->Editor());
    return editorSink_.get();
}

void MainWindow::StartAutosend(const QString& path) {
    QString openError;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        openError = QStringLiteral("no such file: ") + path;
    } else {
        try {
            documents_->OpenDocument(path);
        } catch (const std::exception& e) {
            openError = QString::fromUtf8(e.what());
        }
    }
    switch (
        autosend_.Begin(openError.isEmpty(), int(boards_.TargetsOfTab(ActiveTabName()).size()))) {
    case AutosendRun::Start::Send:
        flags_.IsSendData = true;
        return;
    case AutosendRun::Start::NoFile:
        std::fprintf(stderr, "ornivel autosend: %s\n", qPrintable(openError));
        break;
    case AutosendRun::Start::NoBoard:
        std::fprintf(stderr, "ornivel autosend: the active tab has no board\n");
        break;
    }
    QTimer::singleShot(0, this, &QWidget::close);
}

bool MainWindow::event(QEvent* event) {
    // The status bar's own message would hide both panels while a tip shows.
    if (event->type() == QEvent::StatusTip) {
        StatusTipPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // A tip is of the command under the pointer: none once the pointer has left the window.
    if (event->type() == QEvent::Leave)
        StatusTipPanel->clear();
    return LinkWorkerWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!closing_) {
        closing_ = true;
        FormClose();
        Q_EMIT Closed();
    }
}

void MainWindow::FormClose() {
    ProfileFile profile(setup_.settingsFile, kShortLockWait);
    // A settings file set aside at start-up has been reported then; it is not written.
    const bool keepProfile = !profile.IsSetAside();
    CloseSteps steps;
    if (keepProfile) {
        steps.WriteActivePage = [&] { SaveActivePage(profile, CommandRibbon->ActiveIndex()); };
        steps.WriteGeometry = [&] {
            const QRect g = normalGeometry();
            SaveWindowPlacement(profile,
                                {g.width(), g.height(), g.x(), g.y(), documents_->PaletteWidth()});
        };
    }
    steps.StopPortWatcher = [this] { UpdatePort.stop(); };
    steps.SaveWorkspace = [this] {
        if (const std::optional<FileLock> lock = LockWorkspace(true))
            documents_->SaveWorkspace(setup_.documentsFolder);
    };
    steps.StartSwapper = [this] {
        StartSwapper(setup_.executablePath, QCoreApplication::arguments().mid(1));
    };
    steps.StopLinkWorker = [this] { StopLinkWorker(); };
    // A close before the stored documents are open again (a signal in the first moments) keeps
    // them: the restore that has not run yet does not run now.
    TimerShowForm.stop();
    CloseState state;
    state.autosend = autosend_.Active();
    state.updateReady = update_->UpdateReady();
    state.workspaceRestored =
        workspaceRestored_ ||
        !QFileInfo::exists(QDir(setup_.documentsFolder).filePath(kDocumentListFileName));
    RunClose(state, steps, [this](const QString& text) { ReportError(text); });
}

} // namespace ornivel
