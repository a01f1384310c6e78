#pragma once
// The floors' way to a competition file: the SQLite C API, a statement prepared once, texts as
// the bytes SQLite holds. A failure throws as the program's reads do, so a floor cannot go on
// measuring a read that stopped.
#include "core/DM1Unit.h"

#include <QString>

#include <sqlite3.h>

#include <string_view>

[[noreturn]] inline void BenchSqlFail(sqlite3 *h)
{
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(h)), sqlite3_errcode(h));
}

inline void BenchSqlExec(sqlite3 *h, const char *sql)
{
    if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        BenchSqlFail(h);
}

struct BenchStmt {
    sqlite3 *h = nullptr;
    sqlite3_stmt *s = nullptr;

    BenchStmt(sqlite3 *db, std::string_view sql) : h(db)
    {
        if (sqlite3_prepare_v2(h, sql.data(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            BenchSqlFail(h);
    }
    BenchStmt(sqlite3 *db, const QString &sql) : BenchStmt(db, std::string_view(sql.toStdString())) { }
    BenchStmt(sqlite3 *db, const char *sql) : BenchStmt(db, std::string_view(sql)) { }
    ~BenchStmt() { sqlite3_finalize(s); }
    BenchStmt(const BenchStmt &) = delete;
    BenchStmt &operator=(const BenchStmt &) = delete;

    // The column's text; empty for NULL.
    std::string_view Text(int c) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return t ? std::string_view(t, size_t(sqlite3_column_bytes(s, c))) : std::string_view();
    }
    // The next row; false at the end, a failed step throws.
    bool Row()
    {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            BenchSqlFail(h);
        return false;
    }
    // Runs a statement that returns no rows, ready for the next binds.
    void Run()
    {
        Row();
        sqlite3_reset(s);
    }
};
