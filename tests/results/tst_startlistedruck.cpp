// The printed start list: a FIS giant slalom of 80 with points, run 2 with the best 30 reversed,
// on the engine's page stream (rows, order, page break, header texts) and as a PDF read back;
// the row texts of run 1 and of later runs.
#include "core/BefehlsKontext.h"
#include "core/BewerbFileCommands.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "results/output/PrintStartliste.h"

#include "DamagedPages.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

using namespace Rpt;

namespace {

// Sets up a giant slalom of 80 runners in a temporary competition file and checks what
// PrintStartliste makes of it, first on the page stream caught by the report system's preview
// hook, then in the text that pdftotext reads from the written PDF. init() and cleanup() rebuild
// the file, the data module and the competition around each test and keep the globals DM1, Bewerb
// and CurrentDiscipline pointing at them. A test changes the competition or its tables first,
// derives the print parameters from that state, and then prints. For the PDF half it has to drop
// the hook and switch the shared report system to file output. Two tests skip the printing and
// check single rows straight from the list connections.
QString SourceProject() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav")); }

// The final "-" sends the text to standard output, and -layout keeps the columns apart by blanks,
// which the row pattern in secondRunToPdf depends on. Any failure yields an empty string, so a
// check that a text is present fails, while a check that one is absent would pass. Callers
// therefore need at least one positive check as well.
QString PdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // waitForFinished() is false after 30 seconds and also when the program could not be started;
    // a non-zero exit code discards whatever was written up to then.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Times are stored as fractions of a day: 62 seconds become 62 / 86400, about 0.000718, and print
// as 1:02,00.
double sec(double s) { return s / 86400.0; }

// The texts of one column over every page.
QStringList column(const PageStream &s, const QString &name)
{
    QStringList out;
    // Pages are taken in print order, so an index into the result counts on across page breaks.
    for (const Page &p : s.pages)
        out += p.textsOf(name);
    return out;
}

// The row's values "|"-joined.
QString joined(const RowWriter &w)
{
    // A value without text leaves two bars side by side. Each later value keeps its position, so a
    // missing or shifted column changes the string.
    QStringList out;
    for (const FieldValue &v : w.values)
        out << v.value.toString();
    return out.join(u'|');
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data.
class TestStartlisteDruck : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test, and for a test with data around each of
    // its rows, so changes to the tables do not reach the next row.
    void init();
    void cleanup();
    void rowTexts_data();
    void rowTexts();
    void secondRunToPdf();
    void oneGroupPerClubInEverySpelling_data();
    void oneGroupPerClubInEverySpelling();
    void clubRaceOnPaper();
    void longClubBesideItsAssociation();
    void nobodyQualifiedPrintsNothing();
    void headerItemsOnTheFirstPage_data();
    void headerItemsOnTheFirstPage();
    void freeHeaderLeavesNoGap();
    void certificateRows();
    void listFromARescuedCopy();

private:
    // The members are declared in the order they are built. Destruction runs backwards, so the
    // competition goes before the data module and the data module before the directory holding its
    // database file.
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
};

// Builds the state from the outside in: directory, database file, open data module, competition
// object, globals, and last the runners. Later steps use what earlier ones made, for instance the
// inserts run on the connection of the opened file.
void TestStartlisteDruck::init()
{
    VersionInfo.ProductName = QStringLiteral("Torvana");
    m_prog = std::make_unique<TempProgramDir>();
    QDir().mkpath(m_prog->file(QStringLiteral("DATA/FIS")));
    const QString file = m_prog->file(QStringLiteral("DATA/FIS/GS.db"));
    CreateBwbTemplate(file, 0);
    m_dm = std::make_unique<TDM1>();
    // The global only borrows the object; m_dm owns it, and cleanup() clears the global before the
    // owner lets go.
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = std::make_unique<TBewerb>(false, quint8(0));
    TBewerb &b = *m_bewerb;
    b.datei = file;
    b.bname = QStringLiteral("GS");
    b.neu = false; // the file made above is its file
    b.ort = QStringLiteral("Musterdorf");
    b.nation = QStringLiteral("AUT");
    b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.punktewertung = true;
    // Index 2 has to agree with CurrentDiscipline, with disziplin = 2 in tblZeit and with the
    // columns gsaktiv, startnrgs and pktegs filled below; otherwise the list would look for its
    // runners elsewhere.
    TDisziplin &d = b.disziplin[2];
    d.aktiv = true;
    d.durchgaenge = 2;
    d.bewerbsbezeichnung = QStringLiteral("FIS Riesentorlauf Herren");
    d.bewerbsnummer = QStringLiteral("1234");
    d.SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
    d.SetListenkopfItem(3, QStringLiteral("K.Technik"));
    d.SetListenkopfItem(4, QStringLiteral("SUI"));
    d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
    Bewerb = m_bewerb.get();
    CurrentDiscipline = 2;
    // Set before WriteData so that it belongs to the stored competition; secondRunToPdf counts on
    // the resulting break.
    b.SetSeitenwechsel15(true);
    b.WriteData(CurrentBefehlsKontext());

    const QSqlDatabase db = DM1->cxnBewerb();
    // One transaction around the 160 inserts lets SQLite write to disk once at the commit instead
    // of after each statement.
    TDbTransaction tx(db);
    for (int i = 1; i <= 80; ++i) {
        // Runner 7 becomes code 54007, FAHRER07, start number 7 with 17 points and, as 7 % 7 is 0,
        // no club. The eleven multiples of seven up to 77 thus cover a missing club.
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, sex, "
                              "gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, 'Max', ?, 'AUT', 1999, 'M', 1, ?, ?)"),
               {i, QStringLiteral("54%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("FAHRER%1").arg(i, 2, 10, QLatin1Char('0')),
                i % 7 ? QVariant(QStringLiteral("SC Alp")) : QVariant(), i, 10.0 + i});
        // Start number i is the i-th fastest; 79 and 80 out in run 1.
        DbExec(db,
               QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (?, 2, 1, ?, ?)"),
               {i, i >= 79 ? 2 : 0, i >= 79 ? QVariant() : QVariant(sec(70.0 + i / 10.0))});
    }
    tx.Commit();
    ReportProjectFile = SourceProject();
}

// Undoes init() from the inside out. The report system outlives the test and its output
// destination is not reset here, so each test that prints chooses the destination itself.
void TestStartlisteDruck::cleanup()
{
    // The hooks capture local variables of the test by reference; one left in place would write to
    // them after they are gone.
    ReportSystem1().OverridePreview = nullptr;
    // The global pointers are cleared before their owners are reset, so they never point at a
    // destroyed object.
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    // Comes last because the database file lies in this directory and must be closed before the
    // directory is removed.
    m_prog.reset();
}

// The expected strings have 13 values each. In run 1 the second value is the start number and the
// third the code; in later runs they are the running number and the start number followed by four
// blanks. The column "punkte" carries points for run 1 and the run-1 time for later runs.
void TestStartlisteDruck::rowTexts_data()
{
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<int>("ergcode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("punkte");
    QTest::addColumn<QString>("expected");

    // 12.5 points are printed with a decimal comma and two decimals, filled with blanks on the
    // left to seven characters.
    QTest::newRow("run 1") << 1 << 2 << -1 << "5401" << 12.5 << "|7|5401|A|B|99|SC|AUT|  12,50||______|0|*3*";
    QTest::newRow("run 1: no code, no points")
        << 1 << 2 << -1 << "" << KeinePunkte << "|7|..................|A|B|99|SC|AUT|---   ||______|0|*3*";
    // The tenth and eleventh values are both ruled fields to write in, although the person carries
    // a second-run time of 62 seconds: a list for run 2 must not show it.
    QTest::newRow("run 2 of 2") << 2 << 2 << 0 << "5401" << sec(71.25)
                                << "|1|7    |A|B|99|SC|AUT|1:11,25|______|______|0|*3*";
    // With a third run still to come the eleventh value stays empty; the ruled field remains for
    // run 2 alone.
    QTest::newRow("run 2 of 3") << 2 << 3 << 0 << "5401" << sec(71.25)
                                << "|1|7    |A|B|99|SC|AUT|1:11,25|______||0|*3*";
    // Run 1 failed with code 3, so the failure text is followed by the run's number, while run 2
    // has code 0 and its 62 seconds appear as 1:02,00. The ruled field is the one for run 3.
    QTest::newRow("run 3: the run-1 failure names run 1")
        << 3 << 3 << 3 << "5401" << KeineZeit << "|1|7    |A|B|99|SC|AUT|DSQ 1|1:02,00|______|0|*3*";
}

// Feeds one person built by hand to the connection, without printing and without reading runners
// from the database, so a wrong text points at the row itself and not at the query or the layout.
void TestStartlisteDruck::rowTexts()
{
    QFETCH(int, durchgang);
    QFETCH(int, durchgaenge);
    QFETCH(int, ergcode);
    QFETCH(QString, code);
    QFETCH(double, punkte);
    QFETCH(QString, expected);
    TStartlistePerson e;
    e.startnr = 7;
    e.code = code;
    e.nachname = QStringLiteral("A");
    e.vorname = QStringLiteral("B");
    e.jahrgang = 1999;
    e.verein = QStringLiteral("SC");
    e.nation = QStringLiteral("AUT");
    e.punkte = punkte;
    e.ergcode = ergcode;
    // The second run's result is set for all rows of the data, but just the run 3 row may print
    // it.
    e.ergcode2 = 0;
    e.netto2 = sec(62);
    // Differs from startnr on purpose: the last value *3* shows that it comes from this field and
    // not from the 7.
    e.sstartnr = 3;
    TStartlisteParameter p;
    p.durchgang = durchgang;
    p.durchgaenge = durchgaenge;
    p.disziplin = 2;
    TStartlisteList list{e};
    // The number of decimals comes from the settings and the discipline; the expected times such
    // as 1:11,25 need it to be two.
    TStartlisteConnection c(list, p, ZeitDezimalen(p.disziplin, CurrentBefehlsKontext().settings->TimeDecimals),
                            ZeitGenauigkeit(*CurrentBefehlsKontext().settings));
    RowWriter w;
    c.writeRow(0, w);
    // The short text for code 3 is taken from the program's own table, so the DSQ in the data is a
    // placeholder. Rows without it pass through replace() unchanged.
    QCOMPARE(joined(w), expected.replace(QStringLiteral("DSQ"), AusscheidungKurz[3]));
}

// Prints the same parameters twice, to the preview and to a PDF, so that the page count of the
// first can be held against the second.
void TestStartlisteDruck::secondRunToPdf()
{
    TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, 2, &Settings),
                                                    TGruppierung::Keine, 2, QStringLiteral("30"), QString(), QString());
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    // The stream is copied into the local variable because the hook receives it by reference, and
    // the checks run after the print has returned.
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    // The print must close the shared report again, or the next one would find it open.
    QVERIFY(!ravReport().isOpen());

    // 78 starters: the 30 fastest reversed, then the rest by time.
    const QStringList codes = column(pages, QStringLiteral("DataText4"));
    // DataText4 holds start numbers here, despite the variable's name. Indexes 0 to 29 run from 30
    // down to 1, and indexes 30 to 77 from 31 up to 78; 79 and 80 are missing.
    QCOMPARE(codes.size(), 78);
    QCOMPARE(codes.first(), QStringLiteral("30    "));
    QCOMPARE(codes.at(29), QStringLiteral("1    "));
    QCOMPARE(codes.at(30), QStringLiteral("31    "));
    QCOMPARE(column(pages, QStringLiteral("dtStn")).last(), QStringLiteral("78"));
    // Runner 30 opens the list with 70 + 30 / 10 = 73 seconds.
    QCOMPARE(column(pages, QStringLiteral("DataText9")).first(), QStringLiteral("1:13,00"));
    // The forced break after the first 15: entry 16 opens page 2.
    QVERIFY(pages.pageCount() >= 2);
    QCOMPARE(pages.pages[0].textsOf(QStringLiteral("DataText4")).size(), 15);
    QVERIFY(pages.pages[1].textsOf(QStringLiteral("DataText4")).size() > 15); // one break, not one per row
    // Within the reversed thirty, position n carries start number 31 - n: page 1 ends at position
    // 15 with 16, and page 2 goes on at position 16 with 15.
    QCOMPARE(pages.pages[1].textsOf(QStringLiteral("DataText4")).first(), QStringLiteral("15    "));
    const QStringList first = pages.pages[0].texts();
    for (const QString &t :
         {QStringLiteral("Startliste  2. Durchgang"), QStringLiteral("Lfnr"), QStringLiteral("Stnr    "),
          QStringLiteral("Zeit-1"), QStringLiteral("Zeit-2"), QStringLiteral("Total"), QStringLiteral("TD der FIS"),
          QStringLiteral("FIS Riesentorlauf Herren")})
        QVERIFY2(first.contains(t), qPrintable(t + QStringLiteral(" not in ") + first.join(u'|')));
    // Searched in the joined text because the name may be part of a longer one; contains() on the
    // list above matches whole texts.
    QVERIFY(first.join(u'|').contains(QStringLiteral("K.Technik")));
    // The start-list date was empty: the print stored today.
    QCOMPARE(std::trunc(Bewerb->disziplin[2].datum_startliste), std::trunc(NowDateTime()));

    // Skipping this late keeps the page stream checks above in force on machines without the tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("Startliste.pdf"));
    // Without the hook and with file output the same call now writes a PDF; the stream caught
    // before stays as it was.
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    const QString raw = PdfText(pdf);
    // pdftotext ends each page with a form feed, so counting them counts the pages.
    QCOMPARE(raw.count(u'\f'), pages.pageCount());
    // Running number and start number read as two columns, not as one "1 30".
    const QRegularExpression row(QStringLiteral("^\\s*1\\s{2,}30\\s{2,}FAHRER30 Max"),
                                 QRegularExpression::MultilineOption);
    QVERIFY2(row.match(raw).hasMatch(), qPrintable(raw.left(1500)));
    // simplified() folds each run of blanks and line breaks into one blank. That is why the title
    // is searched with one blank here and with two in the page stream, and why the column pattern
    // had to be matched on the raw text.
    const QString text = raw.simplified();
    for (const QString &t : {QStringLiteral("Startliste 2. Durchgang"), QStringLiteral("FAHRER30 Max"),
                             QStringLiteral("1:13,00"), QStringLiteral("Seite 1 von %1").arg(pages.pageCount())})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

// A club race without nations: a long club keeps its size where the row has room for it, and
// every page after the first names its list.
void TestStartlisteDruck::clubRaceOnPaper()
{
    TBewerb &b = *Bewerb;
    b.typ = BaVereinsBewerb;
    b.code_aktiv = b.nation_aktiv = false;
    // Written to the file before printing, so the stored competition and the one in memory agree.
    b.WriteData(CurrentBefehlsKontext());
    const QString verein = QStringLiteral("Skiclub Garmisch-Partenkirchen e.V.");
    // Runner 3 starts third in run 1 and so stands on the first page, the one searched below.
    DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblTeilnehmer SET verein = ? WHERE id = 3"), {verein});
    const TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, 2, &Settings),
                                                          TGruppierung::Keine, 1, QString(), QString(), QString());
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    QVERIFY(pages.pageCount() >= 2);
    const PageItem *club = nullptr;
    for (const PageItem &it : pages.pages[0].items)
        if (it.name == QLatin1String("dtVerein") && it.text == verein)
            club = &it;
    QVERIFY(club);
    // 9.0 is the unreduced size; a smaller value would mean that the name was shrunk to fit its
    // column.
    QCOMPARE(club->fontSize, 9.0);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("Startliste-Verein.pdf"));
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    // The form feed after the last page would leave an empty piece at the end; skipping empty
    // parts makes the size equal to the page count.
    const QStringList seiten = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(seiten.size(), pages.pageCount());
    // Starts at 1 because the first page carries the full header instead of the running line.
    for (qsizetype i = 1; i < seiten.size(); ++i)
        QVERIFY2(seiten[i].simplified().startsWith(
                     QStringLiteral("FIS Riesentorlauf Herren – Riesentorlauf – Startliste 1. Durchgang – ")),
                 qPrintable(seiten[i].left(300)));
}

// A club too long for the column beside a filled association keeps nearly its size on two lines;
// the rows after it move down by its second line, and the page still breaks where it must.
void TestStartlisteDruck::longClubBesideItsAssociation()
{
    TBewerb &b = *Bewerb;
    b.typ = BaVereinsBewerb;
    b.code_aktiv = false;
    b.WriteData(CurrentBefehlsKontext());
    const QString verein = QStringLiteral("Skiclub Garmisch-Partenkirchen e.V.");
    // The nation column stays active in this test, and filling it for all runners takes away the
    // room a long club name could otherwise spread into.
    DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblTeilnehmer SET nation = 'BSV'"));
    // The odd ids are 40 of the 80 runners, the number counted as "lang" further down.
    DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblTeilnehmer SET verein = ? WHERE id % 2 = 1"), {verein});
    const TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, 2, &Settings),
                                                          TGruppierung::Keine, 1, QString(), QString(), QString());
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    int lang = 0, rows = 0;
    for (const Page &page : pages.pages) {
        QList<const PageItem *> clubs, numbers;
        for (const PageItem &it : page.items) {
            if (it.name == QLatin1String("dtVerein"))
                clubs << &it;
            else if (it.name == QLatin1String("dtStn"))
                numbers << &it;
        }
        // Clubs and numbers are paired by index below, so runners without a club, such as 14 and
        // 28, must still yield an item of their own.
        QCOMPARE(clubs.size(), numbers.size());
        for (qsizetype i = 0; i < clubs.size(); ++i) {
            const PageItem &club = *clubs[i];
            // At most a tenth may be lost: 8.1 points is the smallest size accepted.
            QVERIFY2(club.fontSize >= 9.0 * 0.9,
                     qPrintable(QStringLiteral("%1 at %2 pt").arg(club.text).arg(club.fontSize)));
            QVERIFY(club.rect.bottom() <= page.height - 0.6);
            if (club.text == verein) {
                ++lang;
                // The flag says that the text may wrap, the height that it took more than one
                // line.
                QVERIFY(club.flags & PageItem::Wrap);
                QVERIFY(club.rect.height() > 0.25);
            }
            // The next row has to start at or below the lower edge of this club. The last row of a
            // page has no successor there and is left out.
            if (i + 1 < clubs.size())
                QVERIFY(numbers[i + 1]->rect.top() >= club.rect.bottom());
        }
        rows += int(clubs.size());
    }
    QCOMPARE(rows, 80);
    QCOMPARE(lang, 40);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("Startliste-Verein-lang.pdf"));
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF") + QStringLiteral("/Startliste-Verein-lang.pdf"));
    // The name is broken over two lines, so in the layout text its parts do not follow each other;
    // its beginning is counted instead.
    QCOMPARE(PdfText(pdf).count(QStringLiteral("Skiclub Garmisch-")), 40);
}

void TestStartlisteDruck::oneGroupPerClubInEverySpelling_data()
{
    QTest::addColumn<int>("gruppierung");
    QTest::addColumn<QString>("spalte");
    QTest::addColumn<QStringList>("schreibweisen"); // the last one is another group
    QTest::newRow("club") << int(TGruppierung::Verein) << "verein"
                          << QStringList{"SC Musterdorf",  "SC Musterdorf ", "sc musterdorf", "SC MUSTERDORF",
                                         " SC Musterdorf", "SC  Musterdorf", "WSV Nord"};
    QTest::newRow("association or nation")
        << int(TGruppierung::VerbandNation) << "nation" << QStringList{"AUT", "AUT ", "aut", " AUT", "GER"};
}

// A club typed in many ways is one group under one heading, never "(ohne Angabe)".
void TestStartlisteDruck::oneGroupPerClubInEverySpelling()
{
    // The grouping travels as an int in the test data and is cast back where the parameters are
    // built.
    QFETCH(int, gruppierung);
    QFETCH(QString, spalte);
    QFETCH(QStringList, schreibweisen);
    const QSqlDatabase db = DM1->cxnBewerb();
    // The spellings are dealt out in turn. With seven of them, i % 7 = 6 gives "WSV Nord" to 11
    // runners and the other six spellings share 69. The column name is put in with arg() because
    // SQL cannot bind an identifier.
    for (int i = 1; i <= 80; ++i)
        DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET %1 = ? WHERE id = ?").arg(spalte),
               {schreibweisen.at(i % schreibweisen.size()), i});
    const TStartlisteParameter p = StartlisteParameterAus(
        StartlisteKontextAus(db, *Bewerb, 2, &Settings), TGruppierung(gruppierung), 1, QString(), QString(), QString());
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    QStringList gruppen = column(pages, QStringLiteral("dtGruppe"));
    gruppen.removeDuplicates(); // a heading repeats on every page of its group
    QCOMPARE(gruppen, (QStringList{schreibweisen.first(), schreibweisen.last()}));
    QCOMPARE(column(pages, QStringLiteral("dtStn")).size(), 80);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_prog->file(QStringLiteral("StartlisteVerein.pdf"));
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    // A failed check returns from the test early; the guard sets the destination back in that case
    // too.
    const auto zurueck = qScopeGuard([&] { system.output.destination = Destination::Preview; });
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    const QString text = PdfText(pdf);
    // An empty text would pass this check, so the one after it is needed to show that the PDF was
    // read.
    QVERIFY2(!text.contains(LoadStr(Msg::OhneAngabe)), qPrintable(text.left(2000)));
    QVERIFY2(text.contains(schreibweisen.first()), qPrintable(text.left(2000)));
}

// Everyone out in run 1: a message, and no empty list goes to the printer.
void TestStartlisteDruck::nobodyQualifiedPrintsNothing()
{
    // Hits the times of all runners, so nobody is left to start in run 2.
    DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblZeit SET ergcode=2, netto=NULL"));
    TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, 2, &Settings),
                                                    TGruppierung::Keine, 2, QString(), QString(), QString());
    ReportSystem &system = ReportSystem1();
    bool shown = false;
    system.OverridePreview = [&](ReportSystem &, const PageStream &) { shown = true; };
    system.output.destination = Destination::Preview;
    // Takes the message in place of a window, which would wait for a click, and keeps its text for
    // the comparison.
    ScriptedAnswerer answers;
    QVERIFY(!PrintStartliste(CurrentBefehlsKontext(), p));
    QVERIFY(!shown);
    QCOMPARE(answers.texts(),
             QStringList{QStringLiteral("Im 2. Durchgang ist niemand qualifiziert; es gibt keine Startliste.")});
    QVERIFY(!ravReport().isOpen());
}

void TestStartlisteDruck::headerItemsOnTheFirstPage_data()
{
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<bool>("lauf2Gespeichert"); // the second run's items stored all the same
    QTest::newRow("two runs") << 2 << true;
    QTest::newRow("one run") << 1 << false;
    QTest::newRow("one run, a second run's items stored") << 1 << true;
}

// The course, the organiser, both runs' forerunners and start times, as the header dialog took
// them; a one-run discipline labels no second run.
void TestStartlisteDruck::headerItemsOnTheFirstPage()
{
    QFETCH(int, durchgaenge);
    QFETCH(bool, lauf2Gespeichert);
    TDisziplin &d = Bewerb->disziplin[2];
    d.durchgaenge = durchgaenge;
    // Pairs of item number and text as stored in the list header. The first-run texts and the
    // later ones differ from each other, so a text on the page shows which item it came from.
    const QList<QPair<int, QString>> items = {
        {2, "SC Veranstalter"}, {15, "Hang"},   {19, "2350"},   {21, "K.Setzer"}, {23, "A.Eins"}, {24, "GER"},
        {25, "B.Zwei"},         {27, "C.Drei"}, {47, "D.Vier"}, {49, "E.Fuenf"},  {31, "09:30"},  {34, "F.Zweiter"},
        {53, "G.Letzter"},      {42, "12:45"}};
    // Without stored second-run items the filter keeps numbers below 32 and 47 to 50: 31 with
    // "09:30" stays, while 34, 42 and 53 drop out.
    for (const auto &[item, text] : items)
        if (lauf2Gespeichert || item < 32 || (item >= 47 && item <= 50))
            d.SetListenkopfItem(item, text);
    Bewerb->WriteData(CurrentBefehlsKontext());
    TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, 2, &Settings),
                                                    TGruppierung::Keine, 1, QString(), QString(), QString());
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    const QStringList texts = pages.pages[0].texts();
    const QString first = texts.join(u'|');
    QStringList expected = {"Organisator", "SC Veranstalter", "Strecke: Hang", "Streckenlänge: 2350 m",
                            "K.Setzer",    "A.Eins",          "GER",           "B.Zwei",
                            "C.Drei",      "D.Vier",          "E.Fuenf",       "09:30"};
    if (durchgaenge > 1)
        expected << "F.Zweiter"
                 << "G.Letzter"
                 << "12:45";
    for (const QString &t : expected)
        QVERIFY2(first.contains(t), qPrintable(t + QStringLiteral(" not in ") + first));
    // The row with stored second-run items is the telling one: the texts exist in the competition
    // and still must not be printed.
    if (durchgaenge == 1)
        for (const QString &t : {QStringLiteral("F.Zweiter"), QStringLiteral("G.Letzter"), QStringLiteral("12:45")})
            QVERIFY2(!first.contains(t), qPrintable(t + QStringLiteral(" in ") + first));
    // A caption stands only beside a value: only the first run has a course setter.
    for (const QString &label : {QStringLiteral("Startzeit:"), QStringLiteral("Vorläufer:")})
        QCOMPARE(texts.count(label), durchgaenge);
    QCOMPARE(texts.count(QStringLiteral("Kurssetzer:")), 1);
}

// The free header replaces the officials' block: the list goes on right below its text.
void TestStartlisteDruck::freeHeaderLeavesNoGap()
{
    TBewerb &b = *Bewerb;
    b.freien_lk_benutzen = true;
    b.disziplin[2].freier_listenkopf = QStringLiteral("<p><b>Jury</b></p><p>TD: M. Muster</p><p>Start: 10:00</p>");
    b.WriteData(CurrentBefehlsKontext());
    const TStartlisteParameter p =
        StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), b, 2, &Settings), TGruppierung::Keine, 1,
                               QStringLiteral("30"), QString(), QString());
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    QVERIFY(pages.pageCount() >= 1);
    // A null rectangle stands for "not found yet". It lets the loop keep the first dtStn item
    // instead of the last, and the check after the loop notice a missing one.
    QRectF memo, firstRow;
    for (const PageItem &it : pages.pages[0].items) {
        if (it.name == QLatin1String("MemoFreierListenkopf"))
            memo = it.rect;
        else if (it.name == QLatin1String("dtStn") && firstRow.isNull())
            firstRow = it.rect;
    }
    QVERIFY(!memo.isNull() && !firstRow.isNull());
    QVERIFY(pages.pages[0].texts().join(u'|').contains(QStringLiteral("TD: M. Muster")));
    // Below the text: the band's two rules and the column headings, no more.
    QVERIFY2(firstRow.top() - memo.bottom() < 0.6, qPrintable(QString::number(firstRow.top() - memo.bottom())));
}

// Certificates before the race: the result-list columns, with nothing a start list cannot know.
void TestStartlisteDruck::certificateRows()
{
    TStartlistePerson a;
    a.grp = QStringLiteral("Herren");
    a.startnr = 12;
    a.nachname = QStringLiteral("Müller");
    a.vorname = QStringLiteral("Jörg");
    a.jahrgang = 2005;
    a.nation = QStringLiteral("AUT");
    // Copied first and changed afterwards, so the two rows differ in code, club and birth year
    // alone.
    TStartlistePerson b = a;
    b.code = QStringLiteral("54321");
    b.verein = QStringLiteral("SC Lech");
    b.jahrgang = 0;
    TStartlisteList list{a, b};
    TStartlisteUrkundenConnection c(QStringLiteral("rvcxnUrkunde"), list);
    QCOMPARE(c.columns.size(), 21);
    QCOMPARE(c.columns.first().name, QStringLiteral("sgrpsort"));
    QCOMPARE(c.columns.last().name, QStringLiteral("teamrng"));
    QCOMPARE(c.count(), 2);
    // The fourteenth of the 21 values is not empty but fourteen blanks, kept apart here so that
    // their number can be read.
    const QString blanks(14, u' ');
    RowWriter w;
    c.writeRow(0, w);
    QCOMPARE(joined(w),
             QStringLiteral("0|Herren||12|..................|Müller|Jörg|05||AUT||||") + blanks
                 + QStringLiteral("|||0|0|||"));
    // A fresh writer, so that the joined text holds the second row's values alone.
    RowWriter w2;
    c.writeRow(1, w2);
    // No birth year: nothing, not "00".
    QCOMPARE(joined(w2),
             QStringLiteral("0|Herren||12|54321|Müller|Jörg||SC Lech|AUT||||") + blanks + QStringLiteral("|||0|0|||"));
}

// A file with three damaged tables and a damaged interior page above intact leaves: the repaired
// copy opens and prints its start list with every runner.
void TestStartlisteDruck::listFromARescuedCopy()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString file = Bewerb->datei;
    DM1->CloseBewerb();
    // dbstat has one row for each page of a table. More than two pages mean that the root is an
    // interior page above leaves, so damaging the root leaves the pages with the runners as they
    // are.
    QVERIFY(DbScalar(DM1->cxnBewerb(), QStringLiteral("SELECT count(*) FROM dbstat WHERE name='tblTeilnehmer'")).toInt()
            > 2);
    // The query above used the connection again; it is closed before the bytes of the file are
    // changed underneath it.
    DM1->CloseBewerb();
    for (const char *table : {"tblTeilnehmer", "tblZeit", "tblBewerb", "tblListenkopf"})
        QVERIFY2(DamageTablePage(file, QLatin1String(table), TDamagedPage::Root) > 1, table);
    const BewerbFileCommands::TRecovery r = BewerbFileCommands::RecoverDatabase(file);
    std::unique_ptr<TBewerb> copy = TBewerb::CreateFromFile(r.copy, CurrentBefehlsKontext());
    // The global moves to the new object first, because the assignment after it destroys the old
    // competition.
    Bewerb = copy.get();
    m_bewerb = std::move(copy);
    // These values are the ones init() wrote; tblBewerb was damaged too, so they show that the
    // competition's own data came through the repair.
    QCOMPARE(Bewerb->bname, QStringLiteral("GS"));
    QCOMPARE(int(Bewerb->typ), 0);
    QVERIFY(Bewerb->disziplin[2].aktiv);

    const TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, 2, &Settings),
                                                          TGruppierung::Keine, 1, QString(), QString(), QString());
    ReportSystem &system = ReportSystem1();
    const QString pdf = m_prog->file(QStringLiteral("Gerettet.pdf"));
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
    const QString text = PdfText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("Startliste")), qPrintable(text.left(500)));
    for (int i = 1; i <= 80; ++i)
        QVERIFY2(text.contains(QStringLiteral("FAHRER%1 Max").arg(i, 2, 10, QLatin1Char('0'))),
                 qPrintable(QString::number(i)));
}

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included after it.
QTEST_MAIN(TestStartlisteDruck)
#include "tst_startlistedruck.moc"
