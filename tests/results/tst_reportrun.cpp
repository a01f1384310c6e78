// Report runs: the common parameters from the open competition, the row rules, the connections
// and the order of a run; and the participant list of a real competition file printed to PDF.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/DbValues.h"
#include "core/GlobalVars.h"
#include "core/Services.h"
#include "core/ui/Main.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "results/output/PrintTeilnehmerliste.h"
#include "results/output/ReportRun.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/ResultsSubsystem.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintSetup.h"

#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Rpt;
using Setup = std::function<void(TBewerb &, TCommonParamOptions &)>;
// Lets QTest store a Setup in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Setup)

namespace {

// The line of dots printed where something is to be filled in by hand: after some list header
// items and in place of a missing address.
const QString kDots = QStringLiteral("..................................................");

// The real report project from the resources folder, found relative to the fixtures. Tests that
// use it notice when a report, page or field they name is renamed there.
QString SourceProject() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav")); }

// Returns the text of a PDF with its layout kept, the "-" sending it to standard output. An empty
// string means that the program did not start, took over 30 seconds or failed. pdftotext ends each
// page with a form feed, which the callers count.
QString PdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One report per list kind, each printing its title, the list parameters and per row the group
// key and the club column, so that a run shows which report it took and what it was given.
QByteArray ListKindsProject()
{
    // Rows reach the reports through the connection name rvcxnTeilnehmer. A list that registers
    // its connection under another name would print no detail band.
    QByteArray xml = "<reportproject version=\"1\"><dataview name=\"dvTeilnehmer\" connection=\"rvcxnTeilnehmer\"/>";
    // The three reports have the same item names and differ in the title text alone, which is the
    // report's own name. One set of checks therefore fits all list kinds, and txtTitel tells which
    // report ran.
    for (const char *report : {"rptTeilnehmer", "rptAdressliste", "rptNennliste"}) {
        xml += QByteArray("<report name=\"") + report
            + "\"><page name=\"Page1\">"
              "<text name=\"txtTitel\" width=\"3\" height=\"0.2\">"
            + report
            + "</text>"
              "<region name=\"Region1\" left=\"0.5\" top=\"0.5\" width=\"7\" height=\"9\">"
              "<band name=\"Band3\" kind=\"title\" height=\"0.8\">"
              "<datatext name=\"dtSort\" field=\"Param.SORTKRITERIUM\" width=\"7\" height=\"0.2\"/>"
              "<datatext name=\"dtNrNameOrt\" field=\"Param.NRNAMEORT\" top=\"0.2\" width=\"7\" height=\"0.2\"/>"
              "<datatext name=\"dtDatum\" field=\"Param.DATUM\" top=\"0.4\" width=\"7\" height=\"0.2\"/></band>"
              "<band name=\"Teilnehmer\" kind=\"detail\" dataview=\"dvTeilnehmer\" height=\"0.5\">"
              "<datatext name=\"dtGruppe\" field=\"grpkrit\" width=\"2\" height=\"0.2\"/>"
              "<datamemo name=\"dtVerein\" field=\"verein\" left=\"2\" width=\"4\" height=\"0.45\"/></band>"
              "</region></page></report>";
    }
    return xml + "</reportproject>";
}

// Runs `act` on the next modal window of type T once it is up (a modal exec() blocks the test).
template<typename T>
void WhenModal(std::function<void(T *)> act)
{
    // On the heap because it has to live on after this function returns. Call this before the code
    // that opens the window, since that code does not return until the window closes.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // A modal window of another type is left alone and the timer goes on polling, so a wait
        // for a preview can be set up while the set-up form is still open.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before act runs: act may open further modal windows, whose event loops would
            // fire this timer again and run act a second time.
            timer->stop();
            // The timer owns the connection that holds this lambda and act. A direct delete would
            // destroy both while they run, and deleteLater waits until control is back in the
            // event loop.
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace

// Each test gets its own program folder, competition file and competition record from init, and
// cleanup takes them away again. Data written by one test is therefore never seen by the next. The
// report system used by ravReport is global, however, and outlives a single test.
class TestReportRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commonParams_data();
    void commonParams();
    void listHeaderParams();
    void rowRules_data();
    void rowRules();
    void columnsByName();
    void noActiveParticipants();
    void runClosesAfterFailure();
    void reportFromItsParts();
    void listConnectionCycles();
    void listKinds_data();
    void listKinds();
    void participantListToPdf();
    void participantListThroughSetupAndPreview();
    void listCommands_data();
    void listCommands();

private:
    // The folder is declared before the two objects that work with files in it, so by the order of
    // destruction it also goes after them.
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    QString m_file;
};

void TestReportRun::initTestCase()
{
    VersionInfo.ProductName = QStringLiteral("Torvana");
    VersionInfo.Major = 1;
    VersionInfo.Minor = 2;
    VersionInfo.Release = 3;
}

// Builds the state that the report code reads through globals: first the folder, then the file,
// the open database and last the record in memory. Each step needs the one before it.
void TestReportRun::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    // The template is created inside this folder, so the folder has to exist first.
    QDir().mkpath(m_prog->file(QStringLiteral("DATA/RKB")));
    m_file = m_prog->file(QStringLiteral("DATA/RKB/Bezirkscup.db"));
    CreateBwbTemplate(m_file, 2);
    m_dm = std::make_unique<TDM1>();
    // The tests and the code under test reach the database through this global. m_dm keeps the
    // ownership.
    DM1 = m_dm.get();
    m_dm->OpenBewerb(m_file);

    // The record is filled by hand and not read from the file, so the two can differ. A test that
    // runs code which reloads the record has to write its settings to the file as well, as
    // listKinds does.
    m_bewerb = std::make_unique<TBewerb>(false, quint8(2));
    TBewerb &b = *m_bewerb;
    b.datei = m_file;
    b.bname = QStringLiteral("Bezirkscup");
    b.ort = QStringLiteral("Musterdorf");
    b.nation = QStringLiteral("GER");
    TDisziplin &d = b.disziplin[2];
    d.aktiv = true;
    // Two lines with a carriage return and line feed, as the title tests need them both kept and
    // joined.
    d.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf\r\nKinder und Schüler");
    d.bewerbsnummer = QStringLiteral("4711");
    // The dates of start list and result list differ by a day, so that a test can see which one
    // was taken.
    d.datum_startliste = DateToDateTime(QDate(2026, 12, 14));
    d.datum_rangliste = DateToDateTime(QDate(2026, 12, 15));
    // Items 0 and 1 come out as the BEDIENER and ZEITMESSUNG parameters.
    d.SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
    d.SetListenkopfItem(1, QStringLiteral("Zeitmessung Muster"));
    d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
    Bewerb = m_bewerb.get();
    // Has to match the index of the disziplin entry filled above, because the reports take title,
    // number and dates from the current discipline.
    CurrentDiscipline = 2;
}

// Takes init back in reverse. Each global is cleared before its object is freed, so it never
// points at freed memory, and the folder goes last, once the database object that had the file
// open is gone.
void TestReportRun::cleanup()
{
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_prog.reset();
}

// Each row changes the record or the options through its setup and names one parameter with the
// text expected for it.
void TestReportRun::commonParams_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("expected");
    // For rows that test the record as init leaves it, with default options.
    const Setup none = [](TBewerb &, TCommonParamOptions &) {};
    QTest::newRow("date and place") << none << "DATUMORT"
                                    << "14.12.2026 / Musterdorf (GER)";
    QTest::newRow("result date") << Setup([](TBewerb &, TCommonParamOptions &o) { o.datum = TListDatum::Rangliste; })
                                 << "DATUMORT"
                                 << "15.12.2026 / Musterdorf (GER)";
    // A date of 0 means that none was set. By default the place then stands alone, without the " /
    // " in front.
    QTest::newRow("zero date: place alone")
        << Setup([](TBewerb &b, TCommonParamOptions &) { b.disziplin[2].datum_startliste = 0; }) << "DATUMORT"
        << "Musterdorf (GER)";
    // "Today" is the time that commonParams passes in, 1 March 2027, and not the clock of the
    // machine.
    QTest::newRow("zero date: today") << Setup([](TBewerb &b, TCommonParamOptions &o) {
        b.disziplin[2].datum_startliste = 0;
        o.datumNull = TDatumNull::Heute;
    }) << "DATUMORT"
                                      << "01.03.2027 / Musterdorf (GER)";
    // The time passed in is 09:05:30. The seconds are cut off, not rounded.
    QTest::newRow("print time") << none << "DRUCKZEIT"
                                << "01.03.2027 / 09:05";
    // The comma and the two blanks belong to the value, because the report prints date and place
    // right behind it on the same line.
    QTest::newRow("number") << none << "BEWERBSNUMMER"
                            << "Bewerbsnummer 4711,  ";
    // A number made of blanks counts as none. Label and comma have to go as well, or the line
    // would start with an empty "Bewerbsnummer".
    QTest::newRow("blank number") << Setup([](TBewerb &b, TCommonParamOptions &) {
        b.disziplin[2].bewerbsnummer = QStringLiteral("  ");
    }) << "BEWERBSNUMMER"
                                  << "";
    QTest::newRow("number as stored") << none << "BEWERBSNRKURZ"
                                      << "4711";
    QTest::newRow("discipline") << none << "DISZIPLIN"
                                << "Riesentorlauf";
    QTest::newRow("discipline for labels")
        << Setup([](TBewerb &, TCommonParamOptions &o) { o.disziplinGross = true; }) << "DISZIPLIN"
        << "RIESENTORLAUF";
    QTest::newRow("title in two lines") << none << "BEWERBSBEZEICHNUNG"
                                        << "Bezirkscup Riesentorlauf\r\nKinder und Schüler";
    // The line break turns into a single blank, not into two for its two characters.
    QTest::newRow("title in one line") << Setup([](TBewerb &, TCommonParamOptions &o) {
        o.bezeichnungEinzeilig = true;
    }) << "BEWERBSBEZEICHNUNG"
                                       << "Bezirkscup Riesentorlauf Kinder und Schüler";
    QTest::newRow("evaluation") << none << "BEDIENER"
                                << "M. Auswerter";
    QTest::newRow("timing") << none << "ZEITMESSUNG"
                            << "Zeitmessung Muster";
    // The heading follows the type of the competition: type 2 from init gives "VB", type 1 in the
    // next row "NAT".
    QTest::newRow("club heading") << none << "VBNATHEADER"
                                  << "VB";
    QTest::newRow("nation heading in FIS")
        << Setup([](TBewerb &b, TCommonParamOptions &) { b.typ = 1; }) << "VBNATHEADER"
        << "NAT";
    QTest::newRow("copyright") << none << "COPYRIGHT"
                               << "Torvana 1.2.3";
    // The mask holds all parameters but this one. A parameter left out reads as an empty string.
    QTest::newRow("not chosen") << Setup([](TBewerb &, TCommonParamOptions &o) { o.which = cpAlle & ~cpBewerbsnrKurz; })
                                << "BEWERBSNRKURZ"
                                << "";
}

void TestReportRun::commonParams()
{
    QFETCH(Setup, setup);
    QFETCH(QString, param);
    QFETCH(QString, expected);
    TCommonParamOptions o;
    // Runs after init has filled the record and before the parameters are made from it, so a
    // change to either argument takes effect.
    setup(*m_bewerb, o);
    // No project file is set or opened: parameters can be given to a project before it is open,
    // and the runs depend on that.
    ReportProject project;
    // The time is passed in, so the expected texts stay the same on any day.
    SetCommonReportParams(project, CurrentBefehlsKontext(), o, QDateTime(QDate(2027, 3, 1), QTime(9, 5, 30)));
    QCOMPARE(project.getParam(param), expected);
}

// List header items become parameters named LK plus their id. The true passed below adds dots for
// signing or filling in, but only to some of the items.
void TestReportRun::listHeaderParams()
{
    QSqlDatabase db = DM1->cxnBewerb();
    // The last row belongs to discipline 0 and must not turn up in a list of discipline 2.
    const QList<QVariantList> rows = {
        {2, 3, "T.Delegierter"}, {2, 4, "AUT"}, {2, 47, "V.Läufer"}, {0, 5, "andere Disziplin"}};
    for (const QVariantList &r : rows)
        DbExec(db, QStringLiteral("INSERT INTO tblListenkopf (disziplin, id, value) VALUES (?, ?, ?)"), r);
    ReportProject project;
    // A value left from an earlier list. LK5 has no item in this discipline, so only clearing can
    // remove it.
    project.setParam(QStringLiteral("LK5"), QStringLiteral("von vorher"));

    SetListenkopfParams(project, CurrentBefehlsKontext(), true);
    QCOMPARE(project.getParam(QStringLiteral("LK3")), QStringLiteral("T.Delegierter") + kDots);
    // An item can be left without dots even when dots are asked for, as this nation is.
    QCOMPARE(project.getParam(QStringLiteral("LK4")), QStringLiteral("AUT"));
    QCOMPARE(project.getParam(QStringLiteral("LK47")), QStringLiteral("V.Läufer")); // only FIS forerunners get dots
    // Empty for two reasons at once: the old value was cleared and the row of discipline 0 was
    // passed over.
    QCOMPARE(project.getParam(QStringLiteral("LK5")), QString());

    // Type 0 is treated as FIS here, as in listKinds. The type 2 set by init is not, which is why
    // LK47 had no dots above.
    m_bewerb->typ = 0;
    SetListenkopfParams(project, CurrentBefehlsKontext(), true);
    QCOMPARE(project.getParam(QStringLiteral("LK47")), QStringLiteral("V.Läufer") + kDots);

    // The entry list takes the items as they are.
    SetListenkopfParams(project, CurrentBefehlsKontext(), false);
    QCOMPARE(project.getParam(QStringLiteral("LK3")), QStringLiteral("T.Delegierter"));
}

// The row functions are called right here while the table is built, so rowRules has nothing left
// to do but compare texts.
void TestReportRun::rowRules_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // The three dashes are followed by three blanks, which are part of the text and are compared
    // with it.
    QTest::newRow("no points") << ListenPunkteText(9999.99) << "---   ";
    // 999.99 means no points just like 9999.99, so a real value of exactly 999.99 cannot be shown.
    QTest::newRow("no points, old value") << ListenPunkteText(999.99) << "---   ";
    // The mark is tested on the number and not on its printed text: 999.989 rounds to "999,99" but
    // still counts as points.
    QTest::newRow("near the mark") << ListenPunkteText(999.989) << "999,99";
    QTest::newRow("points") << ListenPunkteText(12.5) << "12,50";
    QTest::newRow("zero points") << ListenPunkteText(0) << "0,00";
    QTest::newRow("start number") << StartnrText(17) << "17";
    QTest::newRow("start number 0") << StartnrText(0) << "";
    // An invalid QVariant and a stored 0 both leave the field blank, as neither is a start number.
    QTest::newRow("start number NULL") << StartnrText(QVariant()) << "";
    QTest::newRow("street") << AdressText(QStringLiteral("Hauptstraße 1")) << "Hauptstraße 1";
    QTest::newRow("no street") << AdressText(QString()) << kDots;
    QTest::newRow("date in one place") << DatumOrtText(0, QStringLiteral("Ort"), QStringLiteral("AUT")) << "Ort (AUT)";
    // Collects the values of a row in the order they are written, so values[0] is the 9999.99 and
    // values[1] the 1.5.
    RowWriter w;
    WritePunkteFloat(w, 9999.99);
    WritePunkteFloat(w, 1.5);
    // In a float column, missing points print as nothing instead of dashes, hence the empty text
    // before the bar.
    QTest::newRow("float points") << DisplayText(w.values[0], ColumnType::Float) + QLatin1Char('|')
            + DisplayText(w.values[1], ColumnType::Float)
                                  << "|1,50";
}

void TestReportRun::rowRules()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// A row's values by name, the positions taken from the first row: in every row of the query,
// whatever the letter case, and nothing for a column the query lacks.
void TestReportRun::columnsByName()
{
    // The column names come from the first SELECT and hold for both rows. The NULL in row one and
    // the 7 in row two show that positions are kept while values are read anew.
    QSqlQuery q = DbExec(DM1->cxnBewerb(),
                         QStringLiteral("SELECT 1 AS id, 'Anna' AS Vorname, NULL AS jg UNION ALL SELECT 2, 'Jörg', 7"));
    // Asked for by position in this list: 0 is vorname, 1 JG, 2 id and 3 fehlt. The first and
    // second differ in letter case from the query, and the last is not in it.
    const TSpalten v{"vorname", "JG", "id", "fehlt"};
    QStringList rows;
    while (DbNext(q)) {
        const QSqlRecord r = q.record();
        // A NULL and a missing column have to stay distinct: the NULL is a valid QVariant for
        // which isNull is true, the missing column gives an invalid one.
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(v(r, 2).toString(), v(r, 0).toString(),
                         v(r, 1).isNull() ? QStringLiteral("null") : v(r, 1).toString(),
                         v(r, 3).isValid() ? QStringLiteral("da") : QStringLiteral("fehlt"));
    }
    QCOMPARE(rows, QStringList({"1 Anna null fehlt", "2 Jörg 7 fehlt"}));
}

void TestReportRun::noActiveParticipants()
{
    // Takes the messages that would otherwise open a window and wait for a click.
    ScriptedAnswerer answers;
    // The template has no participants yet, so the check fails and says so.
    QVERIFY(!CheckActiveParticipants(CurrentBefehlsKontext()));
    QCOMPARE(answers.texts(),
             QStringList({"Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich."}));
    QCOMPARE(answers.messages.first().icon, UserDialogs::Icon::Information);
    QCOMPARE(answers.messages.first().caption, QStringLiteral("Torvana"));
    // A single row with gsaktiv set is enough for the check to pass.
    DbExec(DM1->cxnBewerb(), QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, gsaktiv) VALUES (1, 'A', 1)"));
    QVERIFY(CheckActiveParticipants(CurrentBefehlsKontext()));
    // Still the one message from the first call: a check that passes says nothing.
    QCOMPARE(answers.messages.size(), 1);
}

// Follows one run from opening to failure and looks at what is left in the project after it, then
// does the same for a project file that is not there.
void TestReportRun::runClosesAfterFailure()
{
    ReportProject project;
    project.setProjectFile(SourceProject());
    // Set before the run exists. The run must keep it on opening and drop it on closing.
    project.setParam(QStringLiteral("SORTKRITERIUM"), QStringLiteral("Alphabet"));
    // The table does not exist, so the query can only fail once the report asks for rows, when
    // project and page are already open. The connection is declared outside the block and so
    // outlives the run that points to it.
    TTeilnehmerConnection cxn(DM1->cxnBewerb(), QStringLiteral("SELECT * FROM tblWeg"));
    {
        // The constructor opens the project and the end of this block closes it. No call for
        // closing is needed, which is what makes the run hold under exceptions.
        TReportRun run(QStringLiteral("rptTeilnehmer"), project);
        QVERIFY(project.isOpen());
        // Opening the project must not reset parameters that were given beforehand.
        QCOMPARE(project.getParam(QStringLiteral("SORTKRITERIUM")), QStringLiteral("Alphabet"));
        run.addConnection(&cxn);
        run.preparePages(CurrentBefehlsKontext());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, run.run());
        // preparePages has looked up the page, and it can still be reached after the failed run.
        QCOMPARE(run.page(), project.findPage(QStringLiteral("rptTeilnehmer.Page1")));
        QVERIFY(run.page());
    }
    // From here on the run is destroyed: project closed, connection taken out and parameters
    // emptied, so the next list starts without leftovers.
    QVERIFY(!project.isOpen());
    QVERIFY(!project.connection(QStringLiteral("rvcxnTeilnehmer")));
    QCOMPARE(project.getParam(QStringLiteral("SORTKRITERIUM")), QString());

    // A project that cannot be opened keeps nothing of the run either.
    project.setProjectFile(m_prog->file(QStringLiteral("fehlt.rav")));
    project.setParam(QStringLiteral("SORTKRITERIUM"), QStringLiteral("Alphabet"));
    // When a constructor throws, the destructor of that object does not run. Clearing the
    // parameters therefore has to happen during construction. The lambda is there to turn the
    // declaration into an expression for the macro.
    QVERIFY_THROWS_EXCEPTION(EReportError, [&] { TReportRun r(QStringLiteral("rptTeilnehmer"), project); }());
    QVERIFY(!project.isOpen());
    QCOMPARE(project.getParam(QStringLiteral("SORTKRITERIUM")), QString());
}

// The parts go in in the order the lists rely on: parameters before the project opens, the
// layout adjusted for this run only, the connections gone with the run, also after a failure.
void TestReportRun::reportFromItsParts()
{
    const QString file = m_prog->file(QStringLiteral("teile.rav"));
    QFile f(file);
    // A small project of its own: a title band with two fields, and a detail band with a fixed
    // text and the one column of the connection.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<reportproject version="1">
      <dataview name="dvZ" connection="rvcxnZeilen"/>
      <report name="rptTeile">
        <page name="Page1" width="8" height="11"><region name="Region1" width="7" height="10">
          <band name="Kopf" kind="title" height="0.4">
            <datatext name="dtBez" field="Param.BEWERBSBEZEICHNUNG" width="6" height="0.2"/>
            <datatext name="dtHdr" field="Param.HDR1 &amp; &quot;/&quot; &amp; Param.HDR2" top="0.2" width="6" height="0.2"/>
          </band>
          <band name="Zeile" kind="detail" dataview="dvZ" height="0.2">
            <text name="txtVor" width="1" height="0.2">Vorher</text>
            <datatext name="dtZ" field="z" left="1" width="2" height="0.2"/>
          </band>
        </region></page>
      </report>
    </reportproject>)");
    // Closed before the project reads it, so that the text is on disk and not in the buffer.
    f.close();
    ReportProject project;
    project.setProjectFile(file);
    PageStream pages;
    project.system()->output.destination = Destination::Preview;
    // The pages are copied, since they are compared after the run has ended and closed its
    // project. No preview window opens.
    project.system()->OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };

    // The name has to be the one that dataview dvZ refers to, because that is how the rows find
    // their band.
    TListConnection zeilen(QStringLiteral("rvcxnZeilen"));
    // Field z of the detail band is looked up among these columns, and writeRow has to fill them
    // in the same order.
    zeilen.columns = {ColumnDef{QStringLiteral("z"), ColumnType::Text, 10}};
    const QStringList werte = {"eins", "zwei"};
    // The row number passed to writeRow runs from 0 to count - 1, so it can serve directly as an
    // index into werte.
    zeilen.count = [&] { return int(werte.size()); };
    zeilen.writeRow = [&](int i, RowWriter &w) { w.writeText(werte[i]); };
    TReportAuftrag a;
    a.report = QStringLiteral("rptTeile");
    a.kontext = CurrentBefehlsKontext();
    TCommonParamOptions common;
    // Just the title is chosen from the common parameters. The others stay empty.
    common.which = cpBewerbsbezeichnung;
    common.bezeichnungEinzeilig = true;
    a.common = common;
    a.parameter = {{QStringLiteral("HDR1"), QStringLiteral("Nation:")},
                   {QStringLiteral("HDR2"), QStringLiteral("RKB")}};
    // Plain pointers: the order does not own the connections, so zeilen has to live until the last
    // RunReport below.
    a.connections = {&zeilen};
    // Called while the project is open and the page known, before anything is printed. The text
    // changed here is that of the loaded layout, not of the file.
    a.anpassen = [&](TReportRun &run) {
        QVERIFY(run.page());
        project.findComponent(run.page(), QStringLiteral("txtVor"))->text = QStringLiteral("Nachher");
    };
    QVERIFY(RunReport(a, project));
    QCOMPARE(pages.pageCount(), 1);
    // Items come in print order: the title band once, then text and field for each of the two
    // rows. Both changed texts show that the adjustment was in place before the first row.
    QCOMPARE(pages.pages[0].texts(),
             QStringList(
                 {"Bezirkscup Riesentorlauf Kinder und Schüler", "Nation:/RKB", "Nachher", "eins", "Nachher", "zwei"}));
    QVERIFY(!project.isOpen());
    QVERIFY(!project.connection(QStringLiteral("rvcxnZeilen")));
    // Parameters given by the order are cleared after a run that went well, too, not just after
    // one that failed.
    QCOMPARE(project.getParam(QStringLiteral("HDR1")), QString());

    // The next run starts from the file again and keeps nothing of one that failed.
    zeilen.writeRow = [](int, RowWriter &) { throw EReportError(QStringLiteral("kaputt")); };
    // An order without an adjustment is valid.
    a.anpassen = nullptr;
    // Fails in the middle of a page, later than a project that does not open and with the
    // connection already registered.
    QVERIFY_THROWS_EXCEPTION(EReportError, RunReport(a, project));
    QVERIFY(!project.isOpen());
    QVERIFY(!project.connection(QStringLiteral("rvcxnZeilen")));
    QCOMPARE(project.getParam(QStringLiteral("HDR2")), QString());
    zeilen.writeRow = [&](int i, RowWriter &w) { w.writeText(werte[i]); };
    QVERIFY(RunReport(a, project));
    // "Vorher" again: the adjustment of the first run is gone because the layout was read from the
    // file anew.
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("txtVor")), QStringList({"Vorher", "Vorher"}));
}

// Calls a list connection the way a report does: open, first, then row and next until the end, and
// restore at last. The list is built and released around that.
void TestReportRun::listConnectionCycles()
{
    TListConnection cxn(QStringLiteral("rvcxnNenngeld1"));
    QStringList list = {"a", "b", "c"};
    bool haveList = true;
    QStringList events;
    // -1 stands for a list that is not there, as opposed to 0 for an empty one.
    cxn.count = [&] { return haveList ? int(list.size()) : -1; };
    cxn.writeRow = [&](int i, RowWriter &w) { w.writeText(list[i]); };
    cxn.build = [&] { events << QStringLiteral("build"); };
    cxn.release = [&] { events << QStringLiteral("release"); };
    cxn.OnOpen();
    cxn.OnFirst();
    QStringList seen;
    while (!cxn.OnEOF()) {
        // A new writer for each row, so values[0] is the first column of the current row.
        RowWriter w;
        cxn.OnGetRow(w);
        seen << w.values[0].value.toString();
        cxn.OnNext();
    }
    cxn.OnRestore();
    QCOMPARE(seen, list);
    // Once each, no matter how many rows were read.
    QCOMPARE(events, QStringList({"build", "release"}));
    haveList = false;
    cxn.OnFirst();
    // Without a list the end is reached at once, so writeRow is not called with an index that has
    // no entry.
    QVERIFY(cxn.OnEOF());
}

// The columns give the settings of the competition and the sort text passed to the list, then what
// has to be printed: report, sort text, club column and, for entry lists, the line with number,
// name and place.
void TestReportRun::listKinds_data()
{
    QTest::addColumn<bool>("nennliste");
    QTest::addColumn<bool>("vereinAktiv");
    QTest::addColumn<bool>("mannschaftswertung");
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("sortText");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("sortPrinted");
    QTest::addColumn<QString>("club");      // the club column of the one participant
    QTest::addColumn<QString>("nrNameOrt"); // entry list only
    // The club column of an entry list holds street and, on a second line, postcode and town.
    const QString address = QStringLiteral("Hauptstr. 1\n12345 Musterdorf");
    QTest::newRow("participant list") << false << true << false << 2 << "Vereinen"
                                      << "rptTeilnehmer"
                                      << "Vereinen"
                                      << "SC Musterdorf"
                                      << "";
    // When the club field is switched off, the column is free for the team name, provided that
    // teams are scored.
    QTest::newRow("club field off: team name") << false << false << true << 2 << "Mannschaft"
                                               << "rptTeilnehmer"
                                               << "Mannschaft"
                                               << "Team Nord"
                                               << "";
    // With neither clubs nor teams switched on, the club is still printed, so the column does not
    // stay empty.
    QTest::newRow("club field off, no teams: club") << false << false << false << 2 << "Alphabet"
                                                    << "rptTeilnehmer"
                                                    << "Alphabet"
                                                    << "SC Musterdorf"
                                                    << "";
    // "Adresse" selects the address report and is not printed as it is: the heading says
    // "Alphabet", which is the actual order.
    QTest::newRow("address list") << false << true << true << 2 << "Adresse"
                                  << "rptAdressliste"
                                  << "Alphabet"
                                  << "SC Musterdorf"
                                  << "";
    QTest::newRow("entry list: address as club") << true << true << false << 2 << "Alphabet"
                                                 << "rptNennliste"
                                                 << "Alphabet" << address << "C-123456789, Bezirkscup, Musterdorf";
    // "C-123456789" cut to its first seven characters is "C-12345". Type 2 in the row above prints
    // it in full.
    QTest::newRow("FIS entry list: number cut to 7") << true << true << false << 0 << "Alphabet"
                                                     << "rptNennliste"
                                                     << "Alphabet" << address << "C-12345, Bezirkscup, Musterdorf";
}

void TestReportRun::listKinds()
{
    QFETCH(bool, nennliste);
    QFETCH(bool, vereinAktiv);
    QFETCH(bool, mannschaftswertung);
    QFETCH(int, typ);
    QFETCH(QString, sortText);
    QFETCH(QString, report);
    QFETCH(QString, sortPrinted);
    QFETCH(QString, club);
    QFETCH(QString, nrNameOrt);
    QSqlDatabase db = DM1->cxnBewerb();
    // Comes first, because the participant refers to team 1.
    DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (1, 'Team Nord')"));
    DbExec(db,
           QStringLiteral(
               "INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, mannschaft, strasse, plz, ort, gsaktiv)"
               " VALUES (1, 'MEIER', 'Anna', 'SC Musterdorf', 1, 'Hauptstr. 1', '12345', 'Musterdorf', 1)"));
    // The entry list reloads the record: the file says what kind of file it is.
    DbExec(db, QStringLiteral("UPDATE tblBewerb SET nennliste = ?, typ = ?, verein_aktiv = ?, mannschaftswertung = ?"),
           {nennliste, typ, vereinAktiv, mannschaftswertung});
    TBewerb &b = *m_bewerb;
    // The same four settings as just written to the file, so that the list finds them whether it
    // reloads the record or uses the one in memory.
    b.nennliste = nennliste;
    b.typ = quint8(typ);
    b.verein_aktiv = vereinAktiv;
    b.mannschaftswertung = mannschaftswertung;
    // Eleven characters, long enough to show the cut to seven.
    b.disziplin[2].bewerbsnummer = QStringLiteral("C-123456789");
    b.disziplin[2].bewerbsbezeichnung = QStringLiteral("Bezirkscup");
    // No date, which an entry list prints as blanks to be filled in by hand.
    b.disziplin[2].datum_startliste = 0;

    const QString projectFile = m_prog->file(QStringLiteral("Listen.rav"));
    QFile f(projectFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ListKindsProject());
    f.close();
    ReportProject project;
    project.setProjectFile(projectFile);
    PageStream pages;
    project.system()->OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    project.system()->output.destination = Destination::Preview;
    // The last two texts are pieces of SQL: an expression that makes the group key of a row, and
    // the sort order. For MEIER the key is "M ...".
    QVERIFY(PrintTeilnehmerliste(CurrentBefehlsKontext(), sortText, QStringLiteral("substr(nachname, 1, 1) || ' ...'"),
                                 QStringLiteral("nachname, vorname"), project));
    QVERIFY(!project.isOpen());

    QCOMPARE(pages.pageCount(), 1);
    const Page &page = pages.pages[0];
    QCOMPARE(page.textsOf(QStringLiteral("txtTitel")), QStringList{report});
    // The text as printed, which is not always the one passed in. See the address list.
    QCOMPARE(page.textsOf(QStringLiteral("dtSort")), QStringList{sortPrinted});
    QCOMPARE(page.textsOf(QStringLiteral("dtGruppe")), QStringList{QStringLiteral("M ...")});
    QCOMPARE(page.textsOf(QStringLiteral("dtVerein")), QStringList{club});
    // The other lists have no expectation for these two fields, so nothing is compared for them.
    if (nennliste) {
        QCOMPARE(page.textsOf(QStringLiteral("dtNrNameOrt")), QStringList{nrNameOrt});
        QCOMPARE(page.textsOf(QStringLiteral("dtDatum")), QStringList{QStringLiteral("___.___.______")});
    }
}

// Prints 70 participants with the program's own report project, first into memory, where each item
// can be checked by name, and then into a PDF file, where the text is read back.
void TestReportRun::participantListToPdf()
{
    TBewerb &b = *m_bewerb;
    b.code_aktiv = false; // its column prints nothing
    b.verein_aktiv = true;
    b.nation_aktiv = true;
    b.jahrgang_aktiv = true;
    b.klassenwertung = true;
    b.punktewertung = true;
    QSqlDatabase db = DM1->cxnBewerb();
    DbExec(db,
           QStringLiteral("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, sortpos) VALUES (1, 'Schüler "
                          "U14', 'W', 2013, 1)"));
    DbExec(db,
           QStringLiteral("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, sortpos) VALUES (2, 'Jugend', "
                          "'M', 2009, 2)"));
    const QStringList clubs = {"SC Musterdorf", "SV Beispielstadt", "WSV Talheim", "SC Bergrücken"};
    {
        // One transaction for all the rows spares a commit for each of them.
        TDbTransaction tx(db);
        // A few entries carry the special cases: 5 has no start number, 69 is not active, 70 has
        // no club, and every tenth has 9999.99 points. The others have 10 + i / 4 points, so the
        // first prints as "10,25".
        for (int i = 1; i <= 70; ++i) {
            DbExec(db,
                   QStringLiteral(
                       "INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, klasse, sex,"
                       " gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, ?, 'GER', ?, ?, ?, ?, ?, ?)"),
                   {i, QStringLiteral("C%1").arg(1000 + i), QStringLiteral("LÄUFER%1").arg(i, 2, 10, QLatin1Char('0')),
                    i % 2 ? QStringLiteral("Anna") : QStringLiteral("Jörg"),
                    i == 70 ? QVariant() : QVariant(clubs[i % 4]), 2005 + i % 9, 1 + i % 2,
                    i % 2 ? QStringLiteral("W") : QStringLiteral("M"), i == 69 ? 0 : 1,
                    i == 5 ? QVariant() : QVariant(i), i % 10 == 0 ? 9999.99 : 10.0 + i / 4.0});
        }
        tx.Commit();
    }
    LogoImage = QImage(QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/RKB_JPG.jpg")));
    // The count of logos further down needs an image in any case, so a plain one stands in if the
    // file cannot be loaded.
    if (LogoImage.isNull()) {
        LogoImage = QImage(120, 60, QImage::Format_RGB32);
        LogoImage.fill(Qt::darkBlue);
    }
    QImage logo2(90, 60, QImage::Format_RGB32);
    logo2.fill(Qt::darkGreen);
    // The second logo is looked for in the folder of the competition file under this name, so it
    // has to be written there before the list is printed.
    logo2.save(QFileInfo(m_file).absoluteDir().filePath(QStringLiteral("LOGO2.BMP")), "BMP");

    // The program's report project, as start-up names it.
    ReportProjectFile = SourceProject();
    // The program's shared report system. What is set on it stays set after this test.
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;

    // The group key is built in SQL, because the report starts a new group when the key changes.
    // Without the CASE, a missing club would give a NULL instead of a heading.
    const QString byClub = QStringLiteral("CASE WHEN verein IS NULL THEN '(ohne Angabe)' ELSE verein || ' ...' END");
    // Has to begin with the column the group key is made of. In any other order the rows of a club
    // would be scattered and its heading printed several times.
    const QString clubOrder = QStringLiteral("verein, nachname, vorname");
    // Without a project as last argument the list goes through ravReport, the program's own.
    QVERIFY(PrintTeilnehmerliste(CurrentBefehlsKontext(), QStringLiteral("Vereinen"), byClub, clubOrder));
    // The function set above refers to the local variable pages and must not stay in the shared
    // system after this test.
    system.OverridePreview = nullptr;
    QVERIFY(!ravReport().isOpen());

    // With one page alone, the checks for repeated headings below would have nothing to look at.
    QVERIFY(pages.pageCount() >= 2);
    const QStringList first = pages.pages[0].texts();
    // The headings and common parameters as they come out on page one. The line break of the title
    // is a plain line feed here, and number and date share a line because the number brings its
    // own comma.
    for (const QString &t :
         {QStringLiteral("Bezirkscup Riesentorlauf\nKinder und Schüler"), QStringLiteral("Riesentorlauf"),
          QStringLiteral("Bewerbsnummer 4711,  14.12.2026 / Musterdorf (GER)"),
          QStringLiteral("Teilnehmerliste nach Vereinen"), QStringLiteral("StNr"), QStringLiteral("VB"),
          QStringLiteral("RSL-Pkt"), QStringLiteral("Auswertung: M. Auswerter"),
          QStringLiteral("Zeitmessung: Zeitmessung Muster"), QStringLiteral("Torvana 1.2.3"),
          QStringLiteral("(ohne Angabe)")})
        QVERIFY2(first.contains(t), qPrintable(t + QStringLiteral(" not in ") + first.join(QLatin1Char('|'))));
    // The code field is off: neither heading nor codes.
    QVERIFY(!first.contains(QStringLiteral("Code")));
    // The code field has values in the table, so it is the switch and not missing data that keeps
    // it empty.
    QVERIFY(pages.pages[0].textsOf(QStringLiteral("dtCode")).isEmpty());
    // Both logos, the association's from memory and LOGO2.BMP from the competition's folder.
    int logos = 0;
    for (const PageItem &it : pages.pages[0].items)
        if (it.type == PageItem::Image)
            ++logos;
    QCOMPARE(logos, 2);

    QStringList names, points, startnumbers;
    // Names and points are spread over the pages, so they are gathered from all of them before
    // counting.
    for (const Page &p : std::as_const(pages.pages)) {
        names += p.textsOf(QStringLiteral("dtName"));
        points += p.textsOf(QStringLiteral("dtPkte"));
        startnumbers += p.textsOf(QStringLiteral("dtStnr"));
    }
    QCOMPARE(names.size(), 69); // the inactive one is left out
    // 69 is the one with gsaktiv 0, so the count above is short by the right person.
    QVERIFY(!names.contains(QStringLiteral("LÄUFER69 Anna")));
    QVERIFY(points.contains(QStringLiteral("---   "))); // 9999.99
    QVERIFY(points.contains(QStringLiteral("10,25")));
    // 69 printed participants less number 5. An empty text leaves no item on the page, so it is
    // missing from the count.
    QCOMPARE(startnumbers.size(), 68); // no start number, no text
    // Clubs in order, participants by name within each, the group repeated on a continued page.
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("dtGruppe")).first(), QStringLiteral("(ohne Angabe)"));
    for (int p = 0; p < pages.pageCount(); ++p) {
        // The total in "von" is known only after the last page has been laid out, yet it has to be
        // right on the first one, too.
        QCOMPARE(pages.pages[p].textsOf(QStringLiteral("dtSeite")),
                 QStringList{QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages.pageCount())});
        if (p > 0) {
            QVERIFY(pages.pages[p].texts().contains(QStringLiteral("StNr")));
            // Even a page that begins in the middle of a club needs a group heading, or its first
            // rows could not be assigned.
            QCOMPARE(pages.pages[p].textsOf(QStringLiteral("dtGruppe")).size() >= 1, true);
        }
    }

    // The same run to a PDF file, read back as a reader would see it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Lies in the temporary program folder and goes away with it.
    const QString pdf = m_prog->file(QStringLiteral("TEMP/Teilnehmerliste.pdf"));
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintTeilnehmerliste(CurrentBefehlsKontext(), QStringLiteral("Vereinen"), byClub, clubOrder));
    // Set the variable to a path to look at the PDF yourself. QFile::copy does not overwrite, so
    // an older file of that name has to be removed first.
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    // Runs of blanks and line breaks become single blanks, since pdftotext pads the columns to
    // keep the layout.
    const QString text = PdfText(pdf).simplified();
    // Counted in the text as read, because simplified() counts form feeds as white space and takes
    // them out.
    QCOMPARE(PdfText(pdf).count(QLatin1Char('\f')), pages.pageCount());
    // The texts looked for are simplified in the same way, so the two blanks after the number
    // comma do not matter.
    for (const QString &t : {QStringLiteral("Teilnehmerliste nach Vereinen"), QStringLiteral("Kinder und Schüler"),
                             QStringLiteral("Bewerbsnummer 4711, 14.12.2026 / Musterdorf (GER)"),
                             QStringLiteral("LÄUFER01 Anna"), QStringLiteral("SC Bergrücken ..."),
                             QStringLiteral("Schüler U14"), QStringLiteral("Seite 1 von %1").arg(pages.pageCount())})
        QVERIFY2(text.contains(t.simplified()), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

void TestReportRun::participantListThroughSetupAndPreview()
{
    // 300 entries printed from the menu command as the race office does it: the set-up asks,
    // the preview shows the list, it is zoomed, paged, saved, opened again and printed to PDF.
    QSqlDatabase db = DM1->cxnBewerb();
    {
        // A single commit for the 300 rows instead of one for each.
        TDbTransaction tx(db);
        for (int i = 1; i <= 300; ++i)
            DbExec(
                db,
                QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, gsaktiv, startnrgs, pktegs)"
                               " VALUES (?, ?, 'Anna', ?, 1, ?, 20.5)"),
                {i, QStringLiteral("LÄUFER%1").arg(i, 3, 10, QLatin1Char('0')),
                 QStringLiteral("SC Verein %1").arg(i % 12), i});
        tx.Commit();
    }
    // Names the project that the menu command will open through ravReport.
    ReportProjectFile = SourceProject();
    TSubsystemRegistrar registrar;
    // Registers the commands of the results part. RunSubsystemCommand further down needs this to
    // find the one for the list by clubs.
    RegisterResults(registrar);
    ScriptedAnswerer answers;
    const QString saved = m_prog->file(QStringLiteral("TEMP/liste.ndr"));
    const QString pdf = m_prog->file(QStringLiteral("TEMP/gedruckt.pdf"));
    // Two file dialogs will ask, first for saving and then for opening. The same path for both
    // means that the preview opens what it has just saved.
    answers.fileAnswers = {saved, saved};

    // Filled inside the callbacks and compared after all windows are closed. The callbacks can use
    // local variables by reference, because this function is still waiting in RunSubsystemCommand
    // when they run.
    int pages = 0;
    QStringList seen;
    // Set up before the command is started, which does not return while the form is open.
    WhenModal<TPrintSetupForm>([&](TPrintSetupForm *setup) {
        QVERIFY(setup->PreviewRB->isChecked()); // the preview is the default
        // The wait for the preview has to be in place before OK is clicked at the end of this
        // callback.
        WhenModal<TPreviewForm>([&](TPreviewForm *preview) {
            pages = preview->Pages().pageCount();
            // Puts the texts of the first page in front. Two numbers follow at the end of the
            // list, which is why they are read from the back later.
            seen << preview->Pages().pages[0].texts();
            if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PREVIEW"))
                preview->PageView->Image().save(qEnvironmentVariable("TORVANA_KEEP_PREVIEW"));
            // Zooming goes through the keyboard, as a user would do it. None of it may change the
            // number of pages.
            QTest::keyClicks(preview, QStringLiteral("+w"));
            preview->ZoomToPage();
            // Two pages on, then to the last one. The page recorded next shows where this led.
            QTest::keyClicks(preview, QStringLiteral("nne"));
            seen << QString::number(preview->Nav().page);
            preview->actnFile_Save();
            preview->actnFile_Open();
            // Taken after the saved file was opened, so it counts the pages read back and not
            // those of the run.
            seen << QString::number(preview->Pages().pageCount());
            // Turns the printer job into a PDF file just before printing, so no real printer is
            // used.
            preview->PreparePrinter = [&pdf](QPrinter &p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(pdf);
            };
            // Printing needs a printer; this one prints into the PDF.
            preview->Printers = [] { return QVector<TSetupPrinter>{{QStringLiteral("Laser"), QString(), false}}; };
            // Printing from the preview asks with the same kind of set-up form. The first wait has
            // done its work by now, so this one gets the new form.
            WhenModal<TPrintSetupForm>([](TPrintSetupForm *fromPreview) {
                // The two page numbers count once the choice of pages is on, so it is switched on
                // first.
                fromPreview->PagesRB->setChecked(true);
                fromPreview->FromED->setText(QStringLiteral("2"));
                fromPreview->ToED->setText(QStringLiteral("3"));
                fromPreview->bbtnOKClick();
            });
            preview->actnFile_Print();
            // Closes the preview. Without this its event loop would go on and the test would never
            // reach its checks.
            preview->reject();
        });
        setup->bbtnOKClick();
    });
    try {
        TMainForm form;
        QVERIFY(RunSubsystemCommand(TCmd::nachVereinen1, form));
    } catch (const std::exception &e) {
        // Before QFAIL, because that macro returns from the test function and the line after the
        // try block would not be reached.
        ShutdownResults();
        QFAIL(e.what());
    }
    // Takes back RegisterResults, so the commands do not stay registered for later tests.
    ShutdownResults();

    QVERIFY2(pages >= 6, qPrintable(QString::number(pages)));
    QVERIFY(seen.contains(QStringLiteral("Teilnehmerliste nach Vereinen")));
    // The last but one entry is the page on which "e" ended.
    QCOMPARE(seen.at(seen.size() - 2), QString::number(pages)); // "e": the last page
    QCOMPARE(seen.last(), QString::number(pages));              // reopened page for page
    // The whole way from set-up to PDF has to run without a message.
    QVERIFY(answers.messages.isEmpty());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = PdfText(pdf);
    // One form feed per page: just pages 2 and 3 of the list were printed.
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
    // A partial print keeps the page numbers and the total of the whole list.
    QVERIFY2(text.contains(QStringLiteral("Seite 2 von %1").arg(pages)), qPrintable(text.left(2000)));
    QVERIFY(text.contains(QStringLiteral("Seite 3 von %1").arg(pages)));
    QVERIFY(!text.contains(QStringLiteral("Seite 1 von")));
}

// For each menu command, the sort text in the heading and the group key of the three participants
// in print order. The keys show both the grouping and where a participant without an entry lands.
void TestReportRun::listCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("groups"); // group key of each row, in print order
    QTest::addColumn<bool>("punktewertung");
    // Sorted by id there is nothing to group by, so each key is empty.
    QTest::newRow("ID") << int(TTeilnehmerliste::MeldelisteNachIDNummer) << "ID-Nr." << QStringList{"", "", ""} << true;
    QTest::newRow("alphabet") << int(TTeilnehmerliste::MeldelisteNachAlphabet) << "Alphabet"
                              << QStringList{"A", "B", "C"} << true;
    // Aigner has no club and stands in front of "SC Ost" and "SC West".
    QTest::newRow("clubs, the one without first") << int(TTeilnehmerliste::MeldelisteNachVereinen) << "Vereinen"
                                                  << QStringList{"(ohne Angabe)", "SC Ost", "SC West"} << true;
    QTest::newRow("association") << int(TTeilnehmerliste::MeldelisteNachVerbandNation) << "Verband"
                                 << QStringList{"(ohne Angabe)", "BY", "SBV"} << true;
    // The order within a category does not show in the keys. What is checked is that women come
    // before men and that the heading names the points.
    QTest::newRow("category, then points") << int(TTeilnehmerliste::MeldelisteNachGeschlecht) << "Punkten / Kategorie"
                                           << QStringList{"Damen", "Damen", "Herren"} << true;
    // "Kinder", up to 2015, comes before "Jugend", up to 2008. A participant without a class comes
    // last here, while one without club, start group or team comes first.
    QTest::newRow("classes by latest birth year") << int(TTeilnehmerliste::MeldelisteNachKlassen) << "Punkten / Klasse"
                                                  << QStringList{"Kinder", "Jugend", "(ohne Angabe)"} << true;
    // Participants have no start group of their own in the data. It comes from their class, so
    // Aigner, who has no class, has no group either.
    QTest::newRow("start groups") << int(TTeilnehmerliste::MeldelisteNachStartgruppen) << "Punkten / Startgruppe"
                                  << QStringList{"(ohne Angabe)", "Gruppe 1", "Gruppe 1"} << true;
    // Only Czerny is in a team, so two rows share the key for a missing entry.
    QTest::newRow("teams") << int(TTeilnehmerliste::MeldelisteNachMannschaft) << "Mannschaft"
                           << QStringList{"(ohne Angabe)", "(ohne Angabe)", "Team Nord"} << true;
    // A race without points orders its lists by none.
    QTest::newRow("category, no points") << int(TTeilnehmerliste::MeldelisteNachGeschlecht) << "Kategorie"
                                         << QStringList{"Damen", "Damen", "Herren"} << false;
    QTest::newRow("classes, no points") << int(TTeilnehmerliste::MeldelisteNachKlassen) << "Klasse"
                                        << QStringList{"Kinder", "Jugend", "(ohne Angabe)"} << false;
    QTest::newRow("start groups, no points") << int(TTeilnehmerliste::MeldelisteNachStartgruppen) << "Startgruppe"
                                             << QStringList{"(ohne Angabe)", "Gruppe 1", "Gruppe 1"} << false;
    // Goes to a report of its own but sorts and groups like the list by alphabet.
    QTest::newRow("address list") << int(TTeilnehmerliste::Adressliste) << "Alphabet" << QStringList{"A", "B", "C"}
                                  << true;
}

void TestReportRun::listCommands()
{
    QFETCH(int, command);
    QFETCH(QString, sort);
    QFETCH(QStringList, groups);
    QFETCH(bool, punktewertung);
    // Set in the record in memory. It decides whether the heading says "Punkten / Kategorie" or
    // just "Kategorie".
    Bewerb->punktewertung = punktewertung;
    QSqlDatabase db = DM1->cxnBewerb();
    DbExec(db, QStringLiteral("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'Gruppe 1', 1)"));
    // Both classes belong to start group 1, so Bauer and Czerny end up in the same group through
    // different classes.
    DbExec(db,
           QStringLiteral("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, gruppe, sortpos) VALUES"
                          " (1, 'Kinder', 'W', 2015, 1, 1), (2, 'Jugend', 'M', 2008, 1, 2)"));
    DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (1, 'Team Nord')"));
    // Aigner lacks club, association, class and team, and so gives the "(ohne Angabe)" row in each
    // of these lists. The ids follow neither the alphabet nor the points, so the lists cannot come
    // out right by chance.
    DbExec(db,
           QStringLiteral(
               "INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, nation, sex, klasse, mannschaft, gsaktiv,"
               " pktegs) VALUES (1, 'Bauer', 'Eva', 'SC West', 'SBV', 'W', 1, NULL, 1, 30),"
               " (2, 'Aigner', 'Lea', NULL, NULL, 'W', NULL, NULL, 1, 20),"
               " (3, 'Czerny', 'Tom', 'SC Ost', 'BY', 'M', 2, 1, 1, 10)"));
    ReportProject project;
    const QString projectFile = m_prog->file(QStringLiteral("Listen.rav"));
    QVERIFY(WriteFile(projectFile, ListKindsProject()));
    project.setProjectFile(projectFile);
    PageStream pages;
    project.system()->OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    project.system()->output.destination = Destination::Preview;
    // Here the command alone decides on sort text, group key and order, which the test listKinds
    // passes in by hand.
    QVERIFY(PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), project));
    QCOMPARE(pages.pageCount(), 1);
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("dtSort")), QStringList{sort});
    // One entry per printed key, in print order. The ID list prints none, so it is filled up with
    // empty strings below before the comparison.
    QStringList printed = pages.pages[0].textsOf(QStringLiteral("dtGruppe"));
    // An empty group key prints no text at all.
    while (printed.size() < groups.size())
        printed.prepend(QString());
    QCOMPARE(printed, groups);
}

// Creates a full QApplication, which the forms, the preview and QPrinter of these tests need.
QTEST_MAIN(TestReportRun)
#include "tst_reportrun.moc"
