// The lock beside an open file: what it says of its holder, and when another process may take it.
#include "platform/FileLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestFileLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A lock is read in its whole shape: a line an editor ended in blanks or CR passes, any
    // other shape is no holder at all.
    void lockText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as written") << LockFileText({"pc-1", "anna", 4711}) << true;
        // A blank or CR at the end of a line does not count towards the value, so this reads as
        // the same holder as the row above.
        QTest::newRow("CR LF and blanks") << QByteArray("machine=pc-1 \r\nuser=anna\r\npid=4711  \r\n") << true;
        QTest::newRow("no line end") << QByteArray("machine=pc-1\nuser=anna\npid=4711") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("pid not a number") << QByteArray("machine=pc-1\nuser=anna\npid=47x1\n") << false;
        // 0 is a number but names no process that could hold a lock, so the whole text is refused.
        QTest::newRow("pid 0") << QByteArray("machine=pc-1\nuser=anna\npid=0\n") << false;
        QTest::newRow("line missing") << QByteArray("machine=pc-1\npid=4711\n") << false;
        QTest::newRow("line more") << QByteArray("machine=pc-1\nuser=anna\npid=4711\nx=1\n") << false;
        QTest::newRow("lines swapped") << QByteArray("user=anna\nmachine=pc-1\npid=4711\n") << false;
    }
    void lockText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const std::optional<TLockOwner> o = ReadLockFileText(text);
        QCOMPARE(o.has_value(), valid);
        if (valid)
            QCOMPARE(*o, (TLockOwner{"pc-1", "anna", 4711}));
    }

    // The process asking is pc-1 with pid 99. On its own machine `runs` decides: pid 10 running
    // keeps the lock, pid 10 gone gives it up. For another machine a pid says nothing here, so pid
    // 99 on pc-2 keeps its lock although it equals the own one and does not run.
    void takeOver_data()
    {
        QTest::addColumn<QString>("machine");
        // The casts in the rows match this type: QtTest stops at a value whose type differs from
        // its column's.
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("takes");
        QTest::newRow("here, running") << "pc-1" << qint64(10) << true << false;
        QTest::newRow("here, gone") << "pc-1" << qint64(10) << false << true;
        QTest::newRow("here in other case, gone") << "PC-1" << qint64(10) << false << true;
        // A lock with the own machine and pid is taken even though that process runs: it is the
        // one asking.
        QTest::newRow("own process") << "pc-1" << qint64(99) << true << true;
        QTest::newRow("other machine, same pid") << "pc-2" << qint64(99) << false << false;
    }
    void takeOver()
    {
        QFETCH(QString, machine);
        QFETCH(qint64, pid);
        QFETCH(bool, runs);
        QFETCH(bool, takes);
        const TLockOwner self{"pc-1", "berta", 99};
        QCOMPARE(LockTakesOver(self, TLockOwner{machine, "anna", pid}, runs), takes);
    }

    // One process holds it; the lock of a process that ended is taken over, and releasing
    // leaves a lock that another took meanwhile.
    void lockFileOnDisk()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Bewerb.db");
        {
            // The lock lives as long as this block; its destructor has to remove the file, which
            // the check behind the block looks for.
            TFileLock a(file);
            QVERIFY(a.TryLock());
            // A file that cannot be opened gives empty text, which reads as no holder and so fails
            // the comparison.
            QCOMPARE(ReadLockFileText([&] {
                         QFile f(a.LockFileName());
                         return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                     }()),
                     std::optional<TLockOwner>(ThisLockOwner()));
        }
        QVERIFY(!QFile::exists(TFileLock::LockFileNameOf(file)));

        QProcess gone;
        gone.start("true");
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId();
        QVERIFY(!LockProcessRuns(deadPid));
        QVERIFY(LockProcessRuns(QCoreApplication::applicationPid()));
        auto write = [&](const QByteArray &text) {
            QFile f(TFileLock::LockFileNameOf(file));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        };
        write(LockFileText({ThisLockOwner().machine, "anna", deadPid}));
        TFileLock b(file);
        QVERIFY(b.TryLock());

        // The file changes hands while b still counts as holder; Unlock() must find another owner
        // in it and leave it, byte for byte.
        const QByteArray other = LockFileText({"pc-2", "anna", 1});
        write(other);
        b.Unlock();
        QFile f(TFileLock::LockFileNameOf(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), other);
        TFileLock c(file);
        // The holder is on pc-2 and cannot be judged from here, so the lock is refused and
        // Holder() tells who has it.
        QVERIFY(!c.TryLock());
        QCOMPARE(c.Holder(), ReadLockFileText(other));
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
