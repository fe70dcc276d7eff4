#pragma once
// A TCP listener on the loopback address with a small receive buffer: a board whose system takes
// the connection but whose program never reads soon stops acknowledging what it is sent.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ornivel::test {

class SmallWindowListener {
public:
    explicit SmallWindowListener(int receiveBuffer)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof at;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), len) == 0 && ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len) == 0)
            port_ = ntohs(at.sin_port);
    }
    ~SmallWindowListener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SmallWindowListener(const SmallWindowListener&) = delete;
    SmallWindowListener& operator=(const SmallWindowListener&) = delete;

    // Listening: a port to connect to.
    bool Made() const { return port_ != 0; }
    int Fd() const { return fd_; }
    quint16 Port() const { return port_; }

private:
    int fd_;
    quint16 port_ = 0;
};

} // namespace ornivel::test
