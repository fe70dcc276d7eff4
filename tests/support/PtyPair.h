#pragma once
// A pseudo-terminal pair made inside a test: the channel opens the device path of the far end
// as its serial port. Both ends stay open for the life of the pair.

#include <QString>

#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace ornivel::test {

class PtyPair {
public:
    PtyPair() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    ~PtyPair() {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Made() const { return master_ >= 0; }
    QString DevicePath() const { return QString::fromLocal8Bit(ptsname(master_)); }

private:
    int master_ = -1;
    int slave_ = -1;
};

} // namespace ornivel::test
