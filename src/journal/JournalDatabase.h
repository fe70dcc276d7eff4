#pragma once
// One connection to the journal file, an SQLite database in WAL mode that the window, the
// command line and a site gateway all write at once: each batch of entries is one transaction
// (BEGIN IMMEDIATE); a writer that finds the file locked waits within a bound, and a reader never
// waits for a writer. Opening brings an older schema up to this version, step by step, in one
// transaction; a file made by a newer version is refused. A file that is damaged (not a
// database, or broken inside) is moved aside, with a warning, and a new one begun.
//
// Throws JournalError when the file cannot be opened, read or written. Used by one thread at a
// time; each thread or process opens its own.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <sys/types.h>

#include "journal/JournalEntry.h"
#include "journal/JournalError.h"

struct sqlite3;

namespace ornivel {

class SqliteStatement;

using JournalWarningSink = std::function<void(const JournalWarning&)>;

class JournalDatabase {
public:
    // The version this program writes (SQLite's user_version of the file).
    static constexpr int kSchemaVersion = 1;
    // How long a write waits for another program's transaction before it gives up.
    static constexpr std::chrono::milliseconds kDefaultBusyLimit{5000};

    enum class Access {
        Write, // makes the file when it is missing
        Read,  // the file must be there; opened read-only when it may not be written
    };

    struct Options {
        Access access = Access::Write;
        std::chrono::milliseconds busyLimit = kDefaultBusyLimit;
        // When set, a wait for another program's lock ends at once (a writer closing).
        const std::atomic<bool>* giveUp = nullptr;
        // Told when a damaged file was moved aside on opening.
        JournalWarningSink warn;
    };
    // To answer questions: the common limits, warnings to `warn`.
    static Options ForReading(JournalWarningSink warn = {}) {
        return {Access::Read, kDefaultBusyLimit, nullptr, std::move(warn)};
    }

    JournalDatabase(const QString& path, Options options);
    ~JournalDatabase();
    JournalDatabase(const JournalDatabase&) = delete;
    JournalDatabase& operator=(const JournalDatabase&) = delete;

    const QString& Path() const { return path_; }

    // Adds the entries in one transaction: all of them or, on failure, none.
    void Insert(std::span<const JournalEntry> entries);

    // Removes the entries that began before `cutoff`, a few thousand per transaction so that
    // other writers are not held up, until none is left or `stop` says so. Returns how many.
    qint64 DeleteBefore(const QDateTime& cutoff, const std::function<bool()>& stop);

    // After `why` found the file damaged: moves it (with its write-ahead log) aside, to
    // "<path>.damaged-<UTC time>", under the journal's lock ("<path>.lock"), and tells the
    // warning sink, unless another program did so already (the file at the path is no longer
    // the one this connection opened). Returns the new name, or empty when nothing was moved.
    // The connection is closed first: open the path again for the new journal. Throws
    // JournalError when the file cannot be moved.
    QString MoveAsideDamaged(const JournalError& why);

    // For the queries: the connection itself.
    sqlite3* Handle() const { return db_; }

private:
    void Open();
    // What an open does once the file is open: the schema read and checked, the journal mode
    // set where the file may be written, the schema brought up to date.
    void SetUp(bool write);
    void Close();
    void Migrate(); // from an older version to this one
    static int Busy(void* self, int count);

    QString path_;
    Options options_;
    sqlite3* db_ = nullptr;
    ino_t inode_ = 0; // of the file opened, to tell it from a new one at the same path
    std::chrono::steady_clock::time_point busySince_;
    std::unique_ptr<SqliteStatement> insert_;
};

} // namespace ornivel
