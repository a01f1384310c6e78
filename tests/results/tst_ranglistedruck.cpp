// The printed result list: the row texts of a ranking entry, the report parameters and the report
// choice as tables; a small two-run ranking (a tie, a disqualification, a non-starter) and its
// penalty page on the engine's page stream; one list read back from a PDF; the command from the
// dialog to the preview with a ranking of our own.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/report/ReportRender.h"
#include "results/output/PrintRangliste.h"
#include "results/output/RanglisteDialog.h"
#include "results/output/RanglisteRows.h"

#include "RanglisteFixture.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Rpt;

namespace {

// The report project is read from the source tree, reached from the fixture directory that the
// build hands in as a string literal. cleanPath folds the two steps upwards into a plain path, so
// changing the layout in that file changes what the page tests below see.
QString SourceProject() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav")); }

// Runs pdftotext on the file and takes the text from its standard output, which is what the lone
// dash as target means. The -layout switch keeps columns side by side on one line, which
// penaltyPageLongNames needs for its pattern. Form feeds between pages are kept too;
// clubRaceOnPaper splits on them.
QString PdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // waitForFinished is also false when the program could not be started, so a missing tool, a
    // run of more than 30 seconds and an error exit all end in an empty string. The callers then
    // fail on a missing text instead of hanging.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Times are held as fractions of a day, as the divisor shows: 43200 seconds become 0.5. The tests
// write their times in seconds and convert them here, so expected values such as 1:41,00 can be
// checked in the head as 101 seconds.
double sec(double s) { return s / 86400.0; }

// Gathers the texts of the items with one name over the pages in page order. The result reads like
// a printed column from top to bottom, so an expected list does not depend on where a page break
// falls.
QStringList column(const PageStream &s, const QString &name)
{
    QStringList out;
    for (const Page &p : s.pages)
        out += p.textsOf(name);
    return out;
}

// Puts the row's values into one string with bars between them. An empty value leaves nothing
// between two bars, so a value that slips into a neighbouring column changes the string even if
// the same texts are still there.
QString joined(const RowWriter &w)
{
    QStringList out;
    for (const FieldValue &v : w.values)
        out << v.value.toString();
    return out.join(u'|');
}

// Builds one ranking entry from two run times in seconds. A negative time stands for a result code
// instead: -3 means code 3 and no time. Zero counts as a time, which clubRaceOnPaper uses to leave
// the second run out of the total. Rank, position, gap and race points are left to the caller.
std::unique_ptr<TPersonRang> Person(int stn, const QString &name, double lauf1, double lauf2)
{
    auto e = std::make_unique<TPersonRang>();
    e->startnr = stn;
    e->id = stn;
    // The start number is padded to three digits, so number 3 gives 54003. That is the same code
    // init stores for racer 3, whose code is computed there as 54000 + i.
    e->code = QStringLiteral("54%1").arg(stn, 3, 10, QLatin1Char('0'));
    e->nachname = name;
    e->vorname = QStringLiteral("Max");
    e->sex = QStringLiteral("M");
    e->jahrgang = 2001;
    e->verein = QStringLiteral("SC Alp");
    e->nation = QStringLiteral("AUT");
    e->grp = QStringLiteral("Herren");
    e->punkte = 20.0 + stn;
    const double runs[2] = {lauf1, lauf2};
    e->status = TRangStatus::Klassiert();
    e->total = 0;
    for (int r = 0; r < 2; ++r) {
        TRangLauf &l = e->lauf[size_t(r)];
        if (runs[r] < 0) {
            l.ergcode = int(-runs[r]);
            // Only the first failed run sets the status; after that the packed value is no longer
            // 0. It holds the code in the units and the run in the tens: -3 in run 2 gives 3 + 10
            // * 2 = 23, and -1 in both runs gives 11, not 21.
            if (e->status.Gepackt() == 0)
                e->status = TRangStatus::AusGepackt(l.ergcode + 10 * (r + 1));
        } else {
            l.ergcode = 0;
            l.netto = sec(runs[r]);
            e->total += l.netto;
        }
    }
    // A racer who is out in one run may already have the other run's time in the total. It is
    // replaced here, so that the partial sum cannot pass for a result.
    if (e->status.Gepackt() != 0)
        e->total = RangKeineZeit;
    return e;
}

// A giant slalom of two runs: the winner, a tie for second (the higher start number first, the
// later one without rank), a fourth, one disqualified in run 2 and one not started in run 1.
TRanglisteErgebnis KleineRangliste()
{
    // The entries are owned by `liste` through unique pointers, while the two penalty lists
    // further down hold plain pointers to the same objects. The result can be handed back by value
    // because the entries stay where they are on the heap; removing an entry from `liste` would
    // leave those pointers dangling.
    TRanglisteErgebnis r;
    r.options.Druckart = 1;
    r.liste.push_back(Person(3, QStringLiteral("ERSTER"), 50.00, 51.00));
    // This entry and the next have the same two times in swapped order, 50.50 + 51.00 and 51.00 +
    // 50.50. Adding the same two numbers either way round gives exactly equal totals of 101.50
    // seconds, a real tie and not one that hangs on rounding.
    r.liste.push_back(Person(5, QStringLiteral("ZWEITER"), 50.50, 51.00));
    r.liste.push_back(Person(4, QStringLiteral("GLEICHAUF"), 51.00, 50.50));
    r.liste.push_back(Person(1, QStringLiteral("VIERTER"), 52.00, 52.00));
    r.liste.push_back(Person(2, QStringLiteral("AUSFALL"), 51.00, -3));
    r.liste.back()->lauf[1].disqualtext = QStringLiteral("Tor 12 eingefädelt");
    r.liste.push_back(Person(6, QStringLiteral("NICHTSTARTER"), -1, -1));
    // The second of the tied pair gets rank 0, which prints as blank, and the next racer gets 4
    // because three stand before him. The position runs on without a gap, 1 to 4, and tells the
    // tied two apart.
    const int rang[] = {1, 2, 0, 4};
    for (int i = 0; i < 4; ++i) {
        TPersonRang &e = *r.liste[size_t(i)];
        e.rang = rang[i];
        e.position = i + 1;
        // Taken from the winner's total of 101 seconds, the gaps are 0, 0.50, 0.50 and 3 seconds.
        // The race points in the next line are made up as 0, 10.5, 20.5 and 30.5, different even
        // for the tied pair, so a row with another row's points is noticed.
        e.rueckstand = e.total - r.liste[0]->total;
        e.rpunkte = i == 0 ? 0.0 : 10.0 * i + 0.5;
    }
    r.fWert = 720;
    r.rennpunkteBerechnet = true;
    r.zuschlagBerechnet = true;
    // The figures of the calculation are set by hand and not computed from one another, because
    // only their printing is tested. The raw penalty of 15.4999 must be rounded to 15,500 and
    // 15,50, and the computed 12.0 differs from the applied 12.3 so that swapping the two columns
    // would show.
    TZuschlagsBerechnung z;
    z.gruppe = QStringLiteral("Herren");
    z.sumA = 110.0;
    z.sumB = 105.0;
    z.sumC = 60.0;
    z.katadder = -1.5;
    z.zvalue = -3.5;
    z.zuschlagRoh = 15.4999;
    z.berechnet = 12.0;
    z.angewandt = 12.3;
    r.zuschlaege.push_back(z);
    // One inner list stands for one penalty group. Both are shorter than their names suggest, four
    // and three entries, so the printing has to cope with lists that are not full. The second
    // holds a disqualified racer too, and runs by list points: 21, 22, 24.
    r.topTen.push_back({r.liste[0].get(), r.liste[1].get(), r.liste[2].get(), r.liste[3].get()});
    r.bestFive.push_back({r.liste[3].get(), r.liste[4].get(), r.liste[2].get()});
    r.liste[0]->zListenpunkte = 23.0;
    r.liste[0]->zRennpunkte = 0.0;
    // The limit lies between the 22 points of AUSFALL and the 24 of GLEICHAUF, so exactly one of
    // the three entries in `bestFive` is cut: penaltyRows expects 22,50 for him and the unchanged
    // 21,00 and 22,00 for the others.
    r.maxPunkte = 22.5;
    return r;
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and for a test with a _data
// partner once per data row. So every row starts with a fresh program directory, a fresh database
// of six racers and a fresh competition. Within a test, the printing works on the globals `DM1`,
// `Bewerb` and `CurrentDiscipline`, which init points at the members of this class.
class TestRanglisteDruck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowTexts_data();
    void rowTexts();
    void penaltyRows();
    void reportParameters_data();
    void reportParameters();
    void penaltyLineAndNames();
    void reportChoice_data();
    void reportChoice();
    void overallListOnPages();
    void penaltyPageLongNames();
    void headerItemsOnTheFirstPage_data();
    void headerItemsOnTheFirstPage();
    void headerBlockKeepsItsFilledRows_data();
    void headerBlockKeepsItsFilledRows();
    void runListAndEmptyList();
    void pageBreaks();
    void listToPdf();
    void clubInManySpellingsOnPaper();
    void clubRaceOnPaper();
    void countLineNeverStandsAlone();
    void commandFromDialogToPreview();
    void commandRetryLeadsBackToAFreshDialog();
    void commandWithTheRankingEngine();
    void fisGiantSlalomOfEightyOnPaper();
    void scaleValueDefaults();

private:
    PageStream Preview(const TRanglisteErgebnis &r);

    std::unique_ptr<TempProgramDir> m_prog;
    // This object and the competition below are owned here, while the program reaches them through
    // the raw globals `DM1` and `Bewerb`. Whoever replaces one of them must set the global again
    // and clear it before the object goes.
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// Lays the ground in a fixed order: the directory, the database file in it, the opened data
// module, the competition with its list header, and last the racers with their times. A change to
// the racers or times here shifts the expected values of the tests that rank stored data, such as
// commandWithTheRankingEngine and scaleValueDefaults.
void TestRanglisteDruck::init()
{
    VersionInfo.ProductName = QStringLiteral("Torvana");
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    QDir().mkpath(m_prog->file(QStringLiteral("DATA/FIS")));
    const QString file = m_prog->file(QStringLiteral("DATA/FIS/GS.db"));
    CreateBwbTemplate(file, 0);
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = std::make_unique<TBewerb>(false, quint8(0));
    TBewerb &b = *m_bewerb;
    b.datei = file;
    b.bname = QStringLiteral("GS");
    b.neu = false;
    b.ort = QStringLiteral("Musterdorf");
    b.nation = QStringLiteral("AUT");
    b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.punktewertung = true;
    // Index 2 is the giant slalom throughout: the same number goes into `CurrentDiscipline` and
    // into the discipline column of the stored times, and the racers are entered through the
    // columns ending in gs.
    TDisziplin &d = b.disziplin[2];
    d.aktiv = true;
    d.durchgaenge = 2;
    d.bewerbsbezeichnung = QStringLiteral("FIS Riesentorlauf Herren");
    d.bewerbsnummer = QStringLiteral("1234");
    d.SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
    // Items of the list header are addressed by number. Items 3 and 4 are a name and its nation
    // and print together as "K. Technik (SUI)"; item 5 is the referee. Tests that need a header
    // without these officials have to empty items 3, 4 and 5 themselves.
    d.SetListenkopfItem(3, QStringLiteral("K.Technik"));
    d.SetListenkopfItem(4, QStringLiteral("SUI"));
    d.SetListenkopfItem(5, QStringLiteral("R.Richter"));
    d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
    // The globals are set before the competition is written, because the context passed to
    // WriteData is that of the current competition and discipline.
    Bewerb = m_bewerb.get();
    CurrentDiscipline = 2;
    b.WriteData(CurrentBefehlsKontext());

    const QSqlDatabase db = DM1->cxnBewerb();
    TDbTransaction tx(db);
    // Racer i has id, start number and place in the field all equal to i, and 20 + i list points,
    // so 21 to 26. With the same number everywhere, an expected row can be read straight from the
    // racer's name.
    for (int i = 1; i <= 6; ++i) {
        DbExec(
            db,
            QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, sex, "
                           "gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, 'Max', 'SC Alp', 'AUT', 2001, 'M', 1, ?, ?)"),
            {i, QString::number(54000 + i), QStringLiteral("FAHRER%1").arg(i), i, 20.0 + i});
        // Both runs take 50 + i seconds, so racer i needs 2 * (50 + i): 1:42,00 for the first,
        // 1:44,00 for the second, and 2 seconds between neighbours. All six finish both runs; a
        // test that wants a failure changes the stored row.
        for (int lauf = 1; lauf <= 2; ++lauf)
            DbExec(db,
                   QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                  "VALUES (?, 2, ?, 0, ?)"),
                   {i, lauf, sec(50.0 + i)});
    }
    tx.Commit();
    ReportProjectFile = SourceProject();
}

// Undoes init in the opposite direction. The globals are cleared before their objects are
// destroyed, so that nothing reached through them points to freed memory.
void TestRanglisteDruck::cleanup()
{
    // The report system is shared by all tests, and the preview callbacks capture local variables
    // of the test by reference. Left in place, one would write into a stack frame that is gone.
    // The output settings are not reset here, which is why each printing test sets its own
    // destination.
    ReportSystem1().OverridePreview = nullptr;
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
}

// Prints a ranking to the preview and catches the finished page stream in place of a window, so
// tests can look at single items by name. The callback stays installed and refers to a local of
// this call: a test that prints by another road afterwards must set `OverridePreview` anew, as
// penaltyPageLongNames does.
PageStream TestRanglisteDruck::Preview(const TRanglisteErgebnis &r)
{
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    // QFAIL ends in a bare return and cannot be used in a function with a result. qFail only
    // records the failure, and the caller goes on with an empty page stream.
    if (!PrintRangliste(CurrentBefehlsKontext(), r))
        QTest::qFail("the list was not printed", __FILE__, __LINE__);
    return pages;
}

// ---------------------------------------------------------------------------------------------

void TestRanglisteDruck::rowTexts_data()
{
    // An expected string has 21 columns: among them run times in 11 to 13, the total in 14, gap or
    // race points in 15, the reason for a disqualification in 16 and the position in 17. The kind
    // names the change that rowTexts makes to its basic entry; the empty kind leaves it as it is.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    const QString dots18(18, u'.'), dots59(59, u'.');
    QTest::newRow("winner: rank, runs, total, no gap, birth year 05")
        << ""
        << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|||1|0|||";
    QTest::newRow("no birth year: empty, not 00") << "ohnejg"
                                                  << "0|Herren|1.|7|5401|A|B||SC|AUT|50,12|51,00||1:41,12|||1|0|||";
    QTest::newRow("tie: no rank, the gap") << "tie"
                                           << "0|Herren||7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|0,50||2|0|||";
    // Without a code or a club the row carries a line of dots of fixed length, 18 and 59, in place
    // of the text. The row below shows the exception: with the report for intermediate times the
    // club stays empty, while the code keeps its dots.
    QTest::newRow("no code, no club: dot lines")
        << "nocode"
        << "0|Herren|1.|7|" + dots18 + "|A|B|05|" + dots59 + "|AUT|50,12|51,00||1:41,12|||1|0|||";
    QTest::newRow("no club with intermediate times: empty")
        << "nocode-z"
        << "0|Herren|1.|7|" + dots18 + "|A|B|05||AUT|50,12|51,00||1:41,12|||1|0|||";
    // Gap and race points share column 15, and the print type decides which of them stands there.
    // The two rows after this one show when the points stay blank: when none were computed, and
    // from 10000 on, with 10000 itself as the tested limit.
    QTest::newRow("race points") << "punkte"
                                 << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|12,34||1|0|||";
    QTest::newRow("race points not computed: empty")
        << "punkteohne"
        << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|||1|0|||";
    QTest::newRow("race points of 10000: empty") << "punkte10000"
                                                 << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|||1|0|||";
    // The leading 1 marks the entry as unclassified, and its heading takes the place of the group
    // name. The run times and the total are blank, although run 1 has a valid time, and column 17
    // gives 0 although the entry still holds position 1.
    QTest::newRow("disqualified in run 2")
        << "dis2"
        << "1|Disqualifiziert  2. Durchgang||7|5401|A|B|05|SC|AUT||||||Tor 12|0|0|||";
    QTest::newRow("best run: no run in the heading") << "bestrun"
                                                     << "1|Disqualifiziert||7|5401|A|B|05|SC|AUT|||||||0|0|||";
    // Run 1 has a first intermediate time of 20.5 seconds and none for the second, which prints as
    // a line of underscores. A list of a single run puts that run's time in the total column. For
    // run 3, in the next row, the intermediate times are left out even though the entry has two.
    QTest::newRow("run 1 list: intermediate or open")
        << "lauf1"
        << "0|Herren|1.|7|5401|A|B|05|SC|AUT|20,50|______||50,12|||1|0|||";
    QTest::newRow("run 3 list: no intermediates") << "lauf3"
                                                  << "0|Herren|1.|7|5401|A|B|05|SC|AUT||||50,12|||1|0|||";
    // With two runs in the knock-out slalom the second time stands in the total column, here
    // 51,00, so column 12 stays empty in order not to print it twice. The matching heading is
    // checked in reportParameters_data, where HDR5 is blank for this case.
    QTest::newRow("knock-out slalom of two runs: no second run column")
        << "ko"
        << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|||51,00|||1|0|||";
    // When times are ranked by their distance from the average, the total is that distance with
    // its sign in front, +0,50. The average of 50.00 seconds comes from the field for the team
    // total and prints in the column that the team total uses otherwise.
    QTest::newRow("average time: sign and group average")
        << "mz"
        << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|51,00||+0,50|||1|0|MZ=50,00||";
    // The entry still holds its old total of 101.12 seconds and 12.34 race points when the row is
    // written. That both are blank is therefore the work of the row code, which goes by the failed
    // run, code 2, printed as NIZ.
    QTest::newRow("variant: a failed run leaves no total and no race points")
        << "variante"
        << "0|Herren|1.|7|5401|A|B|05|SC|AUT|50,12|NIZ|||||1|0|||";
    QTest::newRow("certificate: the rank as a number")
        << "urkunde"
        << "0|Herren|1|7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|||1|0|||";
    // The team's total of 200 seconds prints as 3:20,00, and its gap is taken from the row that
    // opened the page, 200.0 - 199.7 = 0,30. The rank goes to the last column, so the usual rank
    // column must be blank.
    QTest::newRow("team ranking: team rank and total, no list rank")
        << "team"
        << "0|Herren||7|5401|A|B|05|SC|AUT|50,12|51,00||1:41,12|||1|0|3:20,00|0,30|2.";
}

// Starts from one classified entry, changes what the kind asks for and writes a single row. Kinds
// are matched partly by their beginning: "nocode" and "nocode-z" share a branch, as do the three
// that start with "punkte". "punkteohne" and "urkunde" have their effect outside the chain, in the
// result's flag and in the call at the end.
void TestRanglisteDruck::rowTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TRanglisteErgebnis r;
    r.rennpunkteBerechnet = kind != u"punkteohne";
    auto p = std::make_unique<TPersonRang>();
    TPersonRang &e = *p;
    e.rang = 1;
    e.position = 1;
    e.startnr = 7;
    e.code = QStringLiteral("5401");
    e.nachname = QStringLiteral("A");
    e.vorname = QStringLiteral("B");
    e.jahrgang = 2005;
    e.verein = QStringLiteral("SC");
    e.nation = QStringLiteral("AUT");
    e.grp = QStringLiteral("Herren");
    e.status = TRangStatus::Klassiert();
    // The values in braces are the result code, two intermediate times, the net time and the text
    // of a disqualification. Their order follows the members of TRangLauf, so new members in that
    // type would shift them here.
    e.lauf[0] = {0, sec(20.5), 0, sec(50.12), {}};
    e.lauf[1] = {0, 0, 0, sec(51.00), {}};
    e.total = sec(101.12);
    e.rpunkte = 12.34;
    TRanglisteDruck d;
    d.disziplin = 2;
    d.durchgaenge = 2;
    if (kind == u"ohnejg") {
        e.jahrgang = 0;
    } else if (kind == u"tie") {
        e.rang = 0;
        e.position = 2;
        e.rueckstand = sec(0.5);
    } else if (kind.startsWith(u"nocode")) {
        e.code.clear();
        e.verein.clear();
        d.zwischenzeitReport = kind.endsWith(u"-z");
    } else if (kind.startsWith(u"punkte")) {
        d.druckart = 1;
        if (kind == u"punkte10000")
            e.rpunkte = 10000;
    } else if (kind == u"dis2" || kind == u"bestrun") {
        e.rang = 0;
        e.lauf[1] = {3, 0, 0, RangKeineZeit, QStringLiteral("Tor 12")};
        // 23 is code 3 in run 2; the bare 3 names no run, as in a race where the best run counts.
        // From the missing tens digit follows the heading without "2. Durchgang" in the second
        // case.
        e.status = TRangStatus::AusGepackt(kind == u"dis2" ? 23 : 3);
        d.typ = kind == u"dis2" ? 0 : 6;
    } else if (kind == u"lauf1" || kind == u"lauf3") {
        d.durchgang = kind == u"lauf1" ? 1 : 3;
        d.durchgaenge = d.durchgang == 3 ? 3 : 2;
        e.total = sec(50.12);
        if (d.durchgang == 3)
            e.lauf[2] = {0, sec(10), sec(20), sec(50.12), {}};
    } else if (kind == u"ko") {
        d.disziplin = DzKOSlalom;
        e.total = sec(51.0);
    } else if (kind == u"mz") {
        d.berechnungsmodus = 1;
        e.vorzeichen = QStringLiteral("+");
        e.total = sec(0.5);
        e.teamtotal = sec(50.0);
    } else if (kind == u"variante") {
        d.variante = true;
        d.druckart = 1;
        e.lauf[1] = {2, 0, 0, RangKeineZeit, {}};
    } else if (kind == u"team") {
        d.mannschaftswertung = true;
        e.teamtotal = sec(200.0);
    }
    r.liste.push_back(std::move(p));
    if (kind == u"team") {
        // The row that opened the team page is the anchor of the difference.
        auto anchor = std::make_unique<TPersonRang>();
        // 0.3 seconds ahead of the team total of 200.0 set above. This row is put at the front
        // with `forcepage` set, which moves the tested entry to index 1; it is reached through the
        // list from then on.
        anchor->teamtotal = sec(199.7);
        anchor->forcepage = 1;
        r.liste.insert(r.liste.begin(), std::move(anchor));
        r.liste[1]->rang = 2;
    }
    // The tested row is the last one in either case: index 0 normally, index 1 behind the anchor
    // of the team case. `anker` starts at the first row and is passed by reference, as the caller
    // keeps it from row to row.
    const int index = int(r.liste.size()) - 1;
    int anker = 0;
    RowWriter w;
    WriteRanglisteRow(r, d, index, kind == u"urkunde", anker, w);
    // The number of values is compared with the column list first. Values are written one after
    // the other, so one too few or too many would put every later value under a wrong column name.
    QCOMPARE(w.values.size(), RanglisteColumns().size());
    QCOMPARE(joined(w), expected);
}

void TestRanglisteDruck::penaltyRows()
{
    TRanglisteErgebnis r = KleineRangliste();
    TRanglisteDruck d;
    d.durchgaenge = 2;
    TRanglisteVerbindungen v(r, d);
    // Walks a connection as the report engine does: go to the first row, then test for the end,
    // read and advance. The end is tested before the first read, so an empty connection gives an
    // empty list. Each row gets its own writer, because a writer collects values.
    auto rows = [](ReportConnection &c) {
        QStringList out;
        c.OnFirst();
        while (!c.OnEOF()) {
            RowWriter w;
            c.OnGetRow(w);
            out << joined(w);
            c.OnNext();
        }
        return out;
    };
    v.rvcxnZuschlGrp.OnFirst();
    RowWriter g;
    v.rvcxnZuschlGrp.OnGetRow(g);
    // After the sums A, B and C come the adder and the Z-value as they enter the sum. A negative
    // adder shows its sign set apart, "- 1,50", while the Z-value is subtracted and keeps its own
    // sign in brackets. The raw penalty follows twice, with three and with two decimals.
    QCOMPARE(joined(g), QStringLiteral("Herren|110,00|105,00|60,00|- 1,50|- (-3,50)|15,500|15,50|12,00|12,30"));
    const QStringList top = rows(v.rvcxnZuschlB10);
    QCOMPARE(top.size(), 4);
    QCOMPARE(top[0], QStringLiteral("Herren|1.|1:41,00|3|54003|ERSTER|Max|SC Alp|AUT|23,00|23,00|0,00"));
    QVERIFY2(top[2].startsWith(QStringLiteral("Herren||1:41,50|4|")), qPrintable(top[2])); // the tie
    const QStringList best = rows(v.rvcxnZuschlB5);
    QCOMPARE(best.size(), 3);
    // List points capped at the maximum; ranks only where the points change; DIS with its run.
    QCOMPARE(best[0], QStringLiteral("Herren|1.|1:44,00|1|54001|VIERTER|Max|SC Alp|AUT|21,00|4."));
    // Someone out has no total, so that column is empty, and the last column gives the reason with
    // its run in place of a rank. In the next row the second of the tied pair shows "3.", which is
    // his position; his rank is 0 and would be blank.
    QCOMPARE(best[1], QStringLiteral("Herren|2.||2|54002|AUSFALL|Max|SC Alp|AUT|22,00|DIS2"));
    QCOMPARE(best[2], QStringLiteral("Herren|3.|1:41,50|4|54004|GLEICHAUF|Max|SC Alp|AUT|22,50|3."));
    // A best-run race keeps no run with the code of one out in both: the code alone.
    r.liste[4]->status = TRangStatus::AusGepackt(ErgNichtImZiel);
    d.typ = BaBesterDGMitPunkten;
    TRanglisteVerbindungen besterLauf(r, d);
    QCOMPARE(rows(besterLauf.rvcxnZuschlB5)[1], QStringLiteral("Herren|2.||2|54002|AUSFALL|Max|SC Alp|AUT|22,00|NIZ"));
    // Without a penalty list every penalty connection is empty at once.
    TRanglisteErgebnis leer;
    TRanglisteVerbindungen keine(leer, d);
    for (ReportConnection *c : {&keine.rvcxnZuschlGrp, &keine.rvcxnZuschlB10, &keine.rvcxnZuschlB5,
                                &keine.rvcxnRangliste, &keine.rvcxnRangliste2}) {
        c->OnFirst();
        QVERIFY(c->OnEOF());
    }
}

// ---------------------------------------------------------------------------------------------

void TestRanglisteDruck::reportParameters_data()
{
    // A row may name several parameters with bars between them; the expected text then holds their
    // values in the same order. The column "art" selects a change to the options in
    // reportParameters, and an empty one leaves a plain list of times.
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("disziplin");
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one run: no second time") << 2 << 2 << 1 << 0 << ""
                                             << "HDR5"
                                             << "";
    QTest::newRow("one run: no run headings") << 2 << 2 << 1 << 0 << ""
                                              << "HDR6"
                                              << "";
    QTest::newRow("one run: Total") << 2 << 2 << 1 << 0 << ""
                                    << "HDR25"
                                    << "Total";
    QTest::newRow("one run: run list title") << 2 << 2 << 1 << 1 << ""
                                             << "DURCHGANG"
                                             << "ERGEBNISLISTE (Durchgang)";
    QTest::newRow("two runs: run 2 title") << 2 << 2 << 2 << 2 << ""
                                           << "DURCHGANG"
                                           << "ERGEBNISLISTE  2. Durchgang";
    QTest::newRow("two runs: run headings") << 2 << 2 << 2 << 0 << ""
                                            << "HDR7"
                                            << "2. Durchgang";
    QTest::newRow("overall title") << 0 << 2 << 2 << 0 << ""
                                   << "DURCHGANG"
                                   << "OFFIZIELLE ERGEBNISLISTE";
    // Three runs of a knock-out slalom need three time columns but the page has a total column to
    // spare: the third time goes there under "Zeit-3", and HDR5 keeps the second. With two runs
    // the second time moves to the total column and HDR5 is blank.
    QTest::newRow("knock-out of three runs: total column") << 2 << 4 << 3 << 0 << ""
                                                           << "HDR25"
                                                           << "Zeit-3";
    QTest::newRow("knock-out of three runs: second time") << 2 << 4 << 3 << 0 << ""
                                                          << "HDR5"
                                                          << "Zeit-2";
    QTest::newRow("knock-out of two runs: no second time") << 2 << 4 << 2 << 0 << ""
                                                           << "HDR5"
                                                           << "";
    QTest::newRow("partial list of run 2") << 2 << 2 << 2 << 2 << "teil"
                                           << "DURCHGANG"
                                           << "Teil-Ergebnisliste  2. Durchgang [Klasse]";
    QTest::newRow("birth-year list of one year") << 2 << 2 << 2 << 0 << "jg"
                                                 << "DURCHGANG"
                                                 << "Teil-Ergebnisliste für JG 2005";
    QTest::newRow("birth-year list of four years") << 2 << 2 << 2 << 0 << "jg2"
                                                   << "DURCHGANG"
                                                   << "Teil-Ergebnisliste für JG 2005 - 2008";
    QTest::newRow("team ranking title") << 2 << 2 << 2 << 0 << "team"
                                        << "DURCHGANG"
                                        << "OFFIZIELLE ERGEBNISLISTE MANNSCHAFTSWERTUNG";
    QTest::newRow("race points: F-value") << 0 << 2 << 2 << 0 << "punkte"
                                          << "HDR3"
                                          << "F-Wert = 720";
    QTest::newRow("race points: points table") << 8 << 2 << 2 << 0 << "tabelle"
                                               << "HDR3"
                                               << "(Punkte nach Tabelle)";
    QTest::newRow("race points: scale values") << 4 << 2 << 2 << 0 << "skala"
                                               << "HDR3"
                                               << "Skalenwert Damen=350, Herren=140";
    QTest::newRow("times: gap heading") << 0 << 2 << 2 << 0 << ""
                                        << "HDR2"
                                        << "Diff";
    QTest::newRow("jury FIS") << 0 << 2 << 2 << 0 << ""
                              << "HDR12"
                              << "SR. Assistent";
    QTest::newRow("jury association") << 2 << 2 << 2 << 0 << ""
                                      << "HDR12"
                                      << "Streckenchef";
    QTest::newRow("jury Austrian downhill") << 3 << 0 << 1 << 0 << "at"
                                            << "HDR12"
                                            << "SR-Assistent";
    QTest::newRow("jury: no homologation, no caption") << 2 << 2 << 2 << 0 << ""
                                                       << "HDR16"
                                                       << "";
    // The figures are those of KleineRangliste: six entries, four of them with a rank or tied, and
    // two out. The tied racer with rank 0 counts as classified.
    QTest::newRow("counts: listed, classified, others") << 0 << 2 << 2 << 0 << ""
                                                        << "HDR17|HDR18|HDR19"
                                                        << "6|4|2";
    // Disciplines 2 and 3 are checked, but their heads fill the first two of the four places, not
    // the places of their own numbers. The last two must be blank, hence the two empty values at
    // the end of the expected text.
    QTest::newRow("combination: heads of the checked disciplines first") << 2 << 2 << 2 << 0 << "kombi"
                                                                         << "HDR22|HDR23|HDR24|HDR4"
                                                                         << "RS|SL||";
}

// Computes the report parameters for one combination of competition and options, without printing.
// The competition is a local one and not the `Bewerb` of init, so its list header holds nothing
// but the two scale values set here.
void TestRanglisteDruck::reportParameters()
{
    QFETCH(int, typ);
    QFETCH(int, disziplin);
    QFETCH(int, durchgaenge);
    QFETCH(int, durchgang);
    QFETCH(QString, art);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TBewerb b(false, quint8(typ));
    b.typ = quint8(typ);
    b.disziplin[size_t(disziplin)].durchgaenge = durchgaenge;
    b.disziplin[size_t(disziplin)].SetListenkopfItem(96, QStringLiteral("350"));
    b.disziplin[size_t(disziplin)].SetListenkopfItem(97, QStringLiteral("140"));
    TRanglisteErgebnis r = KleineRangliste();
    r.fWert = 720;
    TRanglisteOptions &p = r.options;
    p.Durchgang = durchgang;
    // KleineRangliste asks for race points; this sets the list back to times, and the cases about
    // points switch them on again further down.
    p.Druckart = 0;
    TRanglisteZusatz z;
    if (art == u"teil") {
        p.ModusKlassenliste = p.ModusTeilliste = true;
        p.TeillisteAuswahl = TGruppierung::Klasse;
    } else if (art.startsWith(u"jg")) {
        p.ModusJahrgangsliste = true;
        z.vonJahrgang = 2005;
        z.bisJahrgang = art == u"jg" ? 2005 : 2008;
    } else if (art == u"team") {
        p.ModusMannschaftswertung = true;
    } else if (art == u"punkte" || art == u"tabelle" || art == u"skala") {
        p.Druckart = 1;
        p.Berechnungsschema = art == u"tabelle" ? 1 : 0;
        r.schuelerSkalenwert = art == u"skala";
    } else if (art == u"kombi") {
        p.ModusKombination = true;
        z.kombiDisziplinen = {false, false, true, true, false, false};
    }
    DisziplinSpaltenKopf[2] = QStringLiteral("RS");
    DisziplinSpaltenKopf[3] = QStringLiteral("SL");
    // The parameters come as a list in the order in which they are set, and a name can occur more
    // than once, as HDR20 does. Keeping the last value gives what would stand in the report at the
    // end.
    QHash<QString, QString> last;
    for (const auto &[n, v] : RanglisteParameterWerte(b, disziplin, r, z, art == u"at"))
        last[n] = v;
    QStringList got;
    // A blank heading can be a single space instead of an empty string, as HDR1 is without a
    // referee. Trimming lets the table write both as empty.
    for (const QString &n : name.split(u'|'))
        got << last.value(n).trimmed();
    QCOMPARE(got.join(u'|'), expected);
}

void TestRanglisteDruck::penaltyLineAndNames()
{
    TBewerb b(false, quint8(0));
    b.disziplin[2].durchgaenge = 2;
    b.disziplin[2].SetListenkopfItem(3, QStringLiteral("K.Technik"));
    b.disziplin[2].SetListenkopfItem(4, QStringLiteral("SUI"));
    b.disziplin[2].SetListenkopfItem(5, QStringLiteral("R.Richter"));
    TRanglisteErgebnis r = KleineRangliste();
    TZuschlagsBerechnung damen;
    damen.gruppe = QStringLiteral("Damen");
    damen.angewandt = 12.30;
    TZuschlagsBerechnung herren;
    herren.gruppe = QStringLiteral("Herren");
    herren.angewandt = 8.05;
    r.zuschlaege = {damen, herren};
    r.options.Druckart = 1;
    QHash<QString, QString> v;
    QStringList order;
    for (const auto &[n, w] : RanglisteParameterWerte(b, 2, r)) {
        v[n] = w;
        order << n;
    }
    // With two groups the line names each with its applied penalty and puts eight blanks between
    // them. 8.05 must keep its zero and print as 8,05.
    QCOMPARE(v.value("HDR20"),
             QStringLiteral("Punktezuschlag Damen: 12,30") + QString(8, u' ')
                 + QStringLiteral("Punktezuschlag Herren: 8,05"));
    // A blank is put after the initial: the header holds "R.Richter". For the technical delegate
    // the nation from item 4 is added in brackets.
    QCOMPARE(v.value("HDR1"), QStringLiteral("R. Richter"));
    QCOMPARE(v.value("HDR21"), QStringLiteral("K. Technik (SUI)"));
    // The counts come last; the penalty line is emptied first and set after the headings.
    QCOMPARE(order.first(), QStringLiteral("HDR1"));
    QCOMPARE(order.indexOf(QStringLiteral("HDR20")), 1);
    // HDR20 is in the list twice, at index 1 and just before the three counts HDR17 to HDR19,
    // which makes its last place the size less 4. The later one must win, so a caller that applied
    // the list in another order would lose the penalty line.
    QCOMPARE(order.lastIndexOf(QStringLiteral("HDR20")), order.size() - 4);
    QCOMPARE(order.last(), QStringLiteral("HDR19"));
    // Times, or an empty referee: no penalty line, a single blank.
    b.disziplin[2].SetListenkopfItem(5, QString());
    r.options.Druckart = 0;
    for (const auto &[n, w] : RanglisteParameterWerte(b, 2, r))
        v[n] = w;
    QCOMPARE(v.value("HDR20"), QString());
    QCOMPARE(v.value("HDR1"), QStringLiteral(" "));
}

void TestRanglisteDruck::reportChoice_data()
{
    // The flags are one string with blanks between them, in the order in which reportChoice tests
    // them; a new row must keep to that order. A flag that is not listed must be off, so each row
    // also checks that nothing else was switched on.
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<int>("modus");
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("flags");

    QTest::newRow("run list") << 2 << 2 << 1 << 0 << ""
                              << "rptRangliste1"
                              << "";
    QTest::newRow("run list, intermediate times, no club") << 2 << 2 << 1 << 0 << "zz"
                                                           << "rptRangliste1z"
                                                           << "ohneVerein";
    QTest::newRow("run list by average time") << 2 << 2 << 2 << 1 << ""
                                              << "rptRangliste1"
                                              << "mz";
    QTest::newRow("two runs") << 3 << 2 << 0 << 0 << ""
                              << "rptRanglisteOffiziell"
                              << "";
    QTest::newRow("one run") << 3 << 1 << 0 << 0 << ""
                             << "rptRanglisteOffiziell1"
                             << "";
    // A single run has its own report, but by average time the choice goes back to the one that
    // serves two runs.
    QTest::newRow("one run by average time") << 3 << 1 << 0 << 1 << ""
                                             << "rptRanglisteOffiziell"
                                             << "";
    QTest::newRow("two runs, no club") << 3 << 2 << 0 << 0 << "ohneverein"
                                       << "rptRanglisteOffiziell"
                                       << "ohneVerein";
    QTest::newRow("one run, no club: its club column goes by its tag") << 3 << 1 << 0 << 0 << "ohneverein"
                                                                       << "rptRanglisteOffiziell1"
                                                                       << "";
    QTest::newRow("combination") << 3 << 2 << 0 << 0 << "kombi"
                                 << "rptRanglisteKombination"
                                 << "listenkopfAus variante laufTexteAus";
    QTest::newRow("category pages") << 2 << 2 << 0 << 0 << "kategorie"
                                    << "rptRanglisteOffiziell"
                                    << "seiteProGruppe";
    // The name after "zuschlag:" is the band that is switched off, not the one that prints. FIS
    // turns off BandGF and the association BandGFa, so one of the two forms of the calculation
    // remains in each case.
    QTest::newRow("FIS with penalty") << 0 << 2 << 0 << 0 << "zuschlag"
                                      << "rptRanglisteOffiziell"
                                      << "zuschlag:BandGF fis";
    QTest::newRow("association with penalty") << 2 << 2 << 0 << 0 << "zuschlag"
                                              << "rptRanglisteOffiziell"
                                              << "zuschlag:BandGFa";
    QTest::newRow("partial list without header") << 3 << 2 << 0 << 0 << "teil"
                                                 << "rptRanglisteOffiziell"
                                                 << "listenkopfAus variante laufTexteAus";
    QTest::newRow("team ranking by points") << 3 << 2 << 0 << 0 << "team"
                                            << "rptRanglisteOffiziell"
                                            << "variante laufTexteAus teamPunkte";
    QTest::newRow("blank list header") << 3 << 2 << 0 << 0 << "blank"
                                       << "rptRanglisteOffiziell"
                                       << "listenkopfAus";
}

// Asks only for the choice of report and its switches, with nothing printed. The result list is
// empty throughout, since the choice depends on the competition and the options, and on the mere
// fact that a penalty was computed.
void TestRanglisteDruck::reportChoice()
{
    QFETCH(int, typ);
    QFETCH(int, durchgaenge);
    QFETCH(int, durchgang);
    QFETCH(int, modus);
    QFETCH(QString, art);
    QFETCH(QString, report);
    QFETCH(QString, flags);
    TBewerb b(false, quint8(typ));
    b.typ = quint8(typ);
    b.verein_aktiv = art != u"ohneverein" && art != u"zz";
    b.zwischenzeiterfassung = art == u"zz";
    b.disziplin[2].durchgaenge = durchgaenge;
    TRanglisteErgebnis r;
    r.options.Durchgang = durchgang;
    r.options.Berechnungsmodus = modus;
    r.options.ModusKombination = art == u"kombi";
    r.options.ModusTeilliste = art == u"teil";
    r.options.ModusMannschaftswertung = art == u"team";
    r.options.Druckart = art == u"team" ? 1 : 0;
    if (art == u"kategorie")
        r.options.Gruppierung = TGruppierung::Kategorie;
    r.zuschlagBerechnet = art == u"zuschlag";
    TRanglisteZusatz z;
    z.mitListenkopf = art != u"teil";
    const TRanglisteReportWahl w = RanglisteReportWahl(b, 2, r, z, art == u"blank");
    QCOMPARE(w.report, report);
    QStringList got;
    if (w.ohneVerein)
        got << QStringLiteral("ohneVerein");
    if (w.mzAbweichung)
        got << QStringLiteral("mz");
    if (w.listenkopfAus)
        got << QStringLiteral("listenkopfAus");
    if (w.variante)
        got << QStringLiteral("variante");
    if (w.laufTexteAus)
        got << QStringLiteral("laufTexteAus");
    if (w.teamPunkte)
        got << QStringLiteral("teamPunkte");
    if (w.seiteProGruppe)
        got << QStringLiteral("seiteProGruppe");
    if (w.zuschlagSeite)
        got << QStringLiteral("zuschlag:") + w.zuschlagBandAus;
    if (w.fis)
        got << QStringLiteral("fis");
    QCOMPARE(got.join(u' '), flags);
}

// ---------------------------------------------------------------------------------------------

// A surname as long as real double names, of a nation listed right after it: on the penalty page
// the name keeps its start and stays inside its column with the gap before the nation, on the
// page stream and in the PDF's text.
void TestRanglisteDruck::penaltyPageLongNames()
{
    TRanglisteErgebnis r = KleineRangliste();
    TPersonRang &lang = *r.liste[1];
    lang.nachname = QStringLiteral("MAIR-SCHWARZENBACHER VON UND ZU HOHENSTEIN-LICHTENBERG");
    lang.vorname = QStringLiteral("Maximilian");
    lang.nation = QStringLiteral("NOR");
    // The second entry is among the top ten already. With this he stands in both penalty lists, so
    // his name must appear exactly twice on the page. The pointer stays valid because the entry
    // itself is owned by `liste`.
    r.bestFive[0].push_back(&lang);
    const PageStream pages = Preview(r);
    const Page &seite = pages.pages.last();
    int names = 0;
    for (const PageItem &it : seite.items) {
        if (it.type != PageItem::Text || !it.text.startsWith(QLatin1String("MAIR")))
            continue;
        QVERIFY2(it.name == u"dtB10Name" || it.name == u"dtB5Name", qPrintable(it.name));
        // The text is measured in the item's own font and divided by the measuring resolution to
        // get inches, the unit of the item's rectangle. The small allowance takes up rounding in
        // the font metrics.
        const QFontMetricsF fm(MakeFont(it.fontFamily, it.fontSize, it.fontStyle), MeasureDevice());
        const double width = fm.horizontalAdvance(it.text) / kMeasureDpi;
        QVERIFY2(width <= it.rect.width() - kFieldGap + 1e-3,
                 qPrintable(QStringLiteral("\"%1\": %2 in in %3 in").arg(it.text).arg(width).arg(it.rect.width())));
        ++names;
    }
    QCOMPARE(names, 2);
    QCOMPARE(seite.textsOf(QStringLiteral("dtB10Nat")).count(QStringLiteral("NOR")), 1);

    // The checks on the page stream are done by now, so without the tool only the part that reads
    // the PDF back is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("Zuschlag.pdf"));
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintRangliste(CurrentBefehlsKontext(), r));
    const QString text = PdfText(pdf);
    // The racer also stands in the result list in front. Cutting the text at the last heading of
    // the top ten leaves only the penalty page, so that the count of two below is not raised by
    // the main list.
    const QString penalty = text.mid(text.lastIndexOf(QStringLiteral("Die zehn Besten")));
    // Looks for the name and the nation on one line with white space between them. For that the
    // text must keep its lines, which is why it is not run through simplified() as in the other
    // PDF tests.
    const QRegularExpression apart(QStringLiteral("MAIR-SCHWARZENBACHER[^\\n]*\\S\\s+NOR\\s"));
    QCOMPARE(penalty.count(apart), 2);
    // The Z-value as typed, after the minus the sum takes it with.
    QVERIFY2(penalty.contains(QStringLiteral("Z-Wert - (-3,50)")), qPrintable(penalty));
}

void TestRanglisteDruck::overallListOnPages()
{
    TRanglisteErgebnis r = KleineRangliste();
    const PageStream pages = Preview(r);
    // Printing has to close the shared report again; an open one would carry over into the next
    // print.
    QVERIFY(!ravReport().isOpen());
    QVERIFY(pages.pageCount() >= 2);
    // Classified entries through the first connection, the tie without rank.
    QCOMPARE(column(pages, QStringLiteral("dtName")).size(), 4);
    // The tied racer's blank rank leaves no entry in the column, hence three ranks for four names.
    // The last column checked here, dtErg, holds race points, because KleineRangliste asks for
    // them, and the winner's 0,00 is printed.
    QCOMPARE(column(pages, QStringLiteral("dtRng")), (QStringList{"1.", "2.", "4."}));
    QCOMPARE(column(pages, QStringLiteral("dtName")).first(), QStringLiteral("ERSTER Max"));
    QCOMPARE(column(pages, QStringLiteral("dtTotal")).first(), QStringLiteral("1:41,00"));
    QCOMPARE(column(pages, QStringLiteral("dtErg")), (QStringList{"0,00", "10,50", "20,50", "30,50"}));
    // The unclassified in blocks by reason, with the reason of the failed run.
    QCOMPARE(column(pages, QStringLiteral("dtGruppe2")),
             (QStringList{"Disqualifiziert  2. Durchgang", "Nicht am Start  1. Durchgang"}));
    QCOMPARE(column(pages, QStringLiteral("dtName2")), (QStringList{"AUSFALL Max", "NICHTSTARTER Max"}));
    QCOMPARE(column(pages, QStringLiteral("dtDisq2")).first(), QStringLiteral("Tor 12 eingefädelt"));
    const QString first = pages.pages[0].texts().join(u'|');
    for (const QString &t :
         {QStringLiteral("OFFIZIELLE ERGEBNISLISTE"), QStringLiteral("F-Wert = 720"), QStringLiteral("TD-FIS"),
          QStringLiteral("K. Technik (SUI)"), QStringLiteral("Zeit-2"), QStringLiteral("Punktezuschlag Herren: 12,30")})
        QVERIFY2(first.contains(t), qPrintable(t + QStringLiteral(" not in ") + first));
    // The penalty page follows, in the FIS form.
    const QString last = pages.pages.last().texts().join(u'|');
    for (const QString &t : {QStringLiteral("Punktezuschlag Herren"), QStringLiteral("Die zehn Besten"),
                             QStringLiteral("GLEICHAUF Max"), QStringLiteral("Kategorie-Adder - 1,50"),
                             QStringLiteral("Z-Wert - (-3,50)"), QStringLiteral("angewandt: 12,30")})
        QVERIFY2(last.contains(t), qPrintable(t + QStringLiteral(" not in ") + last));
    // The FIS form runs with the band BandGF switched off, as reportChoice_data states, so the sum
    // item of the other form must not appear on the page.
    QVERIFY(pages.pages.last().textsOf(QStringLiteral("dtGFSum")).isEmpty());
    QCOMPARE(pages.pages.last().textsOf(QStringLiteral("dtB5Wk")), (QStringList{"4.", "DIS2", "3."}));

    // Without a computed penalty there is no penalty page.
    r.zuschlagBerechnet = false;
    const PageStream ohne = Preview(r);
    QCOMPARE(column(ohne, QStringLiteral("dtB10Name")).size(), 0);
}

void TestRanglisteDruck::headerItemsOnTheFirstPage_data()
{
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<bool>("lauf2Gespeichert"); // the second run's items stored all the same
    QTest::newRow("two runs") << 2 << true;
    QTest::newRow("one run") << 1 << false;
    QTest::newRow("one run, a second run's items stored") << 1 << true;
}

// The items of the header dialog that a race office fills in, and where a second run has no
// column, neither label nor value for it.
void TestRanglisteDruck::headerItemsOnTheFirstPage()
{
    QFETCH(int, durchgaenge);
    QFETCH(bool, lauf2Gespeichert);
    TDisziplin &d = Bewerb->disziplin[2];
    d.durchgaenge = durchgaenge;
    const QList<QPair<int, QString>> items = {
        {2, "SC Veranstalter"}, {19, "2350"},    {23, "A.Eins"}, {24, "GER"},       {25, "B.Zwei"},    {27, "C.Drei"},
        {47, "D.Vier"},         {49, "E.Fuenf"}, {31, "09:30"},  {34, "F.Zweiter"}, {53, "G.Letzter"}, {42, "12:45"}};
    // Items below 32 and those from 47 to 50 belong to the first run or to the race as a whole.
    // The remaining three, 34, 53 and 42, are the second run's and are stored only where the row
    // asks for it. In the third row they are stored although the race has one run, and must still
    // not print.
    for (const auto &[item, text] : items)
        if (lauf2Gespeichert || item < 32 || (item >= 47 && item <= 50))
            d.SetListenkopfItem(item, text);
    Bewerb->WriteData(CurrentBefehlsKontext());
    TRanglisteErgebnis r = KleineRangliste();
    r.zuschlagBerechnet = false;
    const PageStream pages = Preview(r);
    const QStringList texts = pages.pages[0].texts();
    const QString first = texts.join(u'|');
    QStringList expected = {"Organisator",
                            "SC Veranstalter",
                            "Streckenlänge: 2350 m",
                            "A.Eins",
                            "GER",
                            "B.Zwei",
                            "C.Drei",
                            "D.Vier",
                            "E.Fuenf",
                            "09:30"};
    if (durchgaenge > 1)
        expected << "F.Zweiter"
                 << "G.Letzter"
                 << "12:45";
    for (const QString &t : expected)
        QVERIFY2(first.contains(t), qPrintable(t + QStringLiteral(" not in ") + first));
    if (durchgaenge == 1)
        for (const QString &t : {QStringLiteral("F.Zweiter"), QStringLiteral("G.Letzter"), QStringLiteral("12:45")})
            QVERIFY2(!first.contains(t), qPrintable(t + QStringLiteral(" in ") + first));
    // A caption stands only beside a value: no run has a course setter.
    for (const QString &label : {QStringLiteral("Startzeit:"), QStringLiteral("Vorläufer:")})
        QCOMPARE(texts.count(label), durchgaenge);
    QCOMPARE(texts.count(QStringLiteral("Kurssetzer:")), 0);
    // Names lead with dots to their nation.
    QVERIFY(first.contains(QStringLiteral("A.Eins....")));
}

void TestRanglisteDruck::headerBlockKeepsItsFilledRows_data()
{
    QTest::addColumn<QList<int>>("items"); // list-header items filled, besides the course's
    QTest::addColumn<QStringList>("koepfe");
    QTest::addColumn<double>("hoehe"); // from the block's upper rule to its lower
    // The heights are in inches and grow by 0.16 a row. An official adds one row, 0.38 + 0.16 =
    // 0.54; a start time of the second run adds two, the run's heading and the time, 0.38 + 0.32 =
    // 0.70.
    QTest::newRow("course data only") << QList<int>{} << QStringList{} << 0.38;
    QTest::newRow("a start time of the second run") << QList<int>{42} << QStringList{"2. Durchgang"} << 0.70;
    QTest::newRow("an official") << QList<int>{5} << QStringList{} << 0.54;
}

// Only course data: the block keeps the rows that print something, and a run's heading stands
// only above a value of that run.
void TestRanglisteDruck::headerBlockKeepsItsFilledRows()
{
    QFETCH(QList<int>, items);
    TDisziplin &d = Bewerb->disziplin[2];
    // init fills these three items. Left in, they would add rows of officials and spoil the
    // measured height of the row with course data only.
    for (int item : {3, 4, 5})
        d.SetListenkopfItem(item, QString());
    d.SetListenkopfItem(15, QStringLiteral("Hang"));
    d.SetListenkopfItem(19, QStringLiteral("2350"));
    d.SetListenkopfItem(20, QStringLiteral("12/345/67"));
    for (int item : items)
        d.SetListenkopfItem(item, QStringLiteral("X.Wert"));
    Bewerb->WriteData(CurrentBefehlsKontext());
    TRanglisteErgebnis r = KleineRangliste();
    r.zuschlagBerechnet = false;
    const PageStream pages = Preview(r);
    const Page &page = pages.pages[0];
    QStringList koepfe = page.textsOf(QStringLiteral("dtHdr6")) + page.textsOf(QStringLiteral("dtHdr7"));
    koepfe.removeAll(QString());
    QTEST(koepfe, "koepfe");
    const QString texts = page.texts().join(u'|');
    QVERIFY2(texts.contains(QStringLiteral("Homolog Nr.|12/345/67")), qPrintable(texts));
    QVERIFY2(texts.contains(QStringLiteral("Strecke: Hang")), qPrintable(texts));
    // The height is measured between two rules found by name, with -1 for one not found, so a
    // renamed rule fails the check below instead of giving a wrong height.
    double oben = -1, unten = -1;
    for (const PageItem &it : page.items) {
        if (it.name == QLatin1String("lnLk"))
            oben = it.rect.top();
        else if (it.name == QLatin1String("lnLkEnde"))
            unten = it.rect.top();
    }
    QVERIFY(oben >= 0 && unten > oben);
    // Rounded to hundredths, since the positions are sums of fractions and would not match the
    // figure in the table exactly.
    QTEST(std::round((unten - oben) * 100) / 100, "hoehe");
}

void TestRanglisteDruck::runListAndEmptyList()
{
    TRanglisteErgebnis r = KleineRangliste();
    r.options.Durchgang = 2;
    r.options.Druckart = 0;
    r.zuschlagBerechnet = false;
    const PageStream pages = Preview(r);
    // A run list shows every entry through one connection; the failures under their heading.
    QCOMPARE(column(pages, QStringLiteral("dtName")).size(), 6);
    QVERIFY(column(pages, QStringLiteral("dtGruppe")).contains(QStringLiteral("Disqualifiziert  2. Durchgang")));
    QVERIFY(column(pages, QStringLiteral("dtName2")).isEmpty());
    QVERIFY(pages.pages[0].texts().contains(QStringLiteral("ERGEBNISLISTE  2. Durchgang")));

    // Everybody out: no classified row, the unclassified block alone.
    TRanglisteErgebnis aus;
    // Both runs failed, and the first counts: code 2 in run 1, packed as 12. The next racer has a
    // time in run 1 and is disqualified in run 2. Neither may turn up among the classified.
    aus.liste.push_back(Person(1, QStringLiteral("EINS"), -2, -1));
    aus.liste.push_back(Person(2, QStringLiteral("ZWEI"), 50, -3));
    const PageStream p2 = Preview(aus);
    QVERIFY(column(p2, QStringLiteral("dtName")).isEmpty());
    QCOMPARE(column(p2, QStringLiteral("dtName2")), (QStringList{"EINS Max", "ZWEI Max"}));

    // No entry at all: an empty list, not an error.
    const PageStream p3 = Preview(TRanglisteErgebnis{});
    QCOMPARE(p3.pageCount(), 1);
    QVERIFY(column(p3, QStringLiteral("dtName")).isEmpty());
}

// A FIS list breaks where the ranking set `forcepage`; an association list by category starts every
// category on a page of its own, which the rows' page switch must not take back.
void TestRanglisteDruck::pageBreaks()
{
    TRanglisteErgebnis r;
    for (int i = 0; i < 20; ++i) {
        r.liste.push_back(Person(i + 1, QStringLiteral("FAHRER%1").arg(i + 1), 50 + i, 50));
        r.liste.back()->rang = r.liste.back()->position = i + 1;
    }
    // Index 15 is the sixteenth racer, so 15 names are expected on the first page and FAHRER16 has
    // to open the second.
    r.liste[15]->forcepage = 1;
    PageStream pages = Preview(r);
    QVERIFY(pages.pageCount() >= 2);
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("dtName")).size(), 15);
    QCOMPARE(pages.pages[1].textsOf(QStringLiteral("dtName")).first(), QStringLiteral("FAHRER16 Max"));

    Bewerb->typ = 2;
    Bewerb->WriteData(CurrentBefehlsKontext());
    // The forced break is removed, so that the only break left in the twenty rows is the one
    // between the categories, ten rows each.
    r.liste[15]->forcepage = 0;
    for (int i = 0; i < 20; ++i)
        r.liste[size_t(i)]->grp = i < 10 ? QStringLiteral("Damen") : QStringLiteral("Herren");
    r.options.Gruppierung = TGruppierung::Kategorie;
    pages = Preview(r);
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("dtGruppe")), QStringList{QStringLiteral("Damen")});
    QCOMPARE(pages.pages[1].textsOf(QStringLiteral("dtGruppe")), QStringList{QStringLiteral("Herren")});
    // Grouped otherwise, the second group runs on on the same page.
    r.options.Gruppierung = TGruppierung::Klasse;
    pages = Preview(r);
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("dtGruppe")), (QStringList{"Damen", "Herren"}));
}

void TestRanglisteDruck::listToPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("Ergebnisliste.pdf"));
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintRangliste(CurrentBefehlsKontext(), KleineRangliste()));
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    // Runs of blanks and line breaks become single blanks, so the texts are found whatever the
    // column spacing. That is why "Disqualifiziert 2. Durchgang" is looked for with one blank here
    // and with two on the page stream.
    const QString text = PdfText(pdf).simplified();
    for (const QString &t : {QStringLiteral("OFFIZIELLE ERGEBNISLISTE"), QStringLiteral("FIS Riesentorlauf Herren"),
                             QStringLiteral("ERSTER Max"), QStringLiteral("1:41,00"),
                             QStringLiteral("Disqualifiziert 2. Durchgang"), QStringLiteral("Tor 12 eingefädelt"),
                             QStringLiteral("Berechnung des Punktezuschlags"), QStringLiteral("Seite 1 von")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

// A club race of one run with forty runners, a weather line half filled in and only the finish
// referee named, read back from the PDF page by page.
void TestRanglisteDruck::clubRaceOnPaper()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TBewerb &b = *Bewerb;
    b.typ = BaVereinsBewerb;
    b.code_aktiv = b.nation_aktiv = false;
    TDisziplin &d = b.disziplin[2];
    d.durchgaenge = 1;
    // Empties the officials that init entered, so that the finish referee in item 11 is the only
    // one of the jury left with a name.
    for (int item : {3, 4, 5})
        d.SetListenkopfItem(item, QString());
    d.SetListenkopfItem(11, QStringLiteral("Z.Richter"));
    d.SetListenkopfItem(43, QStringLiteral("bewölkt"));
    b.WriteData(CurrentBefehlsKontext());
    TRanglisteErgebnis r;
    r.options.Druckart = 0;
    // More than a page even below the short header block of one official.
    for (int i = 0; i < 60; ++i) {
        // The second run is given as 0, a time and not a code, so the racer is classified and the
        // total is that of the first run alone.
        r.liste.push_back(Person(i + 1, QStringLiteral("FAHRER%1").arg(i + 1), 50 + i, 0));
        r.liste.back()->rang = r.liste.back()->position = i + 1;
    }
    r.liste[0]->verein = QStringLiteral("Skiclub Garmisch-Partenkirchen e.V.");
    r.liste[1]->nachname = QStringLiteral("Bäumler-Oberhollenzer-Schwarzenbacher-Hohenstein");
    r.liste[1]->vorname = QStringLiteral("Björn");

    const QString pdf = m_prog->file(QStringLiteral("Vereinsrennen.pdf"));
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintRangliste(CurrentBefehlsKontext(), r));
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    // The pages are split at the form feeds before the white space is tidied; simplified() treats
    // a form feed as white space and would join the pages into one. Pages without text are dropped
    // afterwards, so that `last` is really the page with the counts.
    QStringList seiten = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    for (QString &t : seiten)
        t = t.simplified();
    seiten.removeAll(QString());
    QVERIFY2(seiten.size() >= 2, qPrintable(seiten.join(u'\n')));
    const QString &erste = seiten.first(), &letzte = seiten.last();

    // Only the official who is named has a caption.
    QVERIFY2(erste.contains(QStringLiteral("Zielrichter Z.Richter")), qPrintable(erste));
    for (const QString &ohne :
         {QStringLiteral("Wettkampfleiter"), QStringLiteral("Schiedsrichter"), QStringLiteral("Streckenchef"),
          QStringLiteral("Startrichter"), QStringLiteral("Chef Zeitnahme"), QStringLiteral("Strecke:"),
          QStringLiteral("Kurssetzer"), QStringLiteral("Tore:")})
        QVERIFY2(!erste.contains(ohne), qPrintable(ohne + QStringLiteral(" on ") + erste));
    // The counts print, a count of none without its caption; the weather as far as it is known.
    QVERIFY2(letzte.contains(QStringLiteral("Teilnehmer: 60 klassiert: 60")), qPrintable(letzte));
    QVERIFY2(letzte.contains(QStringLiteral("Wetter: bewölkt")), qPrintable(letzte));
    for (const QString &ohne : {QStringLiteral("nicht klassiert"), QStringLiteral("Schnee"),
                                QStringLiteral("Temperatur"), QStringLiteral("Ziel:")})
        QVERIFY2(!letzte.contains(ohne), qPrintable(ohne + QStringLiteral(" on ") + letzte));
    // A loose page names its list.
    for (qsizetype i = 1; i < seiten.size(); ++i)
        QVERIFY2(seiten[i].startsWith(QStringLiteral("FIS Riesentorlauf Herren – Riesentorlauf – OFFIZIELLE "
                                                     "ERGEBNISLISTE – ")),
                 qPrintable(seiten[i].left(200)));
    // The club takes the room the total leaves; the long surname is cut before the initial.
    QVERIFY2(erste.contains(QStringLiteral("Skiclub Garmisch-Partenkirchen e.V.")), qPrintable(erste));
    // The surname may be cut after its second part at any place, but must end in a full stop and
    // be followed by the initial of the first name, "B.".
    static const QRegularExpression kurz(QStringLiteral("Bäumler-Oberhollenzer-\\S+\\. B\\."));
    QVERIFY2(erste.contains(kurz), qPrintable(erste));
}

// A class list of every length from one page to three: its count line always has rows of the
// list above it on its page.
void TestRanglisteDruck::countLineNeverStandsAlone()
{
    // Counts the lengths at which a follow-on page ends up with exactly one name above the count
    // line. If a change of the layout moves the page breaks so that no length from 20 to 75 gives
    // that, the check after the loop fails, and the range has to be widened for the test to mean
    // something.
    int alleinMoeglich = 0;
    for (int n = 20; n <= 75; ++n) {
        TRanglisteErgebnis r;
        r.options.Druckart = 0;
        r.options.ModusKlassenliste = true;
        r.options.TeillisteWert = QStringLiteral("Herren");
        for (int i = 0; i < n; ++i) {
            r.liste.push_back(Person(i + 1, QStringLiteral("FAHRER%1").arg(i + 1), 50 + i, 50));
            r.liste.back()->rang = r.liste.back()->position = i + 1;
        }
        const PageStream pages = Preview(r);
        const Page &last = pages.pages.last();
        QVERIFY2(!last.textsOf(QStringLiteral("dtZahlen")).isEmpty(), qPrintable(QString::number(n)));
        QVERIFY2(!last.textsOf(QStringLiteral("dtName")).isEmpty(),
                 qPrintable(QStringLiteral("%1 entries: %2").arg(n).arg(last.texts().join(u'|'))));
        if (pages.pageCount() > 1 && last.textsOf(QStringLiteral("dtName")).size() == 1)
            ++alleinMoeglich;
    }
    // Lengths at which the line would have stood alone were among them.
    QVERIFY(alleinMoeglich > 0);
}

// ---------------------------------------------------------------------------------------------

// The result list by club: one club in five spellings is one group with one winner and one
// heading, on the page as in the ranking.
void TestRanglisteDruck::clubInManySpellingsOnPaper()
{
    // The spellings differ in case, in blanks at either end and in a doubled blank between the
    // words. Racer 5 alone belongs to another club, so the first club has racers 1, 2, 3, 4 and 6.
    const QStringList vereine{"SC Alp", "sc alp ", "SC  Alp", " SC ALP", "WSV Tal", "SC Alp"};
    for (int i = 1; i <= 6; ++i)
        DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblTeilnehmer SET verein = ? WHERE id = ?"),
               {vereine.at(i - 1), i});
    TScriptDialoge dialoge;
    TRanglisteOptions p;
    p.Gruppierung = TGruppierung::Verein;
    const TRanglisteErgebnis r = BuildRangliste(CurrentBefehlsKontext(), p, dialoge);
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintRangliste(CurrentBefehlsKontext(), r));
    QCOMPARE(column(pages, QStringLiteral("dtGruppe")), (QStringList{"SC Alp", "WSV Tal"}));
    // The first club's racers are ranked 1 to 5 without a gap, racer 6 being fifth, and the count
    // starts again for the other club. If a spelling made a group of its own, there would be more
    // than two winners or headings.
    QCOMPARE(column(pages, QStringLiteral("dtRng")), (QStringList{"1.", "2.", "3.", "4.", "5.", "1."}));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("ErgebnislisteVerein.pdf"));
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintRangliste(CurrentBefehlsKontext(), r));
    const QString text = PdfText(pdf).simplified();
    // In the tidied text the heading is followed directly by the winner's rank, start number, code
    // and name, so this one string also shows that nothing stands between the heading and its
    // first row.
    QVERIFY2(text.contains(QStringLiteral("SC Alp 1. 1 54001 FAHRER1 Max")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("(ohne Angabe)")), qPrintable(text));
}

void TestRanglisteDruck::commandFromDialogToPreview()
{
    TRanglisteOptions seen;
    int builds = 0, disziplin = -1;
    // Stands in for the ranking run and notes what the command passes to it. The options from the
    // dialog are put into the ready-made result, because the printing takes its choices from there
    // and would otherwise follow those of KleineRangliste.
    auto build = [&](const TBefehlsKontext &c, const TRanglisteOptions &p) {
        ++builds;
        seen = p;
        disziplin = c.disziplin;
        TRanglisteErgebnis r = KleineRangliste();
        r.options = p;
        r.zuschlagBerechnet = false;
        return r;
    };
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    bool shown = false;
    // The command blocks in its modal dialog, so the key press has to be queued beforehand; the
    // timer fires once the dialog's event loop runs. Without an active dialog of the expected type
    // it does nothing, and `shown` stays false.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TRangliste *>(QApplication::activeModalWidget());
        shown = dlg != nullptr;
        if (!dlg)
            return;
        dlg->cbbDruckart->setCurrentIndex(0);
        QTest::keyClick(dlg, Qt::Key_F2);
    });
    RunRanglisteCommand(build);
    QVERIFY(shown);
    QCOMPARE(builds, 1);
    QCOMPARE(disziplin, 2);
    QCOMPARE(seen.Durchgang, 0);
    QCOMPARE(seen.Druckart, 0);
    QCOMPARE(GruppierungText(seen.Gruppierung), QStringLiteral("keine Unterteilung"));
    QVERIFY(column(pages, QStringLiteral("dtName")).contains(QStringLiteral("ERSTER Max")));
    // The result-list date was empty: the command stored today.
    QCOMPARE(std::trunc(Bewerb->disziplin[2].datum_rangliste), std::trunc(NowDateTime()));
    QVERIFY(m_answers->messages.isEmpty());
}

void TestRanglisteDruck::commandRetryLeadsBackToAFreshDialog()
{
    // Nothing finished: the question, Yes leads to the eliminations and a fresh dialog asks again.
    DbExec(DM1->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit"));
    // The first question is answered with Yes, which starts the command over, and the same
    // question comes again because the times are still missing. No then ends it. The builder must
    // not have been called in either round.
    m_answers->messageAnswers = {UserDialogs::Yes, UserDialogs::No};
    int builds = 0;
    RunRanglisteCommand([&](const TBefehlsKontext &, const TRanglisteOptions &) {
        ++builds;
        return TRanglisteErgebnis{};
    });
    QCOMPARE(builds, 0);
    QCOMPARE(m_answers->messages.size(), 2);
    for (const auto &m : m_answers->messages) {
        QCOMPARE(m.icon, UserDialogs::Icon::Question);
        QVERIFY(m.text.startsWith(QStringLiteral("Funktion nicht möglich: Durchgang 1 wurde")));
    }
}

// The menu's road: the dialog, the program's ranking run over the stored runs, the preview.
void TestRanglisteDruck::commandWithTheRankingEngine()
{
    // Racer 1 was the fastest and is now out in run 2, which moves racer 2 to the top with 52 + 52
    // = 104 seconds, 1:44,00. The first printed gap is racer 3's: 106 - 104 = 2,00.
    DbExec(DM1->cxnBewerb(),
           QStringLiteral("UPDATE tblZeit SET ergcode = 3, netto = NULL, disqualtext = 'Tor 3' "
                          "WHERE teilnehmer = 1 AND durchgang = 2"));
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TRangliste *>(QApplication::activeModalWidget())) {
            dlg->cbbDruckart->setCurrentIndex(0);
            QTest::keyClick(dlg, Qt::Key_F2);
        }
    });
    RunRanglisteCommand(ProgramRanglisteBuilder());
    QCOMPARE(column(pages, QStringLiteral("dtName")),
             (QStringList{"FAHRER2 Max", "FAHRER3 Max", "FAHRER4 Max", "FAHRER5 Max", "FAHRER6 Max"}));
    QCOMPARE(column(pages, QStringLiteral("dtRng")), (QStringList{"1.", "2.", "3.", "4.", "5."}));
    QCOMPARE(column(pages, QStringLiteral("dtTotal")).first(), QStringLiteral("1:44,00"));
    QCOMPARE(column(pages, QStringLiteral("dtErg")).first(), QStringLiteral("2,00")); // the winner's gap is empty
    QCOMPARE(column(pages, QStringLiteral("dtName2")), QStringList{QStringLiteral("FAHRER1 Max")});
    QCOMPARE(column(pages, QStringLiteral("dtDisq2")), QStringList{QStringLiteral("Tor 3")});
    QCOMPARE(column(pages, QStringLiteral("dtZahlen")).first().simplified(),
             QStringLiteral("Teilnehmer: 6 klassiert: 5 nicht klassiert: 1"));
    QVERIFY(m_answers->messages.isEmpty());
}

// A FIS giant slalom of 80 men over two runs, ranked with race points and penalty and printed to
// PDF. By hand: F 1010, best total 55.10 + 56.15 = 111.25; no. 80 with 63.00 + 68.00 = 131.00 gets
// 1010 * (131.00 / 111.25 - 1) = 179.30. Top ten list points 8, 13, (none), 23, 28, ... give
// A = 115.00, the five best starters B = 105.00, their race points C = 34.05:
// (115 + 105 - 34.05) / 10 = 18.595, plus adder 5, minus Z-value 1.5: 22.10.
void TestRanglisteDruck::fisGiantSlalomOfEightyOnPaper()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const TSettings saved = Settings;
    // The settings are global and would change the ranking in other tests. The guard puts them
    // back on every way out of the function, including the early return of a failed check.
    const auto restore = qScopeGuard([&] { Settings = saved; });
    Settings.FWertFIS[2] = 1010;
    Settings.MaxPunkteFIS[2] = 0;
    const QSqlDatabase db = DM1->cxnBewerb();
    {
        TDbTransaction tx(db);
        DbExec(db, QStringLiteral("DELETE FROM tblZeit"));
        DbExec(db, QStringLiteral("DELETE FROM tblTeilnehmer"));
        // List points are 5 * i + 3. Racer 5 is out, so the top ten are 1 to 4 and 6 to 11; their
        // five lowest are 8, 13, 23, 33 and 38, together 115. Among the starters racer 5 counts
        // with his 28: 8 + 13 + 23 + 28 + 33 = 105. C sums the race points of racers 1, 2, 4, 6
        // and 7: 0 + 2.27 + 6.81 + 11.35 + 13.62 = 34.05.
        for (int i = 1; i <= 80; ++i) {
            DbExec(db,
                   QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, "
                                  "sex, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, 'Max', 'SC Alp', 'AUT', 2001, "
                                  "'M', 1, ?, ?)"),
                   {100 + i, QString::number(54000 + i), QStringLiteral("FAHRER%1").arg(i), i,
                    i == 3 ? KeinePunkte : 5.0 * i + 3});
            for (int lauf = 1; lauf <= 2; ++lauf) {
                // Racers 5 and 40 are out in run 1 and get no row for run 2; racers 17 and 66 are
                // out in run 2. That leaves 76 of 80 classified. Racer 40 is the one not started
                // and racer 17 the one disqualified; the other two have code 2.
                const bool aus = (lauf == 1 && (i == 5 || i == 40)) || (lauf == 2 && (i == 17 || i == 66));
                if (lauf == 2 && (i == 5 || i == 40))
                    continue;
                const int code = !aus ? 0 : (i == 40 ? 1 : (i == 17 ? 3 : 2));
                // Both times rise with the number, 0.10 and 0.15 seconds per racer, so start order
                // is also the order of the result and neighbours lie 0.25 seconds apart.
                const double zeit = lauf == 1 ? 55.00 + 0.10 * i : 56.00 + 0.15 * i;
                DbExec(db,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, ?, ?, ?)"),
                       {100 + i, lauf, code, aus ? QVariant() : QVariant(sec(zeit))});
            }
        }
        tx.Commit();
    }
    TScriptDialoge dialoge;
    // The ranking asks for the adder and the Z-value in a dialog; this is the prepared answer,
    // 5.00 and 1.50, for the one group in the race.
    dialoge.zuschlagAntworten = {{5.00, 1.50}};
    TRanglisteOptions p;
    p.Druckart = 1;
    const TRanglisteErgebnis r = BuildRangliste({Bewerb, DM1, 2, &Settings}, p, dialoge);
    QCOMPARE(r.Klassierte(), 76);

    const QString pdf = m_prog->file(QStringLiteral("GS80.pdf"));
    ReportSystem &system = ReportSystem1();
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintRangliste(CurrentBefehlsKontext(), r));
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    const QString text = PdfText(pdf).simplified();
    // 2,27 is racer 2's points: 0.25 seconds behind, 1010 * 0.25 / 111.25 = 2.27. The slowest
    // racer's time and points are looked for together, which shows that they stand side by side in
    // the same row.
    for (const QString &t :
         {QStringLiteral("1. 1 54001 FAHRER1 Max"), QStringLiteral("1:51,25 0,00"), QStringLiteral("2,27"),
          QStringLiteral("2:11,00 179,30"), QStringLiteral("Punktezuschlag Herren: 22,10"),
          QStringLiteral("Nicht am Start 1. Durchgang"), QStringLiteral("Disqualifiziert 2. Durchgang"),
          QStringLiteral("Teilnehmer: 80 klassiert: 76 nicht klassiert: 4")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

// Two women with 400 and 300 points: (400 + 300) / 5 = 140. The men's best five of 21 to 26 give
// 24, below the table's lowest line.
void TestRanglisteDruck::scaleValueDefaults()
{
    // The two women are added to the six men of init. They get a row for run 1 without a time, and
    // the sum of their points is divided by 5 although there are only two of them.
    const QSqlDatabase db = DM1->cxnBewerb();
    for (int i = 7; i <= 8; ++i) {
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, sex, gsaktiv, startnrgs, pktegs) "
                              "VALUES (?, 'W', 'W', 1, ?, ?)"),
               {i, i, i == 7 ? 400.0 : 300.0});
        DbExec(db,
               QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (?, 2, 1, 0)"),
               {i});
    }
    // The pair holds the women's value first and the men's second. The men come out at 100, the
    // bottom of the table.
    QCOMPARE(SkalenwertVorgaben({Bewerb, DM1, 2, &Settings}), (std::pair<int, int>{140, 100}));
}

// The tests open a real dialog and measure fonts, so they need the application object that this
// macro creates. The moc file is included after it because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestRanglisteDruck)
#include "tst_ranglistedruck.moc"
