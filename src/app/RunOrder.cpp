/*
 * Holds the decisions of a run apart from the windows: callers pass in plain state or callbacks
 * and act on the returned values. AutosendRun keeps its count between calls, so Begin comes before
 * BoardFinished, and its exit code is read at the end.
 */
#include "app/RunOrder.h"

#include <exception>

#include "app/ProgramOptions.h"
#include "profile/ProfileFile.h"

namespace ornivel {

CommandLineOutcome SettleCommandLine(const ProgramOptions& options) {
    // The order sets the precedence: an error wins over --help, and --help over --version.
    if (!options.error.isEmpty())
        return {true, 2, {}, QStringLiteral("ornivel: ") + options.error + u'\n' + UsageText()};
    if (options.help)
        return {true, 0, UsageText(), {}};
    if (options.version)
        return {true, 0, VersionText() + u'\n', {}};
    return {};
}

QString WindowErrorText(const std::exception& error) {
    if (const auto* profile = dynamic_cast<const ProfileError*>(&error))
        return WindowText(*profile);
    return QString::fromUtf8(error.what());
}

QString ProfileFolderOf(const ProgramOptions& options, const QString& demoFolder) {
    return options.demo ? demoFolder : options.profileDir;
}

QString OpenStartSettings(const ProfileFile& profile) {
    try {
        // Only a read error is handled here; other exceptions reach the caller.
        profile.Load();
    } catch (const ProfileReadError& e) {
        ProfileFile::SetAside(profile.Path(), e.Reason());
        return WindowText(e) + QStringLiteral("\n\nПрограмма работает без списка табло и не будет "
                                              "изменять этот файл.");
    }
    return {};
}

AutosendRun::Start AutosendRun::Begin(bool fileOpened, int boards) {
    active_ = true;
    pending_ = 0;
    // Failure is assumed first, so both early returns leave exit code 1 with nothing pending.
    exitCode_ = 1;
    if (!fileOpened)
        return Start::NoFile;
    if (boards <= 0)
        return Start::NoBoard;
    pending_ = boards;
    exitCode_ = 0;
    return Start::Send;
}

bool AutosendRun::BoardFinished(bool done) {
    if (!active_ || pending_ == 0)
        return false;
    // One failed board fixes the exit code at 1, but the count still runs down: with 3 boards,
    // only the third call returns true.
    if (!done)
        exitCode_ = 1;
    return --pending_ == 0;
}

void RunClose(const CloseState& state, const CloseSteps& steps,
              const std::function<void(const QString&)>& report) {
    // Each step gets its own try, so a failure in one can't skip those after it; an empty step is
    // passed over.
    const auto run = [&](const std::function<void()>& step) {
        if (!step)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            report(WindowErrorText(e));
        }
    };
    if (!state.autosend)
        run(steps.WriteActivePage);
    run(steps.StopPortWatcher);
    if (!state.autosend) {
        if (state.workspaceRestored)
            run(steps.SaveWorkspace);
        run(steps.WriteGeometry);
        if (state.updateReady)
            run(steps.StartSwapper);
    }
    run(steps.StopLinkWorker);
}

} // namespace ornivel
