// Special timing's model on a competition file: the pairing of received times, the start times
// from group starts, the edits of the work surface, saving, the take-over into tblZeit and the
// start times the discipline-5 start list reads; at the end a small field from the device over a
// pseudo-terminal to the stored runs.
#include "ZeitOnlineRig.h"
#include "timing/SZErfassung.h"
#include "timing/StartlisteDialog.h"
#include "timing/devices/ProtAlgeFamilie.h"

#include "../registration/TeilnehmerFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A time of day as a fraction of a day, the unit of the model and its tables: T(10, 30, 0) is
// 37800 / 86400 = 0.4375. The SQL in the tests multiplies by 86400 to get back to seconds.
double T(int h, int m, double s) { return (h * 3600 + m * 60 + s) / 86400.0; }
double Sek(double s) { return s / 86400.0; }

// "10:31:12,34/12" per entry, ";" between.
QString ZielText(const TSZErfassung &m)
{
    // The whole finish list becomes one string, so order, times and numbers are compared in a
    // single step. Number 0 in this text means that the entry has no start number; in the table
    // the same entry holds NULL.
    QStringList out;
    for (const TSZEZiel &z : m.Ziele())
        out << FormatZeit(z.ziel, TZeitGenauigkeit{}, 0, 0, 2) + u'/' + QString::number(z.startnr);
    return out.join(u';');
}

QString StartText(const TSZErfassung &m)
{
    QStringList out;
    for (const TSZEStart &s : m.Starts())
        out << FormatZeit(s.start, TZeitGenauigkeit{}, 0, 0, 2, true) + u'/' + QString::number(s.startnr);
    return out.join(u';');
}

// "Z 0 12 37872.34": channel (S, 1, 2, Z, K for a stored finish record), kind, number, seconds
// of the day ("nan" and the like for garbled values).
TTimeQueueItem Item(const QString &zeile)
{
    // All four parts must be present, as p[3] is read for each kind. An item without a time, such
    // as "Z 4 12 0", therefore still carries a last part.
    const QStringList p = zeile.split(u' ');
    const double t = p[3] == QStringLiteral("nan") ? std::nan("") : Sek(p[3].toDouble());
    // A stored record takes no kind: the second part is read over. It becomes a TClassementSatz of
    // run 1, the other alternative a queue item can hold beside an impulse.
    if (p[0] == QStringLiteral("K")) {
        TClassementSatz r;
        r.StartNr = p[2].toInt();
        r.Run = 1;
        r.Time = t;
        return r;
    }
    TZeitmeldung m;
    // Whatever is not S, 1 or 2 ends up as a finish, so a mistyped channel in a test row would be
    // taken for Z.
    m.Channel = p[0] == QStringLiteral("S") ? TZeitmeldung::Start
        : p[0] == QStringLiteral("1")       ? TZeitmeldung::Zwischenzeit1
        : p[0] == QStringLiteral("2")       ? TZeitmeldung::Zwischenzeit2
                                            : TZeitmeldung::Ziel;
    m.Kind = quint8(p[1].toInt());
    m.StartNr = p[2].toInt();
    m.Time = m.Kind == TZeitmeldung::Zeit ? t : 0;
    return m;
}

// The competition file, the device types and the callbacks for one model. The callbacks made by
// umgebung() capture this object and the device list is passed by address, so a Feld must outlive
// the models opened from it; the tests get this by declaring the Feld first.
struct Feld {
    TTeilnehmerFixture f;
    TDeviceTypeList types;
    int speicherungen = 0;

    explicit Feld(int typ = 2, int teilnehmer = 20) : f(typ)
    {
        // Participant ids run 100 ahead of start numbers: number 3 is id 103. tblZeit names the
        // id, while the tables of special timing name the number.
        for (int i = 1; i <= teilnehmer; ++i)
            f.add(100 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), i);
        f.bewerb->disziplin[0].durchgaenge = 2;
        AddTestDevice(types);
    }

    TSZEUmgebung umgebung(const QString &port = QString())
    {
        TSZEUmgebung u;
        u.db = f.db();
        u.bewerb = f.bewerb.get();
        u.disziplin = 0;
        u.settings.TimeDecimals = 4;
        // Without a port no device is configured and the model opens without a driver, which is
        // enough for tests that fill the queue by hand. With a port, usually that of a
        // pseudo-terminal, the test device is set up on it.
        if (!port.isEmpty()) {
            u.types = &types;
            u.settings.TimeDevice = TestGeraet;
            u.settings.TimeInterface = port;
        }
        u.driverPacing.idlePause = 5ms;
        // Saving the competition is merely counted, so saveRoundTrip() can check that it happened
        // once.
        u.bewerbSpeichern = [this](TBewerb &) { ++speicherungen; };
        // Answers the question for the run with 1 and without a dialog, so the take-over tests
        // work on run 1.
        u.durchgangswahl = [] { return std::optional<int>(1); };
        // Lists the active participants whatever run is asked for. Each row arrives as "id|number"
        // and is split at the bar; a missing number would turn into 0.
        u.startliste = [this](int) {
            auto l = std::make_unique<TStartlisteList>();
            for (const QString &r : f.rows(QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer WHERE dhaktiv"))) {
                TStartlistePerson p;
                p.id = r.section(u'|', 0, 0).toInt();
                p.startnr = r.section(u'|', 1, 1).toInt();
                l->push_back(p);
            }
            return l;
        };
        return u;
    }

    // Returns nullptr when Open() refuses, so a test can check for the refusal with a plain
    // QVERIFY. The environment is moved into the model; a test that wants to change it must do so
    // before this call.
    std::unique_ptr<TSZErfassung> open(TSZEUmgebung u)
    {
        auto m = std::make_unique<TSZErfassung>(std::move(u), false);
        if (!m->Open())
            return nullptr;
        return m;
    }
    std::unique_ptr<TSZErfassung> open() { return open(umgebung()); }

    // Shows what is stored, as against ZielText(), which shows what the model holds. A missing
    // number appears as "-", and rounding to hundredths of a second removes the noise of the day
    // fractions.
    QStringList zielRows() const
    {
        return f.rows(QStringLiteral("SELECT IFNULL(startnr,'-'), ROUND(ziel*86400,2) FROM tblSZEZiel ORDER BY id"));
    }
    // Start, finish and net time in seconds: "101|1|0|37800|37872.34|72.34" is participant 101 in
    // run 1 with result code 0, started at 10:30:00 and 72.34 s on the way.
    QStringList zeitRows() const
    {
        return f.rows(QStringLiteral("SELECT teilnehmer, durchgang, ergcode, ROUND(start*86400,2), "
                                     "ROUND(ziel*86400,2), ROUND(netto*86400,4) FROM tblZeit ORDER BY teilnehmer"));
    }
};

} // namespace

class TstSZErfassung : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Settings is shared by the
    // whole program, so the decimals are put back to a known value each time.
    void init() { Settings.TimeDecimals = 4; }

    void pairing_data();
    void pairing();
    void receptionWritesNothingAndMarksModified();
    void failedWriteKeepsTheTimeUnsaved();

    void openingChecks();
    void generation();
    void storedGroupingCode_data();
    void storedGroupingCode();
    void groupsWithEqualStartsKeepLoadOrder();
    void groupsOfGroupsAndTeams();
    void groupStartEditRecomputesAndWarnsOnce();
    void startEditShiftsTheRestOfItsGroup();
    void startnrEdit_data();
    void startnrEdit();
    void insert_data();
    void insert();
    void groupProposals();
    void clearAll();
    void groupingChangeAsks();

    void saveRoundTrip();
    void failedSaveRollsBack();

    void takeOverWritesRunTimes();
    void takeOverChecks_data();
    void takeOverChecks();
    void takeOverFailingHalfWayLeavesTblZeit();
    void takeOverWithoutStartlist();

    void startlistReadsCapturedStartTimes();
    void tdc4000IsRefused();
    void fromDeviceToStoredRuns();
    void massStartOnTdC8000();
    void garbledStoredRecordsAreShown();
};

// --- pairing ---------------------------------------------------------------------------------------

void TstSZErfassung::pairing_data()
{
    // These rows are in the table before the model opens. The table column at the end gives the
    // rows expected after the Tick, as "number|seconds" with "-" for no number.
    QTest::addColumn<QStringList>("vorher"); // stored finishes "nr seconds"
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("liste");
    QTest::addColumn<QStringList>("tabelle");

    // 37872.34 s is 10:31:12,34. The older finish of number 12 keeps its time and loses its
    // number, in the list as well as in the table, so a number never stands at two finishes.
    QTest::newRow("finish takes its number from an older one")
        << QStringList{QStringLiteral("12 37800")} << QStringList{QStringLiteral("Z 0 12 37872.34")}
        << QStringLiteral("10:30:00,00/0;10:31:12,34/12")
        << QStringList{QStringLiteral("-|37800"), QStringLiteral("12|37872.34")};
    QTest::newRow("not finished only takes the number away")
        << QStringList{QStringLiteral("12 37800")} << QStringList{QStringLiteral("Z 4 12 0")}
        << QStringLiteral("10:30:00,00/0") << QStringList{QStringLiteral("-|37800")};
    QTest::newRow("finish without number")
        << QStringList{} << QStringList{QStringLiteral("Z 0 0 37872.34")} << QStringLiteral("10:31:12,34/0")
        << QStringList{QStringLiteral("-|37872.34")};
    QTest::newRow("a number that is no number is none")
        << QStringList{} << QStringList{QStringLiteral("Z 0 -1 37872.34")} << QStringLiteral("10:31:12,34/0")
        << QStringList{QStringLiteral("-|37872.34")};
    QTest::newRow("start impulse outside device-start mode is dropped")
        << QStringList{} << QStringList{QStringLiteral("S 0 3 37800")} << QString() << QStringList{};
    QTest::newRow("intermediate impulses are dropped")
        << QStringList{} << QStringList{QStringLiteral("1 0 3 37800"), QStringLiteral("2 0 3 37801")} << QString()
        << QStringList{};
    // Not a number, beyond the 86400 s of a day, and negative: none of the three gives an entry.
    // They must be dropped before the pairing, or number 7 would be taken from its finish with
    // nothing to hold it.
    QTest::newRow("garbled times give no entry and keep the number")
        << QStringList{QStringLiteral("7 37800")}
        << QStringList{QStringLiteral("Z 0 7 nan"), QStringLiteral("Z 0 7 90000"), QStringLiteral("Z 0 7 -5")}
        << QStringLiteral("10:30:00,00/7") << QStringList{QStringLiteral("7|37800")};
    // Equal time and number do not make the second impulse a duplicate to be dropped. Both entries
    // stay, and the number moves on to the later one.
    QTest::newRow("the same finish twice: the later holds the number")
        << QStringList{} << QStringList{QStringLiteral("Z 0 5 37872.34"), QStringLiteral("Z 0 5 37872.34")}
        << QStringLiteral("10:31:12,34/0;10:31:12,34/5")
        << QStringList{QStringLiteral("-|37872.34"), QStringLiteral("5|37872.34")};
    // Times are cut, not rounded: .3499 becomes ,34. A value that is less than a ten-thousandth
    // short of the next hundredth still reaches it, so .34996 becomes ,35.
    QTest::newRow("received times are cut to the decimals in use")
        << QStringList{} << QStringList{QStringLiteral("Z 0 1 37872.3499"), QStringLiteral("Z 0 2 37872.34996")}
        << QStringLiteral("10:31:12,34/1;10:31:12,35/2")
        << QStringList{QStringLiteral("1|37872.34"), QStringLiteral("2|37872.35")};
}

void TstSZErfassung::pairing()
{
    QFETCH(QStringList, vorher);
    QFETCH(QStringList, items);
    QFETCH(QString, liste);
    QFETCH(QStringList, tabelle);
    Feld feld;
    // Written ahead of open(), because the model reads its lists when it opens.
    for (const QString &v : vorher)
        feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (?, ?)"),
                    {v.section(u' ', 0, 0).toInt(), Sek(v.section(u' ', 1, 1).toDouble())});
    auto m = feld.open();
    QVERIFY(m);
    QSignalSpy select(m.get(), &TSZErfassung::selectLast);
    // All items of the row are queued first, then a single Tick() works them off in order. The
    // queue must be empty afterwards, also when the items were dropped.
    for (const QString &i : items)
        m->Queue()->Append(Item(i));
    m->Tick();
    QCOMPARE(ZielText(*m), liste);
    QCOMPARE(feld.zielRows(), tabelle);
    QVERIFY(m->Starts().size() == 20); // generated, untouched by the impulses
    QVERIFY(!m->Modified());           // online capture writes at once
    // With nothing unsaved, a finish in the list is what the take-over depends on here.
    QCOMPARE(m->CanTakeOver(), !m->Ziele().empty());
    QCOMPARE(m->Queue()->Count(), size_t(0));
}

void TstSZErfassung::receptionWritesNothingAndMarksModified()
{
    Feld feld;
    PtyFixture pty;
    QVERIFY(pty.isValid());
    // A real port is needed, as reception works through an open driver. The pseudo-terminal
    // provides one without a device.
    auto m = feld.open(feld.umgebung(pty.portName()));
    QVERIFY(m);
    QVERIFY(m->Driver());
    QVERIFY(!m->Receiving());
    // The active list decides what is received, so it is chosen before the reception is switched
    // on. The caption then speaks of finish times.
    m->SetActiveList(SZEZiele);
    m->ToggleReception();
    QVERIFY(m->Receiving());
    QCOMPARE(m->ClassementCaption(), QStringLiteral("Zielzeit-Empfang Stop (F12)"));
    // While reception runs, a stored record and a live impulse both land in the finish list.
    // Unlike in pairing(), nothing is written: the list counts as modified, and the take-over is
    // closed until it is saved.
    m->Queue()->Append(Item(QStringLiteral("K 0 4 37872.34")));
    m->Queue()->Append(Item(QStringLiteral("Z 0 5 37880")));
    m->Tick();
    QCOMPARE(ZielText(*m), QStringLiteral("10:31:12,34/4;10:31:20,00/5"));
    QVERIFY(feld.zielRows().isEmpty());
    QVERIFY(m->Modified());
    QVERIFY(m->CanSave());
    QVERIFY(!m->CanTakeOver());
    // Switching off ends the reception but keeps the driver, so live impulses can still come in.
    m->ToggleReception();
    QVERIFY(!m->Receiving());
    QVERIFY(m->Driver());
    QCOMPARE(m->ClassementCaption(), QStringLiteral("Speicherempfang (F12)"));
}

void TstSZErfassung::failedWriteKeepsTheTimeUnsaved()
{
    Feld feld;
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (3, ?)"), {T(10, 30, 0)});
    auto m = feld.open();
    QVERIFY(m);
    // The trigger is created after opening, so reading is not disturbed. It blocks the insert of
    // the new finish but not the update that takes number 3 from the old one. The row "3|37800" at
    // the end thus shows that both belong to one transaction and were undone together.
    feld.f.exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tblSZEZiel BEGIN SELECT RAISE(ABORT, "
                               "'disk full'); END"));
    m->Queue()->Append(Item(QStringLiteral("Z 0 3 37872.34")));
    m->Tick();
    // Shown and marked unsaved, the error reported; the old row did not lose its number alone.
    QCOMPARE(ZielText(*m), QStringLiteral("10:30:00,00/0;10:31:12,34/3"));
    QVERIFY(m->Modified());
    QVERIFY(m->CanSave());
    QVERIFY(feld.f.answers.texts().join(u'\n').contains(QStringLiteral("disk full")));
    QCOMPARE(feld.zielRows(), QStringList{QStringLiteral("3|37800")});
}

// --- opening and the group-start rules --------------------------------------------------------------

void TstSZErfassung::openingChecks()
{
    {
        // Each case has its own block and its own Feld, so the messages compared are those of one
        // opening. Here a single participant of twenty, id 105, lacks a start number, and Open()
        // refuses.
        Feld feld;
        feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh = NULL WHERE id = 105"));
        QVERIFY(!feld.open());
        QCOMPARE(feld.f.answers.texts(),
                 QStringList{QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht "
                                            "möglich.")});
    }
    {
        Feld feld(2, 0);
        QVERIFY(!feld.open());
        QCOMPARE(
            feld.f.answers.texts(),
            QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});
    }
    {
        // Stored start entries are read, not generated.
        Feld feld;
        // Twenty participants but two stored entries: the list keeps exactly these two, as nothing
        // is generated once something is stored. The NULL number is read as 0.
        feld.f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (3, ?), (NULL, ?)"),
                    {T(10, 0, 0), T(10, 1, 0)});
        // The value is no time of day at all. The entry stays in the list, but its time opens as
        // 0,00 and the model does not count as modified.
        feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (NULL, 1e300)"));
        auto m = feld.open();
        QVERIFY(m);
        QCOMPARE(StartText(*m), QStringLiteral("10:00:00,00/3;10:01:00,00/0"));
        // A stored value far outside a day opens as no time.
        QCOMPARE(m->EditText(SZEZiele, 0, SZESpalteZeit), QStringLiteral("0,00"));
        QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Keine));
        QVERIFY(!m->Modified());
        QVERIFY(!m->Driver());
    }
}

void TstSZErfassung::generation()
{
    // Women 1-5 and 8-9, men 6-7, number 10 without category.
    Feld feld(2, 10);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex = 'W' WHERE startnrdh IN (1,2,3,4,5,8,9)"));
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex = 'M' WHERE startnrdh IN (6,7)"));
    // The women start at 10:00:00 every 30 s, the men at 10:10:00 every 60 s. Numbers 1 to 5 run
    // up to 10:02:00, and 6 and 7 get 10:10:00 and 10:11:00. Number 8 begins a new block of women
    // and so starts at 10:00:00 again.
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (87, ?, ?), (77, ?, ?)"),
                {T(10, 0, 0), Sek(30), T(10, 10, 0), Sek(60)});
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Kategorie));
    QCOMPARE(m->GrpStarts().size(), size_t(2));
    QCOMPARE(m->GrpStarts()[0].name, QStringLiteral("Damen"));
    // 8 starts again at the group start; 10 continues the sequence of 9.
    QCOMPARE(StartText(*m),
             QStringLiteral("10:00:00,00/1;10:00:30,00/2;10:01:00,00/3;10:01:30,00/4;10:02:00,00/5;"
                            "10:10:00,00/6;10:11:00,00/7;10:00:00,00/8;10:00:30,00/9;10:01:00,00/10"));
    // The result is an index into GrpStarts(), with -1 for a runner without a group. Number 10 has
    // none and is still a valid number, since ValidStartnr() asks whether a participant has it and
    // gives 0 if nobody does.
    QCOMPARE(m->GroupOfStartnr(6), 1);
    QCOMPARE(m->GroupOfStartnr(10), -1);
    QCOMPARE(m->ValidStartnr(10), 10);
    QCOMPARE(m->ValidStartnr(999), 0);
    QCOMPARE(m->GetStartTime(7), T(10, 11, 0));
    // A missing start time is -1, because 0 is a possible start time: clearAll() sets everyone to
    // it.
    QCOMPARE(m->GetStartTime(999), -1.0);
}

void TstSZErfassung::storedGroupingCode_data()
{
    // The code as it stands in the list head. The log flag separates the two ways of falling back:
    // a known grouping that is not on offer goes back to the preselection quietly, a code that
    // names no grouping is logged as well.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("gewaehlt"); // caption, empty for none
    QTest::addColumn<bool>("geloggt");
    // Type 2 with categories preselects "Kategorie"; classes are on offer too.
    QTest::newRow("none stored") << ""
                                 << "Kategorie" << false;
    QTest::newRow("class") << "K"
                           << "Klasse" << false;
    QTest::newRow("no division") << "-"
                                 << "keine Unterteilung" << false;
    QTest::newRow("category") << "S"
                              << "Kategorie" << false;
    QTest::newRow("team, not offered") << "M"
                                       << "Kategorie" << false;
    // Device start has no grouping, so Gruppierung() is empty rather than set to "keine
    // Unterteilung".
    QTest::newRow("device start") << "#"
                                  << "" << false;
    QTest::newRow("a code no grouping has") << "X"
                                            << "Kategorie" << true;
    QTest::newRow("a caption instead of a code") << "Klasse"
                                                 << "Kategorie" << true;
}

void TstSZErfassung::storedGroupingCode()
{
    QFETCH(QString, code);
    QFETCH(QString, gewaehlt);
    QFETCH(bool, geloggt);
    Feld feld(2, 4);
    // A class for all and a sex for all put both Klasse and Kategorie on offer. With just one of
    // them, a row could not tell a stored choice from the preselection.
    feld.f.bewerb->klassenwertung = true;
    const int a = feld.f.addKlasse(QStringLiteral("A"), {}, {}, 1);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ?, sex = 'W'"), {a});
    // The code has to be in the list head before opening, as that is when the model chooses its
    // grouping.
    feld.f.bewerb->disziplin[0].SetListenkopfItem(LkSZEGruppierung, code);
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung() ? GruppierungText(*m->Gruppierung()) : QString(), gewaehlt);
    QCOMPARE(feld.f.logText().contains(QStringLiteral("SZE: unbekannte Gruppierung \"%1\"").arg(code)), geloggt);
}

void TstSZErfassung::groupsWithEqualStartsKeepLoadOrder()
{
    Feld feld(3, 4);
    feld.f.bewerb->klassenwertung = true;
    const int b = feld.f.addKlasse(QStringLiteral("B"), {}, {}, 1);
    const int a = feld.f.addKlasse(QStringLiteral("A"), {}, {}, 2);
    const int c = feld.f.addKlasse(QStringLiteral("C"), {}, {}, 3);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh IN (1,2)"), {a});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh = 3"), {b});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh = 4"), {c});
    // B starts 5 microseconds after A. An exact comparison would put A first, but such a
    // difference counts as equal, and B, which loads before A, stays ahead. C at 9:00:00 sorts to
    // the front although it loads last.
    feld.f.exec(
        QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (?, ?, 0), (?, ?, 0), (?, ?, 0)"),
        {a, T(10, 0, 0), b, T(10, 0, 0.000005), c, T(9, 0, 0)});
    feld.f.bewerb->disziplin[0].SetListenkopfItem(LkSZEGruppierung, QStringLiteral("K"));
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Klasse));
    QStringList namen;
    for (const TSZEGrpStart &g : m->GrpStarts())
        namen << g.name;
    QCOMPARE(namen, (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

void TstSZErfassung::groupsOfGroupsAndTeams()
{
    Feld feld(3, 6);
    feld.f.bewerb->klassenwertung = true;
    // Elite has the smaller sortpos and comes first despite its higher id, so it gets index 0 and
    // Jugend index 1.
    feld.f.exec(
        QStringLiteral("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'Jugend', 2), (2, 'Elite', 1)"));
    // The last argument ties the class to its group: U14 and U16 both belong to Jugend, Open
    // belongs to Elite.
    const int k1 = feld.f.addKlasse(QStringLiteral("U14"), {}, {}, 1, 1);
    const int k2 = feld.f.addKlasse(QStringLiteral("U16"), {}, {}, 2, 1);
    const int k3 = feld.f.addKlasse(QStringLiteral("Open"), {}, {}, 3, 2);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh IN (1, 2)"), {k1});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh = 3"), {k2});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh IN (4, 5)"), {k3});
    const int a = feld.f.addTeam(QStringLiteral("Team A"), 2);
    const int b = feld.f.addTeam(QStringLiteral("Team B"), 1);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft = ? WHERE startnrdh <= 3"), {a});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft = ? WHERE startnrdh > 3"), {b});
    // Writes the group names and then the group index of numbers 1 to 6. "Elite Jugend 1 1 1 0 0
    // -1" reads: 1 to 3 in Jugend, 4 and 5 in Elite, 6 in none.
    const auto gruppen = [](const TSZErfassung &m) {
        QStringList out;
        for (const TSZEGrpStart &g : m.GrpStarts())
            out << g.name;
        for (int nr = 1; nr <= 6; ++nr)
            out << QString::number(m.GroupOfStartnr(nr));
        return out.join(u' ');
    };
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Gruppe));
    // One group per group, however many classes lead to it; 6 has no class.
    QCOMPARE(gruppen(*m), QStringLiteral("Elite Jugend 1 1 1 0 0 -1"));
    // Team scoring changes the preselection from Gruppe to Mannschaft at the next opening, though
    // the classes and groups are still there. Number 6, which had no class, now has a group
    // through its team.
    feld.f.bewerb->mannschaftswertung = true;
    m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Mannschaft));
    QCOMPARE(gruppen(*m), QStringLiteral("Team B Team A 1 1 1 0 0 0"));
    QCOMPARE(m->ValidStartnr(6), 6);
}

void TstSZErfassung::groupStartEditRecomputesAndWarnsOnce()
{
    // Two classes: 1-3 in X, 4-5 in Y starting 10:05:00.
    Feld feld(3, 5);
    feld.f.bewerb->klassenwertung = true;
    const int x = feld.f.addKlasse(QStringLiteral("X"), {}, {}, 1);
    const int y = feld.f.addKlasse(QStringLiteral("Y"), {}, {}, 2);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh <= 3"), {x});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh > 3"), {y});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (?, ?, ?), (?, ?, ?)"),
                {x, T(10, 0, 0), Sek(60), y, T(10, 5, 0), Sek(30)});
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->CellText(SZEGruppen, 0, SZESpalteGrpStart), QStringLiteral("10:00:00"));
    // The edit field shows digits without separators, "100000" for 10:00:00. This opening text
    // goes back into ApplyEdit() together with what was typed.
    const QString offen = m->EditText(SZEGruppen, 0, SZESpalteGrpStart);
    QCOMPARE(offen, QStringLiteral("100000"));
    // X moves by three minutes: 1, 2 and 3 start at 10:03, 10:04 and 10:05. The last of them meets
    // Y's start at 10:05:00, and reaching it is enough for the hint.
    QVERIFY(m->ApplyEdit(SZEGruppen, 0, SZESpalteGrpStart, offen, QStringLiteral("100300")));
    QCOMPARE(m->CellText(SZEGruppen, 0, SZESpalteGrpStart), QStringLiteral("10:03:00"));
    QCOMPARE(StartText(*m), QStringLiteral("10:03:00,00/1;10:04:00,00/2;10:05:00,00/3;10:05:00,00/4;10:05:30,00/5"));
    QVERIFY(m->Modified());
    // Tick() runs all the time in use, so the hint must not come back with each one. After two of
    // them there is still a single message.
    m->Tick();
    m->Tick();
    QCOMPARE(feld.f.answers.texts(),
             QStringList{QStringLiteral("Hinweis: Startzeit der nächsten Gruppierung wird überschritten!")});
    // A time that is no time is not applied.
    QVERIFY(!m->ApplyEdit(SZEGruppen, 0, SZESpalteGrpStart, QStringLiteral("100300"), QStringLiteral("106000")));
    QCOMPARE(m->GrpStarts()[0].start, T(10, 3, 0));
}

void TstSZErfassung::startEditShiftsTheRestOfItsGroup()
{
    Feld feld(2, 5);
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (0, ?, ?)"),
                {T(10, 0, 0), Sek(30)});
    auto m = feld.open();
    QVERIFY(m);
    // Row 1 is number 2, generated for 10:00:30. Typing 10:00:32, without decimals, makes this
    // runner and those after it two seconds later: number 5 goes from 10:02:00 to 10:02:02. Number
    // 1 lies ahead of the edit and keeps its time.
    const QString offen = m->EditText(SZEStarts, 1, SZESpalteZeit);
    QCOMPARE(offen, QStringLiteral("100030,00"));
    m->ApplyEdit(SZEStarts, 1, SZESpalteZeit, offen, QStringLiteral("100032"));
    QCOMPARE(StartText(*m), QStringLiteral("10:00:00,00/1;10:00:32,00/2;10:01:02,00/3;10:01:32,00/4;10:02:02,00/5"));
}

void TstSZErfassung::startnrEdit_data()
{
    // The text typed into the second finish, which has no number; the first one holds 17. The last
    // column counts the questions, so a row with 0 also proves that the operator is not bothered.
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<int>("antwort");
    QTest::addColumn<QString>("liste");
    QTest::addColumn<int>("fragen");

    QTest::newRow("free number") << QStringLiteral("3") << int(UserDialogs::Yes)
                                 << QStringLiteral("10:30:00,00/17;10:31:00,00/3") << 0;
    QTest::newRow("taken, No keeps both")
        << QStringLiteral("17") << int(UserDialogs::No) << QStringLiteral("10:30:00,00/17;10:31:00,00/0") << 1;
    QTest::newRow("taken, Yes moves it") << QStringLiteral("17") << int(UserDialogs::Yes)
                                         << QStringLiteral("10:30:00,00/0;10:31:00,00/17") << 1;
    // A number nobody in the field has is turned down without a question, and the finish stays
    // without a number.
    QTest::newRow("no participant has it")
        << QStringLiteral("999") << int(UserDialogs::Yes) << QStringLiteral("10:30:00,00/17;10:31:00,00/0") << 0;
}

void TstSZErfassung::startnrEdit()
{
    QFETCH(QString, getippt);
    QFETCH(int, antwort);
    QFETCH(QString, liste);
    QFETCH(int, fragen);
    Feld feld;
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (17, ?), (NULL, ?)"),
                {T(10, 30, 0), T(10, 31, 0)});
    auto m = feld.open();
    QVERIFY(m);
    feld.f.answers.messageAnswers = {antwort};
    // An entry without a number opens as "0", not as an empty text.
    const QString offen = m->EditText(SZEZiele, 1, SZESpalteStnr);
    QCOMPARE(offen, QStringLiteral("0"));
    m->ApplyEdit(SZEZiele, 1, SZESpalteStnr, offen, getippt);
    QCOMPARE(ZielText(*m), liste);
    QCOMPARE(int(feld.f.answers.messages.size()), fragen);
    // The empty last row takes no edit.
    QVERIFY(!m->ApplyEdit(SZEZiele, 2, SZESpalteStnr, QString(), QStringLiteral("4")));
}

void TstSZErfassung::insert_data()
{
    QTest::addColumn<QStringList>("zeiten"); // seconds of the day
    // Rows of the list before the insert, then the row asked for, the row expected back and the
    // list afterwards.
    QTest::addColumn<int>("zeile");
    QTest::addColumn<int>("neu");
    QTest::addColumn<QString>("liste");

    QTest::newRow("empty list") << QStringList{} << 0 << 0 << QStringLiteral("0,10/0");
    // The new time is that of the entry above plus 0.1 s: 36930.2 s gives 36930.3 s, which is
    // 10:15:30,30.
    QTest::newRow("on the empty last row") << QStringList{QStringLiteral("36930"), QStringLiteral("36930.2")} << 2 << 2
                                           << QStringLiteral("10:15:30,00/0;10:15:30,20/0;10:15:30,30/0");
    QTest::newRow("on the empty row after one entry")
        << QStringList{QStringLiteral("36930.2")} << 1 << 1 << QStringLiteral("10:15:30,20/0;10:15:30,30/0");
    // The new entry goes ahead of 0.05 s, where going back a tenth would end below zero. It gets
    // 0,10 instead and stays at the requested row, even though its time is then later than that of
    // the entry below.
    QTest::newRow("before the first, at least 0.1 s")
        << QStringList{QStringLiteral("0.05")} << 0 << 0 << QStringLiteral("0,10/0;0,05/0");
    QTest::newRow("in the middle") << QStringList{QStringLiteral("36930"), QStringLiteral("36940")} << 1 << 1
                                   << QStringLiteral("10:15:30,00/0;10:15:30,10/0;10:15:40,00/0");
}

void TstSZErfassung::insert()
{
    QFETCH(QStringList, zeiten);
    QFETCH(int, zeile);
    QFETCH(int, neu);
    QFETCH(QString, liste);
    Feld feld;
    for (const QString &z : zeiten)
        feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (ziel) VALUES (?)"), {Sek(z.toDouble())});
    auto m = feld.open();
    QVERIFY(m);
    m->SetActiveList(SZEZiele);
    // Insert() returns the row of the new entry, so the caller can select it. The new entry has no
    // start number and is not yet written, hence the modified state.
    QCOMPARE(m->Insert(zeile), neu);
    QCOMPARE(ZielText(*m), liste);
    QVERIFY(m->Modified());
}

void TstSZErfassung::groupProposals()
{
    // X: 1-3, Y: 4-5, nothing typed yet; the operator types X's start 10:00:00 and interval 1 min.
    Feld feld(3, 5);
    feld.f.bewerb->klassenwertung = true;
    const int x = feld.f.addKlasse(QStringLiteral("X"), {}, {}, 1);
    const int y = feld.f.addKlasse(QStringLiteral("Y"), {}, {}, 2);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh <= 3"), {x});
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE startnrdh > 3"), {y});
    // Opens a fresh model for each case and types X's values. This is needed because merely
    // opening an edit field of Y already changes Y; nothing is saved, so the second case begins
    // from the same state as the first.
    const auto offen = [&feld] {
        auto m = feld.open();
        m->ApplyEdit(SZEGruppen, 0, SZESpalteGrpStart, QStringLiteral("0"), QStringLiteral("100000"));
        m->ApplyEdit(SZEGruppen, 0, SZESpalteGrpIntervall, QStringLiteral("0"), QStringLiteral("100"));
        return m;
    };
    bool vorschlag = true;
    {
        auto m = offen();
        QVERIFY(m);
        // A value that is already set opens as it is and is not flagged as a proposal.
        QCOMPARE(m->EditText(SZEGruppen, 0, SZESpalteGrpStart, &vorschlag), QStringLiteral("100000"));
        QVERIFY(!vorschlag);
        // Y's start: X's last start plus X's interval; Y takes X's interval at once.
        QCOMPARE(m->EditText(SZEGruppen, 1, SZESpalteGrpStart, &vorschlag), QStringLiteral("100300"));
        QVERIFY(vorschlag);
        QCOMPARE(m->GrpStarts()[1].intervall, Sek(60));
        QVERIFY(m->ApplyEdit(SZEGruppen, 1, SZESpalteGrpStart, QStringLiteral("0"), QStringLiteral("100300")));
        QCOMPARE(StartText(*m),
                 QStringLiteral("10:00:00,00/1;10:01:00,00/2;10:02:00,00/3;10:03:00,00/4;10:04:00,00/5"));
    }
    {
        // Y's interval: X's interval; Y's start follows X at once.
        auto m = offen();
        QVERIFY(m);
        // The opposite order: asking for Y's interval sets Y's start. "100" means one minute, no
        // seconds.
        QCOMPARE(m->EditText(SZEGruppen, 1, SZESpalteGrpIntervall, &vorschlag), QStringLiteral("100"));
        QVERIFY(vorschlag);
        QCOMPARE(m->GrpStarts()[1].start, T(10, 3, 0));
        // The proposed interval is not yet in force, so 4 and 5 both start at 10:03:00. Applying
        // it moves 5 to 10:04:00, and both orders of typing end with the same start times.
        QCOMPARE(StartText(*m).section(u';', 3), QStringLiteral("10:03:00,00/4;10:03:00,00/5"));
        QVERIFY(m->ApplyEdit(SZEGruppen, 1, SZESpalteGrpIntervall, QStringLiteral("0"), QStringLiteral("100")));
        QCOMPARE(StartText(*m).section(u';', 3), QStringLiteral("10:03:00,00/4;10:04:00,00/5"));
    }
}

void TstSZErfassung::clearAll()
{
    Feld feld(2, 3);
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (0, ?, ?)"),
                {T(10, 0, 0), Sek(30)});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (1, ?)"), {T(10, 31, 0)});
    auto m = feld.open();
    QVERIFY(m);
    // The active list decides what ClearAll() removes and which words the question uses.
    m->SetActiveList(SZEZiele);
    // No leaves the finish in place, Yes empties the list. Both go through the same question,
    // whose default button is No.
    feld.f.answers.messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    QVERIFY(!m->ClearAll());
    QCOMPARE(m->Ziele().size(), size_t(1));
    QVERIFY(m->ClearAll());
    QVERIFY(m->Ziele().empty());
    QCOMPARE(feld.f.answers.texts()[0], QStringLiteral("Wirklich alle ZIELZEITEN LÖSCHEN ?"));
    QCOMPARE(feld.f.answers.messages[0].defaultButton, int(UserDialogs::No));
    QVERIFY(m->Modified());
    QCOMPARE(feld.zielRows().size(), 1); // the tables wait for saving

    // Outside device-start mode the group list clears the group times and starts everyone at 0.
    m->SetActiveList(SZEGruppen);
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    QVERIFY(m->ClearAll());
    QCOMPARE(m->GrpStarts()[0].start, 0.0);
    QCOMPARE(StartText(*m), QStringLiteral("0,00/1;0,00/2;0,00/3"));
    // The start list is not cleared on its own outside device-start mode.
    m->SetActiveList(SZEStarts);
    QVERIFY(!m->ClearAll());
}

void TstSZErfassung::groupingChangeAsks()
{
    Feld feld(3, 4);
    feld.f.bewerb->klassenwertung = true;
    const int x = feld.f.addKlasse(QStringLiteral("X"), {}, {}, 1);
    // All four are in class X, so the class grouping has one group, as "keine Unterteilung" has
    // after the change. The name "(alle)" and the times at zero are what tell them apart.
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ?"), {x});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (?, ?, ?)"),
                {x, T(10, 0, 0), Sek(30)});
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Klasse));
    const QString vorher = StartText(*m);
    // After No, the grouping, the start times and the unmodified state must be as before; the
    // question may not leave a half-done change behind.
    feld.f.answers.messageAnswers = {UserDialogs::No};
    QVERIFY(!m->ChangeGrouping(TGruppierung::Keine));
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Klasse));
    QCOMPARE(StartText(*m), vorher);
    QVERIFY(!m->Modified());
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    QVERIFY(m->ChangeGrouping(TGruppierung::Keine));
    // The text was asked once per attempt, so it appears twice.
    QCOMPARE(feld.f.answers.texts(),
             QStringList(2,
                         QStringLiteral("Wirklich Gruppierung ändern? Alle Startzeiten gehen bei Moduswechsel "
                                        "verloren!")));
    QCOMPARE(m->GrpStarts().size(), size_t(1));
    QCOMPARE(m->GrpStarts()[0].name, QStringLiteral("(alle)"));
    // A change starts from zero: the stored times are not carried over.
    QCOMPARE(StartText(*m), QStringLiteral("0,00/1;0,00/2;0,00/3;0,00/4"));
    QVERIFY(m->Modified());
    QVERIFY(!m->CanTakeOver());
}

// --- saving --------------------------------------------------------------------------------------------

void TstSZErfassung::saveRoundTrip()
{
    Feld feld(2, 6);
    feld.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex = 'W'"));
    auto m = feld.open();
    QVERIFY(m);
    QCOMPARE(m->Gruppierung(), std::optional(TGruppierung::Kategorie));
    QVERIFY(!m->Save()); // nothing changed: the button is off
    // In an interval field "30" is thirty seconds, while in the start field "100000" is a full
    // time of day.
    m->ApplyEdit(SZEGruppen, 0, SZESpalteGrpStart, QStringLiteral("0"), QStringLiteral("100000"));
    m->ApplyEdit(SZEGruppen, 0, SZESpalteGrpIntervall, QStringLiteral("0"), QStringLiteral("30"));
    m->SetActiveList(SZEZiele);
    m->Insert(0);
    QVERIFY(m->Save());
    QVERIFY(!m->Modified());
    // Saving covers the tables and the competition: the grouping goes into the list head as a
    // code, "S" for the category, and the competition is handed to bewerbSpeichern once.
    QCOMPARE(feld.speicherungen, 1);
    QCOMPARE(feld.f.bewerb->disziplin[0].ListenkopfItem(LkSZEGruppierung), QStringLiteral("S"));
    // One group with its start at 36000 s, which is 10:00:00, and its interval of 30 s.
    QCOMPARE(feld.f.rows(QStringLiteral("SELECT id, ROUND(start*86400), ROUND(intervall*86400) FROM tblSZEGrpStart")),
             QStringList{QStringLiteral("87|36000|30")});
    QCOMPARE(feld.zielRows(), QStringList{QStringLiteral("-|0.1")});
    QCOMPARE(feld.f.answers.texts().last(), QStringLiteral("Die Werte wurden gespeichert."));

    const QString vorher = StartText(*m) + u'|' + ZielText(*m);
    // The first model is gone before the second opens, so what the second shows can come only from
    // the tables and the list head. The interval is compared exactly: it must come back as it was
    // stored, not rounded.
    m.reset();
    auto wieder = feld.open();
    QVERIFY(wieder);
    QCOMPARE(StartText(*wieder) + u'|' + ZielText(*wieder), vorher);
    QCOMPARE(wieder->GrpStarts()[0].intervall, Sek(30));
}

void TstSZErfassung::failedSaveRollsBack()
{
    Feld feld(2, 3);
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (1, ?)"), {T(10, 30, 0)});
    auto m = feld.open();
    QVERIFY(m);
    m->SetActiveList(SZEZiele);
    m->Insert(1);
    // The trigger stops just the insert of a finish without a number. The numbered first row
    // passes and the second one fails, so the error comes in the middle of saving.
    feld.f.exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tblSZEZiel WHEN NEW.startnr IS NULL BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    QVERIFY(!m->Save());
    QVERIFY(m->Modified());
    // Everything is back to the state before: the old finish is in the table, no start entry was
    // left behind, and the list head has no code. The model stays modified, so the operator can
    // try again.
    QCOMPARE(feld.zielRows(), QStringList{QStringLiteral("1|37800")});
    QVERIFY(feld.f.rows(QStringLiteral("SELECT * FROM tblSZEStart")).isEmpty());
    QCOMPARE(feld.f.bewerb->disziplin[0].ListenkopfItem(LkSZEGruppierung), QString());
    QVERIFY(feld.f.answers.texts().last().startsWith(QStringLiteral("DB-Fehler [SZE.Save]: ")));
    QVERIFY(feld.f.logText().contains(QStringLiteral("DB-Error (SZE.Save): ")));
}

// --- take-over -------------------------------------------------------------------------------------------

void TstSZErfassung::takeOverWritesRunTimes()
{
    Feld feld(2, 4);
    // Numbers 1 and 2 have both times. Runner 1 gets 37872.34 - 37800 = 72.34 s, runner 2 gets
    // 37920.5 - 37830 = 90.5 s.
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (1, ?), (2, ?), (3, ?), (4, ?)"),
                {T(10, 30, 0), T(10, 30, 30), T(10, 31, 0), T(10, 31, 30)});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (1, ?), (NULL, ?), (2, ?)"),
                {T(10, 31, 12.34), T(10, 31, 40), T(10, 32, 0.5)});
    // Run 1 held a disqualification of 3 and a "not qualified" mark of 4: the first goes, the mark stays.
    feld.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (103, 0, 1, 3), "
                               "(104, 0, 1, 4), (101, 0, 2, 0)"));
    auto m = feld.open();
    QVERIFY(m);
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    // The delete is limited to run 1, so the run 2 row of participant 101 stays. Participant 103
    // ends without a row in run 1, as there is no finish to replace the old result.
    const TSZEUebernahmeErgebnis e = m->TakeOver();
    QVERIFY(e.uebernommen);
    QCOMPARE(e.zeilen, 2);
    // Rows count from 0 in the result and from 1 in the message: index 1 here is the "2:" in the
    // text shown.
    QCOMPARE(e.ohneStartnummer, std::vector<int>{1});
    QCOMPARE(feld.zeitRows(),
             (QStringList{QStringLiteral("101|1|0|37800|37872.34|72.34"), QStringLiteral("101|2|0|NULL|NULL|NULL"),
                          QStringLiteral("102|1|0|37830|37920.5|90.5"), QStringLiteral("104|1|4|NULL|NULL|NULL")}));
    const QStringList texts = feld.f.answers.texts();
    QCOMPARE(texts[0],
             QStringLiteral("Wirklich Zeiten übernehmen?\r\nAlle Ergebnisse aus Durchgang 1 würden ersetzt!"));
    QCOMPARE(feld.f.answers.messages[0].defaultButton, int(UserDialogs::No));
    // The finish without a number is named, not dropped without a word.
    QVERIFY(texts.last().contains(QStringLiteral("2: 10:31:40,00")));
}

void TstSZErfassung::takeOverChecks_data()
{
    // The row and column tell the caller which cell to select for the faulty finish.
    QTest::addColumn<QString>("ziele"); // "nr seconds;..."
    QTest::addColumn<QString>("meldung");
    QTest::addColumn<int>("zeile");
    QTest::addColumn<int>("spalte");

    // Groups: one, starting 10:30:00; start entries 1 at 10:30:00, 2 at 10:31:00; 3 in the field
    // but no start entry; 9 outside the run's start list.
    QTest::newRow("no group") << QStringLiteral("1 37900;99 37950")
                              << QStringLiteral("Funktion nicht möglich: Startnummer 99 entspricht keiner Gruppierung.")
                              << 1 << int(SZESpalteStnr);
    QTest::newRow("before the group start") << QStringLiteral("1 37799.5")
                                            << QStringLiteral("Funktion nicht möglich: Startnummer 1 hat ungültige "
                                                              "Nettozeit.")
                                            << 0 << int(SZESpalteZeit);
    // 37830 s is after the group start at 37800 s but before runner 2's own start at 37860 s. The
    // check has to use the runner's start, not just that of the group.
    QTest::newRow("before the runner's own start")
        << QStringLiteral("2 37830") << QStringLiteral("Funktion nicht möglich: Startnummer 2 hat ungültige Nettozeit.")
        << 0 << int(SZESpalteZeit);
    QTest::newRow("no start time") << QStringLiteral("3 37900")
                                   << QStringLiteral("Funktion nicht möglich: Startnummer 3 hat keine Startzeit.") << 0
                                   << int(SZESpalteStnr);
    QTest::newRow("no start permission") << QStringLiteral(
        "9 37900") << QStringLiteral("Funktion nicht möglich: Startnummer 9 hat keine Startberechtigung.")
                                         << 0 << int(SZESpalteStnr);
    // Row -1 says that no single entry is at fault, so there is none to select.
    QTest::newRow("nothing with a number")
        << QStringLiteral("0 37900") << QStringLiteral("Funktion nicht möglich: Keine Zielzeit hat eine Startnummer.")
        << -1 << int(SZESpalteStnr);
}

void TstSZErfassung::takeOverChecks()
{
    QFETCH(QString, ziele);
    QFETCH(QString, meldung);
    QFETCH(int, zeile);
    QFETCH(int, spalte);
    Feld feld(2, 9);
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (0, ?, 0)"), {T(10, 30, 0)});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (1, ?), (2, ?), (9, ?)"),
                {T(10, 30, 0), T(10, 31, 0), T(10, 31, 0)});
    for (const QString &z : ziele.split(u';'))
        feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (?, ?)"),
                    {z.section(u' ', 0, 0).toInt() == 0 ? QVariant() : z.section(u' ', 0, 0).toInt(),
                     Sek(z.section(u' ', 1, 1).toDouble())});
    // An old result in the run, so that the comparison at the end would notice a delete done
    // before the checks.
    feld.f.exec(
        QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (101, 0, 1, 2)"));
    TSZEUmgebung u = feld.umgebung();
    // The callback is copied first, since the new one calls it and then takes number 9 out. Number
    // 9 keeps its group and its start time, so the missing place in the run's start list is the
    // one thing wrong with it.
    const auto alle = u.startliste;
    u.startliste = [alle](int lauf) {
        auto l = alle(lauf);
        std::erase_if(*l, [](const TStartlistePerson &p) { return p.startnr == 9; });
        return l;
    };
    auto m = feld.open(std::move(u));
    QVERIFY(m);
    const QStringList vorher = feld.zeitRows();
    const TSZEUebernahmeErgebnis e = m->TakeOver();
    QVERIFY(!e.uebernommen);
    // Exactly one message: the checks come before the question, so the operator is not asked to
    // confirm something that cannot be done.
    QCOMPARE(feld.f.answers.texts(), QStringList{meldung});
    QCOMPARE(e.zielZeile, zeile);
    QCOMPARE(e.spalte, spalte);
    QCOMPARE(feld.zeitRows(), vorher);
}

void TstSZErfassung::takeOverFailingHalfWayLeavesTblZeit()
{
    Feld feld(2, 3);
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (1, ?), (2, ?), (3, ?)"),
                {T(10, 30, 0), T(10, 30, 30), T(10, 31, 0)});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (1, ?), (2, ?), (3, ?)"),
                {T(10, 31, 0), T(10, 31, 30), T(10, 32, 0)});
    // 3 is marked "not qualified" in this run; 1 and 2 had results the delete would remove.
    feld.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                               "(101, 0, 1, 0, 0.001), (102, 0, 1, 2, NULL), (103, 0, 1, 4, NULL)"));
    auto m = feld.open();
    QVERIFY(m);
    const QStringList vorher = feld.zeitRows();
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    const TSZEUebernahmeErgebnis e = m->TakeOver();
    QVERIFY(!e.uebernommen);
    // Index 2 is the third finish, that of number 3, where the writing stopped.
    QCOMPARE(e.zielZeile, 2);
    QCOMPARE(feld.zeitRows(), vorher);
    const QStringList texts = feld.f.answers.texts();
    QVERIFY(texts.size() >= 3);
    // The first text is the question. The failure first names the start number for the operator,
    // then the database error follows as a message of its own.
    QVERIFY(texts[1].startsWith(QStringLiteral("Fehler beim Abspeichern des Ergebniswertes für Startnummer 3.")));
    QVERIFY(texts[2].startsWith(QStringLiteral("DB-Fehler [SZE.TakeOver]: ")));

    // Answering No to the question changes nothing either.
    feld.f.exec(QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer = 103"));
    feld.f.answers.messageAnswers = {UserDialogs::No};
    QVERIFY(!m->TakeOver().uebernommen);
    QCOMPARE(feld.zeitRows().size(), 2);
}

void TstSZErfassung::takeOverWithoutStartlist()
{
    Feld feld(2, 2);
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (1, ?)"), {T(10, 30, 0)});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (1, ?)"), {T(10, 31, 0)});
    TSZEUmgebung u = feld.umgebung();
    // The callback exists but delivers no list. The take-over ends with one message and never gets
    // to the question.
    u.startliste = [](int) { return std::unique_ptr<TStartlisteList>(); };
    auto m = feld.open(std::move(u));
    QVERIFY(m);
    QVERIFY(!m->TakeOver().uebernommen);
    QCOMPARE(feld.f.answers.texts(),
             QStringList{QStringLiteral("Funktion nicht möglich: Keine Startliste für "
                                        "Durchgang 1.")});

    // The program's own start list of the run, without a hand-made one.
    TSZEUmgebung eigen = feld.umgebung();
    // No callback at all is different from one without a result: the model then builds the start
    // list itself. Runner 1 gets 37860 - 37800 = 60 s; runner 2 has no finish and so no row.
    eigen.startliste = nullptr;
    auto m2 = feld.open(std::move(eigen));
    QVERIFY(m2);
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    QVERIFY(m2->TakeOver().uebernommen);
    QCOMPARE(feld.zeitRows(), QStringList{QStringLiteral("101|1|0|37800|37860|60")});
}

// --- start list, refused device, the whole way --------------------------------------------------------

void TstSZErfassung::startlistReadsCapturedStartTimes()
{
    // The fixture's own participants have start numbers for another discipline. This one reads
    // startnrps and psaktiv, so the field stays empty and the three runners are inserted by hand.
    Feld feld(2, 0);
    feld.f.bewerb->disziplin[5].aktiv = true;
    feld.f.bewerb->disziplin[5].durchgaenge = 1;
    for (int i = 1; i <= 3; ++i)
        feld.f.exec(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, startnrps, psaktiv) VALUES (?, ?, "
                           "'Test', ?, 1)"),
            {100 + i, QStringLiteral("Läufer %1").arg(i), i});
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (0, ?, ?)"),
                {T(9, 0, 0), Sek(15)});
    // Reads everything afresh from the database on each call, so what was inserted in between
    // counts. A negative start time means none and is written as "-".
    const auto startzeiten = [&feld] {
        const TStartlisteKontext k = StartlisteKontextAus(feld.f.db(), *feld.f.bewerb, 5, &Settings);
        const TStartlisteParameter p =
            StartlisteParameterAus(k, TGruppierung::Keine, 1, QStringLiteral("0"), QString(), QString());
        QStringList out;
        const auto liste = BuildStartliste(feld.f.db(), p);
        for (const TStartlistePerson &e : *liste)
            out << QString::number(e.startnr) + u'@'
                    + (e.startzeit < 0 ? QStringLiteral("-") : FormatZeit(e.startzeit, TZeitGenauigkeit{}));
        return out.join(u';');
    };
    // Nothing saved: generated from the saved group start.
    QCOMPARE(startzeiten(), QStringLiteral("1@9:00:00,0000;2@9:00:15,0000;3@9:00:30,0000"));
    // Saved start entries win; a number without one has none.
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (2, ?), (1, ?)"),
                {T(9, 1, 0), T(9, 2, 0)});
    QCOMPARE(startzeiten(), QStringLiteral("1@9:02:00,0000;2@9:01:00,0000;3@-"));
}

void TstSZErfassung::tdc4000IsRefused()
{
    Feld feld(2, 3);
    // The capabilities are those of the TdC 4000, while the factory behind them would build the
    // test driver. No driver may come of it all the same: the model has to turn the device down
    // before it builds one.
    feld.types.Add(
        QStringLiteral("Alge TdC 4000"),
        std::make_shared<const TComProtType>(QStringLiteral("TProt_Alge_TdC4000"), AlgeTdC4000Device.caps,
                                             [](TDriverConfig c) { return MakeDriver<TProt_Test>(std::move(c)); }));
    // The file asks for start times from the device. With the device refused, the mode stays off,
    // and it cannot be switched on by hand either.
    feld.f.bewerb->disziplin[0].SetListenkopfItem(LkSZEGruppierung, QStringLiteral("#"));
    TSZEUmgebung u = feld.umgebung(QStringLiteral("/dev/null-not-opened"));
    u.settings.TimeDevice = QStringLiteral("Alge TdC 4000");
    auto m = feld.open(std::move(u));
    // A refused device does not keep the model from opening; it leaves it without a driver and
    // without the reception button.
    QVERIFY(m);
    QVERIFY(!m->UsableDevice());
    QVERIFY(!m->Driver());
    QVERIFY(!m->DeviceStartMode());
    QVERIFY(!m->ShowsClassementButton());
    QVERIFY(!m->SetDeviceStartMode(true, false));
    // Typed times still work.
    m->SetActiveList(SZEZiele);
    QCOMPARE(m->Insert(0), 0);
}

void TstSZErfassung::fromDeviceToStoredRuns()
{
    // Start times from the device; five runners, finishes with and without numbers.
    Feld feld(2, 5);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    feld.f.bewerb->disziplin[0].SetListenkopfItem(LkSZEGruppierung, QStringLiteral("#"));
    auto m = feld.open(feld.umgebung(pty.portName()));
    QVERIFY(m);
    QVERIFY(m->DeviceStartMode());
    QVERIFY(m->Driver());
    QVERIFY(m->Starts().empty());

    QByteArray lines;
    // Runner i starts 15 * i seconds after 10:00:00, split by whole-number division: 3 gives 0 min
    // 45 s, 4 gives 1 min 0 s. Runner 2 thus starts at 10:00:30.
    for (int i = 1; i <= 5; ++i)
        lines += TestLine('S', i, 10, 15 * i / 60, 15 * i % 60);
    lines += TestLine('Z', 2, 10, 1, 10.25);
    lines += TestLine('Z', 0, 10, 1, 20.5); // its number comes later
    lines += TestLine('Z', 1, 10, 1, 30.0);
    lines += TestLine('Z', 1, 10, 1, 31.0);        // again: the later finish holds 1
    lines += QByteArray("Z 0004 10:01:x0.0000\r"); // garbled: no time
    lines += TestLine('Z', 5, 10, 2, 0.0);
    QVERIFY(pty.write(lines));
    // Each poll runs Tick() first and then counts, because the driver delivers into the queue and
    // the lists grow in Tick(). Of six finish lines one is garbled, so five arrive.
    QTRY_COMPARE_WITH_TIMEOUT((m->Tick(), m->Ziele().size()), size_t(5), 5000);
    QCOMPARE(m->Starts().size(), size_t(5));
    QCOMPARE(ZielText(*m), QStringLiteral("10:01:10,25/2;10:01:20,50/0;10:01:30,00/0;10:01:31,00/1;10:02:00,00/5"));
    QCOMPARE(feld.zielRows(),
             (QStringList{QStringLiteral("2|36070.25"), QStringLiteral("-|36080.5"), QStringLiteral("-|36090"),
                          QStringLiteral("1|36091"), QStringLiteral("5|36120")}));
    // The net time is worked out in the list before any take-over: 10:01:10,25 less the start at
    // 10:00:30 is 40,25.
    QCOMPARE(m->CellText(SZEZiele, 0, SZESpalteNetto), QStringLiteral("40,25"));

    // The operator gives the second finish number 3, saves and takes over.
    m->ApplyEdit(SZEZiele, 1, SZESpalteStnr, QStringLiteral("0"), QStringLiteral("3"));
    // The live finishes were written at once, but the typed number is not. It has to be saved
    // before the take-over opens.
    QVERIFY(!m->CanTakeOver());
    QVERIFY(m->Save());
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    const TSZEUebernahmeErgebnis e = m->TakeOver();
    QVERIFY(e.uebernommen);
    QCOMPARE(feld.f.bewerb->disziplin[0].ListenkopfItem(LkSZEGruppierung), QStringLiteral("#"));
    // Runner 1 gets the later finish: 36091 - 36015 = 76 s. Runner 4 has no row, as the one finish
    // line with that number was garbled.
    QCOMPARE(feld.zeitRows(),
             (QStringList{QStringLiteral("101|1|0|36015|36091|76"), QStringLiteral("102|1|0|36030|36070.25|40.25"),
                          QStringLiteral("103|1|0|36045|36080.5|35.5"), QStringLiteral("105|1|0|36075|36120|45")}));
    // Index 2 is the first finish of runner 1, which lost its number to the later one.
    QCOMPARE(e.ohneStartnummer, std::vector<int>{2});
}

// A TdC 8000's memory received into the finish list with one record garbled: the good ones are
// listed, the garbled one is shown to the user once the transfer is over, never only logged.
void TstSZErfassung::garbledStoredRecordsAreShown()
{
    Feld feld(2, 5);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    // Declared before the model, so it outlives it: the environment holds a pointer to this list,
    // which takes the place of the one with the test device.
    TDeviceTypeList geraete;
    for (const TDeviceTypeRow &r : TimingDeviceTypes())
        geraete.Add(r.name, r.type);
    TSZEUmgebung u = feld.umgebung(pty.portName());
    u.types = &geraete;
    u.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    auto m = feld.open(std::move(u));
    QVERIFY(m);
    m->SetActiveList(SZEZiele);
    m->ToggleReception();
    QVERIFY(m->Receiving());
    // The second record has an x among its seconds. The records around it are whole and must
    // arrive as numbers 1 and 3.
    QVERIFY(pty.write("CLASSEMENT  RUN 1\r 0001 RT  10:01:01.0100\r 0002 RT  10:01:0x.0200\r"
                      " 0003 RT  10:01:03.0300\r"));
    QTRY_COMPARE_WITH_TIMEOUT((m->Tick(), m->Ziele().size()), size_t(2), 5000);
    // A wait of its own, since the message comes after the transfer is over and thus later than
    // the last good record. Stopping at the two finishes could be too early.
    QTRY_VERIFY_WITH_TIMEOUT((m->Tick(), !feld.f.answers.messages.isEmpty()), 5000);
    QCOMPARE(feld.f.answers.texts(),
             QStringList{QStringLiteral("Vom Zeitmeßgerät unlesbar empfangen und nicht "
                                        "übernommen (1):\r\n 0002 RT  10:01:0x.0200")});
    QCOMPARE(ZielText(*m), QStringLiteral("10:01:01,01/1;10:01:03,03/3"));
    m->Tick(); // shown once
    QCOMPARE(feld.f.answers.messages.size(), 1);
}

void TstSZErfassung::massStartOnTdC8000()
{
    // Twenty start together at 10:00:00; the timer gives every fourth finish without a number.
    Feld feld(2, 20);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TDeviceTypeList geraete;
    for (const TDeviceTypeRow &r : TimingDeviceTypes())
        geraete.Add(r.name, r.type);
    // An interval of 0 gives all twenty the group's start time.
    feld.f.exec(QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) VALUES (0, ?, 0)"), {T(10, 0, 0)});
    TSZEUmgebung u = feld.umgebung(pty.portName());
    u.types = &geraete;
    u.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    auto m = feld.open(std::move(u));
    QVERIFY(m);
    QVERIFY(m->Driver());
    QCOMPARE(m->Starts().size(), size_t(20));
    // The exact comparison holds because each start is the stored value itself, with nothing added
    // to it.
    QVERIFY(
        std::all_of(m->Starts().begin(), m->Starts().end(), [](const TSZEStart &s) { return s.start == T(10, 0, 0); }));

    QByteArray lines;
    for (int i = 1; i <= 20; ++i) {
        // Numbers 4, 8, 12, 16 and 20 are sent as 0, which stands for a finish without a number.
        const int nr = i % 4 == 0 ? 0 : i;
        // For i = 3 the line reads number 3 at 10:01:03.0111, as 3 * 37 is 111. The number is
        // padded with blanks to four places and the fraction with zeros, so the lines keep their
        // fixed columns.
        lines += QStringLiteral(" %1 C1  10:%2:%3.%4   \r")
                     .arg(nr, 4)
                     .arg(1 + i / 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i * 37 % 10000, 4, 10, QLatin1Char('0'))
                     .toLatin1();
    }
    QVERIFY(pty.write(lines));
    QTRY_COMPARE_WITH_TIMEOUT((m->Tick(), m->Ziele().size()), size_t(20), 10000);
    // The finishes are in the table before anything is saved, as live capture writes them when
    // they come in.
    QCOMPARE(feld.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSZEZiel")).toInt(), 20);
    // The operator gives the numberless finishes their numbers, saves and takes over.
    for (int row = 0; row < 20; ++row)
        if (m->Ziele()[size_t(row)].startnr == 0)
            m->ApplyEdit(SZEZiele, row, SZESpalteStnr, QStringLiteral("0"), QString::number(row + 1));
    QVERIFY(m->Save());
    feld.f.answers.messageAnswers = {UserDialogs::Yes};
    QVERIFY(m->TakeOver().uebernommen);
    const QStringList zeiten = feld.f.rows(
        QStringLiteral("SELECT teilnehmer, ergcode, ROUND(netto*86400,2) FROM tblZeit WHERE durchgang=1 ORDER BY "
                       "teilnehmer"));
    QCOMPARE(zeiten.size(), 20);
    // Times are cut to hundredths: runner 3 finished at 10:01:03.0111.
    QCOMPARE(zeiten[2], QStringLiteral("103|0|63.01"));
    // Runner 4 had no number from the device: 10:01:04.0148 is cut to 64.01 s after the start, and
    // the row carries the number typed by the operator.
    QCOMPARE(zeiten[3], QStringLiteral("104|0|64.01"));
}

QTEST_MAIN(TstSZErfassung)
#include "tst_szerfassung.moc"
