#pragma once
// Notices what another connection (another PC, another program) committed to the open
// competition file. SQLite's own change notice covers only this connection's writes; the file's
// data version (PRAGMA data_version) moves only when another connection committed, and reading it
// is one pragma. The watcher reads it about once a second on the main thread and on demand, and
// emits changedElsewhere() when it moved. It never waits for the file: a tick that finds it busy
// is skipped, and no statement stays open after it (an open one would hold SQLite's shared lock
// and keep the other PC from committing).
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

class TAenderungsWaechter : public QObject {
    Q_OBJECT
public:
    // Watches the named connection whenever it is open; polls every intervalMs (0: only on
    // CheckNow()). busyTimeoutMs: the connection's own wait for a held file, put back after a look.
    TAenderungsWaechter(const QString &connectionName, int busyTimeoutMs, int intervalMs, QObject *parent = nullptr);
    ~TAenderungsWaechter() override;

    // Reads the data version now and emits changedElsewhere() when another connection committed
    // since the last look. True when it did. A closed connection, one inside a transaction or a
    // busy file is no change (the next look sees it).
    bool CheckNow();
    // The connection was opened anew: what it reads now is the starting point.
    void Neu();
    // Watches through another connection to the same file until Zurueck(): one of this program's
    // own (online capture's), whose commits are then never taken for another PC's. While
    // `belegt` says so the connection is not looked at. No commit between the two is missed.
    void Beobachte(const QString &connectionName, std::function<bool()> belegt);
    void Zurueck();

    // The open competition's record (TBewerb) is behind the file: a change elsewhere was seen
    // since RecordRead() was last called (CheckNow() first for one not yet seen).
    bool RecordStale() const { return m_recordStand != m_stand; }
    void RecordRead() { m_recordStand = m_stand; }

signals:
    void changedElsewhere();

private:
    enum class TLesung { Gelesen, Belegt, Zu };
    TLesung Lies(qint64 &version) const;

    // Switches to `connectionName`: its version first, then a last look through the one watched.
    void Wechsel(const QString &connectionName, std::function<bool()> belegt);

    QString m_connection;
    const QString m_heim; // the connection the watcher was made for
    std::function<bool()> m_belegt;
    int m_busyTimeout = 0;
    QTimer *m_timer = nullptr;
    qint64 m_version = -1; // -1: not read since the connection opened; -2: the next look tells a change
    quint64 m_stand = 0;   // changes seen since the watcher began
    quint64 m_recordStand = 0;
};
