// Damaged points lists, each imported into a temporary master database by the menu's command:
// the FIS list as zip (archive and members damaged), the older dBase form, and the
// association's list. None may crash or hang, and a list the readers refuse leaves the tables,
// the list versions and countries.txt as they were.
#include "registration/import/ImportFISUnit.h"
#include "registration/import/ImportRKBUnit.h"
#include "registration/import/ImportText.h"

#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "platform/CodePage.h"
#include "platform/Dbf.h"
#include "platform/ZipArchive.h"

#include "FuzzSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Fuzz;

namespace {

QByteArray Cp1252(const QString &s) { return CodePage::FromUnicode(s, CodePage::TEncoding::Windows1252); }

QByteArray Zipped(const QList<QPair<QString, QByteArray>> &members)
{
    // The directory disappears with its file on return, so the archive is read into memory first.
    // An empty result means that writing failed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.zip"));
    Zip::TZipWriter w;
    if (!w.Open(path))
        return {};
    for (const auto &m : members)
        w.AddData(m.first, m.second);
    return w.Commit() ? ReadFile(path) : QByteArray();
}

const QByteArray kHdr = "listnumber\tseasoncode\tvalidfrom\tvalidto\tlistname\r\n"
                        "5\t2024\t2024-06-01\t2024-07-31\tTest\r\n";
// The rows are not in order of competitorid, birth dates come in two notations, and competitor 102
// has no line in the points text. The undamaged input thus already takes the reader off the
// simplest path.
const QByteArray kCom = Cp1252(
    QStringLiteral("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\tskiclub\r\n"
                   "103\t6530003\tBJØRNSTAD\tOla\tM\tNOR\t1990-01-15\t\tX\r\n"
                   "101\t6530001\tMÜLLER\tAnna-Lena\tL\tGER\t1985-07-03\tO\tY\r\n"
                   "102\t6530002\tTESTER\tMax\tM\tAUT\t03.07.1985\tO\tZ\r\n"));
// Lines refer to competitors by competitorid, and discipline codes appear in lower and upper case.
const QByteArray kPts = "competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\r\n"
                        "101\tdh\t25.50\t120\t\tY\r\n"
                        "101\tSL\t12.34\t15\t*\tY\r\n"
                        "103\tgs\t0.00\t1\t\tY\r\n"
                        "103\tsc\t45.67\t\t\tY\r\n";

const QList<DbfField> kDbfFields{{"FISCODE", 'C', 7, 0}, {"SURNAME", 'C', 30, 0},  {"NAME", 'C', 30, 0},
                                 {"NAT", 'C', 3, 0},     {"BIRTHDATE", 'D', 8, 0}, {"DHPOINTS", 'N', 7, 2},
                                 {"DHPOS", 'N', 5, 0},   {"DHACTIVE", 'L', 1, 0}};

QByteArray LadiesDbf()
{
    // Some values are bad before any damage is done: 29 February 1999 does not exist, 20001301 has
    // a thirteenth month, one record has no code, and "?" and a blank stand where a logical value
    // belongs.
    return MakeDbf(kDbfFields,
                   {{"6530001", "M\x9ALLER", "Anna", "GER", "19850703", "25.50", "120", "T"},
                    {"6530005", "HUBER", "Eva", "AUT", "19990229", "9999.99", "99999", "F"},
                    {"", "OHNE", "Code", "SUI", "", "", "", "?"},
                    {"6530007", "", "", "ITA", "20001301", "-1.5", "0", " "}},
                   0x02); // German DOS
}

// The association's list: data lines at their columns, closed by the trailer line.
QByteArray RkbList()
{
    auto line = [](const char *code, const char *name, const char *first, const char *jg, const char *club,
                   const char *points) {
        // Fixed columns on a line of 93 characters; the line end is added afterwards.
        QByteArray l(93, ' ');
        // Columns count from 1. As many bytes are replaced as are put in, so the line keeps its
        // length and later columns do not shift.
        auto put = [&](int column, const QByteArray &t) { l.replace(column - 1, int(t.size()), t); };
        put(1, code);
        put(11, name);
        put(31, first);
        put(45, jg);
        put(55, club);
        // Right-aligned so that the last digit stands in column 93: "12,50" has five characters
        // and starts at column 89.
        put(94 - int(qstrlen(points)), points);
        return l + "\r\n";
    };
    return line("03001H12", "M\xDCLLER", "Hans", "85", "SC Oberau", "12,50")
        + line("03002D07", "HUBER", "Anna-Maria", "24", "WSV Tal", "0,00")
        + line("03003B01", "KR\xC4MER", "J\xF6rg", "07", "SV Berg", "999,99")
        + "1000      RKB-PKT.LISTE       03/2024\r\n";
}

} // namespace

// All tests share one master database, made once in initTestCase. Each test must therefore leave
// it as seed() sets it up, which check() sees to after an input that changed something.
class TestFuzzImports : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCompetitionEnv> m_env;
    TNoProgress m_progress;
    const QByteArray m_countries = Cp1252(QStringLiteral("AUT Österreich\r\nGER Deutschland\r\n"));

    QSqlDatabase db() { return DM1->cxnStammdat(); }

    // The lists before an import: what a refused one must leave as it is.
    void seed()
    {
        // The rows are replaced in one transaction. The text file lies outside it and is written
        // after the commit.
        TDbTransaction tx(db());
        for (const char *t : {"tblFISalarl", "tblFISalarm", "tblFISalina", "tblRKBPunkte", "tblAlternativPunkte"})
            DbExec(db(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        DbExec(
            db(),
            QStringLiteral("INSERT INTO tblFISalarl (FISCODE, SURNAME, NAME, NAT) VALUES ('100','ALT','Alma','ITA')"));
        DbExec(
            db(),
            QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT) VALUES ('200','ALT','Otto','FRA')"));
        DbExec(db(), QStringLiteral("INSERT INTO tblFISalina (LISTNUMBER) VALUES ('1')"));
        DbExec(db(),
               QStringLiteral("INSERT INTO tblRKBPunkte (typ, code, nachname, punkte) VALUES (0, 'OLD0', 'ALT', 1.5)"));
        // Without a WHERE this marks the lists of all types. A list that an import failed to
        // replace then shows up by its OLDLIST beside the new version.
        DbExec(db(), QStringLiteral("UPDATE tblListenVersion SET version='OLDLIST'"));
        tx.Commit();
        QVERIFY(WriteFile(m_env->dir().file(QStringLiteral("countries.txt")), m_countries));
    }

    // A snapshot that can be compared as a whole. Each table's name precedes its rows, so a row
    // cannot pass for one of the neighbouring table, and the text file goes in as hex so that it
    // is compared byte for byte.
    QStringList state()
    {
        QStringList all;
        for (const char *t :
             {"tblFISalarl", "tblFISalarm", "tblFISalina", "tblRKBPunkte", "tblAlternativPunkte", "tblListenVersion"})
            all << QLatin1String(t) << DumpTable(db(), QLatin1String(t));
        all << QString::fromLatin1(ReadFile(m_env->dir().file(QStringLiteral("countries.txt"))).toHex());
        return all;
    }

    // The types are put into the SQL as they are, so "0,1,2" gives up to three versions, ordered
    // by type.
    QStringList versions(const QString &types)
    {
        QStringList out;
        QSqlQuery q = DbExec(db(),
                             QStringLiteral("SELECT version FROM tblListenVersion WHERE typ IN (") + types
                                 + QStringLiteral(") ORDER BY typ"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // After one input: a refused list changed nothing; an accepted one may have replaced the
    // lists, whole (its version on all of them) or not at all; a null version is not checked.
    // Then the old lists come back.
    void check(const QStringList &before, bool refused, const QString &types, const QString &version,
               const QByteArray &recipe)
    {
        // Expects that the caller took its snapshot right before the import. Called once for each
        // input, after the import has returned.
        const QStringList after = state();
        if (refused)
            QVERIFY2(after == before, recipe + ": a refused list changed the tables");
        if (after != before) {
            // For the FIS zip the types are "0,1,2": if the tables changed at all, the three
            // versions must all be the new one. A null version makes the list to loop over empty.
            for (const QString &v : version.isNull() ? QStringList() : versions(types))
                QVERIFY2(v == version, recipe + ": version " + v.toUtf8() + " beside " + version.toUtf8());
            // Only needed after a change; an unchanged database is still in the seeded state.
            seed();
        }
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TempCompetitionEnv>(CompetitionTemplates(QList<int>()));
        QVERIFY(m_env->isValid());
        const QString stammdat = m_env->dir().file(QStringLiteral("STAMMDAT.db"));
        // The file has to exist with its tables before the data module is pointed at it and seed()
        // fills it.
        QVERIFY(CreateStammdatIfMissing(stammdat));
        DM1->SetStammdatFile(stammdat);
        // Thousands of throw-away imports: no waiting for the disk.
        DbExec(db(), QStringLiteral("PRAGMA synchronous=OFF"));
        seed();
    }

    void cleanupTestCase() { m_env.reset(); }

    // Runs before each data row, so messages of earlier rows do not pile up over thousands of
    // imports.
    void init() { m_env->answers().messages.clear(); }

    TORVANA_FUZZ_KINDS(fisZip)
    void fisZip(int kind);
    void competitorWithoutGender();
    TORVANA_FUZZ_KINDS(fisDbf)
    void fisDbf(int kind);
    TORVANA_FUZZ_KINDS(rkbList)
    void rkbList(int kind);
    TORVANA_FUZZ_KINDS(alternativeList)
    void alternativeList(int kind);

private:
    void rkbLike(int kind, bool alternative);
};

void TestFuzzImports::fisZip(int kind)
{
    // The common start of the member names, ALFP1224F, becomes the version of the list, as
    // competitorWithoutGender() shows; the list number 5 inside the header text does not.
    const QList<QPair<QString, QByteArray>> members{{QStringLiteral("ALFP1224Fhdr.csv"), kHdr},
                                                    {QStringLiteral("ALFP1224Fcom.csv"), kCom},
                                                    {QStringLiteral("ALFP1224Fpts.csv"), kPts}};
    const QByteArray valid = Zipped(members);
    QVERIFY(!valid.isEmpty());
    const QString path = m_env->dir().file(QStringLiteral("liste.zip"));
    for (int i = 0; i < KindInputs(); ++i) {
        // Recipe and seed get the same three numbers, so the text of a failure points to the input
        // that caused it, and a new run produces that input again.
        const QByteArray recipe = Recipe(10, kind, i);
        TMutator m(Seed(10, kind, i));
        QByteArray input;
        // About half the inputs damage the archive itself. The others damage one text and pack it
        // properly, so that the damage gets past the archive's checksums and reaches the list
        // reader.
        if (m.Below(2) == 0) {
            input = m.Mutate(valid, TMutation(kind)); // the archive damaged
        } else {
            QList<QPair<QString, QByteArray>> damaged = members; // one member's text damaged
            // Refers into the copy, so the original members stay intact for the next round.
            QByteArray &text = damaged[m.Below(3)].second;
            text = TMutator(Seed(11, kind, i), {}, true).Mutate(text, TMutation(kind));
            input = Zipped(damaged);
        }
        QVERIFY(WriteFile(path, input));
        const TInputClock clock;

        // What the readers alone make of it.
        bool refused = true;
        // Filled by the reader below; its version is what the import is later expected to have
        // stored.
        TFISList list;
        Zip::TZipReader archive;
        if (archive.Open(path)) {
            QStringList names;
            bool dbfMember = false;
            for (const Zip::TZipEntry &e : archive.Entries()) {
                names << e.name;
                dbfMember = dbfMember || FISDbfKind(e.name.section(u'/', -1)) >= 0;
            }
            QString prefix;
            // The text members take precedence; dBase members count only if no matching set of
            // texts is found. An archive that cannot be opened or holds neither stays refused.
            if (FindFISCsvPrefix(names, prefix)) {
                refused = !ImportFISCsv(archive, prefix, list, nullptr).ok();
            } else {
                refused = !dbfMember;
                list.version = QString(); // the dBase members name their own versions
            }
        }
        // Closed before the import opens the same path and before the next round overwrites the
        // file.
        archive.Close();

        // Taken after the reader's trial run, so that a difference can come only from the import.
        const QStringList before = state();
        ImportFISPunkteliste(path, &m_progress);
        check(before, refused, QStringLiteral("0,1,2"), list.version, recipe);
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

// Found by the fuzzing: an empty gender sorts before "L" and "M" and once crashed the writing.
void TestFuzzImports::competitorWithoutGender()
{
    QByteArray com = kCom;
    // Only the letter goes; both tabs stay, so the columns behind it do not shift.
    com.replace("\tTESTER\tMax\tM\t", "\tTESTER\tMax\t\t");
    const QString path = m_env->dir().file(QStringLiteral("ohne.zip"));
    QVERIFY(WriteFile(path,
                      Zipped({{QStringLiteral("ALFP1224Fhdr.csv"), kHdr},
                              {QStringLiteral("ALFP1224Fcom.csv"), com},
                              {QStringLiteral("ALFP1224Fpts.csv"), kPts}})));
    ImportFISPunkteliste(path, &m_progress);
    // MÜLLER is the only one left in the ladies' table and BJØRNSTAD the only one in the men's.
    // TESTER is in neither, and the seeded rows have been replaced.
    QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarl")).size(), 1);
    QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarm")).size(), 1);
    QCOMPARE(versions(QStringLiteral("0,1,2")), QStringList(3, QStringLiteral("ALFP1224F")));
    seed();
}

void TestFuzzImports::fisDbf(int kind)
{
    const QByteArray valid = LadiesDbf();
    // Records, header and record length, then the width of every field.
    QList<TCountField> counts{{4, 4}, {8, 2}, {10, 2}};
    // Field descriptors of 32 bytes follow a header of 32 bytes, with the width at byte 16 of
    // each: field 0 has it at offset 48, field 1 at 80.
    for (int f = 0; f < kDbfFields.size(); ++f)
        counts << TCountField{32 + 32 * f + 16, 1};
    // The file name matters: without its extension it is the version expected below, and it
    // belongs to list type 0 alone.
    const QString path = m_env->dir().file(QStringLiteral("alarl0910.dbf"));
    for (int i = 0; i < KindInputs(); ++i) {
        const QByteArray recipe = Recipe(12, kind, i);
        const QByteArray input = TMutator(Seed(12, kind, i), counts).Mutate(valid, TMutation(kind));
        QVERIFY(WriteFile(path, input));
        const TInputClock clock;

        bool refused = true;
        {
            // The inner block ends the reader's life, so the file is released before the import
            // opens it.
            TDbfReader dbf;
            if (dbf.Open(path)) {
                // Damage can hit a field's name. Without a FISCODE column no record could be
                // assigned to anyone, so the file counts as refused.
                refused = dbf.FieldIndex(QStringLiteral("FISCODE")) < 0;
                // The values are thrown away; reading them all is meant to bring out a crash or an
                // endless loop in the decoding of damaged records.
                while (dbf.Next()) {
                    for (int f = 0; f < dbf.FieldCount(); ++f) {
                        dbf.Value(f);
                        dbf.Text(f);
                    }
                }
            }
        }
        const QStringList before = state();
        ImportFISDbf(path, &m_progress);
        check(before, refused, QStringLiteral("0"), QStringLiteral("alarl0910"), recipe);
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

void TestFuzzImports::rkbList(int kind) { rkbLike(kind, false); }

void TestFuzzImports::alternativeList(int kind) { rkbLike(kind, true); }

// Shared by both kinds of list, which differ only in the flag, the file name and the number that
// goes into the seeds.
void TestFuzzImports::rkbLike(int kind, bool alternative)
{
    const QByteArray valid = RkbList();
    // A number of its own gives each list its own series of damaged inputs.
    const quint32 reader = alternative ? 14 : 13;
    const QString path = m_env->dir().file(alternative ? QStringLiteral("ALT0324.txt") : QStringLiteral("RKB0324.txt"));
    for (int i = 0; i < KindInputs(); ++i) {
        const QByteArray recipe = Recipe(reader, kind, i);
        const QByteArray input = TMutator(Seed(reader, kind, i), {}, true).Mutate(valid, TMutation(kind));
        QVERIFY(WriteFile(path, input));
        const TInputClock clock;

        TRKBListe liste;
        // Decodes, splits and parses the same bytes the import will find in the file, with the
        // same year. Besides the verdict this yields the list type and version that check() looks
        // for.
        const bool refused =
            !ParseRKBListe(ImportText::SplitLines(ImportText::DecodeListText(input)), path, alternative, 2024, liste);
        const QStringList before = state();
        ImportRKB(path, &m_progress, alternative, 2024);
        // After a refusal type and version do not matter, since check() then requires that nothing
        // changed and never gets to comparing them.
        check(before, refused, QString::number(liste.versionTyp), liste.version, recipe);
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

QTEST_MAIN(TestFuzzImports)
#include "tst_fuzz_imports.moc"
