#pragma once
// What the journal answers: the entries of a board or a time span, newest first, and each
// board's state (online, offline, never) with its last contact and last message. Both read
// through the indexes on (board, time), so that a board's entries and its latest state cost
// a few index steps however long the journal is. Throws JournalError. The database's thread.

#include <QDateTime>
#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "journal/BoardStatus.h"
#include "journal/JournalDatabase.h"
#include "journal/JournalEntry.h"

namespace ornivel {

struct JournalFilter {
    std::optional<int> board;
    QDateTime since;             // entries that began at or after it; invalid: no lower bound
    QDateTime until;             // entries that began before it; invalid: no upper bound
    std::optional<qint64> limit; // at most this many, the newest
};

struct JournalRecord {
    qint64 id = 0; // the entry's place in the journal: a later entry has a larger one
    JournalEntry entry;
    QString messageSha256; // of entry.message (MessageSha256), as stored
};

// Newest first (by the time each request began; in the order written for equal times).
std::vector<JournalRecord> ReadJournal(JournalDatabase& db, const JournalFilter& filter);

// The status of each board asked for, in the order asked; a board without entries is `Never`.
std::vector<BoardStatus> ReadBoardStatuses(JournalDatabase& db, std::span<const int> boards);

// The first line of a message's tagged text (a line break is a paragraph break).
QString FirstLine(const QString& taggedText);

} // namespace ornivel
