// The team ranking: team totals, ranks and counting members over the engine's two passes (tables
// of small fields), the tick rules of the selection, the first pass's race points in the second,
// the F-value a list by race points needs, the official race points left as stored, the list on
// the page stream and the command from its dialogs to the preview.
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "platform/report/PageStream.h"
#include "results/output/MannschaftswertungDialog.h"
#include "results/output/PrintMannschaftswertung.h"
#include "results/output/PrintRangliste.h"
#include "results/ranking/Mannschaftswertung.h"

#include "PdfWoerter.h"
#include "RanglisteFixture.h"
#include "VereinsrennenFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <map>
#include <numeric>

using namespace Rpt;

namespace {

// The trailing blanks are part of the value: the count on the page stream compares whole strings,
// so a shortened constant would match nothing.
const QString NG = QStringLiteral("[NG]         ");

// "A:50,51,52,60 B:49,x,56": teams in key order, their members' run times in seconds, x a
// disqualification; "2/C:..." puts team C into team group 2. Ids count from 1 over all members.
struct TFeld {
    // One entry per member, in step with zeiten: Feld pushes to both in the same turn, and the id
    // ties a member to its run.
    std::vector<TPersonRang> teilnehmer;
    std::vector<TRangZeitZeile> zeiten;
};
// Each team needs its colon, as the part after it is read without a check. The team key counts
// over the whole string, not per team group, so "1/A:50 2/B:51" gives the keys 1 and 2 beside the
// team groups 1 and 2.
TFeld Feld(const QString &teams)
{
    TFeld f;
    int id = 0, key = 0;
    for (const QString &team : teams.split(u' ', Qt::SkipEmptyParts)) {
        ++key;
        const QStringList teile = team.split(u':');
        const QStringList name = teile[0].split(u'/');
        for (const QString &zeit : teile[1].split(u',')) {
            TPersonRang e = Teilnehmer(++id);
            // The last part is the team with or without a team group: "2/C" splits into "2" and
            // "C", "A" stays a single part and leaves tgsort at 0.
            e.grp = name.last();
            e.tgsort = name.size() > 1 ? name.first().toDouble() : 0;
            e.gsort = key;
            f.teilnehmer.push_back(e);
            // A disqualified member still gets a run row, only without a time, so the ranking has
            // to leave it out by the run's status and not by a missing row.
            f.zeiten.push_back(zeit == QLatin1String("x") ? Lauf(id, 1, 3) : Lauf(id, 1, 0, zeit.toDouble()));
        }
    }
    return f;
}

// Sets the grouping alone and leaves the rest at the defaults. Callers that rank by race points
// set Druckart to 1 afterwards, before they derive the first pass from it.
TRanglisteOptions NachZeit()
{
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaft;
    return p;
}

TRangKontext Verein() { return Kontext(BaVereinsBewerb, 1, 2); }

// Each team of a second pass as "A=153.00/1" (total in seconds or points, rank, "-" for a tie).
QStringList Teams(const TRanglisteErgebnis &r)
{
    QStringList out;
    // Matches no team: Feld counts its keys from 1 and TeamSchluessel from 0, so the first row
    // always opens a team.
    double key = -1;
    // Takes the first row of each run of equal keys. If the ranking scattered a team's rows, the
    // team would appear twice here and the comparison would fail.
    for (const auto &e : r.liste) {
        if (e->gsort == key)
            continue;
        key = e->gsort;
        // teamtotal holds points for a list by race points and a time otherwise; only the time
        // needs converting. Members of 50, 51 and 52 seconds thus come out as 153.00.
        const double total = r.options.Druckart == 1 ? e->teamtotal : InSek(e->teamtotal);
        // Rank 0 marks a team tied with the one before it, which the list prints without a rank of
        // its own.
        out << QStringLiteral("%1=%2/%3")
                   .arg(e->grp, QString::number(total, 'f', 2),
                        e->rang == 0 ? QStringLiteral("-") : QString::number(e->rang));
    }
    return out;
}

// The selection as "A+:++- B-:---": team ticked, then each member's tick.
QString Zustand(const TMannschaftAuswahl &a)
{
    // Leaves out ids, times and points: the text compares nothing but names and ticks, which is
    // all that the tick rules may change.
    QStringList out;
    for (const TMannschaftKnoten &t : a.teams) {
        QString s = t.text + (t.checked ? u'+' : u'-') + u':';
        for (const TMannschaftMitglied &m : t.mitglieder)
            s += m.checked ? u'+' : u'-';
        out << s;
    }
    return out.join(u' ');
}
// The reverse of Zustand for team names of one letter. "A+:++-" has the name at 0, the team's tick
// at 1 and the members from 3 on; ids run on over all teams. Members get no time or points, so the
// result serves the tick rules only, not a ranking.
TMannschaftAuswahl AusZustand(const QString &zustand)
{
    TMannschaftAuswahl a;
    int id = 0;
    for (const QString &t : zustand.split(u' ')) {
        TMannschaftKnoten k;
        k.text = t.left(1);
        k.checked = t[1] == u'+';
        for (QChar c : t.mid(3)) {
            TMannschaftMitglied m;
            m.id = ++id;
            m.checked = c == u'+';
            k.mitglieder.push_back(m);
        }
        a.teams.push_back(k);
    }
    return a;
}

} // namespace

// Most tests take the same path: MannschaftErsterLauf derives the options of a first pass over
// everybody, BuildMannschaftAuswahl turns its result into the selection, SelectFirst ticks the
// first members of each team, and MannschaftZweiterLauf builds from those ticks the options of the
// pass that totals and ranks the teams. Small fields go through RankEntries; tests with a
// TVereinsrennen read a database through BuildRangliste. The report system and Settings are shared
// by the whole program, so a test sets what it needs there itself.
class TestMannschaftswertung : public QObject {
    Q_OBJECT
private slots:
    void teamsOfTheSecondPass_data();
    void teamsOfTheSecondPass();
    void teamGroupsRankedApart_data();
    void teamGroupsRankedApart();
    void teamKeyOfGroupAndTeam_data();
    void teamKeyOfGroupAndTeam();
    void teamsOfTwoGroupsOnThePage();
    void allMembersOfTickedTeamsWithAlleAusdrucken();
    void tickRules_data();
    void tickRules();
    void memberTextsOfTheSelection_data();
    void memberTextsOfTheSelection();
    void preselectionAndEqualCounts();
    void racePointsComeFromTheFirstPass();
    void racePointsOverTheWholeField_data();
    void racePointsOverTheWholeField();
    void fValueIsAskedForListsByRacePoints_data();
    void fValueIsAskedForListsByRacePoints();
    void officialRacePointsStayAsStored_data();
    void officialRacePointsStayAsStored();
    void laterPassesRankTheRowsOfTheFirst();
    void teamListOnThePageStream_data();
    void teamListOnThePageStream();
    void teamListToPdf();
    void teamListLeavesOutTheRunsLines();
    void teamListHeadingsStandOverTheirValues_data();
    void teamListHeadingsStandOverTheirValues();
    void commandFromTheDialogsToThePreview();
    void noClassifiedTeamMember();
    void commandByRacePointsWithoutFValuePrintsNothing();
    void unfinishedRunLeadsToTheEliminationsAndBack();
};

void TestMannschaftswertung::teamsOfTheSecondPass_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<int>("ersten");
    QTest::addColumn<QStringList>("teams");
    QTest::addColumn<QList<int>>("zaehlend"); // counting members per printed team

    // A counts 50 + 51 + 52 = 153 and B 49 + 55 + 56 = 160; the fourth times, 60 and 57, stay out.
    // B has the fastest runner and still comes second.
    QTest::newRow("four, three count") << "A:50,51,52,60 B:49,55,56,57" << 3 << QStringList{"A=153.00/1", "B=160.00/2"}
                                       << QList<int>{3, 3};
    // With the third runner out, B's fourth moves up to count: 49 + 55 + 57 = 161.
    QTest::newRow("a member eliminated") << "A:50,51,52,60 B:49,55,x,57" << 3 << QStringList{"A=153.00/1", "B=161.00/2"}
                                         << QList<int>{3, 3};
    // B keeps two classified members where three must count, so the preselection leaves it
    // unticked and the second pass lists A alone, not B with a shorter and therefore better total.
    QTest::newRow("too few classified to count")
        << "A:50,51,52,60 B:49,x,x,57" << 3 << QStringList{"A=153.00/1"} << QList<int>{3};
    // The tied fourth does not count beside the third: the total is the same either way.
    QTest::newRow("tie on the last counted place")
        << "A:50,51,52,52 B:49,55,56,57" << 3 << QStringList{"A=153.00/1", "B=160.00/2"} << QList<int>{3, 3};
    // Three members at 52 tie right behind the two that count. None of them may slip in: A stays
    // at 50 + 51 = 101 with two counting members, B at 49 + 55 = 104.
    QTest::newRow("tie on the first place beyond")
        << "A:50,51,52,52,52 B:49,55,56" << 2 << QStringList{"A=101.00/1", "B=104.00/2"} << QList<int>{2, 2};
    // A has 50 + 51 + 52 and B 49 + 52 + 52, both 153. The second of the tie shows no rank, and C
    // behind them is third, not second.
    QTest::newRow("tied teams share the rank")
        << "A:50,51,52,60 B:49,52,52,60 C:60,60,60" << 3 << QStringList{"A=153.00/1", "B=153.00/-", "C=180.00/3"}
        << QList<int>{3, 3, 3};
}

void TestMannschaftswertung::teamsOfTheSecondPass()
{
    QFETCH(QString, feld);
    QFETCH(int, ersten);
    TScriptDialoge d;
    const TFeld f = Feld(feld);
    // The options of the first pass are kept, since the second pass is derived from them and the
    // selection together.
    const TRanglisteOptions p = MannschaftErsterLauf(NachZeit());
    TRanglisteErgebnis erster = RankEntries(f.teilnehmer, f.zeiten, Verein(), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(ersten);
    // -1 means that all ticked teams count the same number of members. Totals over different
    // numbers could not be compared.
    QCOMPARE(a.UngleicheMannschaft(), -1);
    // With false as the last argument the second pass lists the counting members only, which the
    // size check at the end relies on.
    const TRanglisteOptions p2 = MannschaftZweiterLauf(p, a, false);
    const TRanglisteErgebnis r = RankEntries(f.teilnehmer, f.zeiten, Verein(), p2, d);
    QTEST(Teams(r), "teams");
    QList<int> zaehlend;
    double key = -1;
    for (const auto &e : r.liste) {
        if (e->gsort != key)
            zaehlend << 0;
        key = e->gsort;
        // Adds 1 for a counting member and 0 for another. An entry is there by then, as the first
        // row differs from the starting key.
        zaehlend.back() += p2.IsGewertet(*e);
    }
    QTEST(zaehlend, "zaehlend");
    // Each team lists its counting members, and only those.
    QCOMPARE(int(r.liste.size()), std::accumulate(zaehlend.begin(), zaehlend.end(), 0));
}

// Each team group ranks its teams from 1, even when its best total equals the last total of the
// group before it; by the points table more points rank first.
void TestMannschaftswertung::teamGroupsRankedApart_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<int>("ersten");
    QTest::addColumn<bool>("tabelle");
    QTest::addColumn<QStringList>("teams");
    // B closes the first team group with 53 + 54 + 55 = 162 and C opens the second with the same
    // total. C must get rank 1: a tie seen across the border would leave it without a rank.
    QTest::newRow("by time") << "1/A:50,51,52,60 1/B:53,54,55 2/C:53,54,55 2/D:56,57,58" << 3 << false
                             << QStringList{"A=153.00/1", "B=162.00/2", "C=162.00/1", "D=171.00/2"};
    // D's 52 + 55 + 55 equals C's 162 inside one team group, so here the tie does count and D
    // shows no rank.
    QTest::newRow("tied within the second group")
        << "1/A:50,51,52 1/B:53,54,55 2/C:53,54,55 2/D:52,55,55" << 3 << false
        << QStringList{"A=153.00/1", "B=162.00/2", "C=162.00/1", "D=162.00/-"};
    // Ranks 1 to 8 of the first pass give 100, 90, 70, 60, 50, 40, 30, 10.
    QTest::newRow("by the points table") << "1/A:51,52 1/B:53,57 2/C:54,56 2/D:55,58" << 2 << true
                                         << QStringList{"A=190.00/1", "B=100.00/2", "C=100.00/1", "D=60.00/2"};
}

void TestMannschaftswertung::teamGroupsRankedApart()
{
    QFETCH(QString, feld);
    QFETCH(int, ersten);
    QFETCH(bool, tabelle);
    TScriptDialoge d;
    const TFeld f = Feld(feld);
    TRangKontext k = Verein();
    TRanglisteOptions p = NachZeit();
    // Unlike grouping by team alone, this one ranks the teams within their team group and starts
    // each group afresh.
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    if (tabelle) {
        k = Kontext(BaAllgemeinMitPunkten, 1, 2);
        // Over both team groups the times 51 to 58 take the ranks 1 to 8. A gets 100 + 90 = 190, B
        // 70 + 30 = 100, C 60 + 40 = 100 and D 50 + 10 = 60, so B and C again meet with equal
        // totals at the border of the groups.
        k.punktetabelle = {{1, 100}, {2, 90}, {3, 70}, {4, 60}, {5, 50}, {6, 40}, {7, 30}, {8, 10}};
        // Druckart 1 makes it a list by race points; Berechnungsschema 1 takes them from the
        // table, where 0 would work them out from the F-value.
        p.Druckart = 1;
        p.Berechnungsschema = 1;
    }
    // Comes after the grouping and the points settings, because the first pass's options are
    // derived from what p holds at this moment.
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = RankEntries(f.teilnehmer, f.zeiten, k, p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(ersten);
    const TRanglisteErgebnis r = RankEntries(f.teilnehmer, f.zeiten, k, MannschaftZweiterLauf(p, a, false), d);
    QTEST(Teams(r), "teams");
    // A new page for every team group but the first.
    QStringList seiten;
    for (const auto &e : r.liste)
        if (e->forcepage)
            seiten << e->grp;
    // One entry and not three: the page break stands on the first row of team C alone, not on each
    // of its members. A, which opens the list, has none.
    QCOMPARE(seiten, QStringList{"C"});
}

// A team grouping keys a team by its team group's and its own sort position: the team dialog
// numbers positions over all teams, so a team's may reach 1000 and more.
void TestMannschaftswertung::teamKeyOfGroupAndTeam_data()
{
    QTest::addColumn<QList<double>>("gruppen"); // per team: its team group's position, its own
    QTest::addColumn<QList<double>>("schluessel");
    // The positions 1/1000 and 2/0 are chosen to collide in a key such as group * 1000 + position,
    // which gives 2000 for both. They must stay two teams, in the order of their team groups.
    QTest::newRow("the 1000th team") << QList<double>{1, 1000, 2, 0} << QList<double>{0, 1};
    // In order the pairs are 1/5, 1/1500 and 2/1, so the teams as given get the keys 1/5 = 0,
    // 1/1500 = 1 and 2/1 = 2.
    QTest::newRow("team groups first") << QList<double>{2, 1, 1, 5, 1, 1500} << QList<double>{2, 0, 1};
    // Equal pairs are members of one team and share its key; a key counted per row would split the
    // team.
    QTest::newRow("one team, its members alike") << QList<double>{3, 7, 3, 7} << QList<double>{0, 0};
}

void TestMannschaftswertung::teamKeyOfGroupAndTeam()
{
    QFETCH(QList<double>, gruppen);
    std::vector<TPersonRang> t;
    // Walks the list in pairs: the values at 0 and 1 make the member with id 1, those at 2 and 3
    // the member with id 2.
    for (qsizetype i = 0; i + 1 < gruppen.size(); i += 2) {
        TPersonRang e = Teilnehmer(int(i / 2 + 1));
        e.tgsort = gruppen[i];
        e.gsort = gruppen[i + 1];
        t.push_back(e);
    }
    // Rewrites gsort in place with a number counted from 0 over the distinct pairs. The rows keep
    // their places, so the keys can be read back in the order given.
    TeamSchluessel(t);
    QList<double> schluessel;
    for (const TPersonRang &e : t)
        schluessel << e.gsort;
    QTEST(schluessel, "schluessel");
}

// Team A in the team group "Herren" at position 1000, team B in "Damen" at 0: two teams, each first
// of its group, on the page and in the PDF.
void TestMannschaftswertung::teamsOfTwoGroupsOnThePage()
{
    TVereinsrennen f;
    const QSqlDatabase db = f.dm->cxnBewerb();
    DbExec(db,
           QStringLiteral("INSERT INTO tblGrpMannschaft (id, grpname, sortpos) VALUES (1, 'Herren', 1), "
                          "(2, 'Damen', 2)"));
    // Together with the next statement this sets the positions 1/1000 and 2/0, the pair that a key
    // adding up group and position could not tell apart.
    DbExec(db, QStringLiteral("UPDATE tblMannschaft SET gruppe = 1, sortpos = 1000 WHERE id = 1"));
    DbExec(db, QStringLiteral("UPDATE tblMannschaft SET gruppe = 2, sortpos = 0 WHERE id = 2"));
    TScriptDialoge d;
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = BuildRangliste(f.Kontext(DzRiesenslalom), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    // The selection offers one team more than the list will rank: a team of two, which cannot fill
    // the three counting places and stays unticked.
    QCOMPARE(int(a.teams.size()), TVereinsrennen::Teams + 1);
    a.SelectFirst(3);
    const TRanglisteErgebnis r = BuildRangliste(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, false), d);

    PageStream pages;
    // Stands in for the preview window and copies the stream, so that the pages can be read after
    // the print call has returned.
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    ReportSystem1().output.destination = Destination::Preview;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    QStringList teams, raenge;
    for (const Page &pg : pages.pages) {
        teams += pg.textsOf(QStringLiteral("dtGruppe"));
        raenge += pg.textsOf(QStringLiteral("dtTeamRng"));
    }
    QCOMPARE(teams.size(), TVereinsrennen::Teams);
    QCOMPARE(raenge.size(), TVereinsrennen::Teams);
    // "Herren" sorts before "Damen" by the position of the team group, so A comes before B
    // although its own position is 1000 and B's is 0.
    QCOMPARE(teams.mid(teams.size() - 2), (QStringList{"Herren / SC Team A", "Damen / SC Team B"}));
    // Both are first, as the rank starts again with each team group; merged into one group, the
    // second team would show another rank or none.
    QCOMPARE(raenge.mid(raenge.size() - 2), (QStringList{"1.", "1."}));

    if (!PdfWoerterMoeglich())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = f.prog.file(QStringLiteral("Mannschaftsgruppen.pdf"));
    ReportSystem &system = ReportSystem1();
    // The same result is printed again, now into a file. The hook is taken out first, as it
    // belongs to the preview and points at a local variable of this test.
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    // Put back before the checks below, since a failing check leaves the function at once and
    // later tests would print into this file.
    system.output.destination = Destination::Preview;
    QProcess pt;
    // The last argument, "-", sends the text to standard output, where it is read without a second
    // file.
    pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(pt.waitForFinished(30000));
    // Folds the padding between the columns into single blanks. Only then do rank and heading,
    // which are separate fields on the page, read as "1. Herren / SC Team A".
    const QString text = QString::fromUtf8(pt.readAllStandardOutput()).simplified();
    for (const QString &t : {QStringLiteral("1. Herren / SC Team A"), QStringLiteral("1. Damen / SC Team B")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

void TestMannschaftswertung::allMembersOfTickedTeamsWithAlleAusdrucken()
{
    TScriptDialoge d;
    const TFeld f = Feld(QStringLiteral("A:50,51,52,60 B:49,55 C:58,59,x"));
    const TRanglisteOptions p = MannschaftErsterLauf(NachZeit());
    TRanglisteErgebnis erster = RankEntries(f.teilnehmer, f.zeiten, Verein(), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(2);
    // The tick is changed before the call, as the tree does it: Klick expects the new state of the
    // box and brings the rest in line, here by unticking C's members.
    a.teams[2].checked = false; // C unticked by hand
    a.Klick(2, -1);
    // With true the second pass also lists the members of ticked teams that do not count.
    const TRanglisteOptions p2 = MannschaftZweiterLauf(p, a, true);
    const TRanglisteErgebnis r = RankEntries(f.teilnehmer, f.zeiten, Verein(), p2, d);
    // A with its two uncounted members, B; nothing of C, nor its disqualified member.
    QCOMPARE(Reihenfolge(r), (QList<int>{1, 2, 3, 4, 5, 6}));
    // The members listed in addition leave the totals alone: A stays at 50 + 51 = 101, not 213
    // over all four.
    QCOMPARE(Teams(r), (QStringList{"A=101.00/1", "B=104.00/2"}));
    // Runner 3 is A's third. Being listed and being counted are separate questions: the team is
    // ticked, so the runner appears, but the runner's own tick is missing.
    QVERIFY(!p2.IsGewertet(*Eintrag(r, 3)));
    QVERIFY(p2.IsMannschaftChecked(*Eintrag(r, 3)));
    QVERIFY(p2.IsGewertet(*Eintrag(r, 5)));
}

// A member's line in the selection tree: name, code and start number where there is a code, then
// the race points right-aligned in seven places, or the total at the list's decimals.
void TestMannschaftswertung::memberTextsOfTheSelection_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("startnr");
    QTest::addColumn<int>("druckart");
    QTest::addColumn<double>("wert");
    QTest::addColumn<int>("dezimalen");
    QTest::addColumn<QString>("text");
    // Points are rounded, 12.345 to 12,35. These five characters get two blanks to fill seven
    // places, and one more blank parts them from the name.
    QTest::newRow("points with a code") << "5012" << 7 << 1 << 12.345 << 2 << "Huber, Anna (5012, #7)   12,35";
    // Without a code the whole bracket goes, and the start number with it, even though there is
    // one.
    QTest::newRow("points without a code") << "" << 7 << 1 << 3.0 << 2 << "Huber, Anna    3,00";
    QTest::newRow("points filling the places") << "" << 7 << 1 << 1234.5 << 2 << "Huber, Anna 1234,50";
    // 12345,68 needs eight places. The width is a minimum: the number is printed in full and
    // pushes the line out, nothing is cut off.
    QTest::newRow("points wider than the places") << "7" << 7 << 1 << 12345.678 << 2 << "Huber, Anna (7, #7) 12345,68";
    QTest::newRow("negative points") << "" << 7 << 1 << -1.5 << 2 << "Huber, Anna   -1,50";
    // The marker for no points goes through the same formatting as a number and comes out as
    // 9999,99.
    QTest::newRow("no points") << "" << 7 << 1 << KeinePunkte << 2 << "Huber, Anna 9999,99";
    QTest::newRow("start number of several digits")
        << "A1" << 12345 << 1 << 0.5 << 2 << "Huber, Anna (A1, #12345)    0,50";
    QTest::newRow("start number zero") << "A1" << 0 << 1 << 0.5 << 2 << "Huber, Anna (A1, #0)    0,50";
    // Times are cut, not rounded: 83.456 seconds give 1:23,45, where rounding would give 1:23,46.
    // They also get no padding, only the one blank.
    QTest::newRow("time") << "5012" << 7 << 0 << 83.456 << 2 << "Huber, Anna (5012, #7) 1:23,45";
    QTest::newRow("time in tenths") << "" << 7 << 0 << 9.87 << 1 << "Huber, Anna 9,8";
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the hours appear only when there are some.
    QTest::newRow("time, start number of several digits")
        << "5012" << 345 << 0 << 3723.0 << 2 << "Huber, Anna (5012, #345) 1:02:03,00";
}

void TestMannschaftswertung::memberTextsOfTheSelection()
{
    QFETCH(QString, code);
    QFETCH(int, startnr);
    QFETCH(int, druckart);
    QFETCH(double, wert);
    QFETCH(int, dezimalen);
    QFETCH(QString, text);
    TPersonRang e = Teilnehmer(startnr);
    e.nachname = QStringLiteral("Huber");
    e.vorname = QStringLiteral("Anna");
    e.code = code;
    // Both fields get the value, and druckart decides which of them the text shows. Each row can
    // therefore give one number whether it tests points or a time.
    e.rpunkte = wert;
    e.total = Sek(wert);
    QCOMPARE(MannschaftMitgliedText(e, druckart, dezimalen, TZeitGenauigkeit{}), text);
}

void TestMannschaftswertung::tickRules_data()
{
    QTest::addColumn<QString>("vorher");
    QTest::addColumn<int>("team");
    QTest::addColumn<int>("mitglied"); // -1 the team node
    QTest::addColumn<QString>("nachher");

    // The state before is the tree right after the check box changed.
    QTest::newRow("a ticked member ticks its team") << "A-:--- B-:+--" << 1 << 0 << "A-:--- B+:+--";
    QTest::newRow("the last member unticked unticks the team") << "A-:--- B+:---" << 1 << 0 << "A-:--- B-:---";
    QTest::newRow("one of two unticked keeps the team") << "A+:+-- B-:---" << 0 << 1 << "A+:+-- B-:---";
    // Only a team with no ticked member gets them all, because a ticked team with nobody counting
    // would have no total.
    QTest::newRow("a team ticked with none ticks all") << "A+:--- B-:---" << 0 << -1 << "A+:+++ B-:---";
    // The counterpart of the row above: one tick is enough to keep the choice made by hand, so the
    // other members stay unticked.
    QTest::newRow("a team ticked keeps its member ticks") << "A+:+-- B-:---" << 0 << -1 << "A+:+-- B-:---";
    QTest::newRow("a team unticked unticks its members") << "A-:++- B+:+++" << 0 << -1 << "A-:--- B+:+++";
}

void TestMannschaftswertung::tickRules()
{
    QFETCH(QString, vorher);
    QFETCH(int, team);
    QFETCH(int, mitglied);
    TMannschaftAuswahl a = AusZustand(vorher);
    // Both arguments are positions from 0, not ids. The teams that were not clicked stand in the
    // expected text too, so a change to them would show.
    a.Klick(team, mitglied);
    QTEST(Zustand(a), "nachher");
}

void TestMannschaftswertung::preselectionAndEqualCounts()
{
    TMannschaftAuswahl a = AusZustand(QStringLiteral("A-:---- B-:-- C-:--- D-:---"));
    // Set afterwards, as AusZustand reads names of one letter only. The entry for runners without
    // a team stays unticked below although it has three members, just as many as C.
    a.teams[3].text = LoadStr(Msg::OhneAngabe);
    // A has four members and gets the first three ticked; B has two, too few for three, and is
    // left out as a whole.
    a.SelectFirst(3);
    QCOMPARE(Zustand(a), QStringLiteral("A+:+++- B-:-- C+:+++ (ohne Angabe)-:---"));
    QCOMPARE(a.UngleicheMannschaft(), -1);
    // Two ticked teams counting 3 and 2: the second one is named.
    a.teams[1].checked = true;
    // B's members had no ticks, so ticking the team ticks both. The counts are now 3, 2 and 3, and
    // the position of B, 1, is the one reported.
    a.Klick(1, -1);
    QCOMPARE(a.UngleicheMannschaft(), 1);

    TMannschaftAuswahl leer = AusZustand(QStringLiteral("A-:-- B-:--"));
    // Zero counting members must not tick teams with nobody in them. Without a ticked team there
    // is nothing unequal either, hence -1 below.
    leer.SelectFirst(0);
    QVERIFY(!leer.IrgendeineMannschaft());
    QCOMPARE(leer.UngleicheMannschaft(), -1);
}

void TestMannschaftswertung::racePointsComeFromTheFirstPass()
{
    // C's single member is the fastest of the first pass and counts for nobody: the second pass
    // would rank the others against B's best and give them other points.
    TScriptDialoge d;
    const TFeld f = Feld(QStringLiteral("A:50,51,52,60 B:49,55,56,57 C:47"));
    TRangKontext k = Kontext(BaAllgemeinMitPunkten, 1, 2);
    k.fWert = 1000;
    TRanglisteOptions p = NachZeit();
    p.Druckart = 1;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = RankEntries(f.teilnehmer, f.zeiten, k, p, d);
    QVERIFY(erster.rennpunkteBerechnet);
    // Kept by id, because the second pass leaves runners out and sorts the others by team.
    std::map<int, double> ersteRp;
    for (const auto &e : erster.liste)
        ersteRp[e->id] = e->rpunkte;
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    const TRanglisteErgebnis r = RankEntries(f.teilnehmer, f.zeiten, k, MannschaftZweiterLauf(p, a, false), d);
    double summeA = 0;
    for (const auto &e : r.liste) {
        // Compared for each listed runner, since a recalculation among the remaining ones would
        // shift the points of the whole list and could leave the order of the teams as it was.
        QCOMPARE(e->rpunkte, ersteRp[e->id]);
        if (e->grp == QLatin1String("A"))
            summeA += e->rpunkte;
    }
    // Runner 1 needs 50 seconds against C's 47: 1000 * (50 / 47 - 1) = 63.83. Measured against B's
    // 49, the best time left in the second pass, it would be 20.41.
    QCOMPARE(RoundTo(2, 1000 * (50.0 / 47 - 1)), ersteRp[1]);
    // The expected total is summed from the rows themselves, so it checks the adding up apart from
    // the points, which were compared above.
    QCOMPARE(Teams(r).first(), QStringLiteral("A=%1/1").arg(summeA, 0, 'f', 2));
    QVERIFY(d.rufe.empty()); // no penalty dialog in a team pass
}

void TestMannschaftswertung::racePointsOverTheWholeField_data()
{
    QTest::addColumn<int>("schema");
    QTest::newRow("by F-value") << 0;
    QTest::newRow("by the points table") << 1;
}

void TestMannschaftswertung::racePointsOverTheWholeField()
{
    // Two classes, each won by a runner without a team (ids 1 and 6); a class's points go over
    // the whole field of it, as the class result list gives them, whoever counts for a team.
    QFETCH(int, schema);
    const QString ohne = LoadStr(Msg::OhneAngabe);
    const struct {
        int id;
        const char *team; // nullptr: no team
        int klasse;
        double zeit;
    } feld[] = {{1, nullptr, 1, 47.00}, {2, "A", 1, 50.00},     {3, "B", 1, 49.00}, {4, "A", 1, 52.00},
                {5, "B", 1, 55.00},     {6, nullptr, 2, 57.00}, {7, "A", 2, 60.00}, {8, "B", 2, 58.50},
                {9, "A", 2, 59.00},     {10, "B", 2, 63.00}};
    // The same ten runners in two forms: grouped by class for the class result list, which gives
    // the expected points, and by team for the passes under test.
    std::vector<TPersonRang> nachKlasse, nachTeam;
    std::vector<TRangZeitZeile> zeiten;
    for (const auto &x : feld) {
        TPersonRang e = Teilnehmer(x.id);
        // The class stays in psort in both forms. In the team form gsort holds the team, so psort
        // is what still tells the classes apart.
        e.psort = x.klasse;
        e.gsort = x.klasse;
        e.grp = QStringLiteral("Klasse %1").arg(x.klasse);
        nachKlasse.push_back(e);
        e.grp = x.team ? QLatin1String(x.team) : ohne;
        // Team "A" gets the key 1 and "B" the key 2; runners without a team share 0.
        e.gsort = x.team ? double(x.team[0] - 'A' + 1) : 0;
        nachTeam.push_back(e);
        zeiten.push_back(Lauf(x.id, 1, 0, x.zeit));
    }
    TRangKontext k = Verein();
    // Runner 3 in class 1 gets 1000 * (49 / 47 - 1) = 42.55, runner 8 in class 2 gets 1000 * (58.5
    // / 57 - 1) = 26.32. Measured against the best team member, each of them would have 0.
    k.fWert = 1000;
    // Five places are enough for the five runners of each class. Runner 3 is second in class 1 and
    // gets 80; with the runners without a team left out it would be 100.
    k.punktetabelle = {{1, 100}, {2, 80}, {3, 60}, {4, 50}, {5, 45}};
    TScriptDialoge d;
    TRanglisteOptions ergebnis;
    ergebnis.Gruppierung = ergebnis.RennpunkteGruppierung = TGruppierung::Klasse;
    ergebnis.Druckart = 1;
    ergebnis.Berechnungsschema = schema;
    std::map<int, double> liste;
    for (const auto &e : RankEntries(nachKlasse, zeiten, k, ergebnis, d).liste)
        liste[e->id] = e->rpunkte;
    QCOMPARE(int(liste.size()), 10);
    // The fixture shows the fault: class 1's best team member is no class winner.
    QVERIFY(liste[3] != (schema == 0 ? 0.0 : 100.0));

    // Taken over from the class list so that RennpunkteGruppierung stays at the class: the rows
    // are grouped by team, the points still go by class.
    TRanglisteOptions p = ergebnis;
    p.Gruppierung = TGruppierung::Mannschaft;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = RankEntries(nachTeam, zeiten, k, p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    QCOMPARE(int(a.teams.size()), 2); // those without a team form none
    for (const TMannschaftKnoten &t : a.teams)
        for (const TMannschaftMitglied &m : t.mitglieder)
            QCOMPARE(m.rpunkte, liste[m.id]);
    a.SelectFirst(3);
    const TRanglisteErgebnis r = RankEntries(nachTeam, zeiten, k, MannschaftZweiterLauf(p, a, true), d);
    // The ten less the two without a team. Each team has four members and only three count; the
    // fourth is listed because of the true in the call above.
    QCOMPARE(int(r.liste.size()), 8);
    std::map<QString, double> summe;
    // The sums are completed in a loop of their own, as each row carries the total of its whole
    // team and can only be compared once all counting members are added.
    for (const auto &e : r.liste) {
        QCOMPARE(e->rpunkte, liste[e->id]);
        if (r.options.IsGewertet(*e))
            summe[e->grp] += liste[e->id];
    }
    for (const auto &e : r.liste)
        QCOMPARE(e->teamtotal, summe[e->grp]);
}

void TestMannschaftswertung::fValueIsAskedForListsByRacePoints_data()
{
    QTest::addColumn<int>("druckart");
    QTest::addColumn<int>("schema");
    QTest::addColumn<int>("fWert");
    QTest::addColumn<bool>("antwort"); // the prompt stores an F-value, or is cancelled
    QTest::addColumn<bool>("weiter");
    QTest::addColumn<int>("fragen");

    QTest::newRow("by time") << 0 << 0 << 0 << false << true << 0;
    // A list by race points too, but the table needs no F-value, so the unset 0 does not bring up
    // the prompt.
    QTest::newRow("by the points table") << 1 << 1 << 0 << false << true << 0;
    QTest::newRow("F-value set") << 1 << 0 << 720 << false << true << 0;
    // The only row in which the prompt is answered: asked once, and the command goes on. The row
    // after it differs in the answer alone and must stop the command.
    QTest::newRow("F-value unset, entered") << 1 << 0 << 0 << true << true << 1;
    QTest::newRow("F-value unset, cancelled") << 1 << 0 << 0 << false << false << 1;
}

void TestMannschaftswertung::fValueIsAskedForListsByRacePoints()
{
    QFETCH(int, druckart);
    QFETCH(int, schema);
    QFETCH(int, fWert);
    QFETCH(bool, antwort);
    TBewerb b(false, quint8(BaAllgemeinMitPunkten));
    TSettings s;
    // Position 2 is the discipline that the context and the call below name as well; a value
    // stored under another one would count as unset.
    s.FWertRKB[2] = fWert;
    TScriptDialoge d;
    d.fwertAntworten = {antwort};
    // Does the prompt's part of storing a value, whatever argument it is called with.
    d.beimFWert = [&s](bool) { s.FWertRKB[2] = 650; };
    TRanglisteOptions p;
    p.Druckart = druckart;
    p.Berechnungsschema = schema;
    const TBefehlsKontext c{&b, nullptr, 2, &s};
    QTEST(EnsureFWert(c, 2, MannschaftErsterLauf(p), d), "weiter");
    QTEST(d.fwertRufe, "fragen");
}

void TestMannschaftswertung::officialRacePointsStayAsStored_data()
{
    QTest::addColumn<bool>("einmalLesen"); // the program's passes, or BuildRangliste for each
    QTest::newRow("each pass read") << false;
    QTest::newRow("rows read once") << true;
}

void TestMannschaftswertung::officialRacePointsStayAsStored()
{
    QFETCH(bool, einmalLesen);
    TVereinsrennen f(BaAllgemeinMitPunkten);
    Settings.FWertRKB[DzRiesenslalom] = 1000;
    // The stored points before any pass, the measure for both passes and for the overall list at
    // the end.
    const QMap<int, double> vorher = f.Rennpunkte(DzRiesenslalom);
    TScriptDialoge d;
    // The lambda is wrapped explicitly so that both branches of the choice have one type. From
    // here on the test runs the same steps, whichever way the rows are read.
    const TRanglisteLauf lauf =
        einmalLesen ? MannschaftLaeufe(d) : TRanglisteLauf([&d](const TBefehlsKontext &c, const TRanglisteOptions &o) {
            return BuildRangliste(c, o, d);
        });
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p.Druckart = 1;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = lauf(f.Kontext(DzRiesenslalom), p);
    // The points were worked out in this pass, so finding the stored ones unchanged is not just
    // the result of nothing having been calculated.
    QVERIFY(erster.rennpunkteBerechnet);
    QCOMPARE(f.Rennpunkte(DzRiesenslalom), vorher);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    const TRanglisteErgebnis r = lauf(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, true));
    QVERIFY(!r.liste.empty());
    QVERIFY(r.rennpunkteBerechnet);
    QCOMPARE(f.Rennpunkte(DzRiesenslalom), vorher);
    // The plain overall list does store them: the check above would see a write.
    TRanglisteOptions gesamt;
    gesamt.Druckart = 1;
    // The result itself is dropped; what counts is the writing that goes with it.
    BuildRangliste(f.Kontext(DzRiesenslalom), gesamt, d);
    QVERIFY(f.Rennpunkte(DzRiesenslalom) != vorher);
}

void TestMannschaftswertung::laterPassesRankTheRowsOfTheFirst()
{
    TVereinsrennen f;
    TScriptDialoge d;
    // One object for all passes of the test, since it keeps the rows of the first pass for those
    // that follow. A new one would have none to fall back on.
    const TRanglisteLauf lauf = MannschaftLaeufe(d);
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = lauf(f.Kontext(DzRiesenslalom), p);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    // Run once before the database changes, to have a list to compare with that comes from the
    // same selection.
    const QStringList vorher = Teams(lauf(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, false)));
    // A run changed after the first pass: the selection's lists stay those of the rows it shows.
    DbExec(f.dm->cxnBewerb(), QStringLiteral("UPDATE tblZeit SET netto = netto + 0.001 WHERE teilnehmer = 23"));
    QCOMPARE(Teams(lauf(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, false))), vorher);
    // A new first pass reads them again.
    const TRanglisteErgebnis neu = lauf(f.Kontext(DzRiesenslalom), p);
    // erster still holds the old total, so a higher one shows that the pass with the first pass's
    // options went back to the database.
    QVERIFY(Eintrag(neu, 23)->total > Eintrag(erster, 23)->total);
}

void TestMannschaftswertung::teamListOnThePageStream_data()
{
    QTest::addColumn<int>("druckart");
    QTest::newRow("by time") << 0;
    QTest::newRow("by race points") << 1;
}

void TestMannschaftswertung::teamListOnThePageStream()
{
    QFETCH(int, druckart);
    TVereinsrennen f(BaAllgemeinMitPunkten);
    Settings.FWertRKB[DzRiesenslalom] = 1000;
    TScriptDialoge d;
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p.Druckart = druckart;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = BuildRangliste(f.Kontext(DzRiesenslalom), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    // Eight teams of four, one of two; no entry for the runners without a team.
    QCOMPARE(int(a.teams.size()), TVereinsrennen::Teams + 1);
    a.SelectFirst(3);
    // Ticked teams are listed with all members, which brings the fourth, uncounted one onto the
    // page with its mark.
    const TRanglisteErgebnis r = BuildRangliste(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, true), d);

    PageStream pages;
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    ReportSystem1().output.destination = Destination::Preview;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    QStringList teams, raenge, totals, diffs, erg;
    // Collected over all pages in page order, so the first value of each list belongs to the best
    // team.
    for (const Page &pg : pages.pages) {
        teams += pg.textsOf(QStringLiteral("dtGruppe"));
        raenge += pg.textsOf(QStringLiteral("dtTeamRng"));
        totals += pg.textsOf(QStringLiteral("DataText95"));
        diffs += pg.textsOf(QStringLiteral("DataText96"));
        erg += pg.textsOf(QStringLiteral("dtErg"));
    }
    QCOMPARE(teams.size(), TVereinsrennen::Teams);
    QVERIFY(!teams.contains(QStringLiteral("SC Team I")));
    QCOMPARE(raenge.size(), TVereinsrennen::Teams);
    QCOMPARE(raenge.first(), QStringLiteral("1."));
    // Team A has three classified members (one disqualified): the other seven show their fourth.
    QCOMPARE(erg.count(NG), TVereinsrennen::Teams - 1);
    // Finds the selection's entry for the team printed first. This needs the heading to be the
    // bare team name; one with a team group, such as "Herren / SC Team A", would match no entry.
    const TMannschaftKnoten &beste = *std::find_if(a.teams.begin(), a.teams.end(),
                                                   [&](const TMannschaftKnoten &t) { return t.text == teams.first(); });
    if (druckart == 1) {
        // The first pass's race points of the three counting members, summed; no gap column.
        double summe = 0;
        // Only ticked members add to the expected total; the fourth has points too, but they must
        // not show up in it.
        for (const TMannschaftMitglied &m : beste.mitglieder)
            summe += m.checked ? m.rpunkte : 0;
        QCOMPARE(totals.first(), FormatDecimal(summe, 2));
        QVERIFY(diffs.isEmpty());
    } else {
        // Every team but the best shows its gap.
        QCOMPARE(diffs.size(), TVereinsrennen::Teams - 1);
        // The gap field must be absent for the best team, not printed empty, so a blank text would
        // be wrong even if the number of fields were right.
        QVERIFY(!diffs.contains(QString()));
    }
    const QStringList titel = pages.pages.first().textsOf(QStringLiteral("dtTitel"));
    QCOMPARE(titel, QStringList{QStringLiteral("OFFIZIELLE ERGEBNISLISTE MANNSCHAFTSWERTUNG")});
    // A club race without weather or referee prints neither the weather's captions nor a lone
    // "Schiedsrichter".
    QVERIFY(pages.pages.last().textsOf(QStringLiteral("dtWetter")).isEmpty());
    QVERIFY(pages.pages.first().textsOf(QStringLiteral("Text23")).isEmpty());
}

void TestMannschaftswertung::teamListToPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TVereinsrennen f;
    TScriptDialoge d;
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = BuildRangliste(f.Kontext(DzRiesenslalom), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    const TRanglisteErgebnis r = BuildRangliste(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, true), d);
    const QString pdf = f.prog.file(QStringLiteral("Mannschaftswertung.pdf"));
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    system.output.destination = Destination::Preview;
    // Lets someone look at the PDF, which otherwise lies among the test's own files. QFile::copy
    // does not overwrite, so an older copy under that name stays as it is.
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    QProcess pt;
    pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(pt.waitForFinished(30000));
    const QString text = QString::fromUtf8(pt.readAllStandardOutput()).simplified();
    // The first and the last rank stand for the whole list, the mark for an uncounted member, the
    // page line for the footer.
    for (const QString &t :
         {QStringLiteral("OFFIZIELLE ERGEBNISLISTE MANNSCHAFTSWERTUNG"), QStringLiteral("1. SC Team"),
          QStringLiteral("8. SC Team"), QStringLiteral("[NG]"), QStringLiteral("Seite 1 von")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

// The runs' lines of the header (course setter, start time, forerunners) go as a whole from a
// team list, captions with their values; the rest of the header stays.
void TestMannschaftswertung::teamListLeavesOutTheRunsLines()
{
    TVereinsrennen f;
    f.bewerb->freien_lk_benutzen = false;
    TDisziplin &dz = f.bewerb->disziplin[DzRiesenslalom];
    dz.SetListenkopfItem(21, QStringLiteral("S.Überall"));
    dz.SetListenkopfItem(22, QStringLiteral("GER"));
    // Not a clock time: the page's print time must not pass for it.
    dz.SetListenkopfItem(31, QStringLiteral("9.30 Uhr"));
    dz.SetListenkopfItem(23, QStringLiteral("P.Fuchs"));
    dz.SetListenkopfItem(24, QStringLiteral("AUT"));
    // The one item here that must survive, to show that the lines of the runs are dropped and not
    // the whole header.
    dz.SetListenkopfItem(2, QStringLiteral("SC Veranstalter"));
    f.bewerb->WriteData(f.Kontext(DzRiesenslalom));
    TScriptDialoge d;
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = BuildRangliste(f.Kontext(DzRiesenslalom), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    const TRanglisteErgebnis r = BuildRangliste(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, false), d);
    PageStream pages;
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    ReportSystem1().output.destination = Destination::Preview;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    // Joined in page order with a separator, so that a caption and the value right after it can be
    // looked for as one piece.
    const QString kopf = pages.pages.first().texts().join(u'|');
    QVERIFY2(kopf.contains(QStringLiteral("Organisator|SC Veranstalter")), qPrintable(kopf));
    // Captions and values are looked for separately: a caption left without its value would be
    // wrong, and so would a value without its caption. The names go without their initials, so a
    // different way of joining them would still be found.
    for (const QString &t : {QStringLiteral("Kurssetzer"), QStringLiteral("Überall"), QStringLiteral("Startzeit"),
                             QStringLiteral("9.30 Uhr"), QStringLiteral("Vorläufer"), QStringLiteral("Fuchs")})
        QVERIFY2(!kopf.contains(t), qPrintable(t + QStringLiteral(" in ") + kopf));
}

void TestMannschaftswertung::teamListHeadingsStandOverTheirValues_data()
{
    QTest::addColumn<int>("druckart");
    QTest::newRow("by time") << 0;
    QTest::newRow("by race points") << 1;
}

void TestMannschaftswertung::teamListHeadingsStandOverTheirValues()
{
    if (!PdfWoerterMoeglich())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(int, druckart);
    TVereinsrennen f(BaAllgemeinMitPunkten);
    Settings.FWertRKB[DzRiesenslalom] = 1000;
    TScriptDialoge d;
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Mannschaftsgruppe;
    p.Druckart = druckart;
    p = MannschaftErsterLauf(p);
    TRanglisteErgebnis erster = BuildRangliste(f.Kontext(DzRiesenslalom), p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    const TRanglisteErgebnis r = BuildRangliste(f.Kontext(DzRiesenslalom), MannschaftZweiterLauf(p, a, true), d);

    // What each field holds, from the page stream; where it lands, from the PDF.
    PageStream pages;
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    const QString pdf = f.prog.file(QStringLiteral("Mannschaftswertung.pdf"));
    // The second printing of the same result goes to the file; the stream from the first one stays
    // in pages for the comparison.
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintMannschaftswertung(f.Kontext(DzRiesenslalom), r));
    system.output.destination = Destination::Preview;
    const std::vector<TPdfWort> woerter = PdfWoerter(pdf);
    QVERIFY(!woerter.empty());

    // The column of the members' results changes its heading with the kind of list, while the
    // field in it remains dtErg.
    const QString wertung = druckart == 1 ? QStringLiteral("Punkte") : QStringLiteral("Wertung");
    // Pairs each field with the heading it belongs under. The names of the fields do not tell:
    // DataText95 holds the team total and stands under "Mannschaft".
    const struct {
        const char *feld;
        QString ueberschrift;
    } spalten[] = {{"dtTeamRng", QStringLiteral("Rg.")},
                   {"DataText95", QStringLiteral("Mannschaft")},
                   {"DataText96", QStringLiteral("Diff")},
                   {"dtTotal", QStringLiteral("Total")},
                   {"dtErg", wertung},
                   {"dtStn", QStringLiteral("StNr")}};
    // Counts the values really compared. Without it the test would pass if the fields were renamed
    // and the loops found nothing.
    int geprueft = 0;
    for (int s = 0; s < pages.pageCount(); ++s) {
        // The stream counts its pages from 0, the PDF from 1. The heading line is found by its
        // word "StNr".
        const std::vector<TPdfWort> kopf = PdfUeberschriften(woerter, s + 1, QStringLiteral("StNr"));
        QStringList koepfe;
        for (const TPdfWort &k : kopf)
            koepfe << k.text;
        QCOMPARE(koepfe.contains(QStringLiteral("Diff")), druckart == 0);
        // Also makes sure that kopf is not empty, which the search below needs for kopf.front().
        QVERIFY2(koepfe.contains(wertung), qPrintable(koepfe.join(u'|')));
        for (const auto &sp : spalten) {
            // A list by race points has no gap fields, so for DataText96 this loop has nothing to
            // do and the missing heading does no harm.
            for (const QString &wert : pages.pages[s].textsOf(QLatin1String(sp.feld))) {
                // The PDF is read word by word, so a value of several words is looked for by its
                // first: the padded "[NG]" loses its blanks and is found as one word.
                const QString erstes = wert.simplified().section(u' ', 0, 0);
                if (erstes.isEmpty())
                    continue;
                bool gefunden = false;
                for (const TPdfWort &w : woerter) {
                    // Only equal words on the same page and below the heading line qualify, as the
                    // same text may also stand in the header of the page.
                    if (w.seite != s + 1 || w.text != erstes || w.y0 <= kopf.front().y1)
                        continue;
                    const QString ueber = PdfUeberschriftUeber(kopf, w);
                    // A value that also stands in another column (a member's time) may sit there.
                    if (ueber == sp.ueberschrift)
                        gefunden = true;
                }
                // One hit under the right heading is enough, and the message names the headings
                // found, to show which column the value slipped into.
                QVERIFY2(gefunden,
                         qPrintable(QStringLiteral("%1 \"%2\" not under \"%3\" on page %4 (%5)")
                                        .arg(QLatin1String(sp.feld), erstes, sp.ueberschrift)
                                        .arg(s + 1)
                                        .arg(koepfe.join(u'|'))));
                ++geprueft;
            }
        }
    }
    // More than 24 comparisons with eight teams, so several columns must have been checked and not
    // just one field per team.
    QVERIFY(geprueft > 3 * TVereinsrennen::Teams);
}

void TestMannschaftswertung::commandFromTheDialogsToThePreview()
{
    TVereinsrennen f;
    ScriptedAnswerer answers;
    int prints = 0;
    QStringList teams;
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) {
        ++prints;
        for (const Page &pg : s.pages)
            teams += pg.textsOf(QStringLiteral("dtGruppe"));
    };
    ReportSystem1().output.destination = Destination::Preview;
    int auswahlGezeigt = 0;
    QStringList gesehen;
    // The dialogs are modal and hold up the command until they close. The timer goes on in their
    // event loop and works them from there; between two dialogs no widget matches and a tick does
    // nothing.
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *v = qobject_cast<TTeamwertVormaske *>(w)) {
            gesehen << v->windowTitle();
            // The blanks around the 3 must not matter: the number has to be read as if they were
            // not there.
            v->edtSelektieren->setText(QStringLiteral(" 3 "));
            QTest::keyClick(v, Qt::Key_F2);
        } else if (auto *s = qobject_cast<TTeamwertung *>(w)) {
            gesehen << s->windowTitle();
            // First "Weiter" prints; the dialog comes back with its ticks for the next one.
            if (auswahlGezeigt++ == 0) {
                QCOMPARE(s->TeamItem(0)->checkState(0), Qt::Checked);
                QTest::keyClick(s, Qt::Key_F2);
            } else {
                // The ticks are the same as before the printing, so the dialog came back with its
                // selection and was not built anew without one.
                QCOMPARE(s->TeamItem(0)->checkState(0), Qt::Checked);
                QTest::keyClick(s, Qt::Key_Escape);
            }
        }
    });
    timer.start();
    TScriptDialoge dialoge;
    // Returns only after the selection has been closed with Escape, so the counters below are
    // final.
    RunMannschaftswertungCommand(MannschaftLaeufe(dialoge), dialoge);
    timer.stop();
    // The first dialog appears once, the selection twice: after printing, the command goes back to
    // the selection and not to the start.
    QCOMPARE(gesehen, (QStringList{TeamwertVormaskeCaption(), TeamwertungCaption(), TeamwertungCaption()}));
    // One print for two showings of the selection: leaving it with Escape must not print.
    QCOMPARE(prints, 1);
    QCOMPARE(teams.size(), TVereinsrennen::Teams);
    QVERIFY(answers.messages.isEmpty());
}

void TestMannschaftswertung::noClassifiedTeamMember()
{
    TVereinsrennen f;
    DbExec(f.dm->cxnBewerb(), QStringLiteral("UPDATE tblTeilnehmer SET mannschaft = NULL"));
    ScriptedAnswerer answers;
    // Fires as soon as the dialog's event loop runs. Once is enough, as the command ends with a
    // message and opens no selection.
    QTimer::singleShot(0, [] {
        if (auto *v = qobject_cast<TTeamwertVormaske *>(QApplication::activeModalWidget()))
            QTest::keyClick(v, Qt::Key_F2);
    });
    int laeufe = 0;
    TScriptDialoge dialoge;
    RunMannschaftswertungCommand(
        [&](const TBefehlsKontext &c, const TRanglisteOptions &p) {
            ++laeufe;
            return BuildRangliste(c, p, dialoge);
        },
        dialoge);
    // The first pass has to run to find out that nobody is classified for a team; a second one
    // would have nothing to rank.
    QCOMPARE(laeufe, 1);
    QCOMPARE(answers.messages.size(), 1);
    QCOMPARE(answers.messages.first().text, KeineKlassiertenText());
}

// Without an F-value every member would get the same race points and every team the same total.
void TestMannschaftswertung::commandByRacePointsWithoutFValuePrintsNothing()
{
    TVereinsrennen f(BaAllgemeinMitPunkten);
    ScriptedAnswerer answers;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *v = qobject_cast<TTeamwertVormaske *>(w)) {
            // Index 1 is the list by race points, the kind that needs an F-value.
            v->cbbDruckart->setCurrentIndex(1);
            QTest::keyClick(v, Qt::Key_F2);
        } else if (w) {
            // Closes whatever else may open, so that an unexpected dialog leads to a failing check
            // and not to a test that hangs.
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    timer.start();
    int laeufe = 0;
    TScriptDialoge dialoge; // the F-value prompt is cancelled
    RunMannschaftswertungCommand(
        [&](const TBefehlsKontext &c, const TRanglisteOptions &p) {
            ++laeufe;
            return BuildRangliste(c, p, dialoge);
        },
        dialoge);
    QCOMPARE(dialoge.fwertRufe, 1);
    // The question comes before the first pass, so after cancelling not even that one has been
    // run.
    QCOMPARE(laeufe, 0);
    QVERIFY(answers.messages.isEmpty());
}

void TestMannschaftswertung::unfinishedRunLeadsToTheEliminationsAndBack()
{
    TVereinsrennen f;
    // Takes away all times of the discipline, so its first run counts as unfinished and the
    // command may not rank anything.
    DbExec(f.dm->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit WHERE disziplin = 2"));
    ScriptedAnswerer answers;
    // Yes leads to the eliminations. Coming back, the command checks again, finds the run still
    // unfinished and asks once more; No then ends it.
    answers.messageAnswers = {UserDialogs::Yes, UserDialogs::No};
    int laeufe = 0;
    TScriptDialoge dialoge;
    RunMannschaftswertungCommand(
        [&](const TBefehlsKontext &, const TRanglisteOptions &) {
            ++laeufe;
            return TRanglisteErgebnis{};
        },
        dialoge);
    QCOMPARE(laeufe, 0);
    QCOMPARE(answers.messages.size(), 2);
    // Nothing was entered in between, so the second message has to name the same run as the first.
    for (const auto &m : answers.messages)
        QVERIFY(m.text.startsWith(QStringLiteral("Funktion nicht möglich: Durchgang 1 wurde")));
}

// With Qt Widgets in use this creates a QApplication, which the dialogs and the timer need. The
// moc file is included below because the class with Q_OBJECT is declared in this source and not in
// a header.
QTEST_MAIN(TestMannschaftswertung)
#include "tst_mannschaftswertung.moc"
