#pragma once
// Runs another program of the build, as the operator would, until it ends or a deadline passes,
// and keeps its exit code and everything it wrote.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/ProgramEnvironment.h"

namespace ornivel::test {

// A program that works ends far sooner (even built with the sanitizers); only a hung one waits
// this long before it is killed.
inline constexpr int kProgramDeadlineMs = 60'000;

// What a run left behind.
struct ProgramRun {
    bool finished = false; // it ended of itself before the deadline
    int exitCode = -1;     // -1 unless it ended normally: never started, killed or crashed
    QByteArray out;
    QByteArray err;

    QString Out() const { return QString::fromUtf8(out); }
    QString Err() const { return QString::fromUtf8(err); }
};

// How a program is started. Its standard input is closed once `input` is written, so that a
// program reading it sees its end instead of waiting for the deadline.
struct ProgramSetup {
    QByteArray input;
    // A profile of its own in a temporary folder, never the build's folder of programs.
    QProcessEnvironment environment = ProgramEnvironment();
    QString workingDirectory; // empty: the test's own
};

// A program started at once and waited for by Finish(), so that several can run side by side.
class StartedProgram {
public:
    StartedProgram(const QString& program, const QStringList& args,
                   const ProgramSetup& setup = {}) {
        process_.setProcessEnvironment(setup.environment);
        if (!setup.workingDirectory.isEmpty())
            process_.setWorkingDirectory(setup.workingDirectory);
        process_.start(program, args);
        started_ = process_.waitForStarted(kProgramDeadlineMs);
        if (started_)
            process_.write(setup.input);
        process_.closeWriteChannel();
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Started() const { return started_; }
    // The running program's process id (0 once it has ended), for a signal.
    qint64 ProcessId() const { return process_.processId(); }
    // Whether it ends within `ms` (it is left running otherwise).
    bool EndsWithin(int ms) { return process_.waitForFinished(ms); }

    // Asks the program to end (SIGTERM), or ends it at once (SIGKILL), as a service manager
    // would.
    void Terminate() { process_.terminate(); }
    void Kill() { process_.kill(); }

    // Waits until the program ends, killing it at the deadline.
    ProgramRun Finish() {
        ProgramRun run;
        run.finished = started_ && (process_.state() == QProcess::NotRunning ||
                                    process_.waitForFinished(kProgramDeadlineMs));
        if (!run.finished && process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5'000);
        }
        if (run.finished && process_.exitStatus() == QProcess::NormalExit)
            run.exitCode = process_.exitCode();
        run.out = process_.readAllStandardOutput();
        run.err = process_.readAllStandardError();
        return run;
    }

private:
    QProcess process_;
    bool started_ = false;
};

inline ProgramRun RunProgram(const QString& program, const QStringList& args,
                             const ProgramSetup& setup = {}) {
    return StartedProgram(program, args, setup).Finish();
}

} // namespace ornivel::test
