#pragma once
// A simulated fleet: any number of TCP boards on one port number, one board per loopback
// address (board 1 at the first address, board 2 at the next, …), served by one thread of its
// own through epoll, so that thousands of boards cost no thread each. Each board speaks the
// wire protocol as SimulatedBoard does (one stored message per display address, answered to a
// read request) or breaks it as its kind says; it counts the connections open at once and
// records what each board received.
//
// How a board is dead without privileges: its address has a listener with an accept queue of
// one that a connection of the fleet's own fills and that is never accepted; the system then
// drops every further connection request to it, so a connect never completes. A refusing board
// has no listener at all, so its address answers with a reset.
//
// Start, the accessors and the destructor from any one thread; the report callback runs on the
// fleet's thread.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ornivel {

struct BoardFrame;

class SimulatedFleet {
public:
    enum class Kind {
        Live,         // takes every frame, answers read requests
        Dead,         // the connect never completes
        Refusing,     // the connection is refused
        Slow,         // reads only `delay` after the connection came
        NeverReading, // takes the connection, never reads (its small window soon stays shut)
        Resetting,    // resets the connection as soon as bytes come
        Trickling,    // reads one byte every `delay`, through a small window
        Flooding,     // answers a read request with bytes that never end a frame
    };
    struct Setup {
        int boards = 1;
        QHostAddress first{QStringLiteral("127.1.0.1")};
        quint16 port = 0;          // 0: a free one
        std::map<int, Kind> kinds; // by board number from 1; boards not named are Live
        std::chrono::milliseconds delay{500};
        QByteArray stored; // the message body each board starts with, every address
    };
    // The lines kept of what one board received, its first ones.
    static constexpr int kMaxLinesPerBoard = 64;
    // The small receive window of a board that never reads or trickles.
    static constexpr int kSmallWindow = 4096;
    // How much a flooding board sends before it hangs up.
    static constexpr qsizetype kFloodBytes = 1024 * 1024;

    explicit SimulatedFleet(Setup setup);
    ~SimulatedFleet();
    SimulatedFleet(const SimulatedFleet&) = delete;
    SimulatedFleet& operator=(const SimulatedFleet&) = delete;

    // Each line as it comes: the board's address, a blank, what SimulatedBoard reports. Before
    // Start.
    void SetReport(std::function<void(const QString&)> report) { report_ = std::move(report); }
    // Binds every board and starts the thread; false (ErrorString says why) when a board's
    // address and port cannot be bound.
    bool Start();
    QString ErrorString() const { return error_; }
    quint16 Port() const { return port_; }
    QString AddressOf(int board) const;

    // The most connections open at once so far.
    int PeakConnections() const { return peak_.load(); }
    // The frame lines board received, in order (the first kMaxLinesPerBoard).
    QStringList Received(int board) const;

private:
    struct Session;
    void Run();
    bool Bind(int board);
    void Accept(int board);
    void Readable(Session& session);
    void Writable(Session& session);
    void Handle(Session& session, const std::vector<BoardFrame>& frames);
    void Timers();
    void Close(Session& session, bool reset = false);
    void Watch(Session& session, unsigned events);
    void Record(int board, const QString& line);

    Setup setup_;
    std::function<void(const QString&)> report_;
    QString error_;
    quint16 port_ = 0;
    int epoll_ = -1;
    int wake_ = -1;                // an eventfd that ends the thread
    std::map<int, int> listeners_; // socket by board
    std::vector<int> fillers_;     // the held connections that make dead boards dead
    std::map<int, std::unique_ptr<Session>> sessions_; // by socket
    int open_ = 0;                                     // connections open now (the fleet's thread)
    std::atomic<int> peak_{0};
    mutable std::mutex mutex_; // guards received_
    std::map<int, QStringList> received_;
    std::thread thread_;
};

} // namespace ornivel
