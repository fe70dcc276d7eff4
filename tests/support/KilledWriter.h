#pragma once
// A writer killed with SIGKILL halfway through writing a file, as a shutdown or the
// out-of-memory killer leaves it. The write runs in a child process whose file-size limit is
// `limit` bytes: its first write past the limit raises SIGXFSZ, which stops the child right
// there, and the test process then kills it.

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ornivel::test {

namespace killed_writer {
inline void StopHere(int) {
    ::raise(SIGSTOP);
}
} // namespace killed_writer

// True when the child was stopped in a write and then killed; false when its writes never
// passed the limit (or there was no child).
inline bool KillWriterMidWrite(rlim_t limit, const std::function<void()>& write) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::signal(SIGXFSZ, killed_writer::StopHere);
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid)
        return false;
    if (!WIFSTOPPED(status))
        return false; // it ended on its own, and is gone
    ::kill(pid, SIGKILL);
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace ornivel::test
