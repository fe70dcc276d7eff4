// The operator's status lines: a board named as the tabs name it, and the summary that ends a
// pass over several boards.

#include "link/DispatchHost.h"

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

using enum BoardOutcome;
using enum Request;

// Takes the fields in an order handy for the tables below and puts them in the order of
// DispatchProgress. Left to the defaults, the board is the only one of a message send: place 1 of
// 1.
DispatchProgress Board(int number, const char* name, BoardOutcome outcome, int index = 1,
                       int count = 1, Request request = SendData) {
    return {request, index, count, number, QString::fromUtf8(name), outcome};
}

// The place, as in "(2 из 3)", is shown only when the request goes to more than one board.
TEST(DispatchText, ProgressNamesTheBoardOrFallsBackToItsNumber) {
    struct Case {
        DispatchProgress progress;
        const char* text;
    };
    // A name of spaces alone counts as no name, so the third case shows the number 3.
    const Case cases[] = {
        {Board(3, "Склад", NotReached, 2, 3), "Табло «Склад» (2 из 3): нет связи"},
        {Board(3, "", NotReached, 2, 3), "Табло 3 (2 из 3): нет связи"},
        {Board(3, "  ", Serving), "Табло 3: отправка сообщения…"},
        {Board(4, "Цех", Done, 1, 1, GetData), "Табло «Цех»: чтение сообщения: готово"},
        {Board(4, "Цех", ReplyTooLong, 1, 1, GetData),
         "Табло «Цех»: ответ табло слишком длинный, получена часть сообщения"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DispatchProgressText(c.progress), QString::fromUtf8(c.text));
}

// Failures are grouped by outcome, and the groups follow the place of their first board in the
// list, not the order in which boards finished.
TEST(DispatchText, SummaryCountsTheBoardsServedAndNamesEachThatFailed) {
    struct Case {
        const char* name;
        std::vector<DispatchProgress> boards;
        const char* text;
    };
    // In FinishedOutOfOrderNamedInListOrder the boards arrive with places 3, 1, 2. By place, board
    // 2's write failure comes before the unreachable third board, so its group is named first. The
    // cases that leave every place at 1 expect boards with equal places to keep the order given.
    const Case cases[] = {
        {"AllDone", {Board(1, "Вход", Done), Board(2, "Склад", Done)}, "Отправлено 2 из 2"},
        {"OneNotReached",
         {Board(1, "Вход", Done), Board(2, "Склад", NotReached), Board(3, "Цех", Done)},
         "Отправлено 2 из 3; нет связи: Склад"},
        {"FinishedOutOfOrderNamedInListOrder",
         {Board(3, "Цех", NotReached, 3, 3), Board(1, "Вход", Done, 1, 3),
          Board(2, "", WriteFailed, 2, 3)},
         "Отправлено 1 из 3; ошибка связи при передаче: табло 2; нет связи: Цех"},
        {"FailuresGroupedInTheOrderOfTheList",
         {Board(1, "Вход", WriteFailed), Board(2, "Склад", NotReached), Board(3, "", WriteFailed),
          Board(4, "Цех", NotReached)},
         "Отправлено 0 из 4; ошибка связи при передаче: Вход, табло 3; нет связи: Склад, Цех"},
        {"TheLastBoardFailing",
         {Board(1, "Вход", Done), Board(2, "Склад", Done), Board(3, "Цех", WriteFailed)},
         "Отправлено 2 из 3; ошибка связи при передаче: Цех"},
        {"Time",
         {Board(1, "Вход", Done, 1, 2, SendTime), Board(2, "Склад", NotReached, 2, 2, SendTime)},
         "Время отправлено 1 из 2; нет связи: Склад"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassSummaryText(c.boards), QString::fromUtf8(c.text)) << c.name;
}

} // namespace
