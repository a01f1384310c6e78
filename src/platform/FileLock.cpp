/*
 * Lets one process at a time claim a file, through a lock file beside it that names the holder's
 * machine, user and process. TryLock creates the lock file; when one is there already, it reads
 * the holder and LockTakesOver decides whether to give way or to remove it and try again. m_locked
 * says that this object holds the lock, m_holder who stood in the way.
 */
#include "platform/FileLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

TLockOwner ThisLockOwner()
{
    TLockOwner o;
    o.machine = QSysInfo::machineHostName();
    o.user = qEnvironmentVariable("USER");
    // Unix sets USER, Windows USERNAME. With neither the user stays empty, which ReadLockFileText
    // accepts.
    if (o.user.isEmpty())
        o.user = qEnvironmentVariable("USERNAME");
    o.pid = QCoreApplication::applicationPid();
    return o;
}

bool LockProcessRuns(qint64 pid)
{
    // kill() takes 0 and negative numbers for process groups, so a pid of 0 would seem to run.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Access denied means that the process exists but may not be opened.
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, hence the look at
    // its exit code.
    const bool runs = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return runs;
#else
    // EPERM: it runs, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

QByteArray LockFileText(const TLockOwner &owner)
{
    return QByteArrayLiteral("machine=") + owner.machine.toUtf8() + QByteArrayLiteral("\nuser=") + owner.user.toUtf8()
        + QByteArrayLiteral("\npid=") + QByteArray::number(owner.pid) + '\n';
}

std::optional<TLockOwner> ReadLockFileText(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // The newline after the pid leaves an empty fourth piece; text without that newline is
    // accepted as well.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 3)
        return std::nullopt;
    auto field = [&lines](int i, const char *name, QByteArray &value) {
        const QByteArray prefix = QByteArray(name) + '=';
        QByteArray line = lines[i];
        // An editor may leave a CR or blanks at a line's end.
        while (line.endsWith('\r') || line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
        if (!line.startsWith(prefix))
            return false;
        value = line.mid(prefix.size());
        return true;
    };
    QByteArray machine, user, pid;
    if (!field(0, "machine", machine) || !field(1, "user", user) || !field(2, "pid", pid))
        return std::nullopt;
    bool ok = false;
    TLockOwner o;
    o.pid = pid.toLongLong(&ok);
    if (!ok || o.pid <= 0)
        return std::nullopt;
    o.machine = QString::fromUtf8(machine);
    o.user = QString::fromUtf8(user);
    return o;
}

bool LockTakesOver(const TLockOwner &self, const std::optional<TLockOwner> &holder, bool holderRuns)
{
    if (!holder)
        return true;
    // A pid says nothing about another machine's processes, so a lock from there stands, whatever
    // holderRuns says.
    if (holder->machine.compare(self.machine, Qt::CaseInsensitive) != 0)
        return false;
    return holder->pid == self.pid || !holderRuns;
}

QString TFileLock::LockFileNameOf(const QString &file) { return file + QStringLiteral(".lock"); }

TFileLock::TFileLock(const QString &file) : m_file(file), m_lockFile(LockFileNameOf(file)) { }

TFileLock::~TFileLock() { Unlock(); }

bool TFileLock::TryLock()
{
    if (m_locked)
        return true;
    m_holder.reset();
    const TLockOwner self = ThisLockOwner();
    // Twice at most: once more after a stale lock was removed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile f(m_lockFile);
        // NewOnly fails when the file exists, so of two processes trying at once only one creates
        // it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QByteArray text = LockFileText(self);
            if (f.write(text) != text.size() || !f.flush()) {
                f.close();
                // A lock file with half its text would not name its holder.
                QFile::remove(m_lockFile);
                return false;
            }
            m_locked = true;
            return true;
        }
        QFile existing(m_lockFile);
        // The file could not be created for another reason, or has just vanished; m_holder stays
        // empty.
        if (!existing.exists() || !existing.open(QIODevice::ReadOnly))
            return false;
        const std::optional<TLockOwner> holder = ReadLockFileText(existing.read(4096));
        existing.close();
        if (!LockTakesOver(self, holder, holder && LockProcessRuns(holder->pid))) {
            m_holder = holder;
            return false;
        }
        QFile::remove(m_lockFile);
    }
    return false;
}

void TFileLock::Unlock()
{
    // After a failed TryLock the lock file belongs to someone else, so the destructor must not
    // touch it.
    if (!m_locked)
        return;
    m_locked = false;
    // Removed only while it is still ours: another process may have taken over meanwhile.
    QFile f(m_lockFile);
    if (f.open(QIODevice::ReadOnly)) {
        const std::optional<TLockOwner> holder = ReadLockFileText(f.read(4096));
        f.close();
        if (holder && *holder == ThisLockOwner())
            QFile::remove(m_lockFile);
    }
}
