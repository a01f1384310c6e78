/*
 * Tests that writing a file replaces it whole or leaves the old one alone, and that a failure is
 * explained in German. Most tests follow one path: put old content in place, make the write fail
 * through a size limit, a full disk or a missing folder, then read back the result, the message,
 * the content and the folder's list of files. Where a limit was used, the same write is tried
 * again without it and must succeed. The error texts are also checked on their own from a table,
 * without touching a file.
 */
#include "platform/IoErrorText.h"
#include "platform/SafeFile.h"

#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <QtTest>

namespace {

// The line ending is part of the check: files are opened without text mode, so these bytes must
// come back unchanged.
const QByteArray kOld("the old content\r\n");

// Content of a given size that repeats the alphabet: byte 0 is 'a', byte 25 'z', byte 26 'a'
// again. The loop sets every byte, so the array may start uninitialised.
QByteArray Content(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

// A file that cannot be opened gives "<missing>" and not an empty array, so a lost file is not
// taken for an empty one.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT

    static void addSizes()
    {
        // Shared by the data slots of two tests. It stands outside the slots section, so Qt Test
        // does not run it as a test. The column type must be the one QFETCH asks for, here qint64.
        QTest::addColumn<qint64>("size");
        // Under the write buffer of the save file, above it, and many of its flushes.
        QTest::newRow("few hundred bytes") << qint64(300);
        QTest::newRow("20 KB") << qint64(20 * 1024);
        QTest::newRow("several MB") << qint64(5 * 1024 * 1024);
    }

private Q_SLOTS:
    // A write that fails half way keeps the old file and says why; once the disk has room the
    // same write replaces it.
    void injectedWriteFailure_data() { addSizes(); }
    void injectedWriteFailure()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ergebnis.xml"));
        {
            // The block closes the file, so the old content is written out before the next write
            // meets it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(kOld) == kOld.size());
        }
        const QByteArray data = Content(size);
        bool ok = true;
        QString error;
        bool limited = false;
        {
            // The limit holds only inside this block and allows half the data, 150 bytes of 300 or
            // 10240 of 20480. It must be gone before the second write, which needs the full size.
            TFileSizeLimit limit(size / 2);
            // Noted so that a limit which could not be set is reported as such, and not as a write
            // that wrongly succeeded.
            limited = limit.active();
            ok = WriteFileSafely(path, data, &error);
        }
        QVERIFY(limited);
        QVERIFY2(!ok, "a file cut in half was reported written");
        // Only the start is compared, as the library's own text may follow in brackets.
        QVERIFY2(error.startsWith(QStringLiteral("Die Datei ist zu groß")), qPrintable(error));
        QCOMPARE(Read(path), kOld);
        // The target must be the only file listed: a partly written helper file beside it would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ergebnis.xml")});

        QVERIFY2(WriteFileSafely(path, data, &error), qPrintable(error));
        QCOMPARE(Read(path), data);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ergebnis.xml")});
    }

    // The unsynced write of a note: whole or not at all, the old file kept on a failure, nothing
    // left behind either way.
    void unsyncedWriteReplacesWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Rennen.db.pc1-7.lock"));
        // There is no file yet, so this covers creating one as well, and it shows that the error
        // text may be left out.
        QVERIFY(WriteFileUnsynced(path, kOld));
        QCOMPARE(Read(path), kOld);
        const QByteArray data = Content(20 * 1024);
        QString error;
        bool ok = true, limited = false;
        {
            TFileSizeLimit limit(data.size() / 2);
            limited = limit.active();
            ok = WriteFileUnsynced(path, data, &error);
        }
        QVERIFY(limited);
        QVERIFY2(!ok, "a file cut in half was reported written");
        // Only the presence of a reason is asked for here, not its wording.
        QVERIFY(!error.isEmpty());
        QCOMPARE(Read(path), kOld);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QVERIFY2(WriteFileUnsynced(path, data, &error), qPrintable(error));
        QCOMPARE(Read(path), data);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // The same on a disk that is really full: nothing replaced, nothing left behind, and the
    // message says that the disk is full.
    void fullDisk_data() { addSizes(); }
    void fullDisk()
    {
        QFETCH(qint64, size);
        const QByteArray data = Content(size);
        // The first function puts the old file in place, the second does the write and reports
        // what it found as four strings, which are checked below by position: outcome, message,
        // content, remaining files.
        const TFullDiskRun run = RunOnFullDisk(
            [](const QString &dir) {
                QFile f(QDir(dir).filePath(QStringLiteral("ziel.zip")));
                if (f.open(QIODevice::WriteOnly))
                    f.write(kOld);
            },
            [&data](const QString &dir) {
                const QString path = QDir(dir).filePath(QStringLiteral("ziel.zip"));
                QString error;
                const bool ok = WriteFileSafely(path, data, &error);
                QStringList files = QDir(dir).entryList(QDir::Files);
                // The file that takes up the disk is not left over from the write, so it does not
                // count.
                files.removeOne(QStringLiteral("filler"));
                // Base64 carries the content as plain letters on a single line, although it holds
                // a line break itself.
                return QStringList{ok ? QStringLiteral("written") : QStringLiteral("refused"), error,
                                   QString::fromLatin1(Read(path).toBase64()), files.join(QLatin1Char(','))};
            });
        // Where no full disk can be set up the test is skipped with the reason, since nothing was
        // tried.
        if (!run.ran)
            QSKIP(qPrintable(QStringLiteral("no full disk here: ") + run.skipReason));
        QCOMPARE(run.lines.size(), 4);
        QCOMPARE(run.lines[0], QStringLiteral("refused"));
        QVERIFY2(run.lines[1].startsWith(QStringLiteral("Der Datenträger ist voll (")), qPrintable(run.lines[1]));
        QCOMPARE(QByteArray::fromBase64(run.lines[2].toLatin1()), kOld);
        QCOMPARE(run.lines[3], QStringLiteral("ziel.zip"));
    }

    // Every file error reads as a German sentence; the library's text stays behind it only when
    // it says something.
    void errorTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("sysError");
        QTest::addColumn<QString>("libraryText");
        QTest::addColumn<QString>("expected");
        // A system error number outweighs the kind of error: a write error with ENOSPC is told as
        // a full disk. With number 0 the sentence comes from the kind alone.
        QTest::newRow("full, number kept") << int(QFileDevice::WriteError) << ENOSPC << "No space left on device"
                                           << "Der Datenträger ist voll (No space left on device)";
        QTest::newRow("write, number lost") << int(QFileDevice::WriteError) << 0 << "Unknown error"
                                            << "Die Datei kann nicht geschrieben werden";
        // "Unknown error" tells the reader nothing, with or without a number behind it, so it is
        // left off.
        QTest::newRow("unknown error with a number") << int(QFileDevice::ReadError) << 0 << "Unknown error 512"
                                                     << "Die Datei kann nicht gelesen werden";
        // With no library text there must be no empty brackets at the end.
        QTest::newRow("no library text") << int(QFileDevice::OpenError) << EACCES << ""
                                         << "Der Zugriff wurde verweigert (fehlende Berechtigung)";
        QTest::newRow("exists") << int(QFileDevice::RenameError) << EEXIST << "File exists"
                                << "Die Datei existiert bereits (File exists)";
        QTest::newRow("other device") << int(QFileDevice::RenameError) << EXDEV << "Invalid cross-device link"
                                      << "Die Datei kann nicht auf einen anderen Datenträger verschoben werden "
                                         "(Invalid cross-device link)";
        QTest::newRow("position") << int(QFileDevice::PositionError) << 0 << "Unknown error"
                                  << "Die Stelle in der Datei kann nicht angesteuert werden";
        QTest::newRow("abort") << int(QFileDevice::AbortError) << 0 << ""
                               << "Der Dateizugriff wurde abgebrochen";
        QTest::newRow("fatal") << int(QFileDevice::FatalError) << 0 << ""
                               << "Schwerer Fehler beim Dateizugriff";
        QTest::newRow("unspecified") << int(QFileDevice::UnspecifiedError) << 0 << "Unknown error"
                                     << "Fehler beim Dateizugriff";
    }
    void errorTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, sysError);
        QFETCH(QString, libraryText);
        QFETCH(QString, expected);
        // The kind travels through the table as an int and is turned back into the enum here.
        QCOMPARE(IoErrorText::File(QFileDevice::FileError(kind), sysError, libraryText), expected);
    }

    // A file that cannot be made at all: a German reason, nothing else happens.
    void cannotOpen()
    {
        QTemporaryDir dir;
        QString error;
        // The folder "fehlt" does not exist, so the file cannot be created in it. The write must
        // report that and must not make the folder, which the last check confirms.
        QVERIFY(!WriteFileSafely(dir.filePath(QStringLiteral("fehlt/datei.txt")), "x", &error));
        QVERIFY2(error.startsWith(QStringLiteral("Die Datei oder der Ordner existiert nicht (")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("fehlt"))));
    }
};

// Files and strings need no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
