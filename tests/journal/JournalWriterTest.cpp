// The writer: entries from several processes at once, a writer killed halfway, old entries
// removed, and every kind of trouble (no file, a full disk, a damaged file, a queue that fills,
// a lock held too long) a warning and a count, never a throw or a wait without end.
#include "journal/JournalWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "journal/JournalQueries.h"
#include "journal/JournalSamples.h"
#include "profile/IniDocument.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"
#include "support/RunProgram.h"

namespace ornivel {
namespace {

using test::RawSqlite;
using test::SampleEntry;
using Kind = JournalWarning::Kind;

// Entries are recorded through JournalWriter, in this process or by a helper program started as a
// process of its own, and the writer's counts are then compared with the warnings it gave and the
// rows a separate SQLite connection finds. The usual order is Record, Flush to wait for the queue,
// Close, and only then the checks, because counts and warnings are final after Close. Warnings
// arrive through a callback that shares the list with the test under a mutex. Direct use of the
// list is limited to moments when no writer is at work.
class JournalWriterTest : public ::testing::Test {
protected:
    JournalWriter::Options OptionsFor(const QString& file) {
        JournalWriter::Options o;
        o.path = file;
        o.warn = [this](const JournalWarning& w) {
            const std::lock_guard lock(mutex);
            warnings.push_back(w);
        };
        return o;
    }
    // Returns copies in the order they arrived, so a caller can look at them without holding the
    // mutex.
    std::vector<JournalWarning> Warnings(Kind kind) {
        const std::lock_guard lock(mutex);
        std::vector<JournalWarning> found;
        for (const JournalWarning& w : warnings)
            if (w.kind == kind)
                found.push_back(w);
        return found;
    }
    // Opens a connection for each call and so counts only what has been committed to the file,
    // whatever the writer itself believes.
    qint64 Rows() {
        RawSqlite raw(path);
        return raw.Integer("SELECT count(*) FROM requests");
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    std::mutex mutex;
    std::vector<JournalWarning> warnings;
};

struct Retention {
    int days;
    std::vector<QString> kept; // details, newest first
};

TEST_F(JournalWriterTest, EntriesOlderThanTheRetentionBoundAreRemoved) {
    // Taken once, so that the ages of all entries in both cases are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Retention cases[] = {
        {400, {"new", "1 day", "399 days"}},
        {30, {"new", "1 day"}},
    };
    for (const Retention& c : cases) {
        SCOPED_TRACE(c.days);
        QFile::remove(path);
        {
            JournalDatabase db(path, {});
            std::vector<JournalEntry> old;
            // The ages lie on both sides of the bounds: with 400 days the entry of 401 goes and
            // that of 399 stays, and with 30 days only that of 1 day stays. They are inserted
            // straight through JournalDatabase, so the old rows are in the file before the writer
            // opens it.
            for (const int days : {500, 401, 399, 1})
                old.push_back(SampleEntry(
                    1, now.addDays(-days), OutcomeClass::Done, JournalRequest::Send, {},
                    days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days)));
            db.Insert(old);
        }
        JournalWriter::Options options = OptionsFor(path);
        options.retentionDays = c.days;
        JournalWriter writer(options);
        writer.Record(SampleEntry(1, now, OutcomeClass::Done, JournalRequest::Send, {}, "new"));
        ASSERT_TRUE(writer.Flush(std::chrono::seconds(30)));
        writer.Close();
        // Opened only after Close, by which time the removal has to be done as well as the new
        // entry written.
        JournalDatabase db(path, JournalDatabase::ForReading());
        std::vector<QString> kept;
        for (const JournalRecord& r : ReadJournal(db, {}))
            kept.push_back(r.entry.detail);
        EXPECT_EQ(kept, c.kept);
    }
    // Removing entries for their age is ordinary work and gives no warning.
    EXPECT_TRUE(warnings.empty());
}

struct RetentionKey {
    const char* text; // the file's [Journal] section; empty: none
    int days;
};

TEST_F(JournalWriterTest, TheRetentionKeyIsReadWithItsBounds) {
    // Values from 1 to 36500 are accepted. Anything else gives the default of 400 and not the
    // nearest bound, so 36501 becomes 400, not 36500. The names of the section and the key are
    // matched without regard to case.
    const RetentionKey cases[] = {
        {"", 400},
        {"[Journal]\r\nRetentionDays=30\r\n", 30},
        {"[journal]\r\nretentiondays=1\r\n", 1},
        {"[Journal]\r\nRetentionDays=36500\r\n", 36500},
        {"[Journal]\r\nRetentionDays=36501\r\n", 400},
        {"[Journal]\r\nRetentionDays=0\r\n", 400},
        {"[Journal]\r\nRetentionDays=-5\r\n", 400},
        {"[Journal]\r\nRetentionDays=a year\r\n", 400},
    };
    for (const RetentionKey& c : cases)
        EXPECT_EQ(JournalRetentionDays(IniDocument::Parse(c.text)), c.days) << c.text;
}

TEST_F(JournalWriterTest, AJournalThatCannotBeOpenedIsAWarningAndACount) {
    QTemporaryDir locked;
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Permissions do not stop a privileged user such as root, so a trial file shows whether the
    // folder really refuses writing; if it does not, that case is left out.
    const bool lockedHolds =
        !QFile(locked.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        QString file;
    };
    std::vector<Case> cases{
        {"a missing folder", dir.filePath(QStringLiteral("gone/journal.sqlite"))}};
    if (lockedHolds)
        cases.push_back({"a read-only folder", locked.filePath(QStringLiteral("journal.sqlite"))});
    else
        std::printf("(the read-only folder is not tried: this user may write any folder)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        JournalWriter writer(OptionsFor(c.file));
        // Record tells only that the entry was taken into the queue, so it returns true even
        // though the journal can never be opened.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(writer.Record(SampleEntry(i, QDateTime::currentDateTimeUtc())));
        // Flush returning true means that nothing is left waiting, not that anything was written:
        // here all five entries have failed.
        EXPECT_TRUE(writer.Flush(std::chrono::seconds(30)));
        writer.Close();
        const JournalWriter::Counts counts = writer.Counted();
        EXPECT_EQ(counts.taken, 5);
        EXPECT_EQ(counts.failed, 5);
        EXPECT_EQ(counts.written, 0);
        // Five lost entries give one warning about the cause and one with their total, not one for
        // each entry.
        ASSERT_EQ(Warnings(Kind::CannotOpen).size(), 1U);
        EXPECT_TRUE(Warnings(Kind::CannotOpen)[0].Text().contains(c.file));
        ASSERT_EQ(Warnings(Kind::NotRecorded).size(), 1U);
        EXPECT_EQ(Warnings(Kind::NotRecorded)[0].count, 5);
        EXPECT_FALSE(QFile::exists(c.file));
    }
    // Writing is allowed again so that the temporary folder can be removed.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(JournalWriterTest, AFullDiskIsAWarningAndTheWriterGoesOn) {
    {
        JournalDatabase db(path, {});
        db.Insert(std::vector(10, SampleEntry(1, QDateTime::currentDateTimeUtc())));
    }
    // Room to open the journal (its shared-memory index, the log's header), none for 20000
    // entries: the writer's process may write no file past that size.
    const qint64 limit = QFile(path).size() + 64 * 1024;
    const auto run =
        test::RunProgram(QStringLiteral(ORNIVEL_JOURNAL_TEST_WRITER_PATH),
                         {path, "--count", "20000", "--file-limit", QString::number(limit)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The pattern demands that none were refused, so every entry missing from the journal has to
    // appear as failed.
    const QRegularExpression counts(
        QStringLiteral("^taken 20000 written (\\d+) failed (\\d+) refused 0\n$"));
    const auto m = counts.match(run.Out());
    ASSERT_TRUE(m.hasMatch()) << run.out.toStdString();
    const qint64 written = m.captured(1).toLongLong();
    const qint64 failed = m.captured(2).toLongLong();
    EXPECT_EQ(written + failed, 20000);
    EXPECT_GT(failed, 0);
    EXPECT_TRUE(run.Err().contains(QStringLiteral("cannot be written"))) << run.err.toStdString();
    EXPECT_TRUE(run.Err().contains(QStringLiteral("%1 requests were not recorded").arg(failed)))
        << run.err.toStdString();
    // The count of written entries must agree with the file: the 10 rows from before are intact,
    // and no entry reported as failed was stored after all.
    EXPECT_EQ(Rows(), 10 + written);
    RawSqlite raw(path);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
}

TEST_F(JournalWriterTest, ADamagedFileFoundWhileWritingIsMovedAsideAndTheBatchWrittenAnew) {
    {
        JournalDatabase db(path, {});
        // Enough rows to spread the table over many pages; the check below asks for more than five
        // pages of 4096 bytes.
        db.Insert(
            std::vector(3000, SampleEntry(1, QDateTime::currentDateTimeUtc(), OutcomeClass::Done,
                                          JournalRequest::Send,
                                          QStringLiteral("a message long enough to fill pages"))));
    }
    // The first page (the header and the schema) stays; the pages of the table are broken.
    QByteArray bytes = test::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 5 * 4096);
    // Starting at 4096 spares the first page, so the file still opens as a journal and the damage
    // comes to light only when the table is used. The value changes with the offset, from 0xA5 at
    // 4096 to 0xA4 at 4097, and repeats every 256 bytes.
    for (qsizetype i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i & 0xFF));
    ASSERT_TRUE(test::WriteFileBytes(path, bytes));

    JournalWriter writer(OptionsFor(path));
    for (int i = 0; i < 10; ++i)
        writer.Record(SampleEntry(i, QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(writer.Flush(std::chrono::seconds(30)));
    writer.Close();
    // The entries in hand when the damage was met are not lost: all ten go into the new journal
    // and none is reported as unrecorded.
    EXPECT_EQ(writer.Counted().written, 10);
    ASSERT_EQ(Warnings(Kind::Damaged).size(), 1U);
    const QString aside = Warnings(Kind::Damaged)[0].aside;
    // The file set aside is byte for byte the broken one, so the failed attempt to write left no
    // trace in it.
    EXPECT_EQ(test::ReadFileBytes(aside), bytes);
    EXPECT_EQ(Rows(), 10);
    EXPECT_TRUE(Warnings(Kind::NotRecorded).empty());
}

TEST_F(JournalWriterTest, AFullQueueRefusesAndWarnsWithoutHoldingTheCallerUp) {
    { JournalDatabase db(path, {}); }
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first change, so
    // from here until COMMIT the writer can store nothing. The schema is made beforehand because
    // the writer could not create it under this lock.
    RawSqlite holder(path);
    holder.Exec("BEGIN IMMEDIATE"); // another program's long transaction
    JournalWriter::Options options = OptionsFor(path);
    options.queueLimit = 10;
    JournalWriter writer(options);
    int refused = 0;
    // The lock is held through the whole loop, so Record has to answer from the state of the queue
    // alone. With ten entries in the writer's hands and ten queued, 30 - 20 = 10 are refused; if
    // the writer has picked up fewer, more are.
    for (int i = 0; i < 30; ++i)
        refused += writer.Record(SampleEntry(i, QDateTime::currentDateTimeUtc())) ? 0 : 1;
    EXPECT_GE(refused, 10); // at most one batch in the writer's hands and ten queued
    // Released before Flush, which could not finish while the lock is held.
    holder.Exec("COMMIT");
    ASSERT_TRUE(writer.Flush(std::chrono::seconds(30)));
    writer.Close();
    const JournalWriter::Counts counts = writer.Counted();
    EXPECT_EQ(counts.refused, refused);
    // Refused entries are not part of taken, so the two add up to the 30 calls, and all that was
    // taken must reach the file.
    EXPECT_EQ(counts.taken, 30 - refused);
    EXPECT_EQ(counts.written, counts.taken);
    EXPECT_EQ(Rows(), counts.taken);
    // FallingBehind is given once however many entries are refused, and its count may be anything
    // from 1 up. The full number comes with NotRecorded.
    ASSERT_EQ(Warnings(Kind::FallingBehind).size(), 1U);
    EXPECT_GE(Warnings(Kind::FallingBehind)[0].count, 1);
    ASSERT_EQ(Warnings(Kind::NotRecorded).size(), 1U);
    EXPECT_EQ(Warnings(Kind::NotRecorded)[0].count, refused);
}

TEST_F(JournalWriterTest, CloseEndsWithinItsBoundWhileAnotherProgramHoldsTheLock) {
    { JournalDatabase db(path, {}); }
    RawSqlite holder(path);
    holder.Exec("BEGIN IMMEDIATE");
    JournalWriter writer(OptionsFor(path));
    for (int i = 0; i < 5; ++i)
        writer.Record(SampleEntry(i, QDateTime::currentDateTimeUtc()));
    const auto start = std::chrono::steady_clock::now();
    // Called without a Flush, so the entries are still waiting for the lock when the writer is
    // told to end.
    writer.Close();
    // Well below the busy limit (5 s), which a close that did not give up would wait out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Entries given up at Close count as failed, because they had been taken. One offered after
    // Close is turned away and counts as refused.
    EXPECT_EQ(writer.Counted().failed, 5);
    ASSERT_EQ(Warnings(Kind::NotRecorded).size(), 1U);
    EXPECT_EQ(Warnings(Kind::NotRecorded)[0].count, 5);
    EXPECT_FALSE(writer.Record(SampleEntry(9, QDateTime::currentDateTimeUtc())));
    EXPECT_EQ(writer.Counted().refused, 1);
    holder.Exec("ROLLBACK");
    // With the lock gone the table is still empty: entries reported as lost do not turn up later.
    EXPECT_EQ(Rows(), 0);
}

TEST_F(JournalWriterTest, TwoProcessesWritingAtOnceLoseNothingAndWriteNothingTwice) {
    constexpr int kEach = 20000;
    { JournalDatabase db(path, {}); } // made before, so that both start writing at once
    const QStringList programs{QStringLiteral("first"), QStringLiteral("second")};
    std::vector<std::unique_ptr<test::StartedProgram>> writers;
    // Both programs are started before the next loop waits for either, so their writing overlaps.
    for (const QString& program : programs)
        writers.push_back(std::make_unique<test::StartedProgram>(
            QStringLiteral(ORNIVEL_JOURNAL_TEST_WRITER_PATH),
            QStringList{path, "--program", program, "--count", QString::number(kEach)}));
    for (auto& w : writers) {
        const test::ProgramRun run = w->Finish();
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.Out(), QStringLiteral("taken %1 written %1 failed 0 refused 0\n").arg(kEach));
        // Nothing on standard error means no warnings: each process waited out the other's locks
        // without losing a batch.
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    RawSqlite raw(path);
    EXPECT_EQ(raw.Integer("SELECT count(*) FROM requests"), 2 * kEach);
    // Details are numbers counted from 0, so 20000 rows with 20000 different details and a highest
    // of 19999 can only be 0 to 19999, each once. The cast matters because detail is text, where
    // "9999" would sort above "19999".
    for (const QString& program : programs) {
        const QByteArray where = " FROM requests WHERE program = '" + program.toLatin1() + "'";
        EXPECT_EQ(raw.Integer(("SELECT count(*)" + where).constData()), kEach);
        EXPECT_EQ(raw.Integer(("SELECT count(DISTINCT detail)" + where).constData()), kEach);
        EXPECT_EQ(raw.Integer(("SELECT max(CAST(detail AS INTEGER))" + where).constData()),
                  kEach - 1);
    }
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
}

TEST_F(JournalWriterTest, AWriterKilledHalfwayLeavesEveryBatchItWrote) {
    QProcess writer;
    // A count of 0 keeps the program writing until it is killed; every 250 entries it waits for
    // them to be stored and then prints the total so far.
    writer.start(QStringLiteral(ORNIVEL_JOURNAL_TEST_WRITER_PATH),
                 {path, "--count", "0", "--chunk", "250"});
    ASSERT_TRUE(writer.waitForStarted(test::kProgramDeadlineMs));
    qint64 written = 0;
    const QRegularExpression line(QStringLiteral("^written (\\d+)$"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // 5000 entries are twenty reports of 250. The deadline ends the loop if the program hangs or
    // dies early, and the check after it then fails.
    while (written < 5000 && std::chrono::steady_clock::now() < deadline) {
        // Lines already buffered are looked for first, since waitForReadyRead reports only new
        // data. Waiting a second at a time lets the deadline be checked again.
        if (!writer.canReadLine() && !writer.waitForReadyRead(1000))
            continue;
        while (writer.canReadLine()) {
            const auto m = line.match(QString::fromLatin1(writer.readLine()).trimmed());
            if (m.hasMatch())
                written = m.captured(1).toLongLong();
        }
    }
    ASSERT_GE(written, 5000) << "the writer did not get going";
    writer.kill(); // SIGKILL, while it goes on writing
    ASSERT_TRUE(writer.waitForFinished(test::kProgramDeadlineMs));
    // Makes sure the program was ended by the signal and had not stopped on its own before it.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

    // SQLite recovers the write-ahead log when the file is first used after the kill, so the
    // checks see every committed batch and nothing of a half-written one.
    RawSqlite raw(path);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
    const qint64 rows = raw.Integer("SELECT count(*) FROM requests");
    // A total is printed only after its entries are stored, so the last one read is a lower bound.
    // The program wrote on until the signal, and more rows may be there.
    EXPECT_GE(rows, written);
    // Batches are written in the order recorded: what is there is entries 0 to rows - 1, once.
    EXPECT_EQ(raw.Integer("SELECT count(DISTINCT detail) FROM requests"), rows);
    EXPECT_EQ(raw.Integer("SELECT max(CAST(detail AS INTEGER)) FROM requests"), rows - 1);
}

} // namespace
} // namespace ornivel
