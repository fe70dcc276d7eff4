/*
 * Checks which board records are accepted and how a broken rule is worded. Each table row edits
 * the default record and runs it through BoardProblems, expecting either no problem or a single
 * one whose field, key and two messages are compared. Plain tests add what the table leaves out:
 * several problems from one record, and the dialog text for a port as typed.
 */
#include "registry/BoardValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ornivel;

namespace {

// One table row. When bad is empty the test returns before reading key, message and dialogMessage,
// so sound rows leave them blank.
struct RuleCase {
    // Ends up in the test's name, so it must be unique in the table and hold only letters, digits
    // or underscores.
    const char* name;
    std::function<void(BoardFields&)> change; // applied to a sound serial board
    std::optional<BoardFormField> bad;        // none: the record is sound
    const char* key;
    const char* message;       // in the command line's message
    const char* dialogMessage; // in the dialog's message
};

class BoardRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BoardRules, NameTheFieldAtFault) {
    const RuleCase& c = GetParam();
    BoardFields f = BoardFields::AddDefaults();
    // Rows such as ModemOnSerial leave Mode alone, so they prove nothing unless the defaults are
    // serial.
    ASSERT_EQ(f.Mode, kModeSerial);
    c.change(f);
    const std::vector<BoardProblem> problems = BoardProblems(f);
    if (!c.bad) {
        // The streamed text is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << problems.front().message.toStdString();
        return;
    }
    // Must be fatal: front() below needs an element.
    ASSERT_EQ(problems.size(), 1u);
    const BoardProblem& p = problems.front();
    EXPECT_EQ(p.field, *c.bad);
    EXPECT_EQ(p.key, QLatin1String(c.key));
    EXPECT_TRUE(p.message.startsWith(QLatin1String(c.key))) << p.message.toStdString();
    EXPECT_TRUE(p.message.contains(QString::fromUtf8(c.message))) << p.message.toStdString();
    EXPECT_TRUE(p.dialogMessage.contains(QString::fromUtf8(c.dialogMessage)))
        << p.dialogMessage.toStdString();
}

// A faulty row may break one rule only, as the test wants exactly one problem. Limits are tried
// from both sides: ports 1 and 65535 pass, 0 and 65536 fail. The accepted name of 29 Я would be 58
// bytes in UTF-8, so the limit counts characters, not bytes.
const RuleCase kRuleCases[] = {
    {"Sound", [](BoardFields&) {}, std::nullopt, "", "", ""},
    {"TcpWithoutModemOrRadio", [](BoardFields& f) { f.Mode = kModeTcp; }, std::nullopt, "", "", ""},
    {"RadioOnSerial", [](BoardFields& f) { f.IsUseRadio = true; }, std::nullopt, "", "", ""},
    {"ModemOnSerial", [](BoardFields& f) { f.IsUseModem = true; }, std::nullopt, "", "", ""},
    {"RadioOnTcp",
     [](BoardFields& f) {
         f.Mode = kModeTcp;
         f.IsUseRadio = true;
     },
     BoardFormField::IsUseRadio, "IsUseRadio", "needs a serial port (Mode=2)",
     "«Использовать радио-канал»"},
    {"ModemOnTcp",
     [](BoardFields& f) {
         f.Mode = kModeTcp;
         f.IsUseModem = true;
     },
     BoardFormField::IsUseModem, "IsUseModem", "needs a serial port (Mode=2)",
     "«Использовать модем»"},
    {"ModemAndRadio",
     [](BoardFields& f) {
         // Mode stays serial, so neither flag is wrong alone; the clash is reported once, on the
         // radio field.
         f.IsUseModem = true;
         f.IsUseRadio = true;
     },
     BoardFormField::IsUseRadio, "IsUseRadio", "not both", "«Использовать модем»"},
    {"TypeTwo", [](BoardFields& f) { f.Type = 2; }, BoardFormField::Type, "Type", "not 2",
     "«Тип табло»"},
    {"ModeZero", [](BoardFields& f) { f.Mode = 0; }, BoardFormField::Mode, "Mode", "not 0",
     "«Порт COM»"},
    {"HeightTwo", [](BoardFields& f) { f.Height = 2; }, BoardFormField::Height, "Height", "not 2",
     "«Разрешение по вертикали»"},
    {"HeightNone", [](BoardFields& f) { f.Height = kHeightNone; }, std::nullopt, "", "", ""},
    {"PortLowest", [](BoardFields& f) { f.TCPPort = 1; }, std::nullopt, "", "", ""},
    {"PortHighest", [](BoardFields& f) { f.TCPPort = 65535; }, std::nullopt, "", "", ""},
    {"PortZero", [](BoardFields& f) { f.TCPPort = 0; }, BoardFormField::TCPPort, "TCPPort",
     "from 1 to 65535", "«Порт»: «0»"},
    {"PortTooBig", [](BoardFields& f) { f.TCPPort = 65536; }, BoardFormField::TCPPort, "TCPPort",
     "from 1 to 65535", "«65536»"},
    {"NameOfTheMostCharacters", [](BoardFields& f) { f.NameBlueTooth = QString(29, u'Я'); },
     std::nullopt, "", "", ""},
    {"NameTooLong", [](BoardFields& f) { f.NameBlueTooth = QString(30, u'Я'); },
     BoardFormField::NameBlueTooth, "NameBlueTooth", "at most 29 characters",
     "«Имя устройства»: не больше 29"},
    {"PasswordTooLong", [](BoardFields& f) { f.PassBlueTooth = QString(30, u'1'); },
     BoardFormField::PassBlueTooth, "PassBlueTooth", "at most 29 characters",
     "«Пароль»: не больше 29"},
    // The width and the number of lines are any whole number; an 8-row board shows the whole
    // bytes of its width.
    {"NegativeWidth", [](BoardFields& f) { f.Width = -5; }, std::nullopt, "", "", ""},
    {"EightRowWidthNotAMultipleOfEight",
     [](BoardFields& f) {
         f.Height = kHeight8;
         f.Width = 130;
     },
     std::nullopt, "", "", ""},
    {"NoLines", [](BoardFields& f) { f.CountString = 0; }, std::nullopt, "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Fields, BoardRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardRules, EveryBrokenRuleIsReported) {
    BoardFields f = BoardFields::AddDefaults();
    f.Mode = kModeTcp;
    f.IsUseModem = true;
    f.IsUseRadio = true;
    f.PassBlueTooth = QString(40, u'x');
    std::vector<QString> keys;
    for (const BoardProblem& p : BoardProblems(f))
        keys.push_back(p.key);
    // The order counts too. TCP rules out the modem and the radio separately, and having both is a
    // further fault on IsUseRadio, hence that key twice; the 40-character password comes last.
    EXPECT_EQ(keys,
              (std::vector<QString>{"IsUseModem", "IsUseRadio", "IsUseRadio", "PassBlueTooth"}));
}

// What the operator typed is quoted as typed, even when it looks like a placeholder itself.
TEST(BoardRules, TcpPortMessageQuotesTheTextAsTyped) {
    // With chained QString::arg calls, a typed "%2" put in by the first call would be taken for a
    // marker by the next.
    EXPECT_EQ(TcpPortDialogMessage(QStringLiteral("%2")),
              QStringLiteral("Поле «Порт»: «%2» — не номер порта от 1 до 65535. "
                             "Оставьте поле пустым, чтобы взять общий порт."));
}

} // namespace
