/*
 * Checks the order in which ProfileLocation::Choose tries the places for the settings file and the
 * documents folder. The writable flag and the environment folder are passed in as plain inputs, so
 * a row does not depend on how the test machine is set up.
 */
#include "profile/ProfileLocation.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ornivel;

TEST(ProfileLocation, ChoosesTheFirstPlaceThatApplies) {
    QTemporaryDir exe; // a real folder, so that it can be compared with the installed one
    using Kind = ProfileLocation::Kind;
    struct Case {
        const char* name;
        QString explicitDir, environmentDir;
        bool exeWritable;
        QString installedBinDir;
        Kind kind;
        QString settingsFile, documentsFolder;
    };
    const QString cfg = "/home/op/.config/ornivel", data = "/home/op/.local/share/ornivel";
    // The option beats the environment, which beats a writable program folder. That folder counts
    // as portable only when it is not the installed one, and the "/" added to exe.path() must not
    // hide the match. A relative option is resolved against the current folder, and the trailing
    // slash of "/sites/b/" is not doubled.
    const Case cases[] = {
        {"Option", "/sites/a", "/sites/b", true, "/usr/bin", Kind::Explicit, "/sites/a/ornivel.ini",
         "/sites/a/Childs"},
        {"Environment", "", "/sites/b/", true, "/usr/bin", Kind::Explicit, "/sites/b/ornivel.ini",
         "/sites/b/Childs"},
        {"Portable", "", "", true, "/usr/bin", Kind::Portable, exe.path() + "/ornivel.ini",
         exe.path() + "/Childs"},
        {"ReadOnlyProgramFolder", "", "", false, "/usr/bin", Kind::User, cfg + "/ornivel.ini",
         data + "/Childs"},
        {"InstalledProgramFolder", "", "", true, exe.path() + "/", Kind::User, cfg + "/ornivel.ini",
         data + "/Childs"},
        {"RelativeOption", "site", "", false, "", Kind::Explicit,
         QDir::current().absoluteFilePath("site/ornivel.ini"),
         QDir::current().absoluteFilePath("site/Childs")},
    };
    for (const Case& c : cases) {
        ProfileLocation::Inputs in;
        in.explicitDir = c.explicitDir;
        in.environmentDir = c.environmentDir;
        in.executableDir = exe.path();
        in.executableDirWritable = c.exeWritable;
        in.installedBinDir = c.installedBinDir;
        in.userConfigDir = cfg;
        in.userDataDir = data;
        const ProfileLocation l = ProfileLocation::Choose(in);
        EXPECT_EQ(l.Where(), c.kind) << c.name;
        EXPECT_EQ(l.SettingsFile(), c.settingsFile) << c.name;
        EXPECT_EQ(l.DocumentsFolder(), c.documentsFolder) << c.name;
    }
}
