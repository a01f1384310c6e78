// The combination ranking: folding discipline rankings (times, race points with both caps,
// participants missing in a discipline) as a table, the title and number texts, which
// disciplines can be combined, a two-discipline combination of a club race with its official
// race points left as stored, the list on the page stream and the command from its dialog.
#include "core/DbVer.h"
#include "core/TimeUtils.h"
#include "platform/report/PageStream.h"
#include "results/output/KombinationswertungDialog.h"
#include "results/output/PrintKombinationswertung.h"
#include "results/output/PrintMannschaftswertung.h"
#include "results/ranking/Kombinationswertung.h"

#include "RanglisteFixture.h"
#include "VereinsrennenFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Rpt;

namespace {

// "1=61.50 2=60" : the classified entries of one discipline, by id, with their total in seconds
// (or race points).
TRangListe Disziplin(const QString &laeufe, bool punkte)
{
    TRangListe l;
    // Empty parts are skipped, so extra blanks do no harm and an empty string gives an empty
    // ranking.
    for (const QString &e : laeufe.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList t = e.split(u'=');
        auto p = std::make_unique<TPersonRang>(Teilnehmer(t[0].toInt()));
        p->status = TRangStatus::Klassiert();
        const double v = t[1].toDouble();
        // With points, everybody gets the same time of 50 seconds. "1=45.10" then has 45.10 only
        // in its race points, and a merge that added times by mistake would show up in the total.
        p->total = punkte ? Sek(50) : Sek(v);
        p->rpunkte = punkte ? v : 0;
        l.push_back(std::move(p));
    }
    return l;
}

// Turns a value into the text that the merge table expects: times are converted to seconds, points
// are taken as they are, both with two decimals.
QString Wert(double v, bool punkte)
{
    // Values this large stand for a block without a result, such as the third block when only two
    // disciplines are combined.
    if (v >= 1e99)
        return QStringLiteral("-");
    return QString::number(punkte ? v : InSek(v), 'f', 2);
}

} // namespace

// The tests share the one report system behind ReportSystem1() and the global Settings. A test
// that prints therefore sets the destination and sets or clears the preview hook itself, and does
// not rely on what an earlier test left there.
class TestKombinationswertung : public QObject {
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void titleAndNumbers_data();
    void titleAndNumbers();
    void disciplineComplete_data();
    void disciplineComplete();
    void clubRaceOfTwoDisciplines_data();
    void clubRaceOfTwoDisciplines();
    void fValueCancelledForOneDiscipline();
    void combinationOnThePageStream();
    void pointsTableRanksMorePointsFirst();
    void combinationToPdf();
    void commandFromTheDialogToThePreview();
    void commandWithNobodyInEveryDiscipline();
    void unfinishedRunLeadsToTheEliminationsAndBack();
};

void TestKombinationswertung::merge_data()
{
    // One string per discipline, in the order of merging. The first fills block 1, the second
    // block 2, the third block 3.
    QTest::addColumn<QStringList>("disziplinen");
    QTest::addColumn<int>("druckart");
    QTest::addColumn<int>("schema");
    QTest::addColumn<QStringList>("liste"); // "id: block1|block2|block3 = total", by id

    // 61.50 + 58.25 = 119.75. Participant 2 has no entry in the second discipline and drops out,
    // and the unused third block stays "-".
    QTest::newRow("two by time") << QStringList{"1=61.50 2=60", "1=58.25"} << 0 << 0
                                 << QStringList{"1: 61.50|58.25|- = 119.75"};
    // For participant 1, 45.10 + 9999.99 would be 10045.09, so the total stops at 9999.00 while
    // the block keeps its 9999.99. Participant 2 stays below the cap with 12 + 30.50 = 42.50.
    QTest::newRow("race points capped for the F-value")
        << QStringList{"1=45.10 2=12", "1=9999.99 2=30.5"} << 1 << 0
        << QStringList{"1: 45.10|9999.99|- = 9999.00", "2: 12.00|30.50|- = 42.50"};
    // A rank beyond the table has no points (10000, or 9999.99 as a file keeps them): it adds none.
    QTest::newRow("no table points add nothing")
        << QStringList{"1=45.10 2=10000 3=10000", "1=9999.99 2=80 3=10000"} << 1 << 1
        << QStringList{"1: 45.10|9999.99|- = 45.10", "2: 10000.00|80.00|- = 80.00",
                       "3: 10000.00|10000.00|- = 10000.00"};
    // The 10000 is left out of the sum but still counts as taking part: 100 + 60 = 160 for
    // participant 1 and 80 + 100 = 180 for participant 2, and both stay in the list.
    QTest::newRow("table points of three")
        << QStringList{"1=100 2=80", "1=10000 2=100", "1=60 2=10000"} << 1 << 1
        << QStringList{"1: 100.00|10000.00|60.00 = 160.00", "2: 80.00|100.00|10000.00 = 180.00"};
    // Participant 2 has the first and third discipline, which is not enough: one gap in the middle
    // removes the entry.
    QTest::newRow("three, one missing in the second")
        << QStringList{"1=60 2=61", "1=62", "1=63 2=64"} << 0 << 0 << QStringList{"1: 60.00|62.00|63.00 = 185.00"};
    // Here the gap is in the first discipline. Participant 2 turns up only in the later ones and
    // must not enter the list through them.
    QTest::newRow("absent from the first")
        << QStringList{"1=60", "1=62 2=61", "1=63 2=64"} << 0 << 0 << QStringList{"1: 60.00|62.00|63.00 = 185.00"};
    // No participant is in both disciplines. The expected result is an existing but empty list,
    // which the test tells apart from no list at all.
    QTest::newRow("nobody in both") << QStringList{"1=60", "2=61"} << 0 << 0 << QStringList{};
}

// Folds the disciplines one after the other into one list, drops the incomplete entries and writes
// what is left as text, so that a row of the table can be compared in one go.
void TestKombinationswertung::merge()
{
    QFETCH(QStringList, disziplinen);
    QFETCH(int, druckart);
    QFETCH(int, schema);
    TRanglisteOptions p;
    p.Druckart = druckart;
    p.Berechnungsschema = schema;
    // Holds no value before the first merge. After the merges it has to hold a list, even one in
    // which nobody is complete.
    std::optional<TRangListe> kombi;
    for (const QString &d : disziplinen)
        MergeKombination(kombi, Disziplin(d, druckart == 1), p);
    QVERIFY(kombi.has_value());
    // Needs the number of merged disciplines, since an entry is complete only when it has a result
    // in each of them. It has to run after the last merge.
    KeepCompleteKombination(*kombi, int(disziplinen.size()));
    // The expected rows are listed by id. Ranking order is not the subject here, so the list is
    // sorted to make the comparison independent of it.
    std::sort(kombi->begin(), kombi->end(), [](const auto &a, const auto &b) { return a->id < b->id; });
    QStringList liste;
    const bool punkte = druckart == 1;
    for (const auto &e : *kombi) {
        QCOMPARE(e->status.Gepackt(), 0);
        // The id fills %1 first. The four values then go in with a single call, which fills the
        // lowest markers left, %2 to %5.
        liste << QStringLiteral("%1: %2|%3|%4 = %5")
                     .arg(e->id)
                     .arg(Wert(e->lauf[0].netto, punkte), Wert(e->lauf[1].netto, punkte),
                          Wert(e->lauf[2].netto, punkte), Wert(e->total, punkte));
    }
    QTEST(liste, "liste");
}

void TestKombinationswertung::titleAndNumbers_data()
{
    QTest::addColumn<QString>("nummerGS");
    QTest::addColumn<QString>("nummerSL");
    QTest::addColumn<QString>("nummern");

    // Each number brings its own comma, the last one too, so the text ends with a comma and two
    // blanks.
    QTest::newRow("both numbered") << "1234"
                                   << "1235"
                                   << "Bewerbsnummer 1234, 1235,  ";
    // A number of blanks only counts as none, and the blank after 1235 is trimmed before the comma
    // is added.
    QTest::newRow("one numbered") << " "
                                  << "1235 "
                                  << "Bewerbsnummer 1235,  ";
    // Without any number the caption goes as well, and the text is empty.
    QTest::newRow("none numbered") << ""
                                   << "  "
                                   << "";
}

void TestKombinationswertung::titleAndNumbers()
{
    QFETCH(QString, nummerGS);
    QFETCH(QString, nummerSL);
    TBewerb b(false, quint8(BaVereinsBewerb));
    b.disziplin[DzRiesenslalom].bewerbsnummer = nummerGS;
    b.disziplin[DzSlalom].bewerbsnummer = nummerSL;
    b.disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("9999"); // not ticked
    b.disziplin[DzRiesenslalom].SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
    b.disziplin[DzSlalom].SetListenkopfItem(LkDisziplinName, QStringLiteral("Torlauf"));
    // The braces set every discipline to false, so only the two ticked in the next line take part.
    TKombiDisziplinen d{};
    d[DzRiesenslalom] = d[DzSlalom] = true;
    QTEST(KombinationNummern(b, d), "nummern");
    // The title does not depend on the numbers and is the same for each row. It names the ticked
    // disciplines by their list heading, after a line break.
    QCOMPARE(KombinationTitel(b, d), QStringLiteral("Kombination  \r\nRiesentorlauf, Torlauf"));
}

void TestKombinationswertung::disciplineComplete_data()
{
    // Each change breaks a single condition for a complete discipline, while the rows without SQL
    // show that the unchanged race meets them.
    QTest::addColumn<QString>("aenderung"); // SQL run on the club race first, or none
    QTest::addColumn<int>("disziplin");
    QTest::addColumn<bool>("komplett");

    QTest::newRow("one run, all finished") << "" << int(DzRiesenslalom) << true;
    QTest::newRow("two runs, all finished") << "" << int(DzSlalom) << true;
    QTest::newRow("not active") << "" << int(DzAbfahrt) << false;
    // One participant without a start number is enough to make the discipline incomplete, although
    // the others have theirs.
    QTest::newRow("a start number missing")
        << "UPDATE tblTeilnehmer SET startnrsl = NULL WHERE id = 7" << int(DzSlalom) << false;
    // Only the second time of participant 7 goes. The first run stays complete, so the check has
    // to look at both runs.
    QTest::newRow("the second run unfinished")
        << "DELETE FROM tblZeit WHERE disziplin = 3 AND durchgang = 2 AND teilnehmer = 7" << int(DzSlalom) << false;
    // With no participants there is no unfinished one either. The discipline must still not count
    // as complete.
    QTest::newRow("nobody takes part") << "UPDATE tblTeilnehmer SET slaktiv = 0" << int(DzSlalom) << false;
}

void TestKombinationswertung::disciplineComplete()
{
    QFETCH(QString, aenderung);
    QFETCH(int, disziplin);
    // Each row gets a race of its own, so the SQL of one row does not reach the next.
    TVereinsrennen f;
    // The change goes straight into the competition file and not through the record in memory. The
    // check is given the connection and has to find it there.
    if (!aenderung.isEmpty())
        DbExec(f.dm->cxnBewerb(), aenderung);
    QTEST(IsDisziplinKomplett(f.dm->cxnBewerb(), *f.bewerb, disziplin), "komplett");
}

void TestKombinationswertung::clubRaceOfTwoDisciplines_data()
{
    QTest::addColumn<int>("druckart");
    QTest::newRow("by time") << 0;
    QTest::newRow("by race points") << 1;
}

// Compares the combination with the single rankings it was built from. The ranking function passed
// in notes what it returned for each discipline, and the blocks and totals are then checked
// against those notes.
void TestKombinationswertung::clubRaceOfTwoDisciplines()
{
    QFETCH(int, druckart);
    TVereinsrennen f(BaAllgemeinMitPunkten);
    // Both disciplines get an F-value in advance, so that the rankings by race points need not ask
    // for one. The check of the recorded calls at the end relies on no dialog having come up.
    Settings.FWertRKB[DzRiesenslalom] = 1000;
    Settings.FWertRKB[DzSlalom] = 800;
    // The stored race points are read before anything is ranked and compared again at the end:
    // building a combination must not change them.
    const QMap<int, double> gs = f.Rennpunkte(DzRiesenslalom), sl = f.Rennpunkte(DzSlalom);
    TScriptDialoge d;
    TKombiDisziplinen disziplinen{};
    disziplinen[DzRiesenslalom] = disziplinen[DzSlalom] = true;
    TRanglisteOptions p;
    p.Druckart = druckart;
    std::map<int, std::map<int, double>> ergebnis; // discipline -> id -> total or race points
    // Called once per discipline, with the discipline in the context. It ranks as usual and keeps
    // each entry's total or race points under discipline and id.
    const TRanglisteLauf lauf = [&](const TBefehlsKontext &c, const TRanglisteOptions &o) {
        TRanglisteErgebnis r = BuildRangliste(c, o, d);
        for (const auto &e : r.liste)
            ergebnis[c.disziplin][e->id] = druckart == 1 ? e->rpunkte : e->total;
        return r;
    };
    const TKombinationErgebnis k = BuildKombinationswertung(f.Kontext(DzRiesenslalom), p, disziplinen, lauf, d);
    QVERIFY(!k.abgebrochen);
    const TRanglisteErgebnis &r = k.rangliste;
    // Runner 3 is out in the giant slalom, runner 10 in the slalom.
    QCOMPARE(int(r.liste.size()), TVereinsrennen::Laeufer - 2);
    // Each of the two has a result in only one of the disciplines, so both are missing from the
    // combination. That is why it has two entries fewer than the race has runners.
    QVERIFY(!Eintrag(r, 3) && !Eintrag(r, 10));
    for (const auto &e : r.liste) {
        const double a = ergebnis[DzRiesenslalom][e->id], b = ergebnis[DzSlalom][e->id];
        // Block 0 belongs to the giant slalom and block 1 to the slalom, and each holds the value
        // of the single ranking unchanged.
        QCOMPARE(e->lauf[0].netto, a);
        QCOMPARE(e->lauf[1].netto, b);
        // Race points stop at 9999. For times the limit of 1e100 is out of reach, so the plain sum
        // is expected.
        QCOMPARE(e->total, std::min(a + b, druckart == 1 ? 9999.0 : 1e100));
    }
    // Lower totals come first, for times and for these race points alike. Equal totals may stand
    // next to each other.
    for (size_t i = 1; i < r.liste.size(); ++i)
        QVERIFY(r.liste[i - 1]->total <= r.liste[i]->total);
    QCOMPARE(r.liste.front()->rang, 1);
    QCOMPARE(f.Rennpunkte(DzRiesenslalom), gs);
    QCOMPARE(f.Rennpunkte(DzSlalom), sl);
    QVERIFY(d.rufe.empty()); // no penalty dialog for a combination
}

// A ranking by race points needs an F-value for each discipline. The one missing for the slalom
// leads to a question, and when that is not answered with a value, the whole combination is given
// up, including the finished giant slalom.
void TestKombinationswertung::fValueCancelledForOneDiscipline()
{
    TVereinsrennen f(BaAllgemeinMitPunkten);
    Settings.FWertRKB[DzRiesenslalom] = 1000; // the slalom has none
    TScriptDialoge d;
    TKombiDisziplinen disziplinen{};
    disziplinen[DzRiesenslalom] = disziplinen[DzSlalom] = true;
    TRanglisteOptions p;
    p.Druckart = 1;
    QList<int> gerankt;
    const TKombinationErgebnis k = BuildKombinationswertung(
        f.Kontext(DzRiesenslalom), p, disziplinen,
        [&](const TBefehlsKontext &c, const TRanglisteOptions &o) {
            // Records which disciplines got as far as being ranked.
            gerankt << c.disziplin;
            return BuildRangliste(c, o, d);
        },
        d);
    QVERIFY(k.abgebrochen);
    QCOMPARE(d.fwertRufe, 1);
    // The slalom is missing here, so its F-value is asked for before the ranking function is
    // called.
    QCOMPARE(gerankt, QList<int>{DzRiesenslalom});
}

void TestKombinationswertung::combinationOnThePageStream()
{
    TVereinsrennen f;
    TScriptDialoge d;
    TKombiDisziplinen disziplinen{};
    disziplinen[DzRiesenslalom] = disziplinen[DzSlalom] = true;
    const TKombinationErgebnis k = BuildKombinationswertung(
        f.Kontext(DzRiesenslalom), TRanglisteOptions{}, disziplinen,
        [&](const TBefehlsKontext &c, const TRanglisteOptions &o) { return BuildRangliste(c, o, d); }, d);
    PageStream pages;
    // Takes the place of the preview window and copies the stream, so the pages can be examined
    // after the print call has returned.
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    ReportSystem1().output.destination = Destination::Preview;
    QVERIFY(PrintKombinationswertung(f.Kontext(DzRiesenslalom), k.rangliste, disziplinen));
    QStringList namen, z1, z2, z3, total;
    // The list may run over several pages. The texts are collected by the name of their field, and
    // entry i of each column belongs to the same row.
    for (const Page &pg : pages.pages) {
        namen += pg.textsOf(QStringLiteral("dtName"));
        z1 += pg.textsOf(QStringLiteral("dtZ1"));
        z2 += pg.textsOf(QStringLiteral("dtZ2"));
        z3 += pg.textsOf(QStringLiteral("dtZ3"));
        total += pg.textsOf(QStringLiteral("dtTotal"));
    }
    QCOMPARE(namen.size(), TVereinsrennen::Laeufer - 2);
    const TPersonRang &erster = *k.rangliste.liste.front();
    QCOMPARE(namen.first(), erster.nachname + QStringLiteral(" Max"));
    // The expected text comes from the same formatting function with the same precision. What is
    // tested is which value lands in which column.
    QCOMPARE(z1.first(), FormatZeit(erster.lauf[0].netto, TZeitGenauigkeit{}, 0, 0, 2));
    QCOMPARE(z2.first(), FormatZeit(erster.lauf[1].netto, TZeitGenauigkeit{}, 0, 0, 2));
    // No third discipline: the row's dots, no time.
    QVERIFY(!z3.first().isEmpty() && z3.first().count(u'.') == z3.first().size());
    QCOMPARE(total.first(), FormatZeit(erster.total, TZeitGenauigkeit{}, 0, 0, 2));
    const Page &eins = pages.pages.first();
    // The heading may consist of several texts, so they are joined before searching.
    QVERIFY(
        eins.textsOf(QStringLiteral("dtDisziplin")).join(QString()).contains(QStringLiteral("Riesentorlauf, Torlauf")));
    QVERIFY(eins.textsOf(QStringLiteral("dtDatumOrt"))
                .join(QString())
                .startsWith(QStringLiteral("Bewerbsnummer 1234, 1235,")));
    QCOMPARE(eins.textsOf(QStringLiteral("dtTitel")), QStringList{QStringLiteral("OFFIZIELLE ERGEBNISLISTE")});
}

// A club combination of 38 by a points table of ten ranks: the winner of both disciplines first,
// more points before fewer, a discipline beyond the table adding nothing, and the runners without
// any points after all others, on the page and in the PDF.
void TestKombinationswertung::pointsTableRanksMorePointsFirst()
{
    TVereinsrennen f;
    const QString stammdat = f.prog.file(QStringLiteral("DATA/STAMMDAT.db"));
    // The master data file has to exist before the data module is pointed to it. It lies in the
    // fixture's own folder, so emptying its points table touches no other data.
    QVERIFY(CreateStammdatIfMissing(stammdat));
    f.dm->SetStammdatFile(stammdat);
    DbExec(f.dm->cxnStammdat(), QStringLiteral("DELETE FROM tblPunkte"));
    // The points for ranks 1 to 10. Rank 11 and beyond find no row in the table and so get no
    // points.
    const double tabelle[] = {100, 80, 60, 50, 45, 40, 36, 32, 29, 26};
    for (int rang = 1; rang <= 10; ++rang)
        DbExec(f.dm->cxnStammdat(), QStringLiteral("INSERT INTO tblPunkte (rang, punkte) VALUES (?, ?)"),
               {rang, tabelle[rang - 1]});
    TScriptDialoge d;
    TKombiDisziplinen disziplinen{};
    disziplinen[DzRiesenslalom] = disziplinen[DzSlalom] = true;
    TRanglisteOptions p;
    p.Druckart = 1;
    // Together with Druckart 1 this takes the points from the table instead of from the F-value.
    // More points are then better, the reverse of the order in the club race test above.
    p.Berechnungsschema = 1;
    const TKombinationErgebnis k = BuildKombinationswertung(
        f.Kontext(DzRiesenslalom), p, disziplinen,
        [&](const TBefehlsKontext &c, const TRanglisteOptions &o) { return BuildRangliste(c, o, d); }, d);
    QVERIFY(!k.abgebrochen);
    PageStream pages;
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    ReportSystem1().output.destination = Destination::Preview;
    QVERIFY(PrintKombinationswertung(f.Kontext(DzRiesenslalom), k.rangliste, disziplinen));
    QStringList rang, namen, z1, z2, total; // the ranks of the tied ones are empty
    for (const Page &pg : pages.pages) {
        rang += pg.textsOf(QStringLiteral("dtRng"));
        namen += pg.textsOf(QStringLiteral("dtName"));
        z1 += pg.textsOf(QStringLiteral("dtZ1"));
        z2 += pg.textsOf(QStringLiteral("dtZ2"));
        total += pg.textsOf(QStringLiteral("dtTotal"));
    }
    // The same two runners drop out as in the other combinations of this race.
    const int n = TVereinsrennen::Laeufer - 2;
    QCOMPARE(namen.size(), n);
    // Runner 23 is the fastest in both.
    QCOMPARE(namen.first(), QStringLiteral("LÄUFER23 Max"));
    QCOMPARE(rang.first(), QStringLiteral("1."));
    // 100 points for each first place, printed with a decimal comma.
    QCOMPARE(total.first(), QStringLiteral("200,00"));
    const QString keine = QStringLiteral("---");
    // Reads a printed value back as a number. The dashes count as 0, so the sum of a row also
    // works when one of its disciplines gave no points.
    const auto punkte = [&keine](const QString &t) {
        return t == keine ? 0.0 : QString(t).replace(u',', u'.').toDouble();
    };
    // Counts the rows without points met so far. Once it is above 0, a row with points would be in
    // the wrong place.
    int ohne = 0;
    for (int i = 0; i < n; ++i) {
        if (total[i] == keine) {
            // A total of dashes is right only when both disciplines show dashes too.
            QCOMPARE(z1[i], keine);
            QCOMPARE(z2[i], keine);
            ++ohne;
        } else {
            QVERIFY2(ohne == 0, qPrintable(namen[i] + QStringLiteral(" after a runner without points")));
            // A row with points in one discipline only, say 26,00 and dashes, must have the total
            // 26,00.
            QCOMPARE(punkte(total[i]), punkte(z1[i]) + punkte(z2[i]));
            if (i > 0)
                QVERIFY2(punkte(total[i]) <= punkte(total[i - 1]), qPrintable(namen[i]));
        }
    }
    // Those without points share the last rank.
    const TPersonRang &ersterOhne = *k.rangliste.liste[size_t(n - ohne)];
    // The rows without points are the last ones, so the first of them has the index n - ohne and a
    // rank one higher. With 36 rows and 20 of them without points, that is index 16 and rank 17.
    QCOMPARE(ersterOhne.rang, n - ohne + 1);
    // The tied rows after the first add no rank text, so the last text in this list is the shared
    // rank. For the same reason the list must not be indexed by row.
    QCOMPARE(rang.last(), QStringLiteral("%1.").arg(n - ohne + 1));
    // Ten ranks in each discipline of 36: most runners get points in neither.
    QVERIFY(ohne > 10);

    // The page checks above have run by now. Without the tool only the PDF part is left out, and
    // the test is reported as skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = f.prog.file(QStringLiteral("KombinationTabelle.pdf"));
    ReportSystem &system = ReportSystem1();
    // The hook is cleared and the destination set to a file, so this print writes a real PDF.
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintKombinationswertung(f.Kontext(DzRiesenslalom), k.rangliste, disziplinen));
    // The report system outlives this test, so the destination goes back to the preview.
    system.output.destination = Destination::Preview;
    QProcess pt;
    // With -layout the columns of a printed row stay on one text line, which the search by name
    // needs. The last argument sends the text to standard output.
    pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(pt.waitForFinished(30000));
    const QStringList zeilen = QString::fromUtf8(pt.readAllStandardOutput()).split(u'\n');
    // Finds the printed line of a runner. The blank after the name keeps LÄUFER2 from matching
    // LÄUFER23, and simplified() reduces the gaps between columns to single blanks. If there is no
    // such line the result is empty, and the checks on the line's end fail.
    const auto zeile = [&zeilen](const QString &name) {
        for (const QString &z : zeilen)
            if (z.contains(name + u' '))
                return z.simplified();
        return QString();
    };
    const QString sieger = zeile(QStringLiteral("LÄUFER23"));
    QVERIFY2(sieger.startsWith(QStringLiteral("1. ")) && sieger.endsWith(QStringLiteral("200,00")), qPrintable(sieger));
    // The first word of the name field is the surname, which is enough to find the line.
    const QString ohnePunkte = zeile(namen.last().section(u' ', 0, 0));
    QVERIFY2(!ohnePunkte.startsWith(QStringLiteral("1. ")) && ohnePunkte.endsWith(keine), qPrintable(ohnePunkte));
}

// Prints a combination by time to a PDF and reads its text back, to check the headings and the
// counts in the file itself.
void TestKombinationswertung::combinationToPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TVereinsrennen f;
    TScriptDialoge d;
    TKombiDisziplinen disziplinen{};
    disziplinen[DzRiesenslalom] = disziplinen[DzSlalom] = true;
    const TKombinationErgebnis k = BuildKombinationswertung(
        f.Kontext(DzRiesenslalom), TRanglisteOptions{}, disziplinen,
        [&](const TBefehlsKontext &c, const TRanglisteOptions &o) { return BuildRangliste(c, o, d); }, d);
    const QString pdf = f.prog.file(QStringLiteral("Kombination.pdf"));
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintKombinationswertung(f.Kontext(DzRiesenslalom), k.rangliste, disziplinen));
    system.output.destination = Destination::Preview;
    // Setting this variable to a path keeps a copy of the PDF to look at. QFile::copy does not
    // replace an existing file, so an old copy has to be removed first.
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    QProcess pt;
    pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(pt.waitForFinished(30000));
    // Line breaks and column gaps become single blanks, so the phrases below are found wherever
    // the layout wrapped them.
    const QString text = QString::fromUtf8(pt.readAllStandardOutput()).simplified();
    // The combination counts its entries, all classified, and prints no caption for the none left out.
    const QString zahlen = QStringLiteral("Teilnehmer: %1 klassiert: %1").arg(k.rangliste.liste.size());
    for (const QString &t : {QStringLiteral("Kombination"), QStringLiteral("Riesentorlauf, Torlauf"),
                             QStringLiteral("Bewerbsnummer 1234, 1235"), QStringLiteral("OFFIZIELLE ERGEBNISLISTE"),
                             QStringLiteral("Seite 1 von"), zahlen})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
    QVERIFY(!text.contains(QStringLiteral("nicht klassiert")));
}

void TestKombinationswertung::commandFromTheDialogToThePreview()
{
    TVereinsrennen f;
    ScriptedAnswerer answers;
    PageStream pages;
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    ReportSystem1().output.destination = Destination::Preview;
    QList<bool> ankreuzbar, angekreuzt;
    // The command opens a modal dialog and does not return until it is closed. The timer is set
    // beforehand and fires inside the dialog's event loop, where the boxes can be read and the
    // dialog confirmed.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TKombinationswertung *>(QApplication::activeModalWidget());
        // Without the expected dialog both lists stay empty and the comparison below fails.
        if (!dlg)
            return;
        for (int i = 0; i < dlg->clbDisziplinen->count(); ++i) {
            ankreuzbar << bool(dlg->clbDisziplinen->item(i)->flags() & Qt::ItemIsEnabled);
            angekreuzt << (dlg->clbDisziplinen->item(i)->checkState() == Qt::Checked);
        }
        dlg->cbbDruckart->setCurrentIndex(0);
        // F2 confirms the dialog and lets the command go on to print.
        QTest::keyClick(dlg, Qt::Key_F2);
    });
    TScriptDialoge d;
    RunKombinationswertungCommand(
        [&](const TBefehlsKontext &c, const TRanglisteOptions &o) { return BuildRangliste(c, o, d); }, d);
    // Of the six disciplines in the list, only the two held in this race can be ticked, and both
    // are ticked from the start.
    const QList<bool> zwei{false, false, true, true, false, false};
    QCOMPARE(ankreuzbar, zwei);
    QCOMPARE(angekreuzt, zwei);
    QVERIFY(!pages.pages.isEmpty());
    QVERIFY(answers.messages.isEmpty());
}

// Each discipline can be combined, but no runner is left in both. The command must then show a
// single information message and print nothing.
void TestKombinationswertung::commandWithNobodyInEveryDiscipline()
{
    TVereinsrennen f;
    ScriptedAnswerer answers;
    int drucke = 0;
    ReportSystem1().OverridePreview = [&](ReportSystem &, const PageStream &) { ++drucke; };
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TKombinationswertung *>(QApplication::activeModalWidget())) {
            dlg->cbbDruckart->setCurrentIndex(0);
            QTest::keyClick(dlg, Qt::Key_F2);
        }
    });
    TScriptDialoge d;
    RunKombinationswertungCommand(
        [&](const TBefehlsKontext &c, const TRanglisteOptions &o) {
            TRanglisteErgebnis r = BuildRangliste(c, o, d);
            // The slalom is ranked normally and then emptied. The dialog's checks on the
            // competition still pass, and only the merged list ends up empty.
            if (c.disziplin == DzSlalom)
                r.liste.clear();
            return r;
        },
        d);
    QCOMPARE(drucke, 0);
    QCOMPARE(answers.messages.size(), 1);
    QCOMPARE(answers.messages.first().text, KeineKlassiertenText());
    QCOMPARE(answers.messages.first().icon, UserDialogs::Icon::Information);
}

// The checks of the current discipline ask to finish its run first; the eliminations, then the
// checks again.
void TestKombinationswertung::unfinishedRunLeadsToTheEliminationsAndBack()
{
    TVereinsrennen f;
    // Takes away the times of the current discipline, so its first run is no longer finished when
    // the command checks it.
    DbExec(f.dm->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit WHERE disziplin = 2"));
    ScriptedAnswerer answers;
    // Yes to the first message leads to the eliminations. They add no times here, so the repeated
    // check shows the same message, and No ends the command.
    answers.messageAnswers = {UserDialogs::Yes, UserDialogs::No};
    int laeufe = 0;
    TScriptDialoge d;
    RunKombinationswertungCommand(
        [&](const TBefehlsKontext &, const TRanglisteOptions &) {
            // Must stay at 0: the checks come before any ranking, and the command ends without
            // getting past them.
            ++laeufe;
            return TRanglisteErgebnis{};
        },
        d);
    QCOMPARE(laeufe, 0);
    QCOMPARE(answers.messages.size(), 2);
    for (const auto &m : answers.messages)
        QVERIFY(m.text.startsWith(QStringLiteral("Funktion nicht möglich: Durchgang 1 wurde")));
}

QTEST_MAIN(TestKombinationswertung)
#include "tst_kombinationswertung.moc"
