// What the board table shows of its rows: the search over number, name and link, the state
// filter, the boards a pass failed on, and the order of every column.

#include "app/BoardTableFilter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/BoardTableModel.h"
#include "registry/BoardList.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"

using namespace ornivel;

namespace {

// Boards 1 "Парк" (10.0.0.1, online), 12 "Вокзал" (ttyUSB0, offline), 217 "Школа" (10.0.2.17,
// never checked), 21 "Рынок" (rynok.local, online, its last request failed).
class BoardTableFilterTest : public ::testing::Test {
protected:
    // Builds the boards through a real settings file, which must be written before LoadBoards
    // reads it. The model is then given plain pointers, while the list keeps the boards.
    BoardTableFilterTest() {
        QByteArray ini;
        // Names are given as Windows-1251 bytes, and each link text ends with CR LF so that the
        // next section starts on a line of its own.
        const auto add = [&](int n, const char* cp1251Name, const char* link) {
            ini += "[TBL" + QByteArray::number(n) + "]\r\nName=" + cp1251Name + "\r\n" + link;
        };
        add(1, "\xCF\xE0\xF0\xEA", "Mode=1\r\nIPAdress=10.0.0.1\r\n");
        add(12, "\xC2\xEE\xEA\xE7\xE0\xEB", "Mode=2\r\nComPort=ttyUSB0\r\n");
        // 217 comes before 21 in the file, so number order differs from file order and a missing
        // sort shows up.
        add(217, "\xD8\xEA\xEE\xEB\xE0", "Mode=1\r\nIPAdress=10.0.2.17\r\n");
        add(21, "\xD0\xFB\xED\xEE\xEA", "Mode=1\r\nIPAdress=rynok.local\r\n");
        // EXPECT and not ASSERT: the fatal gtest macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(test::WriteFileBytes(dir.filePath("ornivel.ini"), ini));
        list.LoadBoards();
        std::vector<const Board*> boards;
        for (const auto& b : list.Boards())
            boards.push_back(b.get());
        model.SetBoards(boards);
        // Board 217 is left out on purpose; it stands for a board without any status.
        model.SetStatuses({State(1, BoardLinkState::Online, OutcomeClass::Done, 30),
                           State(12, BoardLinkState::Offline, OutcomeClass::ConnectTimeout, 10),
                           State(21, BoardLinkState::Online, OutcomeClass::NoReply, 20)});
    }

    static BoardStatus State(int n, BoardLinkState state, OutcomeClass outcome, int minutesAgo) {
        BoardStatus s;
        s.board = n;
        s.state = state;
        s.lastOutcome = outcome;
        // Counts back from 12:00 UTC: 30 minutes ago gives 11:30.
        s.lastContact =
            QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).addSecs(-60 * minutesAgo);
        return s;
    }

    // The board numbers the filter shows, top to bottom.
    std::vector<int> Shown() const {
        // Reads the filter's own rows, after filtering and sorting, and takes the number from
        // column 0.
        std::vector<int> out;
        for (int row = 0; row < filter.rowCount(); ++row)
            out.push_back(filter.index(row, 0).data().toInt());
        return out;
    }

    // The order of these members matters: the list needs the folder's path, and the filter needs
    // the model. Destruction runs backwards, so the filter goes before the model, and the model
    // before the boards it points to.
    QTemporaryDir dir;
    BoardList list{ProfileFile(dir.filePath("ornivel.ini"))};
    BoardTableModel model;
    BoardTableFilter filter{model};
};

TEST_F(BoardTableFilterTest, TheSearchFindsNumbersNamesAndLinksWhateverTheCase) {
    filter.sort(BoardTableModel::Number);
    // "21" also finds 217, since a part of the number is enough; "  парк " finds board 1 although
    // it has spaces around it; "10.0." finds two boards by their links.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"", {1, 12, 21, 217}}, {"217", {217}},     {"21", {21, 217}},   {"вокзал", {12}},
        {"ВОКЗАЛ", {12}},       {"  парк ", {1}},   {"10.0.", {1, 217}}, {"ttyusb", {12}},
        {"rynok.local", {21}},  {"нет такого", {}},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        filter.SetSearchText(QString::fromUtf8(text));
        EXPECT_EQ(Shown(), shown);
    }
}

TEST_F(BoardTableFilterTest, TheStateFilterAndTheSearchTogether) {
    using F = BoardTableFilter::StateFilter;
    filter.sort(BoardTableModel::Number);
    // Failed goes by the last outcome and not by the link state: board 21 is online but gave no
    // reply, so it is listed under both Online and Failed. Board 217 has no outcome and does not
    // count as failed. Offline with "парк" is empty because board 1 is online and both conditions
    // must hold.
    const std::tuple<F, const char*, std::vector<int>> cases[] = {
        {F::Any, "", {1, 12, 21, 217}}, {F::Online, "", {1, 21}},  {F::Offline, "", {12}},
        {F::Never, "", {217}},          {F::Failed, "", {12, 21}}, {F::Online, "рын", {21}},
        {F::Offline, "парк", {}},
    };
    for (const auto& [state, text, shown] : cases) {
        SCOPED_TRACE(testing::Message() << int(state) << " " << text);
        // Both settings are replaced in each round, so no case depends on the one before.
        filter.SetStateFilter(state);
        filter.SetSearchText(QString::fromUtf8(text));
        EXPECT_EQ(Shown(), shown);
    }
}

TEST_F(BoardTableFilterTest, OnlyTheBoardsAPassFailedOn) {
    filter.sort(BoardTableModel::Number);
    // The set is given as 217, 12 but shown in sort order; 404 matches no board and adds no row.
    filter.SetOnlyBoards(std::vector<int>{217, 12, 404});
    EXPECT_EQ(Shown(), (std::vector<int>{12, 217}));
    // The search narrows the chosen set further: of 12 and 217 only 217 is "Школа".
    filter.SetSearchText(QStringLiteral("школа"));
    EXPECT_EQ(Shown(), (std::vector<int>{217}));
    // nullopt lifts the restriction; the search text is separate and has to be cleared too.
    filter.SetOnlyBoards(std::nullopt);
    filter.SetSearchText({});
    EXPECT_EQ(Shown(), (std::vector<int>{1, 12, 21, 217}));
}

TEST_F(BoardTableFilterTest, EveryColumnSortsByItsKeyAndTiesKeepNumberOrder) {
    const std::pair<int, std::vector<int>> cases[] = {
        {BoardTableModel::Number, {1, 12, 21, 217}},
        {BoardTableModel::Name, {12, 1, 21, 217}}, // Вокзал, Парк, Рынок, Школа
        {BoardTableModel::Link, {1, 217, 21, 12}}, // 10.0.0.1, 10.0.2.17, rynok, tty
        {BoardTableModel::State, {12, 217, 1, 21}},       // offline, never, online (tie: number)
        {BoardTableModel::LastContact, {217, 1, 21, 12}}, // never, 30, 20, 10 minutes ago
        {BoardTableModel::Result, {217, 1, 12, 21}},      // none, done, timeout, no reply
        {BoardTableModel::LastMessage, {1, 12, 21, 217}}, // none sent: number order
    };
    for (const auto& [column, order] : cases) {
        SCOPED_TRACE(column);
        filter.sort(column, Qt::AscendingOrder);
        EXPECT_EQ(Shown(), order);
        filter.sort(column, Qt::DescendingOrder);
        // Descending is the exact mirror, ties included: State gives 21, 1, 217, 12, so the tied
        // boards 1 and 21 swap as well.
        EXPECT_EQ(Shown(), std::vector<int>(order.rbegin(), order.rend()));
    }
}

TEST_F(BoardTableFilterTest, RowsBecomeBoardNumbersEachOnce) {
    filter.sort(BoardTableModel::Name);
    // By name the rows are 12, 1, 21, 217. The first two indexes are two cells of row 0, so board
    // 12 is returned once; the third is row 2, board 21.
    const QModelIndexList rows = {filter.index(0, 0), filter.index(0, 3), filter.index(2, 1)};
    EXPECT_EQ(filter.NumbersOf(rows), (std::vector<int>{12, 21}));
    EXPECT_EQ(filter.RowOfBoard(21).row(), 2);
    filter.SetSearchText(QStringLiteral("парк"));
    EXPECT_FALSE(filter.RowOfBoard(21).isValid()) << "filtered out";
    EXPECT_FALSE(filter.RowOfBoard(404).isValid());
}

} // namespace
