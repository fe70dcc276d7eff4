/*
 * Keeps the latest status per board in a map, filled by Seed and updated by Record; it takes no
 * lock, so callers must serialise access.
 */
#include "gateway/SiteStatusBook.h"

#include "journal/PassJournal.h"
#include "messages/TaggedText.h"

namespace ornivel {

// An unknown board gets a default status with its number, without being added.
BoardStatus SiteStatusBook::Of(int board) const {
    const auto found = statuses_.find(board);
    if (found != statuses_.end())
        return found->second;
    BoardStatus s;
    s.board = board;
    return s;
}

void SiteStatusBook::Seed(const std::vector<BoardStatus>& statuses) {
    for (const BoardStatus& s : statuses)
        statuses_[s.board] = s;
}

void SiteStatusBook::Record(const SiteBoardResult& result, const Message* sent,
                            const QDateTime& now) {
    BoardStatus& s = statuses_[result.board];
    // A board's first result creates its entry, which needs its number set.
    s.board = result.board;
    const QString tagged = sent ? ToTaggedText(*sent) : QString();
    ApplyOutcome(s, result.outcome, result.detail, now, sent ? &tagged : nullptr);
}

} // namespace ornivel
