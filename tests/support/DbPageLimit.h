#pragma once
// A database that cannot grow: SQLite's page limit on one connection, so that a test meets a full
// disk ("database or disk is full", SQLITE_FULL) without a disk of its own. Header only.
#include "core/DM1Unit.h"

#include <QSqlDatabase>
#include <QString>

// While it lives, the database of db may grow by `pages` pages only. Lifted when it goes.
class TDbPageLimit {
public:
    TDbPageLimit(const QSqlDatabase &db, int pages) : m_db(db)
    {
        const int now = DbScalar(db, QStringLiteral("PRAGMA page_count")).toInt();
        DbExec(db, QStringLiteral("PRAGMA max_page_count=%1").arg(now + pages));
    }
    ~TDbPageLimit() { DbExec(m_db, QStringLiteral("PRAGMA max_page_count=1073741823")); }
    TDbPageLimit(const TDbPageLimit &) = delete;
    TDbPageLimit &operator=(const TDbPageLimit &) = delete;

private:
    QSqlDatabase m_db;
};
