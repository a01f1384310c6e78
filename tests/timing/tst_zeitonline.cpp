// Online capture without its window: reports applied to the runners on course, the store tick,
// eliminations, a stored run coming back on course, the PC clock and the numbering of impulses
// without start number.
#include "timing/Ausscheidung.h"
#include "timing/AufDerStrecke.h"
#include "timing/ZeitOnline.h"
#include "timing/ZuPruefen.h"

#include "../registration/TeilnehmerFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

double sec(double s) { return s / 86400.0; }
double tod(int h, int m, double s) { return sec(h * 3600 + m * 60 + s); }

TZeitmeldung meldung(int startnr, quint8 channel, double time, quint8 kind = TZeitmeldung::Zeit)
{
    TZeitmeldung m;
    m.StartNr = startnr;
    m.Channel = channel;
    m.Time = time;
    m.Kind = kind;
    return m;
}
TZeitmeldung storno(int startnr, quint8 channel) { return meldung(startnr, channel, 0, TZeitmeldung::Storno); }

class FakeZielanz : public TZielanzLaufzeit {
public:
    void SetRunning(const QString &n, bool) override { calls << QStringLiteral("set ") + n; }
    void ClearRunning(const QString &n) override { calls << QStringLiteral("clear ") + n; }
    QStringList calls;
};

// A competition with three participants (start numbers 12, 13, 14), a fake clock at 10:00 and
// a capture on run 1 of discipline 0.
struct Rig {
    TTeilnehmerFixture f{2};
    TZeitCaptureRequests requests;
    QSignalSpy stored{&requests, &TZeitCaptureRequests::runStored};
    QSignalSpy changed{&requests, &TZeitCaptureRequests::runsChanged};
    FakeZielanz zielanz;
    double steady = 5000; // days
    double pcTime = tod(10, 0, 0);
    double jetzt = 46000 + tod(10, 0, 0); // the PC's date and time
    QList<double> clockSets;
    TUhrErgebnis clockAnswer{true, {}};
    std::unique_ptr<TZeitOnlineCapture> c;

    explicit Rig(int durchgang = 1, bool numbering = false)
    {
        f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12, {}, QStringLiteral("SC Alpe"));
        f.add(8, QStringLiteral("Moser"), QStringLiteral("Eva"), 13);
        f.add(9, QStringLiteral("Wolf"), QStringLiteral("Lisa"), 14);
        f.add(10, QStringLiteral("Berger"), QStringLiteral("Ida"), 5);
        f.add(11, QStringLiteral("Lang"), QStringLiteral("Uta"), 7);
        f.add(15, QStringLiteral("Kurz"), QStringLiteral("Pia"), 9);
        f.bewerb->disziplin[0].durchgaenge = 2;
        make(durchgang, numbering);
    }
    void make(int durchgang, bool numbering, double maxTime = sec(120))
    {
        TZeitOnlineUmgebung u;
        u.db = f.db();
        // Each tick's commit on its thread; the test uses the connection only between calls.
        u.eigeneVerbindung = true;
        u.typ = 2;
        u.disziplin = 0;
        u.durchgang = durchgang;
        u.durchgaenge = 2;
        u.timeDecimals = 4;
        u.timeMaxTime = maxTime;
        u.nummernVergabe = numbering;
        u.requests = &requests;
        u.zielanz = &zielanz;
        u.steadyNow = [this] { return steady; };
        u.timeOfDay = [this] { return pcTime; };
        u.dateTimeNow = [this] { return jetzt; };
        u.setClock = [this](double t) {
            clockSets << t;
            return clockAnswer;
        };
        c = std::make_unique<TZeitOnlineCapture>(std::move(u));
    }
    void advance(double seconds)
    {
        steady += sec(seconds);
        pcTime += sec(seconds);
        jetzt += sec(seconds);
    }
    void report(const TZeitmeldung &m) { c->ProcessZeitmeldung(m); }
    // "ergcode|start|ziel|netto" of a participant's run in seconds, or "none".
    QString row(int teilnehmer, int durchgang = 1) const
    {
        const QStringList r = f.rows(QStringLiteral("SELECT ergcode, ROUND(start*86400,2), ROUND(ziel*86400,2), "
                                                    "ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=? AND "
                                                    "disziplin=0 AND durchgang=?"),
                                     {teilnehmer, durchgang});
        return r.isEmpty() ? QStringLiteral("none") : r.join(u';');
    }
    QString onCourse() const
    {
        QStringList s;
        for (const TLaeufer &r : c->Runners())
            s << QString::number(r.Startnr);
        return s.join(u' ');
    }
    void storeRow(int teilnehmer, double start, double ziel, int durchgang = 1)
    {
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                              "VALUES (?, 0, ?, 0, ?, ?, ?)"),
               {teilnehmer, durchgang, start, ziel, ziel - start});
    }
};

} // namespace

class TstZeitOnline : public QObject {
    Q_OBJECT
private slots:
    void startSplitFinishIsStoredByTheNextTick();
    void eliminations_data();
    void eliminations();
    void deviceEliminationOverAStoredOne_data();
    void deviceEliminationOverAStoredOne();
    void unknownAndNumberlessRunnersAreNotStored();
    void storedRunComesBackAndStaysUntilReplaced();
    void startBeforeTheTickKeepsTheHeldFinish_data();
    void startBeforeTheTickKeepsTheHeldFinish();
    void cancelledFinishResumesTheClock();
    void eliminationIsOneTransaction();
    void twoFinishesInOneTickAndChangesDuringTheLoop();
    void oneTickIsOneCommit();
    void storeErrorIsShownAfterTheLoop();
    void finishWithoutStartIsKeptForReview();
    void runnersOnCourseOutliveTheProgram();
    void eliminatedAfterALostLinkAreNamed();
    void splitLostWithTheLinkIsListed_data();
    void splitLostWithTheLinkIsListed();
    void prueflisteOutlivesTheCapture();
    void aStoredRunSettlesItsLines();
    void aLockedFileDefersTheWritesToATick();
    void theFileBesideCountsOnlyWhereItContinuesTheTable_data();
    void theFileBesideCountsOnlyWhereItContinuesTheTable();
    void aRunCountsOnceItsCommitIsDone_data();
    void aRunCountsOnceItsCommitIsDone();
    void anErrorThatEndsTheTransactionEndsTheTick();
    void clockDecision_data();
    void clockDecision();
    void clockFollowsAgreeingStarts_data();
    void clockFollowsAgreeingStarts();
    void clockSetAndItsRefusal();
    void badInputStoresNothingWrong();
    void eliminationsDialogTakesTheRunnerOff();
    void numberField_data();
    void numberField();
    void numberingInStartOrder();
    void finishAndSplitNumbering();
    void typedNumbersAreChecked();
};

void TstZeitOnline::startSplitFinishIsStoredByTheNextTick()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.advance(20);
    rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, sec(20.5))); // a time since the start
    rig.advance(41);
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 1.2345)));
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
    const TLaeufer &r = rig.c->Runners().front();
    QCOMPARE(r.Name, QStringLiteral("Huber, Anna"));
    QCOMPARE(r.Verein, QStringLiteral("SC Alpe"));
    QCOMPARE(r.Zwischen1, tod(10, 0, 20.5));
    QVERIFY(std::fabs(rig.c->GetRunTime(12) - sec(61.2345)) < 1e-9);

    QVERIFY(rig.c->StoreTick());
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT ROUND(zwischen1*86400,1) FROM tblZeit")).toDouble(), 36020.5);
    QCOMPARE(rig.onCourse(), QString());
    // The last word of the tick: highlight him, his finish to the scoreboard.
    QCOMPARE(rig.stored.last(), (QVariantList{12, true, QString()}));
    QVERIFY(rig.f.answers.messages.isEmpty());
}

void TstZeitOnline::eliminations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("maxTime");
    QTest::addColumn<double>("wait");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not started") << int(TZeitmeldung::NichtGestartet) << sec(120) << 0.0 << "1|36000|NULL|NULL";
    QTest::newRow("not finished") << int(TZeitmeldung::NichtImZiel) << sec(120) << 0.0 << "2|36000|NULL|NULL";
    QTest::newRow("disqualified") << int(TZeitmeldung::Disqualifiziert) << sec(120) << 0.0 << "3|36000|NULL|NULL";
    QTest::newRow("over the maximum time") << -1 << sec(120) << 121.0 << "2|36000|NULL|NULL";
    QTest::newRow("below the maximum time") << -1 << sec(120) << 110.0 << "none";
    QTest::newRow("no maximum") << -1 << 0.0 << 7200.0 << "none";
}

void TstZeitOnline::eliminations()
{
    QFETCH(int, kind);
    QFETCH(double, maxTime);
    QFETCH(double, wait);
    QFETCH(QString, expected);
    Rig rig;
    rig.make(1, false, maxTime);
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    if (kind >= 0)
        rig.report(meldung(12, TZeitmeldung::Ziel, 0, quint8(kind)));
    rig.advance(wait);
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), expected);
    QCOMPARE(rig.onCourse(), expected == QLatin1String("none") ? QStringLiteral("12") : QString());
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT disqualtext FROM tblZeit")).toString(), QString());
    if (expected != QLatin1String("none")) {
        QVERIFY(!rig.changed.isEmpty());
        QCOMPARE(rig.zielanz.calls, QStringList{QStringLiteral("clear 12")});
    }
}

void TstZeitOnline::deviceEliminationOverAStoredOne_data()
{
    QTest::addColumn<int>("storedCode"); // 0: none stored
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("expected"); // "ergcode|start|ziel|netto|disqualtext" after the tick
    QTest::newRow("disqualified with a reason") << int(ErgDisqualifiziert) << "Tor 12 ausgelassen"
                                                << "3|NULL|NULL|NULL|Tor 12 ausgelassen";
    QTest::newRow("not finished") << int(ErgNichtImZiel) << ""
                                  << "2|NULL|NULL|NULL|";
    QTest::newRow("not started") << int(ErgNichtAmStart) << ""
                                 << "1|NULL|NULL|NULL|";
    QTest::newRow("nothing stored") << 0 << ""
                                    << "3|36000|NULL|NULL|";
}

// The device disqualifies a runner the office has eliminated already: the office's stands, and
// the device's word is listed.
void TstZeitOnline::deviceEliminationOverAStoredOne()
{
    QFETCH(int, storedCode);
    QFETCH(QString, storedText);
    QFETCH(QString, expected);
    Rig rig;
    if (storedCode != 0)
        rig.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, disqualtext) "
                                  "VALUES (7, 0, 1, ?, ?)"),
                   {storedCode, storedText.isEmpty() ? QVariant() : QVariant(storedText)});
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(12, TZeitmeldung::Ziel, 0, TZeitmeldung::Disqualifiziert));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7) + u'|' + rig.f.scalar(QStringLiteral("SELECT disqualtext FROM tblZeit")).toString(), expected);
    QCOMPARE(rig.onCourse(), QString());
    if (storedCode == 0) {
        QCOMPARE(rig.c->Pruefliste(), QStringList());
        return;
    }
    QCOMPARE(rig.c->Pruefliste(),
             QStringList{"Startnummer 12 ist ausgeschieden: Ausscheidung \"disqualifiziert\", Start 10:00:00,00 "
                         "vom Zeitmeßgerät nicht gespeichert"});
}

void TstZeitOnline::unknownAndNumberlessRunnersAreNotStored()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(99, TZeitmeldung::Start, tod(10, 0, 5)));
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 8))); // the device gave no number
    QCOMPARE(rig.onCourse(), QStringLiteral("12 99 0"));
    QCOMPARE(rig.c->Runners()[1].Name, QStringLiteral("???"));
    rig.advance(50);
    rig.report(meldung(99, TZeitmeldung::Ziel, tod(10, 0, 55)));
    rig.report(meldung(0, TZeitmeldung::Ziel, tod(10, 0, 57)));
    rig.c->StoreTick();
    // Runner 0 is taken off by himself, not the one a "selected row" would name, and no question
    // is asked inside the tick.
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
    QVERIFY(rig.f.answers.messages.isEmpty());
    QVERIFY(rig.f.logText().contains(QStringLiteral("Startnummer 99 ohne Teilnehmer")));

    // Removing the selected runner asks only for a participant.
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 1, 0)));
    const int nobody = rig.c->Runners().back().Id;
    QVERIFY(rig.c->RemoveSelectedRunner(nobody));
    QVERIFY(rig.f.answers.messages.isEmpty());
    rig.f.answers.messageAnswers << UserDialogs::No;
    QVERIFY(!rig.c->RemoveSelectedRunner(rig.c->Runners().front().Id));
    QCOMPARE(rig.f.answers.texts(), QStringList{QStringLiteral("Wirklich Zeit für Startnummer 12 löschen?")});
    QCOMPARE(rig.f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the runner
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
}

void TstZeitOnline::storedRunComesBackAndStaysUntilReplaced()
{
    Rig rig;
    rig.storeRow(7, tod(9, 0, 0), tod(9, 1, 0));
    const QString stored = QStringLiteral("0|32400|32460|60");

    // A stray start report takes him back on course; the start is cancelled: the run stands.
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    QVERIFY(rig.c->Runners().front().HasStoredRow);
    QCOMPARE(rig.row(7), stored);
    rig.report(storno(12, TZeitmeldung::Start));
    QCOMPARE(rig.onCourse(), QString());
    QCOMPARE(rig.row(7), stored);

    // Stopping with him on course hands the runner back; the run stays.
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 30)));
    const std::vector<TLaeufer> rest = rig.c->StoreFinishedAndRelease();
    QCOMPARE(rest.size(), size_t(1));
    QCOMPARE(rest.front().Startnr, 12);
    QCOMPARE(rig.onCourse(), QString());
    QCOMPARE(rig.row(7), stored);

    // A report without a new start for a run stored long ago: over the maximum time, the stored
    // run stands instead of being turned into "not finished".
    rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, tod(10, 5, 0)));
    rig.advance(600);
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QString());
    QCOMPARE(rig.row(7), stored);

    // Started again and no finish (a stray start impulse, or a re-run abandoned): the maximum
    // time gives no run, so the stored one stands, and the office is told.
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 10, 0)));
    rig.advance(600);
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QString());
    QCOMPARE(rig.row(7), stored);
    QVERIFY2(rig.c->PendingMessages().join(u'/').contains(QStringLiteral("gespeicherter Lauf 1:00,00 bleibt gültig")),
             qPrintable(rig.c->PendingMessages().join(u'/')));

    // Re-timed: the new result replaces the row.
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 20, 0)));
    rig.advance(58);
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 20, 58)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("0|37200|37258|58"));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);
}

void TstZeitOnline::startBeforeTheTickKeepsTheHeldFinish_data()
{
    QTest::addColumn<bool>("withStart");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("pruefen"); // what the list says of the held run
    QTest::newRow("start and finish") << true << "0|36000|36061|61"
                                      << "";
    QTest::newRow("finish without start") << false << "NULL|NULL|36061|NULL"
                                          << "ohne Startzeit";
}

// He starts again (a re-run, a stray impulse) while his finish waits for the tick: the run it
// ends is stored, and the new start holds it as a re-start over a stored run does.
void TstZeitOnline::startBeforeTheTickKeepsTheHeldFinish()
{
    QFETCH(bool, withStart);
    QFETCH(QString, stored);
    QFETCH(QString, pruefen);
    Rig rig;
    if (withStart)
        rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.advance(61);
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 1)));
    rig.advance(4);
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 1, 5)));
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(rig.row(7), stored);
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
    QCOMPARE(rig.c->Runners().front().Start, tod(10, 1, 5));
    QCOMPARE(rig.c->Pruefliste().join(u'/').contains(QStringLiteral("ohne Startzeit")), !pruefen.isEmpty());

    // Killed: he comes back with his new start, his run stored before it.
    rig.make(1, false);
    rig.c->TakeOverPruefliste();
    rig.c->TakeOverFromFile();
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
    QCOMPARE(rig.c->Hinweise(), QStringList());

    // Never finished: the maximum time leaves the stored run as it is.
    rig.advance(121);
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QString());
    QCOMPARE(rig.row(7), stored);
    if (withStart)
        QVERIFY2(rig.c->PendingMessages().join(u'/').contains(QStringLiteral("1:01,00 bleibt gültig")),
                 qPrintable(rig.c->PendingMessages().join(u'/')));
}

void TstZeitOnline::cancelledFinishResumesTheClock()
{
    Rig rig;
    rig.pcTime = tod(7, 0, 0); // a PC clock that could not be set counts for nothing here
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.advance(40);
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 0, 40)));
    rig.advance(0.5);
    rig.report(storno(12, TZeitmeldung::Ziel));
    QCOMPARE(rig.zielanz.calls, QStringList{QStringLiteral("set 12")});
    rig.advance(5);
    // The running time goes on from the finish as the PC saw it (0.15 s late).
    QVERIFY(std::fabs(rig.c->GetRunTime(12) - sec(45.15)) < sec(0.001));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("none"));
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));

    // A cancelled finish of someone never on course puts nobody there.
    rig.report(storno(13, TZeitmeldung::Ziel));
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
}

void TstZeitOnline::eliminationIsOneTransaction()
{
    Rig rig;
    rig.storeRow(7, tod(9, 0, 0), tod(9, 1, 0));
    const QString before = rig.row(7);
    // The database refuses the elimination itself; nothing else may stay behind.
    rig.f.exec(QStringLiteral("CREATE TRIGGER refuse_dis BEFORE UPDATE ON tblZeit WHEN NEW.ergcode=3 BEGIN "
                              "SELECT RAISE(ABORT, 'refused'); END"));
    rig.f.exec(QStringLiteral("CREATE TRIGGER refuse_dis_ins BEFORE INSERT ON tblZeit WHEN NEW.ergcode=3 BEGIN "
                              "SELECT RAISE(ABORT, 'refused'); END"));
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(12, TZeitmeldung::Ziel, 0, TZeitmeldung::Disqualifiziert));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), before);
    QVERIFY(!DbInTransaction(rig.f.db()));
    QCOMPARE(rig.c->PendingMessages().size(), 1);
    QVERIFY(rig.c->PendingMessages().first().startsWith(QStringLiteral("DB-Fehler [Disqual]: ")));

    // Without the refusal the elimination is written directly, his times kept, no run time.
    rig.f.exec(QStringLiteral("DROP TRIGGER refuse_dis"));
    rig.f.exec(QStringLiteral("DROP TRIGGER refuse_dis_ins"));
    rig.f.exec(QStringLiteral("CREATE TRIGGER no_valid BEFORE INSERT ON tblZeit WHEN NEW.ergcode=0 AND "
                              "NEW.teilnehmer=8 BEGIN SELECT RAISE(ABORT, 'a valid row'); END"));
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 2, 0)));
    rig.report(meldung(13, TZeitmeldung::Ziel, tod(10, 3, 0)));
    rig.report(meldung(13, TZeitmeldung::Ziel, 0, TZeitmeldung::Disqualifiziert));
    rig.c->StoreTick();
    QCOMPARE(rig.row(8), QStringLiteral("3|36120|NULL|NULL"));
}

// The file's change counter: one more for every committed write transaction.
static quint32 Commits(const QString &datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = f.read(28);
    return header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0;
}

// After a reconnection many runners are stored in one tick: one synced commit, not one each.
void TstZeitOnline::oneTickIsOneCommit()
{
    Rig rig;
    const QList<int> numbers{12, 13, 14, 5, 7, 9};
    const auto race = [&rig, &numbers](int minute) {
        for (int i = 0; i < numbers.size(); ++i)
            rig.report(meldung(numbers[i], TZeitmeldung::Start, tod(10, minute, i)));
        for (int i = 0; i < numbers.size(); ++i)
            rig.report(meldung(numbers[i], TZeitmeldung::Ziel, tod(10, minute + 1, i + 0.5)));
        rig.report(meldung(13, TZeitmeldung::Ziel, 0, TZeitmeldung::Disqualifiziert));
    };

    // The commit fails (a deferred check of the file): nothing of the tick is stored, and the
    // runners wait on course for the next tick.
    rig.f.exec(QStringLiteral("CREATE TABLE pruef_eltern (id INTEGER PRIMARY KEY)"));
    rig.f.exec(QStringLiteral("CREATE TABLE pruef_kind (eltern INTEGER REFERENCES pruef_eltern(id) DEFERRABLE "
                              "INITIALLY DEFERRED)"));
    rig.f.exec(QStringLiteral("CREATE TRIGGER pruef AFTER INSERT ON tblZeit WHEN NEW.teilnehmer=9 BEGIN INSERT INTO "
                              "pruef_kind VALUES (99); END"));
    race(0);
    QVERIFY(!rig.c->StoreTick());
    QVERIFY(!DbInTransaction(rig.f.db()));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
    QCOMPARE(rig.onCourse(), QStringLiteral("12 13 14 5 7 9"));
    QVERIFY(rig.c->PendingMessages().join(u' ').contains(QStringLiteral("DB-Fehler [Store]: ")));

    rig.f.exec(QStringLiteral("DROP TRIGGER pruef"));
    const quint32 before = Commits(rig.f.datei);
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(Commits(rig.f.datei) - before, 1u);
    QCOMPARE(rig.onCourse(), QString());
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060.5|60.5"));
    QCOMPARE(rig.row(8), QStringLiteral("3|36001|NULL|NULL"));
    QCOMPARE(rig.row(15), QStringLiteral("0|36005|36065.5|60.5"));
    QCOMPARE(rig.stored.last().at(0).toInt(), 9);

    // A tick with nothing to store writes nothing.
    const quint32 idle = Commits(rig.f.datei);
    rig.c->StoreTick();
    QCOMPARE(Commits(rig.f.datei), idle);
}

void TstZeitOnline::twoFinishesInOneTickAndChangesDuringTheLoop()
{
    Rig rig;
    // While the loop works, the eliminations dialog reloads and a report arrives (a nested
    // event loop would let the drain run).
    int reloads = 0;
    auto u = rig.c->Umgebung();
    u.ausscheidungGeaendert = [&] {
        ++reloads;
        rig.c->ProcessZeitmeldung(meldung(12, TZeitmeldung::Start, tod(10, 2, 0)));
    };
    rig.c = std::make_unique<TZeitOnlineCapture>(u);
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 0, 10)));
    rig.report(meldung(14, TZeitmeldung::Start, tod(10, 0, 20)));
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.report(meldung(13, TZeitmeldung::Ziel, 0, TZeitmeldung::NichtImZiel));
    rig.report(meldung(14, TZeitmeldung::Ziel, tod(10, 1, 10)));

    QVERIFY(rig.c->StoreTick());
    QCOMPARE(reloads, 1);
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
    QCOMPARE(rig.row(8).left(2), QStringLiteral("2|"));
    QCOMPARE(rig.row(9), QStringLiteral("0|36020|36070|50"));
    QCOMPARE(rig.stored.last().at(0).toInt(), 14);
    // The runner who came in during the loop is on course and is not touched by it.
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
}

void TstZeitOnline::storeErrorIsShownAfterTheLoop()
{
    Rig rig;
    rig.f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblZeit WHEN NEW.teilnehmer=7 BEGIN "
                              "SELECT RAISE(ABORT, 'disk full'); END"));
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 0, 5)));
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.report(meldung(13, TZeitmeldung::Ziel, tod(10, 1, 5)));
    rig.c->StoreTick();
    QVERIFY(rig.f.answers.messages.isEmpty());
    QCOMPARE(rig.row(8), QStringLiteral("0|36005|36065|60"));
    QCOMPARE(rig.row(7), QStringLiteral("none"));
    // The lost run's times are in the log for typing them in.
    QVERIFY(rig.f.logText().contains(QStringLiteral("Startnummer 12 nicht gespeichert, Start 10:00:00")));
    // Shown once, in a box that holds up no tick.
    rig.c->ShowMessages();
    QCOMPARE(rig.f.answers.notices.size(), 1);
    const UserDialogs::MessageRequest &shown = rig.f.answers.notices[0].second;
    QVERIFY(shown.text.contains(QStringLiteral("disk full")));
    QCOMPARE(shown.caption, QStringLiteral("DB-Fehler"));
    QCOMPARE(shown.icon, UserDialogs::Icon::Error);
    rig.c->ShowMessages();
    QCOMPARE(rig.f.answers.notices.size(), 1);
    QVERIFY(rig.f.answers.messages.isEmpty());
}

void TstZeitOnline::finishWithoutStartIsKeptForReview()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, tod(10, 0, 30)));
    rig.advance(30);
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.c->StoreTick();
    // No run time of ten hours: the finish is kept without a result.
    QCOMPARE(rig.row(7), QStringLiteral("NULL|NULL|36060|NULL"));
    QCOMPARE(rig.c->PendingMessages().size(), 1);
    QVERIFY(rig.c->PendingMessages().first().contains(QStringLiteral("Startnummer 12 hat eine Zielzeit")));
    rig.c->ShowMessages();

    // After a restart they come by the score: one list line each, one box for all of them.
    rig.report(meldung(13, TZeitmeldung::Ziel, tod(10, 1, 5)));
    rig.report(meldung(14, TZeitmeldung::Ziel, tod(10, 1, 9.5)));
    rig.c->StoreTick();
    rig.c->ShowMessages();
    QCOMPARE(rig.row(9), QStringLiteral("NULL|NULL|36069.5|NULL"));
    QCOMPARE(rig.c->Pruefliste(),
             (QStringList{"Startnummer 12: Zielzeit 10:01:00,00 ohne Startzeit, ohne Ergebnis gespeichert",
                          "Startnummer 13: Zielzeit 10:01:05,00 ohne Startzeit, ohne Ergebnis gespeichert",
                          "Startnummer 14: Zielzeit 10:01:09,50 ohne Startzeit, ohne Ergebnis gespeichert"}));
    QCOMPARE(rig.f.answers.openNotices.size(), 1);
    QVERIFY2(rig.f.answers.openNotices.first().startsWith(
                 QStringLiteral("3 Läufer haben eine Zielzeit, aber keine Startzeit (Startnummern 12, 13, 14).")),
             qPrintable(rig.f.answers.openNotices.first()));
    QVERIFY(rig.f.answers.messages.isEmpty());

    // A device that sends run times is taken at its word.
    auto u = rig.c->Umgebung();
    u.sendsRunTimes = true;
    rig.c = std::make_unique<TZeitOnlineCapture>(u);
    rig.report(meldung(13, TZeitmeldung::Ziel, sec(75.5)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(8), QStringLiteral("0|NULL|75.5|75.5"));
}

static QString InDerDatei(const TTeilnehmerFixture &f)
{
    QStringList out;
    for (const TStreckenEintrag &e : ReadAufDerStrecke(f.db(), 0, 1))
        out << QString::number(e.startnr);
    return out.join(u' ');
}

// The program dies with runners on course; started again, online capture goes on with them.
void TstZeitOnline::runnersOnCourseOutliveTheProgram()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 0, 10)));
    rig.report(meldung(14, TZeitmeldung::Start, tod(10, 0, 20)));
    rig.advance(20);
    rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, tod(10, 0, 20.5)));
    rig.c->SaveOnCourse();
    QCOMPARE(InDerDatei(rig.f), QStringLiteral("12 13 14"));
    // The file follows the course: a finish stored leaves it.
    rig.report(meldung(14, TZeitmeldung::Ziel, tod(10, 0, 59)));
    rig.c->StoreTick();
    QCOMPARE(InDerDatei(rig.f), QStringLiteral("12 13"));

    // Killed: nothing is stored or released. The next program's steady clock starts anew.
    rig.steady = 100;
    rig.advance(5);
    rig.make(1, false);
    // Meanwhile classement reception stored the run of 13.
    rig.storeRow(8, tod(10, 0, 10), tod(10, 1, 20));
    rig.c->TakeOverFromFile();
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
    QCOMPARE(InDerDatei(rig.f), QStringLiteral("12"));
    const TLaeufer *r = rig.c->FindRunner(12);
    QVERIFY(r);
    QCOMPARE(r->Name, QStringLiteral("Huber, Anna"));
    QCOMPARE(r->Zwischen1, tod(10, 0, 20.5));
    // His clock runs on from the device's count: 20.5 s at the split, 5 s dead.
    QVERIFY2(std::fabs(rig.c->GetRunTime(12) * 86400 - 25.65) < 0.01,
             qPrintable(QString::number(rig.c->GetRunTime(12) * 86400)));
    // Only a notice: nothing to decide.
    QCOMPARE(rig.c->Hinweise(),
             QStringList{"Startnummer 13: nicht wieder auf der Strecke, Lauf inzwischen gespeichert"});
    QCOMPARE(rig.c->Pruefliste(), QStringList());

    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 1.23)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QCOMPARE(rig.row(8), QStringLiteral("0|36010|36080|70"));
    QCOMPARE(rig.row(9), QStringLiteral("0|36020|36059|39"));
    QCOMPARE(InDerDatei(rig.f), QString());
}

// The cable is out: finishes are lost, the maximum time eliminates, and the office is told whom.
void TstZeitOnline::eliminatedAfterALostLinkAreNamed()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.advance(30);
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 0, 30)));
    rig.c->LinkLost();
    rig.advance(60);
    rig.report(meldung(14, TZeitmeldung::Start, tod(10, 1, 30))); // after the link came back
    rig.advance(35);
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QStringLiteral("13 14"));
    rig.advance(30);
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("2|36000|NULL|NULL"));
    QCOMPARE(rig.row(8), QStringLiteral("2|36030|NULL|NULL"));
    QCOMPARE(rig.onCourse(), QStringLiteral("14"));
    QCOMPARE(rig.c->Pruefliste().size(), 2);
    QVERIFY(rig.c->Pruefliste().at(1).startsWith(QStringLiteral("Startnummer 13: nach einer Unterbrechung")));
    QCOMPARE(rig.c->PendingMessages().size(), 1);
    QVERIFY2(rig.c->PendingMessages().first().contains(QStringLiteral("Startnummer 12, 13.")),
             qPrintable(rig.c->PendingMessages().first()));
    QVERIFY(rig.c->PendingMessages().first().contains(QStringLiteral("Classement-Empfang")));

    // One who started after it is eliminated without a word.
    rig.advance(60);
    rig.c->StoreTick();
    QCOMPARE(rig.row(9), QStringLiteral("2|36090|NULL|NULL"));
    QCOMPARE(rig.c->Pruefliste().size(), 2);
}

static QString ImFile(const TTeilnehmerFixture &f)
{
    QStringList out;
    for (const TPruefZeile &z : ReadPruefliste(f.db(), 0, 1))
        out << (z.entscheidung ? QStringLiteral("? ") : QStringLiteral("i ")) + z.text.section(u':', 0, 0);
    return out.join(QStringLiteral(", "));
}

void TstZeitOnline::splitLostWithTheLinkIsListed_data()
{
    QTest::addColumn<bool>("splits");       // the competition times splits
    QTest::addColumn<bool>("twoSplits");    // an earlier runner gave a second split
    QTest::addColumn<bool>("split1Before"); // 12's first split came before the link went
    QTest::addColumn<QString>("expected");
    const QString lauf = QStringLiteral("Start 10:00:00,00, Ziel 10:01:00,00, Lauf 1:00,00");
    QTest::newRow("the split lost")
        << true << false << false
        << "Startnummer 12: Zwischenzeit 1 fehlt, die Verbindung zum Zeitmeßgerät war während des Laufs "
           "unterbrochen; "
            + lauf + " gespeichert";
    QTest::newRow("the second split lost")
        << true << true << true
        << "Startnummer 12: Zwischenzeit 2 fehlt, die Verbindung zum Zeitmeßgerät war während des Laufs "
           "unterbrochen; "
            + lauf + " gespeichert";
    QTest::newRow("the only split in before the link went") << true << false << true << "";
    QTest::newRow("no splits timed") << false << false << false << "";
}

// The cable is out while 12 passes the split: his run is stored without it, and the office is
// told; 13, who ran after the link came back, is not named though his split is missing too.
void TstZeitOnline::splitLostWithTheLinkIsListed()
{
    QFETCH(bool, splits);
    QFETCH(bool, twoSplits);
    QFETCH(bool, split1Before);
    QFETCH(QString, expected);
    Rig rig;
    auto u = rig.c->Umgebung();
    u.zwischenzeiten = splits;
    rig.c = std::make_unique<TZeitOnlineCapture>(u);
    if (twoSplits) {
        rig.report(meldung(14, TZeitmeldung::Start, tod(9, 58, 0)));
        rig.report(meldung(14, TZeitmeldung::Zwischenzeit1, tod(9, 58, 20)));
        rig.report(meldung(14, TZeitmeldung::Zwischenzeit2, tod(9, 58, 40)));
        rig.report(meldung(14, TZeitmeldung::Ziel, tod(9, 59, 0)));
        rig.c->StoreTick();
    }
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.advance(10);
    if (split1Before)
        rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, tod(10, 0, 10)));
    rig.c->LinkLost();
    rig.advance(30); // back: 13 starts
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 0, 40)));
    rig.advance(20);
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.advance(30);
    rig.report(meldung(13, TZeitmeldung::Ziel, tod(10, 1, 30)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
    QCOMPARE(rig.row(8), QStringLiteral("0|36040|36090|50"));
    QCOMPARE(rig.c->Pruefliste(), expected.isEmpty() ? QStringList() : QStringList{expected});
    QCOMPARE(ImFile(rig.f), expected.isEmpty() ? QString() : QStringLiteral("? Startnummer 12"));
}

// What the office should check is in the file as it comes, and comes back with the next capture
// of the run until it is settled or dismissed.
void TstZeitOnline::prueflisteOutlivesTheCapture()
{
    Rig rig;
    // A tick whose commit fails leaves no line: its finish comes again with the next tick.
    rig.f.exec(QStringLiteral("CREATE TABLE pruef_eltern (id INTEGER PRIMARY KEY)"));
    rig.f.exec(QStringLiteral("CREATE TABLE pruef_kind (eltern INTEGER REFERENCES pruef_eltern(id) DEFERRABLE "
                              "INITIALLY DEFERRED)"));
    rig.f.exec(QStringLiteral("CREATE TRIGGER pruef AFTER INSERT ON tblZeit BEGIN INSERT INTO pruef_kind VALUES "
                              "(99); END"));
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    QVERIFY(!rig.c->StoreTick());
    QCOMPARE(rig.c->Pruefliste(), QStringList());
    QCOMPARE(ImFile(rig.f), QString());
    rig.f.exec(QStringLiteral("DROP TRIGGER pruef"));
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 12"));

    // 13 and 14 are taken by the maximum time after a lost link; 5 is on course.
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 2, 0)));
    rig.report(meldung(14, TZeitmeldung::Start, tod(10, 2, 0)));
    rig.c->LinkLost();
    rig.advance(10);
    rig.report(meldung(5, TZeitmeldung::Start, tod(10, 2, 10)));
    rig.advance(111);
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QStringLiteral("5"));
    QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 12, ? Startnummer 13, ? Startnummer 14"));
    rig.c->SaveOnCourse();

    // Killed. Meanwhile classement reception stored the runs of 12 and 13, and of 5 who was on course.
    rig.f.exec(QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer IN (7, 8)"));
    rig.storeRow(7, tod(10, 0, 0), tod(10, 1, 0));
    rig.storeRow(8, tod(10, 2, 0), tod(10, 3, 0));
    rig.storeRow(10, tod(10, 2, 10), tod(10, 3, 10));
    rig.steady = 100;
    rig.make(1, false);
    rig.c->TakeOverPruefliste();
    rig.c->TakeOverFromFile();
    QCOMPARE(rig.c->Pruefliste(),
             QStringList{"Startnummer 14: nach einer Unterbrechung über der Maximalzeit als nicht im Ziel "
                         "ausgeschieden; Zielzeit mit dem Classement-Empfang prüfen"});
    QCOMPARE(rig.c->Hinweise(),
             QStringList{"Startnummer 5: nicht wieder auf der Strecke, Lauf inzwischen gespeichert"});
    QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 14, i Startnummer 5"));
    QVERIFY(rig.f.logText().contains(QStringLiteral("erledigt, der Lauf wurde inzwischen geändert: Startnummer 12")));

    // The office is done with both; an unknown key does nothing.
    QVERIFY(!rig.c->DismissPruefZeile(99));
    for (const TPruefZeile &z : std::vector<TPruefZeile>(rig.c->PruefZeilen()))
        QVERIFY(rig.c->DismissPruefZeile(z.pos));
    QVERIFY(rig.c->PruefZeilen().empty());
    QCOMPARE(ImFile(rig.f), QString());
    rig.make(1, false);
    rig.c->TakeOverPruefliste();
    QVERIFY(rig.c->PruefZeilen().empty());
}

// The start of a finish kept without one comes late: the run they make settles the line about
// the finish at once, in the list and in the file; the pairing is what is left to check.
void TstZeitOnline::aStoredRunSettlesItsLines()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 12"));
    QVERIFY(rig.c->Pruefliste().at(0).contains(QStringLiteral("ohne Ergebnis")));

    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
    QCOMPARE(rig.c->Pruefliste().size(), 1);
    QVERIFY2(rig.c->Pruefliste().at(0).contains(QStringLiteral("nachgetragen")),
             qPrintable(rig.c->Pruefliste().join(u'\n')));
    QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 12"));
    QCOMPARE(ReadPruefliste(rig.f.db(), 0, 1).at(0).text, rig.c->Pruefliste().at(0));
}

// Another PC holds the file: a line dismissed goes from the list at once, a finish the device
// cancels leaves the ranking, and neither waits out the busy time-out; the first tick after the
// file is free writes both.
void TstZeitOnline::aLockedFileDefersTheWritesToATick()
{
    Rig rig;
    rig.storeRow(7, tod(10, 0, 0), tod(10, 1, 0));
    rig.report(meldung(13, TZeitmeldung::Ziel, tod(10, 1, 0)));
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 13"));
    const int pos = rig.c->PruefZeilen().front().pos;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("anderer"));
        other.setDatabaseName(rig.f.datei);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer held;
        held.start();
        QVERIFY(rig.c->DismissPruefZeile(pos));
        rig.report(storno(12, TZeitmeldung::Ziel));
        QVERIFY(!rig.c->StoreTick());
        QVERIFY2(held.elapsed() < DbBusyWaitMs / 6, qPrintable(QString::number(held.elapsed())));
        QVERIFY(rig.c->PruefZeilen().empty());
        QCOMPARE(rig.onCourse(), QStringLiteral("12"));
        QCOMPARE(ImFile(rig.f), QStringLiteral("? Startnummer 13"));
        QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("anderer"));
    QVERIFY(rig.c->PendingMessages().filter(QStringLiteral("DB-Fehler")).isEmpty());
    rig.c->StoreTick();
    QCOMPARE(ImFile(rig.f), QString());
    QCOMPARE(rig.row(7), QStringLiteral("NULL|36000|36060|NULL"));
    QCOMPARE(rig.onCourse(), QStringLiteral("12"));
}

// The file beside is written without a sync and may be stale, cut short by a power loss or another
// competition's: only a whole one of this file and run that continues the table's rows counts.
void TstZeitOnline::theFileBesideCountsOnlyWhereItContinuesTheTable_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<bool>("tabelleGeaendert");
    QTest::addColumn<int>("abgeschnitten"); // bytes cut off its end
    QTest::addColumn<int>("verdorben");     // -1, or the byte overwritten
    QTest::addColumn<bool>("zaehlt");
    QTest::newRow("whole") << "/x/Rennen.db" << 1 << false << 0 << -1 << true;
    QTest::newRow("in another folder, a stick mounted elsewhere") << "/y/Rennen.db" << 1 << false << 0 << -1 << true;
    QTest::newRow("the table written since") << "/x/Rennen.db" << 1 << true << 0 << -1 << false;
    QTest::newRow("another competition's") << "/x/Anderes.db" << 1 << false << 0 << -1 << false;
    QTest::newRow("another run's") << "/x/Rennen.db" << 2 << false << 0 << -1 << false;
    QTest::newRow("cut short") << "/x/Rennen.db" << 1 << false << 30 << -1 << false;
    QTest::newRow("its end lost") << "/x/Rennen.db" << 1 << false << 1 << -1 << false;
    QTest::newRow("a byte spoilt") << "/x/Rennen.db" << 1 << false << 0 << 60 << false;
}

void TstZeitOnline::theFileBesideCountsOnlyWhereItContinuesTheTable()
{
    QFETCH(QString, datei);
    QFETCH(int, durchgang);
    QFETCH(bool, tabelleGeaendert);
    QFETCH(int, abgeschnitten);
    QFETCH(int, verdorben);
    QFETCH(bool, zaehlt);
    TStreckenEintrag a;
    a.startnr = 12;
    a.teilnehmer = 7;
    a.zeiten = {tod(10, 0, 0), tod(10, 0, 20.123456789), 0, 0};
    a.pcStart = 46000 + tod(10, 0, 0) + 1e-9;
    a.meldung = TZeitmeldung::Zeit;
    a.neuerStart = true;
    TStreckenEintrag b = a;
    b.startnr = 13;
    b.teilnehmer = 8;
    b.zeiten.ziel = tod(10, 1, 1.5);
    b.ausscheiden = true;
    b.zeile = QStringLiteral("0|Tor 3\tgrün\nzwei||0.41");
    const std::vector<TStreckenEintrag> tabelle{a};
    QByteArray text = StreckenDateiText(QStringLiteral("/x/Rennen.db"), 0, 1, tabelle, {a, b});
    text.chop(abgeschnitten);
    if (verdorben >= 0)
        text[verdorben] = text[verdorben] == '1' ? '2' : '1';
    std::vector<TStreckenEintrag> jetzt = tabelle;
    if (tabelleGeaendert)
        jetzt.front().zeiten.zwischen1 = 0;
    const auto runners = StreckenDateiRunners(text, datei, 0, durchgang, jetzt);
    QCOMPARE(runners.has_value(), zaehlt);
    if (zaehlt)
        QVERIFY(*runners == (std::vector<TStreckenEintrag>{a, b}));
}

// The neighbours hear of a stored run or an elimination once it is committed: a ranking reloaded
// then, by another PC too, shows it. A tick whose commit failed tells nothing; the next one tells
// it once.
void TstZeitOnline::aRunCountsOnceItsCommitIsDone_data()
{
    QTest::addColumn<bool>("ausscheidung");
    QTest::addColumn<bool>("ersterCommitScheitert");
    QTest::newRow("a finish") << false << false;
    QTest::newRow("a finish, its first commit failed") << false << true;
    QTest::newRow("an elimination") << true << false;
    QTest::newRow("an elimination, its first commit failed") << true << true;
}

// A runner's row whose error takes the transaction with it ends the tick: the runner after him is
// not written on his own outside it, both stay on course, and the next tick stores both.
void TstZeitOnline::anErrorThatEndsTheTransactionEndsTheTick()
{
    Rig rig;
    rig.f.exec(QStringLiteral("CREATE TRIGGER weg BEFORE INSERT ON tblZeit WHEN NEW.teilnehmer=7 BEGIN "
                              "SELECT RAISE(ROLLBACK, 'weg'); END"));
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(13, TZeitmeldung::Start, tod(10, 0, 10)));
    rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.report(meldung(13, TZeitmeldung::Ziel, tod(10, 1, 10)));
    QVERIFY(!rig.c->StoreTick());
    QVERIFY(!DbInTransaction(rig.f.db()));
    QCOMPARE(rig.row(7), QStringLiteral("none"));
    QCOMPARE(rig.row(8), QStringLiteral("none"));
    QCOMPARE(rig.onCourse(), QStringLiteral("12 13"));
    rig.f.exec(QStringLiteral("DROP TRIGGER weg"));
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
    QCOMPARE(rig.row(8), QStringLiteral("0|36010|36070|60"));
    QCOMPARE(rig.onCourse(), QString());
}

void TstZeitOnline::aRunCountsOnceItsCommitIsDone()
{
    QFETCH(bool, ausscheidung);
    QFETCH(bool, ersterCommitScheitert);
    Rig rig;
    int dialog = 0;
    // The eliminations dialog is told through the environment.
    TZeitOnlineUmgebung u = rig.c->Umgebung();
    u.ausscheidungGeaendert = [&dialog] { ++dialog; };
    rig.c = std::make_unique<TZeitOnlineCapture>(std::move(u));
    const QString andere = QStringLiteral("anderer PC");
    auto weg = qScopeGuard([&] { QSqlDatabase::removeDatabase(andere); });
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), andere);
    other.setDatabaseName(rig.f.datei);
    QVERIFY(other.open());
    // What a listener finds in the file when it is told.
    QStringList gehoert;
    const auto hoeren = [&] {
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("SELECT ergcode FROM tblZeit WHERE teilnehmer=7")));
        gehoert << (DbInTransaction(rig.f.db()) ? QStringLiteral("in transaction")
                        : q.next()              ? QStringLiteral("ergcode ") + q.value(0).toString()
                                                : QStringLiteral("none"));
    };
    connect(&rig.requests, &TZeitCaptureRequests::runStored, this, hoeren);
    connect(&rig.requests, &TZeitCaptureRequests::runsChanged, this, hoeren);
    if (ersterCommitScheitert) {
        rig.f.exec(QStringLiteral("CREATE TABLE pruef_eltern (id INTEGER PRIMARY KEY)"));
        rig.f.exec(QStringLiteral("CREATE TABLE pruef_kind (eltern INTEGER REFERENCES pruef_eltern(id) DEFERRABLE "
                                  "INITIALLY DEFERRED)"));
        rig.f.exec(QStringLiteral("CREATE TRIGGER pruef AFTER INSERT ON tblZeit BEGIN INSERT INTO pruef_kind VALUES "
                                  "(99); END"));
    }
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    if (ausscheidung)
        rig.report(meldung(12, TZeitmeldung::Ziel, 0, TZeitmeldung::Disqualifiziert));
    else
        rig.report(meldung(12, TZeitmeldung::Ziel, tod(10, 1, 0)));
    if (ersterCommitScheitert) {
        QVERIFY(!rig.c->StoreTick());
        QCOMPARE(rig.onCourse(), QStringLiteral("12"));
        QCOMPARE(gehoert, QStringList());
        QCOMPARE(dialog, 0);
        rig.f.exec(QStringLiteral("DROP TRIGGER pruef"));
    }
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QString());
    const QString ergcode = QStringLiteral("ergcode %1").arg(ausscheidung ? 3 : 0);
    // A stored run: the runner, then the tick; an elimination: one reload.
    QCOMPARE(gehoert, (ausscheidung ? QStringList{ergcode} : QStringList{ergcode, ergcode}));
    QCOMPARE(dialog, ausscheidung ? 1 : 0);
}

void TstZeitOnline::clockDecision_data()
{
    QTest::addColumn<double>("pc");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("expected");
    const int keine = int(TUhrEntscheidung::Keine), stellen = int(TUhrEntscheidung::Stellen),
              weit = int(TUhrEntscheidung::ZuWeitAb);
    QTest::newRow("0.2 s off") << tod(10, 0, 0.2) << tod(10, 0, 0) << keine;
    QTest::newRow("0.3 s off") << tod(10, 0, 0.3) << tod(10, 0, 0) << stellen;
    QTest::newRow("0.3 s ahead") << tod(10, 0, 0) << tod(10, 0, 0.3) << stellen;
    QTest::newRow("4 minutes off") << tod(10, 4, 0) << tod(10, 0, 0) << stellen;
    QTest::newRow("an unset device clock") << tod(10, 0, 0) << sec(5) << weit;
    QTest::newRow("across midnight") << tod(23, 59, 59.9) << sec(0.5) << keine;
    QTest::newRow("start just before midnight") << tod(23, 59, 59) << tod(23, 59, 59.9) << keine;
    QTest::newRow("no start time") << tod(10, 0, 0) << 0.0 << keine;
}

void TstZeitOnline::clockDecision()
{
    QFETCH(double, pc);
    QFETCH(double, start);
    QFETCH(int, expected);
    QCOMPARE(int(UhrEntscheidung(pc, start)), expected);
}

// Starts 10 s apart from 10:00, each with the PC's time of day when its line was read and when
// the window handled it.
static void StartsAt(Rig &rig, const QList<double> &offsets, const QList<double> &stalls)
{
    const int numbers[] = {12, 13, 14, 5, 7, 9};
    for (int i = 0; i < offsets.size(); ++i) {
        const double start = tod(10, 0, 10 * i);
        TZeitmeldung m = meldung(numbers[i % 6], TZeitmeldung::Start, start);
        m.Empfangen = start + sec(offsets[i]);
        rig.pcTime = m.Empfangen + sec(stalls.value(i));
        rig.report(m);
    }
}

void TstZeitOnline::clockFollowsAgreeingStarts_data()
{
    QTest::addColumn<QList<double>>("offsets"); // s: PC time of day when the line was read, less the start
    QTest::addColumn<QList<double>>("stalls");  // s: how much later the window handled it
    QTest::addColumn<int>("sets");
    QTest::addColumn<QString>("notice");
    const QList<double> punctual{0.15, 0.15, 0.15};
    QTest::newRow("window late once") << punctual << QList<double>{0, 1.2, 0} << 0 << "";
    QTest::newRow("window late for all (a flood after a stall)") << punctual << QList<double>{1.2, 1.2, 1.2} << 0 << "";
    QTest::newRow("PC 2 s ahead, three starts agree") << QList<double>{2.15, 2.2, 2.15} << QList<double>{} << 1 << "";
    QTest::newRow("PC 2 s ahead, the last start handled late")
        << QList<double>{2.15, 2.15, 2.15} << QList<double>{0, 0, 1.5} << 1 << "";
    QTest::newRow("PC 2 s ahead, two starts only") << QList<double>{2.15, 2.15} << QList<double>{} << 0 << "";
    QTest::newRow("one outlier among punctual starts")
        << QList<double>{0.15, 0.15, 2.15, 0.15, 0.15} << QList<double>{} << 0 << "";
    QTest::newRow("one outlier among starts 2 s off")
        << QList<double>{2.15, 2.15, 5.15, 2.15, 2.15} << QList<double>{} << 0 << "";
    QTest::newRow("starts that drift apart") << QList<double>{1.0, 1.2, 1.4} << QList<double>{} << 0 << "";
    QTest::newRow("device clock never set")
        << QList<double>{35995.0, 35995.0, 35995.05} << QList<double>{} << 0 << "mehr als 5 Minuten";
}

void TstZeitOnline::clockFollowsAgreeingStarts()
{
    QFETCH(QList<double>, offsets);
    QFETCH(QList<double>, stalls);
    QFETCH(int, sets);
    QFETCH(QString, notice);
    Rig rig;
    StartsAt(rig, offsets, stalls);
    QCOMPARE(rig.clockSets.size(), sets);
    if (sets == 1) {
        // Set to the device's time at the moment of setting, however late the window was.
        const double last = tod(10, 0, 10 * (offsets.size() - 1));
        QVERIFY2(std::fabs(rig.clockSets[0] - (last + sec(0.15 + stalls.value(offsets.size() - 1)))) < sec(0.05),
                 qPrintable(QString::number(rig.clockSets[0] * 86400, 'f', 3)));
    }
    QCOMPARE(rig.c->PendingMessages().join(u'/').contains(QStringLiteral("mehr als 5 Minuten")), !notice.isEmpty());
    // His running clock counts from when the line was read, however late the window was.
    const int numbers[] = {12, 13, 14, 5, 7, 9};
    const int lastNr = numbers[(offsets.size() - 1) % 6];
    const double stall = stalls.value(offsets.size() - 1);
    QVERIFY2(std::fabs(rig.c->GetRunTime(lastNr) - sec(0.15 + stall)) < sec(0.01),
             qPrintable(QString::number(rig.c->GetRunTime(lastNr) * 86400, 'f', 3)));
}

void TstZeitOnline::clockSetAndItsRefusal()
{
    // Without the right to set it: tried with every three agreeing starts, told once, capture goes on.
    Rig rig;
    rig.clockAnswer = {false, QStringLiteral("Operation not permitted")};
    StartsAt(rig, QList<double>(6, 1.15), {});
    QCOMPARE(rig.clockSets.size(), 2);
    QCOMPARE(rig.c->PendingMessages().size(), 1);
    QVERIFY(rig.c->PendingMessages().first().contains(QStringLiteral("Operation not permitted")));
    QCOMPARE(rig.onCourse(), QStringLiteral("12 13 14 5 7 9"));

    // Cancels and splits neither count nor break the count; a start read without its moment is
    // compared with the PC's time now.
    Rig other;
    StartsAt(other, {2.15, 2.15}, {});
    other.report(storno(12, TZeitmeldung::Start));
    other.report(meldung(13, TZeitmeldung::Zwischenzeit1, tod(9, 0, 0)));
    QVERIFY(other.clockSets.isEmpty());
    other.pcTime = tod(10, 0, 22.15);
    other.report(meldung(14, TZeitmeldung::Start, tod(10, 0, 20)));
    QCOMPARE(other.clockSets.size(), 1);

    // A driver that may not set it never does.
    Rig never;
    auto u = never.c->Umgebung();
    u.maySetClock = false;
    never.c = std::make_unique<TZeitOnlineCapture>(u);
    StartsAt(never, QList<double>(3, 2.15), {});
    QVERIFY(never.clockSets.isEmpty());
}

void TstZeitOnline::badInputStoresNothingWrong()
{
    Rig rig;
    // Past midnight the run is the short way round, and the clock on the PC keeps running.
    rig.pcTime = tod(23, 59, 30);
    rig.report(meldung(12, TZeitmeldung::Start, tod(23, 59, 30)));
    rig.advance(40);
    rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, sec(10))); // 00:00:10, not 10 s after the start
    QCOMPARE(rig.c->FindRunner(12)->Zwischen1, sec(10));
    QVERIFY(std::fabs(rig.c->GetRunTime(12) - sec(40.15)) < sec(0.001));
    rig.report(meldung(12, TZeitmeldung::Ziel, sec(45)));
    QVERIFY(rig.c->StoreTick());
    QCOMPARE(rig.row(7), QStringLiteral("0|86370|45|75"));

    // The device repeats the finish after the run was stored: the same run again, nothing else.
    rig.report(meldung(12, TZeitmeldung::Ziel, sec(45)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("0|86370|45|75"));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);

    // A duplicate start restarts the same runner, it does not add a second.
    rig.report(meldung(13, TZeitmeldung::Start, sec(100)));
    rig.report(meldung(13, TZeitmeldung::Start, sec(100)));
    QCOMPARE(rig.onCourse(), QStringLiteral("13"));
    // Cancels for runners not on course change nothing.
    rig.report(storno(14, TZeitmeldung::Start));
    rig.report(storno(14, TZeitmeldung::Zwischenzeit1));
    QCOMPARE(rig.onCourse(), QStringLiteral("13"));
    QVERIFY(rig.c->PendingMessages().isEmpty());
}

void TstZeitOnline::eliminationsDialogTakesTheRunnerOff()
{
    Rig rig;
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(12, TZeitmeldung::Zwischenzeit1, tod(10, 0, 20)));
    QVERIFY(rig.c->OnCourse(12));
    TAusscheidungKontext k;
    k.db = rig.f.db();
    k.typ = 2;
    k.durchgaenge = 2;
    TDisqualAuftrag a;
    a.grund = GrundDisqualifiziert;
    a.text = QStringLiteral("Tor 7");
    a.startnr = 12;
    a.teilnehmer = 7;
    QCOMPARE(SpeichereAusscheidung(k, a, rig.c.get()), TAusscheidungSpeichern::Gespeichert);
    QVERIFY(!rig.c->OnCourse(12));
    QCOMPARE(rig.row(7), QStringLiteral("3|36000|NULL|NULL"));
    QCOMPARE(rig.zielanz.calls, QStringList{QStringLiteral("clear 12")});
    QVERIFY(!rig.changed.isEmpty());
    // Nothing is stored for him on the next tick.
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("3|36000|NULL|NULL"));
}

void TstZeitOnline::numberField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("blank") << "  " << 0;
    QTest::newRow("not a number") << "1a" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("padded") << " 12 " << 12;
}

void TstZeitOnline::numberField()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(NummerAusFeld(text), expected);
}

void TstZeitOnline::numberingInStartOrder()
{
    Rig rig(1, true);
    rig.c->SetStartliste({5, 7, 9});
    // Before any number is typed the impulse has none.
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 0)));
    QCOMPARE(rig.onCourse(), QStringLiteral("0"));
    QVERIFY(rig.c->CommitStartEdit(QStringLiteral("5")));
    QCOMPARE(rig.onCourse(), QStringLiteral("5"));
    QCOMPARE(rig.c->NextStartNumber(), 7);
    // Numbered, he is participant 10 and his run is stored.
    QCOMPARE(rig.c->Runners().front().Name, QStringLiteral("Berger, Ida"));

    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 30)));
    QCOMPARE(rig.onCourse(), QStringLiteral("5 7"));
    QCOMPARE(rig.c->NextStartNumber(), 9);
    // The cancel goes to the last number, which is next again.
    rig.report(storno(0, TZeitmeldung::Start));
    QCOMPARE(rig.onCourse(), QStringLiteral("5"));
    QCOMPARE(rig.c->NextStartNumber(), 7);
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 40)));
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 1, 0)));
    QCOMPARE(rig.onCourse(), QStringLiteral("5 7 9"));
    // After the last entry nothing is next.
    QCOMPARE(rig.c->NextStartNumber(), 0);
    rig.report(meldung(0, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(10), QStringLiteral("0|36000|36060|60"));
}

void TstZeitOnline::finishAndSplitNumbering()
{
    Rig rig(1, true);
    rig.c->SetStartliste({12, 13, 14});
    QVERIFY(rig.c->CommitStartEdit(QStringLiteral("12")));
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 10)));
    rig.report(meldung(0, TZeitmeldung::Start, tod(10, 0, 20)));
    QCOMPARE(rig.onCourse(), QStringLiteral("12 13 14"));

    // A split goes to the first without that split.
    rig.report(meldung(0, TZeitmeldung::Zwischenzeit1, tod(10, 0, 30)));
    rig.report(meldung(0, TZeitmeldung::Zwischenzeit1, tod(10, 0, 40)));
    QCOMPARE(rig.c->FindRunner(13)->Zwischen1, tod(10, 0, 40));

    // Two finishes before a store tick go to two runners, the longest on course first.
    rig.report(meldung(0, TZeitmeldung::Ziel, tod(10, 1, 0)));
    rig.report(meldung(0, TZeitmeldung::Ziel, tod(10, 1, 5)));
    QCOMPARE(rig.c->FindRunner(12)->Ziel, tod(10, 1, 0));
    QCOMPARE(rig.c->FindRunner(13)->Ziel, tod(10, 1, 5));
    // The cancel takes the last finish back and shows its number.
    rig.report(storno(0, TZeitmeldung::Ziel));
    QCOMPARE(rig.c->FindRunner(13)->Ziel, 0.0);
    QCOMPARE(rig.c->NextFinishNumber(), 13);

    // A typed number wins over the order, once.
    QVERIFY(rig.c->CommitZielEdit(QStringLiteral("14")));
    rig.report(meldung(0, TZeitmeldung::Ziel, tod(10, 1, 20)));
    QCOMPARE(rig.c->FindRunner(14)->Ziel, tod(10, 1, 20));
    QCOMPARE(rig.c->NextFinishNumber(), 0);
    rig.c->StoreTick();
    QCOMPARE(rig.onCourse(), QStringLiteral("13"));
    QCOMPARE(rig.row(9), QStringLiteral("0|36020|36080|60"));
}

void TstZeitOnline::typedNumbersAreChecked()
{
    Rig rig(1, true);
    rig.c->SetStartliste({12, 13});
    QVERIFY(rig.c->CommitStartEdit(QStringLiteral("13")));
    QVERIFY(!rig.c->CommitStartEdit(QStringLiteral("77")));
    QCOMPARE(rig.f.answers.texts(), QStringList{QStringLiteral("Ungültige Startnummer")});
    QCOMPARE(rig.c->NextStartNumber(), 13);

    // An eliminated participant only after the question.
    rig.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (7, 0, 1, 2)"));
    rig.f.answers.messageAnswers << UserDialogs::No << UserDialogs::Yes;
    QVERIFY(!rig.c->CommitZielEdit(QStringLiteral("12")));
    QCOMPARE(rig.c->NextFinishNumber(), 0);
    QVERIFY(rig.f.answers.texts().last().startsWith(QStringLiteral("Dieser Teilnehmer wurde ausgeschieden.")));
    QVERIFY(rig.c->CommitZielEdit(QStringLiteral("12")));
    QCOMPARE(rig.c->NextFinishNumber(), 12);
    // Said yes to, his run replaces the elimination; without the question it would be held.
    rig.report(meldung(12, TZeitmeldung::Start, tod(10, 0, 0)));
    rig.report(meldung(0, TZeitmeldung::Ziel, tod(10, 0, 50)));
    rig.c->StoreTick();
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36050|50"));
    QVERIFY(rig.c->Pruefliste().isEmpty());

    // Blank empties the field; text that is no number is refused and empties it too.
    QVERIFY(rig.c->CommitZielEdit(QString()));
    QCOMPARE(rig.c->NextFinishNumber(), 0);
    QVERIFY(!rig.c->CommitStartEdit(QStringLiteral("x")));
    QCOMPARE(rig.c->NextStartNumber(), 0);
}

QTEST_MAIN(TstZeitOnline)
#include "tst_zeitonline.moc"
