#include "journal/PassJournal.h"

#include <QDir>

#include "journal/JournalSettings.h"
#include "messages/TaggedText.h"
#include "profile/ProfileFile.h"

namespace ornivel {

JournalEntry JournalEntryOf(const BoardResult& result, const QString& program) {
    JournalEntry e;
    e.time = result.started;
    e.program = program;
    e.board = result.boardNumber > 0 ? result.boardNumber : -1;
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

namespace {

JournalWriter::Options OptionsFor(const ProfileLocation& profile, JournalWarningSink warn) {
    QDir().mkpath(profile.SettingsFolder()); // a folder that cannot be made: the writer warns
    JournalWriter::Options o;
    o.path = JournalPath(profile);
    o.retentionDays = JournalRetentionDays(ProfileFile(profile.SettingsFile()).Load());
    o.warn = std::move(warn);
    return o;
}

} // namespace

PassJournal::PassJournal(const ProfileLocation& profile, QString program, JournalWarningSink warn)
    : program_(std::move(program))
    , writer_(std::make_unique<JournalWriter>(OptionsFor(profile, std::move(warn)))) {}

void PassJournal::Record(const BoardResult& result) {
    // The window had no message editor to send from or read into: nothing was asked of the
    // board, so there is no request to keep (and no word on whether the board answers).
    if (result.boardOutcome == BoardOutcome::NoEditor)
        return;
    writer_->Record(JournalEntryOf(result, program_));
}

} // namespace ornivel
