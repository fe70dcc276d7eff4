// Ornivel: the desktop program.
//   ornivel [--profile DIR | --profile=DIR] [--demo] [autosend FILE]
//   ornivel --version | --help

#include <QApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/ProgramOptions.h"
#include "app/RunOrder.h"
#include "app/RussianTranslations.h"
#include "app/ui/DarkLook.h"
#include "app/ui/DemoBoard.h"
#include "app/ui/Icons.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowDialogs.h"
#include "app/ui/SignalCloser.h"
#include "app/ui/SplashWindow.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileLocation.h"
#include "registry/BoardList.h"
#include "registry/SerialPortList.h"
#include "selfupdate/RunningLock.h"
#include "selfupdate/UpdateSettings.h"

using namespace ornivel;

namespace {

// Prints what the command line settled; true when the start ends there.
bool Settled(const CommandLineOutcome& outcome) {
    if (!outcome.ends)
        return false;
    std::fputs(qPrintable(outcome.out), stdout);
    std::fputs(qPrintable(outcome.err), stderr);
    return true;
}

int Run(QApplication& app, const ProgramOptions& options) {
    std::optional<DemoBoard> demo;
    if (options.demo) {
        demo.emplace();
        demo->Start();
    }
    const ProfileLocation location = ProfileLocation::ForThisProgram(
        ProfileFolderOf(options, demo ? demo->ProfileDir() : QString()));
    // Only a copy that its own update may replace tells `update` that it is running.
    std::optional<RunningLock> running;
    if (ProgramCanBeReplaced(QCoreApplication::applicationFilePath()))
        running.emplace(QCoreApplication::applicationFilePath());
    const ProfileFile profile(location.SettingsFile());
    const QString unreadable = OpenStartSettings(profile);
    if (!unreadable.isEmpty())
        QMessageBox::critical(nullptr, QStringLiteral("Ornivel"), unreadable);

    SignalCloser closeSignals;
    StartCourse course;
    QObject::connect(&closeSignals, &SignalCloser::Requested, &app,
                     [&course] { course.StopRequested(); });

    // Splash first; the dialogs that live for the whole run are made while it shows. They go
    // to the main window once it exists: it owns them, and they stand over it.
    SplashWindow splash(
        QUrl(profile.ReadString(QLatin1String(kSettingSection), QStringLiteral("MakerUrl"),
                                QString::fromLatin1(kMakerAddress))));
    splash.show();
    QApplication::processEvents();
    SystemSerialPorts systemPorts;
    WatchedPortList ports(systemPorts);
    MainWindowDialogs dialogs(ports);
    while (course.SplashGoesOn(splash.TimerFired()))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    splash.hide();
    if (!course.MakesWindow())
        return 0;

    MainWindowSetup setup;
    setup.settingsFile = location.SettingsFile();
    setup.documentsFolder = location.DocumentsFolder();
    setup.executablePath = QCoreApplication::applicationFilePath();
    setup.arguments = options.rest;
    setup.ports = &ports;
    dialogs.Lend(setup);
    MainWindow main(setup);
    dialogs.GiveTo(main);

    // Closing the main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&main, &MainWindow::Closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    closeSignals.CloseOnRequest(&main);
    if (qEnvironmentVariableIsSet(kReadyLineVariable))
        QObject::connect(&main, &MainWindow::Ready, &app, [] {
            std::fprintf(stderr, "%s\n", kReadyLine);
            std::fflush(stderr);
        });

    if (demo) {
        main.SetDemoText(QStringLiteral("<V2>Привет, Ornivel! <P2><d0><C1>Демо-табло"));
        auto* dock = new QDockWidget(demo->Log()->windowTitle(), &main);
        dock->setObjectName(QStringLiteral("DemoLog"));
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        dock->setWidget(demo->Log());
        main.addDockWidget(Qt::BottomDockWidgetArea, dock);
    }
    main.show();
    if (course.ClosesOnceShown())
        QTimer::singleShot(0, &main, &QWidget::close);
    return app.exec() == 0 ? main.ExitCode() : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before the toolkit needs a display, so that --version and a
    // refusal work without one; the toolkit's own options are refused only when it has not
    // taken them.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome early = SettleCommandLine(ParseProgramOptions(raw, true));
    if (Settled(early))
        return early.exitCode;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ornivel"));
    QApplication::setWindowIcon(ProgramIcon());
    if (!InstallRussianTranslations(app))
        std::fprintf(stderr,
                     "ornivel: the toolkit's Russian texts are not in %s; standard dialogs "
                     "will speak English\n",
                     qPrintable(ToolkitTranslationsFolder()));
    ApplyDarkLook(app);
    const ProgramOptions options = ParseProgramOptions(QApplication::arguments());
    if (const CommandLineOutcome outcome = SettleCommandLine(options); Settled(outcome))
        return outcome.exitCode;
    try {
        return Run(app, options);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Ornivel"), WindowErrorText(e));
        return 1;
    }
}
