/*
 * Drives the real main window with its dialogs, and in a few tests the built program, against
 * settings files, simulated boards and locks held by the test itself. The fixture builds the
 * window over a temporary folder; tests then act through controls found by object name and compare
 * the window, the settings file and what the boards received. Modal dialogs block the code that
 * opens them, so their answers are queued beforehand. Much of the work finishes in the event loop
 * or on another thread, which is why results are waited for with a time limit.
 */
#include "app/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include "app/BoardTableModel.h"
#include "app/RunOrder.h"
#include "app/RussianTranslations.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/BoardTablePanel.h"
#include "app/ui/DemoBoard.h"
#include "app/ui/Icons.h"
#include "app/ui/MainWindowDialogs.h"
#include "app/ui/ProgressDialog.h"
#include "app/ui/Ribbon.h"
#include "app/ui/SignalCloser.h"
#include "boardsim/SimulatedBoardThread.h"
#include "boardsim/SimulatedFleet.h"
#include "emulator/ui/MessagePreview.h"
#include "journal/JournalDatabase.h"
#include "journal/JournalQueries.h"
#include "journal/JournalSamples.h"
#include "link/LinkWorker.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "link/ui/PortComboBox.h"
#include "link/ui/PortSettingsDialog.h"
#include "messages/BoardKinds.h"
#include "messages/BoardText.h"
#include "messages/TaggedText.h"
#include "messages/ui/DocumentWindow.h"
#include "messages/ui/MessageEdit.h"
#include "profile/ProfileFile.h"
#include "registry/PortWatcher.h"
#include "registry/SerialPortList.h"
#include "registry/ui/BoardChooserDialog.h"
#include "registry/ui/BoardDialog.h"
#include "support/Child.h"
#include "support/FileBytes.h"
#include "support/ModalDialogs.h"
#include "support/ProgramEnvironment.h"
#include "support/RecordingStatusSink.h"
#include "support/RunProgram.h"

using namespace ornivel;
using ornivel::test::AnsweredBoxes;
using ornivel::test::AnswerMessageBox;
using ornivel::test::Child;
using ornivel::test::OnNextModal;

namespace {

// Stands in for the system's serial ports. The fixture gives the same object to the dialogs and to
// the window, so changing the list between two timer ticks looks like plugging in an adapter.
class FakePorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return ports; }
    QList<SerialPortEntry> ports;
};

// Another program's exclusive lock on a lock file, until the descriptor is closed; -1 when it
// cannot be had.
int HoldLock(const QString& path) {
    // flock() belongs to the opened file and not to the process. A lock taken through this
    // descriptor therefore also shuts out the window under test, although both live in one
    // process. O_CLOEXEC keeps child programs from inheriting the descriptor and with it the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Serves events until the condition holds, for at most five seconds.
bool WaitUntil(const std::function<bool()>& condition) {
    // Simulated boards answer from other threads and the window handles the results in its event
    // loop, so a plain sleep would not let anything progress. The condition is tested once more
    // after the time has run out, which means a result that arrives in the last round still
    // counts.
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}

// A port on this computer that nobody listens on: a connection to it is refused at once.
quint16 ClosedPort() {
    // Listening on port 0, the default, makes the system pick a free port. The number is read
    // before the server goes out of scope, and its destructor then stops the listening.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
}

// Boards 1 to names.size() on TCP at 127.0.0.1:port, as the add command writes them, and the
// stored active page.
QByteArray BoardsFile(const QStringList& names, quint16 port, int activePage = 0) {
    // Numbers start at 1 here, whereas boards added through the dialog start at 0. A board's
    // number then equals its place in the list, so activePage 31 means board 31.
    IniDocument doc = IniDocument::Parse({});
    for (int i = 0; i < names.size(); ++i) {
        BoardFields f = BoardFields::AddDefaults();
        f.Name = names[i];
        f.Mode = 1;
        f.IPAdress = QStringLiteral("127.0.0.1");
        f.TCPPort = port;
        WriteRecord(doc, BoardSection(i + 1), f, BoardKeys());
    }
    doc.SetValue(QLatin1String(kSettingSection), QStringLiteral("ActivePage"),
                 QString::number(activePage));
    return doc.Serialize();
}

// A fleet of `boards` boards, those named of the kind given, the rest live.
SimulatedFleet::Setup FleetOf(int boards, const std::map<int, SimulatedFleet::Kind>& kinds) {
    SimulatedFleet::Setup setup;
    setup.boards = boards;
    setup.kinds = kinds;
    return setup;
}

// Boards 1 to `boards` of a simulated fleet, each at its own address, and the TCP boards a
// pass serves at a time.
QByteArray FleetBoardsFile(const SimulatedFleet& fleet, int boards, int jobs) {
    // The boards share one port and differ by address, which is how the fleet tells them apart.
    // The number of jobs decides the course of a pass: with 1 the boards are served strictly in
    // turn, with 64 a small fleet is served at once.
    IniDocument doc = IniDocument::Parse({});
    for (int i = 1; i <= boards; ++i) {
        BoardFields f = BoardFields::AddDefaults();
        f.Name = QStringLiteral("Борт %1").arg(i);
        f.Mode = kModeTcp;
        f.IPAdress = fleet.AddressOf(i);
        f.TCPPort = fleet.Port();
        WriteRecord(doc, BoardSection(i), f, BoardKeys());
    }
    doc.SetValue(QStringLiteral("Param1"), QStringLiteral("TCPJobs"), QString::number(jobs));
    return doc.Serialize();
}

// The table's words for each board's state and last outcome, by board number.
std::map<int, std::pair<QString, QString>> TableWords(const BoardTableModel& model) {
    // Keyed by board number and not by row, so an expectation does not depend on how the rows are
    // ordered.
    std::map<int, std::pair<QString, QString>> words;
    for (int row = 0; row < model.rowCount(); ++row)
        words[model.NumberAt(row)] = {model.index(row, BoardTableModel::State).data().toString(),
                                      model.index(row, BoardTableModel::Result).data().toString()};
    return words;
}

class MainWindowTest : public ::testing::Test {
protected:
    // The window exists before the body of a test runs. A test that needs other settings must
    // write them and start again, because a file changed now comes too late for whatever was read
    // at the start.
    MainWindowTest() { Start(); }

    // The old window goes first, since it uses the dialogs that are about to be replaced. After
    // that the shortcuts to the dialogs are taken anew; a pointer a test kept from before a start
    // is no longer good.
    void Start(const QStringList& arguments = {}) {
        form.reset();
        dialogs = std::make_unique<MainWindowDialogs>(ports);
        portSettings = dialogs->portSettings.get();
        addBoard = dialogs->addBoard.get();
        chooser = dialogs->portChooser.get();
        progress = dialogs->progress.get();
        about = dialogs->about.get();
        MainWindowSetup setup;
        setup.settingsFile = dir.filePath("ornivel.ini");
        setup.documentsFolder = dir.filePath("Childs");
        setup.executablePath = dir.filePath("ornivel");
        setup.arguments = arguments;
        setup.ports = &ports;
        // Hands the fixture's dialogs to the window through the setup. The window then opens the
        // very objects that portSettings, addBoard and the other pointers refer to, so a test can
        // fill them in.
        dialogs->Lend(setup);
        form = std::make_unique<MainWindow>(setup);
    }

    // A new window on a settings file of these boards (BoardsFile); the old window is not
    // closed, since its close would store its own active page over the file.
    void StartWithBoards(const QStringList& names, quint16 port, int activePage = 0) {
        form.reset();
        // The file has to be replaced between the end of the old window and the start of the new
        // one. The new window reads its board list from it while it is being built.
        ASSERT_TRUE(
            test::WriteFileBytes(dir.filePath("ornivel.ini"), BoardsFile(names, port, activePage)));
        Start();
    }

    // A new window on the boards of a simulated fleet (FleetBoardsFile), shown.
    void StartWithFleet(const SimulatedFleet& fleet, int boards, int jobs) {
        form.reset();
        ASSERT_TRUE(test::WriteFileBytes(dir.filePath("ornivel.ini"),
                                         FleetBoardsFile(fleet, boards, jobs)));
        Start();
        // Showing the window sets off work that building it does not, such as reopening the stored
        // documents. StartWithBoards leaves this step to the test.
        form->show();
    }

    // Closes the window (its close writes the settings and the workspace) and makes a new one.
    void Restart() {
        // A proper close stores the active tab, the geometry and the documents, and Start() then
        // reads them back. Tests that must not store anything reset the form instead.
        form->close();
        Start();
    }

    // Adds a board through the dialog.
    void AddBoard(const QString& name, bool tcp, int height, const QString& width = "128") {
        // The answer is queued before the action is triggered, because the dialog is modal and
        // trigger() does not return until it has closed. Index 1 in the height list stands for a
        // board 16 rows high and index 0 for one of 8, as the preview test shows.
        OnNextModal([=, this](QWidget*) {
            Child<QLineEdit>(*addBoard, "NameEdit")->setText(name);
            Child<QRadioButton>(*addBoard, tcp ? "TcpRadio" : "SerialRadio")->setChecked(true);
            Child<QComboBox>(*addBoard, "HeightCombo")->setCurrentIndex(height);
            Child<QLineEdit>(*addBoard, "WidthEdit")->setText(width);
            Child<QPushButton>(*addBoard, "ConfirmButton")->click();
        });
        Control<QAction>("AddBoardAction")->trigger();
    }

    // The window's control by its object name.
    template <typename T>
    T* Control(const char* name) const {
        return Child<T>(*form, name);
    }

    // Reads the file from the disk at each call, so it shows what has been stored so far and not
    // what the window holds in memory. A file that cannot be opened yields an empty array.
    QByteArray Settings() const {
        QFile f(dir.filePath("ornivel.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The order of these members matters. They are destroyed from the last to the first: the
    // window goes before the dialogs it borrowed, these before the port list, and the folder with
    // the settings file goes last.
    QTemporaryDir dir;
    FakePorts ports;
    std::unique_ptr<MainWindowDialogs> dialogs;
    PortSettingsDialog* portSettings = nullptr;
    BoardDialog* addBoard = nullptr;
    BoardChooserDialog* chooser = nullptr;
    ProgressDialog* progress = nullptr;
    AboutDialog* about = nullptr;
    std::unique_ptr<MainWindow> form;
};

} // namespace

// What an empty settings file leads to: a single tab, the groups for a board hidden, and the
// default brightness and address. Later tests build on these values, for example on "AllTablo"
// being active after a start.
TEST_F(MainWindowTest, StartsWithTheAllBoardsTabOnly) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ornivel"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 1);
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->ActiveName(), QStringLiteral("AllTablo"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCaption(0), QStringLiteral("Все Табло"));
    EXPECT_FALSE(Control<RibbonGroup>("GroupConnection")->IsShown());
    EXPECT_FALSE(Control<RibbonGroup>("GroupEmulator")->IsShown());
    EXPECT_EQ(Control<QSlider>("BrightnessSlider")->value(), 250);
    EXPECT_EQ(Control<QComboBox>("AddressCombo")->currentIndex(), 1);
}

TEST_F(MainWindowTest, TheBoardTableShowsTheSiteOfARemoteBoardInItsLastColumn) {
    AddBoard(QStringLiteral("Вход"), true, 1);
    // A row for a board of another site is put straight into the table's model, without a broker.
    // The board list itself does not grow, so no tab is made for it.
    form->BoardTable().UpdateRemoteBoard(QStringLiteral("Рига"), {0, QStringLiteral("Касса"), {}},
                                         BoardStatus{});
    const QAbstractItemModel* shown = Control<QTableView>("BoardTable")->model();
    const int site = shown->columnCount() - 1;
    EXPECT_EQ(shown->headerData(site, Qt::Horizontal).toString(), QStringLiteral("Площадка"));
    QStringList sites;
    for (int row = 0; row < shown->rowCount(); ++row)
        sites << shown->index(row, site).data().toString();
    // Sorted before comparing, so that the order of the two rows does not matter. The local board
    // has an empty site, which sorts ahead of the remote one.
    sites.sort();
    EXPECT_EQ(sites, (QStringList{QString(), QStringLiteral("Рига")}));
    EXPECT_NE(Control<QAction>("BrokerAction"), nullptr);
}

// Numbers are given from 0 upwards, so the second board is number 1, has the section TBL1 and the
// tab "ID1" at index 2. Height index 0 and the serial choice appear in the file as Type=0 and
// Mode=2. The section is checked before the restart: a board is stored when it is added and not
// first at the close.
TEST_F(MainWindowTest, AddedBoardsGetTabsAndSectionsAndSurviveARestart) {
    AddBoard(QStringLiteral("Вход"), true, 1);
    AddBoard(QStringLiteral("Склад"), false, 0);
    ASSERT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 3);
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabName(1), QStringLiteral("ID0"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCaption(2), QStringLiteral("Склад"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->ActiveName(), QStringLiteral("AllTablo"))
        << "a new tab is not made active";
    EXPECT_TRUE(Control<RibbonGroup>("GroupConnection")->IsShown());
    EXPECT_TRUE(Settings().contains("[TBL1]\r\nName=\xD1\xEA\xEB\xE0\xE4\r\nType=0\r\nMode=2"));

    Control<Ribbon>("CommandRibbon")->SetActiveIndex(2);
    EXPECT_EQ(form->Console().Selection(), BoardSelection::One(1)) << "the tab is handed over";
    Restart();
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 3);
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->ActiveIndex(), 2);
    EXPECT_EQ(form->Console().Selection(), BoardSelection::One(1)) << "the stored tab is selected";
    EXPECT_EQ(form->Boards().MaxBoardNumber(), 1);
}

// Three modal steps are nested here. AddBoard() confirms the dialog with "12x", the dialog answers
// with an error box, and the box's handler queues one more, which finds the dialog still open with
// the typed text and cancels it. Each handler has to queue the next before control returns to the
// window that waits below.
TEST_F(MainWindowTest, AWidthThatIsNoNumberKeepsTheDialogOpenAndAddsNothing) {
    QString error;
    QString widthAfterTheMessage;
    OnNextModal(
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            error = box->text();
            box->button(QMessageBox::Ok)->click();
            OnNextModal([&](QWidget*) {
                widthAfterTheMessage = Child<QLineEdit>(*addBoard, "WidthEdit")->text();
                Child<QPushButton>(*addBoard, "CancelButton")->click();
            });
        },
        true);
    AddBoard(QStringLiteral("A"), true, 0, QStringLiteral("12x"));
    EXPECT_TRUE(error.contains(QStringLiteral("12x")) &&
                error.contains(QStringLiteral("Разрешение по горизонтали")))
        << error.toStdString();
    EXPECT_EQ(widthAfterTheMessage, QStringLiteral("12x"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 1);
    EXPECT_FALSE(Settings().contains("TBL"));
    AddBoard(QStringLiteral("B"), true, 0);
    // The refused attempt must not use up a number: the first board really added still becomes
    // number 0.
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabName(1), QStringLiteral("ID0"));
}

// One dialog object serves both for adding and for setting up a board, so its title, its button
// and its fields have to be set at each opening. The test opens it for setup and then for adding,
// to see that the first wording does not stay behind. The tab's name carries the number and
// survives the renaming.
TEST_F(MainWindowTest, SetupRenamesTheTabAndKeepsItsName) {
    AddBoard(QStringLiteral("Old"), true, 0);
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    OnNextModal([this](QWidget*) {
        EXPECT_EQ(addBoard->windowTitle(), QStringLiteral("Настройка табло"));
        EXPECT_EQ(Child<QPushButton>(*addBoard, "ConfirmButton")->text(),
                  QStringLiteral("Сохранить"));
        EXPECT_EQ(Child<QLineEdit>(*addBoard, "NameEdit")->text(), QStringLiteral("Old"));
        Child<QLineEdit>(*addBoard, "NameEdit")->setText(QStringLiteral("New"));
        Child<QPushButton>(*addBoard, "ConfirmButton")->click();
    });
    form->SetupBoard();
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCaption(1), QStringLiteral("New"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabName(1), QStringLiteral("ID0"));
    EXPECT_TRUE(Settings().contains("[TBL0]\r\nName=New\r\n"));
    OnNextModal([this](QWidget*) {
        EXPECT_EQ(addBoard->windowTitle(), QStringLiteral("Добавление табло"));
        EXPECT_EQ(Child<QPushButton>(*addBoard, "ConfirmButton")->text(),
                  QStringLiteral("Добавить"));
        Child<QPushButton>(*addBoard, "CancelButton")->click();
    });
    Control<QAction>("AddBoardAction")->trigger();
}

// A No must leave everything in place, so it is tried before the Yes. After the Yes the tab, the
// section and the document window opened on that tab are gone, and with the last board the two
// groups hide too.
TEST_F(MainWindowTest, DeleteAsksAndTakesTheBoardItsTabAndItsEditors) {
    AddBoard(QStringLiteral("Only"), true, 0);
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    form->Documents().NewDocument();
    ASSERT_EQ(form->Documents().DocumentWindows().size(), 1);

    AnswerMessageBox(QMessageBox::No);
    form->DeleteBoard();
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 2);

    QString question;
    AnswerMessageBox(QMessageBox::Yes, &question);
    form->DeleteBoard();
    // Lets the events posted during the deletion run before the tabs and document windows are
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(question, QStringLiteral("Удалить табло «Only» (№ 0)?")) << "names the board";
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 1);
    EXPECT_TRUE(form->Documents().DocumentWindows().isEmpty());
    EXPECT_FALSE(Settings().contains("TBL0"));
    EXPECT_FALSE(Control<RibbonGroup>("GroupConnection")->IsShown());
    EXPECT_FALSE(Control<RibbonGroup>("GroupEmulator")->IsShown());
    AddBoard(QStringLiteral("Next"), true, 0);
    // The number of the deleted board is not given out again in this run: the next one is 1
    // although 0 is free. An old tab name therefore cannot come to mean a different board.
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabName(1), QStringLiteral("ID1"));
}

TEST_F(MainWindowTest, CommandsOfABoardDoNothingOnTheAllBoardsTab) {
    // AddBoard() leaves the all-boards tab active, so neither command below has a board to act on
    // although one exists.
    AddBoard(QStringLiteral("A"), true, 0);
    form->DeleteBoard(); // no question may appear: it would block here
    form->SetupBoard();
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCount(), 2);
}

// A document belongs to the tab that was active when it was made, and changing the tab shows and
// hides the windows accordingly. The board is 16 rows high, so its document opens with the 16-row
// palette while the other one does not. Unsaved captions are numbered across the tabs: 2 and then
// 3.
TEST_F(MainWindowTest, ATabShowsOnlyItsOwnEditorsWithTheBoardsPalette) {
    AddBoard(QStringLiteral("Tall"), true, 1);
    form->show();
    DocumentWindow& all = form->Documents().NewDocument();
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    DocumentWindow& board = form->Documents().NewDocument();
    EXPECT_TRUE(board.IsPalette16Shown());
    EXPECT_FALSE(all.IsPalette16Shown());
    EXPECT_TRUE(board.isVisible());
    EXPECT_FALSE(all.isVisible());
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(0);
    EXPECT_TRUE(all.isVisible());
    EXPECT_FALSE(board.isVisible());
    EXPECT_EQ(all.Caption(), QStringLiteral("NONAME2"));
    EXPECT_EQ(board.Caption(), QStringLiteral("NONAME3"));
}

TEST_F(MainWindowTest, GeometryAndDocumentsComeBackAfterARestart) {
    form->show();
    QApplication::processEvents();
    form->resize(780, 520);
    form->Documents().NewDocument();
    Restart();
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->width(), 780);
    EXPECT_EQ(form->height(), 520);
    EXPECT_TRUE(QFile::exists(dir.filePath("Childs/lst.dat")));
    // The stored documents are reopened after the window has been shown, from the event loop, so
    // right after show() there may be none yet.
    EXPECT_TRUE(WaitUntil([&] { return form->Documents().DocumentWindows().size() == 1; }));
}

TEST_F(MainWindowTest, AboutShowsTheVersionAndCloseWithoutADocumentDoesNothing) {
    // No answer is queued for this action, so the about window must not block: trigger() returns
    // and the label is read while the window is open.
    Control<QAction>("AboutAction")->trigger();
    EXPECT_EQ(about->VersionLabel->text(), QStringLiteral("Версия: 1.108"));
    Control<QAction>("CloseDocumentAction")->trigger();
    EXPECT_TRUE(form->Documents().DocumentWindows().isEmpty());
}

// The first tick only learns which ports exist, so usb-1 is not announced. The second tick finds
// usb-2 as new and offers it. Giving it to the tab turns a TCP board into a serial one: Mode
// becomes 2 and ComPort names the new port, both already in the file.
TEST_F(MainWindowTest, ANewPortIsGivenToTheActiveBoard) {
    AddBoard(QStringLiteral("A"), true, 0);
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    ports.ports = {{"usb-1", "ttyUSB0"}};
    form->UpdatePortTimer();
    ports.ports.append(SerialPortEntry{"usb-2", "ttyUSB1"});
    form->UpdatePortTimer();
    EXPECT_EQ(Control<QLabel>("MessageLabel")->text(),
              QStringLiteral("Добавлено: Устройство usb-2. Порт ttyUSB1."));
    EXPECT_FALSE(Control<QToolBar>("PortsBar")->isHidden());
    Control<QAction>("GivePortToTabAction")->trigger();
    EXPECT_TRUE(Control<QToolBar>("PortsBar")->isHidden());
    EXPECT_TRUE(Control<QLabel>("MessageLabel")->text().isEmpty());
    EXPECT_TRUE(Settings().contains("ComPort=ttyUSB1"));
    EXPECT_TRUE(Settings().contains("Mode=2"));
    EXPECT_EQ(form->BoardTable().index(0, BoardTableModel::Link).data().toString(),
              QStringLiteral("ttyUSB1"))
        << "the board table follows";
}

TEST_F(MainWindowTest, SendAndReadBackReachTheBoardOfTheActiveTab) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    // The dialog below is given an address but no port. The board takes the default one from this
    // section, which is how it comes to reach the simulated board.
    ProfileFile(dir.filePath("ornivel.ini"))
        .WriteInteger(QStringLiteral("Param1"), QStringLiteral("TCPPort"), board.Port());
    Restart();
    OnNextModal([this](QWidget*) {
        Child<QRadioButton>(*addBoard, "TcpRadio")->setChecked(true);
        Child<QLineEdit>(*addBoard, "AddressEdit")->setText(QStringLiteral("127.0.0.1"));
        // The second board type is the one the expected body is encoded for further down,
        // kTextScreen. The two have to be changed together.
        Child<QComboBox>(*addBoard, "TypeCombo")->setCurrentIndex(1);
        Child<QPushButton>(*addBoard, "ConfirmButton")->click();
    });
    Control<QAction>("AddBoardAction")->trigger();
    form->show();
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    const Message message = ParseTaggedText(QStringLiteral("Привет<V1>\nмир"));
    form->Documents().NewDocument().SetText(message);

    Control<QAction>("SendData")->trigger();
    // The simulated board receives on its own thread, so the body appears some time after the
    // action has returned. A body that is not empty shows that the frame was taken; the next line
    // compares it byte for byte.
    EXPECT_TRUE(WaitUntil([&] { return !board.StoredBody(1).isEmpty(); }));
    EXPECT_EQ(board.StoredBody(1), EncodeBoardBody(message, kTextScreen));

    // The caret of the window read into stands behind an effect: the text still comes back plain.
    DocumentWindow& second = form->Documents().NewDocument();
    second.SetText(ParseTaggedText(QStringLiteral("old<P3>")));
    second.Editor()->moveCursor(QTextCursor::End);
    // The read-back goes into the active document, which is the second one just made. It replaces
    // "old" and its effect with the message stored on the board a moment ago.
    Control<QAction>("GetData")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return second.Text() == message; }))
        << ToTaggedText(second.Text()).toStdString();

    // Characters the board cannot show: the send asks first and goes ahead on Yes.
    const Message unshowable = ParseTaggedText(QStringLiteral("漢 ✓"));
    second.SetText(unshowable);
    QString question;
    AnswerMessageBox(QMessageBox::No, &question);
    Control<QAction>("SendData")->trigger();
    // The two unknown characters are listed with the space between them. This send was answered
    // with No, so the board still holds the first message; the Yes that follows is what replaces
    // it.
    EXPECT_EQ(
        question,
        QStringLiteral("В сообщении есть символы, которые табло не покажет: 漢 ✓. Отправить?"));
    AnswerMessageBox(QMessageBox::Yes);
    Control<QAction>("SendData")->trigger();
    EXPECT_TRUE(
        WaitUntil([&] { return board.StoredBody(1) == EncodeBoardBody(unshowable, kTextScreen); }));
}

// A request is due when the module is used and its name, its password or the visible flag differs
// from what it is known to have: the factory settings for a new board, the stored ones for a board
// being set up. A difference in letter case counts. With the module unused no change matters.
TEST_F(MainWindowTest, BlueToothRequestFollowsWhatChangedOnTheModule) {
    struct Case {
        const char* name;
        bool setup; // false: adding a board; true: setting up the board added before
        bool use;
        const char* btName;
        const char* password;
        bool visible;
        bool raised;
    };
    const Case cases[] = {
        {"AddFactorySettings", false, true, "ZEVR_Str", "80597", false, false},
        {"AddShowPassword", false, true, "ZEVR_Str", "80597", true, true},
        {"AddNewName", false, true, "Gate", "80597", false, true},
        {"AddNewNameUnused", false, false, "Gate", "80597", false, false},
        {"AddNameCaseMatters", false, true, "zevr_str", "80597", false, true},
        {"SetupNothingChanged", true, true, "Gate", "1234", true, false},
        {"SetupPasswordChanged", true, true, "Gate", "4321", true, true},
        {"SetupFlagChanged", true, true, "Gate", "1234", false, true},
        {"SetupChangedButUnused", true, false, "Other", "1234", true, false},
    };
    // The board that the setup cases change: stored with "Gate", "1234", flag set.
    const auto fill = [this](bool use, const char* n, const char* p, bool visible) {
        Child<QCheckBox>(*addBoard, "BlueToothCheck")->setChecked(use);
        Child<QLineEdit>(*addBoard, "BlueToothNameEdit")->setText(QString::fromUtf8(n));
        Child<QLineEdit>(*addBoard, "BlueToothPasswordEdit")->setText(QString::fromUtf8(p));
        Child<QCheckBox>(*addBoard, "PasswordVisibleCheck")->setChecked(visible);
        Child<QPushButton>(*addBoard, "ConfirmButton")->click();
    };
    OnNextModal([&](QWidget*) { fill(true, "Gate", "1234", true); });
    Control<QAction>("AddBoardAction")->trigger();
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    for (const Case& c : cases) {
        // The pass the case before raised has served its board: this case's request is its own.
        ASSERT_TRUE(WaitUntil([&] { return !form->Console().Busy(); })) << c.name;
        // The request is first put into the opposite of what the case expects. Where a raise is
        // expected it starts cleared; where none is expected it starts raised, so the dialog has
        // to withdraw it. A dialog that did nothing would fail either way.
        if (c.raised)
            form->Console().Requests().Clear(Request::SendBlueTooth);
        else
            form->Console().Requests().Raise(Request::SendBlueTooth);
        OnNextModal([&](QWidget*) { fill(c.use, c.btName, c.password, c.visible); });
        if (c.setup) {
            Control<QAction>("SetupBoardAction")->trigger();
            // The stored settings must be back before the next setup case, which is compared with
            // them. The result is read into raised before that second setup runs, because
            // confirming it decides on the request again.
            OnNextModal([&](QWidget*) { fill(true, "Gate", "1234", true); });
            const bool raised = form->Console().Requests().IsPending(Request::SendBlueTooth);
            Control<QAction>("SetupBoardAction")
                ->trigger(); // back to the stored settings for the next case
            EXPECT_EQ(raised, c.raised) << c.name;
        } else {
            // A new board does not become the active tab, so the setup cases later in the table
            // still work on the board made first, at index 1.
            Control<QAction>("AddBoardAction")->trigger();
            EXPECT_EQ(form->Console().Requests().IsPending(Request::SendBlueTooth), c.raised)
                << c.name;
        }
    }
}

// The run needs no operator: showing the window opens the file, sends it to the boards of the
// active tab and closes the window again. Nothing may remain of it, hence the checks that neither
// a workspace nor a geometry section was written.
TEST_F(MainWindowTest, AutosendSendsTheFileToTheTabsBoardsAndKeepsTheWorkspace) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    ProfileFile(dir.filePath("ornivel.ini"))
        .WriteInteger(QStringLiteral("Param1"), QStringLiteral("TCPPort"), board.Port());
    OnNextModal([this](QWidget*) {
        Child<QRadioButton>(*addBoard, "TcpRadio")->setChecked(true);
        Child<QLineEdit>(*addBoard, "AddressEdit")->setText(QStringLiteral("127.0.0.1"));
        Child<QPushButton>(*addBoard, "ConfirmButton")->click();
    });
    Control<QAction>("AddBoardAction")->trigger();
    form.reset(); // no close: nothing of this run is stored
    const QString file = dir.filePath("message.txt");
    ASSERT_TRUE(test::WriteFileBytes(file, "Hello"));

    // The arguments arrive through the setup and the run begins once the window is shown, not
    // while it is being built. The board added above is in the settings file, and the tab is the
    // default one for all boards.
    Start({QStringLiteral("autosend"), file});
    form->show();
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
    // The board takes the frame on its own thread, maybe after the program has closed.
    EXPECT_TRUE(WaitUntil([&] { return board.StoredBody(1) == QByteArray("Hello"); }));
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("Childs/lst.dat")));
    EXPECT_FALSE(Settings().contains("[Windows]"));
}

TEST_F(MainWindowTest, AutosendOfAMissingFileSendsNothingAndFails) {
    Start({QStringLiteral("autosend"), dir.filePath("nothing.rtf")});
    form->show();
    // The window has to close by itself in the failing case as well; otherwise a run started by a
    // script would hang. No answer to a message box is queued, so the reason must not come as one.
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->ExitCode(), 1);
}

// ---- The operator's window ------------------------------------------------------------------

namespace {

// Every text a window shows an operator: titles, captions, tooltips, list items, menu entries.
QStringList ShownTexts(QWidget* root) {
    // findChildren() does not include the widget itself, so the root is put in front. Menus and
    // dialogs without a layout of their own are covered through their actions.
    QStringList texts{root->windowTitle()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        texts << w->toolTip() << w->accessibleName();
        for (QAction* a : w->actions())
            texts << a->text() << a->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            texts << e->placeholderText();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i) << t->tabToolTip(i);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                texts << (*it)->text(0);
            texts << tree->headerItem()->text(0);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (QAbstractItemModel* m = view->model())
                for (int c = 0; c < m->columnCount(); ++c)
                    texts << m->headerData(c, Qt::Horizontal).toString();
        }
    }
    // Empty strings are dropped, so a caller can take an empty result as a sign that nothing was
    // found in the window at all.
    texts.removeAll(QString());
    return texts;
}

// English words among the texts: runs of two or more Latin letters that are not names the
// program keeps as they are (its own name, protocol and port names, key names as printed on the
// keys, the serial driver's names of the time-outs, the editor's effect codes in angle
// brackets, folder paths).
QString EnglishWords(const QStringList& texts) {
    // Compared by exact spelling, capitals included. In a caption with "Ctrl+S" the word found is
    // "Ctrl", which is in the list, and the single S is too short to be matched. A new foreign
    // name in the interface has to be added here, or the test for Russian texts fails.
    static const QStringList kept{"Ornivel",
                                  "IP",
                                  "TCP",
                                  "COM",
                                  "BlueTooth",
                                  "NONAME",
                                  "Ctrl",
                                  "Shift",
                                  "Alt",
                                  "Return",
                                  "Enter",
                                  "Esc",
                                  "ReadIntervalTimeout",
                                  "ReadTotalTimeoutConstant",
                                  "WriteTotalTimeoutConstant",
                                  "ReadTotalTimeoutMultiplier",
                                  "WriteTotalTimeoutMultiplier"};
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression code(QStringLiteral("<[^>]*>"));
    QStringList english;
    for (QString text : texts) {
        if (text.startsWith(u'/'))
            continue;
        // Effect codes in angle brackets are cut out before the search for words, so that the
        // letters inside them are not taken for English.
        text.remove(code);
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            if (!kept.contains(w))
                english << w + QStringLiteral(" in \"") + text + u'"';
        }
    }
    return english.join(QStringLiteral("; "));
}

} // namespace

TEST_F(MainWindowTest, EveryWindowSpeaksRussian) {
    // The catalogue must be in place before the menus, the question and the file dialog below are
    // made, because the toolkit fetches their texts when it builds them.
    ASSERT_TRUE(InstallRussianTranslations(*QCoreApplication::instance()))
        << "the toolkit's Russian catalogue is missing from "
        << qPrintable(ToolkitTranslationsFolder());
    AddBoard(QStringLiteral("Вход"), true, 1);
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    DocumentWindow& document = form->Documents().NewDocument();
    document.ShowPalette16();
    std::unique_ptr<QMenu> editMenu(document.Editor()->createStandardContextMenu());
    QMessageBox question(QMessageBox::Question, QStringLiteral("Удаление табло"),
                         QStringLiteral("Вы действительно хотите удалить табло?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QFileDialog files(nullptr, QStringLiteral("Открыть"));
    // A native dialog would belong to the platform and have no child widgets to look through. The
    // toolkit's own one does.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QLineEdit lineEdit;
    std::unique_ptr<QMenu> lineMenu(lineEdit.createStandardContextMenu());

    const std::pair<const char*, QWidget*> windows[] = {
        {"main window", form.get()},     {"about", about},
        {"progress", progress},          {"port chooser", chooser},
        {"port settings", portSettings}, {"add board", addBoard},
        {"document", &document},         {"editor menu", editMenu.get()},
        {"field menu", lineMenu.get()},  {"question", &question},
        {"file dialog", &files},
    };
    for (const auto& [name, window] : windows) {
        const QStringList texts = ShownTexts(window);
        // A window in which no text was found would pass the next check for the wrong reason.
        EXPECT_FALSE(texts.isEmpty()) << name;
        EXPECT_EQ(EnglishWords(texts).toStdString(), "") << name;
    }
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
}

// Goes through the tabs at the smallest window size and measures instead of looking: each visible
// widget has to end inside the ribbon, and each line of a caption has to fit its widget's width.
// The size is asserted first, since a larger minimum would make the measuring too easy.
TEST_F(MainWindowTest, RibbonCaptionsStayWholeAtTheSmallestSize) {
    AddBoard(QStringLiteral("Вход"), true, 1);
    form->show();
    form->resize(form->minimumSize());
    ASSERT_EQ(form->size(), QSize(750, 450));
    for (int tab = 0; tab < Control<Ribbon>("CommandRibbon")->TabCount(); ++tab) {
        Control<Ribbon>("CommandRibbon")->SetActiveIndex(tab);
        QApplication::processEvents();
        const int ribbonWidth = Control<Ribbon>("CommandRibbon")->width();
        for (QWidget* w : Control<Ribbon>("CommandRibbon")->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            // Widgets sit in nested groups, so their own coordinates mean little. Mapping them to
            // the ribbon gives one common scale to compare with its width.
            const QRect at(w->mapTo(Control<Ribbon>("CommandRibbon"), QPoint(0, 0)), w->size());
            EXPECT_LE(at.right(), ribbonWidth) << qPrintable(w->objectName()) << " on tab " << tab;
            QString text;
            if (auto* b = qobject_cast<QToolButton*>(w))
                text = b->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            if (text.isEmpty())
                continue;
            // Captions may have two lines. Measuring the whole text would add the widths up, so it
            // is split and the lines are measured one at a time.
            for (const QString& line : text.split(u'\n'))
                EXPECT_LE(w->fontMetrics().horizontalAdvance(line), w->contentsRect().width())
                    << qPrintable(line) << " on tab " << tab;
        }
        EXPECT_GE(Control<QSlider>("BrightnessSlider")->width(),
                  Control<QSlider>("BrightnessSlider")->minimumWidth());
    }
}

TEST_F(MainWindowTest, PaletteEntriesGoInWithEnterAndSpace) {
    // Return is the main key and Enter the one on the keypad; the toolkit reports them as
    // different keys, so both are tried besides Space.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        DocumentWindow& document = form->Documents().NewDocument();
        form->show();
        QTreeWidget* palette = document.Palette8();
        QTreeWidgetItem* entry = palette->topLevelItem(0)->child(0);
        palette->setCurrentItem(entry);
        // Key events go to the widget with the focus in the active window, so the palette gets the
        // focus and the window has to be active before a key is sent.
        palette->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(palette, Qt::Key(key));
        const Message text = document.Text();
        ASSERT_EQ(text.size(), 1) << "key " << key;
        EXPECT_TRUE(text[0].effect);
        // The entry keeps its effect code in its user data. The one element inserted into the
        // document has to be an effect with that code.
        EXPECT_EQ(text[0].Code(), entry->data(0, Qt::UserRole).toUInt());
        // The document sits in a frame of the document area, its parent widget, and closing that
        // frame closes the document. The next key starts with a new, empty one.
        document.parentWidget()->close();
    }
}

// The same command is refused for two reasons in turn. Without a board the board is missing; once
// there is one, the document is. In neither case may the request stay pending, or it would be
// served later without warning.
TEST_F(MainWindowTest, RequestsWithNothingToServeSayWhyAndRaiseNothing) {
    QString said;
    AnswerMessageBox(QMessageBox::Ok, &said);
    Control<QAction>("SendData")->trigger();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Нет ни одного табло"))) << qPrintable(said);
    EXPECT_FALSE(form->Console().Requests().IsPending(Request::SendData));

    AddBoard(QStringLiteral("Вход"), true, 1);
    AnswerMessageBox(QMessageBox::Ok, &said);
    Control<QAction>("SendData")->trigger();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Нет сообщения"))) << qPrintable(said);
    EXPECT_FALSE(form->Console().Requests().IsPending(Request::SendData));

    EXPECT_TRUE(Control<QAction>("SendData")->toolTip().contains(QStringLiteral("F5")));
    EXPECT_TRUE(Control<QAction>("GetData")->toolTip().contains(QStringLiteral("F6")));
    EXPECT_TRUE(Control<QAction>("SendTime")->toolTip().contains(QStringLiteral("F7")));
    EXPECT_EQ(Control<QSlider>("BrightnessSlider")->accessibleName(), QStringLiteral("Яркость"));
    // There is one board by now, so the new value goes out without a question and nothing blocks
    // the test. The label beside the slider has to follow at once.
    Control<QSlider>("BrightnessSlider")->setValue(120);
    EXPECT_EQ(Control<QLabel>("BrightnessValue")->text(), QStringLiteral("120"));
}

TEST_F(MainWindowTest, TabCaptionsShowNamesAsTypedAndNameTheNameless) {
    form->show();
    EXPECT_TRUE(Control<QToolButton>("EmptyAreaAddBoard")->isVisible())
        << "the first start shows how to add one";
    AddBoard(QStringLiteral("Семь & Ко"), true, 0);
    AddBoard(QString(), true, 0);
    EXPECT_FALSE(Control<QToolButton>("EmptyAreaAddBoard")->isVisible());
    // The tab bar is read directly because it must hold a different text from the ribbon's
    // caption. The toolkit takes a single '&' as the mark of a shortcut letter, so it has to be
    // doubled there, while TabCaption() returns the name as typed.
    auto* bar = Control<Ribbon>("CommandRibbon")->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tabText(1), QStringLiteral("Семь && Ко")) << "no mnemonic eats the '&'";
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCaption(1), QStringLiteral("Семь & Ко"));
    // The second board has no name and shows its number instead. It is 1, since the numbers start
    // at 0.
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->TabCaption(2), QStringLiteral("Табло 1"));
}

// Without a board the empty area says what to do first: the button that adds one, its icon
// whole, and a line beside it.
TEST_F(MainWindowTest, FirstStartShowsTheAddButtonWholeWithALineBesideIt) {
    form->show();
    QApplication::processEvents();
    const QToolButton* button = Control<QToolButton>("EmptyAreaAddBoard");
    const QLabel* line = Control<QLabel>("EmptyAreaLine");
    ASSERT_TRUE(button->isVisible());
    ASSERT_TRUE(line->isVisible());
    EXPECT_FALSE(line->text().isEmpty());
    // An icon that lacked the requested size would report a smaller one here, so equality means
    // that it fills its place.
    EXPECT_EQ(button->icon().actualSize(button->iconSize()), button->iconSize());
    EXPECT_GE(button->width(), button->sizeHint().width());
    EXPECT_GE(button->height(), button->sizeHint().height());
    EXPECT_GE(line->width(), line->sizeHint().width());
    const QWidget* viewport = Control<QMdiArea>("DocumentArea")->viewport();
    // The button and the line are children of different widgets perhaps, so both are mapped to the
    // viewport before they are compared with it and with each other.
    const auto inViewport = [&](const QWidget* w) {
        return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size());
    };
    EXPECT_TRUE(viewport->rect().contains(inViewport(button)));
    EXPECT_TRUE(viewport->rect().contains(inViewport(line)));
    EXPECT_GT(inViewport(line).left(), inViewport(button).right()) << "beside the button";
    // With the first board the hint has done its work and has to go, without a restart.
    AddBoard(QStringLiteral("Вход"), true, 0);
    EXPECT_FALSE(line->isVisible());
}

// The right label of the status bar shows a command's tip while the pointer is on the command,
// and nothing once the pointer has left it, or the command has gone from under the pointer.
TEST_F(MainWindowTest, ACommandsTipGoesWhenThePointerLeaves) {
    // One board, its tab active.
    ASSERT_TRUE(test::WriteFileBytes(dir.filePath("ornivel.ini"),
                                     "[TBL0]\r\nName=A\r\nMode=1\r\nIPAdress=127.0.0.1\r\n"
                                     "[Setting]\r\nActivePage=1\r\n"));
    // Page 1 is the first place in the list, board 0. Its tab is active from the start, so the
    // commands for a board are visible and can be pointed at.
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50); // the ribbon's groups settle at the window's width
    ASSERT_EQ(Control<Ribbon>("CommandRibbon")->ActiveIndex(), 1);
    // One action can have more than one button, on tabs that are not all visible, so the button is
    // looked up by its action and by being visible. It gives null when the command is hidden at
    // the moment, which the callers check before they move the pointer.
    const auto button = [&](QAction* action) {
        for (QToolButton* b : Control<Ribbon>("CommandRibbon")->findChildren<QToolButton*>())
            if (b->defaultAction() == action && b->isVisible())
                return b;
        return static_cast<QToolButton*>(nullptr);
    };
    // Waits for the label and reports both texts on failure. The result is returned too, so a step
    // that later ones build on can be asserted while a last step simply calls it.
    const auto tipBecomes = [&](const QString& tip) {
        const bool shown =
            WaitUntil([&] { return Control<QLabel>("StatusTipPanel")->text() == tip; });
        EXPECT_TRUE(shown) << "want [" << qPrintable(tip) << "], shows ["
                           << qPrintable(Control<QLabel>("StatusTipPanel")->text()) << "]";
        return shown;
    };
    ASSERT_NE(button(Control<QAction>("SendData")), nullptr);
    QTest::mouseMove(button(Control<QAction>("SendData")));
    ASSERT_TRUE(tipBecomes(QStringLiteral("Отправить в табло")));
    QTest::mouseMove(Control<QMdiArea>("DocumentArea")->viewport());
    tipBecomes(QString());
    // Off the window altogether.
    QTest::mouseMove(button(Control<QAction>("SendData")));
    ASSERT_TRUE(tipBecomes(QStringLiteral("Отправить в табло")));
    // Twenty pixels beyond the corner of the frame, so the pointer ends up outside the window.
    // That is a different way of leaving from moving on to another widget.
    QCursor::setPos(form->frameGeometry().bottomRight() + QPoint(20, 20));
    tipBecomes(QString());

    // The all-boards tab takes the board's commands away from under the pointer.
    ASSERT_NE(button(Control<QAction>("StartEmulatorAction")), nullptr);
    QTest::mouseMove(button(Control<QAction>("StartEmulatorAction")));
    ASSERT_TRUE(tipBecomes(QStringLiteral("Запустить")));
    // The pointer does not move here: the button disappears beneath it. No ordinary leave by the
    // mouse can be counted on to clear the tip.
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(0);
    QApplication::processEvents();
    tipBecomes(QString());
}

// The operator widens the palette by dragging its splitter; every window made afterwards opens
// with that width, in this run and after a restart.
TEST_F(MainWindowTest, ThePaletteWidthTheOperatorChoseIsKept) {
    AddBoard(QStringLiteral("Tall"), true, 1);
    form->show();
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    DocumentWindow& first = form->Documents().NewDocument();
    first.parentWidget()->resize(700, 300);
    QApplication::processEvents();
    ASSERT_TRUE(first.IsPalette16Shown());
    const int before = first.PaletteWidth();
    // Handle 2 lies in front of the third part of the splitter. Dragging it to the left takes
    // width from the parts before it and gives it to the palette on the right.
    QSplitterHandle* handle = first.Splitter()->handle(2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Positions are relative to the handle, so the pointer ends 120 pixels to the left of the
    // grip. The palette is expected to gain more than 100, which leaves some room for how the
    // splitter rounds and limits a move.
    QTest::mouseMove(handle, grip - QPoint(120, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(120, 0));
    const int chosen = first.PaletteWidth();
    ASSERT_GT(chosen, before + 100) << before;
    // The window made next takes the new width although nothing has been closed yet, so the choice
    // is handed on within the run and not just through the file.
    EXPECT_EQ(form->Documents().NewDocument().PaletteWidth(), chosen);
    Restart();
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(Settings().contains(QByteArray("\r\nPaletteWidth=") + QByteArray::number(chosen)));
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    EXPECT_EQ(form->Documents().NewDocument().PaletteWidth(), chosen);
}

// A document of the all-boards tab previews the kind of the first board of the list, one of a
// board's tab that board; the preview's toggle is kept, in this run and after a restart.
TEST_F(MainWindowTest, ThePreviewPlaysTheTabsBoardAndItsToggleIsKept) {
    // The first board is 96 wide with the taller height, the second 64 wide with the lower one.
    // The previews must therefore read 96 × 16 and 64 × 8, and the two cannot be confused.
    AddBoard(QStringLiteral("Tall"), true, 1, QStringLiteral("96"));
    AddBoard(QStringLiteral("Low"), true, 0, QStringLiteral("64"));
    form->show();
    DocumentWindow& all = form->Documents().NewDocument();
    EXPECT_EQ(all.Preview()->Text(),
              QStringLiteral("Все Табло, как первое табло списка: 96 × 16, бегущая строка"));
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(2);
    DocumentWindow& low = form->Documents().NewDocument();
    EXPECT_EQ(low.Preview()->Text(), QStringLiteral("64 × 8, бегущая строка"));
    EXPECT_TRUE(low.IsPreviewShown());
    low.Preview()->Toggle()->click();
    // Switching the preview off in one window decides how the windows made later open. The same is
    // expected after a restart, when the value comes from the settings file.
    EXPECT_FALSE(form->Documents().NewDocument().IsPreviewShown());
    Restart();
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(Settings().contains("\r\nPreview=0"));
    EXPECT_FALSE(form->Documents().NewDocument().IsPreviewShown());
}

// A palette entry that the palette's width cuts off shows its whole caption in its tooltip; one
// shown whole has none.
TEST_F(MainWindowTest, ACutPaletteEntryShowsItsWholeCaptionInItsTooltip) {
    DocumentWindow& document = form->Documents().NewDocument();
    form->show();
    document.SetPaletteWidth(100);
    QApplication::processEvents();
    QTreeWidget* palette = document.Palette8();
    QTreeWidgetItem* heading = palette->topLevelItem(0);
    QTreeWidgetItem* longest = heading->child(0);
    // Looks for the entry with the most characters, the one most likely to be cut off at a palette
    // width of 100.
    for (int i = 0; i < heading->childCount(); ++i)
        if (heading->child(i)->text(0).size() > longest->text(0).size())
            longest = heading->child(i);
    palette->scrollToItem(longest);
    QApplication::processEvents();
    // Sends the help event itself instead of resting the pointer, which would depend on the
    // toolkit's delay. The old tip has to be gone first: without the wait, a leftover from an
    // earlier call could be read as the answer.
    const auto tipAt = [&](QTreeWidgetItem* item) {
        QToolTip::hideText(); // a tip goes after a short delay
        EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = palette->visualItemRect(item).topLeft() + QPoint(4, 4);
        QHelpEvent help(QEvent::ToolTip, at, palette->viewport()->mapToGlobal(at));
        QApplication::sendEvent(palette->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(longest), longest->text(0));
    // The frame is widened before the palette, because a palette of 900 would not fit into the old
    // window. With that width the longest caption is shown whole and needs no tooltip.
    document.parentWidget()->resize(1400, 400);
    QApplication::processEvents();
    document.SetPaletteWidth(900);
    QApplication::processEvents();
    EXPECT_EQ(tipAt(longest), QString());
}

// The demo's panel shows each frame the board receives decoded above its bytes.
TEST(DemoBoard, PanelShowsEachFrameDecodedAboveItsBytes) {
    DemoBoard demo;
    demo.Start();
    // The demo writes the port it listens on into its own profile, so the test learns it from
    // there as the program would.
    const int port = ProfileFile(QDir(demo.ProfileDir()).filePath("ornivel.ini"))
                         .ReadInteger("Param1", "TCPPort", 0);
    ASSERT_GT(port, 0);
    // The sink collects the bytes of both frames without a connection, built by the same functions
    // that serve real boards. They are then sent in one write, so the panel has to separate them
    // itself.
    BufferSink frames;
    SendText(frames, ParseTaggedText(QStringLiteral("<V2>Привет")), 1, kRunningString);
    SendBrightness(frames, 90);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(frames.Bytes());
    // The brightness frame was sent last. Once its line is in the log, the message before it has
    // been logged as well, and the text can be read once.
    ASSERT_TRUE(
        WaitUntil([&] { return demo.Log()->toPlainText().contains(QStringLiteral("Яркость")); }));
    const QStringList lines = demo.Log()->toPlainText().split(u'\n');
    // The decoded line must be found exactly, and the line directly after it must begin with the
    // given bytes. For brightness 90 the last byte is 5A, the same number in hexadecimal.
    const auto followedBy = [&](const QString& meaning, const QString& bytes) {
        const qsizetype at = lines.indexOf(meaning);
        return at >= 0 && at + 1 < lines.size() && lines[at + 1].startsWith(bytes);
    };
    EXPECT_TRUE(followedBy(QStringLiteral("Сообщение, адрес 1: <V2>Привет"), "text 10 21"))
        << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(followedBy(QStringLiteral("Яркость: 90"), "brightness 10 11 5A"))
        << qPrintable(lines.join(u'|'));
}

TEST_F(MainWindowTest, TermSignalClosesAsTheCloseButtonDoes) {
    // The handler has to be active before the signal is raised. Without it SIGTERM would end the
    // whole test program, which is why this is asserted and not merely expected.
    SignalCloser closer;
    ASSERT_TRUE(closer.IsActive());
    closer.CloseOnRequest(form.get());
    bool closed = false;
    QObject::connect(form.get(), &MainWindow::Closed, [&] { closed = true; });
    form->show();
    QApplication::processEvents();
    form->resize(820, 520);
    form->Documents().NewDocument();
    ::raise(SIGTERM);
    // Raising the signal does not close the window by itself. The close is carried out from the
    // event loop, so the loop must run until the window reports it.
    EXPECT_TRUE(WaitUntil([&] { return closed; }));
    EXPECT_TRUE(QFile::exists(dir.filePath("Childs/lst.dat")));
    EXPECT_TRUE(Settings().contains("[Windows]\r\nWidth=820\r\nHeight=520"));
}

// Closing writes the settings twice, and both writes meet the held lock. Each has to give up after
// a bounded wait and say so in a message naming the file, and the window has to close all the
// same.
TEST_F(MainWindowTest, ACloseDoesNotHangOnASettingsFileAnotherProgramKeepsLocked) {
    // Another program stuck in the middle of a change: it never lets the lock go.
    const int held = HoldLock(dir.filePath("ornivel.ini.lock"));
    ASSERT_GE(held, 0);
    // Answers message boxes as they come and keeps their texts. Otherwise the first error box
    // would block close() and the time measured would be without meaning.
    const AnsweredBoxes boxes;
    const QStringList& errors = boxes.Texts();
    QElapsedTimer clock;
    clock.start();
    form->close();
    const qint64 elapsed = clock.elapsed();
    ::close(held);
    // Each of the two writes used to wait 5 s for the lock.
    EXPECT_LT(elapsed, 4000);
    ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    for (const QString& e : errors)
        EXPECT_TRUE(e.startsWith(QStringLiteral("Не удаётся записать файл настроек ")) &&
                    e.contains(dir.filePath("ornivel.ini")))
            << e.toStdString();
    EXPECT_FALSE(Settings().contains("[Windows]")) << "nothing written past the lock";
}

// The lock file is held in two phases. First the copy under test may not restore, so it must not
// save at its close either; then it restores, but finds the lock taken when it wants to save. In
// both the stored list has to stay as it was, byte for byte.
TEST_F(MainWindowTest, AnotherCopySavingTheWorkspaceMeansNoRestoreAndNoSaveHere) {
    form->Documents().NewDocument().SetText(ParseTaggedText(QStringLiteral("Первый")));
    Restart();
    const QString list = dir.filePath("Childs/lst.dat");
    const QByteArray stored = test::ReadFileBytes(list);
    // A document takes seven lines in the list, so the number of line ends tells how many are
    // stored.
    ASSERT_EQ(stored.count('\n'), 7) << "one document stored";

    // Another copy of the program on this profile, in the middle of saving its documents.
    const int held = HoldLock(dir.filePath("Childs/lst.dat.lock"));
    ASSERT_GE(held, 0);
    const AnsweredBoxes boxes;
    // A reference into the collector, so texts that arrive later show up here. The second phase
    // counts on from the first, hence two errors at the end and not one.
    const QStringList& errors = boxes.Texts();
    bool ready = false;
    // Ready comes once the attempt to restore is over, whether it worked or not. Waiting for
    // documents instead would not do, since none are expected here.
    QObject::connect(form.get(), &MainWindow::Ready, [&] { ready = true; });
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return ready; }));
    EXPECT_TRUE(form->Documents().DocumentWindows().isEmpty()) << "nothing read half saved";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Сохранённые документы не открыты")))
        << errors[0].toStdString();
    form->Documents().NewDocument();
    form->close();
    EXPECT_EQ(test::ReadFileBytes(list), stored) << "what was not opened is not replaced";

    // The other copy is done: its documents come back; a close while it saves again stores
    // nothing of this one's and says so.
    ::flock(held, LOCK_UN);
    Start();
    ready = false;
    QObject::connect(form.get(), &MainWindow::Ready, [&] { ready = true; });
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return ready; }));
    EXPECT_EQ(form->Documents().DocumentWindows().size(), 1);
    // The same descriptor takes the lock again, now that the restore is done. The window has the
    // stored document and a new one, so this close does have something to save.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    form->Documents().NewDocument();
    form->close();
    ::close(held);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Открытые документы не сохранены")))
        << errors[1].toStdString();
    EXPECT_EQ(test::ReadFileBytes(list), stored);
}

// The dangerous moment is between showing the window and reopening the documents: it holds none
// yet, and saving that state would empty the list. The close has to leave the stored files alone
// and also cancel the reopening that is still to come.
TEST_F(MainWindowTest, ACloseBeforeTheStoredDocumentsAreBackKeepsThem) {
    form->Documents().NewDocument().SetText(ParseTaggedText(QStringLiteral("Первый")));
    form->Documents().NewDocument().SetText(ParseTaggedText(QStringLiteral("Второй")));
    Restart();
    const auto stored = [this](const char* name) {
        QFile f(dir.filePath(QStringLiteral("Childs/") + QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray list = stored("lst.dat");
    const QByteArray first = stored("Rich0.dat");
    ASSERT_EQ(list.count('\n'), 14) << "two documents stored";
    ASSERT_FALSE(first.isEmpty());

    // A close signal in the first moments: shown, the reopening not yet run.
    form->show();
    // Called directly after show(), with no events served in between, so the reopening cannot have
    // run.
    form->close();
    EXPECT_FALSE(form->WorkspaceRestorePending()) << "nothing is reopened after the close";
    EXPECT_EQ(stored("lst.dat"), list);
    EXPECT_EQ(stored("Rich0.dat"), first);
    EXPECT_TRUE(Settings().contains("[Windows]")) << "the geometry is saved as usual";

    // Once they are back, the close stores what the window holds.
    Start();
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return form->Documents().DocumentWindows().size() == 2; }));
    form->Documents().NewDocument();
    form->close();
    // Three documents at seven lines each make 21: the two that came back and the new one. The
    // first document was not changed, so its file has to be the same as before.
    EXPECT_EQ(stored("lst.dat").count('\n'), 21);
    EXPECT_EQ(stored("Rich0.dat"), first);
}

// The built program under a close signal, as a logout or a shutdown sends it.
TEST(ProgramUnderSignal, TermSavesTheWorkspaceAndGeometryAndEndsWithZero) {
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    {
        // One stored document, written long ago: the close writes it again.
        ASSERT_TRUE(QDir(profile.path()).mkpath(QStringLiteral("Childs")));
        QFile list(profile.filePath("Childs/lst.dat"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // One entry of the list in its seven lines, starting with the tab and the caption. There
        // is no Rich0.dat beside it, so finding that file at the end shows that the close wrote
        // the document.
        list.write("AllTablo\r\nNONAME1\r\n\r\n400\r\n200\r\n0\r\n0\r\n");
        list.close();
        const QDateTime longAgo = QDateTime::fromSecsSinceEpoch(946684800);
        ASSERT_TRUE(list.open(QIODevice::ReadWrite));
        // With an old time on the file, a later modification time shows that it was written again.
        // The contents alone could not tell, as they are expected to begin the same.
        ASSERT_TRUE(list.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // A copy of the program in a folder of its own: the lock a running program holds beside
    // itself goes there, not into the build.
    QTemporaryDir programFolder;
    const QString program = programFolder.filePath(QStringLiteral("ornivel"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORNIVEL_PROGRAM_PATH), program));
    QProcess ornivel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Asks the program to print a line once it is ready. The signal must not be sent earlier, or
    // it could arrive before the window and its handler exist.
    env.insert(QString::fromLatin1(kReadyLineVariable), QStringLiteral("1"));
    ornivel.setProcessEnvironment(env);
    ornivel.setReadChannel(QProcess::StandardError); // what waitForReadyRead waits for
    ornivel.start(program, {QStringLiteral("--profile"), profile.path()});
    ASSERT_TRUE(ornivel.waitForStarted(10000));
    QByteArray err;
    QDeadlineTimer deadline(30000);
    while (!err.contains(kReadyLine) && !deadline.hasExpired() &&
           ornivel.state() == QProcess::Running) {
        // The remaining time is kept at 1 ms or more, so a deadline that runs out between the
        // loop's test and this call still gives a short, valid wait. The output is added up,
        // because the line may arrive in pieces.
        ornivel.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        err += ornivel.readAllStandardError();
    }
    ASSERT_TRUE(err.contains(kReadyLine)) << err.constData();

    ::kill(pid_t(ornivel.processId()), SIGTERM);
    // A program that ignores the signal is killed before the test fails, so that it does not go on
    // running with a profile folder that is about to be removed.
    if (!ornivel.waitForFinished(20000)) {
        ornivel.kill();
        ornivel.waitForFinished(5000);
        FAIL() << "the program did not end after SIGTERM";
    }
    EXPECT_EQ(ornivel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ornivel.exitCode(), 0) << (err + ornivel.readAllStandardError()).constData();

    QFile ini(profile.filePath("ornivel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("[Windows]\r\nWidth=")) << settings.constData();
    EXPECT_TRUE(settings.contains("\r\nLeft=")) << settings.constData();
    const QFileInfo list(profile.filePath("Childs/lst.dat"));
    EXPECT_GT(list.lastModified().toSecsSinceEpoch(), 946684800) << "the workspace was saved";
    QFile stored(list.filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("AllTablo\r\nNONAME1\r\n"));
    EXPECT_TRUE(QFile::exists(profile.filePath("Childs/Rich0.dat")));
}

// Whether Tab stops at the widget inside its window.
bool TabStops(const QWidget* w, const QWidget* window) {
    // A widget with a focus proxy passes the focus on and is not a stop of its own. Visibility is
    // judged relative to the window, so the answer does not depend on the window itself being on
    // the screen.
    return w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
}

// The widgets Tab visits in a window, in order, once round, from `from`.
QList<QWidget*> TabChain(QWidget* window, QWidget* from) {
    // The focus chain is a ring that also holds the window and widgets Tab skips. The walk ends
    // when it is back at the start; the start is taken as given and not tested.
    QList<QWidget*> chain{from};
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (w != window && TabStops(w, window))
            chain << w;
    return chain;
}

// What a widget shows, for the messages: its text on one line, else its name or class.
QString Described(const QWidget* w) {
    // The text is read as a property by its name, so labels, buttons and fields need no casts. A
    // widget without one, such as the brightness slider, is described by its object name, and one
    // without that by its class.
    const QString text = w->property("text").toString().replace(u'\n', u' ');
    if (!text.isEmpty())
        return text;
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

QStringList Described(const QList<QWidget*>& chain) {
    QStringList out;
    for (const QWidget* w : chain)
        out << Described(w);
    return out;
}

TEST_F(MainWindowTest, TabGoesThroughEachWindowInReadingOrder) {
    form->show();
    AddBoard(QStringLiteral("A"), true, 0);
    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1);
    QApplication::processEvents();
    // The file menu is found by its caption among the ribbon's buttons. It is the first stop, so
    // the expected order starts from it.
    QToolButton* fileMenu = nullptr;
    for (auto* b : Control<Ribbon>("CommandRibbon")->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Файл"))
            fileMenu = b;
    ASSERT_NE(fileMenu, nullptr);
    // The ribbon from left to right, row by row: the file menu and the tabs, then the groups.
    EXPECT_EQ(Described(TabChain(form.get(), fileMenu)),
              (QStringList{"Файл", "QTabBar", "Создать", "Открыть", "Сохранить", "Вырезать",
                           "Копировать", "Вставить", "Отправить в табло", "Получить из табло",
                           "Отправить время", "BrightnessSlider", "AddressCombo", "Настройка табло",
                           "Запустить", "x", "Список табло", "Брокер площадок"}));

    // The dialogs from the top down, the buttons last; fields the board's kind switches off
    // are skipped.
    const auto reachable = [](QWidget* window, const QList<QWidget*>& order) {
        QList<QWidget*> out;
        for (QWidget* w : order)
            if (TabStops(w, window))
                out << w;
        return out;
    };
    addBoard->show();
    const QList<QWidget*> addOrder = reachable(addBoard, [&] {
        QList<QWidget*> all;
        for (const char* name :
             {"NameEdit", "TypeCombo", "TcpRadio", "AddressEdit", "TcpPortEdit", "SerialRadio",
              "SerialPortCombo", "ModemCheck", "RadioCheck", "PhoneEdit", "HeightCombo",
              "WidthEdit", "LinesEdit", "BlueToothCheck", "BlueToothNameEdit",
              "BlueToothPasswordEdit", "PasswordVisibleCheck", "ConfirmButton", "CancelButton"})
            all << Child<QWidget>(*addBoard, name);
        return all;
    }());
    // If the filter left next to nothing, the comparison below would hold without proving much.
    // Ten stops make sure that most of the dialog takes part.
    EXPECT_GE(addOrder.size(), 10);
    EXPECT_EQ(Described(TabChain(addBoard, Child<QWidget>(*addBoard, "NameEdit"))),
              Described(addOrder));
    addBoard->hide();

    portSettings->show();
    QList<QWidget*> portOrder;
    // The names follow the dialog as it is read, column by column where the time-outs stand in two
    // columns. A new field has to be entered here at its place.
    for (const char* name : {"SerialRadio", "PortCombo", "ReadIntervalEdit", "ReadConstantEdit",
                             "WriteConstantEdit", // the left column of time-outs
                             "ReadPerByteEdit", "WritePerByteEdit", "StopBitEdit", "RadioCheck",
                             "TcpRadio", "TcpAddressEdit", "TcpPortEdit", "ApplyButton"}) {
        auto* w = portSettings->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        portOrder << w;
    }
    EXPECT_EQ(Described(TabChain(portSettings, portOrder.first())),
              Described(reachable(portSettings, portOrder)));
    portSettings->hide();
}

// The window was built before this file was written, so the test relies on the stored place being
// read when the window is shown. The size is valid and has to be kept; the position is far outside
// and has to be moved.
TEST_F(MainWindowTest, AStoredPlaceOffEveryScreenIsBroughtBack) {
    ASSERT_TRUE(
        test::WriteFileBytes(dir.filePath("ornivel.ini"),
                             "[Windows]\r\nWidth=760\r\nHeight=480\r\nLeft=-9000\r\nTop=7000\r\n"));
    form->show();
    QApplication::processEvents();
    const QRect screen = form->screen()->availableGeometry();
    // The part of the frame that lies on the screen is what an operator can reach. At least 700 of
    // the 760 pixels in width and 400 of the 480 in height have to be there.
    const QRect seen = form->frameGeometry().intersected(screen);
    EXPECT_GE(seen.width(), 700) << form->x() << "," << form->y();
    EXPECT_GE(seen.height(), 400) << form->x() << "," << form->y();
    EXPECT_EQ(form->size(), QSize(760, 480));
}

// The window's start reads the settings file once for all its parts: each of them (the link's
// section, the sites' broker, the journal's retention, the board list) has what another program
// wrote just before the start, none a default.
TEST_F(MainWindowTest, EveryPartOfTheStartHasWhatTheFileHeldJustBeforeIt) {
    form.reset();
    const QString settingsFile = dir.filePath("ornivel.ini");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        // The block closes this connection before the window opens the same journal. One entry is
        // 40 days old and one a day old, so a retention of 30 days must remove exactly the first.
        JournalDatabase db(JournalPathBeside(settingsFile), {});
        const std::vector<JournalEntry> entries = {
            test::SampleEntry(1, now.addDays(-40), OutcomeClass::Done, JournalRequest::Send, {},
                              QStringLiteral("40 days")),
            test::SampleEntry(1, now.addDays(-1), OutcomeClass::Done, JournalRequest::Send, {},
                              QStringLiteral("1 day"))};
        db.Insert(entries);
    }
    // Builds on the ordinary board file and adds one value for each other part. They are chosen to
    // differ from the defaults or to leave a visible trace, such as a broker address that is
    // turned down with a note.
    IniDocument doc = IniDocument::Parse(BoardsFile({"Вокзал", "Порт"}, 47010));
    doc.SetValue(QStringLiteral("Param1"), QStringLiteral("TCPJobs"), QStringLiteral("7"));
    doc.SetValue(QStringLiteral("Broker"), QStringLiteral("Address"), QStringLiteral("ftp://x"));
    doc.SetValue(QStringLiteral("Journal"), QStringLiteral("RetentionDays"), QStringLiteral("30"));
    ASSERT_TRUE(test::WriteFileBytes(settingsFile, doc.Serialize()));
    Start();

    EXPECT_EQ(form->Worker().Channel().Settings().TCPJobs, 7);
    EXPECT_TRUE(Control<QLabel>("BrokerNote")->text().startsWith("Брокер площадок не подключён"))
        << Control<QLabel>("BrokerNote")->text().toStdString();
    ASSERT_EQ(form->BoardTable().rowCount(), 2);
    EXPECT_EQ(form->Boards().Find(2)->Fields().Name, "Порт");
    // Opens the journal anew for reading at each call, so the wait sees what has been written by
    // then. The clearing of old entries need not be finished when Start() returns.
    const auto kept = [&] {
        JournalDatabase db(JournalPathBeside(settingsFile), JournalDatabase::ForReading());
        std::vector<QString> details;
        for (const JournalRecord& r : ReadJournal(db, {}))
            details.push_back(r.entry.detail);
        return details;
    };
    EXPECT_TRUE(WaitUntil([&] { return kept() == std::vector<QString>{"1 day"}; }))
        << "the journal keeps 30 days, not the default 400";
}

// The whole window, its status bar included, lies on the screen's available area: at the first
// start (made for 1024 by 700) and from a stored place larger than the screen alike. The suite
// runs this once more at 175 % on a 1600 by 1000 screen (main_window_at_175_percent).
TEST_F(MainWindowTest, TheWindowLiesWhollyOnTheScreen) {
    struct Case {
        const char* name;
        QByteArray settings;
    };
    const Case cases[] = {
        {"FirstStart", ""},
        {"StoredLarger", "[Windows]\r\nWidth=1791\r\nHeight=1224\r\nLeft=0\r\nTop=0\r\n"},
        {"StoredLargerAside", "[Windows]\r\nWidth=1700\r\nHeight=1100\r\nLeft=300\r\nTop=200\r\n"},
    };
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x())
            .arg(r.y());
    };
    for (const Case& c : cases) {
        form.reset();
        ASSERT_TRUE(test::WriteFileBytes(dir.filePath("ornivel.ini"), c.settings));
        Start();
        form->show();
        QApplication::processEvents();
        const QRect area = form->screen()->availableGeometry();
        // The frame is compared, with its title bar and borders, and not the inner area. A window
        // whose contents fit can still reach past the screen with its frame.
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << c.name << ": " << qPrintable(text(form->frameGeometry())) << " on "
            << qPrintable(text(area));
        // The status bar is the lowest part and would be the first to disappear, so its place is
        // worked out in screen coordinates and checked separately.
        const QRect status(form->statusBar()->mapToGlobal(QPoint(0, 0)), form->statusBar()->size());
        EXPECT_TRUE(area.contains(status)) << c.name << ": " << qPrintable(text(status));
    }
}

// A folder standing for the system's device folder: every file in it is one port.
class FolderPorts : public SerialPortList {
public:
    explicit FolderPorts(QString folder)
        : folder_(std::move(folder)) {}
    QList<SerialPortEntry> Ports() const override {
        // Counts the listings of the folder. The counter is mutable because Ports() is const in
        // the interface, and the test reads it to see how often the wrapper really asked.
        ++reads;
        QList<SerialPortEntry> out;
        for (const QString& name : QDir(folder_).entryList(QDir::Files, QDir::Name))
            out.append({folder_ + u'/' + name, name});
        return out;
    }
    // Names the folder to be watched. The caching list is told of changes there, so it can answer
    // from memory in the meantime.
    QStringList DeviceFolders() const override { return {folder_}; }
    mutable int reads = 0;

private:
    QString folder_;
};

TEST(WatchedPortList, ReadsThePortsOnlyAfterTheFolderChangedAndAnnouncesTheNewDevice) {
    QTemporaryDir devices;
    // Creating an empty file is enough to stand for a new device, since FolderPorts takes each
    // file's path as the device and its name as the port.
    const auto plug = [&](const char* name) {
        QFile f(devices.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    plug("ttyUSB0");
    FolderPorts system(devices.path());
    WatchedPortList ports(system);
    test::RecordingStatusSink sink;
    PortWatcher watcher(sink);
    // The first tick reads the folder and tells the watcher what is already there; the four after
    // it must be answered from memory. Events are served between them, so a change notice would
    // have had its chance to arrive.
    for (int tick = 0; tick < 5; ++tick) {
        watcher.UpdatePortTimer(ports.Ports());
        QApplication::processEvents();
    }
    EXPECT_EQ(system.reads, 1) << "a quiet folder is not read again";
    EXPECT_TRUE(sink.text.isEmpty());

    // A second adapter: a different node, whatever serial number it reports.
    plug("ttyUSB1");
    // The notice of the change comes through the event loop, so ticks are repeated until the
    // watcher offers the port. The state of the buttons is what ends the wait.
    EXPECT_TRUE(WaitUntil([&] {
        watcher.UpdatePortTimer(ports.Ports());
        return sink.buttons;
    }));
    EXPECT_EQ(sink.text, QStringLiteral("Добавлено: Устройство ") + devices.filePath("ttyUSB1") +
                             QStringLiteral(". Порт ttyUSB1."));
    EXPECT_EQ(watcher.NewPort, QStringLiteral("ttyUSB1"));
}

// The program's own command line, run as an operator or a package check would run it: without
// a display.
TEST(ProgramCommandLine, VersionAndRefusalsNeedNoDisplay) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;    // start of stdout
        const char* errHas; // part of stderr
    };
    const Case cases[] = {
        {{"--version"}, 0, "ornivel 1.108\n", ""},
        {{"--help"}, 0, "usage: ornivel", ""},
        {{"--profil", "/tmp"}, 2, "", "unknown option: --profil"},
        {{"--profile"}, 2, "", "usage: ornivel"},
    };
    test::ProgramSetup setup;
    // With these variables gone, a program that started its window system before reading its
    // arguments would fail here. The answers have to come before that.
    setup.environment.remove(QStringLiteral("DISPLAY"));
    setup.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    setup.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const Case& c : cases) {
        // Run as a separate process, so that the exit code and both outputs are those an outside
        // caller would get.
        const test::ProgramRun ornivel =
            test::RunProgram(QStringLiteral(ORNIVEL_PROGRAM_PATH), c.args, setup);
        ASSERT_TRUE(ornivel.finished) << qPrintable(c.args.join(' '));
        EXPECT_NE(ornivel.exitCode, -1); // ended normally
        EXPECT_EQ(ornivel.exitCode, c.exitCode) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(ornivel.out.startsWith(c.out)) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(ornivel.err.contains(c.errHas)) << qPrintable(c.args.join(' '));
    }
}

// The windows show the picture the desktop's menus show: every size built into the program is
// the installed file of that size, pixel for pixel.
TEST(ProgramIcon, IsTheDesktopEntrysIconAtEverySize) {
    const QIcon icon = ornivel::ProgramIcon();
    for (int size : ornivel::kProgramIconSizes) {
        // The path is put together from the icon folder and the size. Both pictures are converted
        // to the same pixel format, because images in different formats would not compare equal
        // even with the same picture.
        const QImage installed =
            QImage(QStringLiteral(ORNIVEL_ICON_DIR "/ornivel-%1.png").arg(size))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(installed.isNull()) << size;
        // The scale of 1.0 asks for exactly this many pixels. On a display with a larger scale the
        // icon could otherwise hand out a bigger picture.
        const QImage shown = icon.pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, installed) << size;
    }
}

// ---- The board table ------------------------------------------------------------------------

TEST_F(MainWindowTest, ALongListBuildsFewTabsAndTheTableReachesEveryBoard) {
    // Twenty boards more than get a tab at the start, so tabs are made on demand. Page 31 is board
    // 31, because these boards are numbered from 1 without a gap.
    QStringList names;
    for (int i = 1; i <= Console::kTabsUpFront + 20; ++i)
        names << QStringLiteral("Табло-%1").arg(i);
    StartWithBoards(names, 1, 31);
    Ribbon* ribbon = Control<Ribbon>("CommandRibbon");
    EXPECT_EQ(ribbon->TabCount(), 2) << "every board, and the stored active one";
    EXPECT_EQ(ribbon->ActiveName(), QStringLiteral("ID31"));
    EXPECT_EQ(form->BoardTable().rowCount(), names.size());

    form->OpenBoardTab(45);
    EXPECT_EQ(ribbon->TabCount(), 3);
    EXPECT_EQ(ribbon->ActiveName(), QStringLiteral("ID45"));
    EXPECT_EQ(form->Console().Selection(), BoardSelection::One(45));
    form->Documents().NewDocument();
    form->OpenBoardTab(45);
    EXPECT_EQ(ribbon->TabCount(), 3) << "a tab built once";
    // Back to the all-boards tab before the restart. The active page is then 0, and the tab for
    // board 45 can come back just because of its document and not because it was active.
    ribbon->SetActiveIndex(0);

    Restart();
    form->show();
    ribbon = Control<Ribbon>("CommandRibbon");
    EXPECT_TRUE(Settings().contains("ActivePage=0"));
    ASSERT_TRUE(WaitUntil([&] { return form->Documents().DocumentWindows().size() == 1; }));
    EXPECT_EQ(ribbon->TabCount(), 2) << "the board with a document gets its tab back";
    EXPECT_EQ(ribbon->TabName(1), QStringLiteral("ID45"));
    ribbon->SetActiveIndex(1);
    EXPECT_TRUE(form->Documents().DocumentWindows().front()->isVisible());

    Restart(); // ID45 active: stored by its place in the list, not by its tab's
    // The tab of board 45 sits at index 1, yet 45 is stored. An index would mean another board at
    // the next start, when a different set of tabs may be built.
    EXPECT_TRUE(Settings().contains("ActivePage=45"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->ActiveName(), QStringLiteral("ID45"));
}

TEST_F(MainWindowTest, TheBoardTableIsDrivenByTheKeyboard) {
    // Latin names, so that typing into the search field works with plain key clicks. The port is
    // not used: no command in this test gets as far as a send.
    StartWithBoards({QStringLiteral("Park"), QStringLiteral("Vokzal"), QStringLiteral("Shkola")},
                    1);
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* dock = Control<QWidget>("BoardTableDock");
    EXPECT_EQ(dock->accessibleName(), QStringLiteral("Табло"));
    EXPECT_FALSE(dock->isVisible());
    QTest::keyClick(form.get(), Qt::Key_F9);
    ASSERT_TRUE(dock->isVisible());
    auto* table = Control<QTableView>("BoardTable");
    EXPECT_TRUE(table->hasFocus());

    QTest::keyClick(table, Qt::Key_Home);
    QTest::keyClick(table, Qt::Key_Space);
    QTest::keyClick(table, Qt::Key_Down, Qt::ControlModifier); // moves without selecting
    QTest::keyClick(table, Qt::Key_Down, Qt::ControlModifier);
    // The current row is now the third and Space adds it to the selection, which still holds the
    // first. Moving with Ctrl is what makes two separate rows possible without a mouse.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(form->BoardPanel().SelectedBoards(), (std::vector<int>{1, 3}));

    QString question;
    AnswerMessageBox(QMessageBox::No, &question);
    QTest::keyClick(table, Qt::Key_Delete);
    // Delete concerns the row with the cursor, board 3, and not the two selected ones. The
    // question names it, and after the No the list still has three boards.
    EXPECT_EQ(question, QStringLiteral("Удалить табло «Shkola» (№ 3)?"));
    EXPECT_EQ(form->Boards().Boards().size(), 3u);

    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->ActiveName(), QStringLiteral("ID3"));
    QApplication::setActiveWindow(form.get()); // back from the question
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    auto* search = Control<QLineEdit>("BoardSearch");
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->accessibleName(), QStringLiteral("Поиск табло"));
    // Capitals find "Vokzal", so the search takes no notice of case. One row is left in the view,
    // and Down leads from the field into the table without a mouse.
    QTest::keyClicks(search, QStringLiteral("VOK"));
    ASSERT_EQ(table->model()->rowCount(), 1);
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Enter);
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->ActiveName(), QStringLiteral("ID2"));
}

TEST_F(MainWindowTest, ATableCommandServesTheSelectedBoardsAndTheSummaryKeepsEveryFailure) {
    // The connection to each board is refused at once on this port, so a pass fails quickly and in
    // the same way for them all.
    StartWithBoards({QStringLiteral("Парк"), QStringLiteral("Вокзал"), QStringLiteral("Школа")},
                    ClosedPort());
    form->show();
    QTableView* table = form->BoardPanel().Table();
    // Adds the rows one by one with Select, leaving out the middle one. The board between them
    // must not turn up in the question, in the summary or among the failures.
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QString question;
    AnswerMessageBox(QMessageBox::No, &question);
    Control<QToolButton>("TableSendTime")->click();
    EXPECT_EQ(question, QStringLiteral("Установить время на 2 табло?"));
    EXPECT_FALSE(form->Console().Requests().First()) << "a No raises nothing";

    AnswerMessageBox(QMessageBox::Yes);
    Control<QToolButton>("TableSendTime")->click();
    auto* summary = Control<QPlainTextEdit>("PassSummary");
    // The summary is filled when the pass is over, so a text in it marks the end. It was empty
    // before, as no pass had run in this window.
    ASSERT_TRUE(WaitUntil([&] { return !summary->toPlainText().isEmpty(); }));
    EXPECT_EQ(summary->toPlainText(),
              QStringLiteral("Время отправлено 0 из 2\nнет связи: Парк, Школа"))
        << "every failed board, one way of failing a line, and only the boards selected";
    EXPECT_TRUE(summary->isReadOnly());
    EXPECT_EQ(Control<QLabel>("ProgressLabel")->toolTip(),
              QStringLiteral("Время отправлено 0 из 2; нет связи: Парк, Школа"));
    ASSERT_TRUE(WaitUntil([&] { return Control<QProgressBar>("PassBar")->isHidden(); }));

    // The button narrows the table to the two failed boards and, pressed again, brings the third
    // back.
    Control<QToolButton>("OnlyFailedButton")->click();
    EXPECT_EQ(table->model()->rowCount(), 2);
    Control<QToolButton>("OnlyFailedButton")->click();
    EXPECT_EQ(table->model()->rowCount(), 3);

    AnswerMessageBox(QMessageBox::Yes, &question);
    // The next question has the same wording as the last one. Emptying the string makes sure that
    // the text compared below was asked now.
    question.clear();
    Control<QToolButton>("RetryFailedButton")->click();
    EXPECT_EQ(question, QStringLiteral("Установить время на 2 табло?"));
    // Lets the repeated pass take its request before the window is destroyed at the end of the
    // test.
    EXPECT_TRUE(WaitUntil([&] { return !form->Console().Requests().First(); }));
}

TEST_F(MainWindowTest, BrightnessForEveryBoardAsksFirstAndANoSendsNothing) {
    StartWithBoards({QStringLiteral("A"), QStringLiteral("B")}, 1);
    ASSERT_EQ(Control<Ribbon>("CommandRibbon")->ActiveName(), QStringLiteral("AllTablo"));
    QString question;
    AnswerMessageBox(QMessageBox::No, &question);
    // Moving the slider is a command in itself and reaches both boards from this tab, so it asks
    // before anything is raised. The question carries the new value.
    Control<QSlider>("BrightnessSlider")->setValue(100);
    EXPECT_EQ(question, QStringLiteral("Установить яркость 100 на 2 табло?"));
    EXPECT_FALSE(form->Console().Requests().IsPending(Request::SendBright));

    Control<Ribbon>("CommandRibbon")->SetActiveIndex(1); // one board: sent without a question
    // No answer is queued for this change; a question would block here. The result is a failed
    // connection, which shows that the request did go out to the one board.
    Control<QSlider>("BrightnessSlider")->setValue(150);
    EXPECT_TRUE(WaitUntil([&] {
        return Control<QLabel>("ProgressLabel")->text() == QStringLiteral("Табло «A»: нет связи");
    })) << Control<QLabel>("ProgressLabel")->text().toStdString();
}

TEST_F(MainWindowTest, ADeletedBoardDropsFromTheTableAndItsSelection) {
    StartWithBoards({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 1);
    QTableView* table = form->BoardPanel().Table();
    table->selectAll();
    ASSERT_EQ(form->BoardPanel().SelectedBoards(), (std::vector<int>{1, 2, 3}));
    AnswerMessageBox(QMessageBox::Yes);
    form->DeleteBoardNumbered(2);
    // The selection loses the deleted board and keeps the rest. The numbers do not move up: board
    // 3 stays number 3 although it is now second in the list.
    EXPECT_EQ(form->BoardPanel().SelectedBoards(), (std::vector<int>{1, 3}));
    EXPECT_EQ(form->BoardTable().rowCount(), 2);
    EXPECT_FALSE(Settings().contains("[TBL2]"));
    EXPECT_EQ(Control<Ribbon>("CommandRibbon")->IndexOf(QStringLiteral("ID2")), -1);
}

TEST_F(MainWindowTest, TheCheckOnTheSelectionFeedsTheTableAndAsksNothing) {
    using Kind = SimulatedFleet::Kind;
    // Board 1 is live and the two others refuse the connection. With 64 jobs the three can be
    // checked at the same time.
    SimulatedFleet fleet(FleetOf(3, {{2, Kind::Refusing}, {3, Kind::Refusing}}));
    ASSERT_TRUE(fleet.Start()) << fleet.ErrorString().toStdString();
    StartWithFleet(fleet, 3, 64);
    form->BoardPanel().Table()->selectAll();
    const AnsweredBoxes boxes;
    Control<QToolButton>("TableCheck")->click();
    auto* summary = Control<QPlainTextEdit>("PassSummary");
    ASSERT_TRUE(WaitUntil([&] { return !summary->toPlainText().isEmpty(); }));
    EXPECT_EQ(summary->toPlainText(), QStringLiteral("На связи 1 из 3\nнет связи: Борт 2, Борт 3"))
        << summary->toPlainText().toStdString();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "a check changes nothing and asks nothing";
    using Words = std::pair<QString, QString>;
    EXPECT_EQ(TableWords(form->BoardTable()),
              (std::map<int, Words>{{1, {"на связи", "готово"}},
                                    {2, {"нет связи", "отказ в соединении"}},
                                    {3, {"нет связи", "отказ в соединении"}}}));
    // The check consists of connecting. Even the live board must not have received a single byte.
    for (int board = 1; board <= 3; ++board)
        EXPECT_TRUE(fleet.Received(board).isEmpty()) << "nothing sent to board " << board;

    // The journal has the check for the next start, and "Повторить" checks again.
    ASSERT_TRUE(WaitUntil([&] { return Control<QProgressBar>("PassBar")->isHidden(); }));
    // Emptied by hand so that the wait for new text cannot be satisfied by the old one.
    summary->clear();
    Control<QToolButton>("RetryFailedButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !summary->toPlainText().isEmpty(); }));
    // Repeating covers the failed boards alone, so the count is 0 of 2 and board 1 is not in it.
    EXPECT_EQ(summary->toPlainText(), QStringLiteral("На связи 0 из 2\nнет связи: Борт 2, Борт 3"));
    ASSERT_TRUE(WaitUntil([&] { return Control<QProgressBar>("PassBar")->isHidden(); }));
    // The window is dropped without a close, so what the next one shows cannot come from something
    // saved at the end. Board 1 was last checked in the first pass, and the table has to find that
    // result as well as the later ones.
    form.reset();
    Start();
    ASSERT_TRUE(WaitUntil([&] {
        return form->BoardTable().StateAt(form->BoardTable().RowOf(1)) == BoardLinkState::Online;
    })) << "the journal kept the check";
    EXPECT_EQ(TableWords(form->BoardTable())[3], (Words{"нет связи", "отказ в соединении"}));
}

TEST_F(MainWindowTest, ThePeriodicCheckIsKeptAndProbesEveryBoardQuietly) {
    SimulatedFleet fleet(FleetOf(2, {{2, SimulatedFleet::Kind::Refusing}}));
    ASSERT_TRUE(fleet.Start()) << fleet.ErrorString().toStdString();
    StartWithFleet(fleet, 2, 64);
    ASSERT_TRUE(WaitUntil([&] { return !form->WorkspaceRestorePending(); }));
    EXPECT_FALSE(form->PeriodicCheckTimer().isActive()) << "off by default";
    auto* every = Control<QSpinBox>("CheckEveryMinutes");
    EXPECT_EQ(every->text(), QStringLiteral("никогда"));
    // The value works and is stored as soon as it changes: 15 minutes become a timer of 900000 ms,
    // and the line is in the file without a close.
    every->setValue(15);
    EXPECT_TRUE(form->PeriodicCheckTimer().isActive());
    EXPECT_EQ(form->PeriodicCheckTimer().interval(), 15 * 60 * 1000);
    EXPECT_TRUE(Settings().contains("[Windows]\r\nCheckEveryMinutes=15\r\n"))
        << Settings().toStdString();

    // What a tick does, without a question, whatever has the focus.
    form->BoardPanel().Table()->setFocus();
    const AnsweredBoxes boxes;
    // Calls what the timer would call, so the test need not wait a quarter of an hour. The second
    // call comes while the first check is pending or running and has to be turned down without a
    // message.
    ASSERT_TRUE(form->Console().RaisePeriodicCheck());
    EXPECT_FALSE(form->Console().RaisePeriodicCheck()) << "one check at a time";
    // Waits for the failed board's result and for the bar to go, which together mean that the pass
    // has finished. The table then has a state for both boards.
    ASSERT_TRUE(WaitUntil([&] {
        return form->BoardTable().OutcomeAt(form->BoardTable().RowOf(2)).has_value() &&
               Control<QProgressBar>("PassBar")->isHidden();
    }));
    EXPECT_EQ(form->BoardTable().StateAt(form->BoardTable().RowOf(1)), BoardLinkState::Online);
    EXPECT_EQ(form->BoardTable().StateAt(form->BoardTable().RowOf(2)), BoardLinkState::Offline);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // The operator may be typing somewhere when a tick comes, so the check must leave the focus
    // where it was.
    EXPECT_TRUE(form->BoardPanel().Table()->hasFocus());

    Restart();
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !form->WorkspaceRestorePending(); }));
    EXPECT_EQ(Control<QSpinBox>("CheckEveryMinutes")->value(), 15);
    EXPECT_TRUE(form->PeriodicCheckTimer().isActive());
    // Zero switches the check off: the timer stops at once and the zero is stored, so it stays off
    // at the next start.
    Control<QSpinBox>("CheckEveryMinutes")->setValue(0);
    EXPECT_FALSE(form->PeriodicCheckTimer().isActive());
    EXPECT_TRUE(Settings().contains("CheckEveryMinutes=0\r\n"));
}

// "Стоп" and Escape end a pass over boards that never answer within about a second: the board
// under way and those not started are cancelled, never reported done; meanwhile a new command is
// refused, saying why.
TEST_F(MainWindowTest, StopEndsAPassOverDeadBoardsAndItsBoardsShowCancelled) {
    using Kind = SimulatedFleet::Kind;
    SimulatedFleet fleet(FleetOf(
        6, {{2, Kind::Dead}, {3, Kind::Dead}, {4, Kind::Dead}, {5, Kind::Dead}, {6, Kind::Dead}}));
    ASSERT_TRUE(fleet.Start()) << fleet.ErrorString().toStdString();
    // One board at a time: board 1 answers, board 2 hangs in its connect, 3 to 6 wait.
    StartWithFleet(fleet, 6, 1);
    // Escape is sent as a key to the window, which has to be active to receive it. The same is
    // done again after the message box, since that took the activation away.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(WaitUntil([&] { return !form->WorkspaceRestorePending(); }));
    auto* stop = Control<QToolButton>("StopPassButton");
    auto* bar = Control<QProgressBar>("PassBar");
    const AnsweredBoxes boxes;
    // The whole course runs twice on one window, once for each way of stopping. The second round
    // also shows that a stopped pass leaves nothing behind that would hinder the next.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the button");
        form->BoardPanel().Table()->selectAll();
        Control<QToolButton>("TableCheck")->click();
        // Board 1 done, board 2 under way.
        ASSERT_TRUE(WaitUntil([&] {
            // A value of 1 means that one board is finished. With a single job the pass is then
            // held up by board 2, which does not answer, so there is time to try another command
            // and to stop.
            return bar->isVisible() && bar->value() == 1 && stop->isEnabled();
        })) << "bar "
            << (bar->isVisible() ? "shown" : "hidden") << " at " << bar->value() << ", stop "
            << (stop->isEnabled() ? "enabled" : "disabled") << ", the line "
            << Control<QLabel>("ProgressLabel")->text().toStdString() << ", told "
            << boxes.Texts().join(u" | ").toStdString();

        // Remembers how many messages there were, so that just the new ones are compared. In the
        // second round the list already has one from the first.
        const qsizetype told = boxes.Texts().size();
        Control<QToolButton>("TableSendTime")->click();
        EXPECT_EQ(boxes.Texts().mid(told), QStringList{kPassUnderWayText});
        EXPECT_FALSE(form->Console().Requests().First()) << "nothing raised beside the pass";
        QApplication::setActiveWindow(form.get()); // back from the message
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

        if (escape)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            stop->click();
        // Generous: what is asserted is that it ends and how, not how fast.
        ASSERT_TRUE(WaitUntil([&] { return stop->isHidden(); })) << "the pass ended";
        const BoardTableModel& table = form->BoardTable();
        // Board 1 was finished before the stop and must keep its result. The five others were
        // under way or waiting and must show as cancelled, neither as done nor as failed.
        EXPECT_EQ(table.OutcomeAt(table.RowOf(1)), OutcomeClass::Done);
        for (int board = 2; board <= 6; ++board) {
            SCOPED_TRACE(board);
            EXPECT_EQ(table.OutcomeAt(table.RowOf(board)), OutcomeClass::Cancelled);
            EXPECT_EQ(table.index(table.RowOf(board), BoardTableModel::Result).data().toString(),
                      QStringLiteral("отменено"));
        }
        EXPECT_TRUE(Control<QLabel>("ProgressLabel")->text().startsWith(u"Остановлено."))
            << Control<QLabel>("ProgressLabel")->text().toStdString();
        EXPECT_FALSE(form->Console().Requests().Any());

        // Ended: the next command is taken.
        form->BoardPanel().Table()->clearSelection();
        // Row 0 is board 1, the one that answers. A pass over it alone ends quickly and shows that
        // commands are accepted again.
        form->BoardPanel().Table()->selectRow(0);
        Control<QToolButton>("TableCheck")->click();
        EXPECT_TRUE(WaitUntil([&] {
            return Control<QLabel>("ProgressLabel")->text() ==
                   QStringLiteral("Табло «Борт 1»: на связи");
        })) << Control<QLabel>("ProgressLabel")->text().toStdString();
    }
    // One refusal per round and no other message: neither the checks nor the stops may bring up a
    // box of their own.
    EXPECT_EQ(boxes.Texts(), (QStringList{kPassUnderWayText, kPassUnderWayText}));
}
