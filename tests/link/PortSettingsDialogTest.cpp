// The port settings dialog driven as an operator would: its fields filled from the channel, the
// whole "Установить" flow against a pseudo-terminal, closing it, bad fields, and waiting for a
// worker that holds the channel.

#include "link/ui/PortSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "HeldPass.h"
#include "link/ConnectBoard.h"
#include "link/LinkChannel.h"
#include "profile/ProfileFile.h"
#include "support/Child.h"
#include "support/PtyPair.h"

using namespace ornivel;
using ornivel::test::PtyPair;

namespace {

// With the 10 ms interval of `watch` this makes about 5 seconds.
constexpr int kGiveUpTicks = 500;
const QString kOk = QStringLiteral("Порт выбран успешно");
const QString kNoAccess =
    QStringLiteral("Имя порта сохранено, но программа не может получить доступ к порту.");

class PortDialogTest : public ::testing::Test {
protected:
    PortDialogTest() {
        // Collects the notices in the order shown, so a test can check their number as well as
        // their content.
        dialog.SetNoticeView([this](const PortNotice& n) { notices.push_back(n); });
    }

    template <typename T>
    T* Control(const char* name) {
        return test::Child<T>(dialog, name);
    }
    QLineEdit* Edit(const char* name) { return Control<QLineEdit>(name); }
    // click() runs the connected handlers before it returns, so a test can check their effect on
    // the next line.
    void ClickSetPort() { Control<QPushButton>("ApplyButton")->click(); }

    // Runs the command; operate acts on the dialog once it is up.
    std::optional<PortNotice> Setup(std::function<void()> operate) {
        // SetupPort returns only when the dialog is done, so the operator's part is queued first
        // and runs from the event loop inside it. It has to end in a close or a successful apply,
        // or Setup would not return.
        QTimer::singleShot(0, &dialog, [this, operate] {
            EXPECT_TRUE(dialog.isVisible());
            operate();
        });
        return dialog.SetupPort(channel, profile);
    }
    // The temporary directory starts out empty, so a profile file that exists at all means
    // something was saved.
    void ExpectNothingChanged(const LinkSettings& before) {
        EXPECT_EQ(channel.Settings(), before);
        EXPECT_FALSE(QFile::exists(profile.Path()));
        EXPECT_FALSE(channel.IsOpen());
    }

    // Declared before the dialog, whose callback reads it at each call; a test that assigns a new
    // list changes what the dialog gets next.
    QStringList ports{"ttyS0", "ttyUSB0"};
    PortSettingsDialog dialog{[this] { return ports; }};
    std::vector<PortNotice> notices;
    // Declared before the profile, which takes its path from here. Each test has its own
    // directory, removed with the fixture.
    QTemporaryDir dir;
    ProfileFile profile{dir.filePath("ornivel.ini")};
    LinkChannel channel{1, QString()};
};

TEST_F(PortDialogTest, ShowsTheTcpBoardTheLastRequestWentTo) {
    quint16 closedPort = 0;
    {
        // Listens only to get a free port number; the end of the block closes the server, so
        // connecting there is refused.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }
    channel.Settings().TCPPort = closedPort;
    channel.Settings().t3 = 33;
    LinkTarget board;
    board.Mode = kModeTcp;
    board.IPAdress = "127.0.0.2";
    board.ComPort = "ttyS4";
    {
        // The lock ends with this block. The dialog needs the channel to itself when it applies,
        // so the test must not hold it into Setup.
        const auto held = channel.Lock();
        // The connection fails, yet the board's mode, address and port name stay in the channel's
        // settings, and the dialog must show them. The TCP port comes from the channel, not from
        // the board.
        EXPECT_FALSE(ConnectBoard(channel, board));
        channel.ClosePort();
    }
    const auto notice = Setup([this, closedPort] {
        EXPECT_EQ(Edit("TcpAddressEdit")->text(), "127.0.0.2");
        EXPECT_EQ(Edit("TcpPortEdit")->text(), QString::number(closedPort));
        EXPECT_TRUE(Control<QRadioButton>("TcpRadio")->isChecked());
        EXPECT_FALSE(Control<QRadioButton>("SerialRadio")->isChecked());
        EXPECT_EQ(Control<QComboBox>("PortCombo")->currentText(), "ttyS4");
        // The field shows t3, set to 33 above.
        EXPECT_EQ(Edit("WriteConstantEdit")->text(), "33");
        EXPECT_EQ(Edit("StopBitEdit")->text(), "1");
        dialog.close();
    });
    EXPECT_FALSE(notice);
}

struct ConfirmCase {
    const char* name;
    bool pty; // else a device path that does not exist
};

void PrintTo(const ConfirmCase& c, std::ostream* os) {
    *os << c.name;
}

// PortDialogTest already derives from `::testing::Test`, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PortDialogConfirm : public PortDialogTest,
                          public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(PortDialogConfirm, AppliesSavesAndTellsWhetherThePortOpens) {
    PtyPair pty;
    ASSERT_TRUE(pty.Made());
    // Nothing creates `ttyGone` in the fresh directory, so opening it must fail.
    const QString port = GetParam().pty ? pty.DevicePath() : dir.filePath("ttyGone");
    // Starts on TCP, so the choice of SerialRadio below has to make a real change.
    channel.Settings().isUseComPort = false;
    const auto notice = Setup([&] {
        Control<QComboBox>("PortCombo")->setEditText(port);
        Edit("ReadIntervalEdit")->setText("120");
        Edit("StopBitEdit")->setText("2");
        Control<QRadioButton>("SerialRadio")->setChecked(true);
        Control<QCheckBox>("RadioCheck")->setChecked(true);
        ClickSetPort();
    });
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, GetParam().pty ? kOk : kNoAccess);
    EXPECT_EQ(notice->title, GetParam().pty ? "Внимание" : "Ошибка");
    // The notice is shown once, and SetupPort returns the same one.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], *notice);

    // Starts from the defaults and changes only the fields edited above, so a dialog that alters
    // another setting fails the comparison. The same values are expected in both cases: a port
    // that cannot be opened is still applied and saved.
    LinkSettings want;
    want.ComPort = port;
    want.t1 = 120;
    want.StopBit = "2";
    want.isUseRadio = true;
    // The edits' own defaults are replaced by the channel's values when the dialog shows.
    EXPECT_EQ(channel.Settings(), want);
    // Read back from the file, under the number the channel was made with.
    EXPECT_EQ(ReadLinkSettings(profile.Load(), 1), want);
    // The opening is only a trial; the port must not stay taken afterwards.
    EXPECT_FALSE(channel.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Ports, PortDialogConfirm,
                         ::testing::Values(ConfirmCase{"Pty", true},
                                           ConfirmCase{"MissingDevice", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortDialogTest, ClosingWithoutSetPortChangesNothing) {
    const LinkSettings before = channel.Settings();
    // The edits reach only the widgets; without ApplyButton none may get through to the channel or
    // the file.
    const auto notice = Setup([this] {
        Control<QComboBox>("PortCombo")->setEditText("ttyUSB0");
        Edit("ReadConstantEdit")->setText("999");
        Control<QRadioButton>("TcpRadio")->setChecked(true);
        dialog.close();
    });
    EXPECT_FALSE(notice);
    EXPECT_TRUE(notices.empty());
    ExpectNothingChanged(before);
}

TEST_F(PortDialogTest, ABadNumberKeepsTheDialogOpenAtThatField) {
    const LinkSettings before = channel.Settings();
    const auto notice = Setup([this] {
        Control<QComboBox>("PortCombo")->setEditText("ttyUSB0");
        // Two fields are bad at once. `1e2` would pass as a floating-point number but is refused
        // here, and only this field is reported, not the TCP port as well.
        Edit("WriteConstantEdit")->setText("1e2");
        Edit("TcpPortEdit")->setText("http");
        ClickSetPort();
        EXPECT_TRUE(dialog.isVisible());
        // The focus goes to the field the notice names, so the operator can correct it at once.
        EXPECT_EQ(dialog.focusWidget(), Edit("WriteConstantEdit"));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].field, PortField::T3);
        EXPECT_EQ(notices[0].title, "Ошибка");
        dialog.close();
    });
    EXPECT_FALSE(notice);
    ExpectNothingChanged(before);
}

TEST_F(PortDialogTest, TheDropDownListsTheSystemsPortsAndKeepsTheTypedName) {
    auto* list = Control<QComboBox>("PortCombo");
    list->setEditText("my port");
    // The second list is shorter and shares no name with the first, so entries left over from the
    // first popup would show up in the comparison.
    for (const QStringList& now : {QStringList{"ttyS0", "ttyUSB0"}, QStringList{"ttyACM1"}}) {
        ports = now;
        // Opening the popup is what makes the combo box ask for the ports again.
        list->showPopup();
        list->hidePopup();
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        EXPECT_EQ(shown, now);
        EXPECT_EQ(list->currentText(), "my port");
    }
}

// The note that says the link is busy, once it is up.
QWidget* WaitNote() {
    // Searches the application's top-level windows, since the note is a window of its own; a
    // hidden one does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "WaitForLink" && w->isVisible())
            return w;
    return nullptr;
}

// The two ways a wait can end; the test body is the same up to the point where the note is seen.
struct WaitCase {
    const char* name;
    bool cancel; // the operator gives up waiting, else the worker's pass ends
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class PortDialogWaits : public PortDialogTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(PortDialogWaits, ForAWorkerPassWithoutUsingTheChannelMeanwhile) {
    PtyPair pty;
    ASSERT_TRUE(pty.Made());
    const LinkSettings before = channel.Settings();
    std::unique_ptr<HeldPass> pass;
    bool untouched = false;
    QTimer watch;
    watch.setInterval(10);
    int ticks = 0;
    // Runs from the event loop that goes on while the dialog waits for the channel, which lets one
    // thread play both the operator and the end of the pass.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* note = WaitNote();
        // Ticks are counted only while the note is missing; once it is up, or after 500 ticks
        // without it, the checks below run.
        if (!note && ++ticks < kGiveUpTicks)
            return;
        // Stopped first, so the pass is released only once.
        watch.stop();
        // Only a failing test gets here without the note; the pass ends so the test cannot hang.
        EXPECT_NE(note, nullptr);
        // Nothing has been applied or saved while the worker holds the lock.
        EXPECT_EQ(channel.Settings(), before);
        EXPECT_FALSE(QFile::exists(profile.Path()));
        // In the cancel case the note is closed while the pass still holds the channel, so giving
        // up cannot be mistaken for the pass ending.
        if (note && GetParam().cancel)
            note->close();
        untouched = pass->Release();
    });
    const auto notice = Setup([&] {
        Control<QComboBox>("PortCombo")->setEditText(pty.DevicePath());
        // The pass takes the channel before the click, so the apply finds it held. The timer too
        // must run by then, because the click returns only after the wait.
        pass = std::make_unique<HeldPass>(channel);
        watch.start();
        ClickSetPort();
    });
    EXPECT_TRUE(untouched);
    if (GetParam().cancel) {
        // Giving up counts as closing without applying: no notice, and neither the settings nor
        // the file has changed.
        EXPECT_FALSE(notice);
        ExpectNothingChanged(before);
    } else {
        // Once the pass ends, the apply goes on by itself, without a second click.
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, kOk);
        EXPECT_EQ(channel.Settings().ComPort, pty.DevicePath());
        EXPECT_EQ(ReadLinkSettings(profile.Load(), 1).ComPort, pty.DevicePath());
    }
}

// The names become test name suffixes, where GoogleTest allows no spaces and no duplicates.
INSTANTIATE_TEST_SUITE_P(Ends, PortDialogWaits,
                         ::testing::Values(WaitCase{"PassEnds", false},
                                           WaitCase{"OperatorCancels", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
