/*
 * Checks that TabloList and TTablo keep boards in step with the [TBL…] sections of an ini file,
 * and that the dialog functions turn text into TabloFields and back. The fixture tests put raw
 * bytes down, load a list over the shared profile, change boards and compare the file, so a stray
 * write shows up as well as a missing one. A board is identified by the number in its section
 * name, while its position in Tablos() follows the file. The TabloForm tests at the end work on
 * values alone and need no file.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "registry/TabloForm.h"
#include "registry/TabloList.h"
#include "support/FileBytes.h"

using namespace ornivel;

namespace {

class TabloTest : public ::testing::Test {
protected:
    QByteArray Bytes() const { return ornivel::test::ReadFileBytes(path); }
    void Put(const QByteArray& bytes) { ASSERT_TRUE(ornivel::test::WriteFileBytes(path, bytes)); }
    void MakeReadOnly() {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Edits a copy and hands it over whole, so Change can compare it with the fields the board
    // still holds, and a refused write leaves those fields alone.
    static void Set(TTablo& t, const std::function<void(TabloFields&)>& change) {
        TabloFields f = t.Fields();
        change(f);
        t.Change(f);
    }
    // Gives the numbers in list order, unsorted, so tests can check that order as well.
    std::vector<int> Numbers(const TabloList& list) const {
        std::vector<int> out;
        for (const auto& t : list.Tablos())
            out.push_back(t->Number());
        return out;
    }

    QTemporaryDir dir;
    QString path = dir.filePath("ornivel.ini");
    ProfileFile profile{path};
};

// "Табло 1" and "Касса" in Windows-1251.
const QByteArray kTablo1 = "\xD2\xE0\xE1\xEB\xEE 1";
// The file holds one byte for each letter, while the tests compare fields with QString literals,
// so the conversion is checked in both directions.
const QByteArray kKassa = "\xCA\xE0\xF1\xF1\xE0";
const QByteArray kNotChosen = "\xCD\xE5 \xE2\xFB\xE1\xF0\xE0\xED"; // "Не выбран"

// The exact text that adding a board with AddDefaults must produce. There is no TCPPort line,
// because an unset port has no key. The name ends in 1 whatever the number, so [TBL8] carries the
// same name as [TBL0].
QByteArray AddedSection(int number) {
    return "[TBL" + QByteArray::number(number) + "]\r\nName=" + kTablo1 +
           "\r\nType=0\r\nMode=2\r\nIPAdress=192.168.0.254\r\nComPort=" + kNotChosen +
           "\r\nIsUseModem=0\r\nNumberPhone=+70000000000\r\nWidth=128\r\nHeight=-1\r\n"
           "CountString=1\r\nIsUseRadio=0\r\nIsBlueTooth=0\r\nNameBlueTooth=ZEVR_Str\r\n"
           "PassBlueTooth=80597\r\nIsVisibleb=1\r\n";
}

// Written the way the Windows program and an operator's editor leave it: blanks around "=",
// unknown sections and comments, hex numbers, a board with one key only, junk lines.
const QByteArray kHandWritten = "; boards of the east wing\r\n"
                                "[Param1]\r\nComPort=COM3\r\nTCPPort=47009\r\n"
                                "[TBL7]\r\nName = " +
                                kKassa +
                                " \r\nType=0\r\nMode=2\r\nComPort=COM12\r\nWidth=$A0\r\n"
                                "Height=1\r\nIsUseRadio=1\r\nCountString=0x2\r\n\r\n"
                                "[Custom]\r\nanything goes here\r\n"
                                "[TBL3]\r\nName=Lobby\r\n"
                                "[Setting]\r\nActivePage=2\r\n"
                                "[Windows]\r\nWidth=1024\r\nHeight=768\r\n";

} // namespace

TEST_F(TabloTest, EmptyOrMissingFileLoadsNothingAndTheFirstBoardIsNumberZero) {
    // The missing file comes first; the second round empties the file that the first round's add
    // created. Both must end with the same bytes, with no blank line ahead of the first section.
    for (const bool exists : {false, true}) {
        if (exists)
            Put("");
        else
            QFile::remove(path);
        TabloList list(profile);
        EXPECT_EQ(list.LoadTablos(), 0);
        EXPECT_TRUE(list.Tablos().empty());
        // With no boards the highest number is -1, so one more than it gives the first board
        // number 0.
        EXPECT_EQ(list.MaxTabloNumber(), -1);
        EXPECT_EQ(list.AddTablo(TabloFields::AddDefaults()).Number(), 0);
        EXPECT_EQ(list.Tablos()[0]->Section(), QStringLiteral("TBL0"));
        EXPECT_EQ(TabloTabName(0), QStringLiteral("ID0"));
        EXPECT_EQ(Bytes(), AddedSection(0)) << "file existed: " << exists;
    }
}

TEST_F(TabloTest, AddWritesEveryKeyInTheAddOrderAndAppendsSections) {
    Put("[Setting]\r\nActivePage=0\r\n");
    std::vector<int> registered;
    // The callback gets each board as it joins the list, whether loaded or added. The vector it
    // fills is declared before the list, so it outlives it.
    TabloList list(profile, [&](TTablo& t) { registered.push_back(t.Number()); });
    list.LoadTablos();
    list.AddTablo(TabloFields::AddDefaults());
    list.AddTablo(TabloFields::AddDefaults());
    EXPECT_EQ(Bytes(), "[Setting]\r\nActivePage=0\r\n" + AddedSection(0) + AddedSection(1));
    EXPECT_EQ(registered, (std::vector<int>{0, 1}));
    EXPECT_EQ(list.MaxTabloNumber(), 1);
    EXPECT_EQ(list.Tablos()[1]->Fields(), TabloFields::AddDefaults());
}

TEST_F(TabloTest, HandWrittenFileLoadsInFileOrderAndWritesNothing) {
    Put(kHandWritten);
    MakeReadOnly(); // any write while loading would throw
    std::vector<int> registered;
    TabloList list(profile, [&](TTablo& t) { registered.push_back(t.Number()); });
    // The result is the page to open: ActivePage=2 is kept because two boards give pages 1 and 2
    // after page 0.
    EXPECT_EQ(list.LoadTablos(), 2);
    // File order counts here, not numeric order: [TBL7] stands before [TBL3].
    EXPECT_EQ(registered, (std::vector<int>{7, 3}));
    EXPECT_EQ(Numbers(list), registered);
    EXPECT_EQ(list.MaxTabloNumber(), 7);
    EXPECT_EQ(Bytes(), kHandWritten);

    // Starts from the loader defaults and sets what [TBL7] spells out: $A0 is 10 * 16 = 160, 0x2
    // is 2, and the blanks around the name are dropped.
    TabloFields seven = TabloFields::LoadDefaults();
    seven.Name = QStringLiteral("Касса");
    seven.Type = kRunningString;
    seven.Mode = kModeSerial;
    seven.ComPort = QStringLiteral("COM12");
    seven.Width = 160;
    seven.Height = kHeight16;
    seven.IsUseRadio = true;
    seven.CountString = 2;
    EXPECT_EQ(list.Tablos()[0]->Fields(), seven);
    // [TBL3] has a name and nothing else. The other fields must come from the loader defaults, not
    // from keys of the same name elsewhere, such as ComPort=COM3 in [Param1] or Width=1024 in
    // [Windows].
    TabloFields three = TabloFields::LoadDefaults();
    three.Name = QStringLiteral("Lobby");
    EXPECT_EQ(list.Tablos()[1]->Fields(), three);
}

TEST_F(TabloTest, WritesAfterLoadingChangeOneKeyAndKeepUnknownSections) {
    Put(kHandWritten);
    TabloList list(profile);
    list.LoadTablos();
    TTablo& seven = *list.Tablos()[0];
    // The hexadecimal $A0 is replaced by a decimal number, while the untouched Name line keeps its
    // blanks.
    Set(seven, [](TabloFields& f) { f.Width = 96; });
    QByteArray expected = kHandWritten;
    expected.replace("Width=$A0", "Width=96");
    EXPECT_EQ(Bytes(), expected);
    // A new key goes after the section's last key.
    Set(*list.Tablos()[1], [](TabloFields& f) { f.IsUseRadio = true; });
    expected.replace("Name=Lobby\r\n", "Name=Lobby\r\nIsUseRadio=1\r\n");
    EXPECT_EQ(Bytes(), expected);
    // The next number follows the highest one, 7, and not the count of boards, which is 2.
    EXPECT_EQ(list.AddTablo(TabloFields::AddDefaults()).Number(), 8);
    EXPECT_EQ(Bytes(), expected + AddedSection(8));
    ASSERT_TRUE(list.DeleteTablo(7));
    // The cut runs up to the next header, so the blank line after the last key of [TBL7] goes with
    // the section.
    expected.remove(expected.indexOf("[TBL7]"),
                    expected.indexOf("[Custom]") - expected.indexOf("[TBL7]"));
    EXPECT_EQ(Bytes(), expected + AddedSection(8));
}

TEST_F(TabloTest, MissingOrBadKeysTakeTheLoaderDefaults) {
    // Here keys is the one line inside [TBL0], and change is how the loaded board must differ from
    // LoadDefaults. An empty change means the loader default stands.
    struct Case {
        const char* keys;
        std::function<void(TabloFields&)> change;
    };
    // An empty Name is a valid empty text, but an empty Height is no number and takes the default.
    // For flags any number counts, so 2 reads as true, while "yes" and "on" fall back. 99999999999
    // is beyond an int and falls back too, and quotes around a text value are stripped.
    const Case cases[] = {
        {"", [](TabloFields&) {}},
        {"Name=", [](TabloFields& f) { f.Name.clear(); }},
        {"IsUseRadio=1", [](TabloFields& f) { f.IsUseRadio = true; }},
        {"IsUseRadio=0", [](TabloFields&) {}},
        {"IsUseRadio=yes", [](TabloFields&) {}},
        {"IsUseRadio=2", [](TabloFields& f) { f.IsUseRadio = true; }},
        {"IsVisibleb=0", [](TabloFields& f) { f.IsVisibleb = false; }},
        {"IsVisibleb=on", [](TabloFields&) {}},
        {"Height=", [](TabloFields&) {}},
        {"Height=16", [](TabloFields& f) { f.Height = 16; }},
        {"Height=-1", [](TabloFields& f) { f.Height = kHeightNone; }},
        {"Width=12.5", [](TabloFields&) {}},
        {"Width=0x40", [](TabloFields& f) { f.Width = 64; }},
        {"Type=$0", [](TabloFields& f) { f.Type = kRunningString; }},
        {"Mode=serial", [](TabloFields&) {}},
        {"CountString=99999999999", [](TabloFields&) {}},
        {"ComPort=\"COM4\"", [](TabloFields& f) { f.ComPort = QStringLiteral("COM4"); }},
    };
    for (const Case& c : cases) {
        Put("[TBL0]\r\n" + QByteArray(c.keys) + "\r\n");
        TabloList list(profile);
        list.LoadTablos();
        ASSERT_EQ(list.Tablos().size(), 1u) << c.keys;
        TabloFields expected = TabloFields::LoadDefaults();
        c.change(expected);
        EXPECT_EQ(list.Tablos()[0]->Fields(), expected) << c.keys;
    }
}

TEST_F(TabloTest, ChangeWritesInOneGoBeforeItStoresAndKeepsTheOldFieldsWhenRefused) {
    Put("[TBL0]\r\nName=A\r\n");
    TabloList list(profile);
    list.LoadTablos();
    TTablo& t = *list.Tablos()[0];
    // Name is already in the file and is replaced in place; Height and TCPPort are new and go
    // after it in that order. Fields that did not change get no key, even though the file lacks
    // them.
    Set(t, [](TabloFields& f) {
        f.Name = QStringLiteral("Касса");
        f.Height = kHeight16;
        f.TCPPort = 47100;
    });
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=" + kKassa + "\r\nHeight=1\r\nTCPPort=47100\r\n");
    MakeReadOnly();
    // Change has to write before it stores: with the order turned round, the board would hold "B"
    // while the file still said otherwise.
    EXPECT_THROW(Set(t, [](TabloFields& f) { f.Name = QStringLiteral("B"); }), ProfileWriteError);
    EXPECT_EQ(t.Fields().Name, QStringLiteral("Касса"));
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=" + kKassa + "\r\nHeight=1\r\nTCPPort=47100\r\n");
    // Back to the common port: the key goes.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // An unset port is stored as an absent key, not as an empty or zero value.
    Set(t, [](TabloFields& f) { f.TCPPort.reset(); });
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=" + kKassa + "\r\nHeight=1\r\n");
}

TEST_F(TabloTest, ChangeOfABoardDeletedElsewhereWritesItWhole) {
    Put("[TBL0]\r\nName=A\r\n");
    TabloList list(profile);
    list.LoadTablos();
    // Empties the file behind the list's back, so the board now lives in memory alone.
    Put("");
    // Writing just the changed Width would bring back a section without its name, and the next
    // load would replace "A" with the default. With the section gone, all fields have to be
    // written.
    Set(*list.Tablos()[0], [](TabloFields& f) { f.Width = 64; });
    TabloList again(profile);
    again.LoadTablos();
    ASSERT_EQ(again.Tablos().size(), 1u);
    EXPECT_EQ(again.Tablos()[0]->Fields(), list.Tablos()[0]->Fields());
}

TEST_F(TabloTest, RefusedAddRegistersNothingAndKeepsItsNumber) {
    Put("[TBL0]\r\nName=A\r\n");
    MakeReadOnly();
    int registered = 0;
    TabloList list(profile, [&](TTablo&) { ++registered; });
    list.LoadTablos();
    EXPECT_THROW(list.AddTablo(TabloFields::AddDefaults()), ProfileWriteError);
    // The one call comes from loading [TBL0]; the refused add must not reach the callback.
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(list.Tablos().size(), 1u);
    // The highest number stays 0, so the refused add does not use up number 1.
    EXPECT_EQ(list.MaxTabloNumber(), 0);
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=A\r\n");
}

TEST_F(TabloTest, ActivePageNamingNoTabFallsBackToTheAllBoardsTab) {
    struct Case {
        const char* setting;
        int page;
    };
    // Page 0 is the tab for all boards, and pages 1 and 2 belong to the two boards. Page 3 is one
    // past the end, so it falls back to 0, as do a negative page and text.
    const Case cases[] = {
        {"", 0},
        {"ActivePage=0", 0},
        {"ActivePage=1", 1},
        {"ActivePage=2", 2},
        {"ActivePage=3", 0},
        {"ActivePage=-1", 0},
        {"ActivePage=two", 0},
    };
    for (const Case& c : cases) {
        // A section header without keys is enough to make a board.
        Put("[TBL0]\r\n[TBL1]\r\n[Setting]\r\n" + QByteArray(c.setting) + "\r\n");
        TabloList list(profile);
        EXPECT_EQ(list.LoadTablos(), c.page) << c.setting;
    }
}

TEST_F(TabloTest, SectionsThatAreNotBoardsStayUntouched) {
    struct Case {
        const char* section;
        std::optional<int> number; // the board it loads as, if any
    };
    // The section name has to be TBL followed by a whole number that fits an int, and nothing
    // else. Letter case, a leading zero and a minus sign are accepted; a blank, a plus sign, a
    // trailing letter or a prefix are not.
    const Case cases[] = {
        {"TBL", std::nullopt},   {"TBLx", std::nullopt},           {"TBL 5", std::nullopt},
        {"TBL5a", std::nullopt}, {"XTBL5", std::nullopt},          {"tbl5", 5},
        {"TBL+5", std::nullopt}, {"TBL99999999999", std::nullopt}, {"TBL05", 5},
        {"TBL-2", -2},
    };
    for (const Case& c : cases) {
        const QByteArray odd = "[" + QByteArray(c.section) + "]\r\nName=odd\r\nWidth=7\r\n";
        Put("[TBL1]\r\nName=A\r\n" + odd);
        TabloList list(profile);
        list.LoadTablos();
        std::vector<int> expected{1};
        if (c.number)
            expected.push_back(*c.number);
        ASSERT_EQ(Numbers(list), expected) << c.section;
        // Changing and adding other boards must leave the odd section byte for byte as it was,
        // whether or not it loaded as a board.
        Set(*list.Tablos()[0], [](TabloFields& f) { f.Name = QStringLiteral("B"); });
        list.AddTablo(TabloFields::AddDefaults());
        EXPECT_TRUE(Bytes().contains("[TBL1]\r\nName=B\r\n" + odd)) << c.section;
        if (!c.number)
            continue;
        // A board keeps writing to the section it came from.
        Set(*list.Tablos()[1], [](TabloFields& f) { f.Width = 9; });
        EXPECT_TRUE(Bytes().contains("[" + QByteArray(c.section) + "]\r\nName=odd\r\nWidth=9\r\n"))
            << c.section;
        // Deleting board 5 has to remove [TBL05] or [tbl5] under the name it was loaded from; a
        // name rebuilt from the number would be TBL5.
        ASSERT_TRUE(list.DeleteTablo(*c.number));
        EXPECT_FALSE(Bytes().contains("[" + QByteArray(c.section) + "]")) << c.section;
    }
}

TEST_F(TabloTest, ASecondSectionForANumberIsNotLoadedAndSurvives) {
    // All three names give the number 3. The first in the file becomes the board, and the other
    // two stay as plain text.
    const QByteArray text =
        "[TBL3]\r\nName=first\r\n[TBL03]\r\nName=second\r\n[TBL3]\r\nName=third\r\n";
    Put(text);
    TabloList list(profile);
    list.LoadTablos();
    ASSERT_EQ(Numbers(list), (std::vector<int>{3}));
    EXPECT_EQ(list.Tablos()[0]->Fields().Name, QStringLiteral("first"));
    // The write must land in the first [TBL3], the one that was loaded, and not in the later
    // section of the same name.
    Set(*list.Tablos()[0], [](TabloFields& f) { f.Name = QStringLiteral("FIRST"); });
    EXPECT_EQ(Bytes(), QByteArray(text).replace("Name=first", "Name=FIRST"));
}

TEST_F(TabloTest, DeleteKeepsTheNumbersAndForgetsTheCurrentBoard) {
    TabloList list(profile);
    list.LoadTablos();
    list.AddTablo(TabloFields::AddDefaults());
    list.AddTablo(TabloFields::AddDefaults());
    // GetCurrentTablo returns the position of the tab's board and also makes that board current.
    ASSERT_EQ(list.GetCurrentTablo(TabloTabName(1)), 1);
    ASSERT_EQ(list.CurrentTablo()->Number(), 1);
    EXPECT_TRUE(list.DeleteTablo(1));
    // The deleted board was the current one, so the list must drop it rather than hand out a
    // pointer to a board that is gone.
    EXPECT_EQ(list.CurrentTablo(), nullptr);
    // The highest number stays 1 though board 0 alone is left, so a deleted number is not given
    // out again while this list lives: the next add gets 2.
    EXPECT_EQ(list.MaxTabloNumber(), 1);
    EXPECT_EQ(Bytes(), AddedSection(0));
    EXPECT_FALSE(list.DeleteTablo(1));
    EXPECT_EQ(list.AddTablo(TabloFields::AddDefaults()).Number(), 2);
    // After a restart the highest number is worked out from the sections that remain.
    ASSERT_TRUE(list.DeleteTablo(2));
    TabloList restarted(profile);
    // Just [TBL0] is left on disk, so the new list counts on from 0 and hands out 1.
    restarted.LoadTablos();
    EXPECT_EQ(restarted.AddTablo(TabloFields::AddDefaults()).Number(), 1);
}

TEST_F(TabloTest, TabsFindTheirBoards) {
    // The numbers are out of order and differ from the positions 0, 1 and 2, so mixing up the two
    // would show.
    Put("[TBL7]\r\n[TBL3]\r\n[TBL12]\r\n");
    TabloList list(profile);
    list.LoadTablos();
    struct Case {
        const char* tab;
        int position;
        std::vector<int> targets;
    };
    // The tab for all boards targets every board but has no single position, so it gives -1.
    // Unknown numbers, missing digits and a different letter case find nothing.
    const Case cases[] = {
        {"AllTablo", -1, {7, 3, 12}},
        {"ID3", 1, {3}},
        {"ID12", 2, {12}},
        {"ID1", -1, {}},
        {"IDx", -1, {}},
        {"ID", -1, {}},
        {"alltablo", -1, {}},
    };
    for (const Case& c : cases) {
        // FindTablo makes board 7 current again, so each case starts from the same state.
        ASSERT_EQ(list.FindTablo(7), 0);
        EXPECT_EQ(list.GetCurrentTablo(c.tab), c.position) << c.tab;
        // A tab without a board of its own leaves the current board alone, so 7 is still expected
        // when the position is -1.
        const int expectedCurrent = c.position >= 0 ? c.targets[0] : 7;
        EXPECT_EQ(list.CurrentTablo()->Number(), expectedCurrent) << c.tab;
        std::vector<int> targets;
        for (const TTablo* t : list.TargetsOfTab(c.tab))
            targets.push_back(t->Number());
        EXPECT_EQ(targets, c.targets) << c.tab;
    }
    EXPECT_EQ(list.FindTablo(5), -1);
}

TEST_F(TabloTest, NextNumberSkipsBoardsAnotherProcessAddedAndNeverOverflows) {
    TabloList list(profile);
    list.LoadTablos();
    list.AddTablo(TabloFields::AddDefaults());
    // The list has seen board 0 alone, so the next number must take account of what the file holds
    // now: 5 + 1 = 6.
    ProfileFile(path).WriteString("TBL5", "Name", "added elsewhere");
    EXPECT_EQ(list.AddTablo(TabloFields::AddDefaults()).Number(), 6);

    // The highest number an int can hold is taken, so the next one cannot be formed. The add must
    // throw before it writes anything.
    const QByteArray last = "[TBL" + QByteArray::number(std::numeric_limits<int>::max()) + "]\r\n";
    Put(last);
    TabloList full(profile);
    full.LoadTablos();
    EXPECT_THROW(full.AddTablo(TabloFields::AddDefaults()), std::overflow_error);
    EXPECT_EQ(Bytes(), last);
}

TEST(TabloForm, FieldChecksNameTheBadFieldInRussian) {
    struct Case {
        const char* name;
        std::function<void(TabloFormInput&)> change;
        std::optional<TabloFormField> bad; // none: accepted
        const char* mention;               // in the message
    };
    // The dialog is stricter than the file loader: 0x40 is refused here although the loader reads
    // it as 64. Blanks around a number are ignored and a negative width passes. A port must lie
    // from 1 to 65535, while a blank one means the port is unset.
    const Case cases[] = {
        {"Defaults", [](TabloFormInput&) {}, std::nullopt, ""},
        {"NegativeWidth", [](TabloFormInput& in) { in.Width = " -5 "; }, std::nullopt, ""},
        {"WidthNotANumber", [](TabloFormInput& in) { in.Width = "12abc"; }, TabloFormField::Width,
         "«Разрешение по горизонтали»: «12abc»"},
        {"WidthEmpty", [](TabloFormInput& in) { in.Width = ""; }, TabloFormField::Width,
         "Разрешение по горизонтали"},
        {"WidthHex", [](TabloFormInput& in) { in.Width = "0x40"; }, TabloFormField::Width, "0x40"},
        {"LinesNotANumber", [](TabloFormInput& in) { in.CountString = "2.5"; },
         TabloFormField::CountString, "«Количество строк»: «2.5»"},
        {"PortEmptyIsTheCommonOne", [](TabloFormInput& in) { in.TCPPort = "  "; }, std::nullopt,
         ""},
        {"PortZero", [](TabloFormInput& in) { in.TCPPort = "0"; }, TabloFormField::TCPPort,
         "«Порт»: «0»"},
        {"PortTooBig", [](TabloFormInput& in) { in.TCPPort = "65536"; }, TabloFormField::TCPPort,
         "от 1 до 65535"},
        {"PortText", [](TabloFormInput& in) { in.TCPPort = "http"; }, TabloFormField::TCPPort,
         "«Порт»: «http»"},
        {"NameTooLong", [](TabloFormInput& in) { in.NameBlueTooth = QString(30, u'x'); },
         TabloFormField::NameBlueTooth, "Имя устройства"},
        {"PasswordTooLong", [](TabloFormInput& in) { in.PassBlueTooth = QString(30, u'1'); },
         TabloFormField::PassBlueTooth, "Пароль"},
    };
    for (const Case& c : cases) {
        // Each case starts from a form that passes, so the one field it changes is the sole cause
        // of an error.
        TabloFormInput in = TabloFormOf(TabloFields::AddDefaults());
        c.change(in);
        const auto parsed = ParseTabloForm(in);
        if (!c.bad) {
            EXPECT_TRUE(std::holds_alternative<TabloFields>(parsed)) << c.name;
            continue;
        }
        // get_if gives null when the form was accepted, so the pointer is checked before the error
        // is read.
        const auto* error = std::get_if<TabloFormError>(&parsed);
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->field, *c.bad) << c.name;
        EXPECT_TRUE(error->message.contains(QString::fromUtf8(c.mention)))
            << c.name << ": " << error->message.toStdString();
    }
}

TEST(TabloForm, FieldsComeBackThroughTheDialogUnchanged) {
    TabloFields f = TabloFields::LoadDefaults();
    f.Name = QStringLiteral("Касса");
    f.Mode = kModeTcp;
    f.TCPPort = 47101;
    // A negative width, a height of kHeightNone and a set port must come through the text form as
    // they went in.
    f.Width = -3;
    f.Height = kHeightNone;
    f.IsBlueTooth = true;
    const auto parsed = ParseTabloForm(TabloFormOf(f));
    ASSERT_TRUE(std::holds_alternative<TabloFields>(parsed));
    EXPECT_EQ(std::get<TabloFields>(parsed), f);
}

TEST(TabloForm, BlueToothRequestFollowsWhatTheModuleHolds) {
    TabloFields factory = TabloFields::AddDefaults();
    // AddDefaults has this flag on; it is turned off so that the last case can turn it on as a
    // change.
    factory.IsVisibleb = false;
    struct Case {
        const char* name;
        std::function<void(TabloFields&)> change;
        bool ask;
    };
    // Nothing is asked while IsBlueTooth is off, even with a different password, and turning it on
    // is no reason to ask by itself. Once it is on, a difference in the password, the name or
    // IsVisibleb counts, and the name is compared with letter case.
    const Case cases[] = {
        {"NotInUse", [](TabloFields& f) { f.PassBlueTooth = "1"; }, false},
        {"InUseUnchanged", [](TabloFields& f) { f.IsBlueTooth = true; }, false},
        {"PasswordChanged",
         [](TabloFields& f) {
             f.IsBlueTooth = true;
             f.PassBlueTooth = "1";
         },
         true},
        {"NameCaseChanged",
         [](TabloFields& f) {
             f.IsBlueTooth = true;
             f.NameBlueTooth = "zevr_str";
         },
         true},
        {"ShowPasswordChecked",
         [](TabloFields& f) {
             f.IsBlueTooth = true;
             f.IsVisibleb = true;
         },
         true},
    };
    for (const Case& c : cases) {
        TabloFields now = factory;
        c.change(now);
        EXPECT_EQ(BlueToothSettingsChanged(now, factory), c.ask) << c.name;
    }
}
