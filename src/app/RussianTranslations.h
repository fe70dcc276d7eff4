#pragma once
// The toolkit's own Russian texts (standard dialogs, buttons, the editor's context menu, its
// error messages), installed whatever the system's locale, since the program speaks only
// Russian. UI thread, once, after the application object exists.

#include <QString>

class QCoreApplication;

namespace ornivel {

// Loads the toolkit's Russian catalogue from its translations folder and installs it on app.
// Returns false (and the toolkit's texts stay English) when the catalogue is not installed.
bool InstallRussianTranslations(QCoreApplication& app);

// Where the catalogue is looked for.
QString ToolkitTranslationsFolder();

} // namespace ornivel
