// What the journal answers: entries as written, filtered and newest first; each board's state,
// last contact and last message.
#include "journal/JournalQueries.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "journal/JournalSamples.h"
#include "support/PrintQt.h"

namespace ornivel {
namespace {

using test::RawSqlite;
using test::SampleEntry;

// Entries with chosen times, outcomes and messages are inserted into a fresh journal, and the
// answers of ReadJournal and ReadBoardStatuses are compared with what those entries should yield.
// Times are built from hours of one UTC day through At, and SampleEntry fills in the remaining
// fields. In the filter tests the detail text labels each row, so an expected result is simply a
// list of labels in order. The order of writing often differs from the order of time, which shows
// which of the two a query follows.
const QDateTime kDay(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC);

// Hours may run past the day: At(24) adds 86400 seconds and is midnight of the next day, one
// minute after At(23, 59). In UTC no clock change shifts the result.
QDateTime At(int hour, int minute = 0) {
    return kDay.addSecs(hour * 3600 + minute * 60);
}

class JournalQueriesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the journal is closed before the folder is removed, members being
    // destroyed in reverse order.
    JournalDatabase db{dir.filePath(QStringLiteral("journal.sqlite")), {}};
};

TEST_F(JournalQueriesTest, AnEntryComesBackWithEveryField) {
    JournalEntry e = SampleEntry(217, At(10), OutcomeClass::WriteFailed, JournalRequest::Send,
                                 QStringLiteral("abc"), QStringLiteral("the link stalled"));
    // The three numbers differ from one another, so two columns swapped in writing or reading
    // would show.
    e.elapsedMs = 1234;
    e.bytesSent = 17;
    e.bytesReceived = 5;
    e.passId = QStringLiteral("pass-1");
    e.commandId = QStringLiteral("cmd-9");
    // Replaces the time given above: 13:00:00.250 at three hours east of UTC must come back as
    // 10:00:00.250 in UTC, with its milliseconds kept.
    e.time = QDateTime(QDate(2026, 12, 14), QTime(13, 0, 0, 250), QTimeZone(3 * 3600));
    // An entry without a user has the name filled in by the journal. USER is set before the
    // insert, so a name taken from the environment would come back as "someone-else".
    JournalEntry anonymous = SampleEntry(1, At(11));
    anonymous.user.clear();
    qputenv("USER", "someone-else");
    db.Insert(std::vector{e, anonymous});

    const std::vector<JournalRecord> records = ReadJournal(db, {});
    ASSERT_EQ(records.size(), 2U);
    // Records come newest first, so the entry of 10:00 is at index 1 and the anonymous one of
    // 11:00 at index 0.
    const JournalRecord& r = records[1];
    EXPECT_EQ(r.entry.time, QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(r.entry.time.timeSpec(), Qt::UTC);
    EXPECT_EQ(r.entry.user, "operator");
    EXPECT_EQ(r.entry.program, "ornivel-cli");
    EXPECT_EQ(r.entry.board, 217);
    EXPECT_EQ(r.entry.boardName, "Board 217");
    EXPECT_EQ(r.entry.link, "tcp:10.0.0.217:5000");
    EXPECT_EQ(r.entry.request, JournalRequest::Send);
    EXPECT_EQ(r.entry.message, "abc");
    // The published SHA-256 test value for the three bytes "abc", so the hash is checked against
    // the standard and not against the journal's own code.
    EXPECT_EQ(r.messageSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(r.entry.outcome, OutcomeClass::WriteFailed);
    EXPECT_EQ(r.entry.detail, "the link stalled");
    EXPECT_EQ(r.entry.elapsedMs, 1234);
    EXPECT_EQ(r.entry.bytesSent, 17);
    EXPECT_EQ(r.entry.bytesReceived, 5);
    EXPECT_EQ(r.entry.passId, "pass-1");
    EXPECT_EQ(r.entry.commandId, "cmd-9");
    // Who: the system's user, whatever the environment says.
    EXPECT_FALSE(records[0].entry.user.isEmpty());
    EXPECT_NE(records[0].entry.user, "someone-else");
    EXPECT_EQ(records[0].entry.user, SystemUserName());
    EXPECT_TRUE(records[0].messageSha256.isEmpty());
}

// A board or limit without a value and an invalid QDateTime each leave that condition out, so
// Filter({}, At(10)) asks for all boards from 10:00 on.
JournalFilter Filter(std::optional<int> board, const QDateTime& since = {},
                     const QDateTime& until = {}, std::optional<qint64> limit = {}) {
    JournalFilter f;
    f.board = board;
    f.since = since;
    f.until = until;
    f.limit = limit;
    return f;
}

TEST_F(JournalQueriesTest, OnlyASendKeepsItsMessage) {
    const QString secret = QStringLiteral("name=ZEVR_Str password=80597");
    std::vector<JournalEntry> entries;
    // Runs through the whole table of request kinds, so a kind added there is covered without a
    // change here. The kind's name becomes the detail, which labels a failure.
    for (const auto& [request, name] : kJournalRequestNames)
        entries.push_back(SampleEntry(1, At(1), OutcomeClass::Done, request, secret, name));
    db.Insert(entries);
    for (const JournalRecord& r : ReadJournal(db, {})) {
        SCOPED_TRACE(r.entry.detail.toStdString());
        const bool send = r.entry.request == JournalRequest::Send;
        EXPECT_EQ(r.entry.message, send ? secret : QString());
        // The hash follows the message: a send has both, and any other request has neither.
        EXPECT_EQ(r.messageSha256.isEmpty(), !send);
    }
    RawSqlite raw(db.Path());
    // Looks into the table itself, since a message that was stored but left out by ReadJournal
    // would pass the checks above. The one row allowed is the send's.
    EXPECT_EQ(raw.Integer("SELECT count(*) FROM requests WHERE message LIKE '%80597%'"), 1);
}

struct FilterCase {
    const char* what;
    JournalFilter filter;
    std::vector<QString> details; // expected, in the order returned
};

TEST_F(JournalQueriesTest, FiltersTakeTheirSpanNewestFirst) {
    // Written out of time order, as two programs do; "b2" and "b3" share a time.
    const std::vector<JournalEntry> entries{
        SampleEntry(7, At(9), OutcomeClass::Done, JournalRequest::Send, {}, "a9"),
        SampleEntry(8, At(10), OutcomeClass::Done, JournalRequest::Send, {}, "b10"),
        SampleEntry(7, At(8), OutcomeClass::Done, JournalRequest::Send, {}, "a8"),
        SampleEntry(7, At(12), OutcomeClass::Done, JournalRequest::Send, {}, "b2"),
        SampleEntry(7, At(12), OutcomeClass::Done, JournalRequest::Send, {}, "b3"),
        SampleEntry(8, At(23, 59), OutcomeClass::Done, JournalRequest::Send, {}, "late"),
        SampleEntry(8, At(24), OutcomeClass::Done, JournalRequest::Send, {}, "next day"),
    };
    db.Insert(entries);
    // Since is inclusive and until exclusive, so one day from kDay to kDay.addDays(1) includes
    // "late" at 23:59 but not "next day" at 24:00. Of two entries with the same time the one
    // written later comes first, hence "b3" before "b2". The limit counts from the newest end
    // after the other conditions, so board 7 with a limit of 1 gives "b3". A since later than
    // until is no error and gives nothing.
    const FilterCase cases[] = {
        {"everything", {}, {"next day", "late", "b3", "b2", "b10", "a9", "a8"}},
        {"one board", Filter(7), {"b3", "b2", "a9", "a8"}},
        {"a board without entries", Filter(9), {}},
        {"since, inclusive", Filter({}, At(10)), {"next day", "late", "b3", "b2", "b10"}},
        {"until, exclusive", Filter({}, {}, At(12)), {"b10", "a9", "a8"}},
        {"one day", Filter({}, kDay, kDay.addDays(1)), {"late", "b3", "b2", "b10", "a9", "a8"}},
        {"a board and a span", Filter(8, At(9), At(24)), {"late", "b10"}},
        {"the newest two", Filter({}, {}, {}, 2), {"next day", "late"}},
        {"a board's newest", Filter(7, {}, {}, 1), {"b3"}},
        {"an empty span", Filter({}, At(13), At(12)), {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QString> details;
        for (const JournalRecord& r : ReadJournal(db, c.filter))
            details.push_back(r.entry.detail);
        EXPECT_EQ(details, c.details);
    }
}

// One entry of the board under test; the hour goes through At, and the message stays empty unless
// the case is about it.
struct Step {
    int hour;
    OutcomeClass outcome;
    JournalRequest request = JournalRequest::Send;
    QString message = {};
};

// A field without a value expects the matching status field to be unset: an invalid QDateTime for
// the hours, no outcome for lastOutcome. The hours are kept apart because contact, last request
// and last message can come from three different entries.
struct StatusCase {
    const char* what;
    std::vector<Step> steps; // board 5's entries, in the order written
    BoardLinkState state;
    std::optional<int> contactHour;
    std::optional<OutcomeClass> lastOutcome;
    std::optional<int> lastRequestHour;
    QString messageLine;
    std::optional<int> messageHour;
};

TEST_F(JournalQueriesTest, ABoardsStatusFollowsItsLatestEntries) {
    using O = OutcomeClass;
    using R = JournalRequest;
    // The state comes from the newest entry that was not cancelled, and is Never without one.
    // Contact is the newest entry whose link was made, so WriteFailed counts as Done does, while
    // Unreachable and Refused do not. The last outcome and request time come from the newest entry
    // of any outcome, cancelled ones included. The message is the first line of the newest send
    // that was Done. In "then unreachable" this gives Offline, contact at 9, a last request at 10,
    // and still the message "Open" from 9.
    const StatusCase cases[] = {
        {"no entry", {}, BoardLinkState::Never, {}, {}, {}, {}, {}},
        {"a message taken",
         {{9, O::Done, R::Send, "Open <V1>9-18\nsecond line"}},
         BoardLinkState::Online,
         9,
         O::Done,
         9,
         "Open <V1>9-18",
         9},
        {"then unreachable",
         {{9, O::Done, R::Send, "Open"}, {10, O::Unreachable, R::Send, "Closed"}},
         BoardLinkState::Offline,
         9,
         O::Unreachable,
         10,
         "Open",
         9},
        {"a failed send after the link was made is still contact",
         {{9, O::ConnectTimeout, R::Time}, {10, O::WriteFailed, R::Send, "Lost"}},
         BoardLinkState::Online,
         10,
         O::WriteFailed,
         10,
         "",
         {}},
        {"a cancelled request tells nothing of the state",
         {{9, O::Refused, R::Brightness}, {10, O::Cancelled, R::Send, "Later"}},
         BoardLinkState::Offline,
         {},
         O::Cancelled,
         10,
         "",
         {}},
        {"cancelled after a read-back: the read-back tells",
         {{9, O::Done, R::Read}, {10, O::Cancelled, R::Send, "Later"}},
         BoardLinkState::Online,
         9,
         O::Cancelled,
         10,
         "",
         {}},
        {"only cancelled requests",
         {{9, O::Cancelled, R::Send, "x"}},
         BoardLinkState::Never,
         {},
         O::Cancelled,
         9,
         "",
         {}},
        {"written late, but older: the newest time counts",
         {{11, O::Done, R::Read}, {8, O::Unreachable, R::Send, "Old"}},
         BoardLinkState::Online,
         11,
         O::Done,
         11,
         "",
         {}},
        {"a read-back is contact but no message sent",
         {{9, O::Done, R::Send, "Sent"}, {10, O::Done, R::Read}},
         BoardLinkState::Online,
         10,
         O::Done,
         10,
         "Sent",
         9},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, since all cases write to board 5 and rows left from an earlier
        // one would change its status.
        QTemporaryDir own;
        JournalDatabase journal(own.filePath(QStringLiteral("journal.sqlite")), {});
        std::vector<JournalEntry> entries;
        for (const Step& s : c.steps)
            entries.push_back(SampleEntry(5, At(s.hour), s.outcome, s.request, s.message));
        // Another board's later entries must not leak into board 5's status.
        entries.push_back(SampleEntry(6, At(23), O::Done, R::Send, "board six"));
        journal.Insert(entries);
        const int boards[] = {5};
        const std::vector<BoardStatus> statuses = ReadBoardStatuses(journal, boards);
        ASSERT_EQ(statuses.size(), 1U);
        const BoardStatus& s = statuses[0];
        EXPECT_EQ(s.board, 5);
        EXPECT_EQ(s.state, c.state);
        // Two invalid QDateTime values compare equal, so this also checks that no contact is
        // reported where none is expected.
        EXPECT_EQ(s.lastContact, c.contactHour ? At(*c.contactHour) : QDateTime());
        EXPECT_EQ(s.lastOutcome, c.lastOutcome);
        EXPECT_EQ(s.lastRequestTime, c.lastRequestHour ? At(*c.lastRequestHour) : QDateTime());
        EXPECT_EQ(s.lastMessageFirstLine, c.messageLine);
        EXPECT_EQ(s.lastMessageTime, c.messageHour ? At(*c.messageHour) : QDateTime());
    }
}

TEST_F(JournalQueriesTest, StatusesComeInTheOrderAsked) {
    db.Insert(std::vector{SampleEntry(3, At(1)), SampleEntry(1, At(2), OutcomeClass::Refused)});
    // The order asked is not that of the board numbers, and board 2 has no entry. It still gets
    // its place with the state Never, so a caller may match results to boards by position.
    const int boards[] = {3, 2, 1};
    const std::vector<BoardStatus> statuses = ReadBoardStatuses(db, boards);
    ASSERT_EQ(statuses.size(), 3U);
    EXPECT_EQ(statuses[0].board, 3);
    EXPECT_EQ(statuses[0].state, BoardLinkState::Online);
    EXPECT_EQ(statuses[1].board, 2);
    EXPECT_EQ(statuses[1].state, BoardLinkState::Never);
    EXPECT_EQ(statuses[2].board, 1);
    EXPECT_EQ(statuses[2].state, BoardLinkState::Offline);
}

} // namespace
} // namespace ornivel
