#pragma once
// Where the program keeps its settings file ("ornivel.ini") and its documents folder
// ("Childs"): in a folder named on the command line (--profile DIR) or by the environment
// variable ORNIVEL_PROFILE, else beside the executable when that folder is writable (a portable
// install), else in the user's XDG config folder (settings) and XDG data folder (documents).
// The program, ornivel-cli and the tests all resolve it here. Value type; any thread.

#include <QString>

namespace ornivel {

// Whether dir is the folder the build installs its programs into (bin under the install prefix):
// a copy there belongs to the system's packages, whoever runs it.
bool IsInstalledProgramFolder(const QString& dir);

class ProfileLocation {
public:
    enum class Kind { Explicit, Portable, User };

    // Everything the choice depends on, so that it can be made without touching the system.
    struct Inputs {
        QString explicitDir;    // --profile DIR; empty when not given
        QString environmentDir; // ORNIVEL_PROFILE; empty when unset
        QString executableDir;  // folder of the running executable
        bool executableDirWritable = false;
        QString installedBinDir; // where an installed program lives; never a profile
        QString userConfigDir;   // e.g. ~/.config/ornivel
        QString userDataDir;     // e.g. ~/.local/share/ornivel
    };

    static constexpr const char* kSettingsFileName = "ornivel.ini";
    static constexpr const char* kDocumentsFolderName = "Childs";

    // The choice itself: --profile, then ORNIVEL_PROFILE, then a writable executable folder
    // that is not the installed program folder, then the XDG folders. Relative folders are
    // taken from the current directory.
    static ProfileLocation Choose(const Inputs& inputs);

    // The choice for the running program (needs a QCoreApplication). With createFolder, makes
    // the folder that is to hold the settings file when it is missing, so that the first write
    // can create the file, and throws std::runtime_error naming the folder when that fails; a
    // command that only reads leaves a missing folder missing.
    static ProfileLocation ForThisProgram(const QString& explicitDir = {},
                                          bool createFolder = true);

    Kind Where() const { return kind_; }
    QString SettingsFolder() const { return settingsDir_; }
    QString SettingsFile() const;    // full path of "ornivel.ini"
    QString DocumentsFolder() const; // full path of "Childs" (may not exist yet)

private:
    ProfileLocation(Kind kind, QString settingsDir, QString documentsParent);

    Kind kind_;
    QString settingsDir_;
    QString documentsParent_;
};

} // namespace ornivel
