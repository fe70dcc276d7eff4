/*
 * Moves entries from callers to the database through a queue guarded by mutex_: Record() appends,
 * Run() on the writer's thread takes batches off the front, and WriteBatch() stores them. Run()
 * lets go of the mutex around database work and sinks, so callers wait only for short queue steps.
 * The totals in counts_ tie the two sides together: Flush() compares them with its target, and
 * Run() works out from them what to warn of. db_ is opened, used and closed on that one thread.
 */
#include "journal/JournalWriter.h"

#include <QDateTime>

#include <algorithm>
#include <iterator>

namespace ornivel {

JournalWriter::JournalWriter(Options options)
    : options_(std::move(options)) {
    thread_ = std::thread([this] { Run(); });
}

JournalWriter::~JournalWriter() {
    Close();
}

bool JournalWriter::Record(JournalEntry entry) {
    {
        const std::lock_guard lock(mutex_);
        if (closing_ || queue_.size() >= options_.queueLimit) {
            ++counts_.refused;
        } else {
            queue_.push_back(std::move(entry));
            ++counts_.taken;
            wake_.notify_one();
            return true;
        }
    }
    wake_.notify_one(); // the writer tells of the refusal
    return false;
}

// Batches leave the queue in the order taken, so totals are enough: with 10 entries taken, the
// wait ends once written plus failed reaches 10, even if more are recorded meanwhile.
bool JournalWriter::Flush(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const qint64 target = counts_.taken;
    return progress_.wait_for(lock, wait,
                              [&] { return counts_.written + counts_.failed >= target; });
}

void JournalWriter::Close() {
    {
        std::unique_lock lock(mutex_);
        if (!closing_) {
            closing_ = true;
            // Set by the first call alone, so a second Close(), such as the destructor's, does not
            // move the deadline.
            closeBy_ = std::chrono::steady_clock::now() + kCloseWait;
        }
        wake_.notify_one();
        progress_.wait_until(lock, closeBy_, [&] { return finished_; });
    }
    // Set after the wait, not before it, so a batch held up by a lock keeps its chance until the
    // deadline.
    giveUp_ = true; // a batch still waiting for another program's lock stops waiting
    if (thread_.joinable())
        thread_.join();
}

JournalWriter::Counts JournalWriter::Counted() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

void JournalWriter::Warn(JournalWarning::Kind kind, const QString& reason, qint64 count) const {
    if (options_.warn)
        options_.warn({kind, options_.path, reason, {}, count});
}

void JournalWriter::Run() {
    if (OpenDatabase())
        RemoveOldEntries();
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a notification sent while the writer was
        // busy is not lost.
        wake_.wait(lock,
                   [&] { return !queue_.empty() || closing_ || counts_.refused > refusalsTold_; });
        if (counts_.refused > refusalsTold_ && !closing_) {
            const qint64 refused = counts_.refused - refusalsTold_;
            // Moves on even when this spell was already told of; otherwise the wait's condition
            // would stay true and the loop would never sleep.
            refusalsTold_ = counts_.refused;
            if (!refusing_) { // once a spell: the close tells the total
                refusing_ = true;
                lock.unlock();
                Warn(JournalWarning::Kind::FallingBehind, {}, refused);
                lock.lock();
            }
        }
        if (queue_.empty()) {
            refusing_ = false;
            if (closing_)
                break;
            continue;
        }
        // Tested between batches: with 5000 entries queued and the time up after the first 2000,
        // the other 3000 count as failed.
        if (closing_ && std::chrono::steady_clock::now() >= closeBy_) {
            counts_.failed += static_cast<qint64>(queue_.size());
            queue_.clear();
            break;
        }
        const auto take = static_cast<std::ptrdiff_t>(std::min(queue_.size(), kBatchLimit));
        std::vector<JournalEntry> batch(std::make_move_iterator(queue_.begin()),
                                        std::make_move_iterator(queue_.begin() + take));
        queue_.erase(queue_.begin(), queue_.begin() + take);
        // The batch now belongs to this thread, so Record() can go on queueing during the write.
        lock.unlock();
        const bool written = WriteBatch(batch);
        lock.lock();
        (written ? counts_.written : counts_.failed) += static_cast<qint64>(batch.size());
        const qint64 total = counts_.written;
        progress_.notify_all();
        if (written && options_.written) {
            // The total was copied under the lock; the sink runs without it and may therefore call
            // Counted() or Record().
            lock.unlock();
            options_.written(total);
            lock.lock();
        }
        // Looked at only after a batch, so an idle writer removes nothing until entries arrive
        // again.
        if (!closing_ && db_ &&
            std::chrono::steady_clock::now() - lastRemoval_ >= kRetentionEvery) {
            lock.unlock();
            RemoveOldEntries();
            lock.lock();
        }
    }
    const qint64 notRecorded = counts_.failed + counts_.refused;
    lock.unlock();
    // The database is closed before finished_ is set, so whoever sees the flag finds the
    // connection gone.
    db_.reset();
    if (notRecorded > 0)
        Warn(JournalWarning::Kind::NotRecorded, {}, notRecorded);
    lock.lock();
    finished_ = true;
    progress_.notify_all();
}

// Called again for each batch, so a journal that could not be opened gets another try;
// openFailing_ keeps repeated failures to one warning until an open succeeds.
bool JournalWriter::OpenDatabase() {
    if (db_)
        return true;
    try {
        db_ = std::make_unique<JournalDatabase>(
            options_.path,
            JournalDatabase::Options{JournalDatabase::Access::Write,
                                     JournalDatabase::kDefaultBusyLimit, &giveUp_, options_.warn});
        openFailing_ = false;
        return true;
    } catch (const std::exception& e) {
        if (!openFailing_) {
            const auto* journal = dynamic_cast<const JournalError*>(&e);
            Warn(JournalWarning::Kind::CannotOpen,
                 journal ? journal->Reason() : QString::fromLocal8Bit(e.what()));
        }
        openFailing_ = true;
        return false;
    }
}

// False means the whole batch is lost and counted as failed: Run() does not queue it again.
bool JournalWriter::WriteBatch(const std::vector<JournalEntry>& batch) {
    // A second try after a damaged file was moved aside, into the new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenDatabase())
            return false;
        try {
            db_->Insert(batch);
            writeFailing_ = false;
            return true;
        } catch (const JournalError& e) {
            if (e.Damaged() && attempt == 0) {
                try {
                    db_->MoveAsideDamaged(e);
                } catch (const JournalError& moveFailed) {
                    WriteFailed(moveFailed.Reason());
                }
                // Without this, OpenDatabase() would return at once with the old connection and
                // the second try would not open the path afresh.
                db_.reset();
                continue;
            }
            WriteFailed(e.Reason());
            return false;
        } catch (const std::exception& e) { // nothing may end the writer's thread
            WriteFailed(QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    return false;
}

void JournalWriter::WriteFailed(const QString& reason) {
    if (!writeFailing_)
        Warn(JournalWarning::Kind::CannotWrite, reason);
    writeFailing_ = true;
}

void JournalWriter::RemoveOldEntries() {
    // Noted before the deletion, so a failed removal also waits out kRetentionEvery.
    lastRemoval_ = std::chrono::steady_clock::now();
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-options_.retentionDays);
    try {
        // The callback locks mutex_ to see a close, so this method must be called with the mutex
        // free.
        db_->DeleteBefore(cutoff, [this] {
            const std::lock_guard lock(mutex_);
            return closing_;
        });
    } catch (const JournalError& e) {
        // Old entries kept a while longer hurt nobody; the next batch tells whether the file
        // can still be written.
        WriteFailed(e.Reason());
    } catch (const std::exception& e) {
        WriteFailed(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace ornivel
