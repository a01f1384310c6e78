/*
 * Keeps a small text note beside an open file and judges the notes other processes left there.
 * Write() first rewrites this process's note, then takes that note's modification time as the
 * medium's present time, and only then lets NotesBeside read the others, since PresenceStale
 * measures their age against that time. Notes of this PC are judged by asking the system about
 * their process, notes of other PCs by age. A timer repeats the round, and Remove() ends it.
 */
#include "platform/PresenceNote.h"

#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// Must stay well below kPresenceStaleSeconds (300 s), so that a few missed rewrites do not make a
// live holder look gone.
constexpr int kRefreshMs = 60 * 1000;
constexpr qint64 kMaxNoteSize = 4096;

// A missing or unreadable file gives the same empty result as an empty one; a longer file is cut
// at the limit.
QByteArray ReadSmallFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(kMaxNoteSize) : QByteArray();
}

#ifdef Q_OS_LINUX
// The id changes with each boot, which tells apart equal tick counts from two boots.
QString ReadBootId()
{
    return QString::fromLatin1(ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
}

// Field 22 of /proc/<pid>/stat; the process's name before it may hold blanks and brackets.
qint64 ReadStartTicks(qint64 pid)
{
    const QByteArray stat = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The last bracket is the end of the name, even for a process called "a) b".
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return 0;
    // simplified() drops the blank after the bracket, so index 0 is field 3 and index 19 is field
    // 22.
    const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
    // The fields after the name start with field 3.
    constexpr int kStartTime = 22 - 3;
    if (fields.size() <= kStartTime)
        return 0;
    bool ok = false;
    const qint64 ticks = fields[kStartTime].toLongLong(&ok);
    return ok ? ticks : 0;
}

QDateTime BootTime()
{
    const QByteArray stat = ReadSmallFile(QStringLiteral("/proc/stat"));
    for (const QByteArray &line : stat.split('\n'))
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 secs = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
        }
    return {};
}
#endif

bool ProcessRuns(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    // Denied access still proves that the process exists. An ended process can be opened while
    // someone holds a handle to it, hence the look at the exit code.
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return runs;
#else
    // EPERM: it runs, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

QDateTime ModifiedUtc(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified().toUTC() : QDateTime();
}

// A host name as it can stand in a file name: no dot, so that the notes of "a.db" and of
// "a.db.x.db" are told apart.
QString HostInFileName(const QString &host)
{
    // "Büro-PC.lan" becomes "B_ro-PC_lan". The characters kept here must match the pattern
    // `holder` in NotesBeside, or notes would no longer be found.
    QString s = host;
    for (QChar &c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            c = u'_';
    return s.isEmpty() ? QStringLiteral("_") : s;
}

// Follows links, so programs that opened the file through a link and directly put their notes in
// the same folder. The canonical path is empty for a file that does not exist; the cleaned
// absolute path then serves.
QString Located(const QString &file)
{
    const QFileInfo fi(file);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

} // namespace

TPresence ThisPresence()
{
    TPresence p;
    p.host = QSysInfo::machineHostName();
    p.user = qEnvironmentVariable("USER");
    if (p.user.isEmpty())
        p.user = qEnvironmentVariable("USERNAME");
    p.pid = QCoreApplication::applicationPid();
    p.since = QDateTime::currentDateTimeUtc();
    // Start and boot are known only on Linux; elsewhere they stay 0 and empty, and PresenceText
    // leaves them out.
    const TProcessState self = ProcessState(p.pid);
    p.start = self.start;
    p.boot = self.boot;
    return p;
}

TProcessState ProcessState(qint64 pid)
{
    TProcessState s;
    s.runs = ProcessRuns(pid);
#ifdef Q_OS_LINUX
    if (!s.runs)
        return s;
    s.start = ReadStartTicks(pid);
    s.boot = ReadBootId();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const QDateTime boot = BootTime();
    // Multiplying first keeps the milliseconds: 12345 ticks at 100 per second give 123450 ms after
    // boot.
    if (s.start > 0 && ticksPerSecond > 0 && boot.isValid())
        s.started = boot.addMSecs(s.start * 1000 / ticksPerSecond);
#endif
    return s;
}

QByteArray PresenceText(const TPresence &p)
{
    QByteArray t;
    t += "host=" + p.host.toUtf8() + '\n';
    t += "user=" + p.user.toUtf8() + '\n';
    t += "pid=" + QByteArray::number(p.pid) + '\n';
    // Unknown values are left out rather than written empty, because ReadPresenceText rejects the
    // whole note for an invalid time or a start of 0.
    if (p.since.isValid())
        t += "since=" + p.since.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    if (p.start > 0)
        t += "start=" + QByteArray::number(p.start) + '\n';
    if (!p.boot.isEmpty())
        t += "boot=" + p.boot.toUtf8() + '\n';
    return t;
}

// Unknown keys are skipped, so a note with additional lines stays readable; a repeated key takes
// its last value. A malformed line or number discards the whole note.
std::optional<TPresence> ReadPresenceText(const QByteArray &text)
{
    TPresence p;
    bool pidSeen = false;
    for (QByteArray line : text.split('\n')) {
        // An editor may leave a CR or blanks at a line's end.
        while (line.endsWith('\r') || line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Only the first "=" separates, so a value may contain more of them.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = line.left(eq), value = line.mid(eq + 1);
        bool ok = true;
        // "machine": the lock file of older versions.
        if (key == "host" || key == "machine")
            p.host = QString::fromUtf8(value);
        else if (key == "user")
            p.user = QString::fromUtf8(value);
        else if (key == "pid") {
            p.pid = value.toLongLong(&ok);
            ok = ok && p.pid > 0;
            pidSeen = true;
        } else if (key == "since") {
            p.since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
            ok = p.since.isValid();
        } else if (key == "start") {
            p.start = value.toLongLong(&ok);
            ok = ok && p.start > 0;
        } else if (key == "boot")
            p.boot = QString::fromUtf8(value);
        if (!ok)
            return std::nullopt;
    }
    if (p.host.isEmpty() || !pidSeen)
        return std::nullopt;
    return p;
}

bool PresenceStale(const TNoteFacts &f)
{
    // An unreadable note names no holder, so it counts for nothing.
    if (!f.note)
        return true;
    // On this PC the process decides and the note's age does not matter: a holder that has not
    // rewritten its note for an hour still counts while it runs.
    if (f.note->host.compare(f.host, Qt::CaseInsensitive) == 0) {
        const TProcessState &p = f.process;
        if (!p.runs)
            return true;
        // The id alone is not enough, since the system reuses it. Start and boot are compared only
        // when both sides know both.
        if (f.note->start > 0 && !f.note->boot.isEmpty() && p.start > 0 && !p.boot.isEmpty())
            return f.note->start != p.start || f.note->boot != p.boot;
        // A note that does not say which process wrote it: its holder started before writing it.
        return p.started.isValid() && f.written.isValid() && p.started > f.written;
    }
    // This PC's clock serves only when no note of our own gave the medium's time. An age of
    // exactly 300 seconds is still live, 301 is stale; a time ahead of the reference gives a
    // negative age and counts as live.
    const QDateTime reference = f.mediumNow.isValid() ? f.mediumNow : f.now;
    return !f.written.isValid() || f.written.secsTo(reference) > kPresenceStaleSeconds;
}

QList<TFoundNote> NotesBeside(const QString &file, const QString &ownNote, const QDateTime &mediumNow)
{
    QList<TFoundNote> found;
    if (file.isEmpty())
        return found;
    const QFileInfo located(Located(file));
    const QString name = located.fileName();
    const QString legacy = name + QStringLiteral(".lock");
    static const QRegularExpression holder(QStringLiteral("^[A-Za-z0-9_-]+-[0-9]+$"));
    const QString own = QFileInfo(ownNote).fileName();
    const QString host = QSysInfo::machineHostName();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Hidden files are listed too, because the note of a file whose name starts with a dot does so
    // as well.
    const QFileInfoList entries =
        QDir(located.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        const QString n = fi.fileName();
        if (!own.isEmpty() && n.compare(own, Qt::CaseInsensitive) == 0)
            continue;
        bool isNote = n.compare(legacy, Qt::CaseInsensitive) == 0;
        // For "a.db" and "a.db.pc-12.lock" the middle starts at 5 and has 15 - 4 - 6 = 5
        // characters, "pc-12"; the 6 are the dot and ".lock". A note of "a.db.x.db" leaves
        // "x.db.pc-12", whose dots the pattern refuses.
        if (!isNote && n.size() > legacy.size() + 1 && n.startsWith(name + u'.', Qt::CaseInsensitive)
            && n.endsWith(QStringLiteral(".lock"), Qt::CaseInsensitive))
            isNote = holder.match(n.mid(name.size() + 1, n.size() - name.size() - 6)).hasMatch();
        if (!isNote)
            continue;
        TNoteFacts facts;
        facts.note = ReadPresenceText(ReadSmallFile(fi.absoluteFilePath()));
        facts.written = ModifiedUtc(fi.absoluteFilePath());
        facts.host = host;
        // A process id from another PC means nothing here, so only notes of this PC are looked up.
        if (facts.note && facts.note->host.compare(host, Qt::CaseInsensitive) == 0)
            facts.process = ProcessState(facts.note->pid);
        facts.mediumNow = mediumNow;
        facts.now = now;
        found << TFoundNote{fi.absoluteFilePath(), facts.note, facts.written, PresenceStale(facts)};
    }
    return found;
}

// For host "PC-1" and process 42, "a.db" gives "a.db.PC-1-42.lock"; the id keeps two programs on
// one PC from sharing a note.
QString TPresenceNote::NoteFileNameOf(const QString &file, const TPresence &holder)
{
    return Located(file) + u'.' + HostInFileName(holder.host) + u'-' + QString::number(holder.pid)
        + QStringLiteral(".lock");
}

QString TPresenceNote::LegacyNoteFileNameOf(const QString &file) { return Located(file) + QStringLiteral(".lock"); }

TPresenceNote::TPresenceNote(const QString &file) : m_file(file), m_self(ThisPresence())
{
    // The name is fixed here, so each rewrite and the removal address the same note.
    m_note = NoteFileNameOf(file, m_self);
    m_refresh.setInterval(kRefreshMs);
    QObject::connect(&m_refresh, &QTimer::timeout, &m_refresh, [this] { Refresh(); });
}

TPresenceNote::~TPresenceNote() { Remove(); }

bool TPresenceNote::Write()
{
    // Rewritten every minute beside the file: a sync each time would hold the window on a slow
    // medium, and a note lost with the power is stale anyway.
    m_written = WriteFileUnsynced(m_note, PresenceText(m_self));
    // After a failed write the time is invalid, and PresenceStale falls back on this PC's clock.
    m_mediumNow = m_written ? ModifiedUtc(m_note) : QDateTime();
    m_others = NotesBeside(m_file, m_note, m_mediumNow);
    // Started even after a failed write, so the next tick tries again.
    if (!m_refresh.isActive())
        m_refresh.start();
    return m_written;
}

void TPresenceNote::Refresh() { Write(); }

void TPresenceNote::Remove()
{
    // Stopped first, or a later tick would write the note anew.
    m_refresh.stop();
    if (m_written)
        QFile::remove(m_note);
    m_written = false;
    m_others.clear();
}

QStringList TPresenceNote::LiveHosts() const
{
    QStringList hosts;
    // Unreadable notes are stale and so add no empty name. This PC appears too when another of its
    // processes holds the file.
    for (const TFoundNote &n : m_others)
        if (!n.stale && !hosts.contains(n.host(), Qt::CaseInsensitive))
            hosts << n.host();
    return hosts;
}
