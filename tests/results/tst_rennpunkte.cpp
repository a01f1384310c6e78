// Race points and penalties on hand-made rankings: the F-value formula and its rounding, the
// points table, the penalty of association and FIS races with the maximum, the fallback picks
// and the dialog's answers, and what is stored.
#include "RanglisteFixture.h"

#include "core/GlobalVars.h"

#include <QTest>

namespace {

// One entrant as both Personen and Laeufe read it, so the participant and the run of a start
// number come from the same row and cannot drift apart.
struct Zeile {
    int stn;
    // With 0 here the run carries the code alone: {6, 0, 10, 1} is an entry with code 1, no time
    // and 10 list points.
    double sek; // 0: the given code
    // The list points, not the race points. KeinePunkte stands for an entrant who has none, which
    // differs from 0.
    double punkte;
    int code = 0;
};

// Builds one participant per row, in the order of the rows, all with the same sex and psort. A
// mixed field would need two calls and a join of the results.
std::vector<TPersonRang> Personen(const std::vector<Zeile> &zeilen, const QString &sex, double psort)
{
    std::vector<TPersonRang> t;
    for (const Zeile &z : zeilen)
        t.push_back(Teilnehmer(z.stn, sex, z.punkte, psort));
    return t;
}

// Puts each row into run 1, so the total time of an entrant is that one time.
std::vector<TRangZeitZeile> Laeufe(const std::vector<Zeile> &zeilen)
{
    std::vector<TRangZeitZeile> l;
    for (const Zeile &z : zeilen)
        l.push_back(Lauf(z.stn, 1, z.code, z.sek));
    return l;
}

// The starting options of the tests here: Druckart 1 and, unless told otherwise, no grouping. The
// tests switch single fields from this base, and schreibtNurGesamtliste relies on it being a list
// that stores race points.
TRanglisteOptions MitRennpunkten(TGruppierung rg = TGruppierung::Keine)
{
    TRanglisteOptions p;
    p.Druckart = 1;
    p.RennpunkteGruppierung = rg;
    return p;
}

// Shortens the tables below. It is a number for points and has nothing to do with
// TGruppierung::Keine, the default in MitRennpunkten.
constexpr double Keine = KeinePunkte;

// An association race of women: six classified, one not started, one disqualified.
const std::vector<Zeile> Verband = {{7, 50.00, 30}, {3, 50.50, Keine}, {5, 51.00, 20}, {1, 51.50, 45},
                                    {2, 52.00, 25}, {4, 53.00, 60},    {6, 0, 10, 1},  {8, 0, 15, 3}};

// A FIS men's race of eleven, maximum 165, most without list points.
const std::vector<Zeile> Fis = {{10, 100.00, 12},    {11, 100.50, Keine}, {12, 100.80, 200},   {13, 101.20, Keine},
                                {14, 101.50, 40},    {15, 101.80, Keine}, {16, 102.20, Keine}, {17, 102.50, Keine},
                                {18, 103.00, Keine}, {19, 103.30, Keine}, {20, 104.00, 5}};

} // namespace

class TstRennpunkte : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The penalty tests compare group names such as
    // "Damen" and "Herren", which depend on the language.
    void init() { LanguageId = 1031; }

    // Each row gives the best time, a second time and the race points due at an F-value of 1000:
    // 1000 * (zeit / bestzeit - 1), rounded to two decimals.
    void fWertFormel_data()
    {
        QTest::addColumn<double>("bestzeit");
        QTest::addColumn<double>("zeit");
        QTest::addColumn<double>("rennpunkte");
        QTest::newRow("one second behind 50") << 50.00 << 51.00 << 20.00;
        // 0.625 and 3.125 exactly, 0.62499999… in doubles: the guard rounds them up.
        QTest::newRow("rounding guard 96.06") << 96.00 << 96.06 << 0.63;
        QTest::newRow("rounding guard 96.30") << 96.00 << 96.30 << 3.13;
        // 0.01 / 80 * 1000 = 0.125, a tie at the third decimal that has to go up to 0.13.
        QTest::newRow("0.125 exactly") << 80.00 << 80.01 << 0.13;
        // 1000 * (1056 / 96 - 1) = 10000, which is above the largest value allowed, so 9999.99
        // comes back.
        QTest::newRow("eleven times the best is capped") << 96.00 << 1056.00 << 9999.99;
    }
    void fWertFormel()
    {
        QFETCH(double, bestzeit);
        QFETCH(double, zeit);
        QFETCH(double, rennpunkte);
        TRangKontext k = Kontext(1);
        k.fWert = 1000;
        TScriptDialoge d;
        // Start number 1 holds the best time in all rows, so the formula shows in start number 2
        // alone.
        const TRanglisteErgebnis r = RankEntries(
            {Teilnehmer(1), Teilnehmer(2)}, {Lauf(1, 1, 0, bestzeit), Lauf(2, 1, 0, zeit)}, k, MitRennpunkten(), d);
        // QCOMPARE judges doubles by their relative difference, so against 0.0 nothing but an
        // exact zero passes.
        QCOMPARE(Eintrag(r, 1)->rpunkte, 0.0);
        QCOMPARE(Eintrag(r, 2)->rpunkte, rennpunkte);
        QVERIFY(r.rennpunkteBerechnet);
        QVERIFY(d.rufe.empty()); // two entries: no penalty
    }

    void punktetabelle()
    {
        TRangKontext k = Kontext(8);
        // Rank 4 has no row on purpose: the fourth entry shows what happens when the table ends
        // before the ranking does.
        k.punktetabelle = {{1, 100}, {2, 80}, {3, 60}};
        TRanglisteOptions p = MitRennpunkten();
        p.Berechnungsschema = 1;
        // Start numbers 2 and 3 tie at 51 seconds, and 5 has code 3 without a time.
        const std::vector<Zeile> z = {{1, 50, 0}, {2, 51, 0}, {3, 51, 0}, {4, 52, 0}, {5, 0, 0, 3}};
        TScriptDialoge d;
        TRanglisteErgebnis r = RankEntries(Personen(z, QStringLiteral("M"), 0), Laeufe(z), k, p, d);
        // Within the tie the higher start number comes first, and the entry with a code follows
        // the classified ones.
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 3, 2, 4, 5}));
        // Both tied entries get the 80 points of rank 2. The 60 points of rank 3 go to nobody,
        // because the next entry has rank 4.
        const QList<double> rp = {100, 80, 80, RangKeineTabellenpunkte};
        // What would be stored differs from what the ranking holds: RangKeineTabellenpunkte turns
        // into KeinePunkte, and so does the value of the disqualified fifth entry.
        const QList<double> gespeichert = {100, 80, 80, Keine, Keine};
        // The second entry of a tie carries rank 0, yet its points are those of the shared rank 2.
        // Code that looks points up by this field alone would miss it.
        const QList<int> rang = {1, 2, 0, 4};
        for (int i = 0; i < 5; ++i) {
            if (i < 4) {
                QCOMPARE(r.liste[size_t(i)]->rpunkte, rp[i]);
                QCOMPARE(r.liste[size_t(i)]->rang, rang[i]);
            }
            QCOMPARE(RennpunkteWert(*r.liste[size_t(i)], false), gespeichert[i]);
        }
        QVERIFY(r.zuschlaege.empty());

        // An unreadable table gives no points to anyone.
        k.punktetabelleFehler = true;
        // The three table rows are still in place, so the flag by itself has to block them, even
        // for the winner, who had 100 before.
        r = RankEntries(Personen(z, QStringLiteral("M"), 0), Laeufe(z), k, p, d);
        QCOMPARE(Eintrag(r, 1)->rpunkte, RangKeineTabellenpunkte);
    }

    // (A + B - C) / 10 with A the five picked top-ten list points, B the five best starters'.
    void zuschlagVerband_data()
    {
        QTest::addColumn<double>("antwort"); // the applied penalty the dialog is left with; -1 unchanged
        QTest::addColumn<double>("angewandt");
        QTest::newRow("confirmed") << -1.0 << 16.50;
        QTest::newRow("changed") << 15.0 << 15.0;
    }
    void zuschlagVerband()
    {
        QFETCH(double, antwort);
        QFETCH(double, angewandt);
        TRangKontext k = Kontext(2);
        k.fWert = 1000;
        TScriptDialoge d;
        // The pair holds the calculated and the applied penalty. Without an answer in the list,
        // the scripted dialog keeps the values it was shown.
        if (antwort >= 0)
            d.zuschlagAntworten = {{16.50, antwort}};
        const TRanglisteErgebnis r = RankEntries(Personen(Verband, QStringLiteral("W"), 1), Laeufe(Verband), k,
                                                 MitRennpunkten(TGruppierung::Kategorie), d);
        // With the best time at 50.00, half a second is worth 1000 * 0.5 / 50 = 10 points, and
        // 53.00 gives 60. The two entries with codes come after these six and are not compared.
        const QList<double> rp = {0, 10, 20, 30, 40, 60};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(r.liste[size_t(i)]->rpunkte, rp[i]);
        // Grouping by category gives one calculation per category present, and the entrants are
        // all women.
        QCOMPARE(r.zuschlaege.size(), size_t(1));
        const TZuschlagsBerechnung &z = r.zuschlaege[0];
        QCOMPARE(z.gruppe, QStringLiteral("Damen"));
        // Picks 20, 25, 30, 45, 60: A = 180; C = 20 + 40 + 0 + 30 + 60 = 150.
        // Starters by list points, the disqualified one included, the non-starter not:
        // 15, 20, 25, 30, 45: B = 135. (180 + 135 - 150) / 10 = 16.5.
        QCOMPARE(z.sumA, 180.0);
        QCOMPARE(z.sumB, 135.0);
        QCOMPARE(z.sumC, 150.0);
        QCOMPARE(z.zuschlagRoh, 16.5);
        QCOMPARE(z.berechnet, 16.5);
        // A changed answer moves the applied value alone. The calculated 16.5 above stays, so both
        // can be told apart later.
        QCOMPARE(z.angewandt, angewandt);
        QCOMPARE(r.zuschlagDamen, angewandt);
        QCOMPARE(r.zuschlagHerren, 0.0);
        QVERIFY(r.zuschlagBerechnet);
        // An association race asks once, while the FIS race in zuschlagFis asks twice.
        QCOMPARE(d.rufe.size(), size_t(1));
        QCOMPARE(d.rufe[0].feld1, 16.5);
        QCOMPARE(d.rufe[0].durchlauf, false);
        // Only classified entries can be in the top ten, so six remain of the eight.
        QCOMPARE(r.topTen[0].size(), size_t(6));
        QList<int> best5;
        for (const TPersonRang *e : r.bestFive[0])
            best5 << e->startnr;
        // Ordered by list points: 15, 20, 25, 30, 45. Start number 6 has the lowest value of all,
        // 10, but did not start.
        QCOMPARE(best5, (QList<int>{8, 5, 2, 7, 1}));
        // -1 marks an entry that was not picked. Start number 3 came second but has no list
        // points, and five others had some, so no fallback was needed.
        QCOMPARE(Eintrag(r, 3)->zListenpunkte, -1.0);
    }

    // The maximum caps what the picks and starters count; with fewer than five list points
    // the last top-ten entries fill the picks at the maximum.
    void zuschlagFis_data()
    {
        QTest::addColumn<double>("adder");
        QTest::addColumn<double>("zwert");
        QTest::addColumn<double>("berechnet");
        // The applied penalty is the raw one plus the adder minus the Z-value: 84.8 + 0 - 20 =
        // 64.8, and in the next row 84.8 + 5 - 2 = 87.8.
        QTest::newRow("Z-value 20") << 0.0 << 20.0 << 64.80;
        QTest::newRow("adder 5, Z-value 2") << 5.0 << 2.0 << 87.80;
        QTest::newRow("neither") << 0.0 << 0.0 << 84.80;
    }
    void zuschlagFis()
    {
        QFETCH(double, adder);
        QFETCH(double, zwert);
        QFETCH(double, berechnet);
        TRangKontext k = Kontext(1);
        k.fWert = 1000;
        k.maxPunkte = 165;
        TScriptDialoge d;
        // One answer for two dialogs: the first takes the adder and the Z-value, the second finds
        // no answer and keeps what it shows.
        d.zuschlagAntworten = {{adder, zwert}};
        const TRanglisteErgebnis r =
            RankEntries(Personen(Fis, QStringLiteral("M"), 1), Laeufe(Fis), k, MitRennpunkten(), d);
        QCOMPARE(r.zuschlaege.size(), size_t(1));
        const TZuschlagsBerechnung &z = r.zuschlaege[0];
        // Picks 12 (10), 40 (14), 200 -> 165 (12), then the fallbacks 19 and 18 at 165:
        // A = 547. Their race points 0 + 15 + 8 + 33 + 30: C = 86.
        // Starters 5, 12, 40, 165 (200), 165 (none): B = 387. (547 + 387 - 86) / 10 = 84.8.
        QCOMPARE(z.sumA, 547.0);
        QCOMPARE(z.sumB, 387.0);
        QCOMPARE(z.sumC, 86.0);
        // The raw value leaves out adder and Z-value, so it is the same in the three rows.
        QCOMPARE(z.zuschlagRoh, 84.8);
        QCOMPARE(z.katadder, adder);
        QCOMPARE(z.zvalue, zwert);
        QCOMPARE(z.berechnet, berechnet);
        QCOMPARE(z.angewandt, berechnet);
        QCOMPARE(z.gruppe, QStringLiteral("Herren"));
        QCOMPARE(r.zuschlagHerren, berechnet);
        // The first dialog asks for adder and Z-value, the second shows the penalty worked out
        // from them. durchlauf tells the two apart.
        QCOMPARE(d.rufe.size(), size_t(2));
        QCOMPARE(d.rufe[0].feld1, 0.0);
        QCOMPARE(d.rufe[0].durchlauf, false);
        QCOMPARE(d.rufe[1].feld1, berechnet);
        QCOMPARE(d.rufe[1].durchlauf, true);
        QCOMPARE(d.rufe[1].hinweis, QString());
        // Eleven are classified and the tenth has no tie, so start number 20 stays out, although
        // its 5 list points make it the best of the starters.
        QCOMPARE(r.topTen[0].size(), size_t(10));
        QCOMPARE(Eintrag(r, 12)->zListenpunkte, 165.0);
        QCOMPARE(Eintrag(r, 19)->zListenpunkte, 165.0);
        // No list points and not among the last entries taken as fallback, hence not picked.
        QCOMPARE(Eintrag(r, 17)->zListenpunkte, -1.0);
        QCOMPARE(Eintrag(r, 20)->zListenpunkte, -1.0); // eleventh: not in the top ten
    }

    // Without a maximum the fallback picks and a starter without list points would count at
    // 9999.99 (a penalty of over 2000): nothing is calculated, the dialog says why, and only a
    // penalty typed there counts.
    void zuschlagOhneMaximum_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<double>("antwort"); // -1: the dialog left as shown
        QTest::addColumn<double>("angewandt");
        QTest::newRow("FIS") << 1 << -1.0 << 0.0;
        QTest::newRow("association") << 2 << -1.0 << 0.0;
        QTest::newRow("penalty typed by hand") << 2 << 20.0 << 20.0;
    }
    void zuschlagOhneMaximum()
    {
        QFETCH(int, typ);
        QFETCH(double, antwort);
        QFETCH(double, angewandt);
        TRangKontext k = Kontext(typ);
        k.fWert = 1000;
        // KeinePunkte as the maximum means that there is none.
        k.maxPunkte = KeinePunkte;
        TScriptDialoge d;
        if (antwort >= 0)
            d.zuschlagAntworten = {{0, antwort}};
        const TRanglisteErgebnis r = RankEntries(Personen(Fis, QStringLiteral("M"), 1), Laeufe(Fis), k,
                                                 MitRennpunkten(TGruppierung::Kategorie), d);
        QCOMPARE(r.zuschlaege.size(), size_t(1));
        const TZuschlagsBerechnung &z = r.zuschlaege[0];
        // The fallback picks 19 and 18 and the fifth starter 11 have no list points.
        QCOMPARE(z.ohneListenpunkte, 3);
        // The sums could be formed from the other entries, but three values without list points
        // are enough to leave the result at 0.
        QCOMPARE(z.berechnet, 0.0);
        QCOMPARE(z.zuschlagRoh, 0.0);
        QCOMPARE(z.angewandt, angewandt);
        QCOMPARE(r.zuschlagHerren, angewandt);
        // Even the FIS race asks just once here, since adder and Z-value have nothing to be
        // applied to.
        QCOMPARE(d.rufe.size(), size_t(1));
        QCOMPARE(d.rufe[0].feld1, 0.0);
        // The FIS race goes straight to the dialog that comes second in zuschlagFis. The
        // association race has a single dialog, with durchlauf false.
        QCOMPARE(d.rufe[0].durchlauf, typ <= 1);
        QCOMPARE(d.rufe[0].hinweis, ZuschlagOhneMaximumHinweis(3));
        // The race points are not touched.
        QCOMPARE(Eintrag(r, 11)->rpunkte, 5.0);
    }

    // The cases start from the race that gets a penalty in zuschlagFis. Each takes away one
    // condition, and no dialog may open.
    void keinZuschlag_data()
    {
        QTest::addColumn<int>("faelle");
        QTest::newRow("only two list points in the top ten") << 0;
        QTest::newRow("group of four") << 1;
        QTest::newRow("association race grouped by class") << 2;
        QTest::newRow("without race points") << 3;
        QTest::newRow("competition without points") << 4;
    }
    void keinZuschlag()
    {
        QFETCH(int, faelle);
        std::vector<Zeile> z = Fis;
        TRangKontext k = Kontext(1);
        k.fWert = 1000;
        k.maxPunkte = 165;
        TRanglisteOptions p = MitRennpunkten();
        switch (faelle) {
        case 0:
            z[2].punkte = Keine; // left: 10 and 14, and the eleventh outside the top ten
            break;
        // Leaves start numbers 10 to 13, of whom 10 and 12 have list points.
        case 1: z.resize(4); break;
        case 2:
            k.typ = 2;
            // Compare zuschlagVerband, where the same kind of race is grouped by category and does
            // get a penalty.
            p.RennpunkteGruppierung = TGruppierung::Klasse;
            break;
        case 3: p.OhneRennpunkte = true; break;
        case 4: k.punktewertung = false; break;
        }
        TScriptDialoge d;
        const TRanglisteErgebnis r = RankEntries(Personen(z, QStringLiteral("M"), 1), Laeufe(z), k, p, d);
        QVERIFY(r.zuschlaege.empty());
        QVERIFY(r.topTen.empty() && r.bestFive.empty());
        QVERIFY(!r.zuschlagBerechnet);
        QVERIFY(d.rufe.empty());
        // Race points do not hang on the penalty: 1000 * 0.5 / 100 = 5. This holds with
        // OhneRennpunkte too, as long as an F-value is set.
        QCOMPARE(Eintrag(r, 11)->rpunkte, 5.0);
    }

    // Top ten with the entries tied with the tenth.
    void zehnterGleich()
    {
        std::vector<Zeile> z;
        // Times run from 51 to 60 for the first ten, and 11 and 12 also have 60. Three entries
        // share the tenth place, so the list grows to twelve.
        for (int i = 1; i <= 12; ++i)
            z.push_back({i, i <= 10 ? 50.0 + i : 60.0, 10.0 * i});
        TRangKontext k = Kontext(1);
        k.fWert = 1000;
        TScriptDialoge d;
        const TRanglisteErgebnis r =
            RankEntries(Personen(z, QStringLiteral("M"), 1), Laeufe(z), k, MitRennpunkten(), d);
        QCOMPARE(r.topTen.size(), size_t(1));
        QCOMPARE(r.topTen[0].size(), size_t(12));
    }

    // With no F-value set and no prompt (team and variant passes), no race points are made up.
    void ohneFWert()
    {
        // fWert is left untouched, unlike in the tests above.
        TRangKontext k = Kontext(1);
        TRanglisteOptions p = MitRennpunkten();
        p.OhneRennpunkte = true;
        TScriptDialoge d;
        const TRanglisteErgebnis r = RankEntries(Personen(Fis, QStringLiteral("M"), 1), Laeufe(Fis), k, p, d);
        QVERIFY(!r.rennpunkteBerechnet);
        // The winner shows it best: with an F-value this would be 0, which reads as a real result.
        QCOMPARE(Eintrag(r, 10)->rpunkte, RangKeineTabellenpunkte);
        QCOMPARE(RennpunkteWert(*Eintrag(r, 10), false), Keine);
        QVERIFY(r.zuschlaege.empty());
    }

    void gespeicherterWert_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("rpunkte");
        QTest::addColumn<bool>("schueler");
        QTest::addColumn<double>("wert");
        QTest::newRow("classified") << 0 << 12.34 << false << 12.34;
        QTest::newRow("winner") << 0 << 0.0 << false << 0.0;
        // The status number is unpacked with TRangStatus::AusGepackt. The entry still holds 12.34,
        // so the status alone keeps the points from being stored.
        QTest::newRow("unclassified") << 23 << 12.34 << false << Keine;
        QTest::newRow("no table row") << 0 << 10000.0 << false << Keine;
        // The same 0 counts as a result for the winner above and as no points for a schoolchild.
        QTest::newRow("schoolchild without points") << 0 << 0.0 << true << Keine;
        QTest::newRow("negative") << 0 << -3.0 << false << 0.0;
    }
    void gespeicherterWert()
    {
        QFETCH(int, status);
        QFETCH(double, rpunkte);
        QFETCH(bool, schueler);
        QFETCH(double, wert);
        TPersonRang e;
        e.status = TRangStatus::AusGepackt(status);
        e.rpunkte = rpunkte;
        QCOMPARE(RennpunkteWert(e, schueler), wert);
    }

    // Row 0 is the one list that stores race points. The others differ from it in a single option,
    // so each option has to be enough to stop the storing.
    void schreibtNurGesamtliste_data()
    {
        QTest::addColumn<int>("fall");
        QTest::addColumn<bool>("schreibt");
        QTest::newRow("overall list with race points") << 0 << true;
        QTest::newRow("times") << 1 << false;
        QTest::newRow("list of run 1") << 2 << false;
        QTest::newRow("class list") << 3 << false;
        QTest::newRow("partial list") << 4 << false;
        QTest::newRow("birth-year list") << 5 << false;
        QTest::newRow("team ranking") << 6 << false;
        QTest::newRow("combination") << 7 << false;
        QTest::newRow("overview") << 8 << false;
    }
    void schreibtNurGesamtliste()
    {
        QFETCH(int, fall);
        QFETCH(bool, schreibt);
        TRanglisteOptions p = MitRennpunkten();
        // Case 1 alone prints times instead of race points. All other cases keep Druckart 1.
        p.Druckart = fall == 1 ? 0 : 1;
        p.Durchgang = fall == 2 ? 1 : 0;
        p.ModusKlassenliste = fall == 3;
        p.ModusTeilliste = fall == 4;
        p.ModusJahrgangsliste = fall == 5;
        p.ModusMannschaftswertung = fall == 6;
        p.ModusKombination = fall == 7;
        p.ModusUebersicht = fall == 8;
        QCOMPARE(SchreibtRennpunkte(p), schreibt);
    }
};

// No QApplication is created: the dialogs are answered by TScriptDialoge, so no widget is needed.
QTEST_GUILESS_MAIN(TstRennpunkte)
#include "tst_rennpunkte.moc"
