#pragma once
// Records journal entries from any thread without holding the caller up: Record() puts the
// entry in a bounded queue and returns; the writer's own thread writes what has gathered, one
// transaction per batch, so a pass over many boards costs a few commits rather than one each.
//
// A journal that cannot be opened or written never stops a request: Record() still returns at
// once, the entries that could not be written are counted, and the warning sink hears of it
// once per spell of trouble (JournalWarning says what and where). When the queue is full (the
// disk far slower than the boards) an entry is not taken: it is counted and warned of, never
// waited for, so the UI thread is never held up. The file is opened on the writer's thread; a
// damaged one is moved aside there and a new one begun; entries older than the retention bound
// are removed at the start and once an hour.
//
// Close() (and the destructor) writes what is queued within about a second, counts what is left
// as not recorded, warns of every entry not recorded in the run, and ends the thread. Record and
// Flush: any thread. The sinks are called on the writer's thread; one that updates a window
// hands its text over to the UI thread itself.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "journal/JournalDatabase.h"
#include "journal/JournalEntry.h"
#include "journal/JournalSettings.h"

namespace ornivel {

class JournalWriter {
public:
    static constexpr std::size_t kDefaultQueueLimit = 50'000;
    static constexpr std::size_t kBatchLimit = 2'000;
    static constexpr std::chrono::milliseconds kCloseWait{900};
    static constexpr std::chrono::minutes kRetentionEvery{60};

    struct Options {
        QString path; // JournalPath(profile)
        int retentionDays = kDefaultJournalRetentionDays;
        std::size_t queueLimit = kDefaultQueueLimit;
        JournalWarningSink warn;
        // After each batch written: how many entries this writer has written in all.
        std::function<void(qint64 written)> written;
    };

    struct Counts {
        qint64 taken = 0;   // entries Record() took into the queue
        qint64 written = 0; // of those, in the file
        qint64 failed = 0;  // of those, not written: the file could not be opened or written
        qint64 refused = 0; // entries Record() did not take: the queue was full, or closed
    };

    explicit JournalWriter(Options options);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Queues the entry; false when it was not taken (counted in `refused`).
    bool Record(JournalEntry entry);

    // Waits up to `wait` until every entry taken before the call is written or has failed; true
    // when that happened within the wait.
    bool Flush(std::chrono::milliseconds wait);

    // Writes what is queued within kCloseWait and ends the thread. Record() refuses from then.
    void Close();

    Counts Counted() const;

private:
    void Run();
    bool WriteBatch(const std::vector<JournalEntry>& batch);
    bool OpenDatabase();
    void RemoveOldEntries();
    void Warn(JournalWarning::Kind kind, const QString& reason, qint64 count = 0) const;
    void WriteFailed(const QString& reason); // warns once a spell

    Options options_;
    std::unique_ptr<JournalDatabase> db_; // the writer's thread alone
    bool openFailing_ = false;            // the writer's thread alone
    bool writeFailing_ = false;           // the writer's thread alone
    std::chrono::steady_clock::time_point lastRemoval_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the writer: entries, a close, or refusals to tell
    std::condition_variable progress_; // Flush and Close: a batch done, or the thread ended
    std::deque<JournalEntry> queue_;
    Counts counts_;
    qint64 refusalsTold_ = 0;
    bool refusing_ = false; // told of refusals since the queue was last empty
    bool closing_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point closeBy_;
    std::atomic<bool> giveUp_{false}; // a wait for another program's lock ends at once

    std::thread thread_;
};

} // namespace ornivel
