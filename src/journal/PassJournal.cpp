/*
 * Turns one board's result into a journal entry and, separately, into an update of that board's
 * status held in memory. On the journal side, Record builds the entry and queues it on a
 * JournalWriter, whose thread does the writing, so the caller touches no database. On the status
 * side, ApplyResult reduces a result to the few values ApplyOutcome works on, and neither reads
 * nor writes the journal. Building a PassJournal prepares the folder and the options first,
 * because the writer opens its file on its own thread.
 */
#include "journal/PassJournal.h"

#include <QDir>
#include <QFileInfo>

#include "journal/JournalQueries.h"
#include "journal/JournalSettings.h"
#include "messages/TaggedText.h"
#include "profile/ProfileFile.h"

namespace ornivel {

JournalEntry JournalEntryOf(const BoardResult& result, const QString& program) {
    JournalEntry e;
    e.time = result.started;
    e.program = program;
    // Every negative number is stored as -1, while 0 stays as it is, being a real board of the
    // profile.
    e.board = result.boardNumber >= 0 ? result.boardNumber : -1; // -1: by its address alone
    e.boardName = result.boardName;
    e.link = result.link;
    // Both name a request the same way; the journal's list is the stored one.
    e.request = JournalRequestFromName(RequestKindName(result.request)).value();
    if (e.request == JournalRequest::Send)
        e.message = ToTaggedText(result.message);
    e.outcome = result.outcome;
    e.detail = result.detail;
    e.elapsedMs = result.elapsedMs;
    e.bytesSent = result.bytesSent;
    e.bytesReceived = result.bytesReceived;
    e.passId = result.passId.toString(QUuid::WithoutBraces);
    return e;
}

// Nothing here compares `at` with the times already in the status, so results must be applied
// oldest first: the last call wins. A board reached at 10:00 that fails to answer at 10:05 ends
// Offline with lastRequestTime 10:05 and lastContact still 10:00.
void ApplyOutcome(BoardStatus& status, OutcomeClass outcome, const QString& detail,
                  const QDateTime& at, const QString* sentTaggedText) {
    status.lastOutcome = outcome;
    status.lastDetail = detail;
    status.lastRequestTime = at;
    if (const std::optional<bool> reached = ReachedBoard(outcome)) {
        status.state = *reached ? BoardLinkState::Online : BoardLinkState::Offline;
        if (*reached)
            status.lastContact = at;
    }
    // A send that failed leaves the previous message in place, since the board did not take the
    // new one.
    if (sentTaggedText && outcome == OutcomeClass::Done) {
        status.lastMessageFirstLine = FirstLine(*sentTaggedText);
        status.lastMessageTime = at;
        status.lastMessageSha256 = MessageSha256(*sentTaggedText);
    }
}

void ApplyResult(BoardStatus& status, const BoardResult& result) {
    const QDateTime at =
        result.started.isValid() ? result.started : QDateTime::currentDateTimeUtc();
    // Kept in a local because ApplyOutcome gets its address. The pointer, not the text, tells a
    // send from other requests, so a send of an empty message still counts as one.
    const QString sent =
        result.request == Request::SendData ? ToTaggedText(result.message) : QString();
    ApplyOutcome(status, result.outcome, result.detail, at,
                 result.request == Request::SendData ? &sent : nullptr);
}

namespace {

JournalWriter::Options OptionsFor(const QString& settingsFile, const IniDocument& settings,
                                  JournalWarningSink warn) {
    // A folder that cannot be made: the writer warns.
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    JournalWriter::Options o;
    o.path = JournalPathBeside(settingsFile);
    o.retentionDays = JournalRetentionDays(settings);
    o.warn = std::move(warn);
    return o;
}

} // namespace

PassJournal::PassJournal(const QString& settingsFile, QString program, JournalWarningSink warn)
    : PassJournal(settingsFile, ProfileFile(settingsFile).Load(), std::move(program),
                  std::move(warn)) {}

PassJournal::PassJournal(const QString& settingsFile, const IniDocument& settings, QString program,
                         JournalWarningSink warn)
    : program_(std::move(program))
    , writer_(
          std::make_unique<JournalWriter>(OptionsFor(settingsFile, settings, std::move(warn)))) {}

void PassJournal::Record(const BoardResult& result, const QString& commandId) {
    // The window had no message editor to send from or read into: nothing was asked of the
    // board, so there is no request to keep (and no word on whether the board answers).
    if (result.boardOutcome == BoardOutcome::NoEditor)
        return;
    JournalEntry entry = JournalEntryOf(result, program_);
    entry.commandId = commandId;
    // The returned bool is dropped: the writer itself counts and warns of an entry it does not
    // take.
    writer_->Record(std::move(entry));
}

} // namespace ornivel
