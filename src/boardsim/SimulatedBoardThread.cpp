/*
 * Moves a board onto its own thread and runs its set-up, queries and deletion there, blocking the
 * caller meanwhile. Report lines reach waiting threads through lines_, guarded by mutex_ and
 * announced by changed_. Calls must not come from the board's thread, which would wait for itself.
 */
#include "boardsim/SimulatedBoardThread.h"

#include <QMetaObject>

namespace ornivel {

SimulatedBoardThread::SimulatedBoardThread(Mode mode, BoardMisbehaviour misbehaviour) {
    thread_.start();
    board_ = new SimulatedBoard(misbehaviour);
    board_->moveToThread(&thread_);
    QObject::connect(
        board_, &SimulatedBoard::Report, board_,
        [this](const QString& line) {
            {
                std::lock_guard lock(mutex_);
                lines_.append(line);
            }
            changed_.notify_all();
        },
        Qt::DirectConnection);
    // Blocks so that port_ and ptyPath_ are set before the constructor returns; after a failure
    // they are 0 and empty.
    QMetaObject::invokeMethod(
        board_,
        [this, mode] {
            if (mode == Mode::Tcp) {
                board_->ListenTcp(QHostAddress::LocalHost, 0);
                port_ = board_->TcpPort();
            } else {
                board_->OpenPty();
                ptyPath_ = board_->PtyPath();
            }
        },
        Qt::BlockingQueuedConnection);
}

// The board's timers and sockets belong to its thread, so it is deleted there, before the event
// loop is told to quit.
SimulatedBoardThread::~SimulatedBoardThread() {
    QMetaObject::invokeMethod(
        board_, [this] { delete board_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString SimulatedBoardThread::WaitForLine(const QString& prefix,
                                          std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    QString found;
    // The test also runs before the first wait, so lines that came earlier count.
    changed_.wait_for(lock, timeout, [&] {
        while (!lines_.isEmpty()) {
            const QString line = lines_.takeFirst();
            if (line.startsWith(prefix)) {
                found = line;
                return true;
            }
        }
        return false;
    });
    return found;
}

QByteArray SimulatedBoardThread::StoredBody(int address) {
    QByteArray body;
    QMetaObject::invokeMethod(
        board_, [&] { body = board_->StoredBody(address); }, Qt::BlockingQueuedConnection);
    return body;
}

} // namespace ornivel
