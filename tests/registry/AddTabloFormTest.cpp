/*
 * Drives TAddTabloForm through its widgets, found by object name, and through SetInput and Input.
 * The tests cover the values on first use, which controls are enabled for each connection and
 * board type, the round trip of a whole input, and the texts for each purpose. The object names
 * are part of what is tested, so renaming a widget in the form means renaming it here too.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "link/ui/PortComboBox.h"
#include "registry/SerialPortList.h"
#include "registry/ui/Addtablofrm.h"
#include "support/Child.h"

using namespace ornivel;
using ornivel::test::Child;

namespace {

// Reports no serial ports, so what the port box shows does not depend on the hardware of the
// machine that runs the tests.
class NoPorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return {}; }
};

// Filled by position with seven plain bools, so reordering these fields would change the meaning
// of the expectations below without a compile error.
struct Enabled {
    bool comPort, ip, modem, radio, phone, height, lines;
};

// Compares all seven controls each time, so a rule that disturbs an unrelated control is caught as
// well. The step name goes into every message because most calls come from a loop.
void ExpectEnabled(const TAddTabloForm& d, const Enabled& e, const char* step) {
    EXPECT_EQ(Child<PortComboBox>(d, "edtComPort")->isEnabled(), e.comPort) << step;
    EXPECT_EQ(Child<QLineEdit>(d, "edtIPAdress")->isEnabled(), e.ip) << step;
    EXPECT_EQ(Child<QCheckBox>(d, "edtIsUseModem")->isEnabled(), e.modem) << step;
    EXPECT_EQ(Child<QCheckBox>(d, "EdtIsUseRadio")->isEnabled(), e.radio) << step;
    EXPECT_EQ(Child<QLineEdit>(d, "edtNumberPhone")->isEnabled(), e.phone) << step;
    EXPECT_EQ(Child<QComboBox>(d, "edtHeight")->isEnabled(), e.height) << step;
    EXPECT_EQ(Child<QLineEdit>(d, "edtCountString")->isEnabled(), e.lines) << step;
}

} // namespace

TEST(AddTabloForm, FirstUseShowsTheDefaults) {
    // The form is built from this list, so the list is declared first and outlives it.
    NoPorts ports;
    TAddTabloForm d(ports);
    EXPECT_EQ(Child<QLineEdit>(d, "edtName")->text(), QStringLiteral("Табло 1"));
    EXPECT_EQ(Child<QComboBox>(d, "edtType")->currentText(), QStringLiteral("Бегущая строка"));
    EXPECT_TRUE(Child<QRadioButton>(d, "edtMode2")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(d, "edtIPAdress")->text(), QStringLiteral("192.168.0.254"));
    EXPECT_EQ(Child<PortComboBox>(d, "edtComPort")->currentText(), QStringLiteral("Не выбран"));
    // -1 is Qt's index for a combo box with nothing selected.
    EXPECT_EQ(Child<QComboBox>(d, "edtHeight")->currentIndex(), -1);
    EXPECT_EQ(Child<QLineEdit>(d, "edtWidth")->text(), QStringLiteral("128"));
    EXPECT_EQ(Child<QLineEdit>(d, "edtCountString")->text(), QStringLiteral("1"));
    EXPECT_EQ(Child<QLineEdit>(d, "edtNameBlueTooth")->text(), QStringLiteral("ZEVR_Str"));
    EXPECT_EQ(Child<QLineEdit>(d, "edtPassBlueTooth")->text(), QStringLiteral("80597"));
    EXPECT_EQ(Child<QLineEdit>(d, "edtPassBlueTooth")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Child<QCheckBox>(d, "edtIsVisibleb")->isChecked());
    // Serial mode turns the address off and leaves modem and radio both open. The phone waits for
    // the modem box, and a running string takes a height but no line count.
    ExpectEnabled(d, {true, false, true, true, false, true, false}, "fresh");
}

TEST(AddTabloForm, EnablingRulesFollowEveryChange) {
    NoPorts ports;
    TAddTabloForm d(ports);
    struct Step {
        const char* name;
        std::function<void()> change;
        Enabled expect;
    };
    // The steps build on one another, so their order matters. After "com chosen" the radio box is
    // enabled and the phone is not, which shows that choosing TCP dropped the modem mark set in
    // the first step.
    const Step steps[] = {
        {"modem checked",
         [&] { Child<QCheckBox>(d, "edtIsUseModem")->setChecked(true); },
         {true, false, true, false, true, true, false}},
        {"tcp chosen",
         [&] { Child<QRadioButton>(d, "edtMode1")->setChecked(true); },
         {false, true, false, false, false, true, false}},
        {"com chosen",
         [&] { Child<QRadioButton>(d, "edtMode2")->setChecked(true); },
         {true, false, true, true, false, true, false}},
        {"radio checked",
         [&] { Child<QCheckBox>(d, "EdtIsUseRadio")->setChecked(true); },
         {true, false, false, true, false, true, false}},
        {"radio cleared",
         [&] { Child<QCheckBox>(d, "EdtIsUseRadio")->setChecked(false); },
         {true, false, true, true, false, true, false}},
        {"text screen",
         [&] { Child<QComboBox>(d, "edtType")->setCurrentIndex(1); },
         {true, false, true, true, false, false, true}},
        {"running string",
         [&] { Child<QComboBox>(d, "edtType")->setCurrentIndex(0); },
         {true, false, true, true, false, true, false}},
    };
    for (const Step& s : steps) {
        s.change();
        ExpectEnabled(d, s.expect, s.name);
    }
    // A disabled check box can keep its mark, so the marks themselves are looked at here and not
    // just the enabled state.
    Child<QCheckBox>(d, "edtIsUseModem")->setChecked(true);
    Child<QRadioButton>(d, "edtMode1")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>(d, "edtIsUseModem")->isChecked())
        << "TCP/IP clears the modem box";
    EXPECT_FALSE(Child<QCheckBox>(d, "EdtIsUseRadio")->isChecked());
}

TEST(AddTabloForm, GivesBackEveryFieldItWasGiven) {
    NoPorts ports;
    TAddTabloForm d(ports);
    TabloFormInput tcp;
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
    // Keeps the address of the TCP input, which must come back although serial mode disables its
    // field.
    TabloFormInput modem = tcp;
    modem.Tcp = false;
    modem.IsUseModem = true;
    modem.NumberPhone = QStringLiteral("+7 900 000-00-00");
    TabloFormInput radio = modem;
    radio.IsUseModem = false;
    radio.IsUseRadio = true;
    // The phone number shown for the modem input before it must not linger.
    radio.NumberPhone.clear();
    // One form takes the inputs in turn and tcp comes round again at the end, so a value that
    // SetInput leaves over from the previous input makes the comparison fail.
    for (const TabloFormInput& in : {tcp, modem, radio, tcp}) {
        d.SetInput(in);
        EXPECT_EQ(d.Input(), in) << in.Name.toStdString() << " tcp " << in.Tcp;
    }
}

TEST(AddTabloForm, PurposeSetsTitleAndConfirmCaption) {
    NoPorts ports;
    TAddTabloForm d(ports);
    const struct {
        TAddTabloForm::Purpose purpose;
        const char* title;
        const char* caption;
    } cases[] = {
        {TAddTabloForm::Purpose::Setup, "Настройка табло", "Сохранить"},
        {TAddTabloForm::Purpose::Add, "Добавление табло", "Добавить"},
    };
    // Both purposes go to the same form, so the second call must replace the texts set by the
    // first.
    for (const auto& c : cases) {
        d.SetPurpose(c.purpose);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Child<QPushButton>(d, "cxButton1")->text(), QString::fromUtf8(c.caption));
    }
}
