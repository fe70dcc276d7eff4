#pragma once
// The state of each board of the site as the gateway's own results leave it, kept in memory:
// what the retained state topics publish until the journal answers for the boards. Small on
// purpose, so that the journal's status query can take its place. One thread at a time.

#include <QByteArray>
#include <QString>

#include <map>

#include "gateway/BoardCommandRunner.h"
#include "journal/BoardStatus.h"

namespace ornivel {

class SiteStatusBook {
public:
    struct Entry {
        BoardStatus status;
        QString messageSha256; // of the last message sent, as tagged text in UTF-8; empty: none
    };

    // The board's entry; one that nothing was recorded for is Never.
    Entry Of(int board) const;
    // Records a finished request; `sent` is the message of a send, else null.
    void Record(const SiteBoardResult& result, const Message* sent,
                const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    std::map<int, Entry> entries_;
};

} // namespace ornivel
