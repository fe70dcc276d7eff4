// A pass over several boards as the operator watches it: the counts, the time left, the boards
// it failed on, and a new pass that starts afresh.

#include "app/PassProgress.h"

#include <gtest/gtest.h>

#include "support/PrintQt.h"

using namespace ornivel;
using namespace std::chrono_literals;

namespace {

// One report of a pass, with index counted from 1 up to count. Fields not set here keep their
// defaults. The request defaults to SendBright, so just a pass of another kind has to name it.
DispatchProgress Step(int index, int count, int board, BoardOutcome outcome,
                      Request request = Request::SendBright) {
    DispatchProgress p;
    p.request = request;
    p.index = index;
    p.count = count;
    p.boardNumber = board;
    p.outcome = outcome;
    return p;
}

TEST(PassProgress, CountsDoneFailedAndLeftAndGuessesTheTimeLeft) {
    const PassProgress::Clock::time_point t0{};
    PassProgress pass;
    EXPECT_FALSE(pass.Active());
    pass.Board(Step(1, 4, 6, BoardOutcome::Serving), t0);
    EXPECT_TRUE(pass.Active());
    EXPECT_EQ(pass.TimeLeft(t0), std::nullopt) << "no pace before the first board is served";
    EXPECT_EQ(pass.Text(t0), QStringLiteral("Готово 0, не удалось 0, осталось 4"));
    // The same board reports twice, first as Serving and then with its outcome. The outcome alone
    // moves the counts, or board 6 would be counted twice.
    pass.Board(Step(1, 4, 6, BoardOutcome::NotReached), t0 + 10s);
    pass.Board(Step(2, 4, 9, BoardOutcome::Serving), t0 + 10s);
    pass.Board(Step(2, 4, 9, BoardOutcome::Done), t0 + 20s);
    EXPECT_EQ(pass.Done(), 1);
    EXPECT_EQ(pass.Failed(), 1);
    EXPECT_EQ(pass.Remaining(), 2);
    // Failed boards set the pace too: two boards ended in 20 s, which is 10 s each, so the two
    // left need another 20 s.
    EXPECT_EQ(pass.TimeLeft(t0 + 20s), 20s);
    EXPECT_EQ(pass.Text(t0 + 20s),
              QStringLiteral("Готово 1, не удалось 1, осталось 2, ещё меньше минуты"));
    // Boards 12 and 14 come with no Serving report before them; an outcome is enough to count
    // them.
    pass.Board(Step(3, 4, 12, BoardOutcome::WriteFailed), t0 + 30s);
    pass.Board(Step(4, 4, 14, BoardOutcome::Done), t0 + 40s);
    EXPECT_EQ(pass.FailedBoards(), (std::vector<int>{6, 12}));
    // With no board left, the text drops its time part.
    EXPECT_EQ(pass.Text(t0 + 40s), QStringLiteral("Готово 2, не удалось 2, осталось 0"));
    EXPECT_EQ(pass.Of(), Request::SendBright);
    pass.End();
    EXPECT_FALSE(pass.Active());
    EXPECT_EQ(pass.FailedBoards(), (std::vector<int>{6, 12})) << "kept for the summary";

    pass.Board(Step(3, 4, 12, BoardOutcome::NotReached), t0 + 50s);
    EXPECT_EQ(pass.Failed(), 2) << "a board of no pass under way is not counted";
    pass.Board(Step(1, 2, 3, BoardOutcome::Serving, Request::SendTime), t0 + 60s);
    EXPECT_EQ(pass.Count(), 2);
    EXPECT_TRUE(pass.FailedBoards().empty()) << "a new pass starts afresh";
    EXPECT_EQ(pass.Of(), Request::SendTime);
}

TEST(PassProgress, TimeLeftIsSaidInMinutesAndHours) {
    EXPECT_EQ(TimeLeftText(59s), QStringLiteral("меньше минуты"));
    EXPECT_EQ(TimeLeftText(60s), QStringLiteral("около 1 мин"));
    // Minutes are cut down, not rounded: 3599 s is 59 min 59 s and stays at 59. From an hour up
    // they are split, 3900 s being 65 minutes.
    EXPECT_EQ(TimeLeftText(3599s), QStringLiteral("около 59 мин"));
    EXPECT_EQ(TimeLeftText(3900s), QStringLiteral("около 1 ч 5 мин"));
}

} // namespace
