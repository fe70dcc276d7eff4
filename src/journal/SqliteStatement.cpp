/*
 * Wraps a prepared SQLite statement so that failing result codes from prepare, bind and step
 * become a JournalError through ThrowSqliteError. A statement is prepared once, then bound,
 * stepped until Step returns false, and Reset before the next run. Column reads are valid only
 * while the last Step returned true.
 */
#include "journal/SqliteStatement.h"

#include <QByteArray>

#include "journal/JournalError.h"

namespace ornivel {

void ThrowSqliteError(sqlite3* db, int rc, const char* doing) {
    // Extended codes carry the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // which is SQLITE_BUSY.
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    // The connection's message describes its latest call, so it is used only when its code is
    // still rc; otherwise the general text for rc stands in.
    const QString message = QString::fromUtf8(db && sqlite3_errcode(db) == rc ? sqlite3_errmsg(db)
                                                                              : sqlite3_errstr(rc));
    throw JournalError(QString::fromUtf8(file ? file : ""),
                       QStringLiteral("%1: %2").arg(QLatin1String(doing), message), damaged,
                       primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// SQLite stops at the first statement that fails; those before it keep their effect unless a
// transaction around them is rolled back.
void ExecSql(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc, "statement");
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
    : db_(db) {
    // If this fails SQLite leaves statement_ null, so throwing leaks nothing although the
    // destructor will not run.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc, "prepare");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::Bind(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(statement_, index, value);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc, "bind");
}

void SqliteStatement::Bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone on
    // return. A null QString is bound as empty text, not as NULL; that takes BindNull.
    const int rc = sqlite3_bind_text(statement_, index, utf8.constData(),
                                     static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc, "bind");
}

void SqliteStatement::BindNull(int index) {
    const int rc = sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc, "bind");
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run, so that the statement does not stay active on the connection after the
    // throw.
    sqlite3_reset(statement_);
    ThrowSqliteError(db_, rc, "step");
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

qint64 SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

QString SqliteStatement::Text(int column) const {
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form. A
    // NULL column gives a null pointer and length 0, hence a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
}

// Ask this before Text or Integer on the same column: SQLite leaves the type undefined once a read
// has converted the value.
bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

} // namespace ornivel
