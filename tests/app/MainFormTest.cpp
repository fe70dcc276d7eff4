/*
 * Drives the main window with its real dialogs, over a temporary folder, a port list the tests
 * fill and, where data is sent, a simulated board on TCP. Modal dialogs block the command that
 * opens them, so a test first queues the answer with OnNextModal and then triggers the command.
 * Results are read from the ribbon, the document windows, the bytes of the settings file and the
 * board. Restart closes the window, which stores its state, and builds another from the same
 * folder; dropping the window without closing it stores nothing.
 */
#include "app/Mainfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "SimulatedBoardThread.h"
#include "app/Aboutfrm.h"
#include "app/Progressfrm.h"
#include "app/Ribbon.h"
#include "link/SPortfrm.h"
#include "messages/BoardText.h"
#include "messages/Stringform.h"
#include "messages/TaggedText.h"
#include "registry/Addtablofrm.h"
#include "registry/Portshowfrm.h"
#include "registry/SerialPortList.h"

using namespace ornivel;

namespace {

// The window keeps a pointer to this list, so a test plugs a device in by changing the ports and
// calling UpdatePortTimer itself.
class FakePorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return ports; }
    QList<SerialPortEntry> ports;
};

// Runs `act` on the next modal window (a message box when boxOnly) once it is shown.
void OnNextModal(std::function<void(QWidget*)> act, bool boxOnly = false) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, boxOnly] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (!boxOnly || qobject_cast<QMessageBox*>(modal))) {
            // Stopped before the action runs, because the action may open another modal window,
            // whose event loop would fire this timer again. It is deleted later, not at once,
            // since the code running now belongs to its connection.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Waits for a message box only, so a dialog already open beneath it is passed over. The text is
// read before the click closes the box, and its target must outlive the wait.
void AnswerMessageBox(QMessageBox::StandardButton answer, QString* text = nullptr) {
    OnNextModal(
        [answer, text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            if (text)
                *text = box->text();
            box->button(answer)->click();
        },
        true);
}

// Serves events until the condition holds, for at most five seconds.
bool WaitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        // Events are served in short slices with a brief sleep between them, which gives a
        // simulated board's thread time to work without a busy loop.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // Asked once more, so a condition that came true during the last slice still counts after the
    // deadline.
    return condition();
}

class MainFormTest : public ::testing::Test {
protected:
    MainFormTest() { Start(); }

    void Start(const QStringList& arguments = {}) {
        // The old window goes first, since it holds plain pointers to the dialogs that are
        // replaced below.
        form.reset();
        portSettings = std::make_unique<TSPort>([] { return QStringList(); });
        addTablo = std::make_unique<TAddTabloForm>(ports);
        chooser = std::make_unique<TPortShowForm>();
        progress = std::make_unique<TProgressForm>();
        about = std::make_unique<TAboutForm>();
        MainFormSetup setup;
        setup.settingsFile = dir.filePath("ornivel.ini");
        setup.documentsFolder = dir.filePath("Childs");
        setup.executablePath = dir.filePath("ornivel");
        setup.arguments = arguments;
        setup.ports = &ports;
        setup.portSettings = portSettings.get();
        setup.addTabloForm = addTablo.get();
        setup.portChooser = chooser.get();
        setup.progressForm = progress.get();
        setup.aboutForm = about.get();
        form = std::make_unique<TMainForm>(setup);
    }

    // Closes the window (its close writes the settings and the workspace) and makes a new one.
    void Restart() {
        // The close is what writes the state; Start alone would drop the old window with nothing
        // stored.
        form->close();
        Start();
    }

    // Adds a board through the dialog.
    void AddBoard(const QString& name, bool tcp, int height, const QString& width = "128") {
        // The parameters are captured by copy, as the action runs later, from the timer.
        OnNextModal([=, this](QWidget*) {
            addTablo->edtName->setText(name);
            (tcp ? addTablo->edtMode1 : addTablo->edtMode2)->setChecked(true);
            addTablo->edtHeight->setCurrentIndex(height);
            addTablo->edtWidth->setText(width);
            addTablo->cxButton1->click();
        });
        // Returns only when the dialog has closed, so the caller can look at the new tab at once.
        form->AddTabloSetting->trigger();
    }

    // Gives the raw bytes, line ends and one-byte letters included, so the tests check the file
    // exactly as stored. A file that cannot be opened reads as empty.
    QByteArray Settings() const {
        QFile f(dir.filePath("ornivel.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    FakePorts ports;
    std::unique_ptr<TSPort> portSettings;
    std::unique_ptr<TAddTabloForm> addTablo;
    std::unique_ptr<TPortShowForm> chooser;
    std::unique_ptr<TProgressForm> progress;
    std::unique_ptr<TAboutForm> about;
    // Declared last and so destroyed first, while the dialogs and the port list it points to still
    // exist.
    std::unique_ptr<TMainForm> form;
};

} // namespace

// The folder has no settings file yet, so the brightness of 250 and the address index of 1 are the
// values used when nothing is stored.
TEST_F(MainFormTest, StartsWithTheAllBoardsTabOnly) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ornivel"));
    EXPECT_EQ(form->dxRibbon1->TabCount(), 1);
    EXPECT_EQ(form->ActiveTabName(), QStringLiteral("AllTablo"));
    EXPECT_EQ(form->dxRibbon1->TabCaption(0), QStringLiteral("Все Табло"));
    EXPECT_FALSE(form->GroupConnection->IsShown());
    EXPECT_FALSE(form->GroupEmulator->IsShown());
    EXPECT_EQ(form->EdtBrigth->value(), 250);
    EXPECT_EQ(form->Adres->currentIndex(), 1);
}

// Boards are numbered from 0 while tab 0 is the tab of all boards, so board 0 is on tab 1 and
// board 1 on tab 2. The number makes the tab name and the settings section; the board's name is
// only the caption.
TEST_F(MainFormTest, AddedBoardsGetTabsAndSectionsAndSurviveARestart) {
    AddBoard(QStringLiteral("Вход"), true, 1);
    AddBoard(QStringLiteral("Склад"), false, 0);
    ASSERT_EQ(form->dxRibbon1->TabCount(), 3);
    EXPECT_EQ(form->dxRibbon1->TabName(1), QStringLiteral("ID0"));
    EXPECT_EQ(form->dxRibbon1->TabCaption(2), QStringLiteral("Склад"));
    EXPECT_EQ(form->ActiveTabName(), QStringLiteral("AllTablo")) << "a new tab is not made active";
    EXPECT_TRUE(form->GroupConnection->IsShown());
    EXPECT_TRUE(Settings().contains("[TBL1]\r\nName=\xD1\xEA\xEB\xE0\xE4\r\nType=0\r\nMode=2"));

    // The active tab is part of what the close stores, and the last board's tab must come back as
    // active.
    form->dxRibbon1->SetActiveIndex(2);
    Restart();
    EXPECT_EQ(form->dxRibbon1->TabCount(), 3);
    EXPECT_EQ(form->dxRibbon1->ActiveIndex(), 2);
    EXPECT_EQ(form->Tablos().MaxTabloNumber(), 1);
}

// Three actions take turns. The one queued inside AddBoard fills the dialog and presses its
// button, the one queued here answers the error box, and the one queued from within that finds the
// dialog still open and cancels it.
TEST_F(MainFormTest, AWidthThatIsNoNumberKeepsTheDialogOpenAndAddsNothing) {
    QString error;
    QString widthAfterTheMessage;
    OnNextModal(
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            error = box->text();
            box->button(QMessageBox::Ok)->click();
            // Queued only after the box was answered; queued earlier, it could catch the box
            // itself instead of the dialog.
            OnNextModal([&](QWidget*) {
                widthAfterTheMessage = addTablo->edtWidth->text();
                addTablo->cxButton2->click();
            });
        },
        true);
    AddBoard(QStringLiteral("A"), true, 0, QStringLiteral("12x"));
    EXPECT_TRUE(error.contains(QStringLiteral("12x")) &&
                error.contains(QStringLiteral("Разрешение по горизонтали")))
        << error.toStdString();
    EXPECT_EQ(widthAfterTheMessage, QStringLiteral("12x"));
    EXPECT_EQ(form->dxRibbon1->TabCount(), 1);
    EXPECT_FALSE(Settings().contains("TBL"));
    AddBoard(QStringLiteral("B"), true, 0);
    // The refused attempt used up no number, so the first board really added is 0.
    EXPECT_EQ(form->dxRibbon1->TabName(1), QStringLiteral("ID0"));
}

// The same dialog serves for adding and for setup, with another title and button text during
// setup. The button must read as for adding again afterwards, or the next add would show the wrong
// one.
TEST_F(MainFormTest, SetupRenamesTheTabAndKeepsItsName) {
    AddBoard(QStringLiteral("Old"), true, 0);
    form->dxRibbon1->SetActiveIndex(1);
    OnNextModal([this](QWidget*) {
        EXPECT_EQ(addTablo->windowTitle(), QStringLiteral("Настройка табло"));
        EXPECT_EQ(addTablo->cxButton1->text(), QStringLiteral("Сохранить"));
        EXPECT_EQ(addTablo->edtName->text(), QStringLiteral("Old"));
        addTablo->edtName->setText(QStringLiteral("New"));
        addTablo->cxButton1->click();
    });
    form->dxBarLargeButton5Click();
    EXPECT_EQ(form->dxRibbon1->TabCaption(1), QStringLiteral("New"));
    // The tab name comes from the board's number, so a rename leaves it alone and changes only the
    // caption.
    EXPECT_EQ(form->dxRibbon1->TabName(1), QStringLiteral("ID0"));
    EXPECT_EQ(addTablo->cxButton1->text(), QStringLiteral("Добавить"));
    EXPECT_TRUE(Settings().contains("[TBL0]\r\nName=New\r\n"));
}

TEST_F(MainFormTest, DeleteAsksAndTakesTheBoardItsTabAndItsEditors) {
    AddBoard(QStringLiteral("Only"), true, 0);
    form->dxRibbon1->SetActiveIndex(1);
    // Created while the board's tab is active, so the document belongs to that board and must go
    // with it.
    form->Documents().FileNew1Execute();
    ASSERT_EQ(form->Documents().DocumentWindows().size(), 1);

    AnswerMessageBox(QMessageBox::No);
    form->dxBarButton26Click();
    EXPECT_EQ(form->dxRibbon1->TabCount(), 2);

    QString question;
    AnswerMessageBox(QMessageBox::Yes, &question);
    form->dxBarButton26Click();
    // Lets window deletions that were put off to the event loop take place before the documents
    // are counted.
    QApplication::processEvents();
    EXPECT_EQ(question, QStringLiteral("Вы действительно хотите удалить табло?"));
    EXPECT_EQ(form->dxRibbon1->TabCount(), 1);
    EXPECT_TRUE(form->Documents().DocumentWindows().isEmpty());
    EXPECT_FALSE(Settings().contains("TBL0"));
    EXPECT_FALSE(form->GroupConnection->IsShown());
    EXPECT_FALSE(form->GroupEmulator->IsShown());
    AddBoard(QStringLiteral("Next"), true, 0);
    // The number of a deleted board is not given out again while the window runs: board 0 is gone
    // and the list is empty, yet the next board is 1.
    EXPECT_EQ(form->dxRibbon1->TabName(1), QStringLiteral("ID1"));
}

// Adding a board does not switch to its tab, so the tab of all boards is still active when the
// commands are called.
TEST_F(MainFormTest, CommandsOfABoardDoNothingOnTheAllBoardsTab) {
    AddBoard(QStringLiteral("A"), true, 0);
    form->dxBarButton26Click(); // no question may appear: it would block here
    form->dxBarLargeButton5Click();
    EXPECT_EQ(form->dxRibbon1->TabCount(), 2);
}

TEST_F(MainFormTest, ATabShowsOnlyItsOwnEditorsWithTheBoardsPalette) {
    AddBoard(QStringLiteral("Tall"), true, 1);
    // isVisible() is true only when the parents are shown too, so without this the checks below
    // would fail for both editors.
    form->show();
    TStringFrm& all = form->Documents().FileNew1Execute();
    form->dxRibbon1->SetActiveIndex(1);
    TStringFrm& board = form->Documents().FileNew1Execute();
    // The palette follows the board of the editor's tab: the height at index 1 brings it, while an
    // editor of the tab of all boards goes without.
    EXPECT_TRUE(board.IsPalette16Shown());
    EXPECT_FALSE(all.IsPalette16Shown());
    EXPECT_TRUE(board.isVisible());
    EXPECT_FALSE(all.isVisible());
    form->dxRibbon1->SetActiveIndex(0);
    EXPECT_TRUE(all.isVisible());
    EXPECT_FALSE(board.isVisible());
    // One counter names the documents of all tabs, starting at 2 here; the second document gets 3
    // although it is the first on its tab.
    EXPECT_EQ(all.Caption(), QStringLiteral("NONAME2"));
    EXPECT_EQ(board.Caption(), QStringLiteral("NONAME3"));
}

TEST_F(MainFormTest, GeometryAndDocumentsComeBackAfterARestart) {
    form->show();
    // Lets the first show settle, so that the size set next is not overridden by a late event.
    QApplication::processEvents();
    form->resize(900, 600);
    form->Documents().FileNew1Execute();
    Restart();
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->width(), 900);
    EXPECT_EQ(form->height(), 600);
    EXPECT_TRUE(QFile::exists(dir.filePath("Childs/lst.dat")));
    // The documents are opened again from the event loop after the window is shown, so their
    // number is waited for and not read at once.
    EXPECT_TRUE(WaitUntil([&] { return form->Documents().DocumentWindows().size() == 1; }));
}

TEST_F(MainFormTest, AboutShowsTheVersionAndCloseWithoutADocumentDoesNothing) {
    form->dxBarButton34->trigger();
    EXPECT_EQ(about->Label1->text(), QStringLiteral("Версия: 1.108"));
    // With no document open the command must simply return; no answer is queued, so a question
    // would block the test.
    form->dxBarButton37->trigger();
    EXPECT_TRUE(form->Documents().DocumentWindows().isEmpty());
}

// usb-1 is known after the first update, so the second reports only usb-2. The button then gives
// the new port to the board of the active tab and clears the notice.
TEST_F(MainFormTest, ANewPortIsGivenToTheActiveBoard) {
    AddBoard(QStringLiteral("A"), true, 0);
    form->dxRibbon1->SetActiveIndex(1);
    ports.ports = {{"usb-1", "ttyUSB0"}};
    form->UpdatePortTimer();
    ports.ports.append(SerialPortEntry{"usb-2", "ttyUSB1"});
    form->UpdatePortTimer();
    EXPECT_EQ(form->StatusPanel1->text(),
              QStringLiteral("Добавлено: Устройство usb-2. Порт ttyUSB1."));
    EXPECT_FALSE(form->PortsBar->isHidden());
    form->dxBarButton32->trigger();
    EXPECT_TRUE(form->PortsBar->isHidden());
    EXPECT_TRUE(form->StatusPanel1->text().isEmpty());
    EXPECT_TRUE(Settings().contains("ComPort=ttyUSB1"));
    // The board was added for TCP, so this mode shows that taking the port also switched the board
    // over to it.
    EXPECT_TRUE(Settings().contains("Mode=2"));
}

TEST_F(MainFormTest, SendAndReadBackReachTheBoardOfTheActiveTab) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    // The simulated board's port has to be in the settings before the window is rebuilt, so that
    // the new window starts with it.
    ProfileFile(dir.filePath("ornivel.ini"))
        .WriteInteger(QStringLiteral("Param1"), QStringLiteral("TCPPort"), board.Port());
    Restart();
    // Filled in by hand because AddBoard sets neither the address nor the type, and this test
    // needs both.
    OnNextModal([this](QWidget*) {
        addTablo->edtMode1->setChecked(true);
        addTablo->edtIPAdress->setText(QStringLiteral("127.0.0.1"));
        addTablo->edtType->setCurrentIndex(1);
        addTablo->cxButton1->click();
    });
    form->AddTabloSetting->trigger();
    form->show();
    form->dxRibbon1->SetActiveIndex(1);
    const Message message = ParseTaggedText(QStringLiteral("Привет<V1>\nмир"));
    form->Documents().FileNew1Execute().SetText(message);

    form->SendData->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !board.StoredBody(1).isEmpty(); }));
    // The bytes the board holds must equal the message encoded for a text screen, which is the
    // type chosen at index 1 of the dialog.
    EXPECT_EQ(board.StoredBody(1), EncodeBoardBody(message, kTextScreen));

    // The read-back goes into this new, empty document, so equality with the sent message shows
    // the full way there and back, its tag and line break included.
    TStringFrm& second = form->Documents().FileNew1Execute();
    form->GetData->trigger();
    EXPECT_TRUE(WaitUntil([&] { return second.Text() == message; }))
        << ToTaggedText(second.Text()).toStdString();
}

// The request is raised when the module is in use and its name, password or visibility differs
// from what it has: the factory values "ZEVR_Str", "80597" and hidden for an added board, the
// stored settings for a setup. "Gate" with "4321" against the stored "1234" raises it, while
// "Other" with the module unused does not.
TEST_F(MainFormTest, BlueToothRequestFollowsWhatChangedOnTheModule) {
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
        addTablo->edtIsBlueTooth->setChecked(use);
        addTablo->edtNameBlueTooth->setText(QString::fromUtf8(n));
        addTablo->edtPassBlueTooth->setText(QString::fromUtf8(p));
        addTablo->edtIsVisibleb->setChecked(visible);
        addTablo->cxButton1->click();
    };
    OnNextModal([&](QWidget*) { fill(true, "Gate", "1234", true); });
    form->AddTabloSetting->trigger();
    // The setup cases need the board just added. The boards added during the loop do not take over
    // the active tab, so setup keeps reaching this one.
    form->dxRibbon1->SetActiveIndex(1);
    for (const Case& c : cases) {
        // Starts from the opposite of the expected value, so a command that leaves the flag alone
        // fails, whether it should have raised the request or withdrawn it.
        form->Flags().IsSendBlueTooth = !c.raised;
        OnNextModal([&](QWidget*) { fill(c.use, c.btName, c.password, c.visible); });
        if (c.setup) {
            form->dxBarLargeButton5->trigger();
            OnNextModal([&](QWidget*) { fill(true, "Gate", "1234", true); });
            // Read before the next command, because putting the stored settings back is itself a
            // setup and decides the flag again.
            const bool raised = form->Flags().IsSendBlueTooth;
            form->dxBarLargeButton5->trigger(); // back to the stored settings for the next case
            EXPECT_EQ(raised, c.raised) << c.name;
        } else {
            form->AddTabloSetting->trigger();
            EXPECT_EQ(bool(form->Flags().IsSendBlueTooth), c.raised) << c.name;
        }
    }
}

// The run starts once the window is shown, sends to the boards of the active tab and closes the
// window by itself; the first wait looks for that close.
TEST_F(MainFormTest, AutosendSendsTheFileToTheTabsBoardsAndKeepsTheWorkspace) {
    SimulatedBoardThread board(SimulatedBoardThread::Mode::Tcp);
    ProfileFile(dir.filePath("ornivel.ini"))
        .WriteInteger(QStringLiteral("Param1"), QStringLiteral("TCPPort"), board.Port());
    OnNextModal([this](QWidget*) {
        addTablo->edtMode1->setChecked(true);
        addTablo->edtIPAdress->setText(QStringLiteral("127.0.0.1"));
        addTablo->cxButton1->click();
    });
    form->AddTabloSetting->trigger();
    form.reset(); // no close: nothing of this run is stored
    const QString file = dir.filePath("message.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Hello");
    // Closed so that the text is on disk before the window reads the file.
    f.close();

    Start({QStringLiteral("autosend"), file});
    form->show();
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
    // The board takes the frame on its own thread, maybe after the program has closed.
    EXPECT_TRUE(WaitUntil([&] { return board.StoredBody(1) == QByteArray("Hello"); }));
    EXPECT_EQ(form->ExitCode(), 0);
    // The run leaves no list of documents and no window section behind, so an unattended send
    // cannot change what the operator finds at the next start.
    EXPECT_FALSE(QFile::exists(dir.filePath("Childs/lst.dat")));
    EXPECT_FALSE(Settings().contains("[Windows]"));
}

// The window closes by itself on failure too, with no message box to wait for an answer; the
// caller learns of it from exit code 1.
TEST_F(MainFormTest, AutosendOfAMissingFileSendsNothingAndFails) {
    Start({QStringLiteral("autosend"), dir.filePath("nothing.rtf")});
    form->show();
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->ExitCode(), 1);
}
