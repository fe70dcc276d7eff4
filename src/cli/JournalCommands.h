#pragma once
// ornivel-cli journal: the requests the profile's journal holds, newest first; and what
// `boards status` reads from it.

#include <QDateTime>
#include <QString>

#include <span>
#include <vector>

#include "cli/CliCommand.h"
#include "journal/BoardStatus.h"
#include "profile/ProfileLocation.h"

namespace ornivel {

void RegisterJournalCommands(CommandTable& table);

// The status of each board from the profile's journal, in the order given; every board `Never`
// when the profile has no journal yet. The journal's warnings go to standard error under the
// command's name; a journal that cannot be read, or was found damaged (and moved aside), throws
// Failure.
std::vector<BoardStatus> JournalStatuses(const ProfileLocation& profile,
                                         std::span<const int> boards, const QString& command);

// A time as the journal's commands print it: ISO 8601 in UTC ("2026-12-15T10:00:00Z"), with the
// milliseconds when `withMs`; empty for an invalid time.
QString JournalTimeText(const QDateTime& time, bool withMs);

} // namespace ornivel
