// Classement reception: records matched to the start list, the save's refusal rules, conflicts,
// split times and a failed save on a competition file; then the dialog with a TdC 8000, a Timy
// and a Comet on a pseudo-terminal, their stored results saved as run times.
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "DeviceRaceRun.h"
#include "timing/Classement.h"
#include "timing/ClassementDialog.h"
#include "timing/TimingStore.h"
#include "timing/Zeiterfassung.h"
#include "timing/devices/ProtAlgeFamilie.h"
#include "timing/devices/SpeicherLaeufe.h"

#include "../registration/TeilnehmerFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Tests how results held in a timing device's memory become stored run times. The first tests put
// records straight into the list, check the reason given for each one and then save, comparing
// three things: the rows in the run table, the records left in the list and the questions asked.
// Later tests open the dialog on a pseudo-terminal and write the lines of a device to it, so the
// records pass through the driver and the dialog before they reach the same list. Checking has to
// precede saving, because a save removes what it has dealt with. Times are fractions of a day
// throughout.
double Sec(double s) { return s / 86400.0; }
// Seconds may run past 59, since the parts are simply added up: Tod(11, 1, 60.25) is 11:02:00.25.
double Tod(int h, int m, double s) { return Sec(h * 3600.0 + m * 60.0 + s); }

constexpr quint8 Ziel = TZeitmeldung::Ziel, Z1 = TZeitmeldung::Zwischenzeit1;

// A finish record of run 1 unless told otherwise. Run 0 means that the device named no run.
TClassementSatz Satz(int startNr, double seconds, int run = 1, quint8 channel = Ziel)
{
    TClassementSatz s;
    s.StartNr = startNr;
    s.Run = run;
    s.Time = Sec(seconds);
    s.Channel = channel;
    return s;
}

using Saetze = QList<TClassementSatz>;
using Gruende = QList<int>;

// A two-run giant slalom of five (start numbers 1 to 5, ids the same) on a competition of `typ`.
struct Rennen {
    TTeilnehmerFixture f;

    explicit Rennen(int typ = 2) : f(typ)
    {
        // Two runs, so that a record of run 2 can be checked against the result of run 1.
        f.bewerb->disziplin[0].durchgaenge = 2;
        for (int i = 1; i <= 5; ++i)
            f.add(i, QStringLiteral("Läufer%1").arg(i), QStringLiteral("Max"), i, {}, QStringLiteral("SC %1").arg(i));
        // The fixture's participants get a nation here, which the list shows instead of the club
        // on a competition of type 0.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET nation='AUT'"));
    }
    TClassementKontext kontext() const
    {
        TClassementKontext k;
        k.db = f.db();
        k.typ = f.bewerb->typ;
        k.durchgaenge = 2;
        k.zwischenzeiten = true;
        // Two decimals are shown while four are kept for timing. Shown times are cut, not rounded:
        // 52.3456 s appears as 52,34.
        k.decimals = 2;
        k.timeDecimals = 4;
        return k;
    }
    // "id|run|ergcode|start|zwischen1|netto", times as the lists show them.
    QStringList zeiten() const
    {
        // Runs come first in the order, then participants, so expected lists name all of run 1
        // before run 2. A NULL result code is written out to tell it from 0, a valid run; a
        // missing time is an empty field.
        QStringList out;
        QSqlQuery q = DbExec(f.db(),
                             QStringLiteral("SELECT teilnehmer, durchgang, ergcode, start, zwischen1, netto "
                                            "FROM tblZeit ORDER BY durchgang, teilnehmer"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).isNull() ? QStringLiteral("NULL") : q.value(2).toString(),
                            FormatZeit(q.value(3).toDouble(), TZeitGenauigkeit{}, 0, 0, 2),
                            FormatZeit(q.value(4).toDouble(), TZeitGenauigkeit{}, 0, 0, 2),
                            FormatZeit(q.value(5).toDouble(), TZeitGenauigkeit{}, 0, 0, 2));
        return out;
    }
    // Stores a run in discipline 0 directly, past the list under test. A start or net time of 0 is
    // written as NULL, so zeit(1, 1, 2, 0, 0) is an elimination without any time.
    void zeit(int id, int run, const QVariant &ergcode, double start, double netto) const
    {
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, netto) "
                              "VALUES (?,0,?,?,?,?)"),
               {id, run, ergcode, start ? QVariant(start) : QVariant(), netto ? QVariant(netto) : QVariant()});
    }
};

// Gives number and run in list order, so "1/2" is start number 1 in run 2 and "5/0" a record
// without a run.
QStringList Nummern(const TClassementListe &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << QStringLiteral("%1/%2").arg(l.At(i).StartNr).arg(l.At(i).Run);
    return out;
}

// A stored run time as Rennen::zeiten gives it.
QString Row(int id, int run, double netto, const QString &ergcode = QStringLiteral("0"))
{
    // Start and split stay empty, as in a row made from a received run time alone: Row(1, 1, 52.0)
    // is "1|1|0|||52,00".
    return QStringLiteral("%1|%2|%3|||%4")
        .arg(id)
        .arg(run)
        .arg(ergcode, FormatZeit(Sec(netto), TZeitGenauigkeit{}, 0, 0, 2));
}

} // namespace

// The test tables carry lists of records as column values, which go through Qt's meta-type system.
// The macro has to stand outside any namespace and before the columns are used.
Q_DECLARE_METATYPE(TClassementSatz)

class TstClassement : public QObject {
    Q_OBJECT
private slots:
    void recordsFindTheirParticipant_data();
    void recordsFindTheirParticipant();
    void runChoiceAndDroppedRecords();
    void saveRefusals_data();
    void saveRefusals();
    void storedResultIsAskedForNeverOverwrittenSilently_data();
    void storedResultIsAskedForNeverOverwrittenSilently();
    void earlierRunsAreSavedFirstInOneSave_data();
    void earlierRunsAreSavedFirstInOneSave();
    void finishWithoutStartIsTheOfficesDecision_data();
    void finishWithoutStartIsTheOfficesDecision();
    void refusedRecordIsListedWithItsText();
    void twoTimesForOneRunnerAreAConflictForTheUser();
    void splitTimesCountFromTheStartOfTheRow();
    void failedSaveLeavesStoreAndListUnchanged();
    void openingRefusals_data();
    void openingRefusals();
    void devicesOnTheLineSaveTheirStoredResults_data();
    void devicesOnTheLineSaveTheirStoredResults();
    void finishesLostOnlineAreTakenFromTheStoredResults();
    void cometMemoryOfTwoRunsAfterRun2_data();
    void cometMemoryOfTwoRunsAfterRun2();
    void runsCountedInTheDeviceMemory();
    void countedRunsEndWithTheRunChosen_data();
    void countedRunsEndWithTheRunChosen();
    void memoryWithOneReRun_data();
    void memoryWithOneReRun();
    void keptRecordsShowWhyAfterANo();
    void dialogKeys();
};

void TstClassement::recordsFindTheirParticipant_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("team");
    QTest::addColumn<QStringList>("row");

    // The columns are rank, start number, name, group, run and time. The dashes stand for a record
    // that came without a rank.
    QTest::newRow("type 0: nation") << 0 << false << QStringList{"    ---", "3", "Läufer3, Max", "AUT", "1", "52,34"};
    QTest::newRow("type 2: club") << 2 << false << QStringList{"    ---", "3", "Läufer3, Max", "SC 3", "1", "52,34"};
    QTest::newRow("type 3: team for the club")
        << 3 << true << QStringList{"    ---", "3", "Läufer3, Max", "Blau", "1", "52,34"};
}

void TstClassement::recordsFindTheirParticipant()
{
    QFETCH(int, typ);
    QFETCH(bool, team);
    QFETCH(QStringList, row);

    Rennen r(typ);
    // Everybody belongs to team Blau in all three rows, so the first two also show that an
    // existing team does not displace the nation or the club.
    const int blau = r.f.addTeam(QStringLiteral("Blau"));
    r.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft=?"), {blau});
    TClassementKontext k = r.kontext();
    k.mannschaftStattVerein = team;
    TClassementListe l(k);
    QVERIFY(l.Add(Satz(3, 52.3456), 1));
    TClassementSatz mitRang = Satz(999, 61.0);
    // Carries both a rank and an unknown number: the rank must be shown as "12." although no
    // participant is found.
    mitRang.Sequence = 12;
    QVERIFY(l.Add(mitRang, 1));

    QCOMPARE(l.At(0).ParticipantId, 3);
    QCOMPARE(l.Zeile(0), row);
    // A number nobody has: shown, never matched.
    QCOMPARE(l.At(1).ParticipantId, 0);
    const QStringList unbekannt = l.Zeile(1);
    QCOMPARE(unbekannt[0].trimmed(), QStringLiteral("12."));
    QCOMPARE(unbekannt.mid(1, 2), (QStringList{"999", "???"}));
}

void TstClassement::runChoiceAndDroppedRecords()
{
    Rennen r;
    TClassementListe l(r.kontext());
    // The second argument is the run chosen by the user, with 0 for "Auto". Add answers false for
    // a record it drops, and the list is then unchanged.
    QVERIFY(l.Add(Satz(1, 50, 2), 0));  // "Auto" keeps the device's run
    QVERIFY(l.Add(Satz(2, 50, 0), 1));  // a chosen run replaces it
    QVERIFY(!l.Add(Satz(3, 50, 3), 0)); // a run the discipline does not have
    QVERIFY(!l.Add(Satz(4, 50, -1), 0));
    QVERIFY(l.Add(Satz(5, 50, 0), 0)); // no run: listed, never stored
    QCOMPARE(Nummern(l), (QStringList{"1/2", "2/1", "5/0"}));
    l.Remove(0);
    QCOMPARE(Nummern(l), (QStringList{"2/1", "5/0"}));
}

void TstClassement::saveRefusals_data()
{
    // For each row: SQL run beforehand, the records in list order, the reason expected for each,
    // then the stored runs and the records left after the save.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<Saetze>("saetze");
    QTest::addColumn<Gruende>("gruende");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("left");

    using G = TClassementGrund;
    QTest::newRow("run times stored, the list emptied")
        << QStringList{} << Saetze{Satz(1, 52.3456), Satz(2, 53.1)} << Gruende{int(G::Speicherbar), int(G::Speicherbar)}
        << QStringList{Row(1, 1, 52.34), Row(2, 1, 53.1)} << QStringList{};
    // One record that cannot be stored does not hold up the others: runner 1 is saved while 999
    // remains.
    QTest::newRow("unknown start number stays")
        << QStringList{} << Saetze{Satz(999, 52.0), Satz(1, 52.0)} << Gruende{int(G::Unbekannt), int(G::Speicherbar)}
        << QStringList{Row(1, 1, 52.0)} << QStringList{"999/1"};
    QTest::newRow("without run stays") << QStringList{} << Saetze{Satz(1, 52.0, 0)} << Gruende{int(G::OhneDurchgang)}
                                       << QStringList{} << QStringList{"1/0"};
    // Both records are for runner 1 in run 1, with 20.5 s and 52 s. They are no conflict, because
    // the split is set aside before run times are compared.
    QTest::newRow("intermediate time is no run time")
        << QStringList{} << Saetze{Satz(1, 20.5, 1, Z1), Satz(1, 52.0)}
        << Gruende{int(G::Zwischenzeit), int(G::Speicherbar)} << QStringList{Row(1, 1, 52.0)} << QStringList{"1/1"};
    QTest::newRow("finish without start gives no time")
        << QStringList{} << Saetze{Satz(1, 0.0)} << Gruende{int(G::OhneZeit)} << QStringList{} << QStringList{"1/1"};
    // Twice 86400 s is 2.0 as a fraction of a day. A run time has to lie above zero and below one
    // day.
    QTest::newRow("a garbled day or more gives no time")
        << QStringList{} << Saetze{Satz(1, 86400.0 * 2)} << Gruende{int(G::OhneZeit)} << QStringList{}
        << QStringList{"1/1"};
    QTest::newRow("inactive participant has no start")
        << QStringList{"UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=1"} << Saetze{Satz(1, 52.0)}
        << Gruende{int(G::OhneStartberechtigung)} << QStringList{} << QStringList{"1/1"};
    // Code 3 in run 1 bars the runner from run 2. The elimination itself stays as it was.
    QTest::newRow("eliminated in run 1 has no start in run 2")
        << QStringList{"INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (1,0,1,3)"}
        << Saetze{Satz(1, 52.0, 2)} << Gruende{int(G::OhneStartberechtigung)} << QStringList{"1|1|3|||"}
        << QStringList{"1/2"};
    // Nothing is stored beforehand: the run 2 record is acceptable because the same save brings
    // his run 1. The next row has the same kind of run 2 record without it and is refused.
    QTest::newRow("run 1 and run 2 of one save") << QStringList{} << Saetze{Satz(1, 52.0, 1), Satz(1, 51.0, 2)}
                                                 << Gruende{int(G::Speicherbar), int(G::Speicherbar)}
                                                 << QStringList{Row(1, 1, 52.0), Row(1, 2, 51.0)} << QStringList{};
    QTest::newRow("run 2 without run 1 has no start")
        << QStringList{} << Saetze{Satz(1, 51.0, 2)} << Gruende{int(G::OhneStartberechtigung)} << QStringList{}
        << QStringList{"1/2"};
    // The stored row has a start and a finish that the record lacks. As the net times agree, the
    // row is left alone and keeps its start of 10:00:00, and the record simply leaves the list.
    // Seventeen digits carry the doubles through the SQL text without loss.
    QTest::newRow("same time stored already leaves the list unasked")
        << QStringList{QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, "
                                      "netto) VALUES (1,0,1,0,%1,%2,%3)")
                           .arg(Tod(10, 0, 0), 0, 'g', 17)
                           .arg(Tod(10, 0, 52.0), 0, 'g', 17)
                           .arg(Sec(52.0), 0, 'g', 17)}
        << Saetze{Satz(1, 52.0)} << Gruende{int(G::Gespeichert)} << QStringList{"1|1|0|10:00:00,00||52,00"}
        << QStringList{};
    // A row without a result code is no result, so nothing is asked. The expected row has no start
    // any more: the received time takes the place of the open run.
    QTest::newRow("a start without result is no stored run")
        << QStringList{QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, start) "
                                      "VALUES (1,0,1,%1)")
                           .arg(Tod(10, 0, 0), 0, 'g', 17)}
        << Saetze{Satz(1, 52.0)} << Gruende{int(G::Speicherbar)} << QStringList{Row(1, 1, 52.0)} << QStringList{};
    // The earlier of two equal records is marked as the duplicate and the later one is stored.
    // Both leave the list, so the user has nothing to tidy up.
    QTest::newRow("the same time twice is stored once")
        << QStringList{} << Saetze{Satz(1, 52.0), Satz(1, 52.0)} << Gruende{int(G::Doppelt), int(G::Speicherbar)}
        << QStringList{Row(1, 1, 52.0)} << QStringList{};
}

void TstClassement::saveRefusals()
{
    QFETCH(QStringList, setup);
    QFETCH(Saetze, saetze);
    QFETCH(Gruende, gruende);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, left);

    Rennen r;
    for (const QString &sql : setup)
        r.f.exec(sql);
    TClassementListe l(r.kontext());
    // Run 0 is passed as the choice, so each record keeps the run given in the table, including
    // the row that has none.
    for (const TClassementSatz &s : saetze)
        QVERIFY(l.Add(s, 0));
    // Taken before the save, which removes the records these reasons belong to.
    Gruende got;
    for (TClassementGrund g : l.Pruefe(TClassementTyp::Laufzeit))
        got << int(g);
    QCOMPARE(got, gruende);

    l.Speichern(TClassementTyp::Laufzeit, QStringLiteral("Classement-Empfang"));
    QCOMPARE(r.zeiten(), stored);
    QCOMPARE(Nummern(l), left);
    // None of these cases may ask or report anything; a refused record just stays in the list.
    QVERIFY2(r.f.answers.messages.isEmpty(), qPrintable(r.f.answers.texts().join(u'\n')));
}

void TstClassement::storedResultIsAskedForNeverOverwrittenSilently_data()
{
    QTest::addColumn<QVariant>("ergcode"); // of the stored run of runner 1
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("left");

    const QString alt = Row(1, 1, 50.0);
    // The answer concerns only the runs already stored. Runner 2 has none and is saved whether the
    // user says Yes or No.
    QTest::newRow("No keeps the stored run and the record")
        << QVariant(0) << int(UserDialogs::No) << QStringList{alt, Row(2, 1, 53.0)} << QStringList{"1/1"};
    QTest::newRow("Yes replaces it") << QVariant(0) << int(UserDialogs::Yes)
                                     << QStringList{Row(1, 1, 52.0), Row(2, 1, 53.0)} << QStringList{};
    // Cancel ends the whole save, so even runner 2, about whom nothing was asked, stays in the
    // list.
    QTest::newRow("Cancel stores nothing at all")
        << QVariant(0) << int(UserDialogs::Cancel) << QStringList{alt} << QStringList{"1/1", "2/1"};
    QTest::newRow("Yes replaces an elimination by a valid time")
        << QVariant(2) << int(UserDialogs::Yes) << QStringList{Row(1, 1, 52.0), Row(2, 1, 53.0)} << QStringList{};
}

void TstClassement::storedResultIsAskedForNeverOverwrittenSilently()
{
    QFETCH(QVariant, ergcode);
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, left);

    Rennen r;
    // A valid run is stored with 50 s, an elimination without a time.
    r.zeit(1, 1, ergcode, 0, ergcode.toInt() == 0 ? Sec(50.0) : 0);
    TClassementListe l(r.kontext());
    QVERIFY(l.Add(Satz(1, 52.0), 0));
    QVERIFY(l.Add(Satz(2, 53.0), 0));
    r.f.answers.messageAnswers = {answer};
    l.Speichern(TClassementTyp::Laufzeit, QStringLiteral("Classement-Empfang"));

    QCOMPARE(r.f.answers.messages.size(), 1);
    const UserDialogs::MessageRequest &q = r.f.answers.messages[0];
    QCOMPARE(q.text,
             QStringLiteral("Für 1 Teilnehmer ist bereits ein Ergebnis gespeichert (Stnr. 1).\r\n"
                            "Sollen die empfangenen Zeiten die gespeicherten ersetzen?"));
    // The default is No, so that a careless Enter cannot replace a stored result.
    QCOMPARE(q.defaultButton, int(UserDialogs::No));
    QCOMPARE(r.zeiten(), stored);
    QCOMPARE(Nummern(l), left);
}

// After a pulled cable in run 1 the maximum time marked runner 1 not finished; the device's
// memory holds his runs 1 and 2. One save stores both once run 1 may be replaced: his run-2
// record counts his new run 1, whatever its place in the list.
void TstClassement::earlierRunsAreSavedFirstInOneSave_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Yes: both runs") << int(UserDialogs::Yes) << QStringList{Row(1, 1, 52.0), Row(1, 2, 51.0)}
                                    << QStringList{};
    // The records left are in the order they were added, run 2 before run 1.
    QTest::newRow("No: run 1 stays not finished, run 2 has no start")
        << int(UserDialogs::No) << QStringList{"1|1|2|||"} << QStringList{"1/2", "1/1"};
}

void TstClassement::earlierRunsAreSavedFirstInOneSave()
{
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, left);

    Rennen r;
    r.zeit(1, 1, int(ErgNichtImZiel), 0, 0);
    TClassementListe l(r.kontext());
    // Run 2 is added first on purpose. If records were judged one by one in list order, this one
    // would find run 1 still not finished and be refused.
    QVERIFY(l.Add(Satz(1, 51.0, 2), 0));
    QVERIFY(l.Add(Satz(1, 52.0, 1), 0));
    const std::vector<TClassementGrund> g = l.Pruefe(TClassementTyp::Laufzeit);
    // Run 2 counts as storable while run 1 may still be replaced; whether it really is stored
    // depends on the answer to the question about run 1.
    QCOMPARE(int(g[0]), int(TClassementGrund::Speicherbar));
    QCOMPARE(int(g[1]), int(TClassementGrund::Vorhanden));

    r.f.answers.messageAnswers = {answer};
    l.Speichern(TClassementTyp::Laufzeit, QStringLiteral("Classement-Empfang"));
    QCOMPARE(r.f.answers.messages.size(), 1);
    QCOMPARE(r.zeiten(), stored);
    QCOMPARE(Nummern(l), left);
    if (left.isEmpty())
        return;
    // The answer holds: the list shows why each record stays, and the next save does not ask
    // again.
    const std::vector<TClassementGrund> nachher = l.Pruefe(TClassementTyp::Laufzeit);
    // With the replacement of run 1 turned down, the runner is still out of run 1, so the run 2
    // record has lost the ground it was accepted on.
    QCOMPARE(int(nachher[0]), int(TClassementGrund::OhneStartberechtigung));
    QCOMPARE(int(nachher[1]), int(TClassementGrund::Vorhanden));
    // The result is Nichts: no record was storable and nothing was left to ask.
    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Nichts);
    QCOMPARE(r.f.answers.messages.size(), 1);
    QCOMPARE(r.zeiten(), stored);
    QCOMPARE(Nummern(l), left);
}

// A stored finish the device gave no start for: listed with its finish time as run time and
// marked; the save asks before storing it.
void TstClassement::finishWithoutStartIsTheOfficesDecision_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Yes stores it") << int(UserDialogs::Yes) << QStringList{Row(1, 1, 52.0), Row(2, 1, 53.0)}
                                   << QStringList{};
    QTest::newRow("No keeps the record") << int(UserDialogs::No) << QStringList{Row(2, 1, 53.0)} << QStringList{"1/1"};
    // Cancel also keeps back runner 2, whose record has a proper start.
    QTest::newRow("Cancel stores nothing") << int(UserDialogs::Cancel) << QStringList{} << QStringList{"1/1", "2/1"};
}

void TstClassement::finishWithoutStartIsTheOfficesDecision()
{
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, left);

    Rennen r;
    TClassementListe l(r.kontext());
    TClassementSatz ohneStart = Satz(1, 52.0);
    // A value in this field marks the time as a finish without a start. Here it equals the run
    // time, since with no start to subtract the finish itself is taken as the run time.
    ohneStart.ZielOhneStart = ohneStart.Time;
    QVERIFY(l.Add(ohneStart, 0));
    QVERIFY(l.Add(Satz(2, 53.0), 0));
    QCOMPARE(l.Zeile(0).value(5), QStringLiteral("52,00"));
    // The record is neither plainly storable nor refused: this reason makes the save ask. Runner 2
    // is not mentioned in the question.
    QCOMPARE(int(l.Pruefe(TClassementTyp::Laufzeit)[0]), int(TClassementGrund::OhneStart));
    QCOMPARE(ClassementGrundText(TClassementGrund::OhneStart), QStringLiteral("Zielzeit ohne Startzeit"));

    r.f.answers.messageAnswers = {answer};
    l.Speichern(TClassementTyp::Laufzeit, QString());
    QCOMPARE(r.f.answers.texts(),
             QStringList{QStringLiteral("Für 1 Teilnehmer hat das Zeitmeßgerät eine Zielzeit ohne Startzeit "
                                        "gespeichert (Stnr. 1).\r\nSoll die Zielzeit als Laufzeit gespeichert "
                                        "werden?")});
    QCOMPARE(r.zeiten(), stored);
    QCOMPARE(Nummern(l), left);
}

// A line the driver refused as a garbled record: listed with its text, never matched or stored.
void TstClassement::refusedRecordIsListedWithItsText()
{
    Rennen r;
    TClassementListe l(r.kontext());
    TClassementSatz unlesbar;
    unlesbar.StartNr = 1; // nothing of a refused record counts
    unlesbar.Unlesbar = QStringLiteral(" 0001 RT  00:01:23.5");
    // Run 1 is chosen, yet the row below shows neither a run nor a number: for a refused line only
    // its text counts.
    QVERIFY(l.Add(unlesbar, 1));
    QVERIFY(l.Add(Satz(2, 53.0), 0));
    QCOMPARE(l.At(0).ParticipantId, 0);
    QCOMPARE(l.Zeile(0), (QStringList{"    ---", "", " 0001 RT  00:01:23.5", "", "", ""}));
    QCOMPARE(int(l.Pruefe(TClassementTyp::Laufzeit)[0]), int(TClassementGrund::Unlesbar));
    // The save counts as successful because runner 2 was stored, although the unreadable line is
    // still in the list.
    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Gespeichert);
    QCOMPARE(r.zeiten(), QStringList{Row(2, 1, 53.0)});
    QCOMPARE(l.Count(), 1);
    QCOMPARE(l.At(0).Unlesbar, unlesbar.Unlesbar);
}

void TstClassement::twoTimesForOneRunnerAreAConflictForTheUser()
{
    Rennen r;
    TClassementListe l(r.kontext());
    QVERIFY(l.Add(Satz(1, 52.0), 0));
    QVERIFY(l.Add(Satz(2, 53.0), 0));
    QVERIFY(l.Add(Satz(1, 54.0), 0));
    // Runner 1 has 52 s at index 0 and 54 s at index 2. Both are marked, not just the later one,
    // and runner 2 between them is unaffected.
    const std::vector<TClassementGrund> g = l.Pruefe(TClassementTyp::Laufzeit);
    QCOMPARE(int(g[0]), int(TClassementGrund::Konflikt));
    QCOMPARE(int(g[2]), int(TClassementGrund::Konflikt));

    // Neither the first nor the last wins: both stay, the user is told.
    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Gespeichert);
    QCOMPARE(r.zeiten(), QStringList{Row(2, 1, 53.0)});
    QCOMPARE(Nummern(l), (QStringList{"1/1", "1/1"}));
    QCOMPARE(r.f.answers.messages.size(), 1);
    QVERIFY(r.f.answers.messages[0].text.startsWith(QStringLiteral("Für Stnr. 1 wurden verschiedene Zeiten")));

    // The user keeps the earlier one.
    l.Remove(1);
    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Gespeichert);
    QCOMPARE(r.zeiten(), (QStringList{Row(1, 1, 52.0), Row(2, 1, 53.0)}));
    QVERIFY(l.IsEmpty());
}

void TstClassement::splitTimesCountFromTheStartOfTheRow()
{
    Rennen r;
    r.zeit(1, 1, 0, Tod(10, 0, 0), Sec(60.0)); // with a start
    r.zeit(2, 1, 0, 0, Sec(61.0));             // without
    // Gives runner 2 a split of 40 s, so that the new one of 30 s has something to replace and the
    // question must appear.
    r.f.exec(QStringLiteral("UPDATE tblZeit SET zwischen1=? WHERE teilnehmer=2"), {Sec(40.0)});
    TClassementListe l(r.kontext());
    QVERIFY(l.Add(Satz(1, 45.1, 1, Z1), 0));
    // A finish channel is no obstacle when saving as a split: the type chosen for the save decides
    // what the time is.
    QVERIFY(l.Add(Satz(2, 30.0), 0)); // the stopwatch gives no channel
    QVERIFY(l.Add(Satz(3, 30.0), 0)); // no run yet
    r.f.answers.messageAnswers = {UserDialogs::Yes};

    QCOMPARE(l.Speichern(TClassementTyp::Zwischenzeit1, QString()), TClassementErgebnis::Gespeichert);
    // Runner 2's split time was there: asked, then replaced.
    QCOMPARE(r.f.answers.messages.size(), 1);
    QVERIFY(r.f.answers.messages[0].text.contains(QStringLiteral("bereits eine Zwischenzeit gespeichert (Stnr. 2)")));
    const double z1 = r.f.scalar(QStringLiteral("SELECT zwischen1 FROM tblZeit WHERE teilnehmer=1")).toDouble();
    // Runner 1 started at 10:00:00, so his 45.1 s are stored as the time of day 10:00:45,10.
    // Runner 2 has no start to add, and his 30 s stay a plain duration.
    QCOMPARE(FormatZeit(z1, TZeitGenauigkeit{}, 0, 0, 2), QStringLiteral("10:00:45,10"));
    const double z2 = r.f.scalar(QStringLiteral("SELECT zwischen1 FROM tblZeit WHERE teilnehmer=2")).toDouble();
    QCOMPARE(FormatZeit(z2, TZeitGenauigkeit{}, 0, 0, 2), QStringLiteral("30,00"));
    // The runner without a run keeps his record for after the run time.
    QCOMPARE(Nummern(l), QStringList{"3/1"});
    QCOMPARE(int(l.Pruefe(TClassementTyp::Zwischenzeit1)[0]), int(TClassementGrund::OhneLaufzeit));
    // Still two rows: a split fills an existing run and does not create one for runner 3.
    QCOMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 2);
}

void TstClassement::failedSaveLeavesStoreAndListUnchanged()
{
    Rennen r;
    r.zeit(1, 1, 0, 0, Sec(50.0));
    // Makes the database refuse the row of runner 3, so the save breaks off on one record among
    // four. Whatever was written before it has to be rolled back.
    r.f.exec(QStringLiteral("CREATE TRIGGER voll BEFORE INSERT ON tblZeit WHEN NEW.teilnehmer=3 "
                            "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    const QStringList vorher = r.zeiten();
    TClassementListe l(r.kontext());
    for (int n : {1, 2, 3, 4})
        QVERIFY(l.Add(Satz(n, 50.0 + n), 0));
    // The first answer allows runner 1's stored 50 s to be replaced, the second closes the error
    // box.
    r.f.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::Ok};

    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QStringLiteral("Classement-Empfang")), TClassementErgebnis::Fehler);
    QCOMPARE(r.zeiten(), vorher);
    // All four records must still be there. If those written before the failure had left the list,
    // their times would be lost with the rollback.
    QCOMPARE(Nummern(l), (QStringList{"1/1", "2/1", "3/1", "4/1"}));
    QCOMPARE(r.f.answers.messages.size(), 2);
    QVERIFY2(r.f.answers.messages[1].text.startsWith(QStringLiteral("DB-Fehler [Classement-Empfang]: ")),
             qPrintable(r.f.answers.messages[1].text));
    // The log names the place in the code, the box the operation as the user knows it.
    QVERIFY(r.f.logText().contains(QStringLiteral("DB-Error (Classement.SaveData): ")));

    // Once the cause is gone the same list saves.
    r.f.exec(QStringLiteral("DROP TRIGGER voll"));
    r.f.answers.messageAnswers = {UserDialogs::Yes};
    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Gespeichert);
    QCOMPARE(r.zeiten(), (QStringList{Row(1, 1, 51.0), Row(2, 1, 52.0), Row(3, 1, 53.0), Row(4, 1, 54.0)}));
}

void TstClassement::openingRefusals_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("badPort");
    QTest::addColumn<QString>("message");

    QTest::newRow("no device") << QString() << QString() << false
                               << QStringLiteral("Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert.");
    QTest::newRow("device without stored results")
        << QStringLiteral("Alge S3") << QString() << false
        << QStringLiteral("Kein Classement-Empfang für dieses Gerät verfügbar.\r\nFunktion nicht möglich.");
    // A single participant without a start number is enough to refuse, since records are matched
    // by start number alone.
    QTest::newRow("start numbers missing")
        << QStringLiteral("Alge Timy") << QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=NULL WHERE id=2") << false
        << QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich.");
    QTest::newRow("nobody active") << QStringLiteral("Alge Timy")
                                   << QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0") << false
                                   << QStringLiteral(
                                          "Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.");
    // Everything else is in order here; the refusal comes from the port and names it.
    QTest::newRow("port not opened") << QStringLiteral("Alge Timy") << QString() << true
                                     << QStringLiteral(
                                            "Schnittstelle \"/nonexistent/tty\" konnte nicht geöffnet werden.");
}

void TstClassement::openingRefusals()
{
    QFETCH(QString, device);
    QFETCH(QString, setup);
    QFETCH(bool, badPort);
    QFETCH(QString, message);

    Rennen r;
    if (!setup.isEmpty())
        r.f.exec(setup);
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    TClassementStart s;
    s.kontext = r.kontext();
    s.types = &types;
    s.settings.TimeDevice = device;
    s.settings.TimeInterface = badPort ? QStringLiteral("/nonexistent/tty") : pty.portName();
    // Create returns null in each case, after exactly one message, so the caller gets no
    // half-opened dialog.
    QVERIFY(!TClassement::Create(s));
    QCOMPARE(r.f.answers.texts(), QStringList{message});
}

void TstClassement::devicesOnTheLineSaveTheirStoredResults_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("sent");     // what the driver asks the device for
    QTest::addColumn<QByteArray>("printout"); // runners 2, 4 and 5 lost online, 1 and 3 stored
    QTest::addColumn<QString>("prompt");

    // Nothing is sent to this device; the prompt asks the user to start the transfer. Of the eight
    // record lines seven are listed: the one starting with "x" is dropped, so its 1:09 does not
    // conflict with the 1:05.05 of the "i" line. The headings yield no records.
    QTest::newRow("TdC 8000: the user sends the printout")
        << QStringLiteral("Alge TdC 8000/8001") << QByteArray()
        << QByteArray("ALGE TIMING\r\nCLASSEMENT  RUN 1\r\n"
                      " 0001 RT  00:01:01.0100\r\n 0001 C2  00:00:31.5000\r\n 0002 RT  00:01:02.0200\r\n"
                      " 0003 RT  00:01:03.0300\r\n 0004 RT  00:01:04.0400\r\ni0005 RT  00:01:05.0500\r\n"
                      "x0005 RT  00:01:09.0000\r\n 0005 RT  0x:01:05.0500\r\nALGE TIMING\r\n")
        << QStringLiteral("Classement bitte jetzt vom Zeitmeßgerät absenden.");
    // A device that pads every line of its printout to a width: the same records.
    QTest::newRow("TdC 8000: a printout padded with blanks")
        << QStringLiteral("Alge TdC 8000/8001") << QByteArray()
        << QByteArray("ALGE TIMING                     \r\nCLASSEMENT  RUN 1               \r\n"
                      " 0001 RT  00:01:01.0100         \r\n 0001 C2  00:00:31.5000         \r\n"
                      " 0002 RT  00:01:02.0200         \r\n 0003 RT  00:01:03.0300         \r\n"
                      " 0004 RT  00:01:04.0400         \r\ni0005 RT  00:01:05.0500         \r\n"
                      "x0005 RT  00:01:09.0000         \r\n 0005 RT  0x:01:05.0500         \r\n"
                      "ALGE TIMING                     \r\n")
        << QStringLiteral("Classement bitte jetzt vom Zeitmeßgerät absenden.");
    // This device is asked by command, so the prompt only says that the dialog is ready. Each line
    // ends in a further number, which must not disturb the reading of the time.
    QTest::newRow("Timy: asked with RSM")
        << QStringLiteral("Alge Timy") << QByteArray("RSM\r")
        << QByteArray(" 0001 RT  00:01:01.0100       1\r\n 0002 RT  00:01:02.0200       2\r\n"
                      " 0003 RT  00:01:03.0300       3\r\n 0004 RT  00:01:04.0400       4\r\n"
                      "i0005 RT  00:01:05.0500       5\r\n 0005 RT  00:01:0x.0500       6\r\n")
        << QStringLiteral("(Bereit zum Empfang)");
}

void TstClassement::devicesOnTheLineSaveTheirStoredResults()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, printout);
    QFETCH(QString, prompt);

    Rennen r;
    r.f.bewerb->disziplin[0].durchgaenge = 1;
    // The same times as in the printout: runner n needs 60 s + n * 1.01 s, so 61.01 s for 1 and
    // 63.03 s for 3. Unlike the printout, these rows have a start.
    r.zeit(1, 1, 0, Tod(10, 1, 0), Sec(61.01));
    r.zeit(3, 1, 0, Tod(10, 3, 0), Sec(63.03));
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TClassementStart s;
    s.kontext = r.kontext();
    s.kontext.durchgaenge = 1;
    s.types = &types;
    s.settings.TimeDevice = device;
    s.settings.TimeInterface = pty.portName();
    // A short pause between the driver's polls keeps the test quick.
    s.driverPacing.idlePause = 5ms;
    std::unique_ptr<TClassement> d = TClassement::Create(s);
    QVERIFY(d);
    CheckModel(d->model);
    d->show();
    // Neither device numbers its runs: the run is the one chosen.
    QCOMPARE(d->cbbDurchgang->currentText(), QStringLiteral("1"));
    // The port is served in the background, so the prompt appears some time after the dialog. The
    // printout is written only after it.
    QTRY_VERIFY(d->lblBereit->isVisible());
    QCOMPARE(d->lblBereit->text(), prompt);
    if (!sent.isEmpty())
        QCOMPARE(pty.read(2000ms, sent.size()), sent);
    // With no record received there is nothing to save.
    QVERIFY(!d->btnSave->isEnabled());

    QVERIFY(pty.write(printout));
    // Each device's last record is garbled: listed as refused.
    QTRY_COMPARE(d->Liste().Count(), device.contains(QStringLiteral("TdC")) ? 7 : 6);
    QVERIFY(!d->lblBereit->isVisible());
    // Saving waits for the end of the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(d->btnSave->isEnabled(), 5000);
    d->Speichern();

    QStringList expected;
    for (int n = 1; n <= 5; ++n)
        expected << QStringLiteral("%1|%2").arg(n).arg(FormatZeit(Sec(60 + n * 1.01), TZeitGenauigkeit{}, 0, 0, 2));
    // Compared by number and net time: runner 1 must read 1:01,01 and runner 5 1:05,05, no matter
    // whether the row was stored online or from the printout.
    QStringList got;
    for (const TZeitRow &z : ReadZeiten(r.f.db(), 0, 1))
        got << QStringLiteral("%1|%2").arg(z.teilnehmer).arg(FormatZeit(z.netto, TZeitGenauigkeit{}, 0, 0, 2));
    QCOMPARE(got, expected);
    // 1 and 3 were stored with these times online: nothing asked, their starts kept.
    QVERIFY2(r.f.answers.messages.isEmpty(), qPrintable(r.f.answers.texts().join(u'\n')));
    // Equal net times leave the stored row untouched. Had the record replaced it, the start of
    // 10:01:00 would be gone.
    QCOMPARE(ReadZeit(r.f.db(), 1, 0, 1)->start, Tod(10, 1, 0));
    TLaufZaehlung lauf{2, 0, 1, QStringLiteral("dhaktiv")};
    QCOMPARE(CompletedRuns(r.f.db(), lauf), 1);
    // The intermediate time and the garbled record stay for the user, each with its reason in the
    // list; the run is complete without them.
    const bool tdc = device.contains(QStringLiteral("TdC"));
    // "1/1" is the split of runner 1, which is no run time. "0/1" is the refused line: it has no
    // start number and is the last in the list.
    QCOMPARE(Nummern(d->Liste()), tdc ? (QStringList{"1/1", "0/1"}) : QStringList{"0/1"});
    // The dialog stays open as long as records are left for the user to decide on.
    QVERIFY(d->isVisible());
    const int refused = d->Liste().Count() - 1;
    QVERIFY(!d->Liste().At(refused).Unlesbar.isEmpty());
    QCOMPARE(d->model->data(d->model->index(refused, 6), Qt::DisplayRole).toString(),
             QStringLiteral("unlesbar empfangen"));
    QCOMPARE(d->model->data(d->model->index(refused, 2), Qt::DisplayRole).toString(), d->Liste().At(refused).Unlesbar);
    if (tdc)
        QCOMPARE(d->model->data(d->model->index(0, 6), Qt::DisplayRole).toString(),
                 QStringLiteral("Zwischenzeit, keine Laufzeit"));
    QCOMPARE(d->model->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Hinweis"));
}

// A TdC 8000 whose cable was pulled for three finishes: online capture stores the other two, the
// printout of the device's memory completes the run.
void TstClassement::finishesLostOnlineAreTakenFromTheStoredResults()
{
    Rennen r;
    r.f.bewerb->disziplin[0].durchgaenge = 1;
    const QString device = QStringLiteral("Alge TdC 8000/8001");
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    // Runner n starts at 10:0n and needs 60 s + n * 1.01 s.
    const auto line = [](const char *type, int n, double seconds) {
        // Builds a line as the device sends it, with a clock time or a duration in the same form:
        // line("RT", 1, 61.01) ends in "00:01:01.0100", three blanks and a carriage return.
        const TClockParts c = ClockParts(seconds);
        return QStringLiteral(" %1 %2  %3:%4:%5.%6   \r")
            .arg(n, 4, 10, QChar(u'0'))
            .arg(QLatin1String(type))
            .arg(c.h, 2, 10, QChar(u'0'))
            .arg(c.m, 2, 10, QChar(u'0'))
            .arg(c.s, 2, 10, QChar(u'0'))
            .arg(c.ten4, 4, 10, QChar(u'0'))
            .toLatin1();
    };
    // Sends a start, and a finish only if the cable held. For runner 1 these are 10:01:00 and
    // 10:02:01.01.
    const auto online = [&line](int n, bool finish) {
        QByteArray b = line("C0", n, 36000.0 + 60 * n);
        if (finish)
            b += line("C1", n, 36000.0 + 60 * n + 60 + n * 1.01);
        return b;
    };
    {
        // The online frame lives in this block only. It is destroyed at the end of it, before the
        // dialog opens the same port.
        TZeiterfassungParameter p;
        // The factory puts the capture on the pseudo-terminal and on the device that the dialog
        // will use later, so both read the same kind of line.
        p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
            TZeitOnlineStart s = TestStart(types, pty.portName(), r.f.db());
            s.settings.TimeDevice = device;
            s.settings.TimeMaxTime = 0;
            return std::make_unique<TFrameZeitOnline>(parent, k, s);
        };
        TFrameZeiterfassung frame(r.f.context(), std::move(p));
        frame.Online();
        QVERIFY(frame.OnlineFrame);
        // All five start, but only runners 1 and 3 get a finish. Runners 2, 4 and 5 are left with
        // an open run, which the printout has to complete.
        for (int n = 1; n <= 5; ++n)
            QVERIFY(pty.write(online(n, n == 1 || n == 3)));
        // Waits until both finishes are stored; leaving the block earlier could lose them.
        QTRY_COMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode=0")).toInt(), 2);
    }

    TClassementStart s;
    s.kontext = r.kontext();
    s.kontext.durchgaenge = 1;
    s.types = &types;
    s.settings.TimeDevice = device;
    s.settings.TimeInterface = pty.portName();
    s.driverPacing.idlePause = 5ms;
    std::unique_ptr<TClassement> d = TClassement::Create(s);
    QVERIFY(d);
    d->show();
    QByteArray printout = "CLASSEMENT  RUN 1\r";
    for (int n = 1; n <= 5; ++n)
        printout += line("RT", n, 60 + n * 1.01);
    QVERIFY(pty.write(printout + "ALGE TIMING\r"));
    QTRY_COMPARE(d->Liste().Count(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(d->btnSave->isEnabled(), 5000);
    d->Speichern();
    // Every record could be dealt with, the two known times included, so the list is empty and the
    // dialog closes as accepted.
    QCOMPARE(d->result(), int(QDialog::Accepted));

    QStringList got;
    for (const TZeitRow &z : ReadZeiten(r.f.db(), 0, 1))
        got << QStringLiteral("%1|%2|%3")
                   .arg(z.teilnehmer)
                   .arg(z.ergcode)
                   .arg(FormatZeit(z.netto, TZeitGenauigkeit{}, 0, 0, 2));
    QCOMPARE(got, (QStringList{"1|0|1:01,01", "2|0|1:02,02", "3|0|1:03,03", "4|0|1:04,04", "5|0|1:05,05"}));
    TLaufZaehlung lauf{2, 0, 1, QStringLiteral("dhaktiv")};
    QCOMPARE(CompletedRuns(r.f.db(), lauf), 1);
}

// After run 2 the Comet's memory holds both runs: runner 12 with two complete runs, 13 with run 1
// and the start of run 2. Run 1 of 12 was stored online, 13's run 1 and 12's run 2 were lost.
// With run 2 chosen each runner's n-th run is stored as run n; with run 1 chosen the memory's
// runs have no room and nothing is stored.
void TstClassement::cometMemoryOfTwoRunsAfterRun2_data()
{
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<QStringList>("liste");
    QTest::addColumn<QStringList>("gespeichert");
    const QString vorher = QStringLiteral("12|1|0|10:00:00,00||1:23,45");
    // Three records from seven lines: the second start of runner 13 has no finish and gives none.
    // Runner 12's first run equals the stored 1:23,45, so that row keeps its start.
    QTest::newRow("run 2 chosen") << 2 << QStringList{"12/1", "13/1", "12/2"}
                                  << QStringList{vorher, Row(13, 1, 90.0), Row(12, 2, 80.0)};
    // Two runs cannot end with run 1, so all records are listed with run 0, even that of runner
    // 13, who has a single complete run.
    QTest::newRow("run 1 chosen") << 1 << QStringList{"12/0", "13/0", "12/0"} << QStringList{vorher};
}

void TstClassement::cometMemoryOfTwoRunsAfterRun2()
{
    QFETCH(int, durchgang);
    QFETCH(QStringList, liste);
    QFETCH(QStringList, gespeichert);
    Rennen r;
    r.f.add(12, QStringLiteral("Zwölf"), QStringLiteral("Max"), 12);
    r.f.add(13, QStringLiteral("Dreizehn"), QStringLiteral("Max"), 13);
    // 83.45 s is 1:23.45, the time between the first start and finish in the memory below.
    r.zeit(12, 1, 0, Tod(10, 0, 0), Sec(83.45));
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TClassementStart s;
    s.kontext = r.kontext();
    s.types = &types;
    s.settings.TimeDevice = QStringLiteral("Alge Comet");
    s.settings.TimeInterface = pty.portName();
    s.driverPacing.idlePause = 5ms;
    std::unique_ptr<TClassement> d = TClassement::Create(s);
    QVERIFY(d);
    d->show();
    QCOMPARE(d->cbbDurchgang->currentText(), QStringLiteral("1"));
    // Entry 0 of the box is "Auto", so the index equals the run number. It is set before any line
    // arrives, because a record is given its run when it is added.
    d->cbbDurchgang->setCurrentIndex(durchgang);
    QTRY_VERIFY(d->lblBereit->isVisible());
    QCOMPARE(pty.read(2000ms, 5), AlgeCometClassementCommand);
    // Runner 12 runs from 10:00:00 to 10:01:23.45 and later from 13:00:00 to 13:01:20, which is 80
    // s. Runner 13 takes 90 s from 10:02:00 and then has only a start at 13:02:00.
    QVERIFY(pty.write("0121   010:00:00.000\r0124   010:01:23.450\r0131   010:02:00.000\r0134   010:03:30.000\r"
                      "0121   013:00:00.000\r0124   013:01:20.000\r0131   013:02:00.000\r"));
    QTRY_COMPARE_WITH_TIMEOUT(d->Liste().Count(), 3, 5000);
    QCOMPARE(Nummern(d->Liste()), liste);
    QTRY_VERIFY_WITH_TIMEOUT(d->btnSave->isEnabled(), 5000);
    d->Speichern();

    QVERIFY2(r.f.answers.messages.isEmpty(), qPrintable(r.f.answers.texts().join(u'\n')));
    QCOMPARE(r.zeiten(), gespeichert);
    // With run 2 chosen everything is settled and the dialog closes. With run 1 chosen the records
    // stay, so it is still open and has no result yet.
    QCOMPARE(d->result(), durchgang == 2 ? int(QDialog::Accepted) : 0);
    if (durchgang == 1)
        for (int row = 0; row < 3; ++row)
            QCOMPARE(d->model->data(d->model->index(row, 6), Qt::DisplayRole).toString(),
                     ClassementGrundText(TClassementGrund::MehrereLaeufe));
}

// The records of a memory of several runs keep the run counted in it; those whose runs could
// not be told apart are listed with their reason and never stored.
void TstClassement::runsCountedInTheDeviceMemory()
{
    Rennen r;
    TClassementListe l(r.kontext());
    // Imitates a record whose run was counted in the memory: its own place and the number of runs
    // the memory holds. Both are needed to fit the memory to the run chosen.
    const auto gezaehlt = [](int startNr, double seconds, int run, int laeufe) {
        TClassementSatz satz = Satz(startNr, seconds, run);
        satz.Lauf = TSpeicherLauf::Gezaehlt;
        satz.LaeufeImSpeicher = laeufe;
        return satz;
    };
    TClassementSatz unklar = Satz(3, 49.0, 0);
    unklar.Lauf = TSpeicherLauf::Unklar;
    // Run 2 is chosen for both records, yet the second becomes run 1. For counted records the
    // choice names the last run of the memory and does not replace the run as it does for runner
    // 4.
    QVERIFY(l.Add(gezaehlt(1, 52.0, 2, 2), 2));
    QVERIFY(l.Add(gezaehlt(1, 51.0, 1, 2), 2));
    // Run 3 does not exist in this discipline. A counted record is listed all the same and gets
    // its reason at the check, whereas a run named by the device itself would be dropped.
    QVERIFY(l.Add(gezaehlt(2, 50.0, 3, 3), 0)); // "Auto": the memory's runs from 1
    QVERIFY(l.Add(unklar, 2));
    QVERIFY(l.Add(Satz(4, 48.0, 0), 1));
    QCOMPARE(Nummern(l), (QStringList{"1/2", "1/1", "2/3", "3/0", "4/1"}));
    using G = TClassementGrund;
    const std::vector<G> g = l.Pruefe(TClassementTyp::Laufzeit);
    // Index 2 has a run, but not one of the two the discipline has. Index 3 has none, because its
    // runs could not be told apart.
    QCOMPARE(int(g[2]), int(G::OhneDurchgang));
    QCOMPARE(int(g[3]), int(G::MehrereLaeufe));
    QCOMPARE(ClassementGrundText(G::MehrereLaeufe),
             QStringLiteral("Gerätespeicher enthält mehrere Läufe, die sich nicht unterscheiden lassen."));

    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Gespeichert);
    // Ordered by run: runners 1 and 4 in run 1, then runner 1 in run 2, each with the time counted
    // for that run.
    QCOMPARE(r.zeiten(), (QStringList{Row(1, 1, 51.0), Row(4, 1, 48.0), Row(1, 2, 52.0)}));
    QCOMPARE(Nummern(l), (QStringList{"2/3", "3/0"}));
}

// A memory of several runs ends with the run chosen; a run chosen too early for its runs leaves
// the records to the office.
void TstClassement::countedRunsEndWithTheRunChosen_data()
{
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<int>("laeufe");
    QTest::addColumn<int>("run");
    QTest::addColumn<int>("expectedRun");
    QTest::addColumn<bool>("unklar");
    // The last run in the memory becomes the run chosen and the others count back from it. Two
    // runs with run 2 chosen give 1 and 2.
    QTest::newRow("two runs, run 2 chosen: the first") << 2 << 2 << 1 << 1 << false;
    QTest::newRow("two runs, run 2 chosen: the second") << 2 << 2 << 2 << 2 << false;
    QTest::newRow("two runs, run 1 chosen: the first") << 1 << 2 << 1 << 0 << true;
    QTest::newRow("two runs, run 1 chosen: the second") << 1 << 2 << 2 << 0 << true;
    // Three runs ending with run 2 would begin with run 0. The last would fit on its own, but then
    // the memory clearly holds something else than assumed, so none of them gets a run.
    QTest::newRow("three runs, run 2 chosen: the last") << 2 << 3 << 3 << 0 << true;
    QTest::newRow("three runs, run 2 chosen: the first") << 2 << 3 << 1 << 0 << true;
    // With "Auto" there is no run to end with, and the count in the memory is taken as it is.
    QTest::newRow("two runs, Auto") << 0 << 2 << 2 << 2 << false;
}

void TstClassement::countedRunsEndWithTheRunChosen()
{
    QFETCH(int, durchgang);
    QFETCH(int, laeufe);
    QFETCH(int, run);
    QFETCH(int, expectedRun);
    QFETCH(bool, unklar);
    Rennen r;
    TClassementListe l(r.kontext());
    TClassementSatz satz = Satz(1, 52.0, run);
    satz.Lauf = TSpeicherLauf::Gezaehlt;
    satz.LaeufeImSpeicher = laeufe;
    QVERIFY(l.Add(satz, durchgang));
    // Run 0 and the unclear mark go together: the run is taken away so that the record cannot be
    // stored, and the mark supplies the reason shown.
    QCOMPARE(l.At(0).Run, expectedRun);
    QCOMPARE(l.At(0).Lauf == TSpeicherLauf::Unklar, unklar);
    if (unklar)
        QCOMPARE(int(l.Pruefe(TClassementTyp::Laufzeit).at(0)), int(TClassementGrund::MehrereLaeufe));
}

// A memory of 40 runners of the run chosen, runner 5 with a re-run, runner 7 with a hand-entered
// time stored before in that run. The 39 are stored in the run chosen (7 as the overwrite
// question is answered), runner 5's two pairs stay listed for the office, and the other run is
// untouched.
void TstClassement::memoryWithOneReRun_data()
{
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<int>("antwort");
    QTest::newRow("run 2, overwrite Yes") << 2 << int(UserDialogs::Yes);
    QTest::newRow("run 2, overwrite No") << 2 << int(UserDialogs::No);
    QTest::newRow("run 1, overwrite Yes") << 1 << int(UserDialogs::Yes);
    QTest::newRow("run 1, overwrite No") << 1 << int(UserDialogs::No);
}

void TstClassement::memoryWithOneReRun()
{
    QFETCH(int, durchgang);
    QFETCH(int, antwort);
    constexpr int Runners = 40, ReRun = 5, Vorher = 7;
    Rennen r;
    // The fixture brings runners 1 to 5; these are the other 35.
    for (int n = 6; n <= Runners; ++n)
        r.f.add(n, QStringLiteral("Läufer%1").arg(n), QStringLiteral("Max"), n);
    // Time in the memory for runner n: 60.25 s for 1, 61.25 s for 5, 70 s for 40. The run 1 times
    // below follow another formula, so a time stored in the wrong run would show.
    const auto speicher = [](int n) { return 60.0 + n * 0.25; };
    const auto lauf1 = [](int n) { return 70.0 + n * 0.1; };
    QStringList andererLauf;
    // Without a result in run 1 nobody would be entitled to run 2. When run 1 is chosen there is
    // no other run, and its list stays empty.
    if (durchgang == 2)
        for (int n = 1; n <= Runners; ++n) {
            r.zeit(n, 1, 0, 0, Sec(lauf1(n)));
            andererLauf << Row(n, 1, lauf1(n));
        }
    // The hand-entered 99 s differ from the 61.75 s in the memory, so the save has to ask about
    // runner 7.
    r.zeit(Vorher, durchgang, 0, 0, Sec(99.0));

    // Start and finish times as a device holds them, with true for a start. Pairing them into runs
    // is left to SpeicherLaeufe.
    std::vector<TSpeicherZeit> zeiten;
    for (int n = 1; n <= Runners; ++n) {
        zeiten.push_back({n, true, Tod(11, n, 0)});
        // The seconds exceed 60 and carry over into the next minute: runner 1 starts at 11:01:00
        // and finishes at 11:02:00.25.
        zeiten.push_back({n, false, Tod(11, n, speicher(n))});
    }
    // The re-run comes after everyone else: a second pair for runner 5, from 12:00:00 to 12:00:58.
    zeiten.push_back({ReRun, true, Tod(12, 0, 0)});
    zeiten.push_back({ReRun, false, Tod(12, 0, 58.0)});
    TClassementListe l(r.kontext());
    for (const TClassementSatz &satz : SpeicherLaeufe(zeiten))
        QVERIFY(l.Add(satz, durchgang));
    // Forty runners and one extra pair make 41 records.
    QCOMPARE(l.Count(), Runners + 1);
    const std::vector<TClassementGrund> g = l.Pruefe(TClassementTyp::Laufzeit);
    // The records are in finish order except that the two of runner 5 stand at the end, at 39 and
    // 40. One runner with two runs must not make the memory count as two runs for the other 39.
    QCOMPARE(int(g[size_t(Runners - 1)]), int(TClassementGrund::MehrereLaeufe));
    QCOMPARE(int(g[size_t(Runners)]), int(TClassementGrund::MehrereLaeufe));

    r.f.answers.messageAnswers = {antwort};
    QCOMPARE(l.Speichern(TClassementTyp::Laufzeit, QString()), TClassementErgebnis::Gespeichert);
    QCOMPARE(r.f.answers.messages.size(), 1);
    // The question names runner 7 alone: runner 5 has records that cannot be stored, so there is
    // nothing to replace for him.
    QVERIFY2(r.f.answers.texts().first().contains(QStringLiteral("(Stnr. 7)")),
             qPrintable(r.f.answers.texts().first()));

    // The run chosen afterwards: 39 runners with the memory's times, except that runner 7 keeps 99
    // s after a No. Runner 5 has no row in it.
    QStringList gewaehlterLauf;
    for (int n = 1; n <= Runners; ++n)
        if (n == Vorher && antwort == UserDialogs::No)
            gewaehlterLauf << Row(n, durchgang, 99.0);
        else if (n != ReRun)
            gewaehlterLauf << Row(n, durchgang, speicher(n));
    // The table is read by run, so the untouched run 1 comes first when run 2 was chosen.
    QCOMPARE(r.zeiten(), durchgang == 2 ? andererLauf + gewaehlterLauf : gewaehlterLauf);
    // Both pairs of runner 5 stay without a run. After a No the record of runner 7 stays too, with
    // its run, and stands before them as it did in the list.
    QStringList bleibt{QStringLiteral("5/0"), QStringLiteral("5/0")};
    if (antwort == UserDialogs::No)
        bleibt.prepend(QStringLiteral("7/%1").arg(durchgang));
    QCOMPARE(Nummern(l), bleibt);
    // 61.25 s from the first pair and 58 s from the re-run: both times are still there for the
    // office to choose from.
    QCOMPARE(l.At(l.Count() - 2).Time, Sec(speicher(ReRun)));
    QCOMPARE(l.At(l.Count() - 1).Time, Sec(58.0));
}

// Run 1 of runner 1 stays not finished after a No: the dialog shows why his run 2 stays, and the
// next save asks nothing.
void TstClassement::keptRecordsShowWhyAfterANo()
{
    Rennen r;
    r.zeit(1, 1, int(ErgNichtImZiel), 0, 0);
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    TClassementStart s;
    s.kontext = r.kontext();
    s.types = &types;
    s.settings.TimeDevice = QStringLiteral("Alge Comet");
    s.settings.TimeInterface = pty.portName();
    s.driverPacing.idlePause = 5ms;
    std::unique_ptr<TClassement> d = TClassement::Create(s);
    QVERIFY(d);
    d->show();
    // Run 2 is the last one in the memory, so its two pairs become runs 1 and 2. It has to be
    // chosen before the lines arrive.
    d->cbbDurchgang->setCurrentIndex(2); // the memory holds both runs
    QTRY_VERIFY(d->lblBereit->isVisible());
    // Two pairs for runner 1: 52 s from 10:00:00 and 51 s from 13:00:00.
    QVERIFY(pty.write("0011   010:00:00.000\r0014   010:00:52.000\r0011   013:00:00.000\r0014   013:00:51.000\r"));
    QTRY_COMPARE_WITH_TIMEOUT(d->Liste().Count(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(d->btnSave->isEnabled(), 5000);
    const auto hinweis = [&d](int row) { return d->model->data(d->model->index(row, 6), Qt::DisplayRole).toString(); };
    QCOMPARE(Nummern(d->Liste()), (QStringList{"1/1", "1/2"}));
    QCOMPARE(hinweis(0), QStringLiteral("Ergebnis bereits gespeichert"));
    // No remark at this point: the run 2 record is storable as long as run 1 may still be
    // replaced.
    QCOMPARE(hinweis(1), QString());

    r.f.answers.messageAnswers = {UserDialogs::No};
    d->Speichern();
    QCOMPARE(r.f.answers.messages.size(), 1);
    QCOMPARE(Nummern(d->Liste()), (QStringList{"1/1", "1/2"}));
    QCOMPARE(hinweis(0), QStringLiteral("Ergebnis bereits gespeichert"));
    // The remark must follow the answer, not only the data: the stored runs and the records are
    // the same as before the save.
    QCOMPARE(hinweis(1), QStringLiteral("hat keine Startberechtigung"));
    d->Speichern();
    QCOMPARE(r.f.answers.messages.size(), 1);
    QVERIFY(d->isVisible());
    // The elimination is still there with its code 2 and without a time, after both saves.
    QCOMPARE(r.zeiten(), QStringList{"1|1|2|||"});
}

// F9 goes to the list and selects the last record, F4 and Del delete (F4 opens no combo box), Esc
// asks once records came.
void TstClassement::dialogKeys()
{
    Rennen r;
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    TClassementStart s;
    s.kontext = r.kontext();
    s.types = &types;
    s.settings.TimeDevice = QStringLiteral("Alge Timy");
    s.settings.TimeInterface = pty.portName();
    std::unique_ptr<TClassement> d = TClassement::Create(s);
    QVERIFY(d);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // Puts the records in without the device line. Their run is 0, and each takes run 1, the one
    // selected in the dialog.
    for (int n : {1, 2, 3})
        d->AddRecord(Satz(n, 50.0 + n, 0));
    QCOMPARE(Nummern(d->Liste()), (QStringList{"1/1", "2/1", "3/1"}));

    d->cbbTyp->setFocus();
    // A Qt combo box opens its list on F4 by itself, so the dialog has to catch the key first.
    // With no record selected it then deletes nothing.
    QTest::keyClick(d->cbbTyp, Qt::Key_F4);
    QVERIFY(!d->cbbTyp->view()->isVisible());
    QCOMPARE(d->Liste().Count(), 3); // nothing selected yet
    QTest::keyClick(d->cbbTyp, Qt::Key_F9);
    QCOMPARE(d->lvOnline->currentIndex().row(), 2);
    // F4 deletes the last record and the selection moves to the one before, so Del takes runner 2
    // without anything being selected anew.
    QTest::keyClick(d->lvOnline, Qt::Key_F4);
    QTest::keyClick(d->lvOnline, Qt::Key_Delete);
    QCOMPARE(Nummern(d->Liste()), QStringList{"1/1"});

    // One answer for each press of Esc: after the No the dialog stays with its record, after the
    // Yes it closes as rejected.
    r.f.answers.messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    QTest::keyClick(d->lvOnline, Qt::Key_Escape);
    QVERIFY(d->isVisible());
    QTest::keyClick(d->lvOnline, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(r.f.answers.texts(), (QStringList{"Wirklich abbrechen?", "Wirklich abbrechen?"}));
    QCOMPARE(r.f.answers.messages.first().defaultButton, int(UserDialogs::No)); // Enter keeps what came
    // Nothing was saved.
    QCOMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
}

QTEST_MAIN(TstClassement)
#include "tst_classement.moc"
