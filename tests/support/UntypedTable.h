#pragma once
// The raw readers' tests: a database file with a table `v (id, x)` whose column declares no type,
// so every value stays as it was stored, and what a reading makes of a value.
#include "core/DM1Unit.h"

#include "TestSupport.h"

#include <QString>

#include <exception>
#include <memory>

class TUntypedTable {
public:
    TUntypedTable()
    {
        const QString path = m_dir.file(QStringLiteral("t.db"));
        CreateDatabaseFile(path);
        m_db = std::make_unique<TScopedDatabase>(path, false);
        DbExec(db(), QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, x)"));
    }
    QSqlDatabase db() const { return m_db->db(); }

private:
    TempProgramDir m_dir;
    std::unique_ptr<TScopedDatabase> m_db; // closed before the folder goes
};

// What a reading gives, or that it refused the value.
template<typename F>
QString Gelesen(F lesen)
{
    try {
        return QStringLiteral("%1").arg(lesen());
    } catch (const std::exception &) {
        return QStringLiteral("refused");
    }
}
