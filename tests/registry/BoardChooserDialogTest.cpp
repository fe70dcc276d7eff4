// The board chooser and the two port buttons: the lines listed for each board, a child line
// choosing its board, and the new port and serial connection written through to the settings
// file.

#include "registry/ui/BoardChooserDialog.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "registry/BoardList.h"
#include "registry/PortAssign.h"

using namespace ornivel;

namespace {

using Connection = std::pair<QString, int>; // ComPort, Mode

// Fixture over a temporary settings file with three boards. Their numbers, 4, 9 and 2, match
// neither their positions 0, 1 and 2 nor ascending order, so a mix-up of position and number shows
// up in the tests.
class PortChooserTest : public ::testing::Test {
protected:
    // Boards 4, 9 and 2 in that order (numbers apart from positions, as after deletions).
    void SetUp() override {
        // Board 4 stores both a port and an address, so only its Mode can decide which one is
        // listed. Board 2 has neither key.
        Put("[TBL4]\r\nName=Vokzal\r\nType=0\r\nMode=2\r\nComPort=ttyS1\r\nIPAdress=10.0.0.4\r\n"
            "[TBL9]\r\nName=Kassa\r\nType=1\r\nMode=1\r\nComPort=ttyS2\r\nIPAdress=10.0.0.9\r\n"
            "[TBL2]\r\nName=Sklad\r\nType=1\r\nMode=0\r\n");
        list.LoadBoards();
    }
    // WriteOnly truncates the file, so each call replaces the whole contents. The bytes reach the
    // disk when f is destroyed at the end of the call, before a test loads them.
    void Put(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The stored connection of a board, as a fresh load of the settings file sees it.
    Connection Stored(int number) const {
        // A second BoardList over the same profile has to read the file, so a port that was
        // changed only in the memory of the tested list would not show here.
        BoardList fresh(profile);
        fresh.LoadBoards();
        const Board* board = fresh.Find(number);
        // EXPECT is used because an ASSERT can't return from a function with a result. The test
        // therefore goes on, and the next line needs its own null check.
        EXPECT_NE(board, nullptr);
        return board ? Connection{board->Fields().ComPort, board->Fields().Mode} : Connection{};
    }

    // Declaration order matters: path is built from dir, profile from path and list from profile,
    // and members are initialised from top to bottom.
    QTemporaryDir dir;
    QString path = dir.filePath("ornivel.ini");
    ProfileFile profile{path};
    BoardList list{profile};
};

// The connection line follows Mode: 2 gives the port name even though board 4 has an address too,
// 1 gives the IP address, and 0 gives no line, which leaves board 2 with its type only.
TEST_F(PortChooserTest, ListsEachBoardWithItsTypeAndConnection) {
    const std::vector<BoardChoice> want{
        {4, "Vokzal", {"Тип: Бегущая строка", "Название порта: ttyS1"}},
        {9, "Kassa", {"Тип: Текстовый экран", "IP адрес: 10.0.0.9"}},
        {2, "Sklad", {"Тип: Текстовый экран"}},
    };
    // The plain list is compared first, then the tree built from it, so a failure tells whether
    // the data or the widget is wrong.
    EXPECT_EQ(BoardChoices(list), want);

    BoardChooserDialog chooser;
    chooser.Fill(list);
    auto* tree = chooser.findChild<QTreeWidget*>("BoardTree");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* node = tree->topLevelItem(i);
        EXPECT_EQ(node->text(0), want[i].name);
        QStringList children;
        for (int c = 0; c < node->childCount(); ++c)
            children << node->child(c)->text(0);
        EXPECT_EQ(children, want[i].details);
    }
}

// Walks over every top node and child. The expected value is the board's number, so the second
// node and its children must give 9, not 1.
TEST_F(PortChooserTest, AnyLineOfABoardChoosesThatBoard) {
    BoardChooserDialog chooser;
    chooser.Fill(list);
    auto* tree = chooser.findChild<QTreeWidget*>("BoardTree");
    EXPECT_EQ(chooser.ChosenNumber(), std::nullopt);
    const int numbers[] = {4, 9, 2};
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        tree->setCurrentItem(node);
        EXPECT_EQ(chooser.ChosenNumber(), numbers[i]);
        for (int c = 0; c < node->childCount(); ++c) {
            tree->setCurrentItem(node->child(c));
            EXPECT_EQ(chooser.ChosenNumber(), numbers[i]) << node->child(c)->text(0).toStdString();
        }
    }
    // Filling again starts without a selection.
    chooser.Fill(list);
    EXPECT_EQ(chooser.ChosenNumber(), std::nullopt);
}

// The sections TBL0 to TBL129 are in order, so position 129 is also number 129. They have a name
// only, yet each still gets at least one child line, which is what child(0) relies on.
TEST_F(PortChooserTest, ListsEveryBoardPastAHundred) {
    QByteArray ini;
    for (int n = 0; n < 130; ++n)
        ini += "[TBL" + QByteArray::number(n) + "]\r\nName=B" + QByteArray::number(n) + "\r\n";
    Put(ini);
    BoardList many(profile);
    many.LoadBoards();
    BoardChooserDialog chooser;
    chooser.Fill(many);
    auto* tree = chooser.findChild<QTreeWidget*>("BoardTree");
    ASSERT_EQ(tree->topLevelItemCount(), 130);
    tree->setCurrentItem(tree->topLevelItem(129)->child(0));
    EXPECT_EQ(chooser.ChosenNumber(), 129);
}

struct ChooseCase {
    const char* name;
    const char* button;     // "ConfirmButton" confirms, "CancelButton" cancels
    int selectBoard;        // position, or -1 for no selection
    std::optional<int> got; // the board number handed back
};

// GoogleTest finds this overload by its name and prints the case name in messages instead of the
// bytes of the struct.
void PrintTo(const ChooseCase& c, std::ostream* os) {
    *os << c.name;
}

class PortChooserChoose : public PortChooserTest,
                          public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(PortChooserChoose, GivesTheNewPortToTheChosenBoard) {
    const ChooseCase& c = GetParam();
    BoardChooserDialog chooser;
    // The click has to be queued before Choose is called, because the test gets control back only
    // when Choose returns. A zero timer fires as soon as an event loop runs, and by then the
    // dialog must be visible.
    QTimer::singleShot(0, &chooser, [&] {
        EXPECT_TRUE(chooser.isVisible());
        auto* tree = chooser.findChild<QTreeWidget*>("BoardTree");
        if (c.selectBoard >= 0)
            tree->setCurrentItem(tree->topLevelItem(c.selectBoard)->child(0));
        chooser.findChild<QPushButton*>(c.button)->click();
    });
    const std::optional<int> number = chooser.Choose(list);
    EXPECT_EQ(number, c.got);
    if (number) {
        EXPECT_TRUE(GivePortToBoard(list, *number, "ttyUSB7"));
    }
    // Board 9 is position 1, the one that the cases select. Without a choice it must keep the
    // ttyS2 and Mode=1 written in SetUp.
    const Connection want =
        c.got ? Connection{"ttyUSB7", kModeSerial} : Connection{"ttyS2", kModeTcp};
    EXPECT_EQ(Stored(9), want);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PortChooserChoose,
                         ::testing::Values(ChooseCase{"ChooseAChildLine", "ConfirmButton", 1, 9},
                                           ChooseCase{"Cancel", "CancelButton", 1, std::nullopt},
                                           ChooseCase{"ChooseWithNothingSelected", "ConfirmButton",
                                                      -1, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// With byTab set, a case uses tab and ignores number; otherwise it is the other way round. A
// selection gets the port only if it comes down to one existing board: the set {9} does, while {9,
// 2}, all boards and the absent number 7 do not.
TEST_F(PortChooserTest, PortButtonsWriteThePortAndTheSerialConnection) {
    struct Case {
        const char* what;
        bool byTab;
        BoardSelection tab;
        int number;
        bool given;
        int checked;      // the board whose stored connection is looked at
        Connection after; // its stored connection afterwards
    };
    const Connection given{"ttyACM0", kModeSerial};
    const Case cases[] = {
        {"tab of a TCP board", true, BoardSelection::One(9), 0, true, 9, given},
        {"all-boards tab", true, BoardSelection::All(), 0, false, 9, {"ttyS2", kModeTcp}},
        {"tab of no board", true, BoardSelection::One(7), 0, false, 9, {"ttyS2", kModeTcp}},
        {"set of boards", true, BoardSelection::Set({9, 2}), 0, false, 9, {"ttyS2", kModeTcp}},
        {"set of one board", true, BoardSelection::Set({9}), 0, true, 9, given},
        {"chosen board", false, BoardSelection::All(), 2, true, 2, given},
        {"chosen number of no board", false, BoardSelection::All(), 7, false, 2, {"ttyS3", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is written anew for each case, so a port given in one case can't make the next
        // one pass.
        Put("[TBL9]\r\nName=Kassa\r\nMode=1\r\nComPort=ttyS2\r\n"
            "[TBL2]\r\nName=Sklad\r\nMode=0\r\nComPort=ttyS3\r\n");
        BoardList boards(profile);
        boards.LoadBoards();
        EXPECT_EQ(c.byTab ? GivePortToSelectedBoard(boards, c.tab, "ttyACM0")
                          : GivePortToBoard(boards, c.number, "ttyACM0"),
                  c.given);
        EXPECT_EQ(Stored(c.checked), c.after);
        // The board in the list has the port too, not only its stored section.
        ASSERT_NE(boards.Find(c.checked), nullptr);
        // Compares two truths: the port is in the list's own board exactly when the call reported
        // success.
        EXPECT_EQ(boards.Find(c.checked)->Fields().ComPort == "ttyACM0", c.given);
    }
}

} // namespace
