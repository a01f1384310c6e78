/*
 * Exercises a log file that belongs to one day of the month: how its path is formed, how a line is
 * stamped and formatted, when an existing file is dropped or continued, and that several threads
 * can share one log. Apart from the path test, each case works in its own temporary program
 * folder, logs through Log and then looks at what is on disk. readLines cuts the file at its CRLF
 * ends, and setMTime makes a file look older than it is.
 */
#include "core/LogFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <utime.h>

namespace {

// An empty file and one that cannot be opened both give an empty list. Only CRLF separates lines,
// so text ended by a bare LF would stay joined to the next line and upset the counts.
QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromUtf8(f.readAll());
    QStringList lines = all.split(QStringLiteral("\r\n"));
    // The closing CRLF leaves an empty last piece: two logged lines split into three strings, and
    // the third has to go.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void setMTime(const QString &file, const QDateTime &t)
{
    utimbuf b;
    b.actime = b.modtime = t.toSecsSinceEpoch();
    utime(QFile::encodeName(file).constData(), &b);
}

// Date 10, blank 1, time 8 and the " : " 3 characters make a prefix of 22, hence mid(22) for the
// message and left(19) for the date and time.
const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d : "));

} // namespace

class TestLogFile : public QObject {
    Q_OBJECT
private slots:
    void fileNamePerDay_data();
    void fileNamePerDay();
    void lineFormat();
    void bareFormatFallback_data();
    void bareFormatFallback();
    void olderFileReplaced();
    void sameDayAppends();
    void missingFolderIsSilent();
    void concurrentWritersWriteWholeLines();
};

void TestLogFile::fileNamePerDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("name");
    // Only the day goes into the name, padded to two digits, so the same name comes round again in
    // another month.
    QTest::newRow("7th") << QDate(2026, 12, 7) << "LOG07.txt";
    QTest::newRow("31st") << QDate(2026, 1, 31) << "LOG31.txt";
}

void TestLogFile::fileNamePerDay()
{
    QFETCH(QDate, day);
    QFETCH(QString, name);
    QCOMPARE(TLogFile::FileNameFor(QStringLiteral("/p"), day), QStringLiteral("/p/LOGS/") + name);
}

void TestLogFile::lineFormat()
{
    TempProgramDir dir;
    TLogFile log(TLogFile::FileNameFor(dir.path(), QDate::currentDate()));
    log.Log(QStringLiteral("Application %d.%d.%d(%d) starting ----------------------------"), {1, 0, 0, 1});
    QFile f(log.fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    QVERIFY(raw.endsWith("\r\n"));
    const QString line = QString::fromUtf8(raw.chopped(2));
    QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(line.mid(22), QStringLiteral("Application 1.0.0(1) starting ----------------------------"));
    const QDateTime written = QDateTime::fromString(line.left(19), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestLogFile::bareFormatFallback_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<QString>("written");
    // lastIndex is the index of the last argument to use: -1 with an empty list, 0 with one
    // argument. Where format and arguments do not fit, the format text itself is expected in the
    // log.
    QTest::newRow("percent unformatted") << "100% fertig" << QVariantList{} << -1 << "100% fertig";
    QTest::newRow("too few arguments") << "%s und %s" << QVariantList{QStringLiteral("a")} << 0 << "%s und %s";
    QTest::newRow("wrong type") << "DB-Error (X): %d" << QVariantList{QStringLiteral("a")} << 0 << "DB-Error (X): %d";
    // Two arguments would satisfy the format, but index 0 admits only the first, which makes them
    // too few.
    QTest::newRow("index limits arguments")
        << "%s %s" << QVariantList{QStringLiteral("a"), QStringLiteral("b")} << 0 << "%s %s";
    QTest::newRow("formatted") << "DB-Error (TBewerb.RefreshData): %s" << QVariantList{QStringLiteral("kaputt")} << 0
                               << "DB-Error (TBewerb.RefreshData): kaputt";
}

void TestLogFile::bareFormatFallback()
{
    QFETCH(QString, fmt);
    QFETCH(QVariantList, args);
    QFETCH(int, lastIndex);
    QFETCH(QString, written);
    TempProgramDir dir;
    TLogFile log(TLogFile::FileNameFor(dir.path(), QDate::currentDate()));
    log.Log(fmt, args, lastIndex);
    const QStringList lines = readLines(log.fileName());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().mid(22), written);
}

void TestLogFile::olderFileReplaced()
{
    TempProgramDir dir;
    const QDate today = QDate::currentDate();
    const QString name = TLogFile::FileNameFor(dir.path(), today);
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("last month\r\n");
    }
    // The block above has closed the file by now; a write flushed after this call would move the
    // modification time back to the present.
    setMTime(name, QDateTime(today.addMonths(-1), QTime(12, 0)));
    TLogFile log(name, today);
    QVERIFY(!QFile::exists(name));
    log.Log(QStringLiteral("neu"));
    const QStringList lines = readLines(name);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral("neu")));
}

void TestLogFile::sameDayAppends()
{
    TempProgramDir dir;
    const QString name = TLogFile::FileNameFor(dir.path(), QDate::currentDate());
    {
        TLogFile morning(name);
        morning.Log(QStringLiteral("morning"));
    }
    // One second past midnight is nearly the oldest time that still belongs to today, so the
    // calendar day has to decide and not the age in hours.
    setMTime(name, QDateTime(QDate::currentDate(), QTime(0, 0, 1)));
    TLogFile afternoon(name);
    afternoon.Log(QStringLiteral("afternoon"));
    const QStringList lines = readLines(name);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("morning")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("afternoon")));
}

void TestLogFile::missingFolderIsSilent()
{
    TempProgramDir dir;
    TLogFile log(TLogFile::FileNameFor(dir.path(), QDate::currentDate()));
    // The folder goes after the log object exists, so Log itself meets the missing path and has to
    // drop the line.
    QVERIFY(QDir(dir.file(QStringLiteral("LOGS"))).removeRecursively());
    log.Log(QStringLiteral("lost"));
    QVERIFY(!QFile::exists(log.fileName()));
}

void TestLogFile::concurrentWritersWriteWholeLines()
{
    TempProgramDir dir;
    TLogFile log(TLogFile::FileNameFor(dir.path(), QDate::currentDate()));
    const int threads = 4, perThread = 200;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it while earlier threads run; log is one
        // object shared by all four.
        workers << QThread::create([&log, t] {
            for (int i = 0; i < perThread; ++i)
                log.Log(QStringLiteral("thread %d line %d %s"), {t, i, QString(40, QLatin1Char('x'))});
        });
        workers.last()->start();
    }
    for (QThread *w : workers) {
        QVERIFY(w->wait(30000));
        delete w;
    }
    const QStringList lines = readLines(log.fileName());
    QCOMPARE(lines.size(), threads * perThread);
    // Pins the line from the stamp to the fortieth x, so a torn or interleaved line fails here
    // even if the count of 800 is right.
    const QRegularExpression whole(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d : thread \\d line \\d+ x{40}$"));
    for (const QString &l : lines)
        QVERIFY2(whole.match(l).hasMatch(), qPrintable(l));
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
