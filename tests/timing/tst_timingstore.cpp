// The run-time store: the run-time rule, storing and re-storing a run, a failed store, deleting,
// and the count of completed runs.
#include "timing/TimingStore.h"

#include "core/TimeUtils.h"

#include "../registration/TeilnehmerFixture.h"

#include <QTest>

#include <cmath>

namespace {

// Checks the run-time rule, the writing, reading and deleting of tblZeit rows, and the count of
// completed runs against a fixture database. Times are fractions of a day, so the helpers here
// turn seconds and clock times into that unit, and results are multiplied by 86400 to get seconds
// back. A time of 0 passed to the store means no time and ends up as NULL, while the readers turn
// NULL back into 0. Test functions build their own fixture where they need a database, so no rows
// carry over between them.
double sec(double s) { return s / 86400.0; }
// Hours past 23 are not wrapped: hms(26, 2, 1) is 93721 s, about 1.085 days, which the rule's
// out-of-range rows rely on.
double hms(int h, int m, double s) { return sec(h * 3600.0 + m * 60.0 + s); }

} // namespace

class TstTimingStore : public QObject {
    Q_OBJECT
private slots:
    void runTimeRule_data();
    void runTimeRule();
    void storeReplacesTheRunByAValidOne();
    void runWithoutValidTimeKeepsItsTimesWithoutResult();
    void failedStoreLeavesTheStoredRun();
    void failedStoreInsideCallersTransactionUndoesOnlyItself();
    void deleteZeit();
    void readsLeaveTheRowsAlone();
    void readsEveryColumn();
    void tenRunnersFromDeviceTimesReadBackToTheHundredth();
    void completedRuns_data();
    void completedRuns();
};

void TstTimingStore::runTimeRule_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("ziel");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("seconds"); // -1: no run time

    const double t0 = hms(10, 0, 0);
    // The expected values follow from two steps: round the difference to the given decimals, then
    // cut to the hundredth. Here 65.4399 survives rounding to four places and is cut to 65.43.
    QTest::newRow("cut to the hundredth") << t0 << t0 + sec(65.4399) << 4 << 65.43;
    QTest::newRow("a ten-thousandth below the hundredth") << t0 << t0 + sec(65.43994) << 4 << 65.43;
    // Rounding to four places gives 65.4400 first, so the cut leaves 65.44; cutting straight away
    // would give 65.43.
    QTest::newRow("under half a ten-thousandth below rounds up") << t0 << t0 + sec(65.43996) << 4 << 65.44;
    // The difference of two day fractions can land a hair below 59.99. Without rounding before the
    // cut it could come out as 59.98.
    QTest::newRow("hundredth reached by subtraction") << t0 << hms(10, 0, 59.99) << 4 << 59.99;
    QTest::newRow("rounding carries into the minute") << t0 << t0 + sec(59.99996) << 4 << 60.0;
    QTest::newRow("rounding carries into the hour") << t0 << t0 + sec(3599.99996) << 4 << 3600.0;
    // With three decimals the same 65.4399 becomes 65.440 before the cut, hence 65.44 instead of
    // the 65.43 expected with four.
    QTest::newRow("three decimals cut") << t0 << t0 + sec(65.4399) << 3 << 65.44;
    QTest::newRow("two decimals round up") << t0 << t0 + sec(65.436) << 2 << 65.44;
    QTest::newRow("two decimals round down") << t0 << t0 + sec(65.434) << 2 << 65.43;
    QTest::newRow("one decimal rounds") << t0 << t0 + sec(65.46) << 1 << 65.5;
    QTest::newRow("hours minutes seconds") << t0 << t0 + sec(3723.456) << 4 << 3723.45;
    QTest::newRow("no start: the finish is the run time") << 0.0 << sec(65.4399) << 4 << 65.43;
    // A finish earlier in the day than the start can still be valid: 10 s up to midnight plus
    // 45.12 s after it make 55.12 s. The next row, only 5 s backwards, must give no run time.
    QTest::newRow("across midnight") << hms(23, 59, 50) << hms(0, 0, 45.12) << 4 << 55.12;
    QTest::newRow("finish before the start") << hms(10, 0, 5) << t0 << 4 << -1.0;
    QTest::newRow("no finish") << t0 << 0.0 << 4 << -1.0;
    QTest::newRow("no finish and no start") << 0.0 << 0.0 << 4 << -1.0;
    QTest::newRow("zero run time") << t0 << t0 << 4 << -1.0;
    // 0.004 s is cut to zero hundredths, and a zero run time counts as none.
    QTest::newRow("less than a hundredth") << t0 << t0 + sec(0.004) << 4 << -1.0;
    QTest::newRow("finish beyond the day") << hms(8, 0, 0) << hms(26, 2, 1) << 4 << -1.0;
    // Taking a whole day off the start would leave a plausible 9 s. The rule must refuse the
    // value, not wrap it.
    QTest::newRow("start beyond the day") << hms(26, 2, 1) << hms(2, 2, 10) << 4 << -1.0;
    QTest::newRow("a net time of a whole day") << 0.0 << hms(24, 0, 9) << 4 << -1.0;
}

void TstTimingStore::runTimeRule()
{
    QFETCH(double, start);
    QFETCH(double, ziel);
    QFETCH(int, decimals);
    QFETCH(double, seconds);
    const std::optional<double> netto = ZeitNetto(start, ziel, decimals);
    // The negative marker stands for an empty optional. If a value comes back after all, the
    // failure message shows it in seconds.
    if (seconds < 0) {
        QVERIFY2(!netto, qPrintable(QString::number(netto.value_or(0) * 86400.0, 'f', 6)));
        return;
    }
    QVERIFY(netto);
    // Exactly the decimal value, as the day fraction the store writes.
    QCOMPARE(*netto, seconds / 86400.0);
}

void TstTimingStore::storeReplacesTheRunByAValidOne()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    // The seeded row carries a disqualification, so the store has to clear ergcode and disqualtext
    // as well as write the times.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, disqualtext, start) "
                          "VALUES (7, 0, 1, 3, 'Tor 12', ?)"),
           {hms(9, 0, 0)});
    const double start = hms(10, 0, 0);
    QVERIFY(TimingStore(f.db(), 7, 0, 1, start, 0, hms(10, 0, 30), start + sec(65.4399), 4));
    // The first intermediate time was passed as 0 and reads back as NULL; the second, 10:00:30, is
    // 36030 s into the day.
    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, disqualtext, zwischen1, ROUND(zwischen2*86400) FROM tblZeit")),
             QStringList{QStringLiteral("0|NULL|NULL|36030")});
    QCOMPARE(f.scalar(QStringLiteral("SELECT netto FROM tblZeit")).toDouble(), 65.43 / 86400.0);

    // Stored again: still one row, the newer run.
    QVERIFY(TimingStore(f.db(), 7, 0, 1, start, 0, 0, start + sec(70.0), 4));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT netto FROM tblZeit")).toDouble(), 70.0 / 86400.0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT typeof(ergcode) FROM tblZeit")).toString(), QStringLiteral("integer"));

    // Other runs and disciplines are not touched.
    QVERIFY(TimingStore(f.db(), 7, 0, 2, 0, 0, 0, sec(50), 4));
    QVERIFY(TimingStore(f.db(), 7, 1, 1, 0, 0, 0, sec(51), 4));
    // Both added runs have no start, so start IS NULL yields 1 and the finish itself is the net
    // time, 50 and 51 s. Run 1 of discipline 0 still holds its 70 s.
    QCOMPARE(f.rows(QStringLiteral("SELECT disziplin, durchgang, start IS NULL, netto*86400 FROM tblZeit "
                                   "ORDER BY disziplin, durchgang")),
             (QStringList{QStringLiteral("0|1|0|70"), QStringLiteral("0|2|1|50"), QStringLiteral("1|1|1|51")}));
}

void TstTimingStore::runWithoutValidTimeKeepsItsTimesWithoutResult()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    const double start = hms(10, 0, 5);
    // Taken off the course without a finish: the start stays, nothing ranks.
    QVERIFY(TimingStore(f.db(), 7, 0, 1, start, 0, 0, 0, 4));
    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, netto, ROUND(start*86400) FROM tblZeit")),
             QStringList{QStringLiteral("NULL|NULL|36005")});
    // A finish before the start is no negative run time, and the log says so.
    QVERIFY(TimingStore(f.db(), 7, 0, 1, start, 0, 0, hms(10, 0, 0), 4));
    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, netto FROM tblZeit")), QStringList{QStringLiteral("NULL|NULL")});
    QVERIFY(f.logText().contains(QStringLiteral("Timing.Store: Zielzeit 10:00:00,0000 vor Startzeit 10:00:05,0000")));
    // A finish before the start is only logged; it must not open a message box.
    QVERIFY(f.answers.messages.isEmpty());
}

void TstTimingStore::failedStoreLeavesTheStoredRun()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    QVERIFY(TimingStore(f.db(), 7, 0, 1, hms(10, 0, 0), 0, 0, hms(10, 1, 0), 4));
    const QStringList before = DumpTable(f.db(), QStringLiteral("tblZeit"));
    // Created after the first store, so that one succeeds and only the next insert fails.
    // RAISE(ABORT) undoes just the failing statement and leaves an open transaction open, so the
    // store has to roll back its own work.
    f.exec(
        QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tblZeit BEGIN SELECT RAISE(ABORT, 'Platte voll'); END"));

    QVERIFY(!TimingStore(f.db(), 7, 0, 1, hms(10, 0, 0), 0, 0, hms(10, 2, 0), 4));
    // The whole table is compared, so a row that was removed or altered before the failing insert
    // would show up.
    QCOMPARE(DumpTable(f.db(), QStringLiteral("tblZeit")), before);
    // A transaction left open here would swallow later writes on the same connection.
    QVERIFY(!DbInTransaction(f.db()));
    QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Timing.Store): ")));
    QVERIFY(f.logText().contains(QStringLiteral("Platte voll")));
    QCOMPARE(f.answers.messages.size(), 1);
    QCOMPARE(f.answers.messages[0].caption, QStringLiteral("DB-Fehler"));
    QVERIFY(f.answers.messages[0].text.startsWith(QStringLiteral("DB-Fehler [Store]: ")));
    QCOMPARE(f.answers.messages[0].icon, UserDialogs::Icon::Error);
}

// The caller's transaction must survive a failed store: the 30 s stored for participant 7 just
// before is committed, while participant 8 keeps the earlier 40 s instead of the refused 45 s. A
// full rollback inside the store would lose the 30 s too.
void TstTimingStore::failedStoreInsideCallersTransactionUndoesOnlyItself()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    f.add(8, QStringLiteral("Berger"), QStringLiteral("Eva"), 13);
    QVERIFY(TimingStore(f.db(), 8, 0, 1, 0, 0, 0, sec(40), 4));
    // The WHEN clause limits the failure to participant 8, so both outcomes occur within one outer
    // transaction.
    f.exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tblZeit WHEN NEW.teilnehmer=8 "
                          "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END"));
    {
        TDbTransaction outer(f.db());
        QVERIFY(TimingStore(f.db(), 7, 0, 1, 0, 0, 0, sec(30), 4));
        QVERIFY(!TimingStore(f.db(), 8, 0, 1, 0, 0, 0, sec(45), 4));
        outer.Commit();
    }
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, netto*86400 FROM tblZeit ORDER BY teilnehmer")),
             (QStringList{QStringLiteral("7|30"), QStringLiteral("8|40")}));
}

void TstTimingStore::deleteZeit()
{
    TTeilnehmerFixture f(2);
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES "
                          "(0, 0, 1, 0), (7, 0, 1, 0), (7, 0, 2, 0)"));
    // Participant 0 is no valid key for deleting: the row 0|1 exists and is still expected
    // afterwards.
    DeleteZeit(f.db(), 0, 0, 1);
    DeleteZeit(f.db(), 7, 0, 1);
    DeleteZeit(f.db(), 9, 0, 1); // no such row
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, durchgang FROM tblZeit ORDER BY teilnehmer")),
             (QStringList{QStringLiteral("0|1"), QStringLiteral("7|2")}));
}

void TstTimingStore::readsLeaveTheRowsAlone()
{
    TTeilnehmerFixture f(2);
    QVERIFY(TimingStore(f.db(), 7, 0, 1, hms(10, 0, 0), 0, 0, hms(10, 1, 0), 4));
    // Even with no times at all a row is written; it is the one read back below with ergcode -1.
    QVERIFY(TimingStore(f.db(), 8, 0, 1, 0, 0, 0, 0, 4));
    const std::optional<TZeitRow> r = ReadZeit(f.db(), 7, 0, 1);
    QVERIFY(r);
    QCOMPARE(r->ergcode, 0);
    QCOMPARE(r->start, hms(10, 0, 0));
    QCOMPARE(r->netto, 60.0 / 86400.0);
    QVERIFY(r->HasTimes());
    // Reading a run that has no row returns an empty optional and must not create one; the count
    // of 2 at the end confirms this.
    QVERIFY(!ReadZeit(f.db(), 7, 0, 2));
    const std::vector<TZeitRow> all = ReadZeiten(f.db(), 0, 1);
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[1].teilnehmer, 8);
    // -1 is how a NULL ergcode is read, which keeps a run without result apart from 0, a valid
    // one.
    QCOMPARE(all[1].ergcode, -1);
    QVERIFY(!all[1].HasTimes());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 2);
}

// Each field of a read row from its own column, by one key and for a whole run alike.
void TstTimingStore::readsEveryColumn()
{
    TTeilnehmerFixture f(2);
    // The times in the first row all differ, so a mix-up of two columns changes the text. The
    // second has NULL times and text, and the third belongs to run 1 and must stay out of the list
    // for run 2.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, disqualtext, start, "
                          "zwischen1, zwischen2, ziel, netto) VALUES (4, 3, 2, 3, 'Tor 7 ausgelassen', 0.1, 0.2, "
                          "0.3, 0.4, 0.5), (2, 3, 2, 0, NULL, NULL, NULL, NULL, NULL, 0.25), (3, 3, 1, 0, NULL, "
                          "NULL, NULL, NULL, NULL, 0.125)"));
    const auto text = [](const TZeitRow &r) {
        return QStringList({QString::number(r.teilnehmer), QString::number(r.disziplin), QString::number(r.durchgang),
                            QString::number(r.ergcode), r.disqualtext, QString::number(r.start),
                            QString::number(r.zwischen1), QString::number(r.zwischen2), QString::number(r.ziel),
                            QString::number(r.netto)})
            .join(u'|');
    };
    const std::optional<TZeitRow> one = ReadZeit(f.db(), 4, 3, 2);
    QVERIFY(one);
    QCOMPARE(text(*one), QStringLiteral("4|3|2|3|Tor 7 ausgelassen|0.1|0.2|0.3|0.4|0.5"));
    QStringList run;
    for (const TZeitRow &r : ReadZeiten(f.db(), 3, 2))
        run << text(r);
    // Participant 2 comes first although 4 was inserted before it, so the list is ordered by
    // participant. The NULLs of that row read as an empty text and zeros.
    QCOMPARE(run,
             (QStringList{QStringLiteral("2|3|2|0||0|0|0|0|0.25"),
                          QStringLiteral("4|3|2|3|Tor 7 ausgelassen|0.1|0.2|0.3|0.4|0.5")}));
}

// Compares the stored net times with a result worked out in integers, so the expected values carry
// no floating-point error. For i = 1 the start is 10:01:01.0037 and the finish 10:02:14.1231,
// which makes 731194 ten-thousandths and "1|73,11".
void TstTimingStore::tenRunnersFromDeviceTimesReadBackToTheHundredth()
{
    TTeilnehmerFixture f(2);
    QStringList expected;
    for (int i = 1; i <= 10; ++i) {
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i);
        // Starts a minute apart from 10:00, with ten-thousandths as the devices give them.
        const QString start = QStringLiteral("10:%1:0%2.%3")
                                  .arg(i, 2, 10, QLatin1Char('0'))
                                  .arg(i % 10)
                                  .arg(i * 37 % 10000, 4, 10, QLatin1Char('0'));
        // The finish lies in the minute after the start. Its seconds run from 14 to 50 over the
        // ten runners, so they never spill into the next minute.
        const QString ziel = QStringLiteral("10:%1:%2.%3")
                                 .arg(i + 1, 2, 10, QLatin1Char('0'))
                                 .arg(10 + 4 * i)
                                 .arg(i * 1231 % 10000, 4, 10, QLatin1Char('0'));
        QVERIFY(TimingStore(f.db(), i, 0, 1, ParseDeviceTime(start), 0, 0, ParseDeviceTime(ziel), 4));
        // Whole ten-thousandths on both sides: the difference cut to the hundredth.
        const qint64 units = (60 + 10 + 4 * i - i % 10) * 10000LL + (i * 1231 % 10000) - (i * 37 % 10000);
        // Integer division does the cutting, and the padding keeps a leading zero: for i = 9,
        // 970746 units give "97,07".
        expected
            << QStringLiteral("%1|%2,%3").arg(i).arg(units / 10000).arg((units % 10000) / 100, 2, 10, QLatin1Char('0'));
    }
    QStringList got;
    for (const TZeitRow &r : ReadZeiten(f.db(), 0, 1)) {
        QCOMPARE(r.ergcode, 0);
        // Formatting to two places hides the tiny error of the day fraction, and the comma matches
        // the expected text. The participant number in front also ties the check to the order of
        // the rows.
        got << QStringLiteral("%1|%2")
                   .arg(r.teilnehmer)
                   .arg(QString::number(r.netto * 86400.0, 'f', 2).replace(u'.', u','));
    }
    QCOMPARE(got, expected);
}

void TstTimingStore::completedRuns_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("rows"); // teilnehmer:durchgang:ergcode ("n" for NULL), comma-separated
    QTest::addColumn<int>("completed");

    // Four active participants 1..4; participant 5 does not take part.
    QTest::newRow("nothing timed") << 2 << QString() << 0;
    QTest::newRow("one run short") << 2 << QStringLiteral("1:1:0,2:1:0,3:1:2") << 0;
    // Participant 4 has a row but a NULL ergcode, so the run is as incomplete as in the case
    // before, where the row is absent.
    QTest::newRow("a row without result does not count") << 2 << QStringLiteral("1:1:0,2:1:0,3:1:2,4:1:n") << 0;
    QTest::newRow("run 1 complete") << 2 << QStringLiteral("1:1:0,2:1:0,3:1:2,4:1:1") << 1;
    // Participants 3 and 4 left run 1 with codes 2 and 1 and have no row in run 2. With typ 2,
    // results for 1 and 2 are enough to complete it, even though the code of 2 is 3.
    QTest::newRow("eliminated in run 1 need not start run 2")
        << 2 << QStringLiteral("1:1:0,2:1:0,3:1:2,4:1:1,1:2:0,2:2:3") << 2;
    // The same rows with typ 6 complete only run 1, because participant 3, out with code 2, is
    // still awaited in run 2.
    QTest::newRow("best run: those out of run 1 still start run 2")
        << 6 << QStringLiteral("1:1:0,2:1:0,3:1:2,4:1:1,1:2:0,2:2:3") << 1;
    // Adding a result for participant 3 completes run 2. Participant 4, with code 1 in run 1, is
    // not awaited even with typ 6.
    QTest::newRow("best run: not started in run 1 need not start run 2")
        << 6 << QStringLiteral("1:1:0,2:1:0,3:1:2,4:1:1,1:2:0,2:2:3,3:2:0") << 2;
}

void TstTimingStore::completedRuns()
{
    QFETCH(int, typ);
    QFETCH(QString, rows);
    QFETCH(int, completed);
    TTeilnehmerFixture f(typ);
    for (int i = 1; i <= 4; ++i)
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i);
    // Has no result in any of the cases, so no run could ever count as complete if inactive
    // participants were included.
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, dhaktiv) VALUES (5, 'Passiv', 0)"));
    // Skipping empty parts matters for the "nothing timed" case: an empty string would otherwise
    // yield one part without the fields read below.
    for (const QString &r : rows.split(u',', Qt::SkipEmptyParts)) {
        const QStringList p = r.split(u':');
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (?,0,?,?)"),
               {p[0].toInt(), p[1].toInt(), p[2] == u'n' ? QVariant() : QVariant(p[2].toInt())});
    }
    QCOMPARE(CompletedRuns(f.db(), {typ, 0, 2, QStringLiteral("dhaktiv")}), completed);
}

QTEST_GUILESS_MAIN(TstTimingStore)
#include "tst_timingstore.moc"
