/*
 * Checks the list of boards against the exact bytes of its settings file, and the form that edits
 * a board's fields. The list tests write a file, load it, change, add or delete boards, and then
 * compare both the memory and the file, so a lost comment or a moved key fails them. Loading must
 * come before any change, since it sets the highest number from which new boards are numbered. The
 * form tests need no file: they turn fields into dialog text, alter it and parse it back. The last
 * test builds a long file and checks each board against its own section.
 */
#include "registry/BoardList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "registry/BoardForm.h"
#include "support/FileBytes.h"

using namespace ornivel;

namespace {

class BoardListTest : public ::testing::Test {
protected:
    QByteArray Bytes() const { return ornivel::test::ReadFileBytes(path); }
    void Put(const QByteArray& bytes) { ASSERT_TRUE(ornivel::test::WriteFileBytes(path, bytes)); }
    // Makes later writes fail with ProfileWriteError while reads still work. Tests use it to prove
    // that loading writes nothing and that a refused write changes nothing in memory.
    void MakeReadOnly() {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Hands Change a full copy of the fields with the edits applied, so several fields can change
    // in a single write.
    static void Set(Board& t, const std::function<void(BoardFields&)>& change) {
        BoardFields f = t.Fields();
        change(f);
        t.Change(f);
    }
    std::vector<int> Numbers(const BoardList& list) const {
        std::vector<int> out;
        for (const auto& t : list.Boards())
            out.push_back(t->Number());
        return out;
    }

    // The order of these members matters, as path is made from dir and profile from path.
    QTemporaryDir dir;
    QString path = dir.filePath("ornivel.ini");
    ProfileFile profile{path};
};

// "Табло 1" and "Касса" in Windows-1251.
const QByteArray kBoard1Name = "\xD2\xE0\xE1\xEB\xEE 1";
const QByteArray kKassa = "\xCA\xE0\xF1\xF1\xE0";
const QByteArray kNotChosen = "\xCD\xE5 \xE2\xFB\xE1\xF0\xE0\xED"; // "Не выбран"

// The exact section that AddBoard writes for AddDefaults. There is no TCPPort line because an
// unset port has no key, which is how a board stays on the common port.
QByteArray AddedSection(int number) {
    return "[TBL" + QByteArray::number(number) + "]\r\nName=" + kBoard1Name +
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

TEST_F(BoardListTest, EmptyOrMissingFileLoadsNothingAndTheFirstBoardIsNumberZero) {
    // The missing file comes first, and the add in that pass creates it. The second pass therefore
    // has to empty the file before it loads.
    for (const bool exists : {false, true}) {
        if (exists)
            Put("");
        else
            QFile::remove(path);
        BoardList list(profile);
        EXPECT_EQ(list.LoadBoards(), 0);
        EXPECT_TRUE(list.Boards().empty());
        // With no boards the highest number is -1, so the usual step of one more gives 0 to the
        // first board.
        EXPECT_EQ(list.MaxBoardNumber(), -1);
        EXPECT_EQ(list.AddBoard(BoardFields::AddDefaults()).Number(), 0);
        EXPECT_EQ(list.Boards()[0]->Section(), QStringLiteral("TBL0"));
        EXPECT_EQ(BoardSelection::One(0).TabName(), QStringLiteral("ID0"));
        EXPECT_EQ(Bytes(), AddedSection(0)) << "file existed: " << exists;
    }
}

TEST_F(BoardListTest, AddWritesEveryKeyInTheAddOrderAndAppendsSections) {
    Put("[Setting]\r\nActivePage=0\r\n");
    std::vector<int> registered;
    // The callback runs once for each board that enters the list, whether it was loaded or added.
    // Here nothing is loaded, so it sees just the two added numbers.
    BoardList list(profile, [&](Board& t) { registered.push_back(t.Number()); });
    list.LoadBoards();
    list.AddBoard(BoardFields::AddDefaults());
    list.AddBoard(BoardFields::AddDefaults());
    EXPECT_EQ(Bytes(), "[Setting]\r\nActivePage=0\r\n" + AddedSection(0) + AddedSection(1));
    EXPECT_EQ(registered, (std::vector<int>{0, 1}));
    EXPECT_EQ(list.MaxBoardNumber(), 1);
    EXPECT_EQ(list.Boards()[1]->Fields(), BoardFields::AddDefaults());
}

TEST_F(BoardListTest, HandWrittenFileLoadsInFileOrderAndWritesNothing) {
    Put(kHandWritten);
    MakeReadOnly(); // any write while loading would throw
    std::vector<int> registered;
    BoardList list(profile, [&](Board& t) { registered.push_back(t.Number()); });
    EXPECT_EQ(list.LoadBoards(), 2);
    // File order is kept, not number order: TBL7 stands before TBL3. The highest number is 7
    // wherever that board stands.
    EXPECT_EQ(registered, (std::vector<int>{7, 3}));
    EXPECT_EQ(Numbers(list), registered);
    EXPECT_EQ(list.MaxBoardNumber(), 7);
    EXPECT_EQ(Bytes(), kHandWritten);

    // Starts from the loader's defaults and sets just what the section says, so keys absent from
    // the file are checked as well. The ComPort under [Param1] must not leak into the board.
    BoardFields seven = BoardFields::LoadDefaults();
    seven.Name = QStringLiteral("Касса");
    seven.Type = kRunningString;
    seven.Mode = kModeSerial;
    seven.ComPort = QStringLiteral("COM12");
    // $A0 is hexadecimal: 10 * 16 + 0 = 160.
    seven.Width = 160;
    seven.Height = kHeight16;
    seven.IsUseRadio = true;
    seven.CountString = 2;
    EXPECT_EQ(list.Boards()[0]->Fields(), seven);
    BoardFields three = BoardFields::LoadDefaults();
    three.Name = QStringLiteral("Lobby");
    EXPECT_EQ(list.Boards()[1]->Fields(), three);
}

TEST_F(BoardListTest, WritesAfterLoadingChangeOneKeyAndKeepUnknownSections) {
    Put(kHandWritten);
    BoardList list(profile);
    list.LoadBoards();
    Board& seven = *list.Boards()[0];
    // Just the changed key is rewritten, in plain decimal. The blanks around "Name =" and the 0x2
    // of CountString stay as the operator typed them.
    Set(seven, [](BoardFields& f) { f.Width = 96; });
    QByteArray expected = kHandWritten;
    expected.replace("Width=$A0", "Width=96");
    EXPECT_EQ(Bytes(), expected);
    // A new key goes after the section's last key.
    Set(*list.Boards()[1], [](BoardFields& f) { f.IsUseRadio = true; });
    expected.replace("Name=Lobby\r\n", "Name=Lobby\r\nIsUseRadio=1\r\n");
    EXPECT_EQ(Bytes(), expected);
    // The highest number loaded is 7, so the new board gets 8, and its section goes to the end of
    // the file.
    EXPECT_EQ(list.AddBoard(BoardFields::AddDefaults()).Number(), 8);
    EXPECT_EQ(Bytes(), expected + AddedSection(8));
    ASSERT_TRUE(list.DeleteBoard(7));
    // Deleting takes everything from the board's header up to the next header, including the blank
    // line before [Custom].
    expected.remove(expected.indexOf("[TBL7]"),
                    expected.indexOf("[Custom]") - expected.indexOf("[TBL7]"));
    EXPECT_EQ(Bytes(), expected + AddedSection(8));
}

// A value that can't be read leaves the default: text, a fraction, or a number too large for int.
// An empty value does the same for a number such as Height, but an empty Name is a real value and
// clears the name. For a flag, any non-zero number such as 2 is true, while "yes" and "on" are not
// numbers. Quotes around a text value are dropped.
TEST_F(BoardListTest, MissingOrBadKeysTakeTheLoaderDefaults) {
    struct Case {
        const char* keys;
        std::function<void(BoardFields&)> change;
    };
    const Case cases[] = {
        {"", [](BoardFields&) {}},
        {"Name=", [](BoardFields& f) { f.Name.clear(); }},
        {"IsUseRadio=1", [](BoardFields& f) { f.IsUseRadio = true; }},
        {"IsUseRadio=0", [](BoardFields&) {}},
        {"IsUseRadio=yes", [](BoardFields&) {}},
        {"IsUseRadio=2", [](BoardFields& f) { f.IsUseRadio = true; }},
        {"IsVisibleb=0", [](BoardFields& f) { f.IsVisibleb = false; }},
        {"IsVisibleb=on", [](BoardFields&) {}},
        {"Height=", [](BoardFields&) {}},
        {"Height=16", [](BoardFields& f) { f.Height = 16; }},
        {"Height=-1", [](BoardFields& f) { f.Height = kHeightNone; }},
        {"Width=12.5", [](BoardFields&) {}},
        {"Width=0x40", [](BoardFields& f) { f.Width = 64; }},
        {"Type=$0", [](BoardFields& f) { f.Type = kRunningString; }},
        {"Mode=serial", [](BoardFields&) {}},
        {"CountString=99999999999", [](BoardFields&) {}},
        {"ComPort=\"COM4\"", [](BoardFields& f) { f.ComPort = QStringLiteral("COM4"); }},
    };
    for (const Case& c : cases) {
        Put("[TBL0]\r\n" + QByteArray(c.keys) + "\r\n");
        BoardList list(profile);
        list.LoadBoards();
        ASSERT_EQ(list.Boards().size(), 1u) << c.keys;
        // Each case starts from fresh defaults, so its lambda lists just what the key must alter.
        // An empty lambda means that the value is ignored or equals the default.
        BoardFields expected = BoardFields::LoadDefaults();
        c.change(expected);
        EXPECT_EQ(list.Boards()[0]->Fields(), expected) << c.keys;
    }
}

TEST_F(BoardListTest, ChangeWritesInOneGoBeforeItStoresAndKeepsTheOldFieldsWhenRefused) {
    Put("[TBL0]\r\nName=A\r\n");
    BoardList list(profile);
    list.LoadBoards();
    Board& t = *list.Boards()[0];
    // Three fields change in one call. Name is replaced in place, and the two new keys are
    // appended; fields that did not change get no key.
    Set(t, [](BoardFields& f) {
        f.Name = QStringLiteral("Касса");
        f.Height = kHeight16;
        f.TCPPort = 47100;
    });
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=" + kKassa + "\r\nHeight=1\r\nTCPPort=47100\r\n");
    MakeReadOnly();
    // The file is written before the fields are stored. In the reverse order the board would show
    // "B" while the file still held the old name.
    EXPECT_THROW(Set(t, [](BoardFields& f) { f.Name = QStringLiteral("B"); }), ProfileWriteError);
    EXPECT_EQ(t.Fields().Name, QStringLiteral("Касса"));
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=" + kKassa + "\r\nHeight=1\r\nTCPPort=47100\r\n");
    // Back to the common port: the key goes.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // An empty optional is stored by removing the key, not by writing an empty or zero value.
    Set(t, [](BoardFields& f) { f.TCPPort.reset(); });
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=" + kKassa + "\r\nHeight=1\r\n");
}

// If only the changed key were written to the vanished section, a reload would give Width=64 but
// lose the name A. Comparing the reloaded fields with those in memory shows that the whole record
// was written.
TEST_F(BoardListTest, ChangeOfABoardDeletedElsewhereWritesItWhole) {
    Put("[TBL0]\r\nName=A\r\n");
    BoardList list(profile);
    list.LoadBoards();
    Put("");
    Set(*list.Boards()[0], [](BoardFields& f) { f.Width = 64; });
    BoardList again(profile);
    again.LoadBoards();
    ASSERT_EQ(again.Boards().size(), 1u);
    EXPECT_EQ(again.Boards()[0]->Fields(), list.Boards()[0]->Fields());
}

TEST_F(BoardListTest, RefusedAddRegistersNothingAndKeepsItsNumber) {
    Put("[TBL0]\r\nName=A\r\n");
    MakeReadOnly();
    int registered = 0;
    BoardList list(profile, [&](Board&) { ++registered; });
    list.LoadBoards();
    // The write is refused before the board enters the list, so the callback count stays at 1,
    // from loading TBL0, and the highest number stays 0 for the next attempt.
    EXPECT_THROW(list.AddBoard(BoardFields::AddDefaults()), ProfileWriteError);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(list.Boards().size(), 1u);
    EXPECT_EQ(list.MaxBoardNumber(), 0);
    EXPECT_EQ(Bytes(), "[TBL0]\r\nName=A\r\n");
}

// Page 0 is the tab of all boards and pages 1 to n are the boards. With two boards, 0 to 2 are
// valid; 3, -1, text or no key give 0.
TEST_F(BoardListTest, ActivePageNamingNoTabFallsBackToTheAllBoardsTab) {
    struct Case {
        const char* setting;
        int page;
    };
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
        Put("[TBL0]\r\n[TBL1]\r\n[Setting]\r\n" + QByteArray(c.setting) + "\r\n");
        BoardList list(profile);
        EXPECT_EQ(list.LoadBoards(), c.page) << c.setting;
    }
}

// A board section is TBL in either case, an optional minus and digits only, with a value that fits
// in int. Leading zeros are allowed, so TBL05 is 5, but a plus sign, a blank or trailing letters
// are not. 2147483648 is one past the largest int and is refused, while -2147483648 is the
// smallest and is accepted.
TEST_F(BoardListTest, SectionsThatAreNotBoardsStayUntouched) {
    struct Case {
        const char* section;
        std::optional<int> number; // the board it loads as, if any
    };
    const Case cases[] = {
        {"TBL", std::nullopt},
        {"TBLx", std::nullopt},
        {"TBL 5", std::nullopt},
        {"TBL5a", std::nullopt},
        {"XTBL5", std::nullopt},
        {"tbl5", 5},
        {"TBL+5", std::nullopt},
        {"TBL99999999999", std::nullopt},
        {"TBL05", 5},
        {"TBL-2", -2},
        {"TBL2147483646", 2147483646},
        {"TBL2147483648", std::nullopt},
        {"TBL-2147483648", std::numeric_limits<int>::min()},
        {"TBL-2147483649", std::nullopt},
        {"TBL000000000000000007", 7},
        {"TBL-", std::nullopt},
        {"tBl-0", 0},
        {"\xD2"
         "BL5",
         std::nullopt}, // a Cyrillic capital TE, not T
    };
    for (const Case& c : cases) {
        const QByteArray odd = "[" + QByteArray(c.section) + "]\r\nName=odd\r\nWidth=7\r\n";
        // TBL1 comes first, so the board under test, if it loads, is at position 1. The largest
        // number among the cases is 2147483646, which leaves one number free for the AddBoard
        // below.
        Put("[TBL1]\r\nName=A\r\n" + odd);
        BoardList list(profile);
        list.LoadBoards();
        std::vector<int> expected{1};
        if (c.number)
            expected.push_back(*c.number);
        ASSERT_EQ(Numbers(list), expected) << c.section;
        Set(*list.Boards()[0], [](BoardFields& f) { f.Name = QStringLiteral("B"); });
        list.AddBoard(BoardFields::AddDefaults());
        // The odd section must follow TBL1 byte for byte after a change to another board and an
        // add, whether or not it was loaded as a board.
        EXPECT_TRUE(Bytes().contains("[TBL1]\r\nName=B\r\n" + odd)) << c.section;
        if (!c.number)
            continue;
        // A board keeps writing to the section it came from.
        Set(*list.Boards()[1], [](BoardFields& f) { f.Width = 9; });
        // The spelling in the file is kept: a change to board 5 loaded from TBL05 goes to [TBL05],
        // not to a new [TBL5].
        EXPECT_TRUE(Bytes().contains("[" + QByteArray(c.section) + "]\r\nName=odd\r\nWidth=9\r\n"))
            << c.section;
        ASSERT_TRUE(list.DeleteBoard(*c.number));
        EXPECT_FALSE(Bytes().contains("[" + QByteArray(c.section) + "]")) << c.section;
    }
}

// TBL03 and the second TBL3 both mean number 3 again. The first section wins, and numbers in the
// list stay unique.
TEST_F(BoardListTest, ASecondSectionForANumberIsNotLoadedAndSurvives) {
    const QByteArray text =
        "[TBL3]\r\nName=first\r\n[TBL03]\r\nName=second\r\n[TBL3]\r\nName=third\r\n";
    Put(text);
    BoardList list(profile);
    list.LoadBoards();
    ASSERT_EQ(Numbers(list), (std::vector<int>{3}));
    EXPECT_EQ(list.Boards()[0]->Fields().Name, QStringLiteral("first"));
    Set(*list.Boards()[0], [](BoardFields& f) { f.Name = QStringLiteral("FIRST"); });
    // The change must reach the first section alone. The later ones with the same number keep
    // their bytes.
    EXPECT_EQ(Bytes(), QByteArray(text).replace("Name=first", "Name=FIRST"));
}

// Numbers are not reused while the list lives: after 0 and 1 are added and 1 is deleted, the
// highest stays 1 and the next board is 2.
TEST_F(BoardListTest, DeleteKeepsTheNumbersAndForgetsTheBoard) {
    BoardList list(profile);
    list.LoadBoards();
    list.AddBoard(BoardFields::AddDefaults());
    list.AddBoard(BoardFields::AddDefaults());
    ASSERT_EQ(list.OneBoardOf(BoardSelection::One(1)), list.Boards()[1].get());
    ASSERT_EQ(list.Find(1)->Number(), 1);
    EXPECT_TRUE(list.DeleteBoard(1));
    EXPECT_EQ(list.Find(1), nullptr);
    EXPECT_EQ(list.OneBoardOf(BoardSelection::One(1)), nullptr);
    EXPECT_EQ(list.MaxBoardNumber(), 1);
    EXPECT_EQ(Bytes(), AddedSection(0));
    // Deleting a number that is no longer there is reported by false, not by an exception.
    EXPECT_FALSE(list.DeleteBoard(1));
    EXPECT_EQ(list.AddBoard(BoardFields::AddDefaults()).Number(), 2);
    // After a restart the highest number is worked out from the sections that remain.
    ASSERT_TRUE(list.DeleteBoard(2));
    BoardList restarted(profile);
    restarted.LoadBoards();
    // Just TBL0 remains in the file, so a new list starts from 0 and gives out 1 again.
    EXPECT_EQ(restarted.AddBoard(BoardFields::AddDefaults()).Number(), 1);
}

// Tab names carry board numbers, not positions: ID3 is the board at position 1, and ID1 finds
// nothing although a position 1 exists. Case matters, so "alltablo" is not the tab of all boards.
TEST_F(BoardListTest, TabsFindTheirBoards) {
    Put("[TBL7]\r\n[TBL3]\r\n[TBL12]\r\n");
    BoardList list(profile);
    list.LoadBoards();
    struct Case {
        const char* tab;
        int position;
        std::vector<int> targets;
    };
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
        // A tab name that names no selection reaches no board.
        const BoardSelection selection = BoardSelection::FromTabName(QString::fromLatin1(c.tab))
                                             .value_or(BoardSelection::Set({}));
        const Board* one = list.OneBoardOf(selection);
        // OneBoardOf gives null for the tab of all boards too, although TargetsOf returns three
        // boards for it. Position -1 stands for null here.
        EXPECT_EQ(one, c.position >= 0 ? list.Boards()[std::size_t(c.position)].get() : nullptr)
            << c.tab;
        std::vector<int> targets;
        for (const Board* t : list.TargetsOf(selection))
            targets.push_back(t->Number());
        EXPECT_EQ(targets, c.targets) << c.tab;
    }
    std::vector<int> set;
    // Number 5 has no board and is skipped, 12 is given twice but comes back once, and the result
    // follows the list, where 7 stands before 12.
    for (const Board* t : list.TargetsOf(BoardSelection::Set({12, 5, 7, 12})))
        set.push_back(t->Number());
    EXPECT_EQ(set, (std::vector<int>{7, 12})) << "a set goes in list order, each board once";
    EXPECT_EQ(list.Find(5), nullptr);
    EXPECT_EQ(list.Find(7), list.Boards()[0].get());
}

TEST_F(BoardListTest, NextNumberSkipsBoardsAnotherProcessAddedAndNeverOverflows) {
    BoardList list(profile);
    list.LoadBoards();
    list.AddBoard(BoardFields::AddDefaults());
    // Writes through a separate ProfileFile, so the list is not told about TBL5. AddBoard has to
    // look at the file again to find it; its own highest number 0 would lead to 1 instead of 6.
    ProfileFile(path).WriteString("TBL5", "Name", "added elsewhere");
    EXPECT_EQ(list.AddBoard(BoardFields::AddDefaults()).Number(), 6);

    const QByteArray last = "[TBL" + QByteArray::number(std::numeric_limits<int>::max()) + "]\r\n";
    Put(last);
    BoardList full(profile);
    full.LoadBoards();
    // One more than the largest int can't be represented, so the add throws before it writes, and
    // the file stays as it was.
    EXPECT_THROW(full.AddBoard(BoardFields::AddDefaults()), std::overflow_error);
    EXPECT_EQ(Bytes(), last);
}

// Messages of the Qt log while a test runs, for the loader's warnings.
class CapturedLog {
public:
    // Clears what an earlier capture left, then installs the handler. A Qt message handler is a
    // plain function pointer, so the lambda can't capture this and the lines have to be kept in
    // static storage.
    CapturedLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // The category goes in front of the text, which lets a test check both with one
                // prefix such as "ornivel.boards [TBL2]".
                lines().push_back(QString::fromLatin1(context.category) + u' ' + text);
            });
    }
    // Puts the earlier handler back even when a failed ASSERT leaves the test early.
    ~CapturedLog() { qInstallMessageHandler(previous_); }
    static std::vector<QString>& lines() {
        static std::vector<QString> captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

TEST_F(BoardListTest, StoredBoardsThatBreakARuleLoadAsStoredWithAWarning) {
    // An earlier version or another program left a TCP board with a radio channel, a 130-dot
    // 8-row board and a password of 31 characters.
    const QByteArray stored = "[TBL2]\r\nName=Old\r\nMode=1\r\nIsUseRadio=1\r\nHeight=0\r\n"
                              "Width=130\r\nPassBlueTooth=" +
                              QByteArray(31, '9') + "\r\n[TBL5]\r\nName=Sound\r\nMode=2\r\n";
    Put(stored);
    BoardList list(profile);
    // Has to exist before LoadBoards, since the warnings are issued during the load.
    CapturedLog log;
    list.LoadBoards();
    ASSERT_EQ(Numbers(list), (std::vector<int>{2, 5}));
    const BoardFields& old = list.Boards()[0]->Fields();
    EXPECT_EQ(old.Mode, kModeTcp);
    EXPECT_TRUE(old.IsUseRadio);
    EXPECT_EQ(old.Width, 130);
    EXPECT_EQ(old.PassBlueTooth, QString(31, u'9'));
    // The values are neither corrected in memory nor rewritten in the file; loading just reports
    // them.
    EXPECT_EQ(Bytes(), stored);
    // Exactly two warnings are expected, for the radio channel and for the password, in that
    // order. The width of 130 draws none, and neither does TBL5.
    ASSERT_EQ(CapturedLog::lines().size(), 2u);
    EXPECT_TRUE(CapturedLog::lines()[0].startsWith("ornivel.boards [TBL2] IsUseRadio=1 needs"))
        << CapturedLog::lines()[0].toStdString();
    EXPECT_TRUE(CapturedLog::lines()[1].startsWith("ornivel.boards [TBL2] PassBlueTooth"))
        << CapturedLog::lines()[1].toStdString();
}

// Numbers in the form are plain decimal, with blanks around them allowed: " -5 " passes as a
// width, but "0x40" does not, although the settings file accepts it. A port must be from 1 to
// 65535, so 0 and 65536 fail, while a blank one means the common port.
TEST(BoardForm, FieldChecksNameTheBadFieldInRussian) {
    struct Case {
        const char* name;
        std::function<void(BoardFormInput&)> change;
        std::optional<BoardFormField> bad; // none: accepted
        const char* mention;               // in the message
    };
    const Case cases[] = {
        {"Defaults", [](BoardFormInput&) {}, std::nullopt, ""},
        {"NegativeWidth", [](BoardFormInput& in) { in.Width = " -5 "; }, std::nullopt, ""},
        {"WidthNotANumber", [](BoardFormInput& in) { in.Width = "12abc"; }, BoardFormField::Width,
         "«Разрешение по горизонтали»: «12abc»"},
        {"WidthEmpty", [](BoardFormInput& in) { in.Width = ""; }, BoardFormField::Width,
         "Разрешение по горизонтали"},
        {"WidthHex", [](BoardFormInput& in) { in.Width = "0x40"; }, BoardFormField::Width, "0x40"},
        {"LinesNotANumber", [](BoardFormInput& in) { in.CountString = "2.5"; },
         BoardFormField::CountString, "«Количество строк»: «2.5»"},
        {"PortEmptyIsTheCommonOne", [](BoardFormInput& in) { in.TCPPort = "  "; }, std::nullopt,
         ""},
        {"PortZero", [](BoardFormInput& in) { in.TCPPort = "0"; }, BoardFormField::TCPPort,
         "«Порт»: «0»"},
        {"PortTooBig", [](BoardFormInput& in) { in.TCPPort = "65536"; }, BoardFormField::TCPPort,
         "от 1 до 65535"},
        {"PortText", [](BoardFormInput& in) { in.TCPPort = "http"; }, BoardFormField::TCPPort,
         "«Порт»: «http»"},
        {"NameTooLong", [](BoardFormInput& in) { in.NameBlueTooth = QString(30, u'x'); },
         BoardFormField::NameBlueTooth, "Имя устройства"},
        {"PasswordTooLong", [](BoardFormInput& in) { in.PassBlueTooth = QString(30, u'1'); },
         BoardFormField::PassBlueTooth, "Пароль"},
        {"RadioOnTcp",
         [](BoardFormInput& in) {
             // Radio together with TCP is refused, and the error is put on the radio field, not on
             // the choice of connection.
             in.Tcp = true;
             in.IsUseRadio = true;
         },
         BoardFormField::IsUseRadio, "«Использовать радио-канал»"},
        {"ModemAndRadio",
         [](BoardFormInput& in) {
             // When modem and radio are both set, the error is again on the radio field, and the
             // message names the modem option as the other side of the conflict.
             in.IsUseModem = true;
             in.IsUseRadio = true;
         },
         BoardFormField::IsUseRadio, "«Использовать модем»"},
    };
    for (const Case& c : cases) {
        // Every case starts from a form that is valid as it stands, so an error can come only from
        // the change made by that case.
        BoardFormInput in = BoardFormOf(BoardFields::AddDefaults());
        c.change(in);
        const auto parsed = ParseBoardForm(in);
        // An accepted form yields the fields and has no message to look at, so the remaining
        // checks are skipped.
        if (!c.bad) {
            EXPECT_TRUE(std::holds_alternative<BoardFields>(parsed)) << c.name;
            continue;
        }
        const auto* error = std::get_if<BoardFormError>(&parsed);
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->field, *c.bad) << c.name;
        EXPECT_TRUE(error->message.contains(QString::fromUtf8(c.mention)))
            << c.name << ": " << error->message.toStdString();
    }
}

// Uses values that are easy to lose on the way through text: a negative width, the special
// kHeightNone, a port of the board's own and a Cyrillic name.
TEST(BoardForm, FieldsComeBackThroughTheDialogUnchanged) {
    BoardFields f = BoardFields::LoadDefaults();
    f.Name = QStringLiteral("Касса");
    f.Mode = kModeTcp;
    f.TCPPort = 47101;
    f.Width = -3;
    f.Height = kHeightNone;
    f.IsBlueTooth = true;
    const auto parsed = ParseBoardForm(BoardFormOf(f));
    ASSERT_TRUE(std::holds_alternative<BoardFields>(parsed));
    EXPECT_EQ(std::get<BoardFields>(parsed), f);
}

// A request is due only if Bluetooth is in use and the name, the password or the visible flag
// differs from what the module holds. Switching Bluetooth on by itself asks for nothing, and a
// name that differs only in case does count as changed.
TEST(BoardForm, BlueToothRequestFollowsWhatTheModuleHolds) {
    BoardFields factory = BoardFields::AddDefaults();
    // AddDefaults has this flag on, as the added section shows. It is cleared here so that the
    // last case, which sets it, makes a real difference.
    factory.IsVisibleb = false;
    struct Case {
        const char* name;
        std::function<void(BoardFields&)> change;
        bool ask;
    };
    const Case cases[] = {
        {"NotInUse", [](BoardFields& f) { f.PassBlueTooth = "1"; }, false},
        {"InUseUnchanged", [](BoardFields& f) { f.IsBlueTooth = true; }, false},
        {"PasswordChanged",
         [](BoardFields& f) {
             f.IsBlueTooth = true;
             f.PassBlueTooth = "1";
         },
         true},
        {"NameCaseChanged",
         [](BoardFields& f) {
             f.IsBlueTooth = true;
             f.NameBlueTooth = "zevr_str";
         },
         true},
        {"ShowPasswordChecked",
         [](BoardFields& f) {
             f.IsBlueTooth = true;
             f.IsVisibleb = true;
         },
         true},
    };
    for (const Case& c : cases) {
        BoardFields now = factory;
        c.change(now);
        EXPECT_EQ(BlueToothSettingsChanged(now, factory), c.ask) << c.name;
    }
}

// A long list is read on several threads: every board holds what its own section says, in file
// order, with the sections that are not loaded (another section's number again, or no board's)
// left out as a short list leaves them.
TEST_F(BoardListTest, ALongListHoldsWhatEachOfItsSectionsSays) {
    IniDocument doc = IniDocument::Parse({});
    std::vector<QString> loaded;
    for (int i = 1; i <= 4000; ++i) {
        BoardFields f = BoardFields::AddDefaults();
        f.Name = QStringLiteral("Табло %1").arg(i);
        // Widths run from 64 to 160 and repeat every 97 boards, while Mode alternates between 2
        // and 1. Neighbouring sections thus differ, and fields taken from the wrong one are
        // noticed.
        f.Width = 64 + i % 97;
        f.Mode = 1 + i % 2;
        f.IPAdress = QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        // Just every seventh board has a port of its own, up to 43997 for i = 3997. The others
        // check that a missing key is not filled from a neighbour.
        if (i % 7 == 0)
            f.TCPPort = 40000 + i;
        // Numbers run backwards, so that file order and number order differ.
        const QString section = BoardSection(5000 - i);
        WriteRecord(doc, section, f, BoardKeys());
        loaded.push_back(section);
        // Eight times, a section that is no board and a second spelling of a number already used
        // are put in. For i = 500 the latter is tbl04500, which repeats TBL4500. Neither is added
        // to loaded.
        if (i % 500 == 0) {
            doc.SetValue(QStringLiteral("Other%1").arg(i), QStringLiteral("Name"),
                         QStringLiteral("not a board"));
            doc.SetValue(QStringLiteral("tbl0%1").arg(5000 - i), QStringLiteral("Name"),
                         QStringLiteral("a second section of that number"));
        }
    }
    Put(doc.Serialize());
    BoardList list{profile};
    list.LoadBoards();
    const IniDocument read = IniDocument::Parse(Bytes());
    // Stops here if the counts differ, since the loop below indexes both lists with the same i.
    ASSERT_EQ(list.Boards().size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const Board& board = *list.Boards()[i];
        // An ASSERT, because one section too many or too few would shift all the later positions
        // and repeat the failure for each of them.
        ASSERT_EQ(board.Section(), loaded[i]);
        EXPECT_EQ(board.Number(), *BoardNumberOfSection(loaded[i]));
        // The expected fields are read one section at a time from a separately parsed copy of the
        // file, so the check doesn't depend on how the list shares out its work.
        EXPECT_EQ(board.Fields(),
                  ReadRecord(read, loaded[i], BoardFields::LoadDefaults(), BoardKeys()))
            << loaded[i].toStdString();
    }
    // The first section written has the highest number: 5000 - 1 = 4999.
    EXPECT_EQ(list.MaxBoardNumber(), 4999);
}
