/*
 * Sets the widgets of BoardDialog and watches how the others react, then passes whole
 * BoardFormInput values in and out. The connection choice, the modem and radio boxes and the board
 * type together decide which controls are enabled, and that is checked after every change. Widgets
 * are looked up by object name, so those names have to stay in step with the dialog.
 */
#include "registry/ui/BoardDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "link/ui/PortComboBox.h"
#include "registry/SerialPortList.h"
#include "support/Child.h"

using namespace ornivel;
using ornivel::test::Child;

namespace {

// With an empty port list the dialog shows the same thing on a machine with serial ports as on one
// without.
class NoPorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return {}; }
};

// The expectations list these in declaration order without names, so a new field belongs at the
// end and every initializer has to be extended.
struct Enabled {
    bool comPort, ip, modem, radio, phone, height, lines;
};

// A step states the full picture and not just the control it aims at, so side effects on the other
// controls are caught. The step text tells which pass of the loop failed.
void ExpectEnabled(const BoardDialog& d, const Enabled& e, const char* step) {
    EXPECT_EQ(Child<PortComboBox>(d, "SerialPortCombo")->isEnabled(), e.comPort) << step;
    EXPECT_EQ(Child<QLineEdit>(d, "AddressEdit")->isEnabled(), e.ip) << step;
    EXPECT_EQ(Child<QCheckBox>(d, "ModemCheck")->isEnabled(), e.modem) << step;
    EXPECT_EQ(Child<QCheckBox>(d, "RadioCheck")->isEnabled(), e.radio) << step;
    EXPECT_EQ(Child<QLineEdit>(d, "PhoneEdit")->isEnabled(), e.phone) << step;
    EXPECT_EQ(Child<QComboBox>(d, "HeightCombo")->isEnabled(), e.height) << step;
    EXPECT_EQ(Child<QLineEdit>(d, "LinesEdit")->isEnabled(), e.lines) << step;
}

} // namespace

TEST(BoardDialog, FirstUseShowsTheDefaults) {
    // Must outlive the dialog that is built from it, hence the order of these two lines.
    NoPorts ports;
    BoardDialog d(ports);
    EXPECT_EQ(Child<QLineEdit>(d, "NameEdit")->text(), QStringLiteral("Табло 1"));
    EXPECT_EQ(Child<QComboBox>(d, "TypeCombo")->currentText(), QStringLiteral("Бегущая строка"));
    EXPECT_TRUE(Child<QRadioButton>(d, "SerialRadio")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(d, "AddressEdit")->text(), QStringLiteral("192.168.0.254"));
    EXPECT_EQ(Child<PortComboBox>(d, "SerialPortCombo")->currentText(),
              QStringLiteral("Не выбран"));
    // Nothing is preselected for the height: -1 is the index Qt gives for no current item.
    EXPECT_EQ(Child<QComboBox>(d, "HeightCombo")->currentIndex(), -1);
    EXPECT_EQ(Child<QLineEdit>(d, "WidthEdit")->text(), QStringLiteral("128"));
    EXPECT_EQ(Child<QLineEdit>(d, "LinesEdit")->text(), QStringLiteral("1"));
    EXPECT_EQ(Child<QLineEdit>(d, "BlueToothNameEdit")->text(), QStringLiteral("ZEVR_Str"));
    EXPECT_EQ(Child<QLineEdit>(d, "BlueToothPasswordEdit")->text(), QStringLiteral("80597"));
    EXPECT_EQ(Child<QLineEdit>(d, "BlueToothPasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Child<QCheckBox>(d, "PasswordVisibleCheck")->isChecked());
    // Expected on a fresh dialog: serial is chosen, so the port is on and the address off; no
    // modem is marked, so the phone is off; the type is a running string, so height is on and
    // lines is off.
    ExpectEnabled(d, {true, false, true, true, false, true, false}, "fresh");
}

TEST(BoardDialog, EnablingRulesFollowEveryChange) {
    NoPorts ports;
    BoardDialog d(ports);
    struct Step {
        const char* name;
        std::function<void()> change;
        Enabled expect;
    };
    // Each step starts from the state the previous one left. Modem and radio shut each other out,
    // TCP shuts out both, and the phone follows the modem mark. The type swaps height and lines
    // and leaves the connection controls alone.
    const Step steps[] = {
        {"modem checked",
         [&] { Child<QCheckBox>(d, "ModemCheck")->setChecked(true); },
         {true, false, true, false, true, true, false}},
        {"tcp chosen",
         [&] { Child<QRadioButton>(d, "TcpRadio")->setChecked(true); },
         {false, true, false, false, false, true, false}},
        {"com chosen",
         [&] { Child<QRadioButton>(d, "SerialRadio")->setChecked(true); },
         {true, false, true, true, false, true, false}},
        {"radio checked",
         [&] { Child<QCheckBox>(d, "RadioCheck")->setChecked(true); },
         {true, false, false, true, false, true, false}},
        {"radio cleared",
         [&] { Child<QCheckBox>(d, "RadioCheck")->setChecked(false); },
         {true, false, true, true, false, true, false}},
        {"text screen",
         [&] { Child<QComboBox>(d, "TypeCombo")->setCurrentIndex(1); },
         {true, false, true, true, false, false, true}},
        {"running string",
         [&] { Child<QComboBox>(d, "TypeCombo")->setCurrentIndex(0); },
         {true, false, true, true, false, true, false}},
    };
    for (const Step& s : steps) {
        s.change();
        ExpectEnabled(d, s.expect, s.name);
    }
    // The loop ends with serial chosen and both boxes clear, so the modem can be marked again
    // before TCP is chosen.
    Child<QCheckBox>(d, "ModemCheck")->setChecked(true);
    Child<QRadioButton>(d, "TcpRadio")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>(d, "ModemCheck")->isChecked()) << "TCP/IP clears the modem box";
    EXPECT_FALSE(Child<QCheckBox>(d, "RadioCheck")->isChecked());
}

TEST(BoardDialog, GivesBackEveryFieldItWasGiven) {
    NoPorts ports;
    BoardDialog d(ports);
    BoardFormInput tcp;
    tcp.Name = QStringLiteral("Вход");
    tcp.Type = kTextScreen;
    tcp.Tcp = true;
    tcp.IPAdress = QStringLiteral("10.1.2.3");
    tcp.TCPPort = QStringLiteral("4001");
    tcp.ComPort = QStringLiteral("/dev/ttyS3");
    tcp.Height = 1;
    tcp.Width = QStringLiteral("96");
    tcp.CountString = QStringLiteral("4");
    tcp.IsBlueTooth = true;
    tcp.NameBlueTooth = QStringLiteral("Gate");
    tcp.PassBlueTooth = QStringLiteral("1234");
    tcp.IsVisibleb = false;
    // Built from the TCP input on purpose: its address has to survive the round trip although the
    // field is disabled in serial mode.
    BoardFormInput modem = tcp;
    modem.Tcp = false;
    modem.IsUseModem = true;
    modem.NumberPhone = QStringLiteral("+7 900 000-00-00");
    // Differs from modem only in the box that is marked and in the empty phone number, so the old
    // number must be wiped from its field.
    BoardFormInput radio = modem;
    radio.IsUseModem = false;
    radio.IsUseRadio = true;
    radio.NumberPhone.clear();
    // The same dialog is reused for every input. With tcp repeated after radio, a radio mark that
    // SetInput failed to clear would come back from Input.
    for (const BoardFormInput& in : {tcp, modem, radio, tcp}) {
        d.SetInput(in);
        EXPECT_EQ(d.Input(), in) << in.Name.toStdString() << " tcp " << in.Tcp;
    }
}

TEST(BoardDialog, PurposeSetsTitleAndConfirmCaption) {
    NoPorts ports;
    BoardDialog d(ports);
    const struct {
        BoardDialog::Purpose purpose;
        const char* title;
        const char* caption;
    } cases[] = {
        {BoardDialog::Purpose::Setup, "Настройка табло", "Сохранить"},
        {BoardDialog::Purpose::Add, "Добавление табло", "Добавить"},
    };
    // Setup is followed by Add on one dialog, so texts that were set only once would fail in the
    // second pass.
    for (const auto& c : cases) {
        d.SetPurpose(c.purpose);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Child<QPushButton>(d, "ConfirmButton")->text(), QString::fromUtf8(c.caption));
    }
}
