/*
 * Builds the main window: the commands as actions, the ribbon and menu that show them, the status
 * bar and the area for document windows. The actions are made first and shared, so one object can
 * stand behind both a ribbon button and a menu entry, and changing it affects both. The about
 * window is created once with the main window and shown again on demand.
 */
#include "app/Mainfrm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Aboutfrm.h"
#include "app/Icons.h"
#include "app/Ribbon.h"
#include "app/ProgramVersion.h"

namespace ornivel {
namespace {

// A command without a hint shows its caption as tooltip and status text. owner becomes the Qt
// parent and deletes the action with itself.
QAction* MakeAction(QObject* owner, const QString& caption, IconKind icon,
                    const QString& hint = {}, const QKeySequence& shortcut = {}) {
    auto* a = new QAction(CommandIcon(icon), caption, owner);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint.isEmpty() ? caption : hint);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Ornivel"));
    setMinimumSize(750, 450);
    resize(1024, 700);

    // The order matters: the ribbon, status bar and menu take the actions made here, and
    // BuildApplicationMenu also needs the quick access bar that BuildRibbon fills.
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
    // The layout makes the ribbon a child of the central widget. Only the document area gets a
    // stretch of 1, so it takes the spare height when the window grows.
    layout->addWidget(dxRibbon1);
    layout->addWidget(DocumentArea, 1);
    setCentralWidget(central);

    about_ = new TAboutForm(this);

    // Only the timings are set here; nothing is started. UpdatePort ticks once a second,
    // TimerProgress ten times a second, and TimerShowForm fires once, 10 ms after a start.
    UpdatePort.setInterval(1000);
    TimerShowForm.setInterval(10);
    TimerShowForm.setSingleShot(true);
    TimerProgress.setInterval(100);
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildActions() {
    AddTabloSetting = MakeAction(this, QStringLiteral("Добавить табло"), IconKind::AddBoard,
                                 QStringLiteral("Добавить новое табло"));
    dxBarButton26 = MakeAction(this, QStringLiteral("Удалить табло"), IconKind::DeleteBoard);
    dxBarButton33 =
        MakeAction(this, QStringLiteral("Проверить обновление"), IconKind::CheckUpdate);
    dxBarButton34 = MakeAction(this, QStringLiteral("О программе"), IconKind::About);
    FileNew1 = MakeAction(this, QStringLiteral("Создать"), IconKind::NewDocument, {},
                          QKeySequence(Qt::CTRL | Qt::Key_N));
    FileOpen1 = MakeAction(this, QStringLiteral("Открыть"), IconKind::OpenDocument, {},
                           QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSave1 = MakeAction(this, QStringLiteral("Сохранить"), IconKind::SaveDocument, {},
                           QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSaveAs1 = MakeAction(this, QStringLiteral("Сохранить как..."), IconKind::SaveDocument);
    EditCut1 = MakeAction(this, QStringLiteral("Вырезать"), IconKind::Cut, {},
                          QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy1 = MakeAction(this, QStringLiteral("Копировать"), IconKind::Copy, {},
                           QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = MakeAction(this, QStringLiteral("Вставить"), IconKind::Paste, {},
                            QKeySequence(Qt::CTRL | Qt::Key_V));
    SendData = MakeAction(this, QStringLiteral("Отправить в табло"), IconKind::SendToBoard);
    GetData = MakeAction(this, QStringLiteral("Получить из табло"), IconKind::ReadFromBoard);
    SendTime = MakeAction(this, QStringLiteral("Отправить время"), IconKind::SendTime);
    dxBarLargeButton5 =
        MakeAction(this, QStringLiteral("Настройка табло"), IconKind::BoardSettings);
    dxBarLargeButton6 = MakeAction(this, QStringLiteral("Запустить"), IconKind::RunEmulator);
    // The caption is a bare x, so the hint carries the readable name into the tooltip and status
    // bar.
    dxBarButton37 = MakeAction(this, QStringLiteral("x"), IconKind::CloseWindow,
                               QStringLiteral("Закрыть"));
    dxBarButton32 = MakeAction(this, QStringLiteral("Установить"), IconKind::PortSet,
                               QStringLiteral("Установить порт для текущего табло"));
    dxBarButton28 = MakeAction(this, QStringLiteral("Выбрать"), IconKind::PortChoose,
                               QStringLiteral("Выбрать табло  для установики данного порта"));
    // The ampersand makes ы the access key in the menu.
    ActExit = new QAction(QStringLiteral("В&ыход"), this);

    // Clipboard shortcuts belong to the focused text area; the ribbon buttons only forward.
    for (QAction* a : {EditCut1, EditCopy1, EditPaste1})
        a->setShortcutContext(Qt::WidgetShortcut);

    connect(dxBarButton34, &QAction::triggered, this, &TMainForm::dxBarButton34Click);
    connect(dxBarButton37, &QAction::triggered, this, &TMainForm::dxBarButton37Click);
    // Exit goes through QWidget::close, so the window's close event can still refuse it.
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
    // The range is set before the value: within QSlider's default of 0 to 99, a value of 250 would
    // be cut to 99. The arrow keys move by 10, which gives 25 positions from 10 to 250, but
    // dragging can stop between them.
    EdtBrigth->setRange(10, 250);
    EdtBrigth->setSingleStep(10);
    EdtBrigth->setPageStep(10);
    EdtBrigth->setTickInterval(10);
    EdtBrigth->setTickPosition(QSlider::TicksBelow);
    EdtBrigth->setValue(250);
    EdtBrigth->setMinimumWidth(140);
    GroupTransfer->AddControl(EdtBrigth, QStringLiteral("Яркость"));

    GroupConnection = new RibbonGroup(QStringLiteral("Подключение табло"), this);
    Adres = new QComboBox;
    Adres->setObjectName(QStringLiteral("Adres"));
    // Each item's text equals its index, 0 to 10, so setCurrentIndex(1) below selects address 1.
    for (int i = 0; i <= 10; ++i)
        Adres->addItem(QString::number(i));
    Adres->setCurrentIndex(1);
    GroupConnection->AddControl(Adres, QStringLiteral("Адрес Табло"));
    GroupConnection->AddLargeButton(dxBarLargeButton5);
    // The connection and emulator groups start out not shown, and the all-boards tab added below
    // does not include them.
    GroupConnection->SetShown(false);

    GroupEmulator = new RibbonGroup(QStringLiteral("Эмулятор"), this);
    GroupEmulator->AddLargeButton(dxBarLargeButton6);
    GroupEmulator->SetShown(false);

    GroupWindow = new RibbonGroup(QStringLiteral("Окно"), this);
    GroupWindow->AddSmallButton(dxBarButton37);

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
    // Right to left puts the first action added, the one that sets the port, at the right edge,
    // with the choose button to its left.
    PortsBar->setLayoutDirection(Qt::RightToLeft);
    PortsBar->addAction(dxBarButton32);
    PortsBar->addAction(dxBarButton28);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1, 1);
    // A permanent widget stays visible while a temporary message, such as an action's status tip,
    // covers the two panels added before it.
    statusBar()->addPermanentWidget(PortsBar);
    PortsBar->hide();
}

void TMainForm::BuildApplicationMenu() {
    ApplicationMenu = new QMenu(this);
    ApplicationMenu->addAction(FileNew1);
    ApplicationMenu->addAction(FileSave1);
    ApplicationMenu->addAction(FileSaveAs1);
    ApplicationMenu->addSeparator();
    ApplicationMenu->addAction(dxBarButton37);
    ApplicationMenu->addAction(ActExit);
    auto* button = new QToolButton(dxRibbon1);
    button->setText(QStringLiteral("Файл"));
    // The button has no action of its own: a press opens the menu at once.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(ApplicationMenu);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Goes before AddTabloSetting, which BuildRibbon has already put in the bar, so the file
    // button comes first.
    dxRibbon1->QuickAccess()->insertWidget(AddTabloSetting, button);
}

void TMainForm::dxBarButton34Click() {
    about_->Label1->setText(QStringLiteral("Версия: 1.") + QString::number(kProgramVersion));
    about_->show();
    // show does nothing for a window already open, so raise is what brings it in front of the
    // others.
    about_->raise();
}

// With no document open the active sub-window is null and the click does nothing. close sends a
// close event, which the document window may refuse.
void TMainForm::dxBarButton37Click() {
    if (QMdiSubWindow* active = DocumentArea->activeSubWindow())
        active->close();
}

} // namespace ornivel
