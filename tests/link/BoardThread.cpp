/*
 * Runs a simulated board on its own event loop for a test on another thread. Calls into the board
 * are posted to its thread and block until done; report lines come back through a list guarded by
 * a mutex.
 */
#include "BoardThread.h"

#include <QMetaObject>

#include <chrono>

namespace ornivel::test {

BoardThread::BoardThread(Mode mode, BoardMisbehaviour misbehaviour) {
    thread_.start();
    board_ = new SimulatedBoard(misbehaviour);
    board_->moveToThread(&thread_);
    // A direct connection stores the line on the thread that emits it, hence the lock.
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

BoardThread::~BoardThread() {
    // The board is deleted on its own thread while the event loop still runs; after quit() this
    // blocking call could wait forever.
    QMetaObject::invokeMethod(
        board_, [this] { delete board_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString BoardThread::WaitForLine(const QString& prefix) {
    std::unique_lock lock(mutex_);
    QString found;
    changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        // Lines that do not match are passed over for good: after a wait for the second line, the
        // first can no longer be found.
        for (; taken_ < lines_.size(); ++taken_) {
            if (lines_[taken_].startsWith(prefix)) {
                found = lines_[taken_++];
                return true;
            }
        }
        return false;
    });
    return found;
}

QStringList BoardThread::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

QByteArray BoardThread::StoredBody(int address) {
    QByteArray body;
    QMetaObject::invokeMethod(
        board_, [&] { body = board_->StoredBody(address); }, Qt::BlockingQueuedConnection);
    return body;
}

} // namespace ornivel::test
