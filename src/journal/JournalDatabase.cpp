#include "journal/JournalDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

#include "journal/SqliteStatement.h"
#include "profile/FileLock.h"

namespace ornivel {
namespace {

// The steps from each schema version to the next: kSchemaSteps[v] brings version v to v + 1.
// A released step never changes; a new version adds one.
constexpr std::array<const char*, JournalDatabase::kSchemaVersion> kSchemaSteps{
    // 0 -> 1: the requests, and the indexes a board's entries and its latest state are found
    // through without reading the rest.
    "CREATE TABLE requests("
    " id INTEGER PRIMARY KEY,"
    " at_ms INTEGER NOT NULL," // when the request began: UTC, milliseconds since 1970
    " user TEXT NOT NULL,"
    " program TEXT NOT NULL,"
    " board INTEGER NOT NULL,"
    " board_name TEXT NOT NULL,"
    " link TEXT NOT NULL,"
    " request TEXT NOT NULL,"
    " message TEXT NOT NULL,"
    " message_sha256 TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " reached INTEGER," // 1 the request reached the board, 0 it did not, NULL it tells nothing
    " detail TEXT NOT NULL,"
    " elapsed_ms INTEGER NOT NULL,"
    " bytes_sent INTEGER NOT NULL,"
    " bytes_received INTEGER NOT NULL,"
    " pass_id TEXT NOT NULL,"
    " command_id TEXT NOT NULL);"
    "CREATE INDEX requests_by_board ON requests(board, at_ms);"
    "CREATE INDEX requests_by_time ON requests(at_ms);"
    "CREATE INDEX requests_told ON requests(board, at_ms) WHERE reached IS NOT NULL;"
    "CREATE INDEX requests_reached ON requests(board, at_ms) WHERE reached = 1;"
    "CREATE INDEX requests_sent ON requests(board, at_ms)"
    " WHERE request = 'send' AND outcome = 'done';",
};

constexpr const char* kInsertSql =
    "INSERT INTO requests(at_ms, user, program, board, board_name, link, request, message,"
    " message_sha256, outcome, reached, detail, elapsed_ms, bytes_sent, bytes_received, pass_id,"
    " command_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,"
    " ?17)";

// Old entries go a few thousand at a time, each batch a transaction of its own.
constexpr int kDeleteChunk = 5000;

int UserVersion(sqlite3* db) {
    SqliteStatement version(db, "PRAGMA user_version");
    return version.Step() ? static_cast<int>(version.Integer(0)) : 0;
}

ino_t InodeOf(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

JournalDatabase::JournalDatabase(const QString& path, Options options)
    : path_(path)
    , options_(std::move(options)) {
    try {
        Open();
    } catch (const JournalError& e) {
        if (!e.Damaged()) {
            Close();
            throw;
        }
        MoveAsideDamaged(e);
        // A new journal in its place, whatever the access asked for: the old one is gone.
        options_.access = Access::Write;
        try {
            Open();
        } catch (...) {
            Close();
            throw;
        }
    }
}

JournalDatabase::~JournalDatabase() {
    Close();
}

void JournalDatabase::Open() {
    const QByteArray file = QFile::encodeName(path_);
    int flags = SQLITE_OPEN_NOMUTEX;
    const bool write = options_.access == Access::Write || QFileInfo(path_).isWritable();
    if (options_.access == Access::Write)
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    else
        flags |= write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        throw JournalError(path_, QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &JournalDatabase::Busy, this);
    inode_ = InodeOf(file);
    // Two connections setting a new file up at once (the journal mode, the schema) may each
    // want the other's lock; SQLite then answers one of them "busy" at once rather than letting
    // both wait. That one tries again, within the same limit as any other wait for a lock.
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        try {
            SetUp(write);
            return;
        } catch (const JournalError& e) {
            if (!e.Busy() || (options_.giveUp && options_.giveUp->load()) ||
                std::chrono::steady_clock::now() - since >= options_.busyLimit)
                throw;
        }
        sqlite3_sleep(5);
    }
}

void JournalDatabase::SetUp(bool write) {
    // Reads the schema as well, so that a file broken there is found damaged now, and a newer
    // one is refused before anything in it changes.
    ExecSql(db_, "SELECT count(*) FROM sqlite_schema");
    const int version = UserVersion(db_);
    if (version > kSchemaVersion)
        throw JournalError(path_, QStringLiteral("it was made by a newer version of the program "
                                                 "(journal version %1, this one writes %2)")
                                      .arg(version)
                                      .arg(kSchemaVersion));
    if (write) {
        // Readers never wait for the writer, and a writer killed halfway leaves every
        // transaction it committed; NORMAL syncs at checkpoints, which a killed process cannot
        // undo.
        ExecSql(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    }
    if (version < kSchemaVersion)
        Migrate();
}

void JournalDatabase::Close() {
    insert_.reset();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

void JournalDatabase::Migrate() {
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw JournalError(path_, QStringLiteral("it is of an older version (%1) and may not be "
                                                 "written to bring it up to date")
                                      .arg(UserVersion(db_)));
    ExecSql(db_, "BEGIN IMMEDIATE");
    try {
        int version = UserVersion(db_); // another program may have done it meanwhile
        for (; version < kSchemaVersion; ++version)
            ExecSql(db_, kSchemaSteps.at(static_cast<std::size_t>(version)));
        ExecSql(db_, QByteArrayLiteral("PRAGMA user_version = ")
                         .append(QByteArray::number(kSchemaVersion))
                         .constData());
        ExecSql(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int JournalDatabase::Busy(void* self, int count) {
    auto* db = static_cast<JournalDatabase*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        db->busySince_ = now;
    if (db->options_.giveUp && db->options_.giveUp->load())
        return 0;
    if (now - db->busySince_ >= db->options_.busyLimit)
        return 0;
    sqlite3_sleep(count < 20 ? 1 : 5);
    return 1;
}

void JournalDatabase::Insert(std::span<const JournalEntry> entries) {
    if (entries.empty())
        return;
    if (!insert_)
        insert_ = std::make_unique<SqliteStatement>(db_, kInsertSql);
    ExecSql(db_, "BEGIN IMMEDIATE");
    try {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const JournalEntry& e : entries) {
            SqliteStatement& s = *insert_;
            s.Bind(1, (e.time.isValid() ? e.time : now).toMSecsSinceEpoch());
            s.Bind(2, e.user.isEmpty() ? SystemUserName() : e.user);
            s.Bind(3, e.program);
            s.Bind(4, e.board);
            s.Bind(5, e.boardName);
            s.Bind(6, e.link);
            s.Bind(7, JournalRequestName(e.request));
            // Only a send keeps its message: whatever another request carries (a Bluetooth
            // password above all) stays out of the journal.
            const QString message = e.request == JournalRequest::Send ? e.message : QString();
            s.Bind(8, message);
            s.Bind(9, MessageSha256(message));
            s.Bind(10, OutcomeClassName(e.outcome));
            if (const std::optional<bool> reached = ReachedBoard(e.outcome))
                s.Bind(11, qint64{*reached ? 1 : 0});
            else
                s.BindNull(11);
            s.Bind(12, e.detail);
            s.Bind(13, e.elapsedMs);
            s.Bind(14, e.bytesSent);
            s.Bind(15, e.bytesReceived);
            s.Bind(16, e.passId);
            s.Bind(17, e.commandId);
            s.Step();
            s.Reset();
        }
        ExecSql(db_, "COMMIT");
    } catch (...) {
        insert_->Reset();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

qint64 JournalDatabase::DeleteBefore(const QDateTime& cutoff, const std::function<bool()>& stop) {
    // A look first, which takes no lock: most days there is nothing to remove.
    SqliteStatement any(db_, "SELECT 1 FROM requests WHERE at_ms < ?1 LIMIT 1");
    any.Bind(1, cutoff.toMSecsSinceEpoch());
    if (!any.Step())
        return 0;
    SqliteStatement remove(db_, "DELETE FROM requests WHERE id IN (SELECT id FROM requests"
                                " WHERE at_ms < ?1 ORDER BY at_ms LIMIT ?2)");
    qint64 removed = 0;
    while (!stop || !stop()) {
        remove.Bind(1, cutoff.toMSecsSinceEpoch());
        remove.Bind(2, qint64{kDeleteChunk});
        remove.Step();
        remove.Reset();
        const int changed = sqlite3_changes(db_);
        removed += changed;
        if (changed == 0)
            break;
    }
    return removed;
}

QString JournalDatabase::MoveAsideDamaged(const JournalError& why) {
    // Closed first: a connection's close may still write its log, which must not happen to a
    // new journal's log at the same name.
    Close();
    const QByteArray file = QFile::encodeName(path_);
    QString aside;
    try {
        const FileLock lock(path_ + QStringLiteral(".lock"), true, std::chrono::seconds(2));
        if (inode_ == 0 || InodeOf(file) != inode_)
            return {};
        const QString stamp =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        aside = path_ + QStringLiteral(".damaged-") + stamp;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path_ + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
        const QByteArray asideFile = QFile::encodeName(aside);
        if (std::rename(file.constData(), asideFile.constData()) != 0)
            throw JournalError(path_, QStringLiteral("it is damaged and cannot be moved aside: %1")
                                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // The log belongs to the damaged file: replayed into a new one it would break that too.
        std::rename((file + "-wal").constData(), (asideFile + "-wal").constData());
        std::remove((file + "-shm").constData());
    } catch (const FileLockError& e) {
        throw JournalError(
            path_, QStringLiteral("it is damaged and cannot be moved aside: %1").arg(e.Reason()));
    }
    if (options_.warn)
        options_.warn({JournalWarning::Kind::Damaged, path_, why.Reason(), aside, 0});
    return aside;
}

} // namespace ornivel
