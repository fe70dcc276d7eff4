#pragma once
// A simulated board: a peer that speaks the wire protocol, for tests, the command line and the
// program's demo mode. It serves TCP connections and/or a pseudo-terminal, keeps one stored
// message body per display address, answers a read request with a text frame of the stored
// body, takes clock, brightness and Bluetooth frames after checking them, and reports every
// frame (and every malformed one) as one line through Report. Options make it misbehave for
// fault tests. Lives in the thread whose event loop runs it; call it only from that thread.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <array>
#include <chrono>
#include <list>
#include <memory>
#include <vector>

#include "boardsim/FrameParser.h"
#include "link/Protocol.h"

namespace ornivel {

// How a simulated board breaks the protocol, for fault tests.
struct BoardMisbehaviour {
    bool wrongAddress = false; // answer a read request with the next address (10: 0)
    int stopReplyAfter = -1;   // send only the first N bytes of a reply
    int closeAfter = -1;       // close a connection once N bytes have come in
    bool mute = false;         // never answer
};

class SimulatedBoard : public QObject {
    Q_OBJECT
public:
    static constexpr int kAddressCount = kMaxAddress - kMinAddress + 1;
    // How long a lone 0x10 0x40 waits before it counts as a read request for address 0.
    static constexpr std::chrono::milliseconds kQuietTime{50};

    explicit SimulatedBoard(BoardMisbehaviour misbehaviour = {}, QObject* parent = nullptr);
    ~SimulatedBoard() override;

    // Port 0 picks a free port; TcpPort() tells which.
    bool ListenTcp(const QHostAddress& address, quint16 port);
    quint16 TcpPort() const { return server_.serverPort(); }
    // Creates a pseudo-terminal; a host opens PtyPath() as its serial port.
    bool OpenPty();
    QString PtyPath() const { return ptyPath_; }
    QString ErrorString() const { return error_; }

    // The message body as stored (unescaped, as the text frame carried it).
    QByteArray StoredBody(int address) const;

Q_SIGNALS:
    void Report(const QString& line);
    // Each frame received, just before its Report line.
    void FrameReceived(const ornivel::BoardFrame& frame);
    // The pseudo-terminal was closed (by the closeAfter misbehaviour).
    void PtyClosed();

private:
    class Session;
    class TcpSession;
    class PtySession;

    void AddSession(std::unique_ptr<Session> session);
    void RemoveSession(Session* session);
    void Receive(Session& session, QByteArray bytes);
    void Handle(Session& session, const std::vector<BoardFrame>& frames);
    void Answer(Session& session, int address);

    BoardMisbehaviour misbehaviour_;
    QTcpServer server_;
    QString ptyPath_;
    QString error_;
    std::array<QByteArray, kAddressCount> stored_;
    std::list<std::unique_ptr<Session>> sessions_;
};

} // namespace ornivel
