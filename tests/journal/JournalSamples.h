#pragma once
// What the journal's suites share: an entry made in one line, and a journal file opened with
// SQLite's bare C API, as another program (or an older version of this one) sees it.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "journal/JournalEntry.h"

namespace ornivel::test {

inline JournalEntry SampleEntry(int board, const QDateTime& time,
                                OutcomeClass outcome = OutcomeClass::Done,
                                JournalRequest request = JournalRequest::Send,
                                const QString& message = {}, const QString& detail = {}) {
    JournalEntry e;
    e.time = time;
    e.user = QStringLiteral("operator");
    e.program = QStringLiteral("ornivel-cli");
    e.board = board;
    e.boardName = QStringLiteral("Board %1").arg(board);
    e.link = QStringLiteral("tcp:10.0.0.%1:5000").arg(board);
    e.request = request;
    e.message = message;
    e.outcome = outcome;
    e.detail = detail;
    return e;
}

// A connection of its own to a database file; every failure fails the test.
class RawSqlite {
public:
    explicit RawSqlite(const QString& path) {
        const int rc = sqlite3_open(QFile::encodeName(path).constData(), &db_);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~RawSqlite() { sqlite3_close(db_); }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    bool Exec(const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }
    // The first column of the first row, as text; empty when there is no row.
    QString Text(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        QString value;
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            value =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }
    qint64 Integer(const char* sql) { return Text(sql).toLongLong(); }

private:
    sqlite3* db_ = nullptr;
};

} // namespace ornivel::test
