/*
 * Carries a signal from the handler, where hardly any call is allowed, to the event loop through a
 * process-wide socket pair. The constructor claims the pair and installs the handlers, Drain turns
 * bytes into Requested, and the destructor undoes it all. A null notifier_ marks an instance that
 * owns nothing.
 */
#include "app/ui/SignalCloser.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ornivel {

#ifdef Q_OS_UNIX
namespace {

constexpr std::array kCloseSignals{SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[kCloseSignals.size()];

// Interrupted code may be about to read errno, so the write must not change it.
extern "C" void OnCloseSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalCloser::SignalCloser(QObject* parent)
    : QObject(parent) {
    // A second instance stops here and stays inactive, leaving the first one's pair and handlers
    // alone.
    if (gPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0)
        return;
    // A burst of signals never blocks the handler: a full pipe drops the extra bytes.
    ::fcntl(gPipe[1], F_SETFL, ::fcntl(gPipe[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(gPipe[0], F_SETFL, ::fcntl(gPipe[0], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::Drain);
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCloseSignals.size(); ++i)
        ::sigaction(kCloseSignals[i], &action, &gPrevious[i]);
}

SignalCloser::~SignalCloser() {
    if (!notifier_)
        return;
    // Handlers go back before the descriptors close, so no late signal writes to a closed or
    // reused one.
    for (std::size_t i = 0; i < kCloseSignals.size(); ++i)
        ::sigaction(kCloseSignals[i], &gPrevious[i], nullptr);
    delete notifier_;
    notifier_ = nullptr;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void SignalCloser::Drain() {
    unsigned char bytes[16];
    ssize_t n;
    // The read end does not block, so an emptied socket returns -1 and ends the loop instead of
    // freezing the UI.
    while ((n = ::read(gPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT Requested(bytes[i]);
}

#else

SignalCloser::SignalCloser(QObject* parent)
    : QObject(parent) {}
SignalCloser::~SignalCloser() = default;
void SignalCloser::Drain() {}

#endif

void SignalCloser::CloseOnRequest(QWidget* window) {
    connect(this, &SignalCloser::Requested, window, [window] {
        // Refusing one dialog may uncover another; the limit of 16 keeps a dialog that stays open
        // from looping forever.
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == window)
                break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        window->close();
    });
}

} // namespace ornivel
