/*
 * Puts the journal in the settings file's own folder and reads how many days its entries are kept.
 */
#include "journal/JournalSettings.h"

#include <QDir>
#include <QFileInfo>

#include "profile/ProfileFile.h"

namespace ornivel {

QString JournalPath(const ProfileLocation& profile) {
    return JournalPathBeside(profile.SettingsFile());
}

QString JournalPathBeside(const QString& settingsFile) {
    return QFileInfo(settingsFile).dir().filePath(QLatin1String(kJournalFileName));
}

int JournalRetentionDays(const IniDocument& settings) {
    const int days = ReadInteger(settings, QLatin1String(kJournalSection),
                                 QLatin1String(kJournalRetentionKey), kDefaultJournalRetentionDays);
    // A value out of range becomes the default, not the nearest limit: 0 and 36501 both give 400.
    return days >= 1 && days <= kLongestJournalRetentionDays ? days : kDefaultJournalRetentionDays;
}

} // namespace ornivel
