/*
 * Builds the main window and turns its commands into work on boards and documents. Requests to a
 * board do not touch the link here: they raise a flag in flags_, and the link worker's next pass
 * runs the dispatcher, which comes back to the window for a snapshot of its state and to show
 * status, progress and read-back text. The first show event leads either to an unattended send or
 * to the restore of the stored documents. Closing gathers its work as a set of steps and lets
 * RunClose carry them out. The worker must be stopped before the members its passes read are
 * destroyed.
 */
#include "app/ui/Mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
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
#include "app/ui/Aboutfrm.h"
#include "app/ui/Icons.h"
#include "app/ui/Progressfrm.h"
#include "app/ui/Ribbon.h"
#include "emulator/EmulatorOpening.h"
#include "emulator/ui/Emulatorfrm.h"
#include "emulator/ui/Stringemu16.h"
#include "link/Dispatcher.h"
#include "link/UiHandOver.h"
#include "link/Usercport.h"
#include "link/ui/PortComboBox.h"
#include "link/ui/SPortfrm.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "messages/Workspace.h"
#include "messages/ui/MessageEdit.h"
#include "profile/WindowPlacement.h"
#include "registry/LinkTargets.h"
#include "registry/PortAssign.h"
#include "registry/SerialPortList.h"
#include "registry/TabloForm.h"
#include "registry/ui/Addtablofrm.h"
#include "registry/ui/Portshowfrm.h"
#include "selfupdate/ProgramVersion.h"
#include "selfupdate/SwapperLaunch.h"
#include "selfupdate/UpdateController.h"

namespace ornivel {
namespace {

// Another program holds the settings file's lock, or the workspace's, for milliseconds; one that
// holds it longer is stuck, and the close does not hang on it: each of its writes waits half a
// second at most and then says what was not saved. The start waits as long for the workspace.
constexpr std::chrono::milliseconds kShortLockWait{500};

// A command with its hint; the tooltip names its keys, so they can be learnt from the ribbon.
QAction* MakeAction(QObject* owner, const QString& caption, IconKind icon, const QString& hint = {},
                    const QList<QKeySequence>& shortcuts = {}) {
    auto* a = new QAction(CommandIcon(icon), caption, owner);
    const QString text = hint.isEmpty() ? caption : hint;
    QStringList keys;
    for (const QKeySequence& k : shortcuts)
        keys << k.toString(QKeySequence::NativeText);
    // The keys go into the tooltip only. The send command, with F5 and Ctrl+Return, gets its
    // caption followed by both keys in brackets, while its status tip stays the bare caption.
    a->setToolTip(keys.isEmpty()
                      ? text
                      : text + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + u')');
    a->setStatusTip(text);
    a->setShortcuts(shortcuts);
    return a;
}

} // namespace

// The order of the calls matters. BuildActions comes first because the ribbon, the status bar and
// the menu place its actions, and the menu's button goes into the ribbon's quick access bar. The
// board store's callback adds a ribbon tab, so boards are loaded only once the widgets exist.
TMainForm::TMainForm(const MainFormSetup& setup, QWidget* parent)
    : TFormPort(setup.settingsFile, parent)
    , setup_(setup)
    , tablos_(ProfileFile(setup.settingsFile), [this](TTablo& t) { AddTabloTab(t); }) {
    setWindowTitle(QStringLiteral("Ornivel"));
    setMinimumSize(750, 450);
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
    layout->addWidget(dxRibbon1);
    layout->addWidget(DocumentArea, 1);
    setCentralWidget(central);

    // In the area's viewport, below the document windows, which it never covers.
    EmptyAreaAddTablo = new QToolButton(DocumentArea->viewport());
    // The button runs the ribbon's own action, so a click takes the same guarded path as the
    // command on the quick access bar.
    EmptyAreaAddTablo->setDefaultAction(AddTabloSetting);
    EmptyAreaAddTablo->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    EmptyAreaAddTablo->setIconSize(QSize(48, 48));
    EmptyAreaAddTablo->setText(QStringLiteral("Добавить табло"));
    EmptyAreaAddTablo->setAutoRaise(true);
    DocumentArea->installEventFilter(this);

    documents_ = std::make_unique<DocumentStore>(*this, this);
    update_ = std::make_unique<UpdateController>(*this, setup.executablePath, setup.settingsFile);

    // A tab change goes straight to documents_, so the document store has to exist before this
    // connection and before the first tabs are added.
    connect(dxRibbon1, &Ribbon::TabChanged, this, &TMainForm::dxRibbon1TabChanged);
    const int activePage = LoadTabloTabs();
    dxRibbon1->SetActiveIndex(activePage);
    ShowEmptyAreaHint();

    UpdatePort.setInterval(1000);
    connect(&UpdatePort, &QTimer::timeout, this, &TMainForm::UpdatePortTimer);
    UpdatePort.start();
    // FormShow starts this timer, so the stored documents are opened from the event loop, after
    // the first show event has returned, and not inside it.
    TimerShowForm.setInterval(10);
    TimerShowForm.setSingleShot(true);
    connect(&TimerShowForm, &QTimer::timeout, this, &TMainForm::TimerShowFormTimer);

    handOver_ = UiHandOver::Create(this);
    dispatcher_ = std::make_unique<Dispatcher>(LinkWorker(), flags_, *this, handOver_);
    // Started last: a pass can begin at once, and it uses dispatcher_, which in turn asks for the
    // tabs, documents and controls built above.
    StartLinkWorker();
}

TMainForm::~TMainForm() {
    // Before anything a pass reads goes.
    StopLinkWorker();
}

// Runs on the worker's thread, as the callback given to it in StartLinkWorker. Widgets must not be
// touched from here directly; window state reaches the dispatcher through TakeSnapshot.
void TMainForm::ProcessRequests() {
    dispatcher_->ProcessRequests();
}

// An exception must not escape from a slot into Qt's event loop. A command that throws stops at
// that point, its message is shown, and the window goes on running. Only exceptions derived from
// std::exception are caught.
void TMainForm::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ReportError(WindowErrorText(e));
    }
}

void TMainForm::ReportError(const QString& text) {
    QMessageBox::critical(this, windowTitle(), text);
}

void TMainForm::BuildActions() {
    AddTabloSetting = MakeAction(this, QStringLiteral("Добавить табло"), IconKind::AddBoard,
                                 QStringLiteral("Добавить новое табло"));
    dxBarButton26 = MakeAction(this, QStringLiteral("Удалить табло"), IconKind::DeleteBoard);
    dxBarButton33 = MakeAction(this, QStringLiteral("Проверить обновление"), IconKind::CheckUpdate);
    dxBarButton34 = MakeAction(this, QStringLiteral("О программе"), IconKind::About);
    FileNew1 = MakeAction(this, QStringLiteral("Создать"), IconKind::NewDocument, {},
                          {QKeySequence(Qt::CTRL | Qt::Key_N)});
    FileOpen1 = MakeAction(this, QStringLiteral("Открыть"), IconKind::OpenDocument, {},
                           {QKeySequence(Qt::CTRL | Qt::Key_O)});
    FileSave1 = MakeAction(this, QStringLiteral("Сохранить"), IconKind::SaveDocument, {},
                           {QKeySequence(Qt::CTRL | Qt::Key_S)});
    FileSaveAs1 = MakeAction(this, QStringLiteral("Сохранить как..."), IconKind::SaveDocument);
    EditCut1 = MakeAction(this, QStringLiteral("Вырезать"), IconKind::Cut, {},
                          {QKeySequence(Qt::CTRL | Qt::Key_X)});
    EditCopy1 = MakeAction(this, QStringLiteral("Копировать"), IconKind::Copy, {},
                           {QKeySequence(Qt::CTRL | Qt::Key_C)});
    EditPaste1 = MakeAction(this, QStringLiteral("Вставить"), IconKind::Paste, {},
                            {QKeySequence(Qt::CTRL | Qt::Key_V)});
    SendData = MakeAction(this, QStringLiteral("Отправить в табло"), IconKind::SendToBoard, {},
                          {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    GetData = MakeAction(this, QStringLiteral("Получить из табло"), IconKind::ReadFromBoard, {},
                         {QKeySequence(Qt::Key_F6)});
    SendTime = MakeAction(this, QStringLiteral("Отправить время"), IconKind::SendTime, {},
                          {QKeySequence(Qt::Key_F7)});
    dxBarLargeButton5 =
        MakeAction(this, QStringLiteral("Настройка табло"), IconKind::BoardSettings);
    dxBarLargeButton6 = MakeAction(this, QStringLiteral("Запустить"), IconKind::RunEmulator);
    dxBarButton37 =
        MakeAction(this, QStringLiteral("x"), IconKind::CloseWindow, QStringLiteral("Закрыть"));
    dxBarButton32 = MakeAction(this, QStringLiteral("Установить"), IconKind::PortSet,
                               QStringLiteral("Установить порт для текущего табло"));
    dxBarButton28 = MakeAction(this, QStringLiteral("Выбрать"), IconKind::PortChoose,
                               QStringLiteral("Выбрать табло  для установики данного порта"));
    ActSettingPort = new QAction(QStringLiteral("Подключение табло"), this);
    ActSettingPort->setToolTip(QStringLiteral("Порт и таймауты связи с табло"));
    ActExit = new QAction(QStringLiteral("В&ыход"), this);

    // Clipboard shortcuts belong to the focused text area; the ribbon buttons only forward.
    for (QAction* a : {EditCut1, EditCopy1, EditPaste1})
        a->setShortcutContext(Qt::WidgetShortcut);

    // Connects a command so that its handler runs inside Guarded. Handlers may therefore throw to
    // give up, for example on a failed settings write, without catching anything themselves.
    const auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([&] { handler(); }); });
    };
    on(AddTabloSetting, [this] { AddTabloSettingExecute(); });
    on(dxBarButton26, [this] { dxBarButton26Click(); });
    on(dxBarButton33, [this] { update_->StartUpdateCheck(UpdateCheckKind::Manual); });
    on(dxBarButton34, [this] { dxBarButton34Click(); });
    on(FileNew1, [this] { documents_->FileNew1Execute(); });
    on(FileOpen1, [this] { documents_->FileOpen1Execute(); });
    on(FileSave1, [this] { documents_->FileSave1Execute(); });
    on(FileSaveAs1, [this] { documents_->FileSaveAs1Execute(); });
    on(EditCut1, [this] { EditCommand(&QTextEdit::cut); });
    on(EditCopy1, [this] { EditCommand(&QTextEdit::copy); });
    on(EditPaste1, [this] { EditCommand(&QTextEdit::paste); });
    on(dxBarLargeButton5, [this] { dxBarLargeButton5Click(); });
    on(dxBarButton37, [this] { dxBarButton37Click(); });
    on(dxBarButton32, [this] { dxBarButton32Click(); });
    on(dxBarButton28, [this] { dxBarButton28Click(); });
    on(dxBarLargeButton6, [this] { dxBarLargeButton6Click(); });
    on(ActSettingPort,
       [this] { setup_.portSettings->SetupPort(LinkWorker(), ProfileFile(setup_.settingsFile)); });
    on(SendData, [this] { RaiseRequest(BoardRequest::Send, flags_.IsSendData); });
    on(GetData, [this] { RaiseRequest(BoardRequest::ReadBack, flags_.IsGetData); });
    on(SendTime, [this] { RaiseRequest(BoardRequest::SendTime, flags_.IsSendTime); });
    connect(ActExit, &QAction::triggered, this, &QWidget::close);
}

void TMainForm::BuildRibbon() {
    dxRibbon1 = new Ribbon(this);
    QToolBar* quick = dxRibbon1->QuickAccess();
    quick->setWindowTitle(QStringLiteral("Табло"));
    quick->addAction(AddTabloSetting);
    quick->addAction(dxBarButton26);
    quick->addAction(dxBarButton33);
    quick->addAction(dxBarButton34);

    // The groups are created once and shared between tabs. The all-boards tab below lists four of
    // them, and AddTabloTab lists the same objects again for a board, together with the connection
    // and emulator groups. A change to a control in a shared group is thus seen on every tab that
    // lists it.
    GroupFile = new RibbonGroup(QStringLiteral("Файл"), this);
    GroupFile->AddSmallButton(FileNew1);
    GroupFile->AddSmallButton(FileOpen1);
    GroupFile->AddSmallButton(FileSave1);

    GroupClipboard = new RibbonGroup(QStringLiteral("Буфер обмена"), this);
    GroupClipboard->AddSmallButton(EditCut1);
    GroupClipboard->AddSmallButton(EditCopy1);
    GroupClipboard->AddSmallButton(EditPaste1);

    GroupTransfer = new RibbonGroup(QStringLiteral("Передача информации"), this);
    GroupTransfer->AddLargeButton(SendData);
    GroupTransfer->AddLargeButton(GetData);
    GroupTransfer->AddLargeButton(SendTime);
    EdtBrigth = new QSlider(Qt::Horizontal);
    EdtBrigth->setObjectName(QStringLiteral("EdtBrigth"));
    // The arrow keys move in tens, but a drag can stop at any whole number between, such as 137,
    // and TakeSnapshot passes that value on unrounded.
    EdtBrigth->setRange(10, 250);
    EdtBrigth->setSingleStep(10);
    EdtBrigth->setPageStep(10);
    EdtBrigth->setTickInterval(10);
    EdtBrigth->setTickPosition(QSlider::TicksBelow);
    EdtBrigth->setValue(250);
    EdtBrigth->setMinimumWidth(110);
    EdtBrigth->setAccessibleName(QStringLiteral("Яркость"));
    BrightnessValue = new QLabel;
    BrightnessValue->setAlignment(Qt::AlignCenter);
    const auto showBrightness = [this] {
        BrightnessValue->setText(QString::number(EdtBrigth->value()));
        EdtBrigth->setToolTip(QStringLiteral("Яркость: ") + BrightnessValue->text());
    };
    // Called by hand because the connection below does not exist yet. The starting value was set
    // before it too, so building the window fills in the label without raising IsSendBright.
    showBrightness();
    connect(EdtBrigth, &QSlider::valueChanged, this, [this, showBrightness] {
        showBrightness();
        flags_.IsSendBright = true;
    });
    GroupTransfer->AddControl(EdtBrigth, QStringLiteral("Яркость"), BrightnessValue);

    GroupConnection = new RibbonGroup(QStringLiteral("Подключение табло"), this);
    Adres = new QComboBox;
    Adres->setObjectName(QStringLiteral("Adres"));
    // Each entry's index equals the number it shows, 0 to 10, and TakeSnapshot relies on this: it
    // reads the index as the address and never parses the text. Inserting or sorting entries would
    // send to the wrong address.
    for (int i = 0; i <= 10; ++i)
        Adres->addItem(QString::number(i));
    Adres->setCurrentIndex(1);
    GroupConnection->AddControl(Adres, QStringLiteral("Адрес Табло"));
    GroupConnection->AddLargeButton(dxBarLargeButton5);
    // These two groups stay hidden until the first board tab exists. AddTabloTabs shows them, and
    // deleting the last board hides them again.
    GroupConnection->SetShown(false);

    GroupEmulator = new RibbonGroup(QStringLiteral("Эмулятор"), this);
    GroupEmulator->AddLargeButton(dxBarLargeButton6);
    GroupEmulator->SetShown(false);

    GroupWindow = new RibbonGroup(QStringLiteral("Окно"), this);
    GroupWindow->AddSmallButton(dxBarButton37);

    // Other methods recognise this tab by comparing the active name with kAllTabloTabName, so the
    // literal here has to equal that constant.
    dxRibbon1->AddTab(QStringLiteral("AllTablo"), QStringLiteral("Все Табло"),
                      {GroupFile, GroupClipboard, GroupTransfer, GroupWindow});
}

void TMainForm::BuildStatusBar() {
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setMinimumWidth(200);
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setMinimumWidth(250);
    StatusPanel1->resize(300, StatusPanel1->height());
    PortsBar = new QToolBar(QStringLiteral("Порты"), this);
    PortsBar->setIconSize(QSize(16, 16));
    PortsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left layout puts the first action added at the right edge, with the second to its
    // left.
    PortsBar->setLayoutDirection(Qt::RightToLeft);
    PortsBar->addAction(dxBarButton32);
    PortsBar->addAction(dxBarButton28);
    StatusTipPanel = new QLabel(this);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(separator);
    statusBar()->addWidget(StatusPanel1, 1);
    statusBar()->addPermanentWidget(StatusTipPanel);
    statusBar()->addPermanentWidget(PortsBar);
    // Stays hidden until SetPortButtonsVisible is called with true.
    PortsBar->hide();
}

void TMainForm::BuildApplicationMenu() {
    ApplicationMenu = new QMenu(this);
    // The menu's own captions, each running a ribbon command.
    const auto item = [this](const QString& caption, QAction* command) {
        // The entry only triggers the ribbon's action, so the work runs once, through that
        // action's guarded handler, and a disabled command does nothing from the menu either.
        QAction* a =
            ApplicationMenu->addAction(command->icon(), caption, command, &QAction::trigger);
        a->setShortcut(command->shortcut());
        a->setShortcutContext(Qt::WidgetShortcut); // the ribbon's action owns the shortcut
    };
    item(QStringLiteral("&Создать"), FileNew1);
    item(QStringLiteral("&Сохранить"), FileSave1);
    item(QStringLiteral("Сохранить &как..."), FileSaveAs1);
    item(QStringLiteral("&Закрыть"), dxBarButton37);
    ApplicationMenu->addSeparator();
    ApplicationMenu->addAction(ActSettingPort);
    ApplicationMenu->addSeparator();
    ApplicationMenu->addAction(ActExit);
    auto* button = new QToolButton(dxRibbon1);
    button->setText(QStringLiteral("Файл"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(ApplicationMenu);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is inserted in front of AddTabloSetting, which BuildRibbon must already have put
    // on this bar; otherwise there is no such place and the button lands at the end.
    dxRibbon1->QuickAccess()->insertWidget(AddTabloSetting, button);
}

void TMainForm::dxBarButton34Click() {
    TAboutForm* about = setup_.aboutForm;
    about->Label1->setText(QStringLiteral("Версия: 1.") + QString::number(ProgramVersion));
    about->show();
    about->raise();
}

void TMainForm::dxBarButton37Click() {
    // The editor's parent is the MDI sub-window made in HostDocumentWindow. Closing that one,
    // which has WA_DeleteOnClose, removes the frame and the editor together.
    if (TStringFrm* active = ActiveDocumentWindow())
        active->parentWidget()->close();
}

void TMainForm::EditCommand(void (QTextEdit::*operation)()) {
    // A focused text area wins, whichever window it is in. When the focus is elsewhere the command
    // falls back to the active document, and with no document it does nothing.
    if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget()))
        (edit->*operation)();
    else if (TStringFrm* active = ActiveDocumentWindow())
        (active->RichEdit1()->*operation)();
}

// ---- Boards --------------------------------------------------------------------------------

QString TMainForm::TabCaptionOf(const TTablo& tablo) {
    // A name that is empty or only spaces gives a caption made from the number, so board 3 becomes
    // "Табло 3". Any other name is used as stored, with its outer spaces kept.
    const QString& name = tablo.Fields().Name;
    return name.trimmed().isEmpty() ? QStringLiteral("Табло %1").arg(tablo.Number()) : name;
}

void TMainForm::ShowEmptyAreaHint() {
    const bool none = tablos_.Tablos().empty();
    EmptyAreaAddTablo->setVisible(none);
    if (none) {
        EmptyAreaAddTablo->adjustSize();
        const QRect area = DocumentArea->viewport()->rect();
        // Centres the button by lining up the two middle points. In a viewport of 800 by 600 the
        // centre is (399, 299); a button of 120 by 80 has its own centre at (59, 39), so it moves
        // to (340, 260).
        EmptyAreaAddTablo->move(area.center() - EmptyAreaAddTablo->rect().center());
        EmptyAreaAddTablo->lower();
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DocumentArea && event->type() == QEvent::Resize)
        ShowEmptyAreaHint();
    return TFormPort::eventFilter(watched, event);
}

// Checks a request on the UI thread before the worker can see it. RequestRefusal gets the number
// of boards the tab addresses and whether a document is active; a text from it is shown as the
// reason and the flag stays down. The flag is raised last, because the worker may act on it at
// once.
void TMainForm::RaiseRequest(BoardRequest request, std::atomic<bool>& flag) {
    const QString tab = ActiveTabName();
    const QString refusal = RequestRefusal(request, int(tablos_.TargetsOfTab(tab).size()),
                                           ActiveDocumentWindow() != nullptr);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // Characters the board cannot show would not reach it as written: the operator decides.
    if (request == BoardRequest::Send) {
        // The active document is used here without a null check, so RequestRefusal must return a
        // text for Send when its last argument is false.
        const QString question = UnshowableQuestion(ActiveDocumentWindow()->Text());
        if (!question.isEmpty() &&
            QMessageBox::question(this, windowTitle(), question) != QMessageBox::Yes)
            return;
    }
    flag = true;
}

void TMainForm::AddTabloTab(TTablo& tablo) {
    Ribbon::NewTab tab{
        TabloTabName(tablo.Number()),
        TabCaptionOf(tablo),
        {GroupFile, GroupClipboard, GroupTransfer, GroupConnection, GroupEmulator, GroupWindow}};
    // loadingTabs_ is set only while LoadTabloTabs runs. Then the tab is collected for one joint
    // insertion; at other times, as when the operator adds a board, it goes to the ribbon at once.
    if (loadingTabs_)
        loadingTabs_->append(std::move(tab));
    else
        AddTabloTabs({tab});
}

// Gathers the tabs that the store's callback reports during the load and inserts them together:
// three reported boards mean three calls of AddTabloTab but one AddTabs. The returned index is the
// tab to activate, which the constructor does after the insertion.
int TMainForm::LoadTabloTabs() {
    loadingTabs_.emplace();
    // Clears the list even if the load throws. Left set, it would swallow the tab of the next
    // board added, which would then not appear on the ribbon.
    const auto done = qScopeGuard([this] { loadingTabs_.reset(); });
    const int activePage = tablos_.LoadTablos();
    AddTabloTabs(*loadingTabs_);
    return activePage;
}

// An empty list is a normal case, a start with no boards. The groups then stay hidden, but the
// hint is still refreshed so that its button appears.
void TMainForm::AddTabloTabs(const QList<Ribbon::NewTab>& tabs) {
    if (!tabs.isEmpty()) {
        dxRibbon1->AddTabs(tabs);
        GroupConnection->SetShown(true);
        GroupEmulator->SetShown(true);
    }
    ShowEmptyAreaHint();
}

void TMainForm::AddTabloSettingExecute() {
    TAddTabloForm& d = *setup_.addTabloForm;
    d.SetPurpose(TAddTabloForm::Purpose::Add);
    if (d.exec() != QDialog::Accepted)
        return;
    // The tab is not made here: adding the board to tablos_ runs the callback given in the
    // constructor, which calls AddTabloTab.
    SetBlueToothRequest(AddTabloFromForm(tablos_, d.Fields()));
}

void TMainForm::dxBarLargeButton5Click() {
    const QString tab = ActiveTabName();
    if (tab == QLatin1String(kAllTabloTabName))
        return;
    const auto number = BoardNumberOfTab(tab);
    // A board's number is not its position in the list: if board 3 is the only one left, its
    // number is 3 and its index 0. Tabs are named by number, so the index is looked up anew, with
    // -1 when there is no such board.
    const int index = number ? tablos_.FindTablo(*number) : -1;
    if (index < 0)
        return;
    TTablo& tablo = *tablos_.Tablos()[std::size_t(index)];
    TAddTabloForm& d = *setup_.addTabloForm;
    d.SetInput(TabloFormOf(tablo.Fields()));
    d.SetPurpose(TAddTabloForm::Purpose::Setup);
    if (d.exec() != QDialog::Accepted)
        return;
    const bool blueTooth = SetupTabloFromForm(tablo, d.Fields());
    // The name may have changed in the dialog, so the caption is worked out again. The tab's
    // internal name is built from the number and stays the key for finding its board and
    // documents.
    dxRibbon1->SetTabCaption(tab, TabCaptionOf(tablo));
    SetBlueToothRequest(blueTooth);
}

void TMainForm::dxBarButton26Click() {
    const QString tab = ActiveTabName();
    if (tab == QLatin1String(kAllTabloTabName))
        return;
    const auto number = BoardNumberOfTab(tab);
    if (!number)
        return;
    QMessageBox question(QMessageBox::NoIcon, QStringLiteral("Удаление табло"),
                         QStringLiteral("Вы действительно хотите удалить табло?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    for (TStringFrm* w : documents_->DocumentWindows())
        if (w->TabName() == tab)
            w->parentWidget()->close();
    tablos_.DeleteTablo(*number); // erases the section first; a refused write keeps the board
    // If DeleteTablo throws, this line is skipped and Guarded shows the error, so the tab stays on
    // the ribbon together with its board.
    dxRibbon1->RemoveTab(tab);
    // The one tab left is the all-boards tab, which this handler refuses to delete, so no board
    // tab remains.
    if (dxRibbon1->TabCount() == 1) {
        GroupConnection->SetShown(false);
        GroupEmulator->SetShown(false);
    }
    ShowEmptyAreaHint();
}

void TMainForm::dxRibbon1TabChanged() {
    documents_->ShowActiveTabDocuments();
}

// ---- Documents ------------------------------------------------------------------------------

QString TMainForm::ActiveTabName() const {
    return dxRibbon1->ActiveName();
}

// Returns the document that commands should act on, or null. The area's current sub-window alone
// is not enough: it can be hidden, or belong to a tab other than the active one, and a command
// must not reach a document the operator is not looking at.
TStringFrm* TMainForm::ActiveDocumentWindow() const {
    QMdiSubWindow* sub = DocumentArea->currentSubWindow();
    if (!sub || !sub->isVisible())
        return nullptr;
    auto* frm = qobject_cast<TStringFrm*>(sub->widget());
    return frm && frm->TabName() == ActiveTabName() ? frm : nullptr;
}

void TMainForm::HostDocumentWindow(TStringFrm& window) {
    // The editor becomes a child of the new sub-window, which the area owns. From here on it is
    // destroyed with that sub-window, so pointers to it do not outlive a close.
    QMdiSubWindow* sub = DocumentArea->addSubWindow(&window, TStringFrm::SubWindowFlags());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
}

void TMainForm::ShowPaletteForBoard(TStringFrm& window) {
    // CurrentTablo is read only after GetCurrentTablo has returned zero or more for the active
    // tab; a negative result means the tab has no single board.
    if (tablos_.GetCurrentTablo(ActiveTabName()) < 0)
        return;
    if (tablos_.CurrentTablo()->Fields().Height == kHeight16)
        window.ShowPalette16();
}

void TMainForm::ShowStatusHint(const QString& text) {
    StatusPanel0->setText(text);
}

// ---- Status bar and port watcher ------------------------------------------------------------

void TMainForm::SetStatusText(const QString& text) {
    StatusPanel1->setText(text);
}

void TMainForm::SetPortButtonsVisible(bool visible) {
    PortsBar->setVisible(visible);
}

void TMainForm::UpdatePortTimer() {
    watcher_.UpdatePortTimer(setup_.ports->Ports());
}

void TMainForm::dxBarButton32Click() {
    // The message is taken down only when a board really received the port. Otherwise it stays,
    // and the operator can still choose another board for the same port.
    if (GivePortToTabBoard(tablos_, ActiveTabName(), watcher_.NewPort))
        watcher_.TakeMessageDown();
}

void TMainForm::dxBarLargeButton6Click() {
    TStringFrm* editor = ActiveDocumentWindow();
    const bool boardTab = tablos_.GetCurrentTablo(ActiveTabName()) >= 0;
    const TabloFields* board = boardTab ? &tablos_.CurrentTablo()->Fields() : nullptr;
    // Off a board tab, board is null and the height passed is kHeightNone. The two opening cases
    // use board and editor without checking them, so ChooseEmulatorWindow must return None
    // whenever its first or second argument is false.
    switch (
        ChooseEmulatorWindow(editor != nullptr, boardTab, board ? board->Height : kHeightNone)) {
    case EmulatorWindowKind::Rows8:
        TEmulatorForm::Open(this, board->Type, board->CountString, board->Width, editor->Text());
        break;
    case EmulatorWindowKind::Rows16:
        TSTRING_EMU16::Open(this, board->Width, editor->Text());
        break;
    case EmulatorWindowKind::None:
        break;
    }
}

void TMainForm::dxBarButton28Click() {
    const std::optional<int> number = setup_.portChooser->Choose(tablos_);
    // No choice in the dialog gives an empty optional, and then neither the boards nor the message
    // change.
    if (number && GivePortToBoard(tablos_, *number, watcher_.NewPort))
        watcher_.TakeMessageDown();
}

// ---- Update ---------------------------------------------------------------------------------

bool TMainForm::AskYesNo(const QString& title, const QString& text) {
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TMainForm::ShowMessage(const QString& text) {
    QMessageBox::information(this, windowTitle(), text);
}

bool TMainForm::IsProgressVisible() const {
    return setup_.progressForm->isVisible();
}

void TMainForm::ShowProgress(const QString& caption) {
    setup_.progressForm->setWindowTitle(caption);
    setup_.progressForm->show();
}

void TMainForm::SetProgress(int maximum, int position, const QString& label) {
    // The maximum goes first because QProgressBar ignores a value outside its range: with an old
    // maximum of 100, position 150 would be dropped if it were set before the new maximum.
    setup_.progressForm->ProgressBar1->setMaximum(maximum);
    setup_.progressForm->ProgressBar1->setValue(position);
    setup_.progressForm->cxLabel1->setText(label);
}

void TMainForm::CloseProgress() {
    setup_.progressForm->hide();
}

void TMainForm::CloseMainWindow() {
    close();
}

// ---- Start-up and close ---------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events can come again, for instance after the window has been hidden, so the start-up
    // work is tied to the first one only.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    const QStringList args = setup_.arguments;
    // An autosend run skips the stored geometry and the timer, so no workspace is restored and
    // Ready is not emitted. A missing path gives an empty string from args.value(1), which
    // StartAutosend treats as no file.
    if (!args.isEmpty() && args[0] == u"autosend") {
        StartAutosend(args.value(1));
        return;
    }
    ApplyStoredGeometry();
    TimerShowForm.start();
}

void TMainForm::ApplyStoredGeometry() {
    // A failure to read the settings is reported and leaves the window at the size the constructor
    // gave it; the start goes on.
    Guarded([&] {
        const WindowPlacement p = ReadWindowPlacement(ProfileFile(setup_.settingsFile).Load(),
                                                      {width(), height(), x(), y()});
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        const QRect placed = PlaceOnScreens(QRect(p.Left, p.Top, p.Width, p.Height), screens);
        // The result may be smaller than the window allows. Each side is raised to the minimum on
        // its own, so 600 by 500 becomes 750 by 500.
        resize(placed.size().expandedTo(minimumSize()));
        move(placed.topLeft());
    });
}

// Takes the workspace lock, shared for reading at the start and exclusive for saving at the close.
// An empty result means the failure has already been shown to the user, so callers just skip their
// work. Callers keep the result in a named variable so that it lasts through the read or write.
std::optional<FileLock> TMainForm::LockWorkspace(bool exclusive) {
    const QString folder = setup_.documentsFolder;
    try {
        // Only a save creates the folder. A failed mkpath is thrown as a FileLockError so that it
        // ends in the same message and empty result as a lock that could not be taken.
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

void TMainForm::TimerShowFormTimer() {
    TimerShowForm.stop();
    // Another copy of the program saving the workspace now: its documents stay stored, for
    // the next start, and this run's close leaves them as they are.
    const std::optional<FileLock> lock = LockWorkspace(false);
    // Remembered for FormClose, which passes it on so that documents this run never opened are not
    // replaced by its own.
    workspaceRestored_ = lock.has_value();
    if (lock && documents_->RestoreWorkspace(setup_.documentsFolder))
        update_->StartUpdateCheck(UpdateCheckKind::Automatic);
    // The demo text is used only when no document is open, so it does not add to a restored
    // workspace. Ready follows even when the lock was not obtained.
    if (!demoText_.isEmpty() && documents_->DocumentWindows().isEmpty())
        documents_->FileNew1Execute().SetText(ParseTaggedText(demoText_));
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
    // Not owned: the sink must not be used after its editor window is gone.
    MessageEdit& edit_;
};

} // namespace

// Collects in one step what the dispatcher needs from the widgets, with the editor's text taken at
// this moment. It reads controls, so it belongs on the UI thread.
DispatchSnapshot TMainForm::TakeSnapshot() {
    DispatchSnapshot snap;
    const QString tab = ActiveTabName();
    snap.allBoards = tab == QLatin1String(kAllTabloTabName);
    snap.targets = BoardTargetsOfTab(tablos_, tab);
    // An empty selection has index -1, which would turn into 255 as an unsigned byte; qMax makes
    // it 0.
    snap.address = std::uint8_t(qMax(0, Adres->currentIndex()));
    snap.brightness = EdtBrigth->value();
    if (TStringFrm* editor = ActiveDocumentWindow())
        snap.editor = ActiveEditor{editor, editor->Text()};
    return snap;
}

void TMainForm::ShowStatus(const QString& text) {
    SetStatusText(text);
    watcher_.RestartStatusAge();
}

void TMainForm::ShowProgress(const DispatchProgress& progress) {
    // Autosend hears only about boards that are finished: while the outcome is Serving, the
    // condition below stops before calling BoardFinished. When that call returns true, the run is
    // over and the window closes.
    StatusPanel0->setText(DispatchProgressText(progress));
    // Later, not inside this step: the worker waits for the step, the close for the worker.
    if (progress.outcome != BoardOutcome::Serving &&
        autosend_.BoardFinished(progress.outcome == BoardOutcome::Done))
        QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::ShowSummary(const QString& text) {
    StatusPanel0->setText(text);
}

// Returns null when the object is null or not an editor window. Otherwise the pointer belongs to
// editorSink_ and is valid only until the next call, which replaces the sink.
MessageSink* TMainForm::EditorSink(QObject* editorWindow) {
    auto* frm = qobject_cast<TStringFrm*>(editorWindow);
    if (!frm)
        return nullptr;
    editorSink_ = std::make_unique<EditorMessageSink>(*frm->RichEdit1());
    return editorSink_.get();
}

// Opens the file, then lets autosend_ decide between sending and giving up. Errors go to stderr
// and not to a message box, so the run does not wait for a click.
void TMainForm::StartAutosend(const QString& path) {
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
        autosend_.Begin(openError.isEmpty(), int(tablos_.TargetsOfTab(ActiveTabName()).size()))) {
    case AutosendRun::Start::Send:
        // Raised directly, without RaiseRequest, whose refusal and question boxes would wait for
        // an operator. The window stays open until ShowProgress learns that the last board is
        // finished.
        flags_.IsSendData = true;
        return;
    case AutosendRun::Start::NoFile:
        std::fprintf(stderr, "ornivel autosend: %s\n", qPrintable(openError));
        break;
    case AutosendRun::Start::NoBoard:
        std::fprintf(stderr, "ornivel autosend: the active tab has no board\n");
        break;
    }
    // Posted to the event loop because this method runs inside the window's first show event.
    QTimer::singleShot(0, this, &QWidget::close);
}

bool TMainForm::event(QEvent* event) {
    // The status bar's own message would hide both panels while a tip shows.
    if (event->type() == QEvent::StatusTip) {
        // Qt sends an empty tip when the pointer leaves an action, and that clears the panel
        // again.
        StatusTipPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return TFormPort::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    // close() can come from the menu, an update or autosend, and again while an error box from the
    // first close is open. The flag lets the closing steps and the Closed signal run only once.
    if (!closing_) {
        closing_ = true;
        FormClose();
        Q_EMIT Closed();
    }
}

void TMainForm::FormClose() {
    ProfileFile profile(setup_.settingsFile, kShortLockWait);
    // A settings file set aside at start-up has been reported then; it is not written.
    const bool keepProfile = !profile.IsSetAside();
    // The lambdas only describe the work; nothing is written or stopped until RunClose calls them.
    // With a settings file that was set aside, the two profile steps stay unset, so RunClose has
    // to accept missing steps.
    CloseSteps steps;
    if (keepProfile) {
        steps.WriteActivePage = [&] { SaveActivePage(profile, dxRibbon1->ActiveIndex()); };
        steps.WriteGeometry = [&] {
            // For a maximised window normalGeometry gives the size it returns to, so the
            // full-screen size is not stored as the normal one. The order is width, height, x, y,
            // as in ApplyStoredGeometry.
            const QRect g = normalGeometry();
            SaveWindowPlacement(profile, {g.width(), g.height(), g.x(), g.y()});
        };
    }
    steps.StopPortWatcher = [this] { UpdatePort.stop(); };
    steps.SaveWorkspace = [this] {
        if (const std::optional<FileLock> lock = LockWorkspace(true))
            documents_->SaveWorkspace(setup_.documentsFolder);
    };
    steps.StartSwapper = [this] {
        // mid(1) drops the program's own name: from "ornivel", "autosend", "file" the swapper is
        // given "autosend", "file".
        StartSwapper(setup_.executablePath, QCoreApplication::arguments().mid(1));
    };
    steps.StopLinkWorker = [this] { StopLinkWorker(); };
    // A close before the stored documents are open again (a signal in the first moments) keeps
    // them: the restore that has not run yet does not run now.
    TimerShowForm.stop();
    CloseState state;
    state.autosend = autosend_.Active();
    state.updateReady = update_->UpdateReady();
    // Counts as restored also when no document list is stored: there is nothing to lose then, so a
    // first run whose lock failed can still save its documents.
    state.workspaceRestored =
        workspaceRestored_ ||
        !QFileInfo::exists(QDir(setup_.documentsFolder).filePath(kDocumentListFileName));
    // The profile steps hold references to the local profile, so RunClose must finish with them
    // before it returns and must not keep them for later.
    RunClose(state, steps, [this](const QString& text) { ReportError(text); });
}

} // namespace ornivel
