// The result exports: the archives' members and contents per command and competition type, the
// competition database copied while it is open, names from a competition number that holds path
// parts, a failing member, the unfinished run and the ranking choices of each command.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/ZipArchive.h"
#include "results/export/ErgebnisExport.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Three classified entries whose rank and start number are both i, so a test can tell them apart.
// Entry 1 has runs of 51 s and 52 s, a total of 103 s and 0 race points; entry 3 has 53 s, 54 s
// and 25 points. The list is never empty, which lets Dienste() reach for its first element without
// a check.
TRanglisteErgebnis SmallRanking()
{
    TRanglisteErgebnis r;
    for (int i = 1; i <= 3; ++i) {
        auto e = std::make_unique<TPersonRang>();
        e->rang = i;
        e->startnr = i;
        e->code = QStringLiteral("5400%1").arg(i);
        e->nachname = QStringLiteral("Fahrer%1").arg(i);
        e->vorname = QStringLiteral("Max");
        e->nation = QStringLiteral("AUT");
        e->jahrgang = 1980;
        e->status = TRangStatus::Klassiert();
        // Times are fractions of a day, so seconds are divided by 86400.
        e->lauf[0].netto = (50.0 + i) / 86400;
        e->lauf[1].netto = (51.0 + i) / 86400;
        e->total = e->lauf[0].netto + e->lauf[1].netto;
        e->rpunkte = (i - 1) * 12.5;
        r.liste.push_back(std::move(e));
    }
    r.fWert = 730;
    return r;
}

// Names come in the archive's own order, and the callers compare whole lists, so the order of
// members is tested as well. An archive that does not open yields one entry with the reader's
// error text, which then shows up in the failed comparison.
QStringList MemberNames(const QString &zipFile)
{
    Zip::TZipReader reader;
    if (!reader.Open(zipFile))
        return {QStringLiteral("cannot open: ") + reader.ErrorString()};
    QStringList names;
    for (const Zip::TZipEntry &e : reader.Entries())
        names << e.name;
    return names;
}

// The marker stands for an archive that does not open and for a member that cannot be read; it
// keeps both cases apart from a member that is there but empty.
QByteArray Member(const QString &zipFile, const QString &name)
{
    Zip::TZipReader reader;
    QByteArray data;
    if (!reader.Open(zipFile) || !reader.Read(name, data))
        return QByteArray("<missing>");
    return data;
}

// Paths relative to the folder, subfolders and hidden files included, so that a forgotten work
// file shows wherever it lies. A folder that does not exist gives an empty list.
QStringList FilesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order; without sorting, two listings of the same folder could
    // differ.
    out.sort();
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

// Runs the export with scripted surroundings: MakeCompetition() builds a real competition database
// in a temporary program folder, Dienste() supplies checks, ranking and text writers driven by the
// members below, and m_answers plays the user at dialogs and messages. The tests then read the
// written files back from disk. MakeCompetition() has to come before Dienste() is used, since the
// database service reaches into m_dm.
class TestErgebnisExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void archiveMembers_data();
    void archiveMembers();
    void databaseCopyWhileOpen();
    void numberWithPathParts_data();
    void numberWithPathParts();
    void failedMemberKeepsOldArchive();
    void leftoversOfKilledExportsGo();
    void savingOverAnArchiveLeavesNoOldMember();
    void fisFileAndItsRefusal();
    void fisFileWithoutTdNumber_data();
    void fisFileWithoutTdNumber();
    void unfinishedRunsAndChecks_data();
    void unfinishedRunsAndChecks();
    void noCompetitionNumber_data();
    void noCompetitionNumber();
    void rankingChoices_data();
    void rankingChoices();
    void registrationTablesTheListsRead_data();
    void registrationTablesTheListsRead();

private:
    void MakeCompetition(int typ, const QString &nummer);
    TErgebnisExportDienste Dienste();

    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    // What the scripted checks report: their result and the highest finished run.
    TExportPruefung m_pruefung;
    // The options of each ranking the export asked for; the size tells how often a ranking was
    // built.
    QList<TRanglisteOptions> m_rankings;
    // How often the export handed over to the eliminations.
    int m_ausscheidungen = 0;
    // Makes the result text writer throw, which stands for a member that fails while the archive
    // is being put together.
    bool m_extFails = false;
    // Overrides the F-value of SmallRanking(); 0 stands for none set.
    int m_fWert = 730;
    QString m_nachname1; // replaces the first entry's surname
    // Marks the ranking as cancelled by the user.
    bool m_abgebrochen = false;
};

// Qt Test calls this before each test function and again before each data row, so no row sees
// switches or recorded calls of the one before.
void TestErgebnisExport::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    // The passing case: no objection from the checks and run 2 finished, which matches the two
    // runs MakeCompetition() gives the discipline.
    m_pruefung = {TModalResult::None, 2};
    m_rankings.clear();
    m_ausscheidungen = 0;
    m_extFails = false;
    m_fWert = 730;
    m_nachname1.clear();
    m_abgebrochen = false;
}

// Qt Test runs this after a failed test too. The globals are cleared before the objects they point
// to are destroyed, and the competition and the data module go before the temporary folder that
// holds their database files.
void TestErgebnisExport::cleanup()
{
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
}

// Builds the competition on disk and in memory: a template database of the type, opened through
// DM1, then a TBewerb with discipline 3 active, two runs and the given number, written to that
// database. A test that needs another number or type passes it here, because the object is stored
// before the function returns.
void TestErgebnisExport::MakeCompetition(int typ, const QString &nummer)
{
    const QString folder = m_prog->file(QStringLiteral("DATA/") + BewerbsartOrdner(typ));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Rennen.db");
    CreateBwbTemplate(file, typ);
    m_dm = std::make_unique<TDM1>();
    // The global is set before the database is opened and before WriteData(), so code that goes
    // through DM1 finds the module of this test.
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = std::make_unique<TBewerb>(false, quint8(typ));
    m_bewerb->datei = file;
    m_bewerb->bname = QStringLiteral("Rennen");
    m_bewerb->neu = false;
    // Index 3 is the discipline the tests hand to ExportKontext(), ExportBasisname() and
    // ExportVorschlag(); the three have to agree.
    TDisziplin &d = m_bewerb->disziplin[3];
    d.aktiv = true;
    d.durchgaenge = 2;
    d.bewerbsnummer = nummer;
    m_bewerb->WriteData(CurrentBefehlsKontext());
    const QString stammdat = m_prog->file(QStringLiteral("STAMMDAT.db"));
    QVERIFY(CreateStammdatIfMissing(stammdat));
    m_dm->OpenStammdat(stammdat);
    // One participant, so that a copy of the database can be recognised by its content: the tests
    // look for the single surname Huber.
    DbExec(m_dm->cxnBewerb(),
           QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, slaktiv, startnrsl) "
                          "VALUES (1, 'Huber', 'Anna', 'W', 1, 1)"));
    Bewerb = m_bewerb.get();
}

// The lambdas capture this and read the members when they are called, not when they are made. A
// switch set before the export starts therefore takes effect. The returned services must not
// outlive the test object.
TErgebnisExportDienste TestErgebnisExport::Dienste()
{
    TErgebnisExportDienste d;
    d.pruefen = [this] { return m_pruefung; };
    d.rangliste = [this](const TRanglisteOptions &p) {
        m_rankings << p;
        TRanglisteErgebnis r = SmallRanking();
        r.fWert = m_fWert;
        // Replaces the surname of rank 1 only; the other two entries keep their plain names.
        if (!m_nachname1.isEmpty())
            r.liste[0]->nachname = m_nachname1;
        r.abgebrochen = m_abgebrochen;
        return r;
    };
    d.ergebnisText = [this](const QString &file, const TRanglisteErgebnis &r, bool nation) {
        // Throws before anything is written, so the export has to cope with a member file that
        // does not exist at all.
        if (m_extFails)
            throw EFileError(file + QStringLiteral(": kein Platz"));
        // The marker text shows what the writer was given: three entries without the nation column
        // make "EXT 3", with it "EXT 3 N". QVERIFY leaves the function with a bare return on
        // failure, which compiles here because the lambda returns nothing.
        QVERIFY(WriteFile(file, QByteArray("EXT ") + QByteArray::number(int(r.liste.size())) + (nation ? " N" : "")));
    };
    d.listenkopfText = [](const QString &file, const TRanglisteErgebnis &) { QVERIFY(WriteFile(file, "RXT")); };
    d.ausscheidung = [this] { ++m_ausscheidungen; };
    d.datenbank = [this] { return m_dm->cxnBewerb(); };
    return d;
}

// The members column lists the expected names in archive order, and an empty ext means the archive
// has no result text to compare. Together the rows fix the logo rule: LOGO2.BMP goes along when it
// exists, LOGO3.BMP only if the footer logo is also switched on, and the masters archive takes
// neither.
void TestErgebnisExport::archiveMembers_data()
{
    QTest::addColumn<int>("art");
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("logo2");
    QTest::addColumn<bool>("logo3");
    QTest::addColumn<bool>("fussLogo");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QByteArray>("ext");

    const int verband = int(TErgebnisExportArt::Verband);
    const int masters = int(TErgebnisExportArt::Masters);
    QTest::newRow("association, type 3 without points")
        << verband << 3 << false << false << false << QStringList{"12345.ext", "12345.rxt", "12345.db"}
        << QByteArray("EXT 3");
    QTest::newRow("association, both logos, footer logo on")
        << verband << 2 << true << true << true
        << QStringList{"12345.ext", "12345.rxt", "12345.db", "LOGO2.BMP", "LOGO3.BMP"} << QByteArray("EXT 3");
    QTest::newRow("association, LOGO3 there but the footer logo off")
        << verband << 2 << false << true << false << QStringList{"12345.ext", "12345.rxt", "12345.db"}
        << QByteArray("EXT 3");
    // For this type the association gets no result texts, only the database and the logo. The name
    // is the number's first seven characters: AUT0123.456 becomes AUT0123.
    QTest::newRow("association, FIS competition: the file named by seven characters")
        << verband << 0 << true << false << false << QStringList{"AUT0123.db", "LOGO2.BMP"} << QByteArray();
    QTest::newRow("masters: results with nation and the masters XML")
        << masters << 1 << true << true << true << QStringList{"AUT0123.ext", "AUT0123.xml"} << QByteArray("EXT 3 N");
}

void TestErgebnisExport::archiveMembers()
{
    QFETCH(int, art);
    QFETCH(int, typ);
    QFETCH(bool, logo2);
    QFETCH(bool, logo3);
    QFETCH(bool, fussLogo);
    QFETCH(QStringList, members);
    QFETCH(QByteArray, ext);
    // Types 0 and 1 get a number with a dotted ending, so their rows also test the cut to seven
    // characters; the others use a plain number that is kept whole.
    MakeCompetition(typ, typ <= 1 ? QStringLiteral("AUT0123.456") : QStringLiteral("12345"));
    m_bewerb->SetFussLogo(fussLogo, 20);
    // The logos belong next to the competition database, so they are laid in its folder.
    const QString folder = QFileInfo(m_bewerb->datei).absolutePath();
    if (logo2)
        QVERIFY(WriteFile(folder + QStringLiteral("/LOGO2.BMP"), "BM-two"));
    if (logo3)
        QVERIFY(WriteFile(folder + QStringLiteral("/LOGO3.BMP"), "BM-three"));
    const QString zip = m_prog->file(QStringLiteral("out.zip"));
    // The scripted user picks a path other than the proposed one; the archive has to appear there.
    m_answers->fileAnswers << zip;

    RunErgebnisExport(TErgebnisExportArt(art), ExportKontext(3), Dienste());

    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(m_answers->fileRequests.size(), 1);
    // Cutting the last extension off the first member gives the base name: 12345.ext becomes
    // 12345, and the proposal is 12345.zip in the data folder.
    QCOMPARE(m_answers->fileRequests[0].fileName,
             QDir(Settings.DataDir).filePath(members.first().section(u'.', 0, -2) + QStringLiteral(".zip")));
    QCOMPARE(MemberNames(zip), members);
    // The ranking is costly and may ask the user, so it is built once when a member needs it and
    // not at all when the association gets just the database of a type 0 or 1 competition.
    QCOMPARE(m_rankings.size(), typ <= 1 && art == int(TErgebnisExportArt::Verband) ? 0 : 1);
    if (!ext.isEmpty())
        QCOMPARE(Member(zip, members[0]), ext);
    if (members.contains(QStringLiteral("LOGO2.BMP")))
        QCOMPARE(Member(zip, QStringLiteral("LOGO2.BMP")), QByteArray("BM-two"));
    if (members.contains(QStringLiteral("LOGO3.BMP")))
        QCOMPARE(Member(zip, QStringLiteral("LOGO3.BMP")), QByteArray("BM-three"));
    // value(0) on an empty filter result gives an empty string, so archives without a database
    // skip this block; the XML below is handled the same way.
    const QString db = members.filter(QStringLiteral(".db")).value(0);
    if (!db.isEmpty()) {
        // SQLite opens files, not byte arrays, so the member is written out before it is queried.
        // The integrity check and the surname together show that the packed bytes are a whole
        // database with the competition's data.
        const QString copy = m_prog->file(QStringLiteral("copy.db"));
        QVERIFY(WriteFile(copy, Member(zip, db)));
        TScopedDatabase opened(copy);
        QCOMPARE(DbScalar(opened.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(DumpRows(opened.db(), QStringLiteral("SELECT nachname FROM tblTeilnehmer")), QStringList{"Huber"});
    }
    const QString xml = members.filter(QStringLiteral(".xml")).value(0);
    if (!xml.isEmpty()) {
        const QByteArray doc = Member(zip, xml);
        // The declared encoding and the CRLF after the declaration are compared byte for byte.
        QVERIFY(doc.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"));
        QVERIFY(doc.contains("<Raceheader Sector=\"MA\" Sex=\"M\">"));
        QVERIFY(doc.contains("<MA_ranked Status=\"QLF\">"));
    }
    // No work file stays behind.
    QCOMPARE(FilesBelow(m_prog->file(QStringLiteral("TEMP"))), QStringList());
}

// The copy is a picture of the database at the moment of the call, taken while two connections are
// open, and the source connection must stay usable afterwards.
void TestErgebnisExport::databaseCopyWhileOpen()
{
    MakeCompetition(3, QStringLiteral("12345"));
    const QSqlDatabase db = m_dm->cxnBewerb();
    const QString target = m_prog->file(QStringLiteral("TEMP/copy.db"));
    // The target already exists and is no database, so the copy has to replace it rather than add
    // to it or open it.
    QVERIFY(WriteFile(target, "an old file in the way"));
    // A reader of its own holds the file open as well.
    TScopedDatabase other(m_bewerb->datei);
    // Running a query shows that the second connection really reads the file, and is not merely
    // set up.
    QCOMPARE(DbScalar(other.db(), QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 1);

    KopiereDatenbank(db, target);

    QVERIFY(db.isOpen());
    // Written after the copy was made: the source still accepts changes, and Berger must not turn
    // up in the copy, which is expected to hold Huber alone.
    DbExec(db, QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname) VALUES (2, 'Berger')"));
    TScopedDatabase copy(target);
    QCOMPARE(DbScalar(copy.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(DumpTable(copy.db(), QStringLiteral("tblBewerb")), DumpTable(db, QStringLiteral("tblBewerb")));
    QCOMPARE(DumpRows(copy.db(), QStringLiteral("SELECT nachname FROM tblTeilnehmer ORDER BY id")),
             QStringList{"Huber"});

    // A target that cannot be made leaves nothing.
    const QString bad = m_prog->file(QStringLiteral("no/such/folder/copy.db"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, KopiereDatenbank(db, bad));
    QVERIFY(!QFileInfo::exists(bad));
}

// The basis column is what is left once separators and the drive colon are gone. Dots stay, so
// "../../x" becomes "....x", a plain file name. A number of nothing but dots gives no name at all.
void TestErgebnisExport::numberWithPathParts_data()
{
    QTest::addColumn<int>("art");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("basis");
    const int verband = int(TErgebnisExportArt::Verband);
    QTest::newRow("climbing out") << verband << "../../x"
                                  << "....x";
    QTest::newRow("a folder inside") << verband << "SV/2027"
                                     << "SV2027";
    QTest::newRow("backslash and drive") << verband << "C:\\temp\\r"
                                         << "Ctempr";
    QTest::newRow("dots alone") << verband << ".."
                                << "";
    // The order of the two steps shows here: the first seven characters are "AB/../C", and without
    // the slashes "AB..C" remains. Cleaning first would have given "AB..CDE".
    QTest::newRow("seven characters first, then cleaned") << int(TErgebnisExportArt::Masters) << "AB/../CDEFG"
                                                          << "AB..C";
}

// Checks the two naming functions directly and then sends the association rows through the whole
// export, so that a cleaned name is also seen in the member names and on disk.
void TestErgebnisExport::numberWithPathParts()
{
    QFETCH(int, art);
    QFETCH(QString, nummer);
    QFETCH(QString, basis);
    MakeCompetition(3, nummer);
    QCOMPARE(ExportBasisname(TErgebnisExportArt(art), *m_bewerb, 3), basis);
    const QString vorschlag = ExportVorschlag(TErgebnisExportArt(art), *m_bewerb, 3, Settings.DataDir);
    // With no usable name the proposal is empty, and the command stops with one message before it
    // opens the file dialog.
    if (basis.isEmpty()) {
        QCOMPARE(vorschlag, QString());
        RunErgebnisExport(TErgebnisExportArt(art), ExportKontext(3), Dienste());
        QCOMPARE(m_answers->messages.size(), 1);
        QVERIFY(m_answers->messages[0].text.contains(QStringLiteral("keinen gültigen Dateinamen")));
        QVERIFY(m_answers->fileRequests.isEmpty());
        return;
    }
    // Whatever the number holds, the proposed file lies directly in the data folder and not above
    // or below it.
    QCOMPARE(QFileInfo(vorschlag).absolutePath(), QDir(Settings.DataDir).absolutePath());
    // The masters row is there for the naming rule alone; the member list further down is that of
    // the association.
    if (TErgebnisExportArt(art) != TErgebnisExportArt::Verband)
        return;
    // Taken after MakeCompetition(), so its databases are in both listings. Once the chosen
    // archive is removed from the second one, the two must be equal: the path parts in the number
    // created no file or folder content elsewhere in the program folder, and no work file is left.
    const QStringList before = FilesBelow(m_prog->path());
    const QString zip = m_prog->file(QStringLiteral("out.zip"));
    m_answers->fileAnswers << zip;
    RunErgebnisExport(TErgebnisExportArt(art), ExportKontext(3), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(MemberNames(zip), QStringList({basis + ".ext", basis + ".rxt", basis + ".db"}));
    QStringList after = FilesBelow(m_prog->path());
    after.removeAll(QStringLiteral("out.zip"));
    QCOMPARE(after, before);
}

// The members are made before the target is touched, so an export that breaks off leaves the
// user's earlier file byte for byte as it was. The old content here is no real archive, which does
// not matter because it is only compared.
void TestErgebnisExport::failedMemberKeepsOldArchive()
{
    MakeCompetition(3, QStringLiteral("12345"));
    const QString zip = m_prog->file(QStringLiteral("out.zip"));
    QVERIFY(WriteFile(zip, "the earlier export"));
    m_extFails = true;
    m_answers->fileAnswers << zip;
    RunErgebnisExport(TErgebnisExportArt::Verband, ExportKontext(3), Dienste());
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Error);
    QVERIFY(m_answers->messages[0].text.contains(QLatin1String("kein Platz")));
    QCOMPARE(ReadFile(zip), QByteArray("the earlier export"));
    // The work files are cleared away on the failing path too.
    QCOMPARE(FilesBelow(m_prog->file(QStringLiteral("TEMP"))), QStringList());

    // A folder that cannot take the archive: the error names it and no file is left.
    const QString bad = m_prog->file(QStringLiteral("no/such/out.zip"));
    // Called directly, the writer throws; turning the exception into a message is left to
    // RunErgebnisExport(), as the block above shows.
    QVERIFY_THROWS_EXCEPTION(EFileError, SchreibeArchiv(bad, {{QStringLiteral("a.txt"), "a"}}));
    QVERIFY(!QFileInfo::exists(bad));
}

// The work folders of killed exports go; one whose export still runs (its lock held by a live
// process) stays, and nothing else in TEMP is touched.
void TestErgebnisExport::leftoversOfKilledExportsGo()
{
    const QDir temp(m_prog->file(QStringLiteral("TEMP")));
    // Five names, two of which must go: export-Ab12cd has no lock, and export-killed is given one
    // by a dead process. The other three stay for different reasons: a lock still held, a name
    // without the prefix, and a plain file that merely shares the prefix.
    for (const char *name : {"export-Ab12cd", "export-killed", "export-running", "andere", "export-daten.txt"}) {
        const QString path = temp.filePath(QString::fromLatin1(name));
        if (QByteArray(name).endsWith(".txt"))
            QVERIFY(WriteFile(path, "x"));
        else
            QVERIFY(temp.mkpath(path) && WriteFile(path + QStringLiteral("/bewerb.db"), "SQLite format 3"));
    }
    // A nested folder with a file, so that removal has to work through the whole tree.
    QVERIFY(temp.mkpath(QStringLiteral("export-Ab12cd/sub")));
    QVERIFY(WriteFile(temp.filePath(QStringLiteral("export-Ab12cd/sub/ergebnis.ext")), "x"));
#ifdef Q_OS_UNIX
    // A lock whose process is gone, as a killed export leaves it.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile dead(temp.filePath(QStringLiteral("export-killed/export.lock")));
        dead.lock();
        // _exit() ends the child without running destructors. The QLockFile destructor would
        // release the lock and delete the file, and nothing would be left to find.
        _exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    // Waiting also reaps the child. Until then its process id would still exist, and the lock
    // could pass for one held by a live process.
    waitpid(child, &status, 0);
    QVERIFY(QFileInfo::exists(temp.filePath(QStringLiteral("export-killed/export.lock"))));
#endif
    // Held by this process until the function ends, so it is still locked while the leftovers are
    // removed.
    QLockFile running(temp.filePath(QStringLiteral("export-running/export.lock")));
    QVERIFY(running.lock());

    EntferneExportReste(temp.path());

    // entryList() sorts by name, so the expected names are in alphabetical order. The folder
    // without a prefix, the plain file and the running export are what remains.
    QCOMPARE(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"andere", "export-daten.txt", "export-running"}));
    QCOMPARE(FilesBelow(temp.filePath(QStringLiteral("export-running"))), (QStringList{"bewerb.db", "export.lock"}));
}

// The earlier file is a real archive with one foreign member and one that shares a name with the
// new export. Afterwards alt.txt must be gone and 12345.ext must hold the new text, which means
// the archive is built anew and not added to.
void TestErgebnisExport::savingOverAnArchiveLeavesNoOldMember()
{
    MakeCompetition(3, QStringLiteral("12345"));
    const QString zip = m_prog->file(QStringLiteral("out.zip"));
    QByteArray old;
    QVERIFY(Zip::PackMembers({{QStringLiteral("alt.txt"), "old"}, {QStringLiteral("12345.ext"), "old ext"}}, old));
    QVERIFY(WriteFile(zip, old));
    m_answers->fileAnswers << zip;
    RunErgebnisExport(TErgebnisExportArt::Verband, ExportKontext(3), Dienste());
    QCOMPARE(MemberNames(zip), QStringList({"12345.ext", "12345.rxt", "12345.db"}));
    QCOMPARE(Member(zip, QStringLiteral("12345.ext")), QByteArray("EXT 3"));
}

// Four exports of one competition in a row: a normal one, a name outside the character set, a
// cancelled ranking and a missing F-value. The recorded messages and switches carry over from step
// to step, so each step resets what the next one checks.
void TestErgebnisExport::fisFileAndItsRefusal()
{
    MakeCompetition(0, QStringLiteral("AUT0123.456"));
    const QString xml = m_prog->file(QStringLiteral("AUT0123.xml"));
    m_answers->fileAnswers << xml;
    RunErgebnisExport(TErgebnisExportArt::FIS, ExportKontext(3), Dienste());
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(m_answers->fileRequests[0].fileName, QDir(Settings.DataDir).filePath(QStringLiteral("AUT0123.xml")));
    QCOMPARE(m_answers->fileRequests[0].defaultSuffix, QStringLiteral("xml"));
    QCOMPARE(m_rankings.size(), 1);
    // The options are those that ExportRanglisteOptions() is tested for in rankingChoices().
    QCOMPARE(GruppierungText(m_rankings[0].Gruppierung), QStringLiteral("Kategorie"));
    const QByteArray doc = ReadFile(xml);
    QVERIFY(doc.contains("<Raceheader Sector=\"AL\" Sex=\"F\">"));
    // One element for each of the three entries of SmallRanking().
    QCOMPARE(doc.count("<AL_ranked Status=\"QLF\">"), 3);

    // A name beyond ISO-8859-1 is written as character references, and the user hears of it.
    m_nachname1 = QStringLiteral("Đoković");
    m_answers->fileAnswers << xml;
    RunErgebnisExport(TErgebnisExportArt::FIS, ExportKontext(3), Dienste());
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Information);
    // The message ends with the people concerned, here one line of start number, surname and first
    // name.
    QVERIFY(m_answers->messages[0].text.endsWith(QStringLiteral("\r\n1 Đoković Max")));
    // Đ is U+0110, decimal 272, and ć is U+0107, decimal 263; the letters between them fit the
    // character set and stay as they are.
    QVERIFY(ReadFile(xml).contains("<Lastname>&#272;okovi&#263;</Lastname>"));
    // Without this the next step would still find the notice about the name and fail its check for
    // silence.
    m_answers->messages.clear();
    m_nachname1.clear();

    // A cancelled F-value prompt ends the export without a word and without a file.
    QVERIFY(QFile::remove(xml));
    m_abgebrochen = true;
    // An answer is queued even though no file is expected: should the export get as far as
    // writing, it would have a path, and the missing file then tells something.
    m_answers->fileAnswers << xml;
    RunErgebnisExport(TErgebnisExportArt::FIS, ExportKontext(3), Dienste());
    QVERIFY(m_answers->messages.isEmpty());
    QVERIFY(!QFileInfo::exists(xml));
    m_abgebrochen = false;
    // QFile::remove() reports failure for a file that does not exist, and the last step wrote
    // none, so one is put there for the removal that follows.
    QVERIFY(WriteFile(xml, "x"));

    // Without an F-value the federation refuses the file: the user is told, nothing written.
    QVERIFY(QFile::remove(xml));
    m_fWert = 0;
    m_answers->fileAnswers << xml;
    RunErgebnisExport(TErgebnisExportArt::FIS, ExportKontext(3), Dienste());
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Warning);
    QVERIFY(m_answers->messages[0].text.contains(QLatin1String("Kein F-Wert gesetzt")));
    QVERIFY(!QFileInfo::exists(xml));
}

// The TD number is the competition number's part after the dot; a file without it is written,
// and the user is told it lacks one.
void TestErgebnisExport::fisFileWithoutTdNumber_data()
{
    QTest::addColumn<int>("art");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QByteArray>("td");
    const int fis = int(TErgebnisExportArt::FIS);
    QTest::newRow("zeros the mask left") << fis << "AUT0123.000" << QByteArray("<Tdnumber>000</Tdnumber>");
    QTest::newRow("no dot") << fis << "AUT0123" << QByteArray("<Tdnumber></Tdnumber>");
    QTest::newRow("blanks after the dot") << fis << "AUT0123.   " << QByteArray("<Tdnumber>   </Tdnumber>");
    QTest::newRow("masters archive") << int(TErgebnisExportArt::Masters) << "AUT0123.000" << QByteArray();
}

void TestErgebnisExport::fisFileWithoutTdNumber()
{
    QFETCH(int, art);
    QFETCH(QString, nummer);
    QFETCH(QByteArray, td);
    // The FIS file is tested with type 0 and the masters archive with type 1.
    MakeCompetition(art == int(TErgebnisExportArt::FIS) ? 0 : 1, nummer);
    const QString file = m_prog->file(td.isEmpty() ? QStringLiteral("AUT0123.zip") : QStringLiteral("AUT0123.xml"));
    m_answers->fileAnswers << file;
    RunErgebnisExport(TErgebnisExportArt(art), ExportKontext(3), Dienste());
    QVERIFY(QFileInfo::exists(file));
    if (!td.isEmpty())
        QVERIFY2(ReadFile(file).contains(td), ReadFile(file).constData());
    // Both happen: the file exists and exactly one warning is shown, so a missing TD number does
    // not stop the export.
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Warning);
    // The message quotes the number without outer blanks: "AUT0123.   " appears as "AUT0123.".
    QVERIFY2(m_answers->messages[0].text.startsWith(
                 QStringLiteral("Die Datei enthält keine TD-Nummer: die Bewerbsnummer \"%1\"").arg(nummer.trimmed())),
             qPrintable(m_answers->messages[0].text));
}

// The question names the first run still open: with run 1 finished it is run 2, and with -1, which
// stands for no finished run, it is run 1. Rows where the checks themselves object have an empty
// question, since the export then asks nothing of its own.
void TestErgebnisExport::unfinishedRunsAndChecks_data()
{
    QTest::addColumn<int>("ergebnis");
    QTest::addColumn<int>("maxFinishedRun");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<int>("ausscheidungen");

    const int none = int(TModalResult::None);
    QTest::newRow("run 2 of 2 open, to the eliminations")
        << none << 1 << int(UserDialogs::Yes)
        << "Funktion nicht möglich: Durchgang 2 wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?" << 1;
    QTest::newRow("run 2 of 2 open, not now") << none << 1 << int(UserDialogs::No)
                                              << "Funktion nicht möglich: Durchgang 2 wurde noch nicht abgeschlossen."
                                                 "\r\nWeiter zur Ausscheidung?"
                                              << 0;
    QTest::newRow("no run finished names run 1")
        << none << -1 << int(UserDialogs::No)
        << "Funktion nicht möglich: Durchgang 1 wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?" << 0;
    // Retry leads straight to the eliminations, while No in the next row ends the export without a
    // further step.
    QTest::newRow("the checks asked for the eliminations") << int(TModalResult::Retry) << -1 << 0 << "" << 1;
    QTest::newRow("the checks failed") << int(TModalResult::No) << 2 << 0 << "" << 0;
}

// In every row the export ends before its real work: no file dialog is opened and no ranking
// built, whether or not the eliminations were called.
void TestErgebnisExport::unfinishedRunsAndChecks()
{
    QFETCH(int, ergebnis);
    QFETCH(int, maxFinishedRun);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(int, ausscheidungen);
    MakeCompetition(3, QStringLiteral("12345"));
    m_pruefung = {TModalResult(ergebnis), maxFinishedRun};
    m_answers->messageAnswers << answer;
    RunErgebnisExport(TErgebnisExportArt::Verband, ExportKontext(3), Dienste());
    // Comparing the whole list also catches a second message or one that should not have come.
    QCOMPARE(m_answers->texts(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty())
        QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Question);
    QCOMPARE(m_ausscheidungen, ausscheidungen);
    QVERIFY(m_answers->fileRequests.isEmpty());
    QVERIFY(m_rankings.isEmpty());
}

void TestErgebnisExport::noCompetitionNumber_data()
{
    QTest::addColumn<int>("art");
    QTest::newRow("association") << int(TErgebnisExportArt::Verband);
    QTest::newRow("FIS") << int(TErgebnisExportArt::FIS);
    QTest::newRow("masters") << int(TErgebnisExportArt::Masters);
}

// Three blanks count as no number. The same warning is expected from all three commands, and it
// has to come before the file dialog.
void TestErgebnisExport::noCompetitionNumber()
{
    QFETCH(int, art);
    MakeCompetition(art == int(TErgebnisExportArt::Verband) ? 3 : 0, QStringLiteral("   "));
    RunErgebnisExport(TErgebnisExportArt(art), ExportKontext(3), Dienste());
    QCOMPARE(m_answers->texts(), QStringList{"Keine Bewerbsnummer gesetzt, Funktion nicht möglich."});
    QCOMPARE(m_answers->messages[0].icon, UserDialogs::Icon::Warning);
    QVERIFY(m_answers->fileRequests.isEmpty());
}

// In these rows druckart is 1 exactly when the competition scores points. The schema is 1 in a
// single case, type 8 without points. Only the masters export does without the grouping by
// category.
void TestErgebnisExport::rankingChoices_data()
{
    QTest::addColumn<int>("art");
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("punktewertung");
    QTest::addColumn<QString>("gruppierung");
    QTest::addColumn<int>("druckart");
    QTest::addColumn<int>("schema");
    const int verband = int(TErgebnisExportArt::Verband);
    QTest::newRow("association, general with points") << verband << 2 << true << "Kategorie" << 1 << 0;
    QTest::newRow("association, general without points") << verband << 3 << false << "Kategorie" << 0 << 0;
    QTest::newRow("association, schoolchildren without points") << verband << 5 << false << "Kategorie" << 0 << 0;
    QTest::newRow("association, best run with points") << verband << 6 << true << "Kategorie" << 1 << 0;
    QTest::newRow("association, club race with points: F-value") << verband << 8 << true << "Kategorie" << 1 << 0;
    QTest::newRow("association, club race without points: points table")
        << verband << 8 << false << "Kategorie" << 0 << 1;
    QTest::newRow("FIS") << int(TErgebnisExportArt::FIS) << 1 << true << "Kategorie" << 1 << 0;
    QTest::newRow("masters") << int(TErgebnisExportArt::Masters) << 0 << true << "keine Unterteilung" << 1 << 0;
}

void TestErgebnisExport::rankingChoices()
{
    QFETCH(int, art);
    QFETCH(int, typ);
    QFETCH(bool, punktewertung);
    // No database is opened: the choices follow from the command and the fields of the competition
    // object alone.
    TBewerb b(false, quint8(typ));
    b.punktewertung = punktewertung;
    const TRanglisteOptions p = ExportRanglisteOptions(TErgebnisExportArt(art), b);
    // QTEST compares with the column of that name in the current row. Both groupings must match
    // the same column, so the race points are reckoned within the groups the list is divided into.
    QTEST(GruppierungText(p.Gruppierung), "gruppierung");
    QTEST(GruppierungText(p.RennpunkteGruppierung), "gruppierung");
    QCOMPARE(p.Durchgang, 0);
    QTEST(p.Druckart, "druckart");
    QTEST(p.Berechnungsschema, "schema");
    QVERIFY(!p.OhneRennpunkte);
}

// The columns listed are the ones that must be present; a table may have more. The stammdat flag
// chooses between the master database and the competition file.
void TestErgebnisExport::registrationTablesTheListsRead_data()
{
    QTest::addColumn<bool>("stammdat");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("classes") << false << "tblKlasse" << QStringList{"id",     "klname",  "geschlecht", "bis_jahrgang",
                                                                    "gruppe", "sortpos", "nenngeld"};
    QTest::newRow("groups") << false << "tblGruppe" << QStringList{"id", "grpname", "sortpos"};
    QTest::newRow("teams") << false << "tblMannschaft" << QStringList{"id", "mname", "gruppe", "sortpos"};
    QTest::newRow("team groups") << false << "tblGrpMannschaft" << QStringList{"id", "grpname", "sortpos"};
    QTest::newRow("categories") << false << "tblKategorie" << QStringList{"kat", "kname", "sortpos"};
    QTest::newRow("competition type") << false << "tblBewerbsTyp" << QStringList{"typ"};
    QTest::newRow("points-list versions") << true << "tblListenVersion" << QStringList{"typ", "version"};
}

// What results and output read of registration's tables, in a new competition file and master
// database as the program makes them.
void TestErgebnisExport::registrationTablesTheListsRead()
{
    QFETCH(bool, stammdat);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    MakeCompetition(0, QStringLiteral("AUT0123.456"));
    const QSqlDatabase db = stammdat ? m_dm->cxnStammdat() : m_dm->cxnBewerb();
    QStringList present;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (q.next())
        present << q.value(0).toString();
    for (const QString &c : columns)
        QVERIFY2(present.contains(c), qPrintable(table + u'.' + c));
    if (table == QLatin1String("tblBewerbsTyp"))
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblBewerbsTyp")).toInt(), 1);
    if (table == QLatin1String("tblListenVersion")) {
        // One row per list type has to be there from the start: an UPDATE of the version by type
        // would change nothing if the row were missing.
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblListenVersion WHERE typ=0")).toInt(), 1);
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblListenVersion WHERE typ=1")).toInt(), 1);
    }
}

// The class with Q_OBJECT is defined in this source, so the output of moc is included below it;
// without that the test would not link.
QTEST_MAIN(TestErgebnisExport)
#include "tst_ergebnisexport.moc"
