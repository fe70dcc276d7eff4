/*
 * Runs a board that hosts reach over TCP or a pseudo-terminal. Each connection is a Session with
 * its own FrameParser: its bytes go through Receive and the parser to Handle, which stores texts,
 * reports the frames and passes read requests to Answer, whose reply leaves through Session::Send.
 * The quiet timer calls Handle too, once a pause settles what the parser holds. All sessions share
 * stored_, so a text sent over one connection can be read back over another. Sessions must be
 * created on the board's thread, because their timers and notifiers live where they are made.
 */
#include "boardsim/SimulatedBoard.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace ornivel {

class SimulatedBoard::Session {
public:
    explicit Session(SimulatedBoard& board)
        : board_(board) {
        quiet_.setSingleShot(true);
        QObject::connect(&quiet_, &QTimer::timeout, &board,
                         [this] { board_.Handle(*this, parser.Quiet()); });
    }
    virtual ~Session() = default;
    virtual void Send(const QByteArray& bytes) = 0;
    // Ends the connection at once; the board drops the session afterwards.
    virtual void Close() = 0;

    // Each chunk starts the wait anew, so the timer fires only after kQuietTime without bytes.
    void RestartQuietTime() { quiet_.start(kQuietTime); }

    FrameParser parser;
    qint64 received = 0;
    bool closed = false;

protected:
    SimulatedBoard& board_;

private:
    QTimer quiet_;
};

class SimulatedBoard::TcpSession : public Session {
public:
    // A read buffer size of 0 means no limit in Qt, so a closeAfter of 0 sets 1 instead.
    TcpSession(SimulatedBoard& board, QTcpSocket* socket, int closeAfter)
        : Session(board)
        , socket_(socket) {
        // A board that hangs up after N bytes takes no more than those in: the rest stays
        // unread, so its hang-up resets the connection, as a real board's would.
        if (closeAfter >= 0)
            socket_->setReadBufferSize(std::max(closeAfter, 1));
        QObject::connect(socket_, &QTcpSocket::readyRead, &board, [this] {
            if (!closed)
                board_.Receive(*this, socket_->readAll());
        });
        QObject::connect(socket_, &QTcpSocket::disconnected, &board, [this] {
            if (closed)
                return;
            // Set before Handle, so that a read request found by Finish is reported but not
            // answered on a dead connection.
            closed = true;
            board_.Handle(*this, parser.Finish());
            board_.RemoveSession(this);
        });
    }
    ~TcpSession() override {
        socket_->disconnect(); // no late signal may reach a session that is gone
        socket_->deleteLater();
    }

    void Send(const QByteArray& bytes) override { socket_->write(bytes); }
    void Close() override {
        // abort() can emit disconnected during the call; with closed already set, that handler
        // returns and the session is not finished or removed a second time.
        closed = true;
        socket_->abort();
        board_.RemoveSession(this);
    }

private:
    QTcpSocket* socket_;
};

class SimulatedBoard::PtySession : public Session {
public:
    PtySession(SimulatedBoard& board, int master, int slave)
        : Session(board)
        , master_(master)
        , slave_(slave)
        , readable_(master, QSocketNotifier::Read)
        , writable_(master, QSocketNotifier::Write) {
        // A write notifier keeps firing while there is room, so it is on only while Flush has
        // bytes left over.
        writable_.setEnabled(false);
        QObject::connect(&readable_, &QSocketNotifier::activated, &board, [this] { ReadAll(); });
        QObject::connect(&writable_, &QSocketNotifier::activated, &board, [this] { Flush(); });
    }
    ~PtySession() override { CloseFds(); }

    void Send(const QByteArray& bytes) override {
        // What an earlier host left unread must not reach the next one.
        tcflush(slave_, TCIFLUSH);
        out_ += bytes;
        Flush();
    }
    void Close() override {
        closed = true;
        CloseFds();
        Q_EMIT board_.PtyClosed();
        board_.RemoveSession(this);
    }

private:
    // Empties the non-blocking master before handing the bytes over in one piece. Receive comes
    // last because it may close the session.
    void ReadAll() {
        QByteArray in;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            in.append(buf, n);
        }
        if (!in.isEmpty() && !closed)
            board_.Receive(*this, in);
    }
    void Flush() {
        while (!out_.isEmpty()) {
            const ssize_t n = ::write(master_, out_.constData(), size_t(out_.size()));
            if (n > 0) {
                out_.remove(0, n);
            } else if (n < 0 && errno == EAGAIN) {
                writable_.setEnabled(true);
                return;
            } else {
                out_.clear();
            }
        }
        writable_.setEnabled(false);
    }
    // Runs from Close and again from the destructor. The -1 keeps the second run from closing a
    // number that may belong to another descriptor by then.
    void CloseFds() {
        readable_.setEnabled(false);
        writable_.setEnabled(false);
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        master_ = slave_ = -1;
    }

    int master_;
    int slave_; // held open so that the terminal stays up between hosts
    QSocketNotifier readable_;
    QSocketNotifier writable_;
    QByteArray out_;
};

SimulatedBoard::SimulatedBoard(BoardMisbehaviour misbehaviour, QObject* parent)
    : QObject(parent)
    , misbehaviour_(misbehaviour)
    , server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            AddSession(std::make_unique<TcpSession>(*this, socket, misbehaviour_.closeAfter));
    });
}

// Defined here, where Session is a complete type. sessions_ is the last member and so is destroyed
// first, while server_, the parent of the TCP sockets, still exists.
SimulatedBoard::~SimulatedBoard() = default;

bool SimulatedBoard::ListenTcp(const QHostAddress& address, quint16 port) {
    if (server_.listen(address, port))
        return true;
    error_ = server_.errorString();
    return false;
}

bool SimulatedBoard::OpenPty() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Raw mode turns off echo, line buffering and CR LF translation, which would alter binary
    // frames.
    termios raw{};
    if (tcgetattr(slave, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    // ReadAll loops until a read brings nothing; on a blocking master it would stall the event
    // loop.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    ptyPath_ = QString::fromLocal8Bit(ptsname(master));
    AddSession(std::make_unique<PtySession>(*this, master, slave));
    return true;
}

QByteArray SimulatedBoard::StoredBody(int address) const {
    return address >= 0 && address < kAddressCount ? stored_[address] : QByteArray();
}

void SimulatedBoard::AddSession(std::unique_ptr<Session> session) {
    sessions_.push_back(std::move(session));
}

void SimulatedBoard::RemoveSession(Session* session) {
    // Sessions go from within their own handlers, so the deletion waits for the event loop.
    QTimer::singleShot(0, this, [this, session] {
        sessions_.remove_if([session](const auto& s) { return s.get() == session; });
    });
}

void SimulatedBoard::Receive(Session& session, QByteArray bytes) {
    bool closeNow = false;
    if (misbehaviour_.closeAfter >= 0) {
        // With closeAfter 10 and 6 bytes already in, a chunk of 7 is cut to 4 and the connection
        // closes; a chunk of exactly 4 closes it too.
        const qint64 room = misbehaviour_.closeAfter - session.received;
        if (bytes.size() >= room) {
            bytes.truncate(room);
            closeNow = true;
        }
    }
    session.received += bytes.size();
    Handle(session, session.parser.Feed(bytes));
    if (closeNow) {
        // Finish also empties the parser, so a quiet timer that is still running finds nothing to
        // report.
        Handle(session, session.parser.Finish());
        Q_EMIT Report(QStringLiteral("closed after %1 bytes").arg(session.received));
        session.Close();
        return;
    }
    session.RestartQuietTime();
}

void SimulatedBoard::Handle(Session& session, const std::vector<BoardFrame>& frames) {
    // Frames are taken in order of arrival, so a read request behind a text for the same address
    // gets the new text.
    for (const BoardFrame& f : frames) {
        Q_EMIT FrameReceived(f);
        Q_EMIT Report(f.Line());
        if (f.kind == BoardFrame::Kind::Text)
            stored_[f.address] = f.data;
        else if (f.kind == BoardFrame::Kind::Read && !session.closed)
            Answer(session, f.address);
    }
}

void SimulatedBoard::Answer(Session& session, int address) {
    if (misbehaviour_.mute)
        return;
    // Only the address in the frame changes, 3 to 4 or the highest to 0; the body is still that of
    // the address asked for.
    const int replyAddress = misbehaviour_.wrongAddress ? (address + 1) % kAddressCount : address;
    QByteArray bytes = TextReplyFrame(replyAddress, stored_[address]);
    if (misbehaviour_.stopReplyAfter >= 0)
        bytes.truncate(misbehaviour_.stopReplyAfter);
    Q_EMIT Report(QStringLiteral("reply %1").arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
    session.Send(bytes);
}

} // namespace ornivel
