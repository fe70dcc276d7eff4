// The journal file itself: an older or empty schema brought up to date, a newer one refused, a
// damaged file moved aside and a new one begun.
#include "journal/JournalDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "journal/JournalQueries.h"
#include "journal/JournalSamples.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"

namespace ornivel {
namespace {

using test::RawSqlite;
using test::SampleEntry;
using Access = JournalDatabase::Access;

// A fixed UTC instant, so that no sample entry depends on the clock or the time zone of the
// machine.
const QDateTime kNoon(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// Each test gets a fresh temporary folder, the path where its journal will lie, and a list of the
// warnings raised. The tests look at the result twice: through JournalDatabase, and from outside
// with RawSqlite or the file's plain bytes, so that what is stored is checked apart from what the
// class says of it.
class JournalDatabaseTest : public ::testing::Test {
protected:
    // The callback keeps a pointer to the fixture, so a database opened with these options must
    // not outlive the test. It appends without a lock, which suits only databases used from one
    // thread.
    JournalDatabase::Options OptionsFor(Access access) {
        return {access, JournalDatabase::kDefaultBusyLimit, nullptr,
                [this](const JournalWarning& w) { warnings.push_back(w); }};
    }
    // Gives bare file names, not paths; callers join them to the folder with dir.filePath.
    QStringList AsideFiles() const {
        return QDir(dir.path())
            .entryList({QStringLiteral("journal.sqlite.damaged-*")}, QDir::Files);
    }

    QTemporaryDir dir;
    // Initialised from dir, so dir must stay declared before it.
    QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    std::vector<JournalWarning> warnings;
};

// A starting file for the upgrade test: make puts it at the given path before the journal is
// opened, and keepsItsOwnTable says that its notes table must survive.
struct OlderFile {
    const char* what;
    std::function<void(const QString& path)> make;
    Access access;
    bool keepsItsOwnTable;
};

TEST_F(JournalDatabaseTest, AnOlderOrEmptySchemaIsBroughtUpToDate) {
    // SQLite takes a file of zero bytes as a valid empty database whose user_version is 0.
    const auto empty = [](const QString& p) { ASSERT_TRUE(test::WriteFileBytes(p, {})); };
    // Version 0 is also what an empty file reports, so only the notes table sets this case apart:
    // the schema must be added beside it.
    const auto versionZero = [](const QString& p) {
        RawSqlite raw(p);
        raw.Exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('kept');"
                 "PRAGMA user_version = 0");
    };
    const OlderFile cases[] = {
        {"an empty file, to write", empty, Access::Write, false},
        {"an empty file, to read", empty, Access::Read, false},
        {"version 0 with a table of its own, to write", versionZero, Access::Write, true},
        {"version 0 with a table of its own, to read", versionZero, Access::Read, true},
    };
    for (const OlderFile& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        c.make(path);
        {
            // The inner scope ends the journal's life before a second connection inspects the
            // file.
            JournalDatabase db(path, OptionsFor(c.access));
            // The entry goes in under Access::Read too: a journal opened to read must also have
            // its schema made and take an insert.
            db.Insert(std::vector{SampleEntry(4, kNoon)});
            EXPECT_EQ(ReadJournal(db, {}).size(), 1U);
        }
        RawSqlite raw(path);
        EXPECT_EQ(raw.Integer("PRAGMA user_version"), JournalDatabase::kSchemaVersion);
        // WAL mode is recorded in the database file itself, so a new connection reports it without
        // having set it.
        EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(raw.Integer("SELECT count(*) FROM requests"), 1);
        if (c.keepsItsOwnTable) {
            EXPECT_EQ(raw.Text("SELECT text FROM notes"), "kept");
        }
        // The list is not cleared between cases, so one warning would fail its own case and those
        // after it.
        EXPECT_TRUE(warnings.empty());
        EXPECT_TRUE(AsideFiles().isEmpty());
    }
}

TEST_F(JournalDatabaseTest, ANewerVersionIsRefusedAndLeftAsItIs) {
    {
        RawSqlite raw(path);
        // The 7 has to stay above kSchemaVersion; once the schema reaches it, this file is no
        // longer a newer one.
        raw.Exec("CREATE TABLE requests(future BLOB); PRAGMA user_version = 7");
    }
    // Read after the raw connection has closed, so the bytes are those of the finished file.
    const QByteArray before = test::ReadFileBytes(path);
    for (const Access access : {Access::Write, Access::Read}) {
        try {
            JournalDatabase db(path, OptionsFor(access));
            ADD_FAILURE() << "a journal of version 7 was opened";
        } catch (const JournalError& e) {
            // Refused is not damaged: a damaged file would be moved aside, while this one must
            // stay in place.
            EXPECT_FALSE(e.Damaged());
            EXPECT_TRUE(e.Reason().contains(QStringLiteral("newer version"))) << e.what();
            EXPECT_EQ(e.Path(), path);
        }
    }
    // Comparing bytes also catches small changes, such as a switch to WAL mode, which alters the
    // file's header.
    EXPECT_EQ(test::ReadFileBytes(path), before);
    EXPECT_TRUE(AsideFiles().isEmpty());
    EXPECT_TRUE(warnings.empty());
}

struct DamagedFile {
    const char* what;
    Access access;
    bool overwriteHeader; // else: text instead of a database
};

TEST_F(JournalDatabaseTest, ADamagedFileIsMovedAsideWithAMessageAndANewOneBegun) {
    const DamagedFile cases[] = {
        {"text instead of a database, to write", Access::Write, false},
        {"text instead of a database, to read", Access::Read, false},
        {"a journal with its header overwritten, to write", Access::Write, true},
        {"a journal with its header overwritten, to read", Access::Read, true},
    };
    for (const DamagedFile& c : cases) {
        SCOPED_TRACE(c.what);
        // A file set aside by the case before would make the count below 2 instead of 1.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        warnings.clear();
        QByteArray damaged;
        if (c.overwriteHeader) {
            {
                JournalDatabase db(path, OptionsFor(Access::Write));
                // The parentheses matter: they make 20 copies of the entry, where the braces used
                // elsewhere make a vector of one.
                db.Insert(std::vector(20, SampleEntry(1, kNoon)));
            }
            damaged = test::ReadFileBytes(path);
            ASSERT_GT(damaged.size(), 100);
            // SQLite's header is the first 100 bytes. Only those are overwritten and the length
            // stays the same, so the pages behind them still hold the entries.
            damaged.replace(0, 100, QByteArray(100, 'x'));
        } else {
            // 19 bytes repeated 300 times make 5700, well past the length of a header, so the file
            // cannot pass for an empty one.
            damaged = QByteArray("this is no journal\n").repeated(300);
        }
        ASSERT_TRUE(test::WriteFileBytes(path, damaged));

        {
            JournalDatabase db(path, OptionsFor(c.access));
            EXPECT_TRUE(ReadJournal(db, {}).empty());
            db.Insert(std::vector{SampleEntry(2, kNoon)});
            EXPECT_EQ(ReadJournal(db, {}).size(), 1U);
        }
        const QStringList aside = AsideFiles();
        // Stops the test here on a wrong count, since aside[0] is used next.
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        EXPECT_EQ(test::ReadFileBytes(dir.filePath(aside[0])), damaged);
        ASSERT_EQ(warnings.size(), 1U);
        const JournalWarning& w = warnings[0];
        EXPECT_EQ(w.kind, JournalWarning::Kind::Damaged);
        EXPECT_EQ(w.aside, dir.filePath(aside[0]));
        EXPECT_TRUE(w.Text().contains(path) && w.Text().contains(w.aside)) << qPrintable(w.Text());
        EXPECT_TRUE(w.WindowText().contains(w.aside)) << qPrintable(w.WindowText());
        RawSqlite raw(path);
        EXPECT_EQ(raw.Integer("PRAGMA user_version"), JournalDatabase::kSchemaVersion);
        // Only the entry inserted after the damage counts; the 20 written before it stay in the
        // file set aside.
        EXPECT_EQ(raw.Integer("SELECT count(*) FROM requests"), 1);
    }
}

TEST_F(JournalDatabaseTest, AFileThatCannotBeMadeIsAnErrorNamingIt) {
    // SQLite creates a missing file but not a missing folder, so this open has to fail.
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/journal.sqlite"));
    try {
        JournalDatabase db(missing, OptionsFor(Access::Write));
        ADD_FAILURE() << "a journal opened in a missing folder";
    } catch (const JournalError& e) {
        EXPECT_FALSE(e.Damaged());
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(missing)) << e.what();
    }
    EXPECT_FALSE(QFile::exists(missing));
}

// The window's first start: its writer makes the journal while its reader opens the file the
// writer has just made. Both set the file up (the journal mode, the schema), and neither may fail
// for the other's lock: one waits for the other.
TEST_F(JournalDatabaseTest, WritersAndReadersOpeningANewJournalTogetherAllOpenIt) {
    // The openers' timing differs from run to run, so the race is tried 20 times, each on a file
    // name not used before.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString fresh = dir.filePath(QStringLiteral("fresh-%1.sqlite").arg(round));
        // Sized before the threads start: each writes only its own element, so no lock is needed.
        std::vector<QString> failures(6);
        std::vector<std::thread> openers;
        for (std::size_t i = 0; i < failures.size(); ++i)
            openers.emplace_back([&, i] {
                // Openers 0, 2 and 4 write; 1, 3 and 5 read.
                const Access access = i % 2 == 0 ? Access::Write : Access::Read;
                // A reader opens what exists, as the window's does.
                while (access == Access::Read && !QFile::exists(fresh))
                    std::this_thread::yield();
                // An exception leaving a thread's function would end the whole program, so the
                // reason is kept and checked after the join.
                try {
                    // No warning callback here: the fixture's would have six threads appending to
                    // one unguarded vector.
                    JournalDatabase db(fresh,
                                       {access, JournalDatabase::kDefaultBusyLimit, nullptr, {}});
                } catch (const JournalError& e) {
                    failures[i] = e.Reason();
                }
            });
        for (std::thread& t : openers)
            t.join();
        for (const QString& failure : failures)
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(RawSqlite(fresh).Integer("PRAGMA user_version"), JournalDatabase::kSchemaVersion);
    }
}

} // namespace
} // namespace ornivel
