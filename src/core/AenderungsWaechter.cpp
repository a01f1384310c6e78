#include "core/AenderungsWaechter.h"

#include "platform/SqliteCollation.h"

#include <QSqlDatabase>
#include <QTimer>

#include <sqlite3.h>

TAenderungsWaechter::TAenderungsWaechter(const QString &connectionName, int busyTimeoutMs, int intervalMs,
                                         QObject *parent)
    : QObject(parent), m_connection(connectionName), m_heim(connectionName), m_busyTimeout(busyTimeoutMs)
{
    if (intervalMs > 0) {
        m_timer = new QTimer(this);
        m_timer->setInterval(intervalMs);
        connect(m_timer, &QTimer::timeout, this, &TAenderungsWaechter::CheckNow);
        m_timer->start();
    }
}

TAenderungsWaechter::~TAenderungsWaechter() = default;

TAenderungsWaechter::TLesung TAenderungsWaechter::Lies(qint64 &version) const
{
    if (!QSqlDatabase::contains(m_connection))
        return TLesung::Zu;
    if (m_belegt && m_belegt())
        return TLesung::Belegt;
    sqlite3 *h = SqliteCollation::Handle(QSqlDatabase::database(m_connection, false));
    if (!h)
        return TLesung::Zu;
    // Inside a transaction of this connection the version says nothing new, and a look then must
    // not end up waiting.
    if (!sqlite3_get_autocommit(h))
        return TLesung::Belegt;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK)
        return TLesung::Belegt;
    // A writer holding the file is waited for by every change, never by a look.
    sqlite3_busy_timeout(h, 0);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_busy_timeout(h, m_busyTimeout);
    return rc == SQLITE_ROW ? TLesung::Gelesen : TLesung::Belegt;
}

bool TAenderungsWaechter::CheckNow()
{
    qint64 version = 0;
    switch (Lies(version)) {
    case TLesung::Zu: m_version = -1; return false;
    case TLesung::Belegt: return false;
    case TLesung::Gelesen: break;
    }
    const bool first = m_version == -1;
    const bool changed = !first && version != m_version;
    m_version = version;
    if (!changed)
        return false;
    ++m_stand;
    emit changedElsewhere();
    return true;
}

void TAenderungsWaechter::Neu()
{
    m_version = -1;
    CheckNow();
    m_recordStand = m_stand;
}

void TAenderungsWaechter::Wechsel(const QString &connectionName, std::function<bool()> belegt)
{
    // A commit after the new one's version is seen through it, one before through the last look.
    const QString alt = m_connection;
    std::function<bool()> altBelegt = std::move(m_belegt);
    m_connection = connectionName;
    m_belegt = belegt;
    qint64 version = 0;
    const bool gelesen = Lies(version) == TLesung::Gelesen;
    m_connection = alt;
    m_belegt = std::move(altBelegt);
    CheckNow();
    m_connection = connectionName;
    m_belegt = std::move(belegt);
    // Unread, the first look through it tells a change: one too many rather than one missed.
    m_version = gelesen ? version : -2;
}

void TAenderungsWaechter::Beobachte(const QString &connectionName, std::function<bool()> belegt)
{
    Wechsel(connectionName, std::move(belegt));
}

void TAenderungsWaechter::Zurueck()
{
    if (m_connection != m_heim)
        Wechsel(m_heim, {});
}
