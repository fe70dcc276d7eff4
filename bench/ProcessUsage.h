#pragma once
// What the benchmarks that run windows on a display measure of the processes: CPU time of this
// process and of another (the X server of $DISPLAY), resident memory, percentiles. Linux /proc;
// plain functions.

#include <vector>

namespace ornivel {

// User and system CPU seconds of this process.
double CpuSeconds();
// Resident memory of this process in MB.
double RssMb();
// The X server of $DISPLAY: an Xvfb, Xorg or Xwayland process naming that display; 0 if none.
long XServerPid();
// CPU seconds the process has used (user and system), from /proc/PID/stat; 0 when unreadable.
double ProcessCpuSeconds(long pid);
// The p-th (0..1) value of the samples, nearest rank.
double Percentile(std::vector<double> samples, double p);

} // namespace ornivel
