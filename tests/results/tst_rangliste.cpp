// A ranking run on a real competition file: what the loader reads, the F-value prompt, where the
// race points are stored, and a FIS giant slalom of two runs held against a hand calculation.
#include "../registration/TeilnehmerFixture.h"
#include "RanglisteFixture.h"

#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "timing/TimingStore.h"

#include <QTest>

namespace {

constexpr int GS = 2;

// Keeps the settings a test changes.
struct TSettingsGuard {
    TSettings saved = Settings;
    ~TSettingsGuard() { Settings = saved; }
};

// A participant of the giant slalom.
void AddGS(const TTeilnehmerFixture &f, int id, int startnr, const QString &sex, double punkte,
           const QString &verein = QString(), const QVariant &klasse = QVariant(), bool aktiv = true)
{
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, verein, klasse, gsaktiv, startnrgs, "
                          "pktegs, rpktegs) VALUES (?,?,?,?,?,?,?,?,?,12.34)"),
           {id, QStringLiteral("Name%1").arg(id), QStringLiteral("Vorname"), sex, StrToVarNull(verein), klasse,
            aktiv ? 1 : 0, startnr, punkte});
}

void AddRun(const TTeilnehmerFixture &f, int id, int run, const QVariant &code, double sek)
{
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (?,?,?,?,?)"),
           {id, GS, run, code, sek > 0 ? QVariant(Sek(sek)) : QVariant()});
}

double Gespeichert(const TTeilnehmerFixture &f, int id)
{
    return f.scalar(QStringLiteral("SELECT rpktegs FROM tblTeilnehmer WHERE id=?"), {id}).toDouble();
}

// The run's context on the fixture's giant slalom.
TBefehlsKontext Kontext(const TTeilnehmerFixture &f) { return {&*f.bewerb, DM1, GS, &Settings}; }

TRanglisteOptions GesamtMitRennpunkten()
{
    TRanglisteOptions p;
    p.Druckart = 1;
    return p;
}

// Puts a view in the table's place whose reading fails at the table's last row: the rows before
// it come, then the engine reports an error (an integer overflow).
void LesefehlerAmEnde(const QSqlDatabase &db, const QString &tabelle)
{
    DbExec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %1_daten").arg(tabelle));
    DbExec(db,
           QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %1_daten WHERE CASE WHEN rowid = "
                          "(SELECT MAX(rowid) FROM %1_daten) THEN abs(-9223372036854775807 - 1 + 0 * rowid) "
                          "ELSE 1 END")
               .arg(tabelle));
}

} // namespace

class TstRangliste : public QObject {
    Q_OBJECT

private slots:
    // Group texts and keys as the file holds them, inactive entries left out, a row without result
    // code read as such.
    void laden()
    {
        TTeilnehmerFixture f(2);
        f.bewerb->disziplin[GS].durchgaenge = 2;
        const int kl = f.addKlasse(QStringLiteral("Jugend"), QVariant(), QVariant(), 7);
        AddGS(f, 1, 11, QStringLiteral("M"), 20, QStringLiteral("SC Zell"), kl);
        AddGS(f, 2, 12, QStringLiteral("W"), KeinePunkte, QStringLiteral("sc berg"));
        AddGS(f, 3, 13, QStringLiteral("M"), 30);
        AddGS(f, 4, 14, QStringLiteral("M"), 40, QStringLiteral("SC Zell"), QVariant(), false);
        AddRun(f, 1, 1, 0, 50.5);
        AddRun(f, 1, 2, QVariant(), 0);
        AddRun(f, 2, 1, 3, 0);

        TRanglisteOptions p;
        p.Gruppierung = TGruppierung::Verein;
        p.RennpunkteGruppierung = TGruppierung::Kategorie;
        TRanglisteDaten d = LoadRanglisteDaten(f.db(), QSqlDatabase(), *f.bewerb, GS, p, false);
        QCOMPARE(d.teilnehmer.size(), size_t(3));
        QCOMPARE(d.kontext.durchgaenge, 2);
        QCOMPARE(d.kontext.kategorien[QStringLiteral("W")], QStringLiteral("Damen"));
        const TPersonRang &a = d.teilnehmer[0];
        QCOMPARE(a.startnr, 11);
        QCOMPARE(a.punkte, 20.0);
        QCOMPARE(a.grp, QStringLiteral("SC Zell"));
        // Clubs in German order, case folded: "sc berg" before "SC Zell"; without club first.
        QCOMPARE(d.teilnehmer[1].gsort, 0.0);
        QCOMPARE(a.gsort, 1.0);
        QCOMPARE(d.teilnehmer[2].gsort, -1.0);
        QCOMPARE(d.teilnehmer[2].grp, QStringLiteral("(ohne Angabe)"));
        QCOMPARE(a.psort, 3.0); // category sort position of "M"
        QCOMPARE(d.teilnehmer[1].punkte, KeinePunkte);
        QCOMPARE(d.zeiten.size(), size_t(3));
        QCOMPARE(d.zeiten[1].ergcode, int(ErgKeinErgebnis));

        p.Gruppierung = TGruppierung::Klasse;
        d = LoadRanglisteDaten(f.db(), QSqlDatabase(), *f.bewerb, GS, p, false);
        QCOMPARE(d.teilnehmer[0].grp, QStringLiteral("Jugend"));
        QCOMPARE(d.teilnehmer[0].gsort, 7.0);
        QCOMPARE(d.teilnehmer[1].grp, QStringLiteral("(ohne Angabe)"));

        // Ranked: the one with a run decided in run 1 only is not ranked as a finisher.
        TScriptDialoge dialoge;
        f.exec(QStringLiteral("UPDATE tblZeit SET ergcode = 0, netto = ? WHERE teilnehmer = 1 AND durchgang = 2"),
               {Sek(51)});
        AddRun(f, 3, 1, 0, 49);
        AddRun(f, 3, 2, QVariant(), 0);
        const TRanglisteErgebnis r = BuildRangliste(Kontext(f), TRanglisteOptions(), dialoge);
        QCOMPARE(Reihenfolge(r), (QList<int>{11, 12, 13}));
        QCOMPARE(Eintrag(r, 13)->status.Gepackt(), 20);
        QCOMPARE(Eintrag(r, 12)->status.Gepackt(), 13);
    }

    // One club in four spellings, blanks around and inside, is one group with one winner, headed
    // by the spelling most of its runners carry.
    void einVereinInJederSchreibweise()
    {
        TTeilnehmerFixture f(2);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        AddGS(f, 1, 11, QStringLiteral("M"), 20, QStringLiteral("SC Musterdorf"));
        AddGS(f, 2, 12, QStringLiteral("M"), 20, QStringLiteral("sc musterdorf "));
        AddGS(f, 3, 13, QStringLiteral("M"), 20, QStringLiteral("  SC MUSTERDORF"));
        AddGS(f, 4, 14, QStringLiteral("M"), 20, QStringLiteral("SC Nord"));
        AddGS(f, 5, 15, QStringLiteral("M"), 20, QStringLiteral("SC  Musterdorf"));
        AddGS(f, 6, 16, QStringLiteral("M"), 20, QStringLiteral("SC Musterdorf"));
        AddRun(f, 1, 1, 0, 52);
        AddRun(f, 2, 1, 0, 50);
        AddRun(f, 3, 1, 0, 51);
        AddRun(f, 4, 1, 0, 49);
        AddRun(f, 5, 1, 0, 53);
        AddRun(f, 6, 1, 0, 54);

        TRanglisteOptions p;
        p.Gruppierung = TGruppierung::Verein;
        TScriptDialoge dialoge;
        const TRanglisteErgebnis r = BuildRangliste(Kontext(f), p, dialoge);
        QCOMPARE(Reihenfolge(r), (QList<int>{12, 13, 11, 15, 16, 14}));
        QStringList gruppen, raenge;
        for (const auto &e : r.liste) {
            gruppen << e->grp;
            raenge << QString::number(e->rang);
        }
        QCOMPARE(gruppen,
                 (QStringList{"SC Musterdorf", "SC Musterdorf", "SC Musterdorf", "SC Musterdorf", "SC Musterdorf",
                              "SC Nord"}));
        QCOMPARE(raenge, (QStringList{"1", "2", "3", "4", "5", "1"}));
        QCOMPARE(Eintrag(r, 15)->gsort, Eintrag(r, 11)->gsort);
    }

    // The schoolchildren's scale value from the best five women who started.
    void skalenPunkte()
    {
        TTeilnehmerFixture f(4);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        AddGS(f, 1, 1, QStringLiteral("W"), 400);
        AddGS(f, 2, 2, QStringLiteral("W"), 300);
        AddGS(f, 3, 3, QStringLiteral("W"), 500); // not started
        AddGS(f, 4, 4, QStringLiteral("W"), KeinePunkte);
        AddGS(f, 5, 5, QStringLiteral("W"), 450); // no run 1 yet
        AddGS(f, 6, 6, QStringLiteral("M"), 200);
        AddRun(f, 1, 1, 0, 50);
        AddRun(f, 2, 1, 3, 0);
        AddRun(f, 3, 1, 1, 0);
        AddRun(f, 4, 1, 0, 51);
        AddRun(f, 6, 1, 2, 0);
        const std::vector<TPunkteZeile> rows = LoadSkalenPunkte(f.db(), *f.bewerb, GS);
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[0].sex, QStringLiteral("M"));
        QCOMPARE(rows[1].punkte, 400.0);
        QCOMPARE(rows[3].punkte, 0.0); // no points
        QCOMPARE(AverageBestFivePoints(rows, QStringLiteral("W")), 140.0);
        QCOMPARE(ScaleValueFromPoints(AverageBestFivePoints(rows, QStringLiteral("W"))), 140);
    }

    // A cancelled F-value prompt ranks nothing and stores nothing; an answered one goes on with
    // the value the dialog stored.
    void fWertAbfrage()
    {
        TSettingsGuard guard;
        TTeilnehmerFixture f(1);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        for (int i = 1; i <= 3; ++i) {
            AddGS(f, i, i, QStringLiteral("M"), 10.0 * i);
            AddRun(f, i, 1, 0, 50 + i);
        }
        Settings.FWertFIS[GS] = 0;
        TScriptDialoge abbruch;
        TRanglisteErgebnis r = BuildRangliste(Kontext(f), GesamtMitRennpunkten(), abbruch);
        QVERIFY(r.abgebrochen);
        QVERIFY(r.liste.empty());
        QCOMPARE(abbruch.fwertRufe, 1);
        QCOMPARE(Gespeichert(f, 2), 12.34);

        TScriptDialoge ok;
        ok.fwertAntworten = {true};
        ok.beimFWert = [](bool verband) {
            QVERIFY(!verband);
            Settings.FWertFIS[GS] = 1000;
        };
        r = BuildRangliste(Kontext(f), GesamtMitRennpunkten(), ok);
        QVERIFY(!r.abgebrochen);
        QCOMPARE(r.fWert, 1000);
        QCOMPARE(ok.fwertRufe, 1);
        // 1000 * 52 / 51 - 1000 = 19.6078
        QCOMPARE(Gespeichert(f, 2), 19.61);

        // A list of times asks nothing and keeps no F-value.
        Settings.FWertFIS[GS] = 0;
        TScriptDialoge nie;
        r = BuildRangliste(Kontext(f), TRanglisteOptions(), nie);
        QCOMPARE(nie.fwertRufe, 0);
        QCOMPARE(r.fWert, 0);
    }

    // The run takes the F-value from the settings its command handed it, not from the program's.
    void fWertAusDemKontext()
    {
        TSettingsGuard guard;
        TTeilnehmerFixture f(1);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        for (int i = 1; i <= 3; ++i) {
            AddGS(f, i, i, QStringLiteral("M"), 10.0 * i);
            AddRun(f, i, 1, 0, 50 + i);
        }
        Settings.FWertFIS[GS] = 0;
        TSettings eigene = Settings;
        eigene.FWertFIS[GS] = 1000;
        TBefehlsKontext c = Kontext(f);
        c.settings = &eigene;
        TScriptDialoge nie;
        const TRanglisteErgebnis r = BuildRangliste(c, GesamtMitRennpunkten(), nie);
        QCOMPARE(nie.fwertRufe, 0);
        QCOMPARE(r.fWert, 1000);
        QCOMPARE(Gespeichert(f, 2), 19.61);

        c.bewerb = nullptr;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, BuildRangliste(c, GesamtMitRennpunkten(), nie));
    }

    // Only the plain overall list stores race points; a class list with race points of a part of
    // the field leaves the official ones alone.
    void nurGesamtlisteSpeichert_data()
    {
        QTest::addColumn<bool>("klassenliste");
        QTest::addColumn<double>("wert1");
        QTest::addColumn<double>("wert2");
        // In the class list 53 s would be 19.23 behind 52 s: not the race's race points.
        QTest::newRow("class list") << true << 12.34 << 12.34;
        QTest::newRow("overall list") << false << 40.0 << 60.0;
    }
    void nurGesamtlisteSpeichert()
    {
        QFETCH(bool, klassenliste);
        QFETCH(double, wert1);
        QFETCH(double, wert2);
        TSettingsGuard guard;
        TTeilnehmerFixture f(2);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        Settings.FWertRKB[GS] = 1000;
        const int kl = f.addKlasse(QStringLiteral("K"), QVariant(), QVariant(), 1);
        AddGS(f, 1, 1, QStringLiteral("M"), 10, QString(), kl);
        AddGS(f, 2, 2, QStringLiteral("M"), 10, QString(), kl);
        AddGS(f, 3, 3, QStringLiteral("M"), 10);
        AddRun(f, 1, 1, 0, 52);
        AddRun(f, 2, 1, 0, 53);
        AddRun(f, 3, 1, 0, 50);
        TRanglisteOptions p = GesamtMitRennpunkten();
        p.ModusKlassenliste = klassenliste;
        p.Gruppierung = TGruppierung::Klasse;
        p.TeillisteWert = QStringLiteral("K");
        TScriptDialoge d;
        const TRanglisteErgebnis r = BuildRangliste(Kontext(f), p, d);
        QCOMPARE(r.liste.size(), size_t(klassenliste ? 2 : 3));
        QCOMPARE(Gespeichert(f, 1), wert1);
        QCOMPARE(Gespeichert(f, 2), wert2);
    }

    // A club race by the points table of the master database: tied runners share the rank's points,
    // a rank beyond the table gets none.
    void punktetabelle()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        for (int i = 1; i <= 4; ++i) {
            AddGS(f, i, i, QStringLiteral("M"), KeinePunkte);
            AddRun(f, i, 1, 0, i == 3 ? 51 : 49 + i);
        }
        const QSqlDatabase stammdat = DM1->cxnStammdat();
        DbExec(stammdat, QStringLiteral("DELETE FROM tblPunkte"));
        for (const auto &[rang, punkte] : {std::pair{1, 100.0}, {2, 80.0}, {3, 60.0}})
            DbExec(stammdat, QStringLiteral("INSERT INTO tblPunkte (rang, punkte) VALUES (?, ?)"), {rang, punkte});
        TRanglisteOptions p = GesamtMitRennpunkten();
        p.Berechnungsschema = 1;
        TScriptDialoge d;
        const TRanglisteErgebnis r = BuildRangliste(Kontext(f), p, d);
        QCOMPARE(d.fwertRufe, 0);
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 3, 2, 4}));
        QCOMPARE(Gespeichert(f, 1), 100.0);
        QCOMPARE(Gespeichert(f, 2), 80.0);
        QCOMPARE(Gespeichert(f, 3), 80.0);
        QCOMPARE(Gespeichert(f, 4), KeinePunkte);
    }

    // A failing statement stores none of the race points.
    void speichernGanzOderGarNicht()
    {
        TSettingsGuard guard;
        TTeilnehmerFixture f(2);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        Settings.FWertRKB[GS] = 1000;
        for (int i = 1; i <= 3; ++i) {
            AddGS(f, i, i, QStringLiteral("M"), 10);
            AddRun(f, i, 1, 0, 50 + i);
        }
        f.exec(QStringLiteral("CREATE TRIGGER kein3 BEFORE UPDATE OF rpktegs ON tblTeilnehmer WHEN NEW.id = 3 "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        TScriptDialoge d;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, BuildRangliste(Kontext(f), GesamtMitRennpunkten(), d));
        QCOMPARE(Gespeichert(f, 1), 12.34);
        QCOMPARE(Gespeichert(f, 2), 12.34);
    }

    // A read that fails part of the way through ends the run with the error, not with the rows
    // read so far; only the points table counts as unreadable, as a missing one does.
    void lesefehler_data()
    {
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<QString>("lauf");
        QTest::newRow("categories") << "tblKategorie"
                                    << "laden";
        QTest::newRow("participants") << "tblTeilnehmer"
                                      << "laden";
        QTest::newRow("runs, race points not stored") << "tblZeit"
                                                      << "rangliste";
        QTest::newRow("points table") << "tblPunkte"
                                      << "tabelle";
    }
    void lesefehler()
    {
        QFETCH(QString, tabelle);
        QFETCH(QString, lauf);
        TSettingsGuard guard;
        TTeilnehmerFixture f(2);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        Settings.FWertRKB[GS] = 1000;
        for (int i = 1; i <= 4; ++i) {
            AddGS(f, i, i, QStringLiteral("M"), 10, QStringLiteral("SC %1").arg(i));
            AddRun(f, i, 1, 0, 50 + i);
        }
        const QSqlDatabase stammdat = DM1->cxnStammdat();
        for (const auto &[rang, punkte] : {std::pair{1, 100.0}, {2, 80.0}, {3, 60.0}})
            DbExec(stammdat, QStringLiteral("INSERT OR REPLACE INTO tblPunkte (rang, punkte) VALUES (?, ?)"),
                   {rang, punkte});
        LesefehlerAmEnde(tabelle == QLatin1String("tblPunkte") ? stammdat : f.db(), tabelle);

        TRanglisteOptions p;
        if (lauf == QLatin1String("tabelle")) {
            p = GesamtMitRennpunkten();
            p.Berechnungsschema = 1;
            const TRanglisteDaten d = LoadRanglisteDaten(f.db(), stammdat, *f.bewerb, GS, p, false);
            QVERIFY(d.kontext.punktetabelleFehler);
            QCOMPARE(d.teilnehmer.size(), size_t(4));
        } else if (lauf == QLatin1String("rangliste")) {
            TScriptDialoge d;
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, BuildRangliste(Kontext(f), GesamtMitRennpunkten(), d));
            QCOMPARE(Gespeichert(f, 1), 12.34);
        } else {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                     LoadRanglisteDaten(f.db(), QSqlDatabase(), *f.bewerb, GS, p, false));
        }
    }

    // A FIS men's giant slalom of 80, two runs timed by hand (start and finish time of day), with
    // list points, F-value 1010 and no maximum. Racer i runs 55.00 + 0.10 i and 56.00 + 0.15 i,
    // total 111.00 + 0.25 i. Out: 5 not finished in run 1, 40 not started in run 1, 17
    // disqualified in run 2, 66 not finished in run 2. List points 5 i + 3, none for racer 3.
    //
    // By hand: best total 111.25 (racer 1). Race points 1010 * t / 111.25 - 1010, two decimals:
    //   racer 2 111.50 -> 2.2697 -> 2.27      racer 4 112.00 -> 6.8090 -> 6.81
    //   racer 6 112.50 -> 11.3483 -> 11.35    racer 7 112.75 -> 13.6180 -> 13.62
    //   racer 16 115.00 -> 34.0449 -> 34.04   racer 80 131.00 -> 179.3034 -> 179.30
    // Top ten: 1 2 3 4 6 7 8 9 10 11. Lowest list points there: 1 (8), 2 (13), 4 (23), 6 (33),
    //   7 (38); racer 3 has none. A = 115.00; their race points 0 + 2.27 + 6.81 + 11.35 + 13.62:
    //   C = 34.05.
    // Best five starters by list points (40 did not start; 5 started): 8, 13, 23, 28, 33: B = 105.00.
    // (115.00 + 105.00 - 34.05) / 10 = 18.595 -> 18.60; adder 5.00, Z-value 1.50: 22.10.
    void fisRiesenslalom()
    {
        TSettingsGuard guard;
        TTeilnehmerFixture f(1);
        f.bewerb->disziplin[GS].durchgaenge = 2;
        Settings.FWertFIS[GS] = 1010;
        Settings.MaxPunkteFIS[GS] = 0;
        const QSqlDatabase db = f.db();
        for (int i = 1; i <= 80; ++i)
            AddGS(f, 100 + i, i, QStringLiteral("M"), i == 3 ? KeinePunkte : 5.0 * i + 3);
        const double zehnUhr = 10.0 / 24;
        for (int run = 1; run <= 2; ++run) {
            for (int i = 1; i <= 80; ++i) {
                const int id = 100 + i;
                if ((run == 1 && (i == 5 || i == 40)) || (run == 2 && (i == 17 || i == 66))) {
                    const int code = i == 40 ? 1 : (i == 17 ? 3 : 2);
                    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) "
                                          "VALUES (?,?,?,?)"),
                           {id, GS, run, code});
                    continue;
                }
                if (run == 2 && (i == 5 || i == 40))
                    continue;
                const double start = zehnUhr + run * 0.1 + Sek(40 * i);
                const double lauf = run == 1 ? 55.00 + 0.10 * i : 56.00 + 0.15 * i;
                QVERIFY(TimingStore(db, id, GS, run, start, 0, 0, start + Sek(lauf), 4));
            }
        }
        TScriptDialoge d;
        d.zuschlagAntworten = {{5.00, 1.50}};
        const TRanglisteErgebnis r = BuildRangliste(Kontext(f), GesamtMitRennpunkten(), d);

        QCOMPARE(r.liste.size(), size_t(80));
        QCOMPARE(r.Klassierte(), 76);
        QCOMPARE(r.liste[0]->startnr, 1);
        QCOMPARE(InSek(r.liste[0]->total), 111.25);
        QCOMPARE(Reihenfolge(r).mid(76), (QList<int>{40, 5, 66, 17})); // status 11, 12, 22, 23
        QCOMPARE(r.liste[15]->forcepage, 1);                           // page break after the first 15

        const QList<QPair<int, double>> erwartet = {{1, 0.00},         {2, 2.27},        {4, 6.81},    {6, 11.35},
                                                    {7, 13.62},        {16, 34.04},      {80, 179.30}, {5, KeinePunkte},
                                                    {17, KeinePunkte}, {40, KeinePunkte}};
        for (const auto &[stn, rp] : erwartet) {
            if (rp != KeinePunkte)
                QCOMPARE(Eintrag(r, stn)->rpunkte, rp);
            QCOMPARE(Gespeichert(f, 100 + stn), rp);
        }

        QCOMPARE(r.zuschlaege.size(), size_t(1));
        const TZuschlagsBerechnung &z = r.zuschlaege[0];
        QCOMPARE(z.gruppe, QStringLiteral("Herren"));
        QCOMPARE(z.sumA, 115.00);
        QCOMPARE(z.sumB, 105.00);
        QCOMPARE(z.sumC, 34.05);
        QCOMPARE(z.zuschlagRoh, 18.595);
        QCOMPARE(z.berechnet, 22.10);
        QCOMPARE(z.angewandt, 22.10);
        QCOMPARE(r.zuschlagHerren, 22.10);
        QCOMPARE(InSek(r.bestzeitHerren), 111.25);
        QCOMPARE(d.rufe.size(), size_t(2));
        QCOMPARE(d.rufe[1].feld1, 22.10);
        QList<int> fuenf;
        for (const TPersonRang *e : r.bestFive[0])
            fuenf << e->startnr;
        QCOMPARE(fuenf, (QList<int>{1, 2, 4, 5, 6}));
    }
};

QTEST_GUILESS_MAIN(TstRangliste)
#include "tst_rangliste.moc"
