#pragma once
// What goes wrong with the journal file. JournalError is thrown by the database and the queries;
// JournalWarning is what the writer reports instead, since a journal that fails never stops a
// request. Plain values: any thread.

#include <QString>

#include <stdexcept>

namespace ornivel {

class JournalError : public std::runtime_error {
public:
    // `damaged`: the file is not a database, or its content is broken (moved aside on open).
    // `busy`: another connection's lock stood in the way, and trying again may succeed.
    JournalError(const QString& path, const QString& reason, bool damaged = false,
                 bool busy = false);
    const QString& Path() const { return path_; }
    const QString& Reason() const { return reason_; }
    bool Damaged() const { return damaged_; }
    bool Busy() const { return busy_; }

private:
    QString path_;
    QString reason_;
    bool damaged_;
    bool busy_;
};

struct JournalWarning {
    enum class Kind {
        CannotOpen,    // the file could not be opened or made: nothing is recorded until it can be
        CannotWrite,   // a batch could not be written (disk full, read-only, busy too long)
        Damaged,       // the file was damaged: moved aside to `aside`, a new journal begun
        FallingBehind, // the writer's queue was full: requests were not recorded
        NotRecorded,   // at the close: how many requests in all never reached the file
    };
    Kind kind = Kind::CannotOpen;
    QString path;     // the journal file
    QString reason;   // the system's or the database's words; empty where there are none
    QString aside;    // Damaged: where the damaged file went
    qint64 count = 0; // FallingBehind, NotRecorded: requests not recorded

    // One English sentence, as the command line prints it after "warning: ".
    QString Text() const;
    // The same for the window, in Russian.
    QString WindowText() const;
};

} // namespace ornivel
