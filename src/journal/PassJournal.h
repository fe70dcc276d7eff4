#pragma once
// The journal's side of a pass: the entry one board's result makes, and a writer for a
// profile's journal whose Observer a pass feeds. The window, the command line and a site
// gateway record their passes through it. Observer: any thread, as the pass calls it.

#include <QString>

#include <memory>

#include "journal/BoardStatus.h"
#include "journal/JournalEntry.h"
#include "journal/JournalWriter.h"
#include "link/BoardResult.h"
#include "profile/IniDocument.h"

namespace ornivel {

// What the journal keeps of one board of a pass served by `program`; a send keeps its message as
// tagged text, nothing else keeps one.
JournalEntry JournalEntryOf(const BoardResult& result, const QString& program);

// A board's status once a request that ended so, at `at`, is added, by the rule the journal's
// queries answer with: the last request's outcome and time; online or offline by whether it
// reached the board (a cancelled request changes neither); the last message the board took.
// sentTaggedText: the message of a send, as tagged text; null for any other request.
void ApplyOutcome(BoardStatus& status, OutcomeClass outcome, const QString& detail,
                  const QDateTime& at, const QString* sentTaggedText);
// The same for one board of a pass (at its start, or now for a board never started).
void ApplyResult(BoardStatus& status, const BoardResult& result);

class PassJournal {
public:
    // Opens (on the writer's thread) the journal beside the profile's settings file, making the
    // profile's folder when it is missing; every failure reaches `warn`, none stops a pass.
    PassJournal(const QString& settingsFile, QString program, JournalWarningSink warn);
    // The same with the journal's settings taken from `settings`, the settings file as already
    // read.
    PassJournal(const QString& settingsFile, const IniDocument& settings, QString program,
                JournalWarningSink warn);

    // Records one board's result; never blocks. A board the window had nothing to send to or
    // read for is not a request and is not kept.
    // commandId: a site gateway's sender's id of the command; empty otherwise.
    void Record(const BoardResult& result, const QString& commandId = {});
    // Writes what is queued (within about a second) and ends the writer.
    void Close() { writer_->Close(); }

private:
    QString program_;
    std::unique_ptr<JournalWriter> writer_;
};

} // namespace ornivel
