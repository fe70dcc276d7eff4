/*
 * Reads process figures straight from the kernel on each call and keeps nothing between calls, so
 * CPU use over a stretch of work is the difference of two readings. XServerPid finds the process
 * whose number ProcessCpuSeconds takes, and its 0 for none found passes through there as 0
 * seconds.
 */
#include "ProcessUsage.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <sys/resource.h>
#include <unistd.h>

namespace ornivel {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double RssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The kernel gives the value in kB: "VmRSS: 2048 kB" yields 2.0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

long XServerPid() {
    const QByteArray display = qgetenv("DISPLAY");
    // Cuts host and screen off, so "host:1.0" becomes ":1", the form in which the server has it as
    // an argument.
    const QByteArray number = display.mid(display.indexOf(':')).split('.').first();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        if (!isPid)
            continue;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmd.open(QIODevice::ReadOnly))
            continue;
        // The arguments in cmdline are separated by NUL bytes.
        const QList<QByteArray> args = cmd.readAll().split('\0');
        const QByteArray program = args.value(0).split('/').last();
        if (program != "Xvfb" && program != "Xorg" && program != "Xwayland")
            continue;
        if (args.contains(number))
            return pid;
    }
    return 0;
}

double ProcessCpuSeconds(long pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid == 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The name in parentheses may itself hold spaces or ")", so counting starts after the last
    // one.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Fields after the name: state is 3, utime 14, stime 15 (1-based over the whole line).
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    // Needs at least one sample: with 5 samples and p 0.9, 3.6 rounds to index 4, the largest.
    return samples[std::size_t(std::lround(p * double(samples.size() - 1)))];
}

} // namespace ornivel
