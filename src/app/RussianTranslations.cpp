/*
 * Finds the toolkit's Russian catalogue and installs it on the application, at most once.
 */
#include "app/RussianTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ornivel {

QString ToolkitTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool InstallRussianTranslations(QCoreApplication& app) {
    const QString name = QStringLiteral("ornivel-toolkit-ru");
    // The named child marks an earlier success, so a repeated call doesn't install a second
    // translator.
    if (app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(name);
    // "qtbase_ru" holds the texts of the widgets and dialogs this program uses.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), ToolkitTranslationsFolder())) {
        // A translator left behind here would carry the name, and the next call would report
        // success without any texts loaded.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace ornivel
