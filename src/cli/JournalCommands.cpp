/*
 * Prints the journal's requests as tab-separated text, JSON or CSV, and gives other commands the
 * journal's status of their boards. Both uses go through one helper, which opens the database,
 * treats an absent journal as an empty answer and turns journal errors into a Failure. The
 * "journal" command checks its options, reads all matching records into memory and only then
 * prints, so a failed read leaves the standard output empty. JSON and CSV share one list of field
 * names and one list of values, matched by position; the text form has its own columns.
 */
#include "cli/JournalCommands.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/ProfileOption.h"
#include "journal/JournalDatabase.h"
#include "journal/JournalQueries.h"
#include "journal/JournalSettings.h"

namespace ornivel {
namespace {

const QString kJournalSummary = QStringLiteral("the requests the journal holds, newest first");

// Answers a question from the profile's journal with `ask`; `none` when there is no journal.
// Warnings are printed as they come; a damaged journal (moved aside by the opening or now) or one
// that cannot be read is a Failure.
template <typename Answer>
Answer AskJournal(const ProfileLocation& profile, const QString& command,
                  const std::function<Answer(JournalDatabase&)>& ask) {
    const QString path = JournalPath(profile);
    // Asked before opening, so a profile without a journal gives a default-made answer, such as an
    // empty vector, and not an error.
    if (!QFileInfo::exists(path))
        return {};
    // Set by the callback below, which the database may call while opening or when it moves a
    // damaged file aside. It is declared outside the try block because it is read after the
    // database is closed.
    std::optional<JournalWarning> damaged;
    const auto warn = [&](const JournalWarning& w) {
        if (w.kind == JournalWarning::Kind::Damaged)
            damaged = w;
        else
            std::fprintf(stderr, "%s: warning: %s\n", qPrintable(command), qPrintable(w.Text()));
    };
    try {
        JournalDatabase db(path, JournalDatabase::ForReading(warn));
        // When the opening already found damage the question is not asked, since an empty answer
        // would look like a journal without requests.
        if (!damaged) {
            try {
                return ask(db);
            } catch (const JournalError& e) {
                // Other errors are thrown on to the outer catch, which makes them a Failure. Only
                // damage goes on to be moved aside.
                if (!e.Damaged())
                    throw;
                db.MoveAsideDamaged(e);
            }
        }
    } catch (const JournalError& e) {
        throw Failure(QString::fromUtf8(e.what()));
    }
    // Reached only after damage, since a good answer has already returned. If no Damaged warning
    // came, another program was first to move the file, and the last throw says so.
    if (damaged)
        throw Failure(damaged->Text());
    throw Failure(
        QStringLiteral("the journal %1 was damaged; another program moved it aside").arg(path));
}

// --since and --until: a date (YYYY-MM-DD) or a time (YYYY-MM-DDTHH:MM[:SS[.mmm]]), in UTC
// unless it ends in Z or an offset (+03:00). `endOfDate`: a bare date stands for the end of that
// day (for --until), else for its start.
QDateTime ParseTime(const QString& option, const QString& text, bool endOfDate) {
    // Groups 1 to 3 are the date, 4 to 7 the time and 8 the zone. The zone lies inside the
    // optional time part, so a bare date followed by Z does not match. Static, so the pattern is
    // built once.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)"
        R"((Z|[+-]\d{2}:?\d{2})?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    const auto bad = [&] {
        return UsageError(QStringLiteral("%1 '%2' is not a date or time (YYYY-MM-DD or "
                                         "YYYY-MM-DDTHH:MM[:SS], UTC unless Z or +HH:MM follows)")
                              .arg(option, text));
    };
    if (!m.hasMatch())
        throw bad();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern only counts digits; this refuses days that do not exist, such as 2023-02-29.
    if (!date.isValid())
        throw bad();
    if (m.captured(4).isEmpty()) {
        const QDateTime start(date, QTime(0, 0), Qt::UTC);
        // The upper bound is the first moment left out, so --until 2024-05-01 gives
        // 2024-05-02T00:00 UTC and takes in the whole day.
        return endOfDate ? start.addDays(1) : start;
    }
    // The digits are a decimal fraction, so they are filled up on the right: ".5" becomes "500",
    // half a second, and a missing part becomes "000".
    const QString ms = m.captured(7).leftJustified(3, u'0');
    // Seconds that were not given are an empty capture, which toInt() turns into 0.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     ms.toInt());
    if (!time.isValid())
        throw bad();
    QTimeZone zone = QTimeZone::utc();
    const QString offset = m.captured(8);
    if (!offset.isEmpty() && offset != u"Z") {
        // Without the colon, +03:00 and +0300 read the same: the sign, two digits of hours, two of
        // minutes.
        const QString digits = QString(offset).remove(u':');
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.mid(3, 2).toInt();
        if (hours > 14 || minutes > 59)
            throw bad();
        // The sign applies to hours and minutes together: -03:30 gives -(10800 + 1800) = -12600
        // seconds.
        const int seconds = (hours * 3600 + minutes * 60) * (digits.startsWith(u'-') ? -1 : 1);
        zone = QTimeZone(seconds);
    }
    const QDateTime at(date, time, zone);
    // --until names the last moment it takes in: the bound is the millisecond after it.
    return endOfDate ? at.addMSecs(1) : at;
}

// A field of the text form: one line, tabs only between fields, "-" for nothing.
QString TextField(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("-");
    QString one = text;
    // A tab or line break inside a value would shift the columns or split the record, so each
    // becomes one space. The text form therefore does not keep values exactly; JSON and CSV do.
    for (QChar& c : one)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return one;
}

// The message in the text form: its first line, and "…" when more lines follow.
QString MessageField(const QString& message) {
    const QString first = FirstLine(message);
    // A first line shorter than the whole message means that something was left out. An empty
    // message becomes "-".
    return TextField(first.size() < message.size() ? first + QStringLiteral(" …") : first);
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
QString CsvField(const QString& text) {
    static const QRegularExpression special(QStringLiteral("[\",\r\n]"));
    if (!text.contains(special))
        return text;
    // For example, say "hi" is written as "say ""hi""".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// These names are the CSV header and the JSON keys. They are matched to FieldValues by position
// alone, so a field must be added, moved or removed in both places at once, or values appear under
// the wrong names.
const QStringList kFieldNames{
    QStringLiteral("time"),      QStringLiteral("user"),          QStringLiteral("program"),
    QStringLiteral("board"),     QStringLiteral("name"),          QStringLiteral("link"),
    QStringLiteral("request"),   QStringLiteral("message"),       QStringLiteral("messageSha256"),
    QStringLiteral("outcome"),   QStringLiteral("detail"),        QStringLiteral("elapsedMs"),
    QStringLiteral("bytesSent"), QStringLiteral("bytesReceived"), QStringLiteral("passId"),
    QStringLiteral("commandId"),
};

// The record's fields in the order of kFieldNames, as JSON values.
QJsonArray FieldValues(const JournalRecord& r) {
    const JournalEntry& e = r.entry;
    // Times carry milliseconds here, unlike in the text form. Numbers stay numbers, so JSON prints
    // them without quotes.
    return {JournalTimeText(e.time, true),
            e.user,
            e.program,
            e.board,
            e.boardName,
            e.link,
            JournalRequestName(e.request),
            e.message,
            r.messageSha256,
            OutcomeClassName(e.outcome),
            e.detail,
            e.elapsedMs,
            e.bytesSent,
            e.bytesReceived,
            e.passId,
            e.commandId};
}

// These columns follow the order given in the command's help, not kFieldNames: the message comes
// last, and its SHA-256 and the command id are left out. Scripts may count on the positions.
void PrintText(QTextStream& out, const std::vector<JournalRecord>& records) {
    for (const JournalRecord& r : records) {
        const JournalEntry& e = r.entry;
        out << QStringList{JournalTimeText(e.time, false),
                           QString::number(e.board),
                           TextField(e.boardName),
                           JournalRequestName(e.request),
                           OutcomeClassName(e.outcome),
                           QString::number(e.elapsedMs),
                           QString::number(e.bytesSent),
                           QString::number(e.bytesReceived),
                           TextField(e.user),
                           TextField(e.program),
                           TextField(e.link),
                           TextField(e.passId),
                           TextField(e.detail),
                           MessageField(e.message)}
                   .join(u'\t')
            << '\n';
    }
}

void PrintJson(QTextStream& out, const std::vector<JournalRecord>& records) {
    QJsonArray rows;
    for (const JournalRecord& r : records) {
        const QJsonArray values = FieldValues(r);
        QJsonObject row;
        // QJsonObject keeps its keys sorted, so the printed order is alphabetical and readers must
        // go by name.
        for (qsizetype i = 0; i < kFieldNames.size(); ++i)
            row.insert(kFieldNames[i], values[i]);
        rows.append(row);
    }
    // With no records this prints an empty array, which is still valid JSON.
    out << QJsonDocument(rows).toJson(QJsonDocument::Compact) << '\n';
}

void PrintCsv(QTextStream& out, const std::vector<JournalRecord>& records) {
    // The header is printed even when no record follows. Lines end in CR LF, as RFC 4180 has it.
    out << kFieldNames.join(u',') << "\r\n";
    for (const JournalRecord& r : records) {
        QStringList fields;
        // Whatever is not a string is written as a whole number. A field of another kind, such as
        // a bool, would come out as 0 and needs its own case here.
        for (const QJsonValue v : FieldValues(r))
            fields << CsvField(v.isString() ? v.toString() : QString::number(v.toInteger()));
        out << fields.join(u',') << "\r\n";
    }
}

int RunJournal(const QStringList& args) {
    CommandLine parser(
        kJournalSummary,
        QStringLiteral("One request to one board a line, newest first, tab-separated: time (UTC), "
                       "board number, name, request, outcome, elapsed ms, bytes sent, bytes "
                       "received, user, program, link, pass, detail, message (its first line; "
                       "\"…\" when more follow); \"-\" stands for nothing. --json and --csv give "
                       "every field, the whole message and its SHA-256. TIME is a date "
                       "(YYYY-MM-DD) or a time (YYYY-MM-DDTHH:MM[:SS]), in UTC unless Z or an "
                       "offset (+03:00) follows; --until takes in the whole of a date."));
    const QCommandLineOption board(QStringLiteral("board"),
                                   QStringLiteral("Only the requests to board N."),
                                   QStringLiteral("N"));
    const QCommandLineOption since(QStringLiteral("since"),
                                   QStringLiteral("Only the requests made at or after TIME."),
                                   QStringLiteral("TIME"));
    const QCommandLineOption until(QStringLiteral("until"),
                                   QStringLiteral("Only the requests made at or before TIME."),
                                   QStringLiteral("TIME"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Print CSV with a header line."));
    parser.addOptions({board, since, until, json, csv});
    if (!parser.Parse(args))
        return kExitOk;
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(json) && parser.isSet(csv))
        throw UsageError(QStringLiteral("give --json or --csv, not both"));
    // Only the options given are filled in; the others keep the filter's defaults.
    JournalFilter filter;
    if (parser.isSet(board))
        filter.board = WholeNumber(QStringLiteral("--board"), parser.value(board));
    if (parser.isSet(since))
        filter.since = ParseTime(QStringLiteral("--since"), parser.value(since), false);
    // Giving the same date to --since and --until selects that one day, since this bound becomes
    // the following midnight.
    if (parser.isSet(until))
        filter.until = ParseTime(QStringLiteral("--until"), parser.value(until), true);

    const std::vector<JournalRecord> records = AskJournal<std::vector<JournalRecord>>(
        ProfileOf(parser, ProfileUse::Read), args.front(),
        [&](JournalDatabase& db) { return ReadJournal(db, filter); });
    // The stream buffers its text and writes out the rest when it is destroyed on return.
    QTextStream out(stdout);
    if (parser.isSet(json))
        PrintJson(out, records);
    else if (parser.isSet(csv))
        PrintCsv(out, records);
    else
        PrintText(out, records);
    return kExitOk;
}

} // namespace

// Gives the callers a status for each board even before a journal exists, so they need no case of
// their own for a new profile.
std::vector<BoardStatus> JournalStatuses(const ProfileLocation& profile,
                                         std::span<const int> boards, const QString& command) {
    std::vector<BoardStatus> statuses = AskJournal<std::vector<BoardStatus>>(
        profile, command, [&](JournalDatabase& db) { return ReadBoardStatuses(db, boards); });
    if (statuses.empty()) { // no journal yet: no board has been asked anything
        for (const int board : boards) {
            // Only the number is set. The other fields keep the defaults of BoardStatus, and the
            // order follows the boards asked for.
            BoardStatus never;
            never.board = board;
            statuses.push_back(never);
        }
    }
    return statuses;
}

QString JournalTimeText(const QDateTime& time, bool withMs) {
    // An invalid time, such as one that was never set, gives empty text and not a made-up date.
    if (!time.isValid())
        return {};
    // Converted to UTC first, so that the Z at the end is true: 12:00 at +03:00 is written as
    // 09:00:00Z.
    return time.toUTC().toString(withMs ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                        : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

void RegisterJournalCommands(CommandTable& table) {
    table.push_back({QStringLiteral("journal"), kJournalSummary, RunJournal});
}

} // namespace ornivel
