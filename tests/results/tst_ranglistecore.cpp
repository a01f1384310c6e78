// The ranking core on hand-made rows: totals and status by competition type, order and ties,
// blocks of the unclassified, calculation modes, the schoolchildren variant, page breaks, and the
// hand-over of a ranking.
#include "RanglisteFixture.h"

#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"

#include <QTest>

namespace {

struct LaufSpec {
    int code; // -2 no row, -1 a row without a result code
    double sek;
};

// The participants come by value and are moved into the core, so a caller such as zweiLaeufe can
// rank the same vector several times with different options. The dialogs are fresh on each call
// and hold no scripted answers, so no answer carries over from one ranking to the next.
TRanglisteErgebnis Rank(std::vector<TPersonRang> t, const std::vector<TRangZeitZeile> &z, const TRangKontext &k,
                        const TRanglisteOptions &p = {})
{
    TScriptDialoge d;
    return RankEntries(std::move(t), z, k, p, d);
}

} // namespace

class TstRanglisteCore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. LanguageId is a global
    // that schuelerSkalenwerte changes, so without the reset later tests would run under the
    // Austrian setting.
    void init() { LanguageId = 1031; }

    // A packed status reads as run times ten plus result code: 23 is code 3 in run 2, 12 is code 2
    // in run 1. A code part of 0 with a run, as in 20, marks a run that is missing, and 0 alone
    // means classified.
    void totalUndStatus_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("disziplin");
        QTest::addColumn<int>("durchgaenge");
        QTest::addColumn<int>("durchgang");
        QTest::addColumn<QList<int>>("codes"); // per run; -2 no row, -1 NULL code
        QTest::addColumn<QList<double>>("zeiten");
        QTest::addColumn<int>("status");   // -1: not listed
        QTest::addColumn<double>("total"); // seconds; 0 none

        using L = QList<int>;
        using D = QList<double>;
        QTest::newRow("sum of two runs") << 2 << 2 << 2 << 0 << L{0, 0} << D{45.12, 46.00} << 0 << 91.12;
        // The valid 45.12 of run 1 does not survive as a total: once a run needed for the sum has
        // failed, the entry has no total.
        QTest::newRow("run 2 disqualified") << 2 << 2 << 2 << 0 << L{0, 3} << D{45.12, 0} << 23 << 0.0;
        QTest::newRow("first failure fixes the status") << 2 << 2 << 2 << 0 << L{2, 3} << D{0, 0} << 12 << 0.0;
        // Only the 29.80 of run 3 counts here. The sum would be 89.30 and the best run 29.50, so
        // the three times tell the possible rules apart.
        QTest::newRow("knock-out: last run alone")
            << 2 << 4 << 3 << 0 << L{0, 0, 0} << D{30.00, 29.50, 29.80} << 0 << 29.80;
        // The failure in run 2 settles the status as 24. The absent row of run 3 must not turn it
        // into a missing run.
        QTest::newRow("knock-out: not qualified in run 2")
            << 2 << 4 << 3 << 0 << L{0, 4, -2} << D{30, 0, 0} << 24 << 0.0;
        QTest::newRow("best run of two") << 6 << 2 << 2 << 0 << L{0, 0} << D{50.10, 49.80} << 0 << 49.80;
        // Codes 1 and 3 give the bare status 3. With the best of several runs counting, the
        // failure belongs to no single run, so the run part stays 0.
        QTest::newRow("best run: highest failure, no run") << 6 << 2 << 2 << 0 << L{1, 3} << D{0, 0} << 3 << 0.0;
        QTest::newRow("best run: one valid run classifies") << 7 << 2 << 2 << 0 << L{2, 0} << D{0, 47.00} << 0 << 47.00;
        QTest::newRow("list of run 2") << 2 << 2 << 2 << 2 << L{0, 0} << D{45.00, 46.10} << 0 << 46.10;
        // A list of one run holds only entries with a row for that run. The valid time in run 1
        // does not bring the entry onto the list of run 2.
        QTest::newRow("list of run 2 without its row") << 2 << 2 << 2 << 2 << L{0, -2} << D{45.00, 0} << -1 << 0.0;
        QTest::newRow("list of run 1, failed") << 2 << 2 << 2 << 1 << L{3, -2} << D{0, 0} << 13 << 0.0;
        // A row with no result code is no valid run of time 0: it is missing, so the entry
        // does not rank a single run among complete ones.
        QTest::newRow("row without result code") << 2 << 2 << 2 << 0 << L{0, -1} << D{45.00, 0} << 20 << 0.0;
        // Runs 1 and 3 would add up to 81 s, but the gap at run 2 stops the sum, and the status 20
        // names the run that is missing.
        QTest::newRow("run missing in the middle") << 2 << 3 << 3 << 0 << L{0, -2, 0} << D{40, 0, 41} << 20 << 0.0;
        QTest::newRow("no row at all") << 2 << 2 << 2 << 0 << L{-2, -2} << D{0, 0} << -1 << 0.0;
        // A lone row without a result code counts like no row at all, so the entry is left off the
        // list instead of appearing with status 10.
        QTest::newRow("only NULL rows") << 2 << 2 << 1 << 0 << L{-1} << D{0} << -1 << 0.0;
    }
    void totalUndStatus()
    {
        QFETCH(int, typ);
        QFETCH(int, disziplin);
        QFETCH(int, durchgaenge);
        QFETCH(int, durchgang);
        QFETCH(QList<int>, codes);
        QFETCH(QList<double>, zeiten);
        QFETCH(int, status);
        QFETCH(double, total);

        std::vector<TRangZeitZeile> z;
        // The list index gives the run number, counted from 1. Code -2 adds no row at all, while
        // -1 adds a row marked ErgKeinErgebnis, so the core meets both forms of a missing run.
        for (int r = 0; r < codes.size(); ++r) {
            if (codes[r] != -2)
                z.push_back(Lauf(1, r + 1, codes[r] == -1 ? ErgKeinErgebnis : codes[r], zeiten[r]));
        }
        // Best-run lists read their rows newest first; the result must not depend on it.
        if (typ == 6 || typ == 7)
            std::reverse(z.begin(), z.end());
        TRanglisteOptions p;
        p.Durchgang = durchgang;
        const TRanglisteErgebnis r = Rank({Teilnehmer(1)}, z, Kontext(typ, durchgaenge, disziplin), p);
        // A status of -1 in the table means the entry must be absent. The return is needed because
        // there is then no liste[0] for the checks below to read.
        if (status == -1) {
            QCOMPARE(r.liste.size(), size_t(0));
            return;
        }
        QCOMPARE(r.liste.size(), size_t(1));
        QCOMPARE(r.liste[0]->status.Gepackt(), status);
        // A 0 in the table stands for no total. The core marks that with a huge value, not with 0,
        // so an entry without a total cannot look like the fastest. Real totals are compared with
        // a tolerance because they pass through a conversion from seconds and back.
        if (total == 0)
            QVERIFY(r.liste[0]->total >= 1e99);
        else
            QVERIFY(std::fabs(InSek(r.liste[0]->total) - total) < 1e-6);
    }

    // Two runs of a general race: ties, the unclassified in status order, gaps, KeineNAS.
    void zweiLaeufe()
    {
        // Starters 1 and 2 both total 91.12 (45.12 + 46.00 and 44.90 + 46.22), starter 6 totals
        // 91.50. The others end with status 11 (starter 4), 12 (5), 21 (7) and 23 (3), which is
        // the order they must follow in.
        const std::vector<TRangZeitZeile> z = {
            Lauf(1, 1, 0, 45.12), Lauf(1, 2, 0, 46.00), Lauf(2, 1, 0, 44.90),
            Lauf(2, 2, 0, 46.22), Lauf(3, 1, 0, 45.12), Lauf(3, 2, 3, 0, QStringLiteral("Tor 12")),
            Lauf(4, 1, 1),        Lauf(5, 1, 2),        Lauf(6, 1, 0, 45.50),
            Lauf(6, 2, 0, 46.00), Lauf(7, 1, 0, 44.00), Lauf(7, 2, 1)};
        std::vector<TPersonRang> t;
        for (int i = 1; i <= 7; ++i)
            t.push_back(Teilnehmer(i));
        TRanglisteErgebnis r = Rank(t, z, Kontext(2, 2));
        QCOMPARE(Reihenfolge(r), (QList<int>{2, 1, 6, 4, 5, 7, 3}));
        QCOMPARE(r.Klassierte(), 3);
        QCOMPARE(Eintrag(r, 2)->rang, 1);
        // Of tied entries only the first in the list carries the rank; the others hold rank 0. The
        // position still counts on, so starter 1 has rank 0 but position 2, and the next one gets
        // rank 3, not 2.
        QCOMPARE(Eintrag(r, 1)->rang, 0);
        QCOMPARE(Eintrag(r, 6)->rang, 3);
        QCOMPARE(Eintrag(r, 1)->position, 2);
        // 91.50 - 91.12 = 0.38, measured against the best total.
        QVERIFY(std::fabs(InSek(Eintrag(r, 6)->rueckstand) - 0.38) < 1e-6);
        QCOMPARE(Eintrag(r, 3)->lauf[1].disqualtext, QStringLiteral("Tor 12"));
        QCOMPARE(Eintrag(r, 3)->status.Gepackt(), 23);

        TRanglisteOptions p;
        p.KeineNAS = true;
        r = Rank(t, z, Kontext(2, 2), p);
        // KeineNAS drops code 1 in whatever run it occurs: starter 4 goes with status 11 and
        // starter 7 with 21, although 7 has a valid first run. Failures with other codes stay.
        QCOMPARE(Reihenfolge(r), (QList<int>{2, 1, 6, 5, 3}));
    }

    // Ties at the first place, in the middle and at the last classified place.
    void gleichstaende_data()
    {
        QTest::addColumn<QList<double>>("zeiten"); // by start number 1..n
        QTest::addColumn<QList<int>>("reihenfolge");
        QTest::addColumn<QList<int>>("raenge"); // in list order
        QTest::newRow("tie for first") << QList<double>{50, 50, 51} << QList<int>{2, 1, 3} << QList<int>{1, 0, 3};
        QTest::newRow("three tied in the middle")
            << QList<double>{49, 50, 50, 50, 52} << QList<int>{1, 4, 3, 2, 5} << QList<int>{1, 2, 0, 0, 5};
        QTest::newRow("tie for last") << QList<double>{49, 50, 50} << QList<int>{1, 3, 2} << QList<int>{1, 2, 0};
        QTest::newRow("a hundredth apart") << QList<double>{50.01, 50.00} << QList<int>{2, 1} << QList<int>{1, 2};
    }
    void gleichstaende()
    {
        QFETCH(QList<double>, zeiten);
        QFETCH(QList<int>, reihenfolge);
        QFETCH(QList<int>, raenge);
        std::vector<TPersonRang> t;
        std::vector<TRangZeitZeile> z;
        for (int i = 0; i < zeiten.size(); ++i) {
            t.push_back(Teilnehmer(i + 1));
            z.push_back(Lauf(i + 1, 1, 0, zeiten[i]));
        }
        const TRanglisteErgebnis r = Rank(t, z, Kontext(2));
        QCOMPARE(Reihenfolge(r), reihenfolge);
        QList<int> rs;
        for (const auto &e : r.liste)
            rs << e->rang;
        QCOMPARE(rs, raenge);
    }

    // Groups rank on their own; the unclassified follow all groups.
    void gruppen()
    {
        std::vector<TPersonRang> t = {Teilnehmer(1, QStringLiteral("M"), KeinePunkte, 0, 2),
                                      Teilnehmer(2, QStringLiteral("W"), KeinePunkte, 0, 1),
                                      Teilnehmer(3, QStringLiteral("M"), KeinePunkte, 0, 2),
                                      Teilnehmer(4, QStringLiteral("W"), KeinePunkte, 0, 1)};
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 40), Lauf(2, 1, 0, 45), Lauf(3, 1, 3), Lauf(4, 1, 0, 44)};
        const TRanglisteErgebnis r = Rank(t, z, Kontext(2));
        // Starter 1 has the fastest time of all, 40 s, yet follows both women because the group
        // sorts before the time. Starter 3 failed and comes after every group.
        QCOMPARE(Reihenfolge(r), (QList<int>{4, 2, 1, 3}));
        QCOMPARE(Eintrag(r, 4)->rang, 1);
        QCOMPARE(Eintrag(r, 1)->rang, 1);
        // The gap is counted from the best of the entry's own group, so the winner of the second
        // group has none.
        QCOMPARE(Eintrag(r, 1)->rueckstand, 0.0);
        QCOMPARE(InSek(r.bestzeitDamen), 44.0);
        QCOMPARE(InSek(r.bestzeitHerren), 40.0);
    }

    // Mode 1 ranks by the distance from the average time, mode 2 by how evenly the runs were
    // timed. In both, total holds the computed figure and no longer the run time.
    void berechnungsmodus()
    {
        std::vector<TPersonRang> t = {Teilnehmer(8), Teilnehmer(9)};
        TRanglisteOptions p;
        p.Berechnungsmodus = 1;
        TRanglisteErgebnis r = Rank(t, {Lauf(8, 1, 0, 50.00), Lauf(9, 1, 0, 52.00)}, Kontext(2), p);
        QCOMPARE(Reihenfolge(r), (QList<int>{9, 8}));
        // The average of 50 and 52 is 51, so both entries are 1 s off and tie. The sign tells on
        // which side they lie, teamtotal carries the average itself, and the tie puts the higher
        // start number first with the rank.
        QVERIFY(std::fabs(InSek(Eintrag(r, 8)->total) - 1.0) < 1e-6);
        QCOMPARE(Eintrag(r, 8)->vorzeichen, QStringLiteral("-"));
        QCOMPARE(Eintrag(r, 9)->vorzeichen, QStringLiteral("+"));
        QCOMPARE(Eintrag(r, 9)->rang, 1);
        QCOMPARE(Eintrag(r, 8)->rang, 0);
        QVERIFY(std::fabs(InSek(Eintrag(r, 8)->teamtotal) - 51.0) < 1e-6);
        QCOMPARE(InSek(r.bestzeitHerren), 50.0); // the run time, not the deviation

        // Consistency: the sum of the differences between runs.
        p.Berechnungsmodus = 2;
        r = Rank(t,
                 {Lauf(8, 1, 0, 50), Lauf(8, 2, 0, 51), Lauf(8, 3, 0, 50.5), Lauf(9, 1, 0, 60), Lauf(9, 2, 0, 60.2),
                  Lauf(9, 3, 0, 60.2)},
                 Kontext(2, 3), p);
        QCOMPARE(Reihenfolge(r), (QList<int>{9, 8}));
        // Differences are summed without sign: |51 - 50| + |50.5 - 51| = 1.5 for starter 8, and
        // 0.2 + 0 = 0.2 for starter 9. The slower but steadier starter 9 therefore wins.
        QVERIFY(std::fabs(InSek(Eintrag(r, 8)->total) - 1.5) < 1e-6);
        QVERIFY(std::fabs(InSek(Eintrag(r, 9)->total) - 0.2) < 1e-6);
    }

    // The team ranking: the counting members' times make the team total, teams in its order, the
    // rank on the team's first row only.
    void mannschaft()
    {
        std::vector<TPersonRang> t;
        // Starters 1 to 3 form team A with the sort value 2, starters 4 to 6 team B with 1. The
        // sort values run against the expected result, so A can only come first by its team total.
        for (int i = 1; i <= 6; ++i)
            t.push_back(Teilnehmer(i, QStringLiteral("M"), KeinePunkte, 0, i <= 3 ? 2 : 1));
        for (TPersonRang &e : t)
            e.grp = e.gsort == 2 ? QStringLiteral("A") : QStringLiteral("B");
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 50), Lauf(2, 1, 0, 52),   Lauf(3, 1, 0, 60),
                                               Lauf(4, 1, 0, 51), Lauf(5, 1, 0, 51.5), Lauf(6, 1, 3)};
        TRanglisteOptions p;
        p.ModusMannschaftswertung = true;
        // Starter 3 is on team A but does not count, so his 60 s must stay out of the team total.
        p.IsGewertet = [](const TPersonRang &e) { return e.startnr != 3; };
        p.IsMannschaftChecked = [](const TPersonRang &) { return true; };
        p.AlleAusgeben = true;
        TRanglisteErgebnis r = Rank(t, z, Kontext(2), p);
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 2, 3, 4, 5}));
        // A totals 50 + 52 = 102 and B 51 + 51.5 = 102.5. Every listed row carries its team's
        // total, including that of starter 3, who added nothing to it. The disqualified starter 6
        // is not listed, even with AlleAusgeben set.
        QVERIFY(std::fabs(InSek(Eintrag(r, 3)->teamtotal) - 102.0) < 1e-6);
        QVERIFY(std::fabs(InSek(Eintrag(r, 5)->teamtotal) - 102.5) < 1e-6);
        QList<int> rang;
        for (const auto &e : r.liste)
            rang << e->rang;
        QCOMPARE(rang, (QList<int>{1, 0, 0, 2, 0}));

        // Without "alle ausdrucken" the member who does not count is left out.
        p.AlleAusgeben = false;
        r = Rank(t, z, Kontext(2), p);
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 2, 4, 5}));
    }

    // Which entries a variant list keeps.
    void filter_data()
    {
        QTest::addColumn<int>("fall");
        QTest::addColumn<QList<int>>("reihenfolge");
        QTest::newRow("class list of one class") << 0 << QList<int>{1, 3};
        QTest::newRow("class list of all") << 1 << QList<int>{1, 2, 3, 4};
        QTest::newRow("partial list") << 2 << QList<int>{2, 4};
        QTest::newRow("birth years 2010 to 2011") << 3 << QList<int>{2, 3};
        QTest::newRow("combination: classified only") << 4 << QList<int>{1, 2, 3};
        QTest::newRow("overview keeps those without a run") << 5 << QList<int>{1, 2, 3, 4, 5};
    }
    void filter()
    {
        QFETCH(int, fall);
        QFETCH(QList<int>, reihenfolge);
        std::vector<TPersonRang> t;
        // Odd numbers are in U12 and even ones in U14, and the birth years run from 2009 to 2013.
        // The years 2010 and 2011 thus belong to numbers 2 and 3.
        for (int i = 1; i <= 5; ++i) {
            t.push_back(Teilnehmer(i));
            t.back().grp = i % 2 ? QStringLiteral("U12") : QStringLiteral("U14");
            t.back().jahrgang = 2008 + i;
            t.back().rpunkte = 7.5;
        }
        // Starter 4 has a failed run and starter 5 no run at all. This separates the combination,
        // which drops 4, from the overview, which keeps even 5.
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 40), Lauf(2, 1, 0, 41), Lauf(3, 1, 0, 42), Lauf(4, 1, 2)};
        TRanglisteOptions p;
        p.ModusKlassenliste = fall <= 1;
        // The text "(alle)" lifts the restriction to one group, so the class list then holds both
        // U12 and U14.
        p.TeillisteWert = fall == 0 ? QStringLiteral("U12") : QStringLiteral("(alle)");
        p.ModusTeilliste = fall == 2;
        // The callback and the birth years are set in every case, while only the mode flags
        // change. An option must have no effect when its mode is off: the class list of all still
        // holds the odd numbers.
        p.ContainsTeilnehmer = [](int id) { return id % 2 == 0; };
        p.ModusJahrgangsliste = fall == 3;
        p.VonJahrgang = 2010;
        p.BisJahrgang = 2011;
        p.ModusKombination = fall == 4;
        p.ModusUebersicht = fall == 5;
        const TRanglisteErgebnis r = Rank(t, z, Kontext(2), p);
        QCOMPARE(Reihenfolge(r), reihenfolge);
        if (fall == 5) {
            // The entry without a run keeps a status of its own instead of a packed run and code,
            // and its race points stay as they were handed in.
            QCOMPARE(Eintrag(r, 5)->status.Gepackt(), RangStatusUngelesen);
            QCOMPARE(Eintrag(r, 5)->rpunkte, 7.5); // the stored race points
        }
    }

    // The break falls on the first place after the 15th that does not tie with it, so a tie is
    // never torn apart. If place 16 ties, the break moves to 17; if the tie runs to the end of the
    // list, there is none.
    void seitenwechsel_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QList<int>>("gleichAb"); // 1-based places that tie with place 15
        QTest::addColumn<bool>("option");
        QTest::addColumn<int>("bruch"); // 1-based place with the page break, 0 none
        QTest::newRow("plain") << 0 << QList<int>{} << true << 16;
        QTest::newRow("tie of 15th and 16th") << 1 << QList<int>{16} << true << 17;
        QTest::newRow("tie to the end") << 0 << QList<int>{16, 17} << true << 0;
        QTest::newRow("option off") << 0 << QList<int>{} << false << 0;
        QTest::newRow("not FIS") << 2 << QList<int>{} << true << 0;
    }
    void seitenwechsel()
    {
        QFETCH(int, typ);
        QFETCH(QList<int>, gleichAb);
        QFETCH(bool, option);
        QFETCH(int, bruch);
        std::vector<TPersonRang> t;
        std::vector<TRangZeitZeile> z;
        for (int i = 1; i <= 17; ++i) {
            t.push_back(Teilnehmer(i));
            // Times rise by one second per number, so number 15 has 65 s. Giving the listed
            // numbers 65 s as well makes them tie with it.
            z.push_back(Lauf(i, 1, 0, gleichAb.contains(i) ? 65 : 50 + i));
        }
        TRangKontext k = Kontext(typ);
        k.seitenwechsel15 = option;
        const TRanglisteErgebnis r = Rank(t, z, k);
        // Holds the 1-based place of the break, or stays 0 when no entry has one.
        int found = 0;
        for (size_t i = 0; i < r.liste.size(); ++i) {
            if (r.liste[i]->forcepage)
                found = int(i) + 1;
        }
        QCOMPARE(found, bruch);
    }

    // Austrian schoolchildren: failed runners are ranked behind the complete ones, with scale
    // values by rank.
    void schuelerSkalenwerte()
    {
        // This changes the global language; init sets it back before the next test.
        LanguageId = LanguageIdAustria;
        std::vector<TPersonRang> t;
        for (int i = 1; i <= 5; ++i)
            t.push_back(Teilnehmer(i, QStringLiteral("W")));
        // Starters 1 and 2 both total 81.00 and starter 5 totals 83.00. Starter 3 has one valid
        // run and a disqualification, starter 4 has no valid run.
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 40.00), Lauf(1, 2, 0, 41.00), Lauf(2, 1, 0, 40.50),
                                               Lauf(2, 2, 0, 40.50), Lauf(3, 1, 0, 42.00), Lauf(3, 2, 3),
                                               Lauf(4, 1, 1),        Lauf(5, 1, 0, 39.00), Lauf(5, 2, 0, 44.00)};
        TRangKontext k = Kontext(4, 2);
        k.austrian = true;
        k.skalaDamen = 300;
        TRanglisteOptions p;
        p.Druckart = 1;
        p.OhneRennpunkte = true;
        TRanglisteErgebnis r = Rank(t, z, k, p);
        QCOMPARE(Reihenfolge(r), (QList<int>{2, 1, 5, 3, 4}));
        // The scale value of 300 is paid out by place: all of it for places 1 and 2, who share the
        // first rank, 60 percent (180) for place 3 and 50 percent (150) for place 4. Starter 3
        // earns the latter despite the failed run; starter 4, without a valid run, gets neither
        // rank nor points.
        const QList<double> rp = {300, 300, 180, 150, 0};
        const QList<int> rang = {1, 0, 3, 4, 0};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(r.liste[size_t(i)]->rpunkte, rp[i]);
            QCOMPARE(r.liste[size_t(i)]->rang, rang[i]);
        }
        QCOMPARE(Eintrag(r, 4)->position, 0);
        // The entry itself holds 0, but RennpunkteWert reports it as having no points, so a value
        // of 0 is not mistaken for a result.
        QCOMPARE(RennpunkteWert(*Eintrag(r, 4), true), KeinePunkte);
        // A part of the runs is no best time.
        QCOMPARE(InSek(r.bestzeitDamen), 81.0);

        p.KeineNAS = true;
        r = Rank(t, z, k, p);
        QCOMPARE(Reihenfolge(r), (QList<int>{2, 1, 5, 3}));
    }

    // Toboggan: complete runners first and ranked; the others follow unranked, those without a
    // valid run by their failure (disqualified before not started).
    void rodel()
    {
        std::vector<TPersonRang> t;
        for (int i = 1; i <= 5; ++i)
            t.push_back(Teilnehmer(i));
        // Starters 1 and 5 are complete with 81 and 82 s. Starter 2 has a valid first run and a
        // disqualification; starters 3 and 4 have only a failure, with codes 1 and 3.
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 40), Lauf(1, 2, 0, 41), Lauf(2, 1, 0, 39),
                                               Lauf(2, 2, 3),     Lauf(3, 1, 1),     Lauf(4, 1, 3),
                                               Lauf(5, 1, 0, 42), Lauf(5, 2, 0, 40)};
        TRangKontext k = Kontext(10, 2);
        k.austrian = true;
        TRanglisteErgebnis r = Rank(t, z, k);
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 5, 2, 4, 3}));
        const QList<int> rang = {1, 2, 0, 0, 0};
        const QList<int> position = {1, 2, 0, 0, 0};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(r.liste[size_t(i)]->rang, rang[i]);
            QCOMPARE(r.liste[size_t(i)]->position, position[i]);
        }
        // The total keeps the valid first run although the second failed. It is below the winner's
        // 81 s, so the order cannot come from the totals alone.
        QCOMPARE(InSek(Eintrag(r, 2)->total), 39.0);

        TRanglisteOptions p;
        p.KeineNAS = true;
        r = Rank(t, z, k, p);
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 5, 2, 4}));
        // Outside the Austrian variant the same rows rank the plain way.
        r = Rank(t, z, Kontext(10, 2));
        // The plain way sorts the failures by packed status: 11 (starter 3), 13 (4), 23 (2). The
        // valid first run of starter 2 then earns no better place.
        QCOMPARE(Reihenfolge(r), (QList<int>{1, 5, 3, 4, 2}));
    }

    // With a scale value of 300, place 2 gets 80 percent (240) and place 50 a tenth of a percent
    // (0.30). Place 51 lies beyond the percentages and gets nothing.
    void skalenwertRaenge_data()
    {
        QTest::addColumn<int>("platz");
        QTest::addColumn<double>("punkte");
        QTest::newRow("1") << 1 << 300.0;
        QTest::newRow("2") << 2 << 240.0;
        QTest::newRow("50") << 50 << 0.30;
        QTest::newRow("51") << 51 << 0.0;
    }
    void skalenwertRaenge()
    {
        QFETCH(int, platz);
        QFETCH(double, punkte);
        std::vector<TPersonRang> t;
        std::vector<TRangZeitZeile> z;
        // The field is exactly as large as the place under test and every time is slower than the
        // one before, so the last entry holds that place without a tie.
        for (int i = 1; i <= platz; ++i) {
            t.push_back(Teilnehmer(i, QStringLiteral("W")));
            z.push_back(Lauf(i, 1, 0, 40 + i));
        }
        TRangKontext k = Kontext(5);
        k.austrian = true;
        k.skalaDamen = 300;
        TRanglisteOptions p;
        p.Druckart = 1;
        p.OhneRennpunkte = true;
        const TRanglisteErgebnis r = Rank(t, z, k, p);
        QCOMPARE(r.liste.back()->rpunkte, punkte);
    }

    // The rows lie on both sides of the table's steps, whose lower bounds belong to the higher
    // value: 475.9 still gives 450, 476.0 gives 500. A value a few millionths below a step counts
    // as having reached it, so rounding in the average does not cost a step.
    void hilfswerte_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("skalenwert");
        QTest::newRow("below the table") << 105.9 << 100;
        QTest::newRow("106") << 106.0 << 110;
        QTest::newRow("140") << 140.0 << 140;
        QTest::newRow("211") << 211.0 << 220;
        QTest::newRow("just below 476") << 475.9 << 450;
        QTest::newRow("476") << 476.0 << 500;
        QTest::newRow("rounding guard") << 475.999995 << 500;
    }
    void hilfswerte()
    {
        QFETCH(double, x);
        QFETCH(int, skalenwert);
        QCOMPARE(ScaleValueFromPoints(x), skalenwert);
    }

    void mittelBesteFuenf()
    {
        // Highest first, zero points skipped, only five count, the sum always by five.
        std::vector<TPunkteZeile> rows = {{1, QStringLiteral("M"), 500},
                                          {2, QStringLiteral("W"), 400},
                                          {3, QStringLiteral("W"), 300},
                                          {4, QStringLiteral("W"), 0}};
        // (400 + 300) / 5 = 140. The row of 0 points adds nothing, and the men's 500 stays out
        // because the sex does not match.
        QCOMPARE(AverageBestFivePoints(rows, QStringLiteral("W")), 140.0);
        QCOMPARE(ScaleValueFromPoints(AverageBestFivePoints(rows, QStringLiteral("W"))), 140);
        for (int i = 0; i < 6; ++i)
            rows.push_back({10 + i, QStringLiteral("M"), 100});
        // The men now have 500 and six rows of 100. Only the 500 and four of the others count: 900
        // / 5 = 180.
        QCOMPARE(AverageBestFivePoints(rows, QStringLiteral("M")), 180.0);
        QCOMPARE(AverageBestFivePoints({}, QStringLiteral("M")), 0.0);
    }

    // Code 5 moves to the front of the failures and codes 1 to 4 each move back by one. The valid
    // code 0 and a code outside this range, such as 7, keep their value.
    void codeOrder()
    {
        const QList<int> in = {0, 1, 2, 3, 4, 5, 7};
        const QList<int> out = {0, 2, 3, 4, 5, 1, 7};
        for (int i = 0; i < in.size(); ++i)
            QCOMPARE(CodeOrder(in[i]), out[i]);
    }

    // The certificate order: ranked by one list, ordered by the groups of another.
    void uebergabe()
    {
        std::vector<TPersonRang> t = {Teilnehmer(1), Teilnehmer(2), Teilnehmer(3), Teilnehmer(4)};
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 40), Lauf(2, 1, 0, 41), Lauf(3, 1, 0, 42), Lauf(4, 1, 3)};
        TRanglisteErgebnis r = Rank(t, z, Kontext(2));
        // Groups 5, 3 and 5 put starter 2 ahead of 1 and 3. Starter 4 is left out on purpose, to
        // see what happens to an entry the other list does not know.
        std::vector<TPersonRang> t2 = {Teilnehmer(1, QStringLiteral("M"), KeinePunkte, 0, 5),
                                       Teilnehmer(2, QStringLiteral("M"), KeinePunkte, 0, 3),
                                       Teilnehmer(3, QStringLiteral("M"), KeinePunkte, 0, 5)};
        const TRanglisteErgebnis andere = Rank(t2, z, Kontext(2));
        SortRanglisteByList(r, andere.liste);
        // The entry missing from the other list goes to the end and is marked with the sort key
        // -1.
        QCOMPARE(Reihenfolge(r), (QList<int>{2, 1, 3, 4}));
        QCOMPARE(Eintrag(r, 4)->sortkey, -1.0);

        // The rows change owner here: the source is left empty and the taken ranking holds all
        // four.
        TRanglisteErgebnis genommen = TakeRangliste(r);
        QVERIFY(r.liste.empty());
        QCOMPARE(genommen.liste.size(), size_t(4));

        // A merged list installed reverse: slowest first, ranks afresh.
        TRangListe merged = std::move(genommen.liste);
        SetRangliste(genommen, std::move(merged), true);
        // Only the classified entries are turned round; the failed starter 4 stays last. The
        // slowest now has rank 1.
        QCOMPARE(Reihenfolge(genommen), (QList<int>{3, 2, 1, 4}));
        QCOMPARE(genommen.liste[0]->rang, 1);
        // The ranking's own list is handed back to it as the new one. The rows must survive this,
        // and the normal order returns.
        SetRangliste(genommen, std::move(genommen.liste), false);
        QCOMPARE(Reihenfolge(genommen), (QList<int>{1, 2, 3, 4}));
        // The addresses are compared to show that the list itself is returned and not a copy.
        QCOMPARE(&CurrentRangliste(genommen), &genommen.liste);
        FreeRangliste(genommen);
        QVERIFY(genommen.liste.empty() && genommen.zuschlaege.empty());
    }

    // Which of two entries an order puts first. An entry: packed status, start number, group,
    // total (seconds), race points, team total.
    void ordnungen_data()
    {
        QTest::addColumn<int>("ordnung");
        QTest::addColumn<int>("schema");
        QTest::addColumn<QList<double>>("a");
        QTest::addColumn<QList<double>>("b");
        QTest::addColumn<bool>("aZuerst");
        const int zeit = int(TRangOrdnung::Zeit), punkte = int(TRangOrdnung::Rennpunkte),
                  umgekehrt = int(TRangOrdnung::Umgekehrt), team = int(TRangOrdnung::Mannschaft);
        const double aus = TRangStatus::AusLauf(2, 1).Gepackt();
        QTest::newRow("a negative group before a positive")
            << zeit << 0 << QList<double>{0, 1, -2, 60, 0, 0} << QList<double>{0, 2, 1, 50, 0, 0} << true;
        QTest::newRow("of two negative groups the lower")
            << zeit << 0 << QList<double>{0, 1, -2, 60, 0, 0} << QList<double>{0, 2, -1, 50, 0, 0} << true;
        // The two zeros compare equal, so the entries share a group and the time decides: 49 s
        // beats 50 s.
        QTest::newRow("minus zero is the group zero")
            << zeit << 0 << QList<double>{0, 1, -0.0, 50, 0, 0} << QList<double>{0, 2, 0.0, 49, 0, 0} << false;
        QTest::newRow("equal times: the higher start number")
            << zeit << 0 << QList<double>{0, 5, 0, 50, 0, 0} << QList<double>{0, 7, 0, 50, 0, 0} << false;
        QTest::newRow("classified before any failure")
            << zeit << 0 << QList<double>{0, 9, 3, 90, 0, 0} << QList<double>{aus, 1, 0, 40, 0, 0} << true;
        // Here the lower start number comes first, the opposite of a tie among classified entries.
        // Group and total, which both favour the first entry, must not count.
        QTest::newRow("equal failures by start number alone")
            << zeit << 0 << QList<double>{aus, 9, -5, 40, 0, 0} << QList<double>{aus, 3, 5, 90, 0, 0} << false;
        // 10.5004 and 10.5 differ by 0.0004 and count as equal, so the higher start number 8 goes
        // first even though its time is slower.
        QTest::newRow("race points within a thousandth tie")
            << punkte << 0 << QList<double>{0, 8, 0, 60, 10.5004, 0} << QList<double>{0, 3, 0, 50, 10.5, 0} << true;
        QTest::newRow("the points table ranks by time")
            << punkte << 1 << QList<double>{0, 8, 0, 60, 1, 0} << QList<double>{0, 3, 0, 50, 9, 0} << false;
        // In this order the value compared sits in total, which holds points here; the race point
        // field is 0 in both entries.
        QTest::newRow("reverse: the most points first")
            << umgekehrt << 0 << QList<double>{0, 1, 0, 20, 0, 0} << QList<double>{0, 2, 0, 10, 0, 0} << true;
        // InSek undoes the Sek applied when the entry is built, so total ends up holding the
        // KeinePunkte marker. Being a large number, it would come first under "most points first"
        // if it were not treated separately.
        QTest::newRow("reverse: no points last") << umgekehrt << 0 << QList<double>{0, 1, 0, InSek(KeinePunkte), 0, 0}
                                                 << QList<double>{0, 2, 0, 10, 0, 0} << false;
        QTest::newRow("team totals apart: the lower")
            << team << 0 << QList<double>{0, 1, 2, 50, 0, 29.99} << QList<double>{0, 2, 1, 50, 0, 30} << true;
        // A difference of 1e-12 is rounding, not a better team. The group's sort value then
        // decides and keeps the rows of a team together.
        QTest::newRow("team totals within the tolerance: the team order")
            << team << 0 << QList<double>{0, 1, 2, 50, 0, 30} << QList<double>{0, 2, 1, 50, 0, 30 + 1e-12} << false;
        // With the points table the team total holds points, so 40 beats 30; as times the lower
        // would win.
        QTest::newRow("a points table: the most team points")
            << team << 1 << QList<double>{0, 1, 2, 50, 0, 40} << QList<double>{0, 2, 1, 50, 0, 30} << true;
    }
    void ordnungen()
    {
        QFETCH(int, ordnung);
        QFETCH(int, schema);
        QFETCH(QList<double>, a);
        QFETCH(QList<double>, b);
        QFETCH(bool, aZuerst);
        TRangRegeln g;
        g.typ = 2;
        g.druckart = 1;
        g.schema = schema;
        // Builds an entry from the six numbers described above ordnungen_data. The numbers are
        // read by position, so that order must match the rows there.
        const auto eintrag = [](int id, const QList<double> &w) {
            auto e = std::make_unique<TPersonRang>();
            e->id = id;
            e->status = TRangStatus::AusGepackt(int(w[0]));
            e->startnr = int(w[1]);
            e->gsort = w[2];
            e->total = Sek(w[3]);
            e->rpunkte = w[4];
            e->teamtotal = w[5];
            return e;
        };
        // Both ways in, and ids against the expected order: the order decides, not the input.
        for (const bool umgedreht : {false, true}) {
            TRangListe l;
            l.push_back(eintrag(aZuerst ? 2 : 1, umgedreht ? b : a));
            l.push_back(eintrag(aZuerst ? 1 : 2, umgedreht ? a : b));
            SortRangliste(l, TRangOrdnung(ordnung), g);
            QCOMPARE(l[0]->startnr, int(aZuerst ? a[1] : b[1]));
        }
    }

    // A ranking's rows share one block: rows moved into another list outlive the ranking, beside
    // rows of another ranking and a row of its own, and go one by one (the sanitizer build sees a
    // row freed early or never).
    void zeilenUeberlebenIhreRangliste()
    {
        const std::vector<TRangZeitZeile> z = {Lauf(1, 1, 0, 40), Lauf(2, 1, 0, 41), Lauf(3, 1, 3), Lauf(4, 1, 0, 39)};
        TRangListe gemischt;
        {
            TRanglisteErgebnis a = Rank({Teilnehmer(1), Teilnehmer(2), Teilnehmer(3)}, z, Kontext(2));
            TRanglisteErgebnis b = Rank({Teilnehmer(4), Teilnehmer(5)}, z, Kontext(2));
            QCOMPARE(b.liste.size(), size_t(1)); // no run row: not listed, yet in b's block
            // Moving the pointer leaves an empty one behind in the ranking, which is why the slot
            // is erased below before the list is counted.
            gemischt.push_back(std::move(a.liste[1]));
            gemischt.push_back(std::move(b.liste[0]));
            // This row was allocated alone and belongs to no block, so the list must release each
            // row in the way that fits its origin.
            gemischt.push_back(std::make_unique<TPersonRang>(Teilnehmer(9)));
            a.liste.erase(a.liste.begin() + 1);
            QCOMPARE(a.liste.size(), size_t(2));
        }
        // Both rankings are gone by now. The name and total are read to show that the rows taken
        // from their blocks are still intact.
        QCOMPARE(gemischt[0]->nachname, QStringLiteral("N2"));
        QCOMPARE(InSek(gemischt[0]->total), 41.0);
        QCOMPARE(gemischt[1]->nachname, QStringLiteral("N4"));
        QCOMPARE(gemischt[2]->nachname, QStringLiteral("N9"));
        gemischt.erase(gemischt.begin());
        QCOMPARE(gemischt[0]->nachname, QStringLiteral("N4"));
        // The last row leaves the list before it is cleared, so clear releases the row of the
        // second ranking but must not touch this one.
        TRangZeiger eigen = std::move(gemischt.back());
        gemischt.clear();
        QCOMPARE(eigen->id, 9);
    }

    // Bad input never divides by zero and never makes up a result.
    void schlechteEingaben()
    {
        TRanglisteOptions p;
        p.Druckart = 1;
        TRangKontext k = Kontext(1, 2);
        k.fWert = 1000;
        // No runs stored.
        TRanglisteErgebnis r = Rank({Teilnehmer(1), Teilnehmer(2)}, {}, k, p);
        QVERIFY(r.liste.empty());
        // Everybody eliminated.
        r = Rank({Teilnehmer(1), Teilnehmer(2)}, {Lauf(1, 1, 2), Lauf(2, 1, 3)}, k, p);
        // With no classified entry there is no best time to measure against, so no adder may be
        // calculated either.
        QCOMPARE(r.Klassierte(), 0);
        QVERIFY(r.zuschlaege.empty());
        // One finisher, and a run of time 0.
        r = Rank({Teilnehmer(1), Teilnehmer(2)}, {Lauf(1, 1, 0, 0), Lauf(1, 2, 0, 0), Lauf(2, 1, 0, 50), Lauf(2, 2, 1)},
                 k, p);
        QCOMPARE(r.Klassierte(), 1);
        // The race points divide by the best total, as in 1000 * t / best - 1000, and the best
        // total is 0 here. The winner must get 0 points, not an infinite or undefined number.
        QCOMPARE(Eintrag(r, 1)->rpunkte, 0.0);
        QVERIFY(std::isfinite(Eintrag(r, 1)->rpunkte));
    }
};

// Supplies main with a core application and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TstRanglisteCore)
#include "tst_ranglistecore.moc"
