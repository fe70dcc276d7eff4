/*
 * Answers questions about the journal from its requests table. One path builds a filtered SELECT
 * and turns its rows, newest first, into records. The other finds each board's link state and last
 * message through up to four prepared one-row lookups, reusing the newest entry wherever it
 * already holds the answer. Both read columns by position, so a SELECT list and the code that
 * reads it must change together.
 */
#include "journal/JournalQueries.h"

#include "journal/SqliteStatement.h"

namespace ornivel {
namespace {

QDateTime TimeOf(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The positions are those of the SELECT list in ReadJournal, which leaves out `reached`. A request
// or outcome name this program does not know throws, rather than passing for a default value; if
// both are unknown, the error names the request.
JournalRecord RecordOf(const SqliteStatement& row, const QString& path) {
    JournalRecord r;
    r.id = row.Integer(0);
    JournalEntry& e = r.entry;
    e.time = TimeOf(row.Integer(1));
    e.user = row.Text(2);
    e.program = row.Text(3);
    e.board = static_cast<int>(row.Integer(4));
    e.boardName = row.Text(5);
    e.link = row.Text(6);
    const QString request = row.Text(7);
    const QString outcome = row.Text(10);
    const std::optional<JournalRequest> requestKind = JournalRequestFromName(request);
    const std::optional<OutcomeClass> outcomeClass = OutcomeClassFromName(outcome);
    if (!requestKind || !outcomeClass)
        throw JournalError(
            path, QStringLiteral("entry %1 holds an unknown %2 '%3'")
                      .arg(r.id)
                      .arg(requestKind ? QStringLiteral("outcome") : QStringLiteral("request"))
                      .arg(requestKind ? outcome : request));
    e.request = *requestKind;
    e.message = row.Text(8);
    r.messageSha256 = row.Text(9);
    e.outcome = *outcomeClass;
    e.detail = row.Text(11);
    e.elapsedMs = row.Integer(12);
    e.bytesSent = row.Integer(13);
    e.bytesReceived = row.Integer(14);
    e.passId = row.Text(15);
    e.commandId = row.Text(16);
    return r;
}

// The newest entry of the board (bound as ?1) among those `where` picks; each `where` matches a
// partial index of the schema, so the answer is one index step.
QByteArray LatestOf(const char* columns, const char* where) {
    // Entries of the same millisecond are told apart by id, the higher one counting as newer.
    return QByteArray("SELECT ") + columns + " FROM requests WHERE board = ?1" + where +
           " ORDER BY at_ms DESC, id DESC LIMIT 1";
}

} // namespace

// The line end is not part of the result, whether "\n" or "\r\n": "A\r\nB" gives "A". A text
// without a line end is returned whole, less a trailing '\r'.
QString FirstLine(const QString& taggedText) {
    const qsizetype end = taggedText.indexOf(u'\n');
    QString line = end < 0 ? taggedText : taggedText.left(end);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

std::vector<JournalRecord> ReadJournal(JournalDatabase& db, const JournalFilter& filter) {
    // "WHERE 1" lets every condition start with AND. The parameters are numbered, so a condition
    // left out does not shift the others: with only `until` set, the text holds ?3 and ?4. Each
    // Bind below is guarded by the same test as its condition. `since` is inclusive and `until`
    // exclusive, so adjoining periods share no entry.
    QByteArray sql = "SELECT id, at_ms, user, program, board, board_name, link, request, message,"
                     " message_sha256, outcome, detail, elapsed_ms, bytes_sent, bytes_received,"
                     " pass_id, command_id FROM requests WHERE 1";
    if (filter.board)
        sql += " AND board = ?1";
    if (filter.since.isValid())
        sql += " AND at_ms >= ?2";
    if (filter.until.isValid())
        sql += " AND at_ms < ?3";
    sql += " ORDER BY at_ms DESC, id DESC LIMIT ?4";
    SqliteStatement query(db.Handle(), sql.constData());
    if (filter.board)
        query.Bind(1, qint64{*filter.board});
    if (filter.since.isValid())
        query.Bind(2, filter.since.toMSecsSinceEpoch());
    if (filter.until.isValid())
        query.Bind(3, filter.until.toMSecsSinceEpoch());
    // SQLite takes a negative LIMIT as no limit.
    query.Bind(4, filter.limit ? *filter.limit : qint64{-1});
    std::vector<JournalRecord> records;
    while (query.Step())
        records.push_back(RecordOf(query, db.Path()));
    return records;
}

// Gives one status per number in `boards`, in the same order, repeats included. A board without
// entries keeps the defaults, with the state Never.
std::vector<BoardStatus> ReadBoardStatuses(JournalDatabase& db, std::span<const int> boards) {
    sqlite3* h = db.Handle();
    SqliteStatement last(
        h, LatestOf("at_ms, outcome, detail, reached, request, message, message_sha256", "")
               .constData());
    SqliteStatement told(h, LatestOf("at_ms, reached", " AND reached IS NOT NULL").constData());
    SqliteStatement contact(h, LatestOf("at_ms", " AND reached = 1").constData());
    SqliteStatement sent(
        h, LatestOf("at_ms, message, message_sha256", " AND request = 'send' AND outcome = 'done'")
               .constData());
    const QString sendName = JournalRequestName(JournalRequest::Send);
    const QString doneName = OutcomeClassName(OutcomeClass::Done);
    std::vector<BoardStatus> statuses;
    statuses.reserve(boards.size());
    for (const int board : boards) {
        BoardStatus s;
        s.board = board;
        // The newest entry often answers the other questions as well: each lookup it answers
        // is left out.
        last.Bind(1, qint64{board});
        if (last.Step()) {
            s.lastRequestTime = TimeOf(last.Integer(0));
            // An unknown name leaves this empty instead of throwing as RecordOf does, so one such
            // entry does not cost the whole answer.
            s.lastOutcome = OutcomeClassFromName(last.Text(1));
            s.lastDetail = last.Text(2);
            SqliteStatement* tells = &last;
            // A NULL here says nothing about the link, so the state comes from an older entry. If
            // the newest, at 1000, is NULL and one at 900 has reached = 0, the board is Offline,
            // with lastRequestTime 1000 and lastContact taken from a still older entry that
            // reached it, if there is one.
            if (last.IsNull(3)) {
                told.Bind(1, qint64{board});
                tells = told.Step() ? &told : nullptr;
            }
            if (tells) {
                // `reached` is column 3 of `last` but column 1 of `told`; at_ms is column 0 in
                // both.
                const bool reached = tells->Integer(tells == &last ? 3 : 1) == 1;
                s.state = reached ? BoardLinkState::Online : BoardLinkState::Offline;
                if (reached) {
                    s.lastContact = TimeOf(tells->Integer(0));
                } else {
                    contact.Bind(1, qint64{board});
                    if (contact.Step())
                        s.lastContact = TimeOf(contact.Integer(0));
                }
            }
            SqliteStatement* message = &last;
            // Only a send that ended as done counts as the last message. After a failed send the
            // status still shows the one before it that succeeded.
            if (last.Text(4) != sendName || last.Text(1) != doneName) {
                sent.Bind(1, qint64{board});
                message = sent.Step() ? &sent : nullptr;
            }
            if (message) {
                s.lastMessageTime = TimeOf(message->Integer(0));
                s.lastMessageFirstLine = FirstLine(message->Text(message == &last ? 5 : 1));
                s.lastMessageSha256 = message->Text(message == &last ? 6 : 2);
            }
        }
        // A lookup that found its row is still active, and SQLite refuses new bindings on it until
        // it is reset. Resetting those that were not run does no harm.
        for (SqliteStatement* q : {&last, &told, &contact, &sent})
            q->Reset();
        statuses.push_back(s);
    }
    return statuses;
}

} // namespace ornivel
