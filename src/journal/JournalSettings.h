#pragma once
// Where a profile keeps its journal and how long it keeps entries: the file "journal.sqlite"
// beside the settings file, and the key RetentionDays of section [Journal] in "ornivel.ini"
// (whole days; missing, not a whole number or outside 1 to 36500: 400). Any thread.

#include <QString>

#include "profile/IniDocument.h"
#include "profile/ProfileLocation.h"

namespace ornivel {

inline constexpr char kJournalFileName[] = "journal.sqlite";
inline constexpr char kJournalSection[] = "Journal";
inline constexpr char kJournalRetentionKey[] = "RetentionDays";
inline constexpr int kDefaultJournalRetentionDays = 400;
inline constexpr int kLongestJournalRetentionDays = 36500;

QString JournalPath(const ProfileLocation& profile);
// The journal beside that settings file.
QString JournalPathBeside(const QString& settingsFile);

int JournalRetentionDays(const IniDocument& settings);

} // namespace ornivel
