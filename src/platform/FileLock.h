#pragma once
// A lock file beside a file that one process works on: it names the machine, the user and the
// process that hold it, so a second one can say who has the file. A lock whose process no longer
// runs on this machine is stale and taken over; one from another machine is never taken over,
// since whether its process still runs cannot be told from here.
#include <QByteArray>
#include <QString>

#include <optional>

struct TLockOwner {
    QString machine;
    QString user;
    qint64 pid = 0;

    bool operator==(const TLockOwner &) const = default;
};

// The owner this process writes into its locks.
TLockOwner ThisLockOwner();
// True while a process of that id runs on this machine.
bool LockProcessRuns(qint64 pid);

// The lock file's text, and the owner read back from it; nullopt for a text of another shape.
QByteArray LockFileText(const TLockOwner &owner);
std::optional<TLockOwner> ReadLockFileText(const QByteArray &text);

// A lock of `self` may take over the lock of `holder` (nullopt: unreadable): its own, or a stale
// one of this machine. An unreadable lock is taken over too: no process can be told from it.
bool LockTakesOver(const TLockOwner &self, const std::optional<TLockOwner> &holder, bool holderRuns);

class TFileLock {
public:
    // The lock of `file`: "<file>.lock" beside it. Nothing is taken yet.
    explicit TFileLock(const QString &file);
    ~TFileLock(); // releases a taken lock
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Takes the lock, taking over a stale one. False when another process holds it (Holder()
    // says who) or the lock file cannot be written (the folder read-only, a stick pulled).
    bool TryLock();
    void Unlock();
    bool IsLocked() const { return m_locked; }
    // Who holds it, after a failed TryLock; nullopt when it could not be written at all.
    std::optional<TLockOwner> Holder() const { return m_holder; }
    QString LockFileName() const { return m_lockFile; }
    QString FileName() const { return m_file; }

    static QString LockFileNameOf(const QString &file);

private:
    QString m_file;
    QString m_lockFile;
    bool m_locked = false;
    std::optional<TLockOwner> m_holder;
};
