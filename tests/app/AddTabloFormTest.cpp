#include "registry/Addtablofrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "registry/PortComboBox.h"
#include "registry/SerialPortList.h"

using namespace ornivel;

namespace {

// The form keeps a reference-style dependency on this list, so each test declares it before the
// form and it is destroyed after it.
class NoPorts : public SerialPortList {
public:
    QList<SerialPortEntry> Ports() const override { return {}; }
};

// The rows below fill this by position, so the order of the fields must stay as it is: {true,
// false, ...} means serial port on, IP address off.
struct Enabled {
    bool comPort, ip, modem, radio, phone, height, lines;
};

// The step name is printed with a failed flag, which tells the rows of a table apart.
void ExpectEnabled(const TAddTabloForm& d, const Enabled& e, const char* step) {
    EXPECT_EQ(d.edtComPort->isEnabled(), e.comPort) << step;
    EXPECT_EQ(d.edtIPAdress->isEnabled(), e.ip) << step;
    EXPECT_EQ(d.edtIsUseModem->isEnabled(), e.modem) << step;
    EXPECT_EQ(d.EdtIsUseRadio->isEnabled(), e.radio) << step;
    EXPECT_EQ(d.edtNumberPhone->isEnabled(), e.phone) << step;
    EXPECT_EQ(d.edtHeight->isEnabled(), e.height) << step;
    EXPECT_EQ(d.edtCountString->isEnabled(), e.lines) << step;
}

} // namespace

TEST(AddTabloForm, FirstUseShowsTheDefaults) {
    NoPorts ports;
    TAddTabloForm d(ports);
    EXPECT_EQ(d.edtName->text(), QStringLiteral("Табло 1"));
    EXPECT_EQ(d.edtType->currentText(), QStringLiteral("Бегущая строка"));
    EXPECT_TRUE(d.edtMode2->isChecked());
    EXPECT_EQ(d.edtIPAdress->text(), QStringLiteral("192.168.0.254"));
    EXPECT_EQ(d.edtComPort->currentText(), QStringLiteral("Не выбран"));
    // Index -1 means no height is selected at first, though the field is enabled.
    EXPECT_EQ(d.edtHeight->currentIndex(), -1);
    EXPECT_EQ(d.edtWidth->text(), QStringLiteral("128"));
    EXPECT_EQ(d.edtCountString->text(), QStringLiteral("1"));
    EXPECT_EQ(d.edtNameBlueTooth->text(), QStringLiteral("ZEVR_Str"));
    EXPECT_EQ(d.edtPassBlueTooth->text(), QStringLiteral("80597"));
    EXPECT_EQ(d.edtPassBlueTooth->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.edtIsVisibleb->isChecked());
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
    // The steps run on one form and build on each other, so their order matters. "com chosen"
    // expects the radio box enabled and the phone disabled, which holds only because "tcp chosen"
    // before it cleared the modem box.
    const Step steps[] = {
        {"modem checked",
         [&] { d.edtIsUseModem->setChecked(true); },
         {true, false, true, false, true, true, false}},
        {"tcp chosen",
         [&] { d.edtMode1->setChecked(true); },
         {false, true, false, false, false, true, false}},
        {"com chosen",
         [&] { d.edtMode2->setChecked(true); },
         {true, false, true, true, false, true, false}},
        {"radio checked",
         [&] { d.EdtIsUseRadio->setChecked(true); },
         {true, false, false, true, false, true, false}},
        {"radio cleared",
         [&] { d.EdtIsUseRadio->setChecked(false); },
         {true, false, true, true, false, true, false}},
        {"text screen",
         [&] { d.edtType->setCurrentIndex(1); },
         {true, false, true, true, false, false, true}},
        {"running string",
         [&] { d.edtType->setCurrentIndex(0); },
         {true, false, true, true, false, true, false}},
    };
    for (const Step& s : steps) {
        s.change();
        ExpectEnabled(d, s.expect, s.name);
    }
    // The table ends with the serial link chosen, so the modem box can be checked again before
    // TCP/IP is selected.
    d.edtIsUseModem->setChecked(true);
    d.edtMode1->setChecked(true);
    EXPECT_FALSE(d.edtIsUseModem->isChecked()) << "TCP/IP clears the modem box";
    EXPECT_FALSE(d.EdtIsUseRadio->isChecked());
}
