// The eliminations store: what each reason does to the row, the refusal for a row in a later
// run, a runner's times going with his elimination, the dialog's list and the automatic
// "not started".
#include "timing/DisqualStore.h"

#include "../registration/TeilnehmerFixture.h"

#include <QTest>

#include <set>

namespace {

// Times are stored as fractions of a day, so the test writes plain seconds: 36000 becomes
// 36000/86400 = 0.41666…, which is 10:00. The queries multiply by 86400 to get back.
double sec(double s) { return s / 86400.0; }

// Both type numbers used here go through this one place: 2 is a competition whose runs depend on
// each other, 6 the best-run one. Discipline 0 and two runs stay fixed, so rows in discipline 1
// serve as noise a query has to ignore.
TAusscheidungKontext kontext(const TTeilnehmerFixture &f, int typ = 2)
{
    TAusscheidungKontext k;
    k.db = f.db();
    k.typ = typ;
    k.disziplin = 0;
    k.durchgaenge = 2;
    return k;
}

// The row of participant 7 in run 1: "ergcode|disqualtext|start|ziel|netto" in seconds, or "none".
QString row7(const TTeilnehmerFixture &f, int durchgang = 1)
{
    // Rounding to two decimals removes the noise left by the day fraction, so 60/86400*86400
    // compares as plain 60.
    const QStringList r =
        f.rows(QStringLiteral("SELECT ergcode, disqualtext, ROUND(start*86400,2), ROUND(ziel*86400,2), "
                              "ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=7 AND disziplin=0 "
                              "AND durchgang=?"),
               {durchgang});
    // Joining all rows, not taking the first, makes a duplicate visible: two rows give "…;…",
    // which matches no expected text.
    return r.isEmpty() ? QStringLiteral("none") : r.join(u';');
}

// Packs a list into one comparable string, order included: start number, then the letter of the
// result code, as in "1? 3S 5D". A participant without a start number shows as 0, one without a
// result as "?".
QString letters(const std::vector<TAusscheidungZeile> &rows)
{
    QString s;
    for (const TAusscheidungZeile &r : rows)
        s += QString::number(r.startnr) + AusscheidungBuchstabe(r.ergcode) + u' ';
    return s.trimmed();
}

// A time capture under the test's control. The test fills onCourse beforehand and reads taken and
// reloads afterwards to see which calls the store made.
class FakeCapture : public TAusscheidungZeiterfassung {
public:
    // Matches the run that automaticNotStarted passes to AutoDisqual; with another run here the
    // on-course set would not belong to the run being marked.
    int Durchgang() const override { return 2; }
    bool OnCourse(int startnr) const override { return onCourse.count(startnr) > 0; }
    std::optional<TLaufZeiten> TakeOffCourse(int startnr) override
    {
        // Recorded before the lookup, so a call for a runner who is not on the course is seen too.
        // An empty taken therefore means there was no call at all.
        taken << startnr;
        // erase returns the number of removed entries, so taking the same runner a second time
        // gives nullopt, not his times again.
        if (!onCourse.erase(startnr))
            return std::nullopt;
        return zeiten;
    }
    void RequestReload() override { ++reloads; }

    std::set<int> onCourse;
    TLaufZeiten zeiten;
    QList<int> taken;
    int reloads = 0;
};

} // namespace

// Qt Test runs the private slots as tests and pairs each with its "_data" slot by name, so the two
// must be renamed together. Every test builds its own fixture and leaves nothing for the next.
class TstDisqualStore : public QObject {
    Q_OBJECT
private slots:
    void reasonsOnTheRow_data();
    void reasonsOnTheRow();
    void rowInALaterRunRefuses();
    void runnerTimesGoWithTheElimination();
    void listOfTheDialog_data();
    void listOfTheDialog();
    void participantByStartNumber();
    void automaticNotStarted_data();
    void automaticNotStarted();
    void automaticNotStartedStopsAtAnError();
};

// For the reasons 0 to 3 the stored ergcode is one higher than grund: 0 gives 1, 2 gives 3. Reason
// 4 deletes the elimination, and what is left of the times then decides between 0, NULL and no
// row.
void TstDisqualStore::reasonsOnTheRow_data()
{
    QTest::addColumn<QString>("existing"); // ergcode, disqualtext, start, ziel, netto in seconds; empty: no row
    QTest::addColumn<int>("grund");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepTimes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("delete: a run time makes it valid again")
        << "2,,36000,36060,60" << 4 << "" << true << "0|NULL|36000|36060|60";
    QTest::newRow("delete: a start time alone leaves no result")
        << "1,,36000,,," << 4 << "" << true << "NULL|NULL|36000|NULL|NULL";
    QTest::newRow("delete: without times the row goes") << "1,,,,," << 4 << "" << false << "none";
    QTest::newRow("delete: disqualification text goes too")
        << "3,Tor 5,36000,36060,60" << 4 << "" << true << "0|NULL|36000|36060|60";
    QTest::newRow("delete without a row does nothing") << "" << 4 << "" << false << "none";
    // keepTimes is false here and the times stay all the same. The text is also stored without its
    // surrounding blanks.
    QTest::newRow("disqualifying a valid run keeps its times")
        << "0,,36000,36060,60" << 2 << "  Tor 5 " << false << "3|Tor 5|36000|36060|60";
    QTest::newRow("not qualified without a row") << "" << 3 << "" << false << "4|NULL|NULL|NULL|NULL";
    // The cleared text must be NULL and not an empty string, since row7 shows the two differently.
    QTest::newRow("not started over a disqualification clears the text")
        << "3,Tor 5,,,," << 0 << "" << false << "1|NULL|NULL|NULL|NULL";
    QTest::newRow("not finished keeps the start") << ",,36000,,," << 1 << "" << true << "2|NULL|36000|NULL|NULL";
}

// Participant id 7 and start number 12 differ on purpose, so mixing up the two would miss the row.
void TstDisqualStore::reasonsOnTheRow()
{
    QFETCH(QString, existing);
    QFETCH(int, grund);
    QFETCH(QString, text);
    QFETCH(bool, keepTimes);
    QFETCH(QString, expected);
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    if (!existing.isEmpty()) {
        const QStringList p = existing.split(u',');
        // An empty field becomes SQL NULL, not time 0, which would be midnight.
        auto num = [&](int i) { return p[i].isEmpty() ? QVariant() : QVariant(sec(p[i].toDouble())); };
        f.exec(
            QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, disqualtext, start, ziel, "
                           "netto) VALUES (7, 0, 1, ?, ?, ?, ?, ?)"),
            {p[0].isEmpty() ? QVariant() : QVariant(p[0].toInt()), StrToVarNull(p[1]), num(2), num(3), num(4)});
    }
    TDisqualAuftrag a;
    a.grund = grund;
    a.text = text;
    a.startnr = 12;
    a.teilnehmer = 7;
    a.keepTimes = keepTimes;
    DisqualStore(kontext(f), a);
    // The row is compared and not the return value, because one case has nothing to change.
    QCOMPARE(row7(f), expected);
    QVERIFY(f.answers.messages.isEmpty());
    QVERIFY(!DbInTransaction(f.db()));
}

void TstDisqualStore::rowInALaterRunRefuses()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    // The third row belongs to discipline 1. The message below names run 2, so this row must not
    // be the one reported.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, ziel, netto) VALUES "
                          "(7, 0, 1, 0, ?, ?), (7, 0, 2, 0, ?, ?), (7, 1, 3, 0, NULL, NULL)"),
           {sec(60), sec(60), sec(61), sec(61)});
    // The whole table is kept for the comparison, so a refusal that touched another run or
    // discipline would show as well.
    const QStringList before = DumpTable(f.db(), QStringLiteral("tblZeit"));
    TDisqualAuftrag a;
    a.grund = GrundDisqualifiziert;
    a.text = QStringLiteral("Tor 5");
    a.startnr = 12;
    a.teilnehmer = 7;

    QCOMPARE(DisqualStore(kontext(f), a), TDisqualErgebnis::Verweigert);
    QCOMPARE(DumpTable(f.db(), QStringLiteral("tblZeit")), before);
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Funktion nicht möglich: Zeitwert existiert in Durchgang 2")});
    QCOMPARE(f.answers.messages[0].icon, UserDialogs::Icon::Information);
    QVERIFY(!DbInTransaction(f.db()));

    // quiet drops only the message: the answer is still a refusal and the message count stays at
    // 1.
    a.quiet = true;
    QCOMPARE(DisqualStore(kontext(f), a), TDisqualErgebnis::Verweigert);
    QCOMPARE(f.answers.messages.size(), 1);

    // Best-run competitions count every run on its own.
    a.quiet = false;
    QCOMPARE(DisqualStore(kontext(f, 6), a), TDisqualErgebnis::Gespeichert);
    QCOMPARE(row7(f), QStringLiteral("3|Tor 5|NULL|60|60"));

    // Deleting an elimination is always allowed.
    a.grund = GrundLoeschen;
    // Type 2 again, with the row in run 2 still there: the refusal does not apply to deleting. The
    // kept net time of 60 turns the code back to 0.
    a.keepTimes = true;
    QCOMPARE(DisqualStore(kontext(f), a), TDisqualErgebnis::Gespeichert);
    QCOMPARE(row7(f), QStringLiteral("0|NULL|NULL|60|60"));
    QCOMPARE(f.answers.messages.size(), 1);

    // The later run is the participant's own, found by his id even without a start number.
    f.add(8, QStringLiteral("Ohne"), QStringLiteral("Nummer"));
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (8, 0, 2, 1)"));
    TDisqualAuftrag ohne;
    ohne.grund = GrundNichtAmStart;
    ohne.teilnehmer = 8;
    ohne.quiet = true;
    QCOMPARE(DisqualStore(kontext(f), ohne), TDisqualErgebnis::Verweigert);
    // Still one row: the refused order must not have inserted one for run 1.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=8")).toInt(), 1);
}

void TstDisqualStore::runnerTimesGoWithTheElimination()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    // The stored run of a runner back on the course.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                          "VALUES (7, 0, 1, 0, ?, ?, ?)"),
           {sec(36000), sec(36060), sec(60)});
    TDisqualAuftrag a;
    a.grund = GrundNichtImZiel;
    a.startnr = 12;
    a.teilnehmer = 7;
    a.quiet = true;
    // The order is start, first intermediate, second intermediate, finish, and 0 means no time.
    a.zeiten = TLaufZeiten{sec(37000), sec(37020), 0, 0};
    QCOMPARE(DisqualStore(kontext(f), a), TDisqualErgebnis::Gespeichert);
    // The new times replace the old run as a whole. Keeping finish 36060 beside start 37000 would
    // mix two runs.
    QCOMPARE(row7(f), QStringLiteral("2|NULL|37000|NULL|NULL"));
    // No WHERE is needed while the table holds a single row; the insert below ends that.
    QCOMPARE(f.scalar(QStringLiteral("SELECT ROUND(zwischen1*86400) FROM tblZeit")).toInt(), 37020);

    // Refused: the times stay as a run of their own, never as a valid time without a finish.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (7, 0, 2, 1)"));
    a.zeiten = TLaufZeiten{sec(38000), 0, 0, 0};
    // The earlier code 2 goes as well: with a start but no finish the row has no result, so its
    // code is NULL.
    QCOMPARE(DisqualStore(kontext(f), a), TDisqualErgebnis::Verweigert);
    QCOMPARE(row7(f), QStringLiteral("NULL|NULL|38000|NULL|NULL"));
    a.zeiten = TLaufZeiten{sec(38000), 0, 0, sec(38055.5)};
    QCOMPARE(DisqualStore(kontext(f), a), TDisqualErgebnis::Verweigert);
    // With a finish the run is complete and counts as valid: 38055.5 - 38000 = 55.5.
    QCOMPARE(row7(f), QStringLiteral("0|NULL|38000|38055.5|55.5"));
}

void TstDisqualStore::listOfTheDialog_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<bool>("auchErgebnislose");
    QTest::addColumn<QString>("expected");

    // Start numbers: 1 nothing, 2 valid in run 1, 3 not started in run 1, 4 a start time only in
    // run 1, 5 disqualified in run 1, 6 not taking part, 8 without start number.
    QTest::newRow("run 1: without result first, then eliminated") << 2 << 1 << true << "0? 1? 4? 3S 5D";
    QTest::newRow("run 1: eliminated only") << 2 << 1 << false << "3S 5D";
    QTest::newRow("run 2 leaves out those out in run 1") << 2 << 2 << true << "0? 1? 2? 4?";
    QTest::newRow("best run, run 2 leaves out only the not started") << 6 << 2 << true << "0? 1? 2? 4? 5?";
    QTest::newRow("best run, run 1") << 6 << 1 << true << "0? 1? 4? 3S 5D";
}

// Participant 6 is inserted by hand to set dhaktiv to 0. His row with code 1 would otherwise
// appear as "6S".
void TstDisqualStore::listOfTheDialog()
{
    QFETCH(int, typ);
    QFETCH(int, durchgang);
    QFETCH(bool, auchErgebnislose);
    QFETCH(QString, expected);
    TTeilnehmerFixture f(typ);
    for (int i = 1; i <= 5; ++i)
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i);
    f.add(8, QStringLiteral("Ohne"), QStringLiteral("Nummer"));
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, startnrdh, dhaktiv) VALUES (6, 'Passiv', 6, 0)"));
    // The last row marks participant 1 as not started in discipline 1 only, so he must still be
    // listed as "1?" in discipline 0.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, disqualtext, start, netto) "
                          "VALUES (2,0,1,0,NULL,NULL,0.001), (3,0,1,1,NULL,NULL,NULL), (4,0,1,NULL,NULL,0.4,NULL), "
                          "(5,0,1,3,'Tor',NULL,NULL), (6,0,1,1,NULL,NULL,NULL), (1,1,1,1,NULL,NULL,NULL)"));
    // A stray row without participant must not empty the list.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES "
                          "(NULL,0,1,0), (NULL,0,1,1)"));
    // In SQL a NOT IN over a set containing NULL is not true for any value, which is how one such
    // row could empty a list.
    QCOMPARE(letters(LoadAusscheidungListe(kontext(f, typ), durchgang, auchErgebnislose)), expected);
}

void TstDisqualStore::participantByStartNumber()
{
    TTeilnehmerFixture f(2);
    f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, startnrdh, dhaktiv) VALUES (9, 'Passiv', 13, 0)"));
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, disqualtext, zwischen2) "
                          "VALUES (7,0,1,3,'Tor 5',0.4), (7,0,2,1,NULL,NULL)"));
    // The only time in this row is zwischen2, so an intermediate time alone is enough for
    // hasTimes.
    const auto p = LoadAusscheidungTeilnehmer(kontext(f), 1, 12);
    QVERIFY(p);
    QCOMPARE(p->id, 7);
    QCOMPARE(p->oldCode, 3);
    QCOMPARE(p->disqualtext, QStringLiteral("Tor 5"));
    QVERIFY(p->hasTimes);
    const auto p2 = LoadAusscheidungTeilnehmer(kontext(f), 2, 12);
    QVERIFY(p2);
    QCOMPARE(p2->oldCode, 1);
    QVERIFY(!p2->hasTimes);
    QVERIFY(!LoadAusscheidungTeilnehmer(kontext(f), 1, 13)); // does not take part
    QVERIFY(!LoadAusscheidungTeilnehmer(kontext(f), 1, 99));
}

// Participants 3 and 5 are out after run 1, so type 2 does not expect them in run 2 and leaves
// them unmarked. In type 6 each run stands alone and both are marked, unlike the dialog's list,
// which leaves out 3.
void TstDisqualStore::automaticNotStarted_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("onCourse");
    QTest::addColumn<QString>("expected"); // start numbers marked not started in run 2

    QTest::newRow("normal type") << 2 << false << "1 6";
    QTest::newRow("best run marks the not started of run 1 too") << 6 << false << "1 3 5 6";
    QTest::newRow("a runner on course is no non-starter") << 2 << true << "6";
}

void TstDisqualStore::automaticNotStarted()
{
    QFETCH(int, typ);
    QFETCH(bool, onCourse);
    QFETCH(QString, expected);
    TTeilnehmerFixture f(typ);
    // 1 nothing, 2 valid in run 2, 3 not started in run 1, 4 a start time in run 2, 5 disqualified
    // in run 1, 6 a row without result or times in run 2, 7 start number 0, 8 none.
    for (int i = 1; i <= 7; ++i)
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i == 7 ? 0 : i);
    f.add(8, QStringLiteral("Ohne"), QStringLiteral("Nummer"));
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, netto) VALUES "
                          "(2,0,2,0,NULL,0.001), (3,0,1,1,NULL,NULL), (4,0,2,NULL,0.4,NULL), (5,0,1,3,NULL,NULL), "
                          "(6,0,2,NULL,NULL,NULL)"));
    FakeCapture capture;
    if (onCourse)
        capture.onCourse = {1};
    int n = 0;
    QVERIFY(AutoDisqual(kontext(f, typ), 2, onCourse ? &capture : nullptr, &n));
    // A wrongly marked participant 7 or 8 would add an entry for start number 0 or NULL, so the
    // comparison also covers those two.
    const QStringList marked = f.rows(QStringLiteral(
        "SELECT t.startnrdh FROM tblZeit z JOIN tblTeilnehmer t ON t.id=z.teilnehmer WHERE z.durchgang=2 AND "
        "z.ergcode=1 ORDER BY t.startnrdh"));
    QCOMPARE(marked.join(u' '), expected);
    QCOMPARE(n, int(marked.size()));
    QVERIFY(f.answers.messages.isEmpty());
    // A runner on the course is only asked about and left there; taking him off would lose a run
    // in progress.
    QVERIFY(capture.taken.isEmpty());
}

// The trigger fails the second of three inserts. Participant 1 stays stored, so the marks are
// saved one by one and not rolled back together, and participant 3 is not reached.
void TstDisqualStore::automaticNotStartedStopsAtAnError()
{
    TTeilnehmerFixture f(2);
    for (int i = 1; i <= 3; ++i)
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i);
    f.exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tblZeit WHEN NEW.teilnehmer=2 "
                          "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END"));
    QVERIFY(!AutoDisqual(kontext(f), 1, nullptr));
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, ergcode FROM tblZeit")), QStringList{QStringLiteral("1|1")});
    QVERIFY(f.logText().contains(QStringLiteral("DB-Error (AutoDisqual.Process): ")));
    // One message for the whole call, since the loop ends at the first error.
    QCOMPARE(f.answers.messages.size(), 1);
    QVERIFY(f.answers.messages[0].text.startsWith(QStringLiteral("DB-Fehler [Process]: ")));
    QVERIFY(!DbInTransaction(f.db()));
}

// Runs without a GUI application; the messages are collected in the fixture's answers.
QTEST_GUILESS_MAIN(TstDisqualStore)
#include "tst_disqualstore.moc"
