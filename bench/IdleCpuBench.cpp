// Idle CPU use of the desktop program: starts it on the current display with a fresh profile,
// lets it settle, then reads its CPU time from /proc over a quiet interval and prints the share
// of one core. A plain program, not a Google Benchmark:
//   xvfb-run -a bench_idlecpu [--seconds 30] [--settle 5] [PROGRAM]
// PROGRAM defaults to the ornivel beside this benchmark's build (build/bin/ornivel).

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// User plus system time of the process, in clock ticks; -1 when it cannot be read.
long long CpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return f[11].toLongLong() + f[12].toLongLong(); // utime, stime
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 30;
    int settle = 5;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/ornivel");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--seconds" && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == u"--settle" && i + 1 < args.size())
            settle = args[++i].toInt();
        else
            program = args[i];
    }
    QTemporaryDir profile;
    QProcess ornivel;
    ornivel.setProcessChannelMode(QProcess::ForwardedChannels);
    ornivel.start(program, {QStringLiteral("--profile=") + profile.path()});
    if (!ornivel.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }
    QThread::sleep(settle);
    const long long before = CpuTicks(ornivel.processId());
    QThread::sleep(seconds);
    const long long after = CpuTicks(ornivel.processId());
    ::kill(pid_t(ornivel.processId()), SIGTERM);
    ornivel.waitForFinished(5000);
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "the program ended before the measurement\n");
        return 1;
    }
    const double used = double(after - before) / double(::sysconf(_SC_CLK_TCK));
    std::printf("idle CPU: %.3f s in %d s = %.2f%% of one core\n", used, seconds,
                100.0 * used / seconds);
    return 0;
}
