#include "journal/JournalSettings.h"

#include <QDir>

#include "profile/ProfileFile.h"

namespace ornivel {

QString JournalPath(const ProfileLocation& profile) {
    return QDir(profile.SettingsFolder()).filePath(QLatin1String(kJournalFileName));
}

int JournalRetentionDays(const IniDocument& settings) {
    const int days = ReadInteger(settings, QLatin1String(kJournalSection),
                                 QLatin1String(kJournalRetentionKey), kDefaultJournalRetentionDays);
    return days >= 1 && days <= kLongestJournalRetentionDays ? days : kDefaultJournalRetentionDays;
}

} // namespace ornivel
