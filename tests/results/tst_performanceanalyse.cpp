// The split-time analysis: a small race with two splits analysed as a table (section times, ranks
// per section, gaps, ties, missing and impossible splits, "Zw1 als Zw2", no intermediate capture,
// groups), the speeds from the course lengths, the length rules; then the same race read from a
// competition file by club, printed on the page stream, and the dialog's checks and lengths.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "platform/report/ReportEngine.h"
#include "results/output/PerformanceAnalyse.h"
#include "results/output/PerformanceAnalyseDialog.h"
#include "results/output/PrintPerformanceAnalyse.h"
#include "timing/TimingStore.h"

#include "ListenFixture.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QTest>

#include <random>

namespace {

// Ten in the morning as a fraction of a day, about 0.41667, which is the unit of every time of day
// and duration here.
constexpr double StartTageszeit = 10.0 / 24.0;

// Seconds as a fraction of a day, so sec(60) is about 0.000694.
double sec(double s) { return s / 86400.0; }

// The context a command would pass for this competition and discipline.
TBefehlsKontext KontextVon(TBewerb &b, int disziplin)
{
    // Starts from the current context and replaces only the competition and the discipline. The
    // context keeps the address of b, which therefore has to outlive it.
    TBefehlsKontext c = CurrentBefehlsKontext();
    c.bewerb = &b;
    c.disziplin = disziplin;
    return c;
}

// One runner: start number, split 1, split 2 and run time in seconds from the start (0: none).
struct Laeufer {
    int stn;
    double z1, z2, netto;
    // 0 is a valid run. The value -2 is a sign for Analyse() alone: the runner gets no run row at
    // all.
    int ergcode = 0;
    // The key that orders the groups. It is separate from the name, so "Damen" with 1 comes before
    // "Herren" with 2 whatever the order of the letters.
    double gsort = 0;
    QString grp = QString();
};

// Turns seconds from the start into the times of day a run row holds: a split of 20.00 becomes
// 10:00:20. A missing split has to stay 0 and must not become the start time, which would look
// like a split after no time at all. The run time stays a duration.
TPerformanceLauf lauf(const Laeufer &l)
{
    TPerformanceLauf r;
    r.teilnehmer = l.stn;
    r.start = StartTageszeit;
    r.zwischen1 = l.z1 > 0 ? StartTageszeit + sec(l.z1) : 0;
    r.zwischen2 = l.z2 > 0 ? StartTageszeit + sec(l.z2) : 0;
    r.netto = sec(l.netto);
    r.ergcode = l.ergcode;
    return r;
}

// The race every case starts from: #3 and #1 tie on the course, #4 lost split 1.
std::vector<Laeufer> Rennen()
{
    return {{1, 20.00, 45.00, 70.00}, {2, 19.50, 46.00, 69.00}, {3, 21.00, 44.00, 70.00}, {4, 0, 45.50, 72.00}};
}

// One line per listed runner: start number, rank, then per section in course order
// (S1, 12, S2, 2Z, SZ) "time(rank)gap" or "-".
QStringList Beschreibung(const std::vector<TPersonPerformance> &liste, bool zwischenzeiten, int dezimalen = 2,
                         TZeitGenauigkeit genauigkeit = {})
{
    // The expected texts are built from the same row that the report prints, looked up by column
    // name, so they check the shown text and not the numbers behind it.
    const QStringList spalten = PerformanceSpalten();
    QStringList out;
    for (const TPersonPerformance &e : liste) {
        const QStringList z = PerformanceZeile(e, zwischenzeiten, dezimalen, genauigkeit);
        // The row has one cell fewer than the list of names: the column at index 2 has no cell,
        // and all later ones sit one place to the left. Name 3 is therefore read from cell 2, as
        // the comparison counts as 1. The name at index 2 must not be asked for, since it would
        // return its neighbour's value.
        auto wert = [&](const QString &name) { return z[spalten.indexOf(name) - (spalten.indexOf(name) > 2)]; };
        // A runner who shares the rank of the one above has an empty rank cell, shown here as a
        // dash.
        QStringList teile{QString::number(e.startnr),
                          wert(QStringLiteral("rng")).isEmpty() ? QStringLiteral("-") : wert(QStringLiteral("rng"))};
        if (!e.grp.isEmpty())
            teile.prepend(e.grp);
        // The cell names are put together from a letter and the section: t for the time, r for the
        // rank in brackets and d for the gap, as in tS1, rS1 and dS1.
        for (const char *s : {"S1", "12", "S2", "2Z", "SZ"}) {
            // A section without a time becomes a single dash; its rank and gap are not looked at.
            const QString t = wert(u't' + QLatin1String(s));
            teile << (t.isEmpty() ? QStringLiteral("-")
                                  : t + wert(u'r' + QLatin1String(s)) + wert(u'd' + QLatin1String(s)));
        }
        out << teile.join(u' ');
    }
    return out;
}

// Splits each runner into the two lists that BuildPerformance() takes, the participants and their
// runs, which belong together by the participant's id. The id equals the start number here.
std::vector<TPersonPerformance> Analyse(const std::vector<Laeufer> &rennen, const TPerformanceOptionen &o)
{
    std::vector<TPerformanceTeilnehmer> t;
    std::vector<TPerformanceLauf> l;
    for (const Laeufer &r : rennen) {
        TPerformanceTeilnehmer p;
        p.id = p.startnr = r.stn;
        p.nachname = QStringLiteral("L%1").arg(r.stn);
        p.grp = r.grp;
        p.gsort = r.gsort;
        t.push_back(p);
        // The participant is listed already, but has no run; this is how somebody entered without
        // a row in the time table looks.
        if (r.ergcode != -2)
            l.push_back(lauf(r));
    }
    return BuildPerformance(t, l, o);
}

} // namespace

// The cases up to lengths() work on values alone and need no file. Those after it store a race in
// a temporary competition file and go through loading, printing or the dialog. A function with the
// ending _data supplies the rows for the test of the same name, which Qt then runs once per row.
class TestPerformanceAnalyse : public QObject {
    Q_OBJECT
private slots:
    void analysis_data();
    void analysis();
    void sectionsRankedAsShown_data();
    void sectionsRankedAsShown();
    void speeds_data();
    void speeds();
    void lengths_data();
    void lengths();

    void readByClubAndPrint();
    void teamGroupsKeptApart();
    void deviceTimesAddUpOnThePage();
    void printWithoutIntermediateTimes();
    void longNameKeepsItsInitial();
    void printFisHeaderAndPdf();
    void dialogChecks_data();
    void dialogChecks();
    void dialogStoresLengths();
    void dialogRefusesLengths_data();
    void dialogRefusesLengths();
    void commandFromDialogToPreview();
};

void TestPerformanceAnalyse::analysis_data()
{
    // The runners travel as a QVariant because the column holds a whole vector of a local type;
    // the test takes it out again with value<>().
    QTest::addColumn<QVariant>("rennen");
    QTest::addColumn<bool>("zwischenzeiten");
    QTest::addColumn<bool>("setzeZw2");
    QTest::addColumn<QStringList>("erwartet");
    auto v = [](const std::vector<Laeufer> &r) { return QVariant::fromValue(r); };

    // Tied on the course: the higher start number first, the same rank, no rank of its own.
    QTest::newRow("two splits") << v(Rennen()) << true << false
                                << QStringList{
                                       "2 1. 19,50(1)0,00 26,50(3)3,50 46,00(4)2,00 23,00(1)0,00 1:09,00(1)0,00",
                                       "3 2. 21,00(3)1,50 23,00(1)0,00 44,00(1)0,00 26,00(3)3,00 1:10,00(2)1,00",
                                       "1 - 20,00(2)0,50 25,00(2)2,00 45,00(2)1,00 25,00(2)2,00 1:10,00(2)1,00",
                                       "4 4. - - 45,50(3)1,50 26,50(4)3,50 1:12,00(4)3,00"};
    // Split 1 moves to the place of split 2, and the first two sections fall away. Runner 2 then
    // needs 69.00 - 19.50 = 49.50 from there to the finish and runner 3 70.00 - 21.00 = 49.00, so
    // runner 3 leads that section by 0,50. Runner 4 has no split 1 to move and keeps only the run
    // time, although a split 2 was stored.
    QTest::newRow("split 1 counts as split 2")
        << v(Rennen()) << true << true
        << QStringList{"2 1. - - 19,50(1)0,00 49,50(2)0,50 1:09,00(1)0,00",
                       "3 2. - - 21,00(3)1,50 49,00(1)0,00 1:10,00(2)1,00",
                       "1 - - - 20,00(2)0,50 50,00(3)1,00 1:10,00(2)1,00", "4 4. - - - - 1:12,00(4)3,00"};
    // The splits are in the data all the same, but with capture switched off none of them may
    // appear; the order and the ranks by run time stay as in the first row.
    QTest::newRow("no intermediate capture")
        << v(Rennen()) << false << false
        << QStringList{"2 1. - - - - 1:09,00(1)0,00", "3 2. - - - - 1:10,00(2)1,00", "1 - - - - - 1:10,00(2)1,00",
                       "4 4. - - - - 1:12,00(4)3,00"};
    // A disqualified runner, one without a result yet, one without a row, one with no run time.
    std::vector<Laeufer> ausfaelle = Rennen();
    // The indexes 0 to 2 are the runners 1 to 3. Together with runner 5, who has splits but a run
    // time of 0, each drops out for a different reason.
    ausfaelle[0].ergcode = 3;
    ausfaelle[1].ergcode = -1;
    ausfaelle[2].ergcode = -2;
    ausfaelle.push_back({5, 20.00, 40.00, 0});
    // Runner 4 is the only one left and comes first in every section, with gaps of 0,00. The
    // faster times of those who dropped out must not count: 45,50 was rank 3 in the full race.
    QTest::newRow("only valid runs") << v(ausfaelle) << true << false
                                     << QStringList{"4 1. - - 45,50(1)0,00 26,50(1)0,00 1:12,00(1)0,00"};
    // Split 2 before split 1, split 2 after the finish: those sections have no time, not rank 1.
    QTest::newRow("impossible splits")
        << v({{1, 30.00, 25.00, 60.00}, {2, 20.00, 65.00, 61.00}, {3, 20.00, 40.00, 62.00}}) << true << false
        << QStringList{"1 1. 30,00(3)10,00 - 25,00(1)0,00 35,00(2)13,00 1:00,00(1)0,00",
                       "2 2. 20,00(1)0,00 45,00(2)25,00 1:05,00(3)40,00 - 1:01,00(2)1,00",
                       "3 3. 20,00(1)0,00 20,00(1)0,00 40,00(2)15,00 22,00(1)0,00 1:02,00(3)2,00"};
    // Ranks and gaps start again in each group, the groups in the order of their key.
    QTest::newRow("groups") << v({{1, 20.00, 45.00, 70.00, 0, 2, "Herren"},
                                  {2, 21.00, 46.00, 71.00, 0, 1, "Damen"},
                                  {3, 19.00, 47.00, 73.00, 0, 1, "Damen"},
                                  {4, 22.00, 44.00, 69.00, 0, 2, "Herren"}})
                            << true << false
                            << QStringList{
                                   "Damen 2 1. 21,00(2)2,00 25,00(1)0,00 46,00(1)0,00 25,00(1)0,00 1:11,00(1)0,00",
                                   "Damen 3 2. 19,00(1)0,00 28,00(2)3,00 47,00(2)1,00 26,00(2)1,00 1:13,00(2)2,00",
                                   "Herren 4 1. 22,00(2)2,00 22,00(1)0,00 44,00(1)0,00 25,00(1)0,00 1:09,00(1)0,00",
                                   "Herren 1 2. 20,00(1)0,00 25,00(2)3,00 45,00(2)1,00 25,00(1)0,00 1:10,00(2)1,00"};
}

void TestPerformanceAnalyse::analysis()
{
    QFETCH(QVariant, rennen);
    QFETCH(bool, zwischenzeiten);
    QFETCH(bool, setzeZw2);
    QFETCH(QStringList, erwartet);
    TPerformanceOptionen o;
    o.zwischenzeiten = zwischenzeiten;
    o.setzeZw2 = setzeZw2;
    // The lengths only lead to speeds, which Beschreibung() does not read, so they have no effect
    // on this comparison.
    o.laengen = SectionLengths(400, 900, 1400);
    QCOMPARE(Beschreibung(Analyse(rennen.value<std::vector<Laeufer>>(), o), zwischenzeiten), erwartet);
}

// Ranks and gaps follow the printed digits and not the hidden ones. In the second row 15.5700 -
// 14.5701 is 0.9999 and would be cut to 0,99, but the page shows 15,57 and 14,57, so the gap has
// to read 1,00.
void TestPerformanceAnalyse::sectionsRankedAsShown_data()
{
    QTest::addColumn<QVariant>("rennen");
    // The precision of the timing, to which a time is rounded first. The next column is the number
    // of decimals shown, to which it is then cut.
    QTest::addColumn<int>("timeDecimals");
    QTest::addColumn<int>("dezimalen");
    // For "every section", runner 1's split 2 of 44.9999 is shown as 44,99. The middle section is
    // then 44,99 - 20,00 = 24,99 and the last one 70,00 - 44,99 = 25,01, so the printed parts add
    // up to the printed total.
    QTest::addColumn<QStringList>("erwartet");
    auto v = [](const std::vector<Laeufer> &r) { return QVariant::fromValue(r); };

    // Times of day from a device that counts ten-thousandths.
    QTest::newRow("shown alike, ranked alike")
        << v({{1, 14.5701, 0, 60.00}, {2, 14.5700, 0, 61.00}}) << 4 << 2
        << QStringList{"1 1. 14,57(1)0,00 - - - 1:00,00(1)0,00", "2 2. 14,57(1)0,00 - - - 1:01,00(2)1,00"};
    QTest::newRow("gap of the shown times")
        << v({{1, 15.5700, 0, 60.00}, {2, 14.5701, 0, 61.00}}) << 4 << 2
        << QStringList{"1 1. 15,57(2)1,00 - - - 1:00,00(1)0,00", "2 2. 14,57(1)0,00 - - - 1:01,00(2)1,00"};
    // Sections between two splits and from a split to the finish are the differences of the shown
    // times from the start, so that they add up as printed.
    QTest::newRow("every section") << v({{1, 20.0000, 44.9999, 70.00}, {2, 20.0001, 45.0100, 70.01}}) << 4 << 2
                                   << QStringList{
                                          "1 1. 20,00(1)0,00 24,99(1)0,00 44,99(1)0,00 25,01(2)0,01 1:10,00(1)0,00",
                                          "2 2. 20,00(1)0,00 25,01(2)0,02 45,01(2)0,02 25,00(1)0,00 1:10,01(2)0,01"};
    // The run time as stored from a finish at +60,0049 s: 60,00.
    QTest::newRow("last section of the stored run time")
        << v({{1, 0, 30.0011, 60.00}}) << 4 << 2 << QStringList{"1 1. - - 30,00(1)0,00 30,00(1)0,00 1:00,00(1)0,00"};
    // Finishes at +59,9999 and +59,9960 s, both stored as 59,99: split 2 to the finish reads 29,99
    // for both, so they share the rank instead of swapping on hidden digits.
    QTest::newRow("last sections ranked as shown") << v({{1, 0, 30.0010, 59.99}, {2, 0, 30.0000, 59.99}}) << 4 << 2
                                                   << QStringList{"2 1. - - 30,00(1)0,00 29,99(1)0,00 59,99(1)0,00",
                                                                  "1 - - - 30,00(1)0,00 29,99(1)0,00 59,99(1)0,00"};
    // Rounded to the program's precision first, as a stored run time is.
    QTest::newRow("rounded, then cut") << v({{1, 14.5751, 0, 60.00}, {2, 14.5849, 0, 61.00}}) << 2 << 2
                                       << QStringList{"1 1. 14,58(1)0,00 - - - 1:00,00(1)0,00",
                                                      "2 2. 14,58(1)0,00 - - - 1:01,00(2)1,00"};
    // With one decimal 14.5999 is cut to 14,5 and not rounded up to 14,6, so it shares rank 1 with
    // 14.5000.
    QTest::newRow("a discipline of tenths")
        << v({{1, 14.5999, 0, 60.00}, {2, 14.5000, 0, 61.00}}) << 4 << 1
        << QStringList{"1 1. 14,5(1)0,0 - - - 1:00,0(1)0,0", "2 2. 14,5(1)0,0 - - - 1:01,0(2)1,0"};
}

void TestPerformanceAnalyse::sectionsRankedAsShown()
{
    QFETCH(QVariant, rennen);
    QFETCH(int, timeDecimals);
    QFETCH(int, dezimalen);
    QFETCH(QStringList, erwartet);
    // The precision is also a global setting, so it is changed for the length of this case and
    // kept here to be put back.
    const int vorher = Settings.TimeDecimals;
    Settings.TimeDecimals = timeDecimals;
    TPerformanceOptionen o;
    o.zwischenzeiten = true;
    o.timeDecimals = timeDecimals;
    o.dezimalen = dezimalen;
    // The analysis and the text are given the same number of decimals. If they differed, the ranks
    // would follow digits other than those compared here.
    const QStringList ist =
        Beschreibung(Analyse(rennen.value<std::vector<Laeufer>>(), o), true, dezimalen, TZeitGenauigkeit{timeDecimals});
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // would pass the changed setting on to the next case.
    Settings.TimeDecimals = vorher;
    QCOMPARE(ist, erwartet);
}

void TestPerformanceAnalyse::speeds_data()
{
    QTest::addColumn<int>("s1");
    QTest::addColumn<int>("s2");
    QTest::addColumn<int>("sz");
    QTest::addColumn<QStringList>("tempo"); // sS1, sS2, sSZ, s12, s2Z of runner #2
    // Metres by seconds times 3.6 gives km/h. Runner 2 covers 400 m in 19.50 s, which is 73,85. A
    // section between two points takes the difference of the lengths: 900 - 400 = 500 m in 26.50 s
    // is 67,92, and 1400 - 900 = 500 m in 23.00 s is 78,26.
    QTest::newRow("all lengths") << 400 << 900 << 1400 << QStringList{"73,85", "70,43", "73,04", "67,92", "78,26"};
    // Without a length for split 2 the three sections that begin or end there have no speed. Their
    // times are known, but an empty cell has to appear and not 0,00.
    QTest::newRow("no split 2 length") << 400 << 0 << 1400 << QStringList{"73,85", "", "73,04", "", ""};
    QTest::newRow("no lengths") << 0 << 0 << 0 << QStringList{"", "", "", "", ""};
}

void TestPerformanceAnalyse::speeds()
{
    QFETCH(int, s1);
    QFETCH(int, s2);
    QFETCH(int, sz);
    QFETCH(QStringList, tempo);
    TPerformanceOptionen o;
    o.zwischenzeiten = true;
    o.laengen = SectionLengths(s1, s2, sz);
    const std::vector<TPersonPerformance> liste = Analyse(Rennen(), o);
    // Makes sure the first row belongs to runner 2, since the expected speeds were worked out from
    // that runner's times.
    QCOMPARE(liste.front().startnr, 2);
    const QStringList z = PerformanceZeile(liste.front(), true, 2, TZeitGenauigkeit{});
    // The speeds are the last five cells of the row. They stand in the order named at the column
    // above, with the two inner sections last, and not in course order.
    QCOMPARE(z.mid(z.size() - 5), tempo);
}

// Each length is measured from the start. A given one has to be greater than every given one
// before it, while a missing one is passed over.
void TestPerformanceAnalyse::lengths_data()
{
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<QString>("sz");
    QTest::addColumn<bool>("plausibel");
    // Blanks around the number are accepted.
    QTest::newRow("growing") << " 400 "
                             << "900"
                             << "1400" << true;
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << true;
    // A typed 0 counts as no length, just like an empty field.
    QTest::newRow("only finish") << ""
                                 << "0"
                                 << "1400" << true;
    // Equal lengths are refused too, since they would leave a section of 0 m between the splits.
    QTest::newRow("split 2 not beyond split 1") << "900"
                                                << "900"
                                                << "1400" << false;
    QTest::newRow("finish not beyond split 2") << "400"
                                               << "900"
                                               << "900" << false;
    // The gap at split 2 does not end the comparison: 300 is still held against 400.
    QTest::newRow("finish not beyond split 1 alone") << "400"
                                                     << ""
                                                     << "300" << false;
    // Text and negative numbers become 0, which leaves only the finish with 1400, so there is
    // nothing to contradict it.
    QTest::newRow("unreadable counts as none") << "abc"
                                               << "-5"
                                               << "1400" << true;
}

void TestPerformanceAnalyse::lengths()
{
    QFETCH(QString, s1);
    QFETCH(QString, s2);
    QFETCH(QString, sz);
    QFETCH(bool, plausibel);
    QCOMPARE(LengthsPlausible(LengthValue(s1), LengthValue(s2), LengthValue(sz)), plausibel);
    // The text written back to a field and the number used for calculating have to agree: " 400 "
    // becomes "400", while "0", "abc" and "-5" become an empty text.
    for (const QString &t : {s1, s2, sz}) {
        const QString n = NormalizeLength(t);
        QVERIFY(n.isEmpty() || n.toInt() > 0);
        QCOMPARE(n, LengthValue(t) > 0 ? QString::number(LengthValue(t)) : QString());
    }
    // Without split 2 the three sections that need it stay 0. The 1000 m between split 1 and the
    // finish are not credited to any of them.
    QCOMPARE(SectionLengths(400, 0, 1400), (TStreckenLaengen{400, 0, 0, 0, 1400}));
    QCOMPARE(StreckenText(SectionLengths(400, 0, 1400)),
             QStringLiteral("Streckenlängen: Start - Zw1 400 m,  Start - Ziel 1400 m"));
    // With no length at all the line is empty, so no heading is left standing without values.
    QCOMPARE(StreckenText(SectionLengths(0, 0, 0)), QString());
}

namespace {

// The fixture's file exists already: the record goes into it.
void Speichern(ListenFixture &f)
{
    f.bewerb->neu = false;
    // The record is written as it stands at this moment. Whatever is changed on it afterwards
    // needs another call, as in printWithoutIntermediateTimes().
    f.bewerb->WriteData(CurrentBefehlsKontext());
}

// The race of Rennen() stored for run 1 of the giant slalom, with clubs: two spellings of one
// club (one with a trailing blank), one runner without a club.
void SpeichereRennen(ListenFixture &f, bool zwischenzeiten)
{
    f.bewerb->zwischenzeiterfassung = zwischenzeiten;
    // With a single run the title carries no run number; the test with two runs sets this anew and
    // saves again.
    f.bewerb->disziplin[2].durchgaenge = 1;
    // The three lengths are kept as items of the list header, where the dialog finds them when it
    // opens.
    f.bewerb->disziplin[2].SetListenkopfItem(LkStreckeS1, QStringLiteral("400"));
    f.bewerb->disziplin[2].SetListenkopfItem(LkStreckeS2, QStringLiteral("900"));
    f.bewerb->disziplin[2].SetListenkopfItem(LkStreckeSZ, QStringLiteral("1400"));
    Speichern(f);
    // Picked by start number minus one, so the four entries fit the runners 1 to 4 of Rennen() and
    // no others.
    const QString vereine[] = {QStringLiteral("SC Alp"), QStringLiteral("sc alp "), QString(),
                               QStringLiteral("WSV Tal")};
    for (const Laeufer &l : Rennen()) {
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, jahrgang, gsaktiv, startnrgs) "
                              "VALUES (?, ?, 'Max', ?, 2009, 1, ?)"),
               {l.stn, QStringLiteral("LÄUFER%1").arg(l.stn), vereine[l.stn - 1], l.stn});
        // The times go through lauf(), so the file holds the same values as the cases that work
        // without one.
        const TPerformanceLauf r = lauf(l);
        // A missing split is stored as NULL, not as the 0 that stands for it in memory, so loading
        // has to treat NULL as no split.
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, zwischen1, "
                              "zwischen2, netto) VALUES (?, 2, 1, 0, ?, ?, ?, ?)"),
               {l.stn, r.start, r.zwischen1 > 0 ? QVariant(r.zwischen1) : QVariant(),
                r.zwischen2 > 0 ? QVariant(r.zwischen2) : QVariant(), r.netto});
    }
}

// Holds bare pointers to the fixture's objects and to the settings passed in, so both have to live
// as long as the context is used. The settings are the test's own and not the global ones.
TBefehlsKontext Kontext(ListenFixture &f, TSettings &settings)
{
    return TBefehlsKontext{f.bewerb.get(), f.dm.get(), 2, &settings};
}

} // namespace

// By club: the runner without a club first under "(ohne Angabe)", the two spellings of one club
// one group; on the page the rows, the lengths above the first group only and no officials.
void TestPerformanceAnalyse::readByClubAndPrint()
{
    ListenFixture f;
    SpeichereRennen(f, true);
    TSettings settings;
    TPerformanceAuswahl a;
    a.durchgang = 1;
    a.gruppierung = TGruppierung::Verein;
    a.laengen = SectionLengths(400, 900, 1400);

    // Ranks and gaps are counted within each club. Runner 1's 25,00 between the splits is second
    // in the whole field, but first in SC Alp, and runner 2's gap there is 26,50 - 25,00 = 1,50.
    const std::vector<TPersonPerformance> liste = LoadPerformance(Kontext(f, settings), a);
    QCOMPARE(Beschreibung(liste, true),
             QStringList({"(ohne Angabe) 3 1. 21,00(1)0,00 23,00(1)0,00 44,00(1)0,00 26,00(1)0,00 1:10,00(1)0,00",
                          "SC Alp 2 1. 19,50(1)0,00 26,50(2)1,50 46,00(2)1,00 23,00(1)0,00 1:09,00(1)0,00",
                          "SC Alp 1 2. 20,00(2)0,50 25,00(1)0,00 45,00(1)0,00 25,00(2)2,00 1:10,00(2)1,00",
                          "WSV Tal 4 1. - - 45,50(1)0,00 26,50(1)0,00 1:12,00(1)0,00"}));

    bool ok = false;
    const Rpt::PageStream s =
        f.pages([&](Rpt::ReportProject &p) { return PrintPerformanceAnalyse(Kontext(f, settings), a, p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(s.pages.size(), 1);
    QCOMPARE(ListenFixture::textsOf(s, "dtTitel"), QStringList{"Zwischenzeit-Analyse nach Rang"});
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList({"(ohne Angabe)", "SC Alp", "WSV Tal"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtStn"), QStringList({"3", "2", "1", "4"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtRng"), QStringList({"1.", "1.", "2.", "1."}));
    // Three texts for four runners: runner 4 has no split 1, and an empty cell gives no text item.
    // Positions in such a column therefore do not match the rows of the page.
    QCOMPARE(ListenFixture::textsOf(s, "dtTS1"), QStringList({"21,00", "19,50", "20,00"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtRSZ"), QStringList({"(1)", "(1)", "(2)", "(1)"}));
    // The course of 1400 m in 70.00 s gives 72,00 km/h, in 69.00 s 73,04 and in 72.00 s 70,00.
    QCOMPARE(ListenFixture::textsOf(s, "dtSSZ"), QStringList({"72,00", "73,04", "72,00", "70,00"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtJg"), QStringList({"09", "09", "09", "09"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtStrecken"),
             QStringList{"Streckenlängen: Start - Zw1 400 m,  Start - Zw2 900 m,  Start - Ziel 1400 m"});
    QVERIFY(ListenFixture::textsOf(s, "dtHdr10").isEmpty());
}

namespace {

// A printed time "1:02,34" or "59,99" in hundredths.
qint64 Hundertstel(const QString &t)
{
    // Whole hundredths can be added and compared exactly, which fractions of a day cannot.
    // "1:02,34" splits into "1:02" and "34"; the first part gives 1 * 60 + 2 = 62 seconds and the
    // result is 6234. The text needs two digits after the comma, since a single digit would be
    // taken as hundredths.
    const QStringList teile = t.split(u',');
    qint64 s = 0;
    for (const QString &feld : teile.front().split(u':'))
        s = s * 60 + feld.toLongLong();
    return s * 100 + teile.value(1).toLongLong();
}

} // namespace

// By team group: team A of "Herren" at position 1000 and team B of "Damen" at 0 are two groups,
// each ranked from 1.
void TestPerformanceAnalyse::teamGroupsKeptApart()
{
    ListenFixture f;
    SpeichereRennen(f, true);
    // The groups carry the positions 1 and 2 and the teams 1000 and 0. Sorted by the team's
    // position alone, team B would come first; the expected order shows that the group's position
    // decides before it.
    f.exec(QStringLiteral("INSERT INTO tblGrpMannschaft (id, grpname, sortpos) VALUES (1, 'Herren', 1), "
                          "(2, 'Damen', 2)"));
    f.exec(QStringLiteral("INSERT INTO tblMannschaft (id, mname, sortpos, gruppe) VALUES (1, 'SC Team A', 1000, 1), "
                          "(2, 'SC Team B', 0, 2)"));
    // Runners 1 and 2 form team A, runners 3 and 4 team B, so each team has a first and a second.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft = CASE WHEN id <= 2 THEN 1 ELSE 2 END"));
    TSettings settings;
    TPerformanceAuswahl a;
    a.gruppierung = TGruppierung::Mannschaftsgruppe;
    QStringList gruppen;
    for (const TPersonPerformance &e : LoadPerformance(Kontext(f, settings), a))
        gruppen << QStringLiteral("%1 #%2 %3.").arg(e.grp).arg(e.startnr).arg(e.rang);
    QCOMPARE(gruppen,
             (QStringList{"Herren / SC Team A #2 1.", "Herren / SC Team A #1 2.", "Damen / SC Team B #3 1.",
                          "Damen / SC Team B #4 2."}));
}

// Times of day to the ten-thousandth from a device, stored as timing stores them: on the page
// every row's sections add up to the printed times from the start, and every section ranks by
// what it shows. On the PDF a finish at +60,0049 s after a split 2 at +30,0011 s reads
// 30,00 + 30,00 = 1:00,00.
void TestPerformanceAnalyse::deviceTimesAddUpOnThePage()
{
    ListenFixture f;
    f.bewerb->zwischenzeiterfassung = true;
    f.bewerb->disziplin[2].durchgaenge = 1;
    Speichern(f);
    // A fixed seed makes the times the same on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 zufall(58);
    // Draws a whole number of ten-thousandths, with both limits included, and divides only then.
    // For 19 and 21 the range is 190000 to 210000, so each value has at most four decimals, like a
    // device time.
    const auto zehntausendstel = [&zufall](int vonSekunden, int bisSekunden) {
        return std::uniform_int_distribution<int>(vonSekunden * 10000, bisSekunden * 10000)(zufall) / 10000.0;
    };
    constexpr int Anzahl = 37;
    for (int id = 1; id <= Anzahl; ++id) {
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, gsaktiv, startnrgs) VALUES (?, ?, 1, ?)"),
               {id, QStringLiteral("L%1").arg(id), id});
        const double start = StartTageszeit + sec(id * 40 + zehntausendstel(0, 1));
        // Runner 1 is the fixed case with known times and no split 1. All others get three legs of
        // 19 to 21 seconds each, which puts their run times between 57 and 63 seconds, printed
        // partly with a minute and partly without.
        const double z1 = id == 1 ? 0 : start + sec(zehntausendstel(19, 21));
        const double z2 = id == 1 ? start + sec(30.0011) : z1 + sec(zehntausendstel(19, 21));
        const double ziel = id == 1 ? start + sec(60.0049) : z2 + sec(zehntausendstel(19, 21));
        // Stored through the timing code from the four times of day, so the run time is worked out
        // there and not by the test.
        TimingStoreRow(f.db(), id, 2, 1, {start, z1, z2, ziel}, 4);
    }
    TSettings settings;
    TPerformanceAuswahl a;
    a.gruppierung = TGruppierung::Keine;
    // Used for the page stream and again for the PDF, each time on what the file holds at that
    // moment.
    auto print = [&](Rpt::ReportProject &p) { return PrintPerformanceAnalyse(Kontext(f, settings), a, p); };
    const Rpt::PageStream s = f.pages(print);

    const QStringList stn = ListenFixture::textsOf(s, "dtStn");
    QCOMPARE(stn.size(), Anzahl);
    // The row where runner 1 was printed, as the list is sorted by rank and not by number. The
    // search compares whole texts, so "10" is not mistaken for "1".
    const int einzeln = int(stn.indexOf(QStringLiteral("1")));
    const auto zeiten = [&](const char *name) {
        std::vector<qint64> out;
        for (const QString &t : ListenFixture::textsOf(s, name))
            out.push_back(Hundertstel(t));
        return out;
    };
    const std::vector<qint64> s1 = zeiten("dtTS1"), t12 = zeiten("dtT12"), s2 = zeiten("dtTS2"), t2z = zeiten("dtT2Z"),
                              sz = zeiten("dtTSZ");
    // The sizes are checked before the loop reads these columns by index.
    QCOMPARE(s2.size(), size_t(Anzahl));
    QCOMPARE(t2z.size(), size_t(Anzahl));
    QCOMPARE(sz.size(), size_t(Anzahl));
    QCOMPARE(s1.size(), size_t(Anzahl - 1)); // runner 1 lost split 1
    QCOMPARE(t12.size(), size_t(Anzahl - 1));
    // Two counters, because the columns for split 1 and the section after it have no entry for
    // runner 1: i follows the rows of the page and j the shorter columns. If runner 1 stands in
    // row 5, that row leaves j alone, and row 6 reads entry 5.
    for (int i = 0, j = 0; i < Anzahl; ++i) {
        QVERIFY2(s2[size_t(i)] + t2z[size_t(i)] == sz[size_t(i)], qPrintable(stn[i]));
        if (i == einzeln)
            continue;
        QVERIFY2(s1[size_t(j)] + t12[size_t(j)] == s2[size_t(i)], qPrintable(stn[i]));
        ++j;
    }
    // A rank per shown time: shorter ranks before, equal shares.
    const QStringList r2z = ListenFixture::textsOf(s, "dtR2Z");
    // The rank is printed in brackets; "(12)" without its first and last character is 12.
    const auto rang = [&r2z](int i) { return r2z[i].mid(1, r2z[i].size() - 2).toInt(); };
    // Every pair of rows is compared in both directions. A shorter shown time must have a strictly
    // smaller rank and equal times the same one, which holds for any drawn values.
    for (int i = 0; i < Anzahl; ++i)
        for (int k = 0; k < Anzahl; ++k)
            if (t2z[size_t(i)] < t2z[size_t(k)])
                QVERIFY2(rang(i) < rang(k), qPrintable(stn[i] + u' ' + stn[k]));
            else if (t2z[size_t(i)] == t2z[size_t(k)])
                QCOMPARE(rang(i), rang(k));
    // The finish at 60.0049 s is shown as 60,00 and split 2 at 30.0011 s as 30,00, so the last
    // section is 6000 - 3000 = 3000 hundredths.
    QCOMPARE(s2[size_t(einzeln)], 3000);
    QCOMPARE(t2z[size_t(einzeln)], 3000);
    QCOMPARE(sz[size_t(einzeln)], 6000);

    // The lone runner alone on the PDF.
    f.exec(QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer <> 1"));
    const QString pdf = f.pdfText(print, QStringLiteral("zwischenzeit-summe"));
    // No text from the PDF means that the tool for reading it is absent. Only the PDF part is
    // skipped; the checks on the page stream have been made by then.
    if (pdf.isEmpty())
        QSKIP("pdftotext is not installed");
    // Once for the time at split 2 and once for the last section. A third hit, or only one, would
    // mean that one of these cells shows something else.
    QCOMPARE(pdf.count(QStringLiteral("30,00")), 2);
    QVERIFY(pdf.contains(QStringLiteral("1:00,00")));
    QVERIFY(!pdf.contains(QStringLiteral("29,99")));
}

// A competition without intermediate times prints the course times alone, and a discipline of
// two runs names the run in the title.
void TestPerformanceAnalyse::printWithoutIntermediateTimes()
{
    ListenFixture f;
    SpeichereRennen(f, false);
    // Set after the race was stored, because SpeichereRennen() writes a single run; the second
    // save brings the new number into the file.
    f.bewerb->disziplin[2].durchgaenge = 2;
    Speichern(f);
    TSettings settings;
    TPerformanceAuswahl a;
    a.gruppierung = TGruppierung::Keine;
    a.laengen = SectionLengths(400, 900, 1400);
    const Rpt::PageStream s =
        f.pages([&](Rpt::ReportProject &p) { return PrintPerformanceAnalyse(Kontext(f, settings), a, p); });
    QCOMPARE(ListenFixture::textsOf(s, "dtTitel"), QStringList{"Zwischenzeit-Analyse nach Rang 1"});
    QCOMPARE(ListenFixture::textsOf(s, "dtStn"), QStringList({"2", "3", "1", "4"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtRng"), QStringList({"1.", "2.", "4."})); // the tied one has none
    QCOMPARE(ListenFixture::textsOf(s, "dtTSZ"), QStringList({"1:09,00", "1:10,00", "1:10,00", "1:12,00"}));
    // The stored splits and the chosen lengths are both there, so these columns are empty only
    // because the capture is switched off for the competition.
    for (const char *c : {"dtTS1", "dtT12", "dtTS2", "dtT2Z", "dtSS1", "dtSS2", "dtS12", "dtS2Z"})
        QVERIFY2(ListenFixture::textsOf(s, c).isEmpty(), c);
    QVERIFY(ListenFixture::textsOf(s, "dtGruppe").isEmpty());
}

// A long double surname keeps the first name's initial on the page rather than being set too
// small to read, its birth year of 0 nothing.
void TestPerformanceAnalyse::longNameKeepsItsInitial()
{
    ListenFixture f;
    SpeichereRennen(f, true);
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET jahrgang = 0 WHERE id = 1"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET nachname = 'Bäumler-Oberhollenzer-Schwarzenbacher', "
                          "vorname = 'Björn' WHERE id = 2"));
    TSettings settings;
    TPerformanceAuswahl a;
    a.durchgang = 1;
    a.gruppierung = TGruppierung::Keine;
    a.laengen = SectionLengths(400, 900, 1400);
    const Rpt::PageStream s =
        f.pages([&](Rpt::ReportProject &p) { return PrintPerformanceAnalyse(Kontext(f, settings), a, p); });
    // Points into the page stream, which stays unchanged until the end of the test. It is still
    // null if no name begins as expected, and the check below reports that before it is used.
    const Rpt::PageItem *name = nullptr;
    for (const Rpt::PageItem &it : s.pages[0].items)
        if (it.name == QLatin1String("dtName") && it.text.startsWith(QStringLiteral("Bäumler")))
            name = &it;
    QVERIFY(name);
    // Both conditions are needed together: the initial could be kept by shrinking the font, or the
    // size by cutting the initial off.
    QVERIFY2(name->text.endsWith(QLatin1String(" B.")) && name->fontSize >= 6.5,
             qPrintable(QStringLiteral("%1 at %2 pt").arg(name->text).arg(name->fontSize)));
    // Three texts for four runners, as the year 0 of runner 1 leaves its cell empty instead of
    // printing "00".
    QCOMPARE(ListenFixture::textsOf(s, "dtJg"), QStringList({"09", "09", "09"}));
    // The PDF is written only when this environment variable is set and not empty; no check
    // depends on it.
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        f.pdfText([&](Rpt::ReportProject &p) { return PrintPerformanceAnalyse(Kontext(f, settings), a, p); },
                  QStringLiteral("Zwischenzeit-lang"));
}

// FIS: the delegate stands where the referee stands, with the nation; the list reads back from a PDF.
void TestPerformanceAnalyse::printFisHeaderAndPdf()
{
    ListenFixture f;
    // The type and the two header items are set before SpeichereRennen(), whose save carries them
    // into the file.
    f.bewerb->typ = BaFISHerren;
    // Name and nation are separate items that the print joins: "T.Delegierter" and "SUI" become
    // "T. Delegierter (SUI)", with a blank added after the initial.
    f.bewerb->disziplin[2].SetListenkopfItem(3, QStringLiteral("T.Delegierter"));
    f.bewerb->disziplin[2].SetListenkopfItem(4, QStringLiteral("SUI"));
    SpeichereRennen(f, true);
    TSettings settings;
    TPerformanceAuswahl a;
    a.gruppierung = TGruppierung::Keine;
    a.laengen = SectionLengths(400, 900, 1400);
    auto print = [&](Rpt::ReportProject &p) { return PrintPerformanceAnalyse(Kontext(f, settings), a, p); };
    const Rpt::PageStream s = f.pages(print);
    QCOMPARE(ListenFixture::textsOf(s, "Text23"), QStringList{"TD-FIS"});
    QCOMPARE(ListenFixture::textsOf(s, "DataTextSR"), QStringList{"T. Delegierter (SUI)"});
    QCOMPARE(ListenFixture::textsOf(s, "dtStn"), QStringList({"2", "3", "1", "4"}));

    const QString pdf = f.pdfText(print, QStringLiteral("zwischenzeit"));
    if (pdf.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY(pdf.contains(QStringLiteral("Zwischenzeit-Analyse nach Rang")));
    QVERIFY(pdf.contains(QStringLiteral("1:09,00")));
    QVERIFY(pdf.contains(QStringLiteral("LÄUFER2")));
}

void TestPerformanceAnalyse::dialogChecks_data()
{
    QTest::addColumn<QString>("laeufe"); // per participant the result code of run 1 and 2, "-" no row
    // 0 stands for a row where no question is expected. The other values are the button with which
    // the question is answered.
    QTest::addColumn<int>("antwort");
    // Compared only when the checks fail, so in the rows with a choice of runs it has no effect.
    QTest::addColumn<int>("ergebnis");
    QTest::addColumn<QStringList>("durchgaenge");
    QTest::addColumn<QString>("meldung");
    // The third runner was eliminated in run 1 and needs no row in run 2. The other two have both
    // runs, so both can be chosen.
    QTest::newRow("both runs") << "0,0|0,0|1,-" << 0 << int(TModalResult::None) << QStringList{"1", "2"} << "";
    // Two runners with a valid first run have no second one, so run 2 is unfinished and only run 1
    // is offered.
    QTest::newRow("run 2 short") << "0,0|0,-|0,-" << 0 << int(TModalResult::None) << QStringList{"1"} << "";
    // The second runner has no row at all in run 1, so not even that run is complete and there is
    // nothing to analyse. The answer Yes leads to Retry here, in the next row No leads to No.
    QTest::newRow("no run, to the eliminations")
        << "0,-|-,-" << int(UserDialogs::Yes) << int(TModalResult::Retry) << QStringList{}
        << "Funktion nicht möglich: Durchgang 1 wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?";
    QTest::newRow("no run, stop") << "0,-|-,-" << int(UserDialogs::No) << int(TModalResult::No) << QStringList{}
                                  << "Funktion nicht möglich: Durchgang 1 wurde noch nicht abgeschlossen.\r\n"
                                     "Weiter zur Ausscheidung?";
}

void TestPerformanceAnalyse::dialogChecks()
{
    QFETCH(QString, laeufe);
    QFETCH(int, antwort);
    QFETCH(int, ergebnis);
    QFETCH(QStringList, durchgaenge);
    QFETCH(QString, meldung);
    ListenFixture f;
    Speichern(f);
    int id = 0;
    for (const QString &p : laeufe.split(u'|')) {
        ++id;
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, gsaktiv, startnrgs) VALUES (?, ?, 1, ?)"),
               {id, QStringLiteral("T%1").arg(id), id});
        const QStringList codes = p.split(u',');
        // The loop counts from 0 and the runs in the table from 1. A dash leaves the row out,
        // which is different from a row with an elimination code.
        for (int run = 0; run < codes.size(); ++run)
            if (codes[run] != u"-")
                f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, ?, ?, ?)"),
                       {id, run + 1, codes[run].toInt(), sec(60)});
    }
    ScriptedAnswerer answers;
    // An answer is supplied only where a question is expected.
    if (antwort)
        answers.messageAnswers << antwort;
    // The checks run while the dialog is being built, so the rows and the answer have to be in
    // place before this line; the dialog itself is never shown.
    TPerformanceAnalyse dlg(PerformanceKontextAus(KontextVon(*f.bewerb, 2)));
    if (!dlg.ChecksPassed())
        QCOMPARE(int(dlg.Result()), ergebnis);
    QCOMPARE(dlg.ChecksPassed(), durchgaenge.size() > 0);
    QCOMPARE(dlg.Wahl().durchgaenge, durchgaenge);
    // All messages are joined, so an unexpected one fails the row with its text, and the rows
    // without a question expect an empty result.
    QCOMPARE(answers.texts().join(u'\n'), meldung);
}

namespace {
// The least that lets the dialog pass its checks: one active runner with a valid first run. The
// record is saved here, so header items set before the call go into the file as well.
void FuelleEinfach(ListenFixture &f, bool zwischenzeiten)
{
    f.bewerb->zwischenzeiterfassung = zwischenzeiten;
    Speichern(f);
    f.exec(
        QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, sex, gsaktiv, startnrgs) VALUES (1, 'A', 'M', 1, 1)"));
    f.exec(
        QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (1, 2, 1, 0, ?)"),
        {sec(60)});
}
} // namespace

// "Weiter": the lengths go to the list header of the discipline, in the file, and come back in the
// next dialog; the choice carries the section lengths, the run and the grouping.
void TestPerformanceAnalyse::dialogStoresLengths()
{
    ListenFixture f;
    FuelleEinfach(f, true);
    ScriptedAnswerer answers;
    {
        // The inner block destroys this dialog before the file is read again and the next one
        // opens, so nothing can be handed on through the widgets.
        TPerformanceAnalyse dlg(PerformanceKontextAus(KontextVon(*f.bewerb, 2)));
        QVERIFY(dlg.ChecksPassed());
        // isVisibleTo() tells whether the field would show together with the dialog. isVisible()
        // would be false, as the dialog is never opened.
        QVERIFY(dlg.edtS1->isVisibleTo(&dlg));
        QVERIFY(IsGruppierungIn(dlg.Wahl().gruppierungen, TGruppierung::Kategorie));
        // The blank and the leading zero are there to be removed: the header has to receive "400".
        dlg.edtS1->setText(QStringLiteral(" 0400"));
        dlg.edtS2->setText(QString());
        dlg.edtSZ->setText(QStringLiteral("1400"));
        dlg.chkSetzeZw2->setChecked(true);
        dlg.Weiter();
        QCOMPARE(dlg.Result(), TModalResult::Yes);
        // The empty split 2 leaves the three sections that depend on it at 0.
        QCOMPARE(dlg.Auswahl().laengen, (TStreckenLaengen{400, 0, 0, 0, 1400}));
        QCOMPARE(dlg.Auswahl().durchgang, 1);
        QVERIFY(dlg.Auswahl().setzeZw2);
    }
    QVERIFY(answers.messages.isEmpty());
    // Reads the record back from the file, so the comparisons below cannot be met by what the
    // dialog left in memory.
    f.bewerb->RefreshData(CurrentBefehlsKontext());
    QCOMPARE(f.bewerb->disziplin[2].ListenkopfItem(LkStreckeS1), QStringLiteral("400"));
    QCOMPARE(f.bewerb->disziplin[2].ListenkopfItem(LkStreckeS2), QString());
    QCOMPARE(f.bewerb->disziplin[2].ListenkopfItem(LkStreckeSZ), QStringLiteral("1400"));
    TPerformanceAnalyse wieder(PerformanceKontextAus(KontextVon(*f.bewerb, 2)));
    QCOMPARE(wieder.edtS1->text(), QStringLiteral("400"));
    QCOMPARE(wieder.edtSZ->text(), QStringLiteral("1400"));
}

void TestPerformanceAnalyse::dialogRefusesLengths_data()
{
    QTest::addColumn<bool>("zwischenzeiten");
    // The length that is already in the list header when the dialog opens, as opposed to the texts
    // typed into the fields.
    QTest::addColumn<QString>("gespeichertS2");
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<QString>("sz");
    // Each number is valid by itself, but 400 for split 2 lies before the 900 of split 1.
    QTest::newRow("split 2 before split 1") << true << ""
                                            << "900"
                                            << "400"
                                            << "1400";
    // Without intermediate capture the stored split length is hidden but still part of the course.
    QTest::newRow("hidden split 2 beyond the finish") << false << "900"
                                                      << ""
                                                      << "900"
                                                      << "800";
}

void TestPerformanceAnalyse::dialogRefusesLengths()
{
    QFETCH(bool, zwischenzeiten);
    QFETCH(QString, gespeichertS2);
    QFETCH(QString, s1);
    QFETCH(QString, s2);
    QFETCH(QString, sz);
    ListenFixture f;
    f.bewerb->disziplin[2].SetListenkopfItem(LkStreckeS2, gespeichertS2);
    // A value that no row types. If a refused entry were stored after all, 1400 or 800 would stand
    // here at the end.
    f.bewerb->disziplin[2].SetListenkopfItem(LkStreckeSZ, QStringLiteral("2000"));
    // Saves the record with the two items set above, so the call has to come after them.
    FuelleEinfach(f, zwischenzeiten);
    ScriptedAnswerer answers;
    TPerformanceAnalyse dlg(PerformanceKontextAus(KontextVon(*f.bewerb, 2)));
    // The field for split 2 is shown only when the competition captures intermediate times.
    QCOMPARE(dlg.edtS2->isVisibleTo(&dlg), zwischenzeiten);
    dlg.edtS1->setText(s1);
    // This works on a hidden field too; in the second row it holds the stored 900, which makes the
    // finish at 800 implausible.
    dlg.edtS2->setText(s2);
    dlg.edtSZ->setText(sz);
    dlg.Weiter();
    QVERIFY(dlg.Result() != TModalResult::Yes);
    // Exactly one message is expected, so a second one would fail as well.
    QCOMPARE(answers.texts(), QStringList{LaengenNichtPlausibel()});
    // Reads the file again to show that the refusal came before anything was stored.
    f.bewerb->RefreshData(CurrentBefehlsKontext());
    QCOMPARE(f.bewerb->disziplin[2].ListenkopfItem(LkStreckeSZ), QStringLiteral("2000"));
}

// The menu command: the dialog with the stored lengths, "Weiter" with another grouping, the list in
// the preview with the speeds of those lengths.
void TestPerformanceAnalyse::commandFromDialogToPreview()
{
    ListenFixture f;
    SpeichereRennen(f, true);
    ScriptedAnswerer answers;
    Rpt::ReportProject project;
    project.setProjectFile(ListenFixture::SourceProject());
    Rpt::PageStream s;
    // The hook writes into the local s, which therefore has to exist until the command has
    // returned.
    project.system()->OverridePreview = [&s](Rpt::ReportSystem &, const Rpt::PageStream &p) { s = p; };
    project.system()->output.destination = Rpt::Destination::Preview;
    bool gezeigt = false;
    // Registered before the command starts, because the command blocks in the dialog until the F2
    // at the end of this function closes it.
    WhenModal<TPerformanceAnalyse>([&gezeigt](TPerformanceAnalyse *dlg) {
        // Becomes true only if the dialog appeared and had loaded the stored length. The result is
        // checked after the command, since a QVERIFY in here would leave only this function and
        // the dialog would stay open.
        gezeigt = dlg->edtSZ->text() == QLatin1String("1400");
        // Both split lengths have to go, because 400 and 900 together with a finish at 700 would
        // be refused and the dialog would not close.
        dlg->edtS1->setText(QString());
        dlg->edtS2->setText(QString());
        dlg->edtSZ->setText(QStringLiteral("700"));
        // Chosen by its text, so the test does not depend on the order of the entries. Grouping by
        // nothing gives the single list expected below.
        dlg->cbbGruppierung->setCurrentIndex(dlg->cbbGruppierung->findText(GruppierungText(TGruppierung::Keine)));
        QTest::keyClick(dlg, Qt::Key_F2);
    });
    RunPerformanceAnalyseCommand(nullptr, project);
    QVERIFY(gezeigt);
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(ListenFixture::textsOf(s, "dtStn"), QStringList({"2", "3", "1", "4"}));
    // The new length of 700 m counts and not the stored 1400: in 69.00 s it gives 36,52 km/h, in
    // 70.00 s 36,00 and in 72.00 s 35,00.
    QCOMPARE(ListenFixture::textsOf(s, "dtSSZ"), QStringList({"36,52", "36,00", "36,00", "35,00"}));
    QVERIFY(ListenFixture::textsOf(s, "dtSS1").isEmpty());
    QCOMPARE(f.bewerb->disziplin[2].ListenkopfItem(LkStreckeSZ), QStringLiteral("700"));
}

QTEST_MAIN(TestPerformanceAnalyse)
#include "tst_performanceanalyse.moc"
