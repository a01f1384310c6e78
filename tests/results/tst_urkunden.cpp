// Certificates: the dialog's opening checks (completeness of the runs, the question, the start
// list), its field rules and groupings, and a small race printed through "rptUrkunden" (one page
// each, the region offset, a tie on the last counted rank) and exported.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "results/output/PrintUrkunden.h"
#include "results/output/UrkundenDialog.h"
#include "results/ranking/Rangliste.h"
#include "RanglisteFixture.h"

#include "FullDisk.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace Rpt;

namespace {

// The fixtures path is a string literal joined at compile time, and cleanPath folds the two steps
// up. The tests thus print with the report project of the source tree.
QString SourceProject() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav")); }

// Returns the text of a PDF as pdftotext writes it to standard output. A tool that cannot start, a
// nonzero exit code or more than 30 seconds all give an empty string, which the caller cannot tell
// from a PDF without text.
QString PdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Fits BuildRangliste, which wants the script dialogs as a third argument, to the two-argument
// builder that PrintUrkunden takes. The dialogs are captured by reference and must outlive the
// builder, which the member m_dialoge does.
TRanglisteBuilder EngineBuilder(TScriptDialoge &dialoge)
{
    return [&dialoge](const TBefehlsKontext &c, const TRanglisteOptions &p) { return BuildRangliste(c, p, dialoge); };
}

const TGruppierung Keine = TGruppierung::Keine;

} // namespace

// init and cleanup run around every test and around every row of a data table, so each case starts
// with its own folder, database and competition without participants. A test fills the race with
// Rennen and then either loads the dialog's choice or prints with a TUrkundenAuswahl. Messages and
// file questions go to m_answers, where they are scripted beforehand and checked afterwards.
class TestUrkunden : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void completeness_data();
    void completeness();
    void noParticipants();
    void groupings();
    void fieldRules_data();
    void fieldRules();
    void exportFileName_data();
    void exportFileName();
    void printedWithTieOnLastCountedRank();
    void printedFromStartList();
    void pdfReadBack();
    void exportFile();
    void exportFileNotWritable();
    void exportOnFullDiskKeepsTheOldFile_data();
    void exportOnFullDiskKeepsTheOldFile();
    void commandThroughDialog();
    void failedSaveKeepsDialogAndCompetition_data();
    void failedSaveKeepsDialogAndCompetition();

private:
    // Runs 1..`durchgaenge`; `zeiten[i]` the rows of participant i+1: an ergcode per run, -2 no row.
    void Rennen(int durchgaenge, const QList<QList<int>> &codes);
    // Prints with the current competition and hands back the pages instead of opening a preview
    // window.
    PageStream Preview(const TUrkundenAuswahl &a);

    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    TScriptDialoge m_dialoge;
};

void TestUrkunden::init()
{
    VersionInfo.ProductName = QStringLiteral("Torvana");
    // A fresh folder for each test; the database, exports and settings files written here all lie
    // below it.
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    QDir().mkpath(m_prog->file(QStringLiteral("DATA/RKB")));
    const QString file = m_prog->file(QStringLiteral("DATA/RKB/Cup.db"));
    // The template is made for type 3, the same type the TBewerb below is constructed with.
    CreateBwbTemplate(file, 3);
    m_dm = std::make_unique<TDM1>();
    // The global pointer does not own the object. m_dm does, and cleanup clears the pointer before
    // it lets the object go.
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = std::make_unique<TBewerb>(false, quint8(3));
    TBewerb &b = *m_bewerb;
    b.datei = file;
    b.bname = QStringLiteral("Cup");
    b.neu = false;
    b.ort = QStringLiteral("Musterdorf");
    b.nation = QStringLiteral("AUT");
    b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = true;
    // Discipline 2 is repeated as CurrentDiscipline below and as a literal in the inserts of
    // Rennen.
    TDisziplin &d = b.disziplin[2];
    d.aktiv = true;
    d.durchgaenge = 1;
    // Two lines: the certificate and the proposed export file join them with a blank.
    d.bewerbsbezeichnung = QStringLiteral("Vereinsmeisterschaft\r\nRTL");
    // Items 55 and 56 of the list heading are the signer and his function. They print as
    // dtUnterzeichnet and dtFunktion, and the dialog edits them.
    d.SetListenkopfItem(55, QStringLiteral("H. Obmann"));
    d.SetListenkopfItem(56, QStringLiteral("Obmann"));
    Bewerb = m_bewerb.get();
    CurrentDiscipline = 2;
    // Brings the database up to what the object holds, so both start from the same state.
    b.WriteData(CurrentBefehlsKontext());
    ReportProjectFile = SourceProject();
    // Set anew each time because the settings are global. commandThroughDialog relies on them: it
    // expects the vertical offset as "2,00" and the count of 10 to stay untouched.
    Settings.CertificateCount = 10;
    Settings.CertificateXOffset = 0;
    Settings.CertificateYOffset = 2;
}

void TestUrkunden::cleanup()
{
    // The report system is shared by all tests, and Preview leaves a hook there that refers to a
    // local variable of its own. It has to go before anything else prints.
    ReportSystem1().OverridePreview = nullptr;
    // The global pointers are cleared before their owners are reset, so none points at a destroyed
    // object. The folder goes last, after the data module that opened the database in it.
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
}

void TestUrkunden::Rennen(int durchgaenge, const QList<QList<int>> &codes)
{
    // The number of runs is changed in memory and stored, so that the checks see the same number
    // whichever of the two they read.
    m_bewerb->disziplin[2].durchgaenge = durchgaenge;
    m_bewerb->WriteData(CurrentBefehlsKontext());
    const QSqlDatabase db = DM1->cxnBewerb();
    TDbTransaction tx(db);
    // Times 50, 51, 51, 53, … s: the second and third tie.
    static const double sekunden[] = {50, 51, 51, 53, 54, 55, 56, 57};
    for (int i = 0; i < codes.size(); ++i) {
        // The place in the list decides everything about a participant: entry 0 becomes id 1, code
        // 7001, FAHRER1 and start number 1.
        const int id = i + 1;
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, sex, "
                              "gsaktiv, startnrgs) VALUES (?, ?, ?, 'Max', 'SC Alp', 'AUT', 2001, 'M', 1, ?)"),
               {id, QString::number(7000 + id), QStringLiteral("FAHRER%1").arg(id), id});
        for (int lauf = 1; lauf <= codes[i].size(); ++lauf) {
            const int code = codes[i][lauf - 1];
            // No row means the run is still open for this participant, unlike a failure, which has
            // a row with its code and NULL as time.
            if (code == -2)
                continue;
            // The run number is added to the base time, so participant 1 has 50 + 1 = 51 s in run
            // 1 and 52 s in run 2. The base times repeat after eight participants, so a ninth
            // would tie with the first.
            DbExec(db,
                   QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                  "VALUES (?, 2, ?, ?, ?)"),
                   {id, lauf, code, code == 0 ? QVariant(Sek(sekunden[i % 8] + lauf)) : QVariant()});
        }
    }
    tx.Commit();
}

PageStream TestUrkunden::Preview(const TUrkundenAuswahl &a)
{
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    // Copies the pages out while the print runs. The hook stays installed after the return but
    // refers to the local stream, so a later preview has to come through this function again,
    // which replaces it.
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    // qFail marks the test as failed but does not leave it. The stream returned is then empty, and
    // first() must not be called on it.
    if (!PrintUrkunden(CurrentBefehlsKontext(), a, EngineBuilder(m_dialoge)))
        QTest::qFail("nothing was printed", __FILE__, __LINE__);
    return pages;
}

// ---------------------------------------------------------------------------------------------

void TestUrkunden::completeness_data()
{
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<QList<QList<int>>>("codes");
    // The last run in which nobody is missing; -1 if there is none.
    QTest::addColumn<int>("letzter");
    QTest::addColumn<QString>("frage"); // the question asked, empty none
    const QString frage1 = QStringLiteral("Achtung: Durchgang 1 wurde noch nicht abgeschlossen.\r\n"
                                          "Weiter zur Ausscheidung?");
    // The third participant's code 3 is a failure, but a row all the same, so the run is complete.
    QTest::newRow("one run, a row for everyone: from the ranking")
        << 1 << QList<QList<int>>{{0}, {0}, {3}} << 1 << QString();
    QTest::newRow("one run, one row missing: the question names run 1")
        << 1 << QList<QList<int>>{{0}, {0}, {-2}} << -1 << frage1;
    // Run 2 has rows for participants 1 and 4 only. That is all of them, because 2 and 3 dropped
    // out in run 1, so the last complete run is 2. A failure in run 2 itself, code 2, counts as a
    // row too.
    QTest::newRow("two runs, failures in run 1 are not expected in run 2")
        << 2 << QList<QList<int>>{{0, 0}, {1, -2}, {4, -2}, {0, 2}} << 2 << QString();
    // Participant 3 finished run 1 and has no row in run 2. Run 1 stays the last complete one, and
    // the question names the run after it.
    QTest::newRow("two runs, a finisher of run 1 without row in run 2: run 2 asked")
        << 2 << QList<QList<int>>{{0, 0}, {1, -2}, {0, -2}} << 1
        << QStringLiteral("Achtung: Durchgang 2 wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?");
}

void TestUrkunden::completeness()
{
    QFETCH(int, durchgaenge);
    QFETCH(QList<QList<int>>, codes);
    QFETCH(int, letzter);
    QFETCH(QString, frage);
    Rennen(durchgaenge, codes);
    QCOMPARE(LetzterKompletterLauf(DM1->cxnBewerb(), 3, 2, durchgaenge, int(codes.size())), letzter);

    // No: from the start list with the red note; Yes: to the eliminations.
    m_answers->messageAnswers = {UserDialogs::No};
    // Without a question the scripted answer is not needed and the choice comes straight from the
    // ranking.
    const TUrkundenWahl w = LoadUrkundenWahl(UrkundenKontextAus(CurrentBefehlsKontext()));
    QVERIFY(w.ready);
    QCOMPARE(w.letzterKompletterLauf, letzter);
    QCOMPARE(m_answers->texts(), frage.isEmpty() ? QStringList() : QStringList{frage});
    // Having been asked and answered No is what leads to the start list; a complete race never
    // does.
    QCOMPARE(w.vonStartliste, !frage.isEmpty());
    if (!frage.isEmpty()) {
        QCOMPARE(m_answers->messages.last().icon, UserDialogs::Icon::Question);
        m_answers->messageAnswers = {UserDialogs::Yes};
        // Yes sends the user to the eliminations: the choice is not ready, and Retry tells the
        // caller that the command may be started again afterwards.
        const TUrkundenWahl retry = LoadUrkundenWahl(UrkundenKontextAus(CurrentBefehlsKontext()));
        QVERIFY(!retry.ready);
        QCOMPARE(retry.result, TModalResult::Retry);
        TUrkunden dlg(UrkundenKontextAus(CurrentBefehlsKontext()));
        QVERIFY(dlg.Ready());
        QVERIFY(!dlg.lblVonStartliste->isHidden());
        // The start list prints a certificate for everyone, so there is no count to ask for.
        // isHidden() is used because the dialog is never shown, which would make isVisible() false
        // for each field.
        QVERIFY(dlg.edtAnzahl->isHidden());
    }
}

void TestUrkunden::noParticipants()
{
    TUrkundenAuswahl a;
    // Result No comes back without a dialog being opened; the user sees only the message.
    QCOMPARE(RunUrkundenDialog(UrkundenKontextAus(CurrentBefehlsKontext()), a, nullptr), TModalResult::No);
    QCOMPARE(m_answers->texts(),
             QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});
    QCOMPARE(m_answers->messages.first().icon, UserDialogs::Icon::Information);

    // Participants but no run at all: the groupings still come, for the start list.
    Rennen(1, {{-2}, {-2}});
    m_answers->messageAnswers = {UserDialogs::No};
    const TUrkundenWahl w = LoadUrkundenWahl(UrkundenKontextAus(CurrentBefehlsKontext()));
    QVERIFY(w.ready);
    QVERIFY(w.vonStartliste);
    // Even without a single stored run the list of groupings is filled, so the dialog can still be
    // used for the start list.
    QVERIFY(IsGruppierungIn(w.gruppierungen, Keine));
}

void TestUrkunden::groupings()
{
    m_bewerb->mannschaftswertung = true;
    m_bewerb->WriteData(CurrentBefehlsKontext());
    Rennen(1, {{0}, {0}});
    TUrkundenKontext k = UrkundenKontextAus(CurrentBefehlsKontext());
    const TUrkundenWahl w = LoadUrkundenWahl(k);
    // The result list's groupings without the club; the sort list keeps it.
    const auto sortiertNach = [&w](TGruppierung g) {
        // The sort list holds optionals, with the empty one standing for "as the grouping". The
        // value has to be wrapped for the search, or it could not be told apart from that entry.
        return std::find(w.sortierungen.begin(), w.sortierungen.end(), std::optional(g)) != w.sortierungen.end();
    };
    QVERIFY(!IsGruppierungIn(w.gruppierungen, TGruppierung::Verein));
    QVERIFY(sortiertNach(TGruppierung::Verein));
    QCOMPARE(w.sortierungen.front(), std::optional<TGruppierung>()); // "wie Gruppierung"
    QCOMPARE(w.sortierung, std::optional<TGruppierung>());
    // Starts at 1: the first grouping is left out of the check, and each one after it must be
    // offered for sorting too.
    for (size_t i = 1; i < w.gruppierungen.size(); ++i)
        QVERIFY(sortiertNach(w.gruppierungen[i]));

    QVERIFY(UrkundenWeiterMoeglich(Keine));
    QVERIFY(!UrkundenWeiterMoeglich(TGruppierung::Mannschaftsgruppe));
    TUrkunden dlg(k);
    QVERIFY(dlg.btnSave->isEnabled());
    // The team grouping is added by hand so that the dialog can be put into a state its rules
    // forbid. The item's data is the enum value as int, by which the dialog knows the choice.
    dlg.cbbGruppierung->addItem(GruppierungText(TGruppierung::Mannschaftsgruppe), int(TGruppierung::Mannschaftsgruppe));
    dlg.cbbGruppierung->setCurrentIndex(dlg.cbbGruppierung->count() - 1);
    QVERIFY(!dlg.btnSave->isEnabled());
    // Called directly, past the disabled button: the dialog has to refuse by itself, and its
    // result stays Cancel.
    dlg.Weiter();
    QCOMPARE(dlg.Result(), TModalResult::Cancel);
    dlg.cbbGruppierung->setCurrentIndex(0);
    QVERIFY(dlg.btnSave->isEnabled());
}

void TestUrkunden::fieldRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("wert");
    QTest::addColumn<QString>("gezeigt");
    // Comma and point are both accepted as the separator, while the text shown back always has a
    // comma and two decimals.
    QTest::newRow("comma") << "1,5" << true << 1.5 << "1,50";
    QTest::newRow("point") << "2.25" << true << 2.25 << "2,25";
    QTest::newRow("hundredths rounded") << "0.127" << true << 0.13 << "0,13";
    // 0.125 is exact in binary, so it is a true half between 0.12 and 0.13 and goes to the even
    // digit. 0.127 above is no half and is simply rounded up.
    QTest::newRow("half to even") << "0.125" << true << 0.12 << "0,12";
    // Refused texts give no value at all. The wert and gezeigt of these rows are placeholders that
    // the test does not read.
    QTest::newRow("empty") << "" << false << 0.0 << "";
    QTest::newRow("two separators") << "1.2.3" << false << 0.0 << "";
}

void TestUrkunden::fieldRules()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, wert);
    QFETCH(QString, gezeigt);
    const std::optional<double> v = UrkundenVersatzAus(text);
    QCOMPARE(v.has_value(), ok);
    if (ok) {
        QCOMPARE(*v, wert);
        QCOMPARE(UrkundenVersatzText(*v), gezeigt);
    }
    QCOMPARE(UrkundenAnzahlAus(QStringLiteral("12")), std::optional<int>(12));
    // An empty count is refused and not read as 0.
    QCOMPARE(UrkundenAnzahlAus(QString()), std::optional<int>());
}

void TestUrkunden::exportFileName_data()
{
    QTest::addColumn<QString>("bezeichnung");
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("erwartet");
    // The slash is dropped without a blank in its place, which turns "Damen/Herren" into
    // "DamenHerren".
    QTest::newRow("slash dropped") << "RTL Damen/Herren"
                                   << "/x/Cup.db"
                                   << "RTL DamenHerren.txt";
    QTest::newRow("no name: the file's without extension") << ""
                                                           << "/x/Cup.db"
                                                           << "Cup.txt";
    // The two lines read as the certificate prints them, not glued together.
    QTest::newRow("two-line title") << "Vereinsmeisterschaft 2026\r\nRiesentorlauf der Schüler und Jugend"
                                    << "/x/Cup.db"
                                    << "Vereinsmeisterschaft 2026 Riesentorlauf der Schüler und Jugend.txt";
    QTest::newRow("two names") << "Riesenslalom Herren\r\nFIS Cup"
                               << "/x/Cup.db"
                               << "Riesenslalom Herren FIS Cup.txt";
}

void TestUrkunden::exportFileName()
{
    QFETCH(QString, bezeichnung);
    QFETCH(QString, datei);
    QFETCH(QString, erwartet);
    QCOMPARE(UrkundenExportDateiname(bezeichnung, datei), erwartet);
}

// ---------------------------------------------------------------------------------------------

void TestUrkunden::printedWithTieOnLastCountedRank()
{
    Rennen(1, {{0}, {0}, {0}, {0}, {3}});
    TUrkundenAuswahl a;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    a.anzahl = 2;                // ranks 1, 2, 2: the tie on rank 2 gets both certificates
    a.yOffset = 2;
    const PageStream pages = Preview(a);
    // The times are 51, 52, 52 and 54 s. A count of 2 means ranks up to 2 and not two pages, so
    // three are printed; the fourth runner and the one with code 3 get none.
    QCOMPARE(pages.pageCount(), 3);
    QStringList namen, raenge;
    for (const Page &p : pages.pages) {
        QCOMPARE(p.textsOf(QStringLiteral("dtName")).size(), 1);
        namen += p.textsOf(QStringLiteral("dtName"));
        raenge += p.textsOf(QStringLiteral("dtRang"));
    }
    // The tied pair in the engine's order.
    QCOMPARE(namen.first(), QStringLiteral("Max FAHRER1"));
    namen.sort();
    QCOMPARE(namen, (QStringList{"Max FAHRER1", "Max FAHRER2", "Max FAHRER3"}));
    QCOMPARE(raenge, (QStringList{"1", "2", "2"}));
    const Page &first = pages.pages.first();
    QCOMPARE(first.textsOf(QStringLiteral("dtUnterzeichnet")), QStringList{QStringLiteral("H. Obmann")});
    QCOMPARE(first.textsOf(QStringLiteral("dtFunktion")), QStringList{QStringLiteral("Obmann")});
    // The item may come as several pieces of text; joined they show that the line break in the
    // title was printed as one blank.
    QCOMPARE(first.textsOf(QStringLiteral("dmBezeichnung")).join(QString()),
             QStringLiteral("Vereinsmeisterschaft RTL"));

    // The region moves by the offsets, centimetres to inches.
    auto nameRect = [](const PageStream &s) {
        // Gives an empty rectangle if the first page has no such item, which the isNull check
        // below catches for the unshifted print.
        for (const PageItem &i : s.pages.first().items)
            if (i.name == QLatin1String("dtName"))
                return i.rect;
        return QRectF();
    };
    TUrkundenAuswahl versetzt = a;
    // Against the first print this adds 1.27 cm across and 4.54 - 2 = 2.54 cm down.
    versetzt.xOffset = 1.27;
    versetzt.yOffset = 4.54;
    const QRectF r0 = nameRect(pages), r1 = nameRect(Preview(versetzt));
    QVERIFY(!r0.isNull());
    // 2.54 cm more is one inch down, 1.27 cm half an inch across.
    const double inch = r1.top() - r0.top();
    QVERIFY(inch > 0);
    // Compares the two shifts with each other, so the test needs no knowledge of the unit the
    // rectangles use. Half the vertical shift times 1000 is 500, and the rounding absorbs small
    // errors of the conversion.
    QCOMPARE(qRound((r1.left() - r0.left()) / inch * 1000), 500);
}

void TestUrkunden::printedFromStartList()
{
    // Two of the three have no row, so a ranking could not be complete; the start list must print
    // them all the same.
    Rennen(1, {{0}, {-2}, {-2}});
    TUrkundenAuswahl a;
    a.vonStartliste = true;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    a.anzahl = 1;                // the start list gives everyone a certificate
    const PageStream pages = Preview(a);
    QCOMPARE(pages.pageCount(), 3);
    // A start list knows no result, so the rank stays blank on every page.
    for (const Page &p : pages.pages)
        QVERIFY(p.textsOf(QStringLiteral("dtRang")).join(QString()).trimmed().isEmpty());
}

void TestUrkunden::pdfReadBack()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Rennen(1, {{0}, {0}, {0}});
    const QString pdf = m_prog->file(QStringLiteral("Urkunden.pdf"));
    ReportSystem &system = ReportSystem1();
    // The hook is removed first because this print has to go through the real file output.
    system.OverridePreview = nullptr;
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = pdf;
    TUrkundenAuswahl a;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    a.anzahl = 2;
    QVERIFY(PrintUrkunden(CurrentBefehlsKontext(), a, EngineBuilder(m_dialoge)));
    // The report system is shared, so the destination is set back from the file for the tests that
    // follow.
    system.output.destination = Destination::Preview;
    // With the variable set, the PDF is copied there to be looked at, since its folder goes with
    // the test. QFile::copy does not overwrite, so an older copy at that path stays.
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORVANA_KEEP_PDF"));
    const QString text = PdfText(pdf);
    // pdftotext ends a page with a form feed. Three pages give three feeds at the end of the text;
    // if the last one is missing, 2 + 1 gives the same number.
    QCOMPARE(text.count(QChar(u'\f')) + (text.endsWith(u'\f') ? 0 : 1), 3); // ranks 1, 2, 2
    for (const QString &t : {QStringLiteral("Vereinsmeisterschaft RTL"), QStringLiteral("Max FAHRER1"),
                             QStringLiteral("Max FAHRER3"), QStringLiteral("H. Obmann")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in PDF text:\n") + text));
}

void TestUrkunden::exportFile()
{
    Rennen(1, {{0}, {0}, {0}, {0}});
    TUrkundenAuswahl a;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    a.anzahl = 2;
    a.exportDatei = m_prog->file(QStringLiteral("urk.txt"));
    QVERIFY(PrintUrkunden(CurrentBefehlsKontext(), a, EngineBuilder(m_dialoge)));
    QFile f(a.exportDatei);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The same three as in print: the tie on rank 2 included, rank 4 not.
    QList<QByteArray> zeilen = f.readAll().split('\n');
    // The file ends its lines with CR LF and is split at LF, so each line keeps its CR, which the
    // expected texts include.
    QCOMPARE(zeilen.takeFirst(),
             QByteArray("code\tnachname\tvorname\tgeschlecht\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r"));
    // The empty piece behind the last CR LF. It has to be taken off before the sort below, which
    // would otherwise move it to the front.
    QCOMPARE(zeilen.takeLast(), QByteArray());
    // 51,00 is the base time 50 s plus the run number 1. The class is empty and leaves two tabs in
    // a row.
    QCOMPARE(zeilen.first(), QByteArray("7001\tFAHRER1\tMax\tM\t2001\t\tSC Alp\tAUT\t1\t51,00\r"));
    std::sort(zeilen.begin(), zeilen.end()); // the tied pair in the engine's order
    QCOMPARE(zeilen,
             (QList<QByteArray>{"7001\tFAHRER1\tMax\tM\t2001\t\tSC Alp\tAUT\t1\t51,00\r",
                                "7002\tFAHRER2\tMax\tM\t2001\t\tSC Alp\tAUT\t2\t52,00\r",
                                "7003\tFAHRER3\tMax\tM\t2001\t\tSC Alp\tAUT\t2\t52,00\r"}));

    // From the start list: the start list's file.
    a.vonStartliste = true;
    QVERIFY(PrintUrkunden(CurrentBefehlsKontext(), a, EngineBuilder(m_dialoge)));
    // Closed and opened again so that reading begins at the start of the newly written file.
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    zeilen = f.readAll().split('\n');
    // The start list's heading says kategorie where the ranking's says geschlecht, which tells the
    // two files apart.
    QCOMPARE(zeilen.first(),
             QByteArray("code\tnachname\tvorname\tkategorie\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r"));
    // Heading, all four participants and the empty piece at the end: the count of 2 does not limit
    // the start list.
    QCOMPARE(zeilen.size(), 6);
}

void TestUrkunden::exportFileNotWritable()
{
    Rennen(1, {{0}, {0}});
    TUrkundenAuswahl a;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    // The folder "fehlt" does not exist, so the file cannot be created whatever rights the user
    // has.
    a.exportDatei = m_prog->file(QStringLiteral("fehlt/urk.txt"));
    QVERIFY(!PrintUrkunden(CurrentBefehlsKontext(), a, EngineBuilder(m_dialoge)));
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages.first().text.startsWith(QStringLiteral("Fehler beim Schreiben der Datei: ")));
    QCOMPARE(m_answers->messages.first().icon, UserDialogs::Icon::Error);
}

// The mail-merge file the last run left stays whole when the new one does not fit, and the
// message says why.
void TestUrkunden::exportOnFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("vonStartliste");
    QTest::newRow("from the ranking") << false;
    QTest::newRow("from the start list") << true;
}
void TestUrkunden::exportOnFullDiskKeepsTheOldFile()
{
    QFETCH(bool, vonStartliste);
    Rennen(1, {{0}, {0}, {0}});
    TUrkundenAuswahl a;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    a.vonStartliste = vonStartliste;
    const QByteArray old = "code\tnachname\r\n7001\tDIE LETZTE GUTE\r\n";
    const QString name = QStringLiteral("urk.txt");
    // The first function puts the old file in place while there is still room, the second exports
    // over it on the full disk. What the second finds out comes back as four lines of text.
    const TFullDiskRun run = RunOnFullDisk(
        [&](const QString &dir) { WriteFile(QDir(dir).filePath(name), old); },
        [&](const QString &dir) {
            a.exportDatei = QDir(dir).filePath(name);
            const bool ok = PrintUrkunden(CurrentBefehlsKontext(), a, EngineBuilder(m_dialoge));
            QStringList files = QDir(dir).entryList(QDir::Files);
            // "filler" is the file that takes up the space. What remains must be urk.txt alone, so
            // a partly written file left beside it would show in the last line.
            files.removeOne(QStringLiteral("filler"));
            return QStringList{ok ? QStringLiteral("written") : QStringLiteral("refused"),
                               m_answers->texts().join(QLatin1Char('|')).simplified(),
                               QString::fromLatin1(ReadFile(a.exportDatei).toBase64()), files.join(QLatin1Char(','))};
        });
    if (!run.ran)
        QSKIP(qPrintable(QStringLiteral("no full disk here: ") + run.skipReason));
    // The lines are the outcome, the messages, the old file's content and the list of files. The
    // content is in Base64 because its tabs and line ends would not survive as a single line.
    QCOMPARE(run.lines.size(), 4);
    QCOMPARE(run.lines[0], QStringLiteral("refused"));
    QVERIFY2(run.lines[1].startsWith(QStringLiteral("Fehler beim Schreiben der Datei: ")), qPrintable(run.lines[1]));
    QVERIFY2(run.lines[1].contains(QStringLiteral("kann nicht geschrieben werden: Der Datenträger ist voll")),
             qPrintable(run.lines[1]));
    QVERIFY2(!run.lines[1].contains(QStringLiteral("Unknown error")), qPrintable(run.lines[1]));
    QCOMPARE(QByteArray::fromBase64(run.lines[2].toLatin1()), old);
    QCOMPARE(run.lines[3], name);
}

void TestUrkunden::commandThroughDialog()
{
    // The export button of the real dialog: proposed name, the settings and items 55/56 stored.
    // Count and offsets go into the settings and file the dialog was given, not the program's.
    Rennen(1, {{0}, {0}, {0}});
    const QString ziel = m_prog->file(QStringLiteral("DATA/urkunden.txt"));
    m_answers->fileAnswers = {ziel};
    // A copy of the global settings, so a value that lands in the wrong object can be seen: the
    // copy has to change and the global one must not.
    TSettings eigene = Settings;
    TBefehlsKontext c = CurrentBefehlsKontext();
    // The copy is entered in the command's context and in the dialog's, so neither way leads back
    // to the global settings.
    c.settings = &eigene;
    TUrkundenKontext k = UrkundenKontextAus(c);
    k.settings = &eigene;
    k.iniFile = m_prog->file(QStringLiteral("eigene.ini"));
    TUrkunden dlg(k);
    QVERIFY(dlg.Ready());
    QVERIFY(!dlg.edtAnzahl->isHidden());
    QCOMPARE(dlg.edtVert->text(), QStringLiteral("2,00"));
    dlg.edtAnzahl->setText(QStringLiteral("1"));
    dlg.edtHoriz->setText(QStringLiteral("0.5"));
    // The blanks around the name are meant to be removed; the check further down expects "M. Neu".
    dlg.edtUnterzeichnet->setText(QStringLiteral("  M. Neu "));
    dlg.Exportieren();
    QCOMPARE(dlg.Result(), TModalResult::Yes);
    QCOMPARE(m_answers->fileRequests.first().fileName, QStringLiteral("Vereinsmeisterschaft RTL.txt"));
    QCOMPARE(m_answers->fileRequests.first().caption, QStringLiteral("Exportieren als"));
    QCOMPARE(dlg.Auswahl().exportDatei, ziel);
    // Compared in memory first and then by reading the file back, because the dialog has to bring
    // both up to date.
    QCOMPARE(eigene.CertificateCount, 1);
    QCOMPARE(eigene.CertificateXOffset, 0.5);
    const TSettings gespeichert = ReadSettings(IniFile(k.iniFile));
    QCOMPARE(gespeichert.CertificateCount, 1);
    QCOMPARE(gespeichert.CertificateXOffset, 0.5);
    QCOMPARE(Settings.CertificateCount, 10);
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(55), QStringLiteral("M. Neu"));
    QVERIFY(PrintUrkunden(CurrentBefehlsKontext(), dlg.Auswahl(), EngineBuilder(m_dialoge)));
    QFile f(ziel);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // With a count of 1 only the winner is exported; the tie of 2 and 3 lies on rank 2 and does
    // not widen the list.
    QCOMPARE(f.readAll().count('\n'), 2); // header and the winner

    // A refused count keeps the dialog open and shows the previous one.
    TUrkunden dlg2(UrkundenKontextAus(c));
    dlg2.edtAnzahl->setText(QString());
    dlg2.Weiter();
    QCOMPARE(dlg2.Result(), TModalResult::Cancel);
    // The previous count is the 1 that the first dialog stored in the same settings, not the 10 of
    // init.
    QCOMPARE(dlg2.edtAnzahl->text(), QStringLiteral("1"));
}

// A save that fails keeps the dialog open, the competition and the settings in memory as their
// files hold them (the next certificate run prints the stored signer), and no exception leaves
// the key handler. Once the file takes the change it is taken.
void TestUrkunden::failedSaveKeepsDialogAndCompetition_data()
{
    QTest::addColumn<bool>("settingsFail"); // else the competition file refuses
    QTest::newRow("competition file") << false;
    QTest::newRow("settings file") << true;
}
void TestUrkunden::failedSaveKeepsDialogAndCompetition()
{
    QFETCH(bool, settingsFail);
    Rennen(1, {{0}, {0}, {0}});
    TSettings eigene = Settings;
    TBefehlsKontext c = CurrentBefehlsKontext();
    c.settings = &eigene;
    TUrkundenKontext k = UrkundenKontextAus(c);
    k.settings = &eigene;
    k.iniFile = m_prog->file(QStringLiteral("eigene.ini"));
    // A folder at the path of the settings file makes writing it impossible. In the other case a
    // trigger aborts every delete on tblListenkopf, so the save of the competition fails inside
    // the database with a message like that of a full disk.
    if (settingsFail)
        QVERIFY(QDir().mkpath(k.iniFile));
    else
        DbExec(DM1->cxnBewerb(),
               QStringLiteral("CREATE TRIGGER voll BEFORE DELETE ON tblListenkopf BEGIN SELECT RAISE(ABORT, 'database "
                              "or disk is full'); END"));
    TUrkunden dlg(k);
    dlg.show();
    dlg.edtAnzahl->setText(QStringLiteral("1"));
    dlg.edtUnterzeichnet->setText(QStringLiteral("M. Neu"));
    QTest::keyClick(&dlg, Qt::Key_F2);
    // The failure is reported once and the dialog stays, with the entries still in its fields for
    // a second try.
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.Result() != TModalResult::Yes);
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Error);
    QVERIFY2(m_answers->messages[0].text.contains(settingsFail ? QStringLiteral("eigene.ini")
                                                               : QStringLiteral("DB-Fehler [TBewerb.WriteData]")),
             qPrintable(m_answers->messages[0].text));
    // Holds for both failures. In the competition case the count below is already 1, so the
    // settings are saved first; if they fail, the new signer does not reach the competition
    // either.
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(55), QStringLiteral("H. Obmann"));
    // The settings file is a file of its own: what it took stays taken.
    QCOMPARE(eigene.CertificateCount, settingsFail ? 10 : 1);

    // Removes the obstacle again, so that the second F2 further down can succeed.
    if (settingsFail)
        QVERIFY(QDir().rmdir(k.iniFile));
    else
        DbExec(DM1->cxnBewerb(), QStringLiteral("DROP TRIGGER voll"));
    // The next certificate run prints the signer the file holds.
    TUrkundenAuswahl a;
    a.gruppierung = Keine;
    a.sortierung = std::nullopt; // "wie Gruppierung"
    a.anzahl = 1;
    const PageStream pages = Preview(a);
    QVERIFY(!pages.pages.isEmpty());
    QCOMPARE(pages.pages.first().textsOf(QStringLiteral("dtUnterzeichnet")), QStringList{QStringLiteral("H. Obmann")});
    // The same dialog with the same entries: no retyping is needed, and both the signer and the
    // count are now stored.
    QTest::keyClick(&dlg, Qt::Key_F2);
    QCOMPARE(dlg.Result(), TModalResult::Yes);
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(55), QStringLiteral("M. Neu"));
    QCOMPARE(eigene.CertificateCount, 1);
    // Still the one message of the first attempt, so the second went through without an error.
    QCOMPARE(m_answers->messages.size(), 1);
}

QTEST_MAIN(TestUrkunden)
#include "tst_urkunden.moc"
