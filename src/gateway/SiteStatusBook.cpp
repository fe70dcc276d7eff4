#include "gateway/SiteStatusBook.h"

#include <QCryptographicHash>

#include "messages/TaggedText.h"

namespace ornivel {

SiteStatusBook::Entry SiteStatusBook::Of(int board) const {
    const auto found = entries_.find(board);
    if (found != entries_.end())
        return found->second;
    Entry e;
    e.status.board = board;
    return e;
}

void SiteStatusBook::Record(const SiteBoardResult& result, const Message* sent,
                            const QDateTime& now) {
    Entry& e = entries_[result.board];
    e.status.board = result.board;
    e.status.lastOutcome = result.outcome;
    e.status.lastDetail = result.detail;
    e.status.lastRequestTime = now;
    if (const std::optional<bool> reached = ReachedBoard(result.outcome)) {
        e.status.state = *reached ? BoardLinkState::Online : BoardLinkState::Offline;
        if (*reached)
            e.status.lastContact = now;
    }
    if (sent && result.outcome == OutcomeClass::Done) {
        const QString tagged = ToTaggedText(*sent);
        e.status.lastMessageFirstLine = tagged.section(u'\n', 0, 0);
        e.status.lastMessageTime = now;
        e.messageSha256 = QString::fromLatin1(
            QCryptographicHash::hash(tagged.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
}

} // namespace ornivel
