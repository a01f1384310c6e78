#pragma once
// Counts how often statements that change a table are compiled on a connection, through SQLite's
// authorizer (it is asked while a statement is prepared, never while it runs): a loop that
// prepares once per row shows as many compilations as rows.
#include "platform/SqliteCollation.h"

#include <QByteArray>
#include <QSqlDatabase>

#include <sqlite3.h>

class TPrepareCounter {
public:
    TPrepareCounter(const QSqlDatabase &db, const QByteArray &table)
        : m_handle(SqliteCollation::Handle(db)), m_table(table)
    {
        if (m_handle)
            sqlite3_set_authorizer(m_handle, &TPrepareCounter::Authorize, this);
    }
    ~TPrepareCounter()
    {
        if (m_handle)
            sqlite3_set_authorizer(m_handle, nullptr, nullptr);
    }
    TPrepareCounter(const TPrepareCounter &) = delete;
    TPrepareCounter &operator=(const TPrepareCounter &) = delete;

    bool isValid() const { return m_handle != nullptr; }
    // Compilations of an INSERT, UPDATE or DELETE on the table (an UPDATE once per column it sets).
    int compiled() const { return m_compiled; }

private:
    static int Authorize(void *self, int action, const char *a1, const char *, const char *, const char *)
    {
        auto *c = static_cast<TPrepareCounter *>(self);
        if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && a1 && c->m_table == a1)
            ++c->m_compiled;
        return SQLITE_OK;
    }

    sqlite3 *m_handle;
    QByteArray m_table;
    int m_compiled = 0;
};
