#pragma once
// One prepared SQLite statement over a connection of the journal, with the binds and column
// reads the journal uses. A failure throws JournalError naming the database's file, marked
// damaged when SQLite says the file is not a database or is corrupt. Used by the connection's
// one thread at a time.

#include <QString>

#include <sqlite3.h>

namespace ornivel {

// Throws JournalError for the result code rc of a call on db; `doing` says what was tried.
[[noreturn]] void ThrowSqliteError(sqlite3* db, int rc, const char* doing);

// Runs one or more statements that return no rows of interest.
void ExecSql(sqlite3* db, const char* sql);

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1.
    void Bind(int index, qint64 value);
    void Bind(int index, const QString& text);
    void BindNull(int index);

    // True while a row is there to read; false once the statement is done.
    bool Step();
    // Ready to run again, with its binds cleared.
    void Reset();

    // Columns count from 0.
    qint64 Integer(int column) const;
    QString Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace ornivel
