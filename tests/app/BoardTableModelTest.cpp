// The board table's rows without a window: what each state and outcome is shown as (words,
// colours, tooltips, sort keys), how the rows follow the board list, and that a batch of
// outcomes is one change.

#include "app/BoardTableModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "registry/BoardList.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"

using namespace ornivel;

namespace {

// A fixed clock, so that texts such as "3 мин назад" come out the same on every run.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// Board 7 "Склад" on TCP with its own port, board 2 without a name on a serial port, board 5
// "Gate" on TCP with the common port.
class BoardTableModelTest : public ::testing::Test {
protected:
    // The sections stand in the order 7, 2, 5, and the tests rely on it: row 0 is board 7, row 1
    // is board 2, row 2 is board 5.
    BoardTableModelTest() {
        EXPECT_TRUE(
            test::WriteFileBytes(dir.filePath("ornivel.ini"),
                                 "[TBL7]\r\nName=\xD1\xEA\xEB\xE0\xE4\r\nMode=1\r\n"
                                 "IPAdress=10.0.0.7\r\nTCPPort=47010\r\n"
                                 "[TBL2]\r\nName=\r\nMode=2\r\nComPort=ttyUSB0\r\n"
                                 "[TBL5]\r\nName=Gate\r\nMode=1\r\nIPAdress=gate.local\r\n"));
        list.LoadBoards();
        model.SetBoards(Boards());
    }

    // Plain pointers in list order; the list still owns the boards and must outlive the model's
    // use of them.
    std::vector<const Board*> Boards() const {
        std::vector<const Board*> out;
        for (const auto& b : list.Boards())
            out.push_back(b.get());
        return out;
    }
    // A role the model has no value for comes back as an empty string, which lets the tests check
    // for absent tooltips.
    QString Text(int row, int column, int role = Qt::DisplayRole) const {
        return model.data(model.index(row, column), role).toString();
    }

    // Declared in order of need: the list reads from the folder, and the model points to boards of
    // the list, so it must be destroyed first.
    QTemporaryDir dir;
    BoardList list{ProfileFile(dir.filePath("ornivel.ini"))};
    // The model asks this function for the current time instead of the system clock.
    BoardTableModel model{[] { return kNow; }};
};

// The default of -1 seconds means no contact at all and leaves both times invalid; 0 is a contact
// at this very moment.
BoardStatus Status(int board, BoardLinkState state, std::optional<OutcomeClass> outcome = {},
                   qint64 secondsAgo = -1) {
    BoardStatus s;
    s.board = board;
    s.state = state;
    s.lastOutcome = outcome;
    if (secondsAgo >= 0) {
        s.lastContact = kNow.addSecs(-secondsAgo);
        s.lastRequestTime = s.lastContact;
    }
    return s;
}

TEST_F(BoardTableModelTest, EachBoardIsARowWithItsNumberNameAndLink) {
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 8);
    const char* const expected[3][3] = {
        {"7", "Склад", "10.0.0.7:47010"}, {"2", "Табло 2", "ttyUSB0"}, {"5", "Gate", "gate.local"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Text(row, column), QString::fromUtf8(expected[row][column]))
                << row << "," << column;
    const QStringList headers = {"№",         "Название", "Связь", "Состояние", "Последняя связь",
                                 "Результат", "Сообщение"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
                  headers[column])
            << "a reader names the column";
        EXPECT_FALSE(
            model.headerData(column, Qt::Horizontal, Qt::AccessibleDescriptionRole).isNull());
    }
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Text(row, BoardTableModel::State), QStringLiteral("не проверялось"))
            << "no status yet: never checked";
}

TEST_F(BoardTableModelTest, AStatusIsShownAsWordsColoursTooltipsAndSortKeys) {
    struct Case {
        const char* name;
        BoardStatus status;
        const char* state;
        QColor colour;
        const char* lastContact;
        const char* result;
        int stateRank; // offline first, then never checked, then online
    };
    const QColor green(0x2E, 0xA0, 0x43), red(0xD9, 0x3A, 0x2B), grey(0x8A, 0x8A, 0x8A);
    // The ages check the units: 3 * 60 seconds gives 3 minutes, 5 * 3600 gives 5 hours, 2 * 86400
    // gives 2 days, while 20 and 0 seconds both read "только что". Cases without an age expect an
    // empty contact text. The colour follows the link state and not the result, so a board that
    // was reached but did not reply stays green.
    const Case cases[] = {
        {"never", Status(7, BoardLinkState::Never), "не проверялось", grey, "", "", 1},
        {"done", Status(7, BoardLinkState::Online, OutcomeClass::Done, 20), "на связи", green,
         "только что", "готово", 2},
        {"refused", Status(7, BoardLinkState::Offline, OutcomeClass::Refused, 3 * 60), "нет связи",
         red, "3 мин назад", "отказ в соединении", 0},
        {"timeout", Status(7, BoardLinkState::Offline, OutcomeClass::ConnectTimeout, 5 * 3600),
         "нет связи", red, "5 ч назад", "нет ответа на соединение", 0},
        {"unreachable", Status(7, BoardLinkState::Offline, OutcomeClass::Unreachable, 2 * 86400),
         "нет связи", red, "2 дн. назад", "адрес недоступен", 0},
        {"write", Status(7, BoardLinkState::Online, OutcomeClass::WriteFailed, 0), "на связи",
         green, "только что", "ошибка передачи", 2},
        {"noReply", Status(7, BoardLinkState::Online, OutcomeClass::NoReply), "на связи", green, "",
         "табло не ответило", 2},
        {"brokeOff", Status(7, BoardLinkState::Online, OutcomeClass::ReplyBrokeOff), "на связи",
         green, "", "ответ оборвался", 2},
        {"tooLong", Status(7, BoardLinkState::Online, OutcomeClass::ReplyTooLong), "на связи",
         green, "", "ответ слишком длинный", 2},
        {"cancelled", Status(7, BoardLinkState::Never, OutcomeClass::Cancelled), "не проверялось",
         grey, "", "отменено", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call replaces the whole set of statuses, so nothing is left over from the case
        // before.
        model.SetStatuses({c.status});
        EXPECT_EQ(Text(0, BoardTableModel::State), QString::fromUtf8(c.state));
        EXPECT_EQ(Text(0, BoardTableModel::State, Qt::AccessibleTextRole),
                  QString::fromUtf8(c.state))
            << "the word, not only the colour, reaches a reader";
        EXPECT_EQ(
            model.data(model.index(0, BoardTableModel::State), Qt::DecorationRole).value<QColor>(),
            c.colour);
        EXPECT_EQ(Text(0, BoardTableModel::LastContact), QString::fromUtf8(c.lastContact));
        EXPECT_EQ(Text(0, BoardTableModel::LastContact, Qt::ToolTipRole).isEmpty(),
                  !c.status.lastContact.isValid())
            << "the exact time is in the tooltip";
        EXPECT_EQ(Text(0, BoardTableModel::Result), QString::fromUtf8(c.result));
        EXPECT_EQ(model.SortKey(0, BoardTableModel::State).toInt(), c.stateRank);
        // A board without contact has the key -1, which puts it before any real time of contact in
        // ascending order.
        EXPECT_EQ(model.SortKey(0, BoardTableModel::LastContact).toLongLong(),
                  c.status.lastContact.isValid() ? c.status.lastContact.toMSecsSinceEpoch() : -1);
        EXPECT_EQ(Text(1, BoardTableModel::State), QStringLiteral("не проверялось"))
            << "a board left out of the set is never checked";
    }
}

TEST_F(BoardTableModelTest, TheLastMessageShowsItsFirstLineWithItsTimeInTheTooltip) {
    // Board 2 is row 1 here, hence the row number in the checks below.
    BoardStatus s = Status(2, BoardLinkState::Online, OutcomeClass::Done, 60);
    s.lastMessageFirstLine = QStringLiteral("Добро пожаловать");
    s.lastMessageTime = QDateTime(QDate(2026, 12, 15), QTime(11, 59, 0), Qt::UTC);
    s.lastDetail = QStringLiteral("10.0.0.2:47009");
    model.SetStatuses({s});
    EXPECT_EQ(Text(1, BoardTableModel::LastMessage), QStringLiteral("Добро пожаловать"));
    EXPECT_EQ(Text(1, BoardTableModel::LastMessage, Qt::ToolTipRole),
              ExactTimeText(s.lastMessageTime));
    // Only the end of the tooltip is fixed: the detail comes last, whatever text precedes it.
    EXPECT_TRUE(Text(1, BoardTableModel::Result, Qt::ToolTipRole).endsWith(s.lastDetail));
}

TEST_F(BoardTableModelTest, ABatchOfOutcomesIsOneChangeAndUnknownBoardsAreLeftOut) {
    // The spy is created after the fixture has filled the model, so only changes made by this test
    // are counted.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.UpdateStatuses({Status(5, BoardLinkState::Offline, OutcomeClass::Refused, 1),
                          Status(7, BoardLinkState::Online, OutcomeClass::Done, 1),
                          Status(99, BoardLinkState::Online, OutcomeClass::Done, 1)});
    // ASSERT, because the next lines index the first signal and would read past the end if there
    // were none.
    ASSERT_EQ(changes.size(), 1);
    // Arguments 0 and 1 of dataChanged are its top left and bottom right cells. One signal covers
    // rows 0 to 2, including row 1, whose status was not in the batch; board 99 has no row and
    // widens nothing.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(Text(0, BoardTableModel::State), QStringLiteral("на связи"));
    EXPECT_EQ(Text(2, BoardTableModel::State), QStringLiteral("нет связи"));
    EXPECT_EQ(model.rowCount(), 3);
    // A single status that belongs to a row is announced by one signal of its own, making two.
    model.UpdateStatus(Status(2, BoardLinkState::Offline, OutcomeClass::Unreachable, 1));
    EXPECT_EQ(changes.size(), 2);
    // A batch holding only unknown boards must stay silent, so the count remains at two.
    model.UpdateStatuses({Status(99, BoardLinkState::Online)});
    EXPECT_EQ(changes.size(), 2) << "nothing of the table changed";
}

TEST_F(BoardTableModelTest, RowsFollowTheListAndKeepTheirStatuses) {
    // Board 5 is given a status first, so that the steps below can show it moving along with its
    // board from row to row.
    model.SetStatuses({Status(5, BoardLinkState::Online, OutcomeClass::Done, 1)});
    BoardFields fields = BoardFields::AddDefaults();
    fields.Name = QStringLiteral("Новое");
    fields.Mode = 2;
    fields.ComPort = QStringLiteral("ttyS3");
    model.AddBoard(list.AddBoard(fields));
    ASSERT_EQ(model.rowCount(), 4);
    // The new board is appended as the last row. Its number is 8, one above the highest number 7,
    // and not the lowest free number 1.
    EXPECT_EQ(model.NumberAt(3), 8);
    EXPECT_EQ(Text(3, BoardTableModel::Link), QStringLiteral("ttyS3"));

    // Only the model drops board 2; the list still has it. The rows are now 7, 5, 8, so board 5
    // moves from row 2 to row 1.
    model.RemoveBoard(2);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.RowOf(2), -1);
    EXPECT_EQ(model.RowOf(5), 1) << "rows after the removed one are found at their new place";
    EXPECT_EQ(Text(1, BoardTableModel::State), QStringLiteral("на связи"));

    Board* gate = list.Find(5);
    BoardFields renamed = gate->Fields();
    renamed.Name = QStringLiteral("Ворота");
    gate->Change(renamed);
    // The model is told of the change separately, after the board itself has been changed.
    model.ChangeBoard(*gate);
    EXPECT_EQ(Text(1, BoardTableModel::Name), QStringLiteral("Ворота"));
    // The search text is kept in lower case: the name "Ворота" is found as "ворота".
    EXPECT_TRUE(model.SearchTextAt(1).contains(QStringLiteral("ворота")));
    EXPECT_EQ(Text(1, BoardTableModel::State), QStringLiteral("на связи")) << "kept on a rename";

    // The list still holds board 2, so the reset brings its row back and board 5 moves again; its
    // row is therefore looked up and not written as 1.
    model.SetBoards(Boards());
    EXPECT_EQ(Text(model.RowOf(5), BoardTableModel::State), QStringLiteral("на связи"))
        << "kept across a reset";
}

// The journal is read off the UI thread at the start, and a pass may answer first: the journal's
// older word does not undo what the pass said, through a rename or a new list either.
TEST_F(BoardTableModelTest, TheJournalsLateAnswerLeavesLiveOutcomesAsThePassLeftThem) {
    model.UpdateStatus(Status(5, BoardLinkState::Offline, OutcomeClass::Refused, 1));
    Board* gate = list.Find(5);
    BoardFields renamed = gate->Fields();
    renamed.Name = QStringLiteral("Ворота");
    gate->Change(renamed);
    model.ChangeBoard(*gate);
    model.SetBoards(Boards());
    model.SetStatuses({Status(5, BoardLinkState::Online, OutcomeClass::Done, 30),
                       Status(2, BoardLinkState::Online, OutcomeClass::Done, 30)});
    EXPECT_EQ(Text(model.RowOf(5), BoardTableModel::State), QStringLiteral("нет связи"));
    EXPECT_EQ(Text(model.RowOf(2), BoardTableModel::State), QStringLiteral("на связи"))
        << "a board no pass has reached takes the journal's word";
    model.StatusesUnreadable(QStringLiteral("журнал повреждён"));
    EXPECT_EQ(Text(model.RowOf(5), BoardTableModel::State), QStringLiteral("нет связи"));
    EXPECT_EQ(Text(model.RowOf(2), BoardTableModel::State), QStringLiteral("не проверялось"));
}

TEST_F(BoardTableModelTest, UnreadableStatusesShowNeverCheckedAndSayWhyOnce) {
    // Starts from a known good status, so the check below proves that it is dropped and not merely
    // absent.
    model.SetStatuses({Status(7, BoardLinkState::Online, OutcomeClass::Done, 1)});
    QSignalSpy notes(&model, &BoardTableModel::StatusNoteChanged);
    model.StatusesUnreadable(QStringLiteral("журнал повреждён"));
    EXPECT_EQ(Text(0, BoardTableModel::State), QStringLiteral("не проверялось"));
    EXPECT_EQ(model.StatusNote(), QStringLiteral("журнал повреждён"));
    ASSERT_EQ(notes.size(), 1);
    // A readable set, even an empty one, clears the note, and clearing it is announced by a second
    // signal.
    model.SetStatuses({});
    EXPECT_TRUE(model.StatusNote().isEmpty());
    EXPECT_EQ(notes.size(), 2);
}

TEST(BoardTableTexts, RelativeTimesAndLinks) {
    // An invalid time, meaning no contact, gives an empty text.
    EXPECT_EQ(RelativeTimeText({}, kNow), QString());
    EXPECT_EQ(RelativeTimeText(kNow.addSecs(59), kNow), QStringLiteral("только что"))
        << "a clock a little ahead is no future";
    // Units are rounded down: 3599 seconds is 59 minutes and not yet an hour, 86399 seconds is 23
    // hours and not yet a day.
    EXPECT_EQ(RelativeTimeText(kNow.addSecs(-3599), kNow), QStringLiteral("59 мин назад"));
    EXPECT_EQ(RelativeTimeText(kNow.addSecs(-86399), kNow), QStringLiteral("23 ч назад"));
    // The mode alone picks the link: with the same arguments, mode 1 gives host and port, mode 2
    // gives the serial port and ignores both.
    EXPECT_EQ(BoardLinkText(1, QStringLiteral("h"), 80, QStringLiteral("ttyS0")),
              QStringLiteral("h:80"));
    EXPECT_EQ(BoardLinkText(2, QStringLiteral("h"), 80, QStringLiteral("ttyS0")),
              QStringLiteral("ttyS0"));
}

} // namespace
