#pragma once
// The state of each board of the site, as the gateway publishes it: seeded at the start from
// what the profile's journal answers, then kept live by the gateway's own results under the
// journal's rule (ApplyOutcome). One thread at a time.

#include <map>
#include <vector>

#include "gateway/BoardCommandRunner.h"
#include "journal/BoardStatus.h"

namespace ornivel {

class SiteStatusBook {
public:
    // The board's status; one that nothing is known of is Never.
    BoardStatus Of(int board) const;
    // The journal's statuses, taking the place of what the book holds of those boards.
    void Seed(const std::vector<BoardStatus>& statuses);
    // Records a finished request; `sent` is the message of a send, else null.
    void Record(const SiteBoardResult& result, const Message* sent,
                const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    std::map<int, BoardStatus> statuses_;
};

} // namespace ornivel
