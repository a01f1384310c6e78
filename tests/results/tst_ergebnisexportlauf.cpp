// A timed two-run giant slalom taken through every export command with the program's own
// ranking run and text writers (only the penalty dialog is scripted): the FIS XML read back, the
// masters and association archives opened, an association race's result files packed.
#include "RanglisteFixture.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/ZipArchive.h"
#include "results/export/ErgebnisExport.h"
#include "results/export/ErgebnisExportCommand.h"
#include "results/ranking/ErgebnisText.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Indexes the competition's disciplines and the per-discipline settings, and is stored in the
// disziplin column of tblZeit.
constexpr int GS = 2;

// The status line after a file was written.
QString Written(const QString &file)
{
    // Built the same way as the expected message needs it: absolute, and with the separators of
    // the platform, so the comparison holds on each system.
    return QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

// Copies the global settings when it is made and puts them back when it is destroyed, so the
// values one test sets do not reach the next.
struct TSettingsGuard {
    TSettings saved = Settings;
    ~TSettingsGuard() { Settings = saved; }
};

// An archive that does not open gives an empty list, which fails against any expected member.
QStringList MemberNames(const QString &zipFile)
{
    Zip::TZipReader reader;
    QStringList names;
    if (reader.Open(zipFile)) {
        for (const Zip::TZipEntry &e : reader.Entries())
            names << e.name;
    }
    return names;
}

QByteArray Member(const QString &zipFile, const QString &name)
{
    Zip::TZipReader reader;
    QByteArray data;
    if (!reader.Open(zipFile) || !reader.Read(name, data))
        return QByteArray("<missing>");
    return data;
}

// "path=text" of every text element, in document order.
QStringList Texts(const QByteArray &doc, QString *error)
{
    QXmlStreamReader reader(doc);
    QStringList path, out;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            if (reader.attributes().hasAttribute(QStringLiteral("Status")))
                out << path.join(u'/') + QStringLiteral("@Status=")
                        + reader.attributes().value(QStringLiteral("Status")).toString();
        } else if (reader.isEndElement()) {
            // The stack cannot run empty here, because the reader reports an end tag without its
            // start as an error and not as an element.
            path.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            out << path.join(u'/') + u'=' + reader.text().toString();
        }
    }
    *error = reader.hasError() ? reader.errorString() : QString();
    return out;
}

// Picks entries by the end of their path: "AL_ranked/Bib" finds the start numbers of the ranked
// and leaves out those under AL_notranked. Only the first equals sign divides path from text, so a
// text may contain one itself.
QStringList Values(const QStringList &texts, const QString &suffix)
{
    QStringList out;
    for (const QString &t : texts) {
        if (t.section(u'=', 0, 0).endsWith(suffix))
            out << t.section(u'=', 1);
    }
    return out;
}

// The export command's context on discipline `d` of the open competition.
TBefehlsKontext ExportKontext(int d)
{
    TBefehlsKontext c = CurrentBefehlsKontext();
    c.disziplin = d;
    return c;
}

} // namespace

// Here the export works on real rows: MakeRace() writes six starters with their times, and
// Dienste() lets the program's services compute the ranking from them. The expected times and
// orders in the tests all follow from the two arrays in MakeRace().
class TestErgebnisExportLauf : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fisGiantSlalomThroughEveryCommand();
    void associationRaceResultFiles();
    void tenMinuteRaceMakesItsZip();
    void openSecondRunAsksThroughTheRealChecks();
    void menuCommandOnTheOpenCompetition();

private:
    void MakeRace(int typ, const QString &nummer);
    TErgebnisExportDienste Dienste();

    std::unique_ptr<TSettingsGuard> m_settings;
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    TScriptDialoge m_dialoge;
};

// The guard comes first, so that it holds the settings as they were before this test changes them.
void TestErgebnisExportLauf::init()
{
    m_settings = std::make_unique<TSettingsGuard>();
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    m_dialoge = TScriptDialoge();
    // The F-value of 1010 is looked for again in the FIS XML. Both sets of values are filled, so
    // the ranking finds them whichever one the competition type uses.
    Settings.FWertFIS[GS] = 1010;
    Settings.MaxPunkteFIS[GS] = 370;
    Settings.FWertRKB[GS] = 1010;
    Settings.MaxPunkteRKB[GS] = 370;
}

// Releases in the reverse order of init(): globals, the objects behind them, the folder with their
// files, and the settings last.
void TestErgebnisExportLauf::cleanup()
{
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
    m_settings.reset();
}

// Builds a finished two-run race of the given type in the data folder and makes it the open
// competition. The globals Bewerb, DM1 and CurrentDiscipline are all set, because the menu command
// is given nothing but the kind of export.
void TestErgebnisExportLauf::MakeRace(int typ, const QString &nummer)
{
    const QString folder = QDir(Settings.DataDir).filePath(BewerbsartOrdner(typ));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/GS.db");
    CreateBwbTemplate(file, typ);
    const QString stammdat = m_prog->file(QStringLiteral("STAMMDAT.db"));
    QVERIFY(CreateStammdatIfMissing(stammdat));
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_dm->OpenStammdat(stammdat);
    m_dm->OpenBewerb(file);
    // The list version comes back in the FIS XML as Usedfislist 15, the first two digits of 1527.
    DbExec(m_dm->cxnStammdat(), QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ=0"),
           {QStringLiteral("FIS-Liste 1527")});

    m_bewerb = std::make_unique<TBewerb>(false, quint8(typ));
    TBewerb &b = *m_bewerb;
    b.datei = file;
    b.bname = QStringLiteral("GS");
    b.neu = false;
    b.ort = QStringLiteral("Musterdorf");
    b.saison = 2027;
    b.punktewertung = true;
    b.code_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.verein_aktiv = true;
    TDisziplin &d = b.disziplin[GS];
    d.aktiv = true;
    d.durchgaenge = 2;
    d.bewerbsnummer = nummer;
    d.bewerbsbezeichnung = QStringLiteral("Riesentorlauf Damen");
    d.datum_rangliste = DateToDateTime(QDate(2027, 1, 9));
    // The header items are set by number and return in the FIS XML in another form: "K.Technik" as
    // the surname TECHNIK, and the start times 10:00 and 13:00 as 10.00 and 13.00.
    d.SetListenkopfItem(3, QStringLiteral("K.Technik"));
    d.SetListenkopfItem(4, QStringLiteral("SUI"));
    d.SetListenkopfItem(31, QStringLiteral("10:00"));
    d.SetListenkopfItem(42, QStringLiteral("13:00"));
    b.WriteData(CurrentBefehlsKontext());
    Bewerb = m_bewerb.get();
    CurrentDiscipline = GS;

    const QSqlDatabase db = m_dm->cxnBewerb();
    // Without a transaction SQLite would commit each insert on its own, which is slow.
    TDbTransaction tx(db);
    // Start number = id; 1 to 4 finish both runs, ranked 1, 3, 4, 2; 5 out in run 1, 6 in run 2.
    const double lauf1[] = {61.20, 63.05, 60.88, 62.40, 0, 64.00};
    // The totals give the order: 119.30 s for starter 1, 122.95 for 2, 119.58 for 3 and 121.35 for
    // 4. The zeros only keep the index in step with the start number; they are never written as
    // times.
    const double lauf2[] = {58.10, 59.90, 58.70, 58.95, 0, 0};
    for (int i = 1; i <= 6; ++i) {
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, verein, nation, "
                              "gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, 'W', ?, 'SC', 'AUT', 1, ?, ?)"),
               {i, QStringLiteral("5450%1").arg(i), QStringLiteral("Fahrerin%1").arg(i), QStringLiteral("Eva"),
                1995 + i, i, 10.0 * i});
        // Starter 5 gets code 2 in the first run and is expected in the XML as DNF; starter 6 gets
        // code 3 in the second and is expected as DSQ. In both cases the time is stored as NULL.
        const int code1 = i == 5 ? 2 : 0;
        DbExec(db,
               QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (?, ?, 1, ?, ?)"),
               {i, GS, code1, code1 ? QVariant() : QVariant(Sek(lauf1[i - 1]))});
        // Someone out in the first run has no row for the second, so tblZeit holds 6 and 5 rows,
        // 11 in all.
        if (i == 5)
            continue;
        const int code2 = i == 6 ? 3 : 0;
        DbExec(db,
               QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (?, ?, 2, ?, ?)"),
               {i, GS, code2, code2 ? QVariant() : QVariant(Sek(lauf2[i - 1]))});
    }
    tx.Commit();
}

// MakeRace() has to run first, since the competition and DM1 are read right here. The ranking is
// replaced by the same computation with m_dialoge answering in place of the user.
TErgebnisExportDienste TestErgebnisExportLauf::Dienste()
{
    // The program's own services, the penalty dialog scripted.
    TErgebnisExportDienste d = ProgramExportDienste({m_bewerb.get(), DM1, GS, &Settings});
    d.rangliste = [this](const TRanglisteOptions &p) {
        return BuildRangliste({m_bewerb.get(), DM1, GS, &Settings}, p, m_dialoge);
    };
    // Fails the test if the export turns to the eliminations; the one test that expects this puts
    // its own counter here.
    d.ausscheidung = [] { QFAIL("no elimination expected"); };
    return d;
}

// Three exports of one race, none of which changes it. The status texts pile up, so the second and
// third export are looked up at index 1 and 2.
void TestErgebnisExportLauf::fisGiantSlalomThroughEveryCommand()
{
    MakeRace(0, QStringLiteral("AUT0123.456"));
    const QString xml = QDir(Settings.DataDir).filePath(QStringLiteral("AUT0123.xml"));
    m_answers->fileAnswers << xml;
    RunErgebnisExport(TErgebnisExportArt::FIS, ExportKontext(GS), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(m_answers->fileRequests.value(0).fileName, xml);
    QCOMPARE(m_answers->statusTexts, QStringList{Written(xml)});

    QString error;
    const QStringList texts = Texts(ReadFile(xml), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(Values(texts, QStringLiteral("Raceheader/Discipline")), QStringList{"GS"});
    // The codex is the number without the nation and the part after the dot: AUT0123.456 gives
    // 0123.
    QCOMPARE(Values(texts, QStringLiteral("Raceheader/Codex")), QStringList{"0123"});
    QCOMPARE(Values(texts, QStringLiteral("TD/Tdlastname")), QStringList{"TECHNIK"});
    QCOMPARE(Values(texts, QStringLiteral("Course/Starttime")), QStringList({"10.00", "13.00"}));
    QCOMPARE(Values(texts, QStringLiteral("AL_raceinfo/Fvalue")), QStringList{"1010"});
    QCOMPARE(Values(texts, QStringLiteral("AL_raceinfo/Usedfislist")), QStringList{"15"});
    // Start numbers in the order of rank, as the totals demand: 1:59.30, 1:59.58, 2:01.35 and
    // 2:02.95.
    QCOMPARE(Values(texts, QStringLiteral("AL_ranked/Bib")), QStringList({"1", "3", "4", "2"}));
    QCOMPARE(Values(texts, QStringLiteral("AL_ranked/Rank")), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(Values(texts, QStringLiteral("AL_result/Timerun1")),
             QStringList({"1:01.20", "1:00.88", "1:02.40", "1:03.05"}));
    QCOMPARE(Values(texts, QStringLiteral("AL_result/Totaltime")),
             QStringList({"1:59.30", "1:59.58", "2:01.35", "2:02.95"}));
    const QStringList punkte = Values(texts, QStringLiteral("AL_result/Racepoints"));
    // Checked before the elements are used, as a shorter list would make the index below invalid.
    QCOMPARE(punkte.size(), 4);
    QCOMPARE(punkte[0], QStringLiteral("0.00"));
    QVERIFY(punkte[1].toDouble() > 0);
    QCOMPARE(Values(texts, QStringLiteral("AL_notranked@Status")), QStringList({"DNF", "DSQ"}));
    QCOMPARE(Values(texts, QStringLiteral("AL_notranked/Run")), QStringList({"1", "2"}));
    QCOMPARE(Values(texts, QStringLiteral("AL_notranked/Bib")), QStringList({"5", "6"}));

    // Masters: the result file with the nation column and the masters XML.
    const QString masters = QDir(Settings.DataDir).filePath(QStringLiteral("AUT0123.zip"));
    m_answers->fileAnswers << masters;
    RunErgebnisExport(TErgebnisExportArt::Masters, ExportKontext(GS), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(m_answers->statusTexts.value(1), Written(masters));
    QCOMPARE(MemberNames(masters), QStringList({"AUT0123.ext", "AUT0123.xml"}));
    const QByteArray ext = Member(masters, QStringLiteral("AUT0123.ext"));
    // The nation column is what sets this result file apart from the association's.
    QVERIFY(ext.contains("AUT"));
    const QStringList mastersTexts = Texts(Member(masters, QStringLiteral("AUT0123.xml")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(Values(mastersTexts, QStringLiteral("MA_ranked/Bib")), QStringList({"1", "3", "4", "2"}));

    // The association takes the competition file of a FIS race.
    const QString verband = m_prog->file(QStringLiteral("verband.zip"));
    m_answers->fileAnswers << verband;
    RunErgebnisExport(TErgebnisExportArt::Verband, ExportKontext(GS), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(m_answers->statusTexts.value(2), Written(verband));
    QCOMPARE(MemberNames(verband), QStringList{"AUT0123.db"});
    const QString copy = m_prog->file(QStringLiteral("copy.db"));
    QVERIFY(WriteFile(copy, Member(verband, QStringLiteral("AUT0123.db"))));
    TScopedDatabase opened(copy);
    QCOMPARE(DbScalar(opened.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Six rows of the first run and five of the second: the copy holds all the times.
    QCOMPARE(DbScalar(opened.db(), QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 11);
}

void TestErgebnisExportLauf::associationRaceResultFiles()
{
    MakeRace(2, QStringLiteral("12345"));
    const QString zip = m_prog->file(QStringLiteral("verband.zip"));
    m_answers->fileAnswers << zip;
    RunErgebnisExport(TErgebnisExportArt::Verband, ExportKontext(GS), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(MemberNames(zip), QStringList({"12345.ext", "12345.rxt", "12345.db"}));
    // The members are what the writers make of the same ranking.
    TRanglisteOptions p = ExportRanglisteOptions(TErgebnisExportArt::Verband, *m_bewerb);
    // The ranking is computed a second time from the same options and the unchanged database.
    // Equal bytes mean that the export passes the writers' output on as it is, with the nation
    // column off and the default time precision.
    const TRanglisteErgebnis r = BuildRangliste({m_bewerb.get(), DM1, GS, &Settings}, p, m_dialoge);
    QCOMPARE(Member(zip, QStringLiteral("12345.ext")), ErgebnisTextBytes(r, GS, false, TZeitGenauigkeit{}));
    QCOMPARE(Member(zip, QStringLiteral("12345.rxt")),
             ListenkopfTextBytes(r, *m_bewerb, GS, m_bewerb->disziplin[GS].datum_rangliste, TZeitGenauigkeit{}));
}

// A slow field: runs of five minutes, totals of ten. The zip is made, the totals with the one
// decimal their seven places hold.
void TestErgebnisExportLauf::tenMinuteRaceMakesItsZip()
{
    MakeRace(2, QStringLiteral("12345"));
    // Adds four minutes to each valid time: 61.20 s becomes 301.20 s, or 5:01.20. Every total
    // grows by the same eight minutes, so the order of rank stays. Rows with a code have no time
    // and are left out.
    DbExec(m_dm->cxnBewerb(), QStringLiteral("UPDATE tblZeit SET netto = netto + ? WHERE ergcode = 0"), {Sek(240)});
    const QString zip = m_prog->file(QStringLiteral("verband.zip"));
    m_answers->fileAnswers << zip;
    RunErgebnisExport(TErgebnisExportArt::Verband, ExportKontext(GS), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    // split() yields one more piece after the final line feed, an empty one, which is counted in
    // the six.
    const QList<QByteArray> lines = Member(zip, QStringLiteral("12345.ext")).split('\n');
    QCOMPARE(lines.size(), 6); // four ranked, the check line, nothing after it
    // First Fahrerin1: 5:01.20 and 4:58.10, 9:59.30; third Fahrerin4: 5:02.40 and 4:58.95, 10:01.35.
    QCOMPARE(lines[0].mid(41, 23), QByteArray("5:01.20 4:58.10 9:59.30"));
    // Line index 2 is the third rank, start number 4 with code 54504.
    QCOMPARE(lines[2].left(6), QByteArray("54504 "));
    // Three times of seven characters and two blanks make the 23 compared. 10:01.35 would need
    // eight, so its last decimal is dropped and the column keeps its width.
    QCOMPARE(lines[2].mid(41, 23), QByteArray("5:02.40 4:58.95 10:01.3"));
}

void TestErgebnisExportLauf::openSecondRunAsksThroughTheRealChecks()
{
    MakeRace(0, QStringLiteral("AUT0123.456"));
    // Starter 2 now has neither a time nor a code in the second run, so the checks can take only
    // run 1 as finished.
    DbExec(m_dm->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit WHERE durchgang=2 AND teilnehmer=2"));
    int ausscheidungen = 0;
    TErgebnisExportDienste d = Dienste();
    // The counter is a local captured by reference, which works because the export calls the
    // service before it returns.
    d.ausscheidung = [&] { ++ausscheidungen; };
    m_answers->messageAnswers << UserDialogs::Yes;
    RunErgebnisExport(TErgebnisExportArt::FIS, ExportKontext(GS), d);
    QCOMPARE(
        m_answers->texts(),
        QStringList{"Funktion nicht möglich: Durchgang 2 wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?"});
    QCOMPARE(ausscheidungen, 1);
    QVERIFY(m_answers->fileRequests.isEmpty());
    QCOMPARE(m_answers->statusTexts, QStringList()); // nothing written, nothing said
}

// The menu's command, as the main window reaches it: the open competition and its discipline.
void TestErgebnisExportLauf::menuCommandOnTheOpenCompetition()
{
    // Another type, nation and number than in the tests above; the name is again the first seven
    // characters, SUI4567.
    MakeRace(1, QStringLiteral("SUI4567.001"));
    const QString zip = m_prog->file(QStringLiteral("verband.zip"));
    m_answers->fileAnswers << zip;
    // No context and no scripted services are passed in. The archive of this type holds just the
    // database, so no ranking and no penalty dialog is needed.
    RunErgebnisExportCommand(TErgebnisExportArt::Verband);
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(m_answers->fileRequests.value(0).fileName, QDir(Settings.DataDir).filePath(QStringLiteral("SUI4567.zip")));
    QCOMPARE(MemberNames(zip), QStringList{"SUI4567.db"});
}

// This source is a test program of its own with its own main, so its helpers may share names with
// those of the other one.
QTEST_MAIN(TestErgebnisExportLauf)
#include "tst_ergebnisexportlauf.moc"
