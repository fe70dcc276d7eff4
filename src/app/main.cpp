// Ornivel: the desktop program.
//   ornivel [--profile DIR] [--demo] [autosend FILE]

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <optional>

#include "app/Aboutfrm.h"
#include "app/DarkLook.h"
#include "app/DemoBoard.h"
#include "app/Mainfrm.h"
#include "app/Progressfrm.h"
#include "app/Spalshfrm.h"
#include "link/SPortfrm.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileLocation.h"
#include "registry/Addtablofrm.h"
#include "registry/Portshowfrm.h"
#include "registry/SerialPortList.h"
#include "selfupdate/RunningLock.h"

using namespace ornivel;

namespace {

struct Options {
    QString profileDir;
    bool demo = false;
    QStringList rest; // the arguments the main window reads ("autosend" FILE)
};

Options ParseOptions(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--demo")
            o.demo = true;
        else if (args[i] == u"--profile" && i + 1 < args.size())
            o.profileDir = args[++i];
        else
            o.rest << args[i];
    }
    return o;
}

int Run(QApplication& app) {
    const Options options = ParseOptions(QApplication::arguments());
    std::optional<DemoBoard> demo;
    QString profileDir = options.profileDir;
    if (options.demo) {
        demo.emplace();
        demo->Start();
        profileDir = demo->ProfileDir();
    }
    const ProfileLocation location = ProfileLocation::ForThisProgram(profileDir);
    const RunningLock running(QCoreApplication::applicationFilePath());
    const ProfileFile profile(location.SettingsFile());
    // A settings file that exists but cannot be read is not taken for an empty one: the
    // operator is told, and this run shows none of its boards and never writes over it.
    try {
        profile.Load();
    } catch (const ProfileReadError& e) {
        ProfileFile::SetAside(profile.Path(), e.Reason());
        QMessageBox::critical(
            nullptr, QStringLiteral("Ornivel"),
            QStringLiteral("Не удаётся прочитать файл настроек %1: %2.\n\nПрограмма работает "
                           "без списка табло и не будет изменять этот файл.")
                .arg(profile.Path(), e.Reason()));
    }

    // Splash first; the dialogs that live for the whole run are made while it shows.
    TSplashForm splash(
        QUrl(profile.ReadString(QStringLiteral("Setting"), QStringLiteral("MakerUrl"),
                                QStringLiteral("http://ornivel.example"))));
    splash.show();
    QApplication::processEvents();
    SystemSerialPorts ports;
    TSPort portSettings([&ports] {
        QStringList names;
        for (const SerialPortEntry& p : ports.Ports())
            names << p.portName;
        return names;
    });
    TAddTabloForm addTablo(ports);
    TProgressForm progress;
    TPortShowForm portChooser;
    TAboutForm about;
    while (!splash.TimerFired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    splash.hide();

    MainFormSetup setup;
    setup.settingsFile = location.SettingsFile();
    setup.documentsFolder = location.DocumentsFolder();
    setup.executablePath = QCoreApplication::applicationFilePath();
    setup.arguments = options.rest;
    setup.ports = &ports;
    setup.portSettings = &portSettings;
    setup.addTabloForm = &addTablo;
    setup.portChooser = &portChooser;
    setup.progressForm = &progress;
    setup.aboutForm = &about;
    TMainForm main(setup);
    if (demo)
        main.SetDemoText(QStringLiteral("<V2>Привет, Ornivel! <P2><d0><C1>Демо-табло"));
    main.show();
    if (demo) {
        // Below the main window where the screen has room, else at its right edge.
        QWidget* log = demo->Log();
        const QRect screen = main.screen()->availableGeometry();
        QPoint at = main.frameGeometry().bottomLeft() + QPoint(0, 4);
        if (at.y() + log->height() > screen.bottom())
            at = QPoint(screen.right() - log->width(), screen.top());
        log->move(at);
        log->show();
    }
    return app.exec() == 0 ? main.ExitCode() : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ornivel"));
    ApplyDarkLook(app);
    try {
        return Run(app);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Ornivel"), QString::fromUtf8(e.what()));
        return 1;
    }
}
