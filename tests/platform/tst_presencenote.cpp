// The note beside an open file: what it says of its holder, when it counts for nothing, and two
// real programs on one file.
#include "platform/PresenceNote.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteNote(const QString &path, const QByteArray &text, const QDateTime &modified = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    if (!modified.isValid())
        return true;
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(modified, QFileDevice::FileModificationTime);
}

const TFoundNote *NoteOf(const QList<TFoundNote> &notes, qint64 pid)
{
    for (const TFoundNote &n : notes)
        if (n.note && n.note->pid == pid)
            return &n;
    return nullptr;
}

// The child that holds a note on `file` until it is killed or its input closes.
bool StartChild(QProcess &child, const QString &file)
{
    child.start(QStringLiteral(PRESENCE_CHILD), {file});
    if (!child.waitForStarted())
        return false;
    while (!child.canReadLine())
        if (!child.waitForReadyRead(10000))
            return false;
    return child.readLine().trimmed() == "ready";
}

} // namespace

Q_DECLARE_METATYPE(TPresence)

class TestPresenceNote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A note is read back as it was written; the lock file of older versions reads as a note
    // without a time or a process start. A text that does not name a PC and a process, or has a
    // damaged line, names no holder.
    void noteText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<TPresence>("expected");
        const QDateTime since(QDate(2026, 12, 18), QTime(7, 30, 5, 250), QTimeZone::utc());
        const TPresence full{"pc-1", "anna", 4711, since, 123456, "b007-1d"};
        const TPresence bare{"pc-1", "anna", 4711, {}, 0, {}};
        QTest::newRow("as written") << PresenceText(full) << true << full;
        QTest::newRow("only PC, user, process") << PresenceText(bare) << true << bare;
        QTest::newRow("no user") << QByteArray("host=pc-1\npid=4711\n") << true
                                 << TPresence{"pc-1", {}, 4711, {}, 0, {}};
        QTest::newRow("older version's lock") << QByteArray("machine=pc-1\nuser=anna\npid=4711\n") << true << bare;
        QTest::newRow("CR LF, blanks, no last line end")
            << QByteArray("host=pc-1 \r\nuser=anna\r\npid=4711  \r\n\r\n") << true << bare;
        QTest::newRow("a later version's field")
            << QByteArray("host=pc-1\nuser=anna\npid=4711\nseat=2\n") << true << bare;
        QTest::newRow("empty") << QByteArray() << false << TPresence{};
        QTest::newRow("no PC") << QByteArray("user=anna\npid=4711\n") << false << TPresence{};
        QTest::newRow("no process") << QByteArray("host=pc-1\nuser=anna\n") << false << TPresence{};
        QTest::newRow("process not a number") << QByteArray("host=pc-1\npid=47x1\n") << false << TPresence{};
        QTest::newRow("process 0") << QByteArray("host=pc-1\npid=0\n") << false << TPresence{};
        QTest::newRow("line without =") << QByteArray("host=pc-1\npid=4711\nkaputt\n") << false << TPresence{};
        QTest::newRow("time damaged") << QByteArray("host=pc-1\npid=4711\nsince=gestern\n") << false << TPresence{};
        QTest::newRow("start damaged") << QByteArray("host=pc-1\npid=4711\nstart=-5\n") << false << TPresence{};
    }
    void noteText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(TPresence, expected);
        const std::optional<TPresence> p = ReadPresenceText(text);
        QCOMPARE(p.has_value(), valid);
        if (valid)
            QCOMPARE(*p, expected);
    }

    // When a note counts for nothing. The medium's clock is 10:00; written, this PC's clock and
    // the process's start are seconds from then.
    void stale_data()
    {
        QTest::addColumn<QString>("noteHost"); // "": unreadable
        QTest::addColumn<bool>("withStart");   // the note names its process's start and boot
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<qint64>("processStart"); // ticks; the note says 100
        QTest::addColumn<QString>("processBoot"); // the note says "boot-1"
        QTest::addColumn<int>("processStarted");
        QTest::addColumn<bool>("medium"); // an own note gave the medium's clock
        QTest::addColumn<int>("now");     // this PC's clock
        QTest::addColumn<bool>("stale");
        const QString here = "pc-1", other = "pc-2", boot = "boot-1";
        // clang-format off
        QTest::newRow("this PC, its process runs")                 << here << true << -30 << true << qint64(100) << boot << -90 << true << 0 << false;
        QTest::newRow("this PC, its process runs, old note")       << here << true << -3600 << true << qint64(100) << boot << -4000 << true << 0 << false;
        QTest::newRow("this PC, its process gone")                 << here << true << -30 << false << qint64(0) << QString() << 0 << true << 0 << true;
        QTest::newRow("this PC, its id another process's")         << here << true << -30 << true << qint64(900) << boot << -10 << true << 0 << true;
        QTest::newRow("this PC, its id after a reboot")            << here << true << -30 << true << qint64(100) << "boot-2" << -90 << true << 0 << true;
        QTest::newRow("this PC, older lock, process older")        << here << false << -30 << true << qint64(100) << boot << -90 << true << 0 << false;
        QTest::newRow("this PC, older lock, process started after") << here << false << -30 << true << qint64(900) << boot << -10 << true << 0 << true;
        QTest::newRow("this PC, older lock, process gone")         << here << false << -30 << false << qint64(0) << QString() << 0 << true << 0 << true;
        QTest::newRow("this PC in other case")                     << "PC-1" << true << -30 << false << qint64(0) << QString() << 0 << true << 0 << true;
        QTest::newRow("other PC, fresh")                           << other << true << -60 << false << qint64(0) << QString() << 0 << true << 0 << false;
        QTest::newRow("other PC, just within the minutes")         << other << true << -300 << false << qint64(0) << QString() << 0 << true << 0 << false;
        QTest::newRow("other PC, old by the medium's clock")       << other << true << -600 << false << qint64(0) << QString() << 0 << true << -600 << true;
        QTest::newRow("other PC, this PC's clock far ahead")       << other << true << -30 << false << qint64(0) << QString() << 0 << true << 3 * 3600 << false;
        QTest::newRow("other PC, older lock")                      << other << false << -3600 << false << qint64(0) << QString() << 0 << true << 0 << true;
        QTest::newRow("other PC, no own note: this PC's clock")    << other << true << -600 << false << qint64(0) << QString() << 0 << false << 0 << true;
        QTest::newRow("other PC, no own note, fresh")              << other << true << -600 << false << qint64(0) << QString() << 0 << false << -590 << false;
        QTest::newRow("unreadable")                                << QString() << true << -1 << false << qint64(0) << QString() << 0 << true << 0 << true;
        // clang-format on
    }
    void stale()
    {
        QFETCH(QString, noteHost);
        QFETCH(bool, withStart);
        QFETCH(int, written);
        QFETCH(bool, runs);
        QFETCH(qint64, processStart);
        QFETCH(QString, processBoot);
        QFETCH(int, processStarted);
        QFETCH(bool, medium);
        QFETCH(int, now);
        QFETCH(bool, stale);
        const QDateTime ten(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc());
        TNoteFacts f;
        if (!noteHost.isEmpty()) {
            // The holder's own clock is a day behind: it never counts.
            f.note = TPresence{
                noteHost, "anna", 4711, ten.addDays(-1), withStart ? 100 : 0, withStart ? "boot-1" : QString()};
        }
        f.written = ten.addSecs(written);
        f.host = "pc-1";
        if (runs)
            f.process = TProcessState{true, processStart, ten.addSecs(processStarted), processBoot};
        if (medium)
            f.mediumNow = ten;
        f.now = ten.addSecs(now);
        QCOMPARE(PresenceStale(f), stale);
    }

    // The note stands beside the file while it is held, under a name a listing of the folder
    // finds, and is gone after; another file's notes and other files are no notes of it.
    void noteOnDisk()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Bewerb.db");
        const QString otherPc = file + ".zeitnehmung-2-77.lock";
        const QString oldPc = file + ".buero-78.lock";
        const QString legacy = file + ".lock";
        QVERIFY(WriteNote(otherPc, "host=zeitnehmung-2\npid=77\n"));
        QVERIFY(WriteNote(oldPc, "host=buero\npid=78\n", QDateTime::currentDateTimeUtc().addSecs(-3600)));
        QVERIFY(WriteNote(legacy, "machine=altpc\nuser=anna\npid=79\n"));
        for (const char *notOfIt : {".x.db.pc-80.lock", ".pc-80.lock.bak", ".pc.lock", ".pc-80x.lock"})
            QVERIFY(WriteNote(file + notOfIt, "host=pc\npid=80\n"));
        QVERIFY(WriteNote(dir.filePath("Anderer.db.pc-81.lock"), "host=pc\npid=81\n"));
        QString noteFile;
        {
            TPresenceNote note(file);
            QVERIFY(!note.IsWritten());
            QVERIFY(note.Write());
            noteFile = note.NoteFileName();
            QCOMPARE(noteFile,
                     QStringLiteral("%1.%2-%3.lock")
                         .arg(file, QSysInfo::machineHostName())
                         .arg(QCoreApplication::applicationPid()));
            const std::optional<TPresence> written = ReadPresenceText(ReadAll(noteFile));
            QVERIFY(written);
            QCOMPARE(written->host, QSysInfo::machineHostName());
            QCOMPARE(written->pid, QCoreApplication::applicationPid());
            QVERIFY(qAbs(written->since.secsTo(QDateTime::currentDateTimeUtc())) < 600);
#ifdef Q_OS_LINUX
            QVERIFY(written->start > 0);
            QVERIFY(!written->boot.isEmpty());
#endif
            QVERIFY(note.MediumNow().isValid());
            const QList<TFoundNote> &others = note.Others();
            QCOMPARE(others.size(), 3);
            QVERIFY(NoteOf(others, 77) && !NoteOf(others, 77)->stale);
            QVERIFY(NoteOf(others, 78) && NoteOf(others, 78)->stale);
            QVERIFY(NoteOf(others, 79) && !NoteOf(others, 79)->stale);
            QCOMPARE(NoteOf(others, 79)->file, legacy);
            QCOMPARE(note.LiveHosts(), (QStringList{"altpc", "zeitnehmung-2"}));

            // The refresh rewrites the note and reads the others again.
            QVERIFY(QFile::remove(otherPc));
            QVERIFY(WriteNote(legacy, "machine=altpc\n"));
            note.Refresh();
            QCOMPARE(note.Others().size(), 2);
            QVERIFY(QFileInfo::exists(noteFile));
            QCOMPARE(note.LiveHosts(), QStringList());
        }
        QVERIFY(!QFileInfo::exists(noteFile));
        QVERIFY(QFileInfo::exists(oldPc)); // only its own note is removed
    }

    // Where the note cannot be written (here: a folder stands in its place) the others' are read
    // all the same, by this PC's clock.
    void notWritable()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Bewerb.db");
        QVERIFY(WriteNote(file + ".zeitnehmung-2-77.lock", "host=zeitnehmung-2\npid=77\n"));
        QVERIFY(
            WriteNote(file + ".buero-78.lock", "host=buero\npid=78\n", QDateTime::currentDateTimeUtc().addSecs(-3600)));
        const QString blocked = TPresenceNote::NoteFileNameOf(file, ThisPresence());
        QVERIFY(QDir().mkpath(blocked));
        {
            TPresenceNote note(file);
            QVERIFY(!note.Write());
            QVERIFY(!note.MediumNow().isValid());
            QCOMPARE(note.Others().size(), 2);
            QCOMPARE(note.LiveHosts(), QStringList{"zeitnehmung-2"});
        }
        QVERIFY(QFileInfo(blocked).isDir());
    }

    // A second real program on the file: its note is live while it runs, stale once it was
    // killed (its note left behind), and gone when it ended the ordinary way.
    void secondProgram()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Bewerb.db");
        QProcess child;
        QVERIFY(StartChild(child, file));
        TPresenceNote note(file);
        note.Write();
        const TFoundNote *found = NoteOf(note.Others(), child.processId());
        QVERIFY(found);
        QVERIFY(!found->stale);
        QCOMPARE(found->host(), QSysInfo::machineHostName());
        QCOMPARE(note.LiveHosts(), QStringList{QSysInfo::machineHostName()});

        const qint64 pid = child.processId();
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(child.waitForFinished());
        note.Refresh();
        found = NoteOf(note.Others(), pid);
        QVERIFY(found);
        QVERIFY(found->stale);
        QVERIFY(QFile::remove(found->file));

        QProcess ending;
        QVERIFY(StartChild(ending, file));
        note.Refresh();
        QCOMPARE(note.LiveHosts().size(), 1);
        ending.closeWriteChannel();
        QVERIFY(ending.waitForFinished());
        QCOMPARE(ending.exitCode(), 0);
        note.Refresh();
        QVERIFY(note.Others().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPresenceNote)
#include "tst_presencenote.moc"
