#include "gateway/SiteStatusBook.h"

#include <QCryptographicHash>

#include "journal/PassJournal.h"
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
    const QString tagged = sent ? ToTaggedText(*sent) : QString();
    ApplyOutcome(e.status, result.outcome, result.detail, now, sent ? &tagged : nullptr);
    if (sent && result.outcome == OutcomeClass::Done)
        e.messageSha256 = QString::fromLatin1(
            QCryptographicHash::hash(tagged.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace ornivel
