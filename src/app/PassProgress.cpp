/*
 * Turns per-board reports into the counts of one pass and a text about the time left. Board has to
 * see a Serving report with index 1 first, since that one starts the pass; results that come while
 * no pass is active are dropped. TimeLeft and Text only read the counts, against the clock reading
 * their caller hands in.
 */
#include "app/PassProgress.h"

namespace ornivel {

void PassProgress::Board(const DispatchProgress& progress, Clock::time_point now) {
    if (progress.outcome == BoardOutcome::Serving) {
        if (progress.index == 1) {
            *this = PassProgress();
            active_ = true;
            request_ = progress.request;
            count_ = progress.count;
            started_ = now;
        }
        return;
    }
    if (!active_)
        return;
    if (progress.outcome == BoardOutcome::Done)
        ++done_;
    else
        failed_.push_back(progress.boardNumber);
}

std::optional<std::chrono::seconds> PassProgress::TimeLeft(Clock::time_point now) const {
    const int served = done_ + Failed();
    if (served == 0)
        return std::nullopt;
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(now - started_);
    // Multiplying before dividing keeps the fraction: 10 s for 4 boards with 6 left gives 60 / 4 =
    // 15 s, where 10 / 4 first would give 12.
    return spent * Remaining() / served;
}

QString PassProgress::Text(Clock::time_point now) const {
    QString text = QStringLiteral("Готово %1, не удалось %2, осталось %3")
                       .arg(done_)
                       .arg(Failed())
                       .arg(Remaining());
    if (const std::optional<std::chrono::seconds> left = TimeLeft(now); left && Remaining() > 0)
        text += QStringLiteral(", ещё ") + TimeLeftText(*left);
    return text;
}

QString TimeLeftText(std::chrono::seconds left) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(left).count();
    if (minutes < 1)
        return QStringLiteral("меньше минуты");
    if (minutes < 60)
        return QStringLiteral("около %1 мин").arg(minutes);
    return QStringLiteral("около %1 ч %2 мин").arg(minutes / 60).arg(minutes % 60);
}

} // namespace ornivel
