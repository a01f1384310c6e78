/*
 * Tests the import of FIS points lists from the text form (ALFP), from zipped dBase files and from
 * a single dBase file. Fixtures at the top build the same small list in both forms. Some tests
 * call the readers on members in memory, where ImportFISCompetitors() fills the list that
 * ImportFISPoints() completes; others run ImportFISPunkteliste() on a file and compare tables,
 * messages, log and country file. init() must have set DM1 and AppLog before the database or log
 * helpers are used. A refused, cancelled or failed import has to leave the old list as it was.
 */
#include "registration/import/ImportFISUnit.h"

#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/Progress.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportCommon.h"

#include "DbPageLimit.h"
#include "RawZip.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using CodePage::TEncoding;

namespace {

QByteArray Cp1252(const QString &s) { return CodePage::FromUnicode(s, TEncoding::Windows1252); }
QByteArray Cp850(const QString &s) { return CodePage::FromUnicode(s, TEncoding::CP850); }

// --- the ALFP members of a small list -------------------------------------------------------

const QByteArray kHdr =
    Cp1252(QStringLiteral("listnumber\tseasoncode\tvalidfrom\tvalidto\tlistname\r\n"
                          "5\t2024\t2024-06-01\t2024-07-31\tTest\r\n"
                          "6\t2024\t1.6.2024\t2024-07-31\tTest\r\n" // validfrom not 10 characters: not used
                          "7\t2024\t2024-06-01\r\n"));              // values missing: not used

// Ids out of order; every kind of line end; names in Windows-1252.
const QByteArray kCom = Cp1252(
    QStringLiteral("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\tskiclub\r\n"
                   "103\t6530003\tBJØRNSTAD\tOla\tM\tNOR\t1990-01-15\t\tX\n"
                   "101\t6530001\tMÜLLER\tAnna-Lena\tL\tGER\t1985-07-03\tO\tY\r"
                   "102\t6530002\tTESTER\tMax\tM\tAUT\t03.07.1985\tO\tZ\n\r"
                   "104\t6530004\tOHNE\tPunkte\tM\tGER\t2000-02-29\tO\tZ\r\n"
                   "105\t6530005\tANDERS\tKim\tX\tSUI\t1999-12-31\tO\tZ\r\n"));

const QByteArray kPts = QByteArray("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\r\n"
                                   "101\tdh\t25.50\t120\t\tY\r\n"
                                   "101\tSL\t12.34\t15\t*\tY\r\n"
                                   "103\tgs\t0.00\t1\t\tY\r\n"
                                   "103\tsc\t45.67\t\t\tY\r\n"
                                   "102\tzz\t1.00\t1\t\tY\r\n");

// The order hdr, com, pts is relied on: tests change members[0], [1] or [2] to damage the header,
// the athletes or the points.
QList<QPair<QByteArray, QByteArray>> AlfpMembers(const QByteArray &prefix = "TEST2024")
{
    return {{prefix + "hdr.csv", kHdr}, {prefix + "com.csv", kCom}, {prefix + "pts.csv", kPts}};
}

// --- dBase files ---------------------------------------------------------------------------

QList<DbfField> CompetitorFields(bool withSuperCombi)
{
    // Six columns of the person come first, then four for each discipline, then EXTRA. With SC
    // that makes 6 + 5 * 4 + 1 = 27 columns, without it 23. The record builders below must follow
    // the same sequence.
    QList<DbfField> f{{"FISCODE", 'C', 7, 0}, {"SURNAME", 'C', 30, 0},  {"NAME", 'C', 30, 0},
                      {"NAT", 'C', 3, 0},     {"BIRTHDATE", 'D', 8, 0}, {"FISSTATUS", 'C', 1, 0}};
    QList<QByteArray> dis{"DH", "SL", "GS", "SG"};
    if (withSuperCombi)
        dis << "SC";
    for (const QByteArray &d : dis)
        f << DbfField{d + "POINTS", 'N', 7, 2} << DbfField{d + "POS", 'N', 5, 0} << DbfField{d + "PEN", 'C', 1, 0}
          << DbfField{d + "ACTIVE", 'C', 1, 0};
    // A column the tables do not have. LadiesRecords() fills it with "junk", and the import has to
    // pass over it.
    f << DbfField{"EXTRA", 'C', 5, 0};
    return f;
}

// The athletes of the ALFP fixture (the ones written), as dBase records.
QList<QList<QByteArray>> LadiesRecords()
{
    // After the six values of the person come four each for DH, SL, GS, SG and SC. An empty slot
    // is written as 9999.99 and 99999, the values the text import stores when there is no points
    // line.
    return {{"6530001",   Cp850(QStringLiteral("MÜLLER")),
             "Anna-Lena", "GER",
             "19850703",  "O",
             "25.50",     "120",
             "",          "Y",
             "12.34",     "15",
             "*",         "Y",
             "9999.99",   "99999",
             "",          "",
             "9999.99",   "99999",
             "",          "",
             "9999.99",   "99999",
             "",          "",
             "junk"}};
}

QList<QList<QByteArray>> MenRecords()
{
    // Points, position, penalty and active mark of a discipline without a result.
    const QList<QByteArray> none{"9999.99", "99999", "", ""};
    // TESTER has no birth date here because the text form gives his as 03.07.1985, which is not
    // taken and ends as NULL. Both forms must lead to the same row.
    QList<QByteArray> tester{"6530002", "TESTER", "Max", "AUT", "", "O"};
    QList<QByteArray> bjornstad{"6530003", Cp850(QStringLiteral("BJØRNSTAD")), "Ola", "NOR", "19900115", ""};
    QList<QByteArray> ohne{"6530004", "OHNE", "Punkte", "GER", "20000229", "O"};
    // The index follows the discipline order of CompetitorFields(): 2 is GS and 4 is SC. BJØRNSTAD
    // gets his two results there, and the other two men stay empty throughout.
    for (int i = 0; i < 5; ++i) {
        tester += none;
        ohne += none;
        if (i == 2)
            bjornstad += QList<QByteArray>{"0.00", "1", "", "Y"};
        else if (i == 4)
            bjornstad += QList<QByteArray>{"45.67", "99999", "", "Y"};
        else
            bjornstad += none;
    }
    // Ordered by FIS code, as the text import writes the men. The athlete of gender X is left out,
    // since he is in neither table.
    return {tester, bjornstad, ohne};
}

// The second record has no VALIDFROM. It corresponds to the text header lines that are not used,
// so one header row is expected from either form.
QByteArray HeaderDbf()
{
    return MakeDbf(
        {{"LISTNUMBER", 'N', 4, 0}, {"LISTSEASON", 'C', 4, 0}, {"VALIDFROM", 'D', 8, 0}, {"VALIDTO", 'D', 8, 0}},
        {{"5", "2024", "20240601", "20240731"}, {"6", "2024", "", "20240731"}}, 0x02);
}

// --- database helpers -------------------------------------------------------------------------

QStringList Snapshot(const QSqlDatabase &db)
{
    // The rows of each table follow its name, so a row that moved from one table to another would
    // show up as a difference.
    QStringList all;
    for (const char *t : {"tblFISalarl", "tblFISalarm", "tblFISalina", "tblListenVersion"})
        all << QLatin1String(t) << DumpTable(db, QLatin1String(t));
    return all;
}

// Gives the wanted columns of the first row with this FIS code, or an empty list when there is
// none. Table and column names become part of the statement text; only the code is bound.
QVariantList Row(const QSqlDatabase &db, const QString &table, const QString &fisCode, const QString &columns)
{
    QSqlQuery q = DbExec(
        db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE FISCODE=?"),
        {fisCode});
    QVariantList out;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            out << q.value(i);
    return out;
}

// The tables hold dates as day numbers of type double, so expected dates are converted the same
// way, counted from the program's epoch.
double Day(int y, int m, int d) { return double(DayNumberEpoch().daysTo(QDate(y, m, d))); }

// One country per line, the code first and the name after a blank, sorted by code. The import may
// add codes but has to keep names, order and encoding.
const QByteArray kCountries = Cp1252(QStringLiteral("AUT Österreich\r\nGER Deutschland\r\nSUI Schweiz\r\n"));

} // namespace

// Each test function and each data row runs in its own program directory with a new log, data
// module and database. Code under test reaches the last two through the globals AppLog and DM1,
// which init() sets and cleanup() clears again.
class TestImportFIS : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<TDM1> m_dm;

    QSqlDatabase db() { return DM1->cxnStammdat(); }
    QString file(const QString &name) { return m_dir->file(name); }

    // An older list already in the tables, which a refused import must leave alone.
    void seedOldList()
    {
        // One lady, one man and one header row, with codes that do not occur in the new lists, so
        // anything left over or lost is noticed.
        DbExec(
            db(),
            QStringLiteral("INSERT INTO tblFISalarl (FISCODE, SURNAME, NAME, NAT) VALUES ('100','ALT','Alma','ITA')"));
        DbExec(
            db(),
            QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT) VALUES ('200','ALT','Otto','FRA')"));
        DbExec(db(), QStringLiteral("INSERT INTO tblFISalina (LISTNUMBER) VALUES ('1')"));
        DbExec(db(), QStringLiteral("UPDATE tblListenVersion SET version='OLDLIST' WHERE typ IN (0,1,2)"));
        // Type 3 belongs to another list. An import replaces the versions of types 0 to 2, and
        // this entry has to survive it.
        DbExec(db(), QStringLiteral("UPDATE tblListenVersion SET version='rkb/1' WHERE typ=3"));
    }

    // Reads the log file of the test and keeps the lines of database errors of this import, so
    // that tests can count them without minding other entries.
    QStringList dbErrorLog() const
    {
        return QString::fromUtf8(ReadFile(m_log->fileName()))
            .split(QStringLiteral("\r\n"))
            .filter(QStringLiteral("DB-Error (ImportFIS)"));
    }

private slots:
    void init()
    {
        // The directory comes first because the log, the database and countries.txt all lie in it.
        m_dir = std::make_unique<TempProgramDir>();
        m_log = std::make_unique<TLogFile>(TLogFile::FileNameFor(m_dir->path(), QDate::currentDate()));
        AppLog = m_log.get();
        m_dm = std::make_unique<TDM1>();
        DM1 = m_dm.get();
        const QString stammdat = file(QStringLiteral("STAMMDAT.db"));
        // The database file has to exist with its tables before the data module is pointed at it.
        QVERIFY(CreateStammdatIfMissing(stammdat));
        DM1->SetStammdatFile(stammdat);
        QVERIFY(WriteFile(file(QStringLiteral("countries.txt")), kCountries));
    }

    void cleanup()
    {
        // Taken down in the reverse order. Each global is cleared before its object goes, so
        // nothing can reach a deleted one, and the directory goes last, after the log and the
        // database that have files in it.
        DM1 = nullptr;
        m_dm.reset();
        AppLog = nullptr;
        m_log.reset();
        m_dir.reset();
    }

    void prefixOfTheMembers_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("prefix"); // null: not the ALFP form
        QTest::addColumn<bool>("mismatch");
        QTest::newRow("complete") << QStringList{"ALFP1224Fhdr.csv", "ALFP1224Fcom.csv", "ALFP1224Fpts.csv"}
                                  << "ALFP1224F" << false;
        // The member names differ in case, even in the folder, and still belong together. The
        // prefix is reported as the hdr member spells it.
        QTest::newRow("case ignored") << QStringList{"a/ListHDR.CSV", "a/listCom.csv", "A/LISTpts.csv"} << "a/List"
                                      << false;
        QTest::newRow("members of two lists")
            << QStringList{"AAAhdr.csv", "BBBcom.csv", "BBBpts.csv"} << QString() << true;
        // OLD and NEW are both complete and XXX has just a header. The later of the complete ones
        // is taken, whatever the order of their com and pts members.
        QTest::newRow("last consistent hdr wins") << QStringList{"OLDhdr.csv", "NEWhdr.csv", "NEWcom.csv", "NEWpts.csv",
                                                                 "OLDcom.csv", "OLDpts.csv", "XXXhdr.csv"}
                                                  << "NEW" << false;
        // A missing member is not a mismatch: the flag is meant for lists that have the three
        // members but under different prefixes.
        QTest::newRow("points missing") << QStringList{"Lhdr.csv", "Lcom.csv"} << QString() << false;
        QTest::newRow("dBase form") << QStringList{"alarl0910.dbf", "alarm0910.dbf"} << QString() << false;
    }

    void prefixOfTheMembers()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, prefix);
        QFETCH(bool, mismatch);
        QString found;
        // Starts as the opposite of the usual result, so the function must write the flag even
        // when there is no mismatch.
        bool foundMismatch = true;
        // The return value says whether a prefix was found, which the data rows express by a
        // prefix that is not null.
        QCOMPARE(FindFISCsvPrefix(names, found, &foundMismatch), !prefix.isNull());
        if (!prefix.isNull())
            QCOMPARE(found, prefix);
        QCOMPARE(foundMismatch, mismatch);
    }

    // Discipline codes ignore case, as the general comparison folds it; an unknown code is no slot.
    void disciplineCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("slot"); // -1: none
        QTest::newRow("small") << "sg" << int(FisSG);
        QTest::newRow("capitals") << "SC" << int(FisSC);
        QTest::newRow("mixed") << "dH" << int(FisDH);
        QTest::newRow("long s folds to s") << QStringLiteral("\u017Fl") << int(FisSL);
        // 0x04 and 0x08 have the same low five bits as D (0x44) and H (0x48). A comparison that
        // folded case by looking at those bits alone would take them for DH.
        QTest::newRow("bit 5 of a non-letter") << "\x04\x08" << -1;
        QTest::newRow("unknown") << "ab" << -1;
        QTest::newRow("three letters") << "gss" << -1;
    }

    void disciplineCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, slot);
        std::vector<TCompetitor> list;
        QVERIFY(
            ImportFISCompetitors("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\n"
                                 "7\t42\tA\tB\tL\tGER\t\t\n",
                                 QStringLiteral("xcom.csv"), list, nullptr)
                .ok());
        // An unknown code must not make the reading fail: the line is passed over and ok() still
        // holds. The points line finds its athlete by the id 7.
        QVERIFY(ImportFISPoints("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\n7\t"
                                    + code.toUtf8() + "\t1.25\t3\t\tY\n",
                                QStringLiteral("xpts.csv"), list, nullptr)
                    .ok());
        // Checks every slot, not just the expected one, so points that landed in a second slot
        // would be found. With slot -1 each must keep 9999.99.
        for (int s = 0; s < FisSlotCount; ++s)
            QCOMPARE(list[0].disciplines[size_t(s)].points, s == slot ? 1.25 : 9999.99);
    }

    // A member is UTF-8 when all of it is; otherwise every byte is a Windows-1252 character.
    void memberEncodings_data()
    {
        QTest::addColumn<QByteArray>("com");
        QTest::addColumn<QStringList>("surnames"); // empty: the reading fails
        const QString head =
            QStringLiteral("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\n");
        const QString lines = QStringLiteral("7\t42\tMÜLLER\tB\tL\tGER\t\t\n8\t43\tŠTUHEC\tD\tL\tSLO\t\t\n");
        const QStringList both{QStringLiteral("MÜLLER"), QStringLiteral("ŠTUHEC")};
        QTest::newRow("Windows-1252") << Cp1252(head + lines) << both;
        QTest::newRow("UTF-8") << (head + lines).toUtf8() << both;
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + (head + lines).toUtf8() << both;
        // The lone byte DC is not valid UTF-8, so the complete member is read as Windows-1252. Ü,
        // stored as C3 9C, then turns into "Ãœ", Š, stored as C5 A0, into "Å" and a no-break
        // space, and DC itself becomes Ü.
        QTest::newRow("UTF-8 with one byte that is not")
            << (head + lines).toUtf8() + "9\t44\tGR\xDC\tE\tM\tGER\t\t\n"
            << QStringList{QStringLiteral("MÃœLLER"), QStringLiteral("Å\u00A0TUHEC"), QStringLiteral("GRÜ")};
        // The mark is dropped at the start of the member only. In front of the 9 it stays part of
        // the athlete's id, which is then no number, and the reading fails.
        QTest::newRow("UTF-8, a line starting with a BOM character")
            << (head + lines + QStringLiteral("\uFEFF9\t44\tX\tE\tM\tGER\t\t\n")).toUtf8() << QStringList();
    }

    void memberEncodings()
    {
        QFETCH(QByteArray, com);
        QFETCH(QStringList, surnames);
        std::vector<TCompetitor> list;
        const TFISReadResult read = ImportFISCompetitors(com, QStringLiteral("xcom.csv"), list, nullptr);
        QCOMPARE(read.ok(), !surnames.isEmpty());
        QStringList got;
        for (const TCompetitor &c : list)
            got << c.Text(TCompetitor::Surname);
        // After a failed reading the expected list is empty, so the athletes read before the bad
        // line must not be handed out either.
        QCOMPARE(got, surnames);
    }

    // The writing order: gender, then FIS code ignoring case, equal codes as they came.
    void writingOrder()
    {
        const QByteArray com =
            QStringLiteral("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\n"
                           "1\tb1\tA\tB\tM\tGER\t\t\n"
                           "2\tÄ1\tA\tB\tM\tGER\t\t\n"
                           "3\tA2\tA\tB\tM\tGER\t\t\n"
                           "4\ta1\tA\tB\tM\tGER\t\t\n"
                           "5\tZ9\tA\tB\tL\tGER\t\t\n"
                           "6\tA1\tA\tB\tM\tGER\t\t\n"
                           "7\tä0\tA\tB\tM\tGER\t\t\n"
                           "8\t123456789012\tA\tB\tM\tGER\t\t\n")
                .toUtf8(); // a code too long: skipped
        std::vector<TCompetitor> list;
        QVERIFY(ImportFISCompetitors(com, QStringLiteral("xcom.csv"), list, nullptr).ok());
        // The points member has a header and no lines. It is read here because the order is
        // checked on the list as it stands after both steps, the way it goes on to be written.
        QVERIFY(ImportFISPoints("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\n",
                                QStringLiteral("xpts.csv"), list, nullptr)
                    .ok());
        QStringList codes;
        for (const TCompetitor &c : list)
            codes << QString(c.gender) + c.Text(TCompetitor::FisCode);
        // Z9 leads because L comes before M. a1 and A1 are equal without case and keep the order
        // of ids 4 and 6; ä0 and Ä1 follow b1. Seven of the eight athletes remain.
        QCOMPARE(codes, (QStringList{"LZ9", "Ma1", "MA1", "MA2", "Mb1", "Mä0", "MÄ1"}));
    }

    // The rules of single lines, on the members alone.
    void lineRules()
    {
        std::vector<TCompetitor> list;
        // The last column read is empty and its TAB ends the line: the value is there, empty.
        const QByteArray com("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\n"
                             "7\t42\tA\tB\tL\tGER\t1985-07-\t\n"
                             "8\t43\tC\tD\tM\tGER\t\n"); // too few values: not used
        QVERIFY(ImportFISCompetitors(com, QStringLiteral("xcom.csv"), list, nullptr).ok());
        // The first line stays although its date is incomplete and its status empty: a bad birth
        // date costs the value, not the athlete. The second line is short and is dropped.
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(list[0].status.isNull());
        QVERIFY(!list[0].birthDate.isValid());

        const QByteArray pts("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\n"
                             "7\tGS\t3.5\tx\t\t\n" // empty last value, position not a number
                             "7\tdh\t1\t2\n");     // too few values: not used
        QVERIFY(ImportFISPoints(pts, QStringLiteral("xpts.csv"), list, nullptr).ok());
        QCOMPARE(list[0].disciplines[FisGS].points, 3.5);
        // A position that is not a number becomes 99999, the mark for none, and the points of the
        // same line are kept.
        QCOMPARE(list[0].disciplines[FisGS].position, 99999);
        // The short dh line leaves its slot untouched.
        QCOMPARE(list[0].disciplines[FisDH].points, 9999.99);

        const TFISReadResult bad =
            ImportFISPoints("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\n"
                            "7\tsl\tn/a\t1\t\tY\n",
                            QStringLiteral("xpts.csv"), list, nullptr);
        QCOMPARE(bad.status, TFISRead::LineFailed);
        QCOMPARE(bad.error.line, 2);
        QVERIFY(bad.error.Text().contains(QStringLiteral("n/a")));

        // Every line ends with a TAB, the header too: the lines still have the header's count.
        QVERIFY(ImportFISCompetitors(com, QStringLiteral("xcom.csv"), list, nullptr).ok());
        QVERIFY(ImportFISPoints("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\t\n"
                                "7\tsl\t4.25\t3\t\tY\t\n",
                                QStringLiteral("xpts.csv"), list, nullptr)
                    .ok());
        QCOMPARE(list[0].disciplines[FisSL].points, 4.25);
        QCOMPARE(list[0].disciplines[FisSL].active, QChar(u'Y'));
        TFISList header;
        ImportFISHeader("listnumber\tseasoncode\tvalidfrom\tvalidto\t\n5\t2024\t2024-06-01\t2024-07-31\t\n",
                        QStringLiteral("xhdr.csv"), header);
        // The TAB at the end of the header adds no column, so the line with its own closing TAB
        // still fits and yields one list entry.
        QCOMPARE(header.header.size(), 1);
        QCOMPARE(header.header[0].validTo, QStringLiteral("2024-07-31"));
    }

    // Lines that cannot be taken and values beyond their columns: counted, named, never stored.
    void skippedAndImplausibleLines_data()
    {
        QTest::addColumn<QByteArray>("comLine"); // athlete 9, after athlete 7
        QTest::addColumn<QByteArray>("ptsLine"); // after a points line of athlete 7
        // A skipped line and a changed value are counted apart: the first loses the line, the
        // second keeps it with the value cut or dropped.
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("note");      // the first note; empty: none
        QTest::addColumn<int>("surnameLength"); // of athlete 9; -1: not in the list
        QTest::addColumn<double>("slPoints");   // of athlete 9
        QTest::addColumn<int>("slPosition");

        const QByteArray ok9 = "9\t44\tKURZ\tEva\tL\tAUT\t1990-01-01\tO\n";
        const QByteArray sl9 = "9\tsl\t12.50\t7\t\tY\n";
        QTest::newRow("plain") << ok9 << sl9 << 0 << 0 << QString() << 4 << 12.5 << 7;
        QTest::newRow("empty lines are no lines") << ok9 + "\n\n"
                                                  << sl9 + "\r\n\r\n"
                                                  << 0 << 0 << QString() << 4 << 12.5 << 7;
        // Athletes need a minimum number of values, seven for this header of eight columns, while
        // points lines must fit their six columns and are refused for one too many as well.
        QTest::newRow("athlete with too few values")
            << QByteArray("9\t44\tKURZ\tEva\tL\n") << QByteArray() << 1 << 0
            << "5 Werte statt mindestens 7, Zeile übersprungen (xcom.csv, Zeile 3)" << -1 << 0.0 << 0;
        QTest::newRow("points with a value too many")
            << ok9 << QByteArray("9\tsl\t12.50\t7\t\tY\tX\n") << 1 << 0
            << "7 Werte statt 6, Zeile übersprungen (xpts.csv, Zeile 3)" << 4 << 9999.99 << 99999;
        QTest::newRow("points with too few values")
            << ok9 << QByteArray("9\tsl\t12.50\n") << 1 << 0
            << "3 Werte statt 6, Zeile übersprungen (xpts.csv, Zeile 3)" << 4 << 9999.99 << 99999;
        // 1e308 is a number a double can hold, so parsing accepts it and the range from 0 to
        // 9999.99 has to turn it away. The complete line goes, with its position of 7.
        QTest::newRow("points 1e308")
            << ok9 << QByteArray("9\tsl\t1e308\t7\t\tY\n") << 1 << 0
            << "\"1e308\" liegt nicht zwischen 0 und 9999,99, Zeile übersprungen (xpts.csv, Zeile 3)" << 4 << 9999.99
            << 99999;
        QTest::newRow("negative points")
            << ok9 << QByteArray("9\tsl\t-0.01\t7\t\tY\n") << 1 << 0
            << "\"-0.01\" liegt nicht zwischen 0 und 9999,99, Zeile übersprungen (xpts.csv, Zeile 3)" << 4 << 9999.99
            << 99999;
        // Both upper limits are themselves allowed and lead to no note. The stored values are the
        // same as those of an empty slot.
        QTest::newRow("highest points and position")
            << ok9 << QByteArray("9\tsl\t9999.99\t99999\t\tY\n") << 0 << 0 << QString() << 4 << 9999.99 << 99999;
        // A position outside its range costs that value only: the points of 12.50 stay, the
        // position becomes 99999, and the line counts as changed, not as skipped.
        QTest::newRow("position -1 is none")
            << ok9 << QByteArray("9\tsl\t12.50\t-1\t\tY\n") << 0 << 1
            << "\"-1\" liegt nicht zwischen 0 und 99999, Wert verworfen (xpts.csv, Zeile 3)" << 4 << 12.5 << 99999;
        // A name that is too long is cut to its 30 characters and the athlete stays. The codes in
        // the rows further down are not cut; there the line is skipped.
        QTest::newRow("surname of 100,000 characters cut")
            << "9\t44\t" + QByteArray(100000, 'X') + "\tEva\tL\tAUT\t1990-01-01\tO\n"
            << sl9 << 0 << 1 << "Wert der Spalte \"lastname\" auf 30 Zeichen gekürzt (xcom.csv, Zeile 3)" << 30 << 12.5
            << 7;
        // Its points lines go with it, instead of calling the list incomplete.
        QTest::newRow("nation code of 5,000 characters")
            << "9\t44\tKURZ\tEva\tL\t" + QByteArray(5000, 'A') + "\t1990-01-01\tO\n"
            << sl9 << 1 << 0
            << "Wert der Spalte \"nationcode\" ist länger als 3 Zeichen, Zeile übersprungen (xcom.csv, Zeile 3)" << -1
            << 0.0 << 0;
        // Read with its points, but in neither list: named, so that the counts add up.
        QTest::newRow("gender neither L nor M")
            << QByteArray("9\t44\tKURZ\tEva\tX\tAUT\t1990-01-01\tO\n") << sl9 << 1 << 0
            << "Geschlecht \"X\" ist weder L noch M, Zeile übersprungen (xcom.csv, Zeile 3)" << 4 << 12.5 << 7;
        QTest::newRow("no gender") << QByteArray("9\t44\tKURZ\tEva\t\tAUT\t1990-01-01\tO\n") << sl9 << 1 << 0
                                   << "Geschlecht \"\" ist weder L noch M, Zeile übersprungen (xcom.csv, Zeile 3)" << 4
                                   << 12.5 << 7;
        // One character more than the 11 that are allowed. The athlete is not in the list, and his
        // points line adds no note of its own, so the count stays at 1.
        QTest::newRow("FIS code of 12 characters")
            << QByteArray("9\t123456789012\tKURZ\tEva\tL\tAUT\t1990-01-01\tO\n") << sl9 << 1 << 0
            << "Wert der Spalte \"fiscode\" ist länger als 11 Zeichen, Zeile übersprungen (xcom.csv, Zeile 3)" << -1
            << 0.0 << 0;
    }

    void skippedAndImplausibleLines()
    {
        QFETCH(QByteArray, comLine);
        QFETCH(QByteArray, ptsLine);
        QFETCH(int, skipped);
        QFETCH(int, changed);
        QFETCH(QString, note);
        QFETCH(int, surnameLength);
        QFETCH(double, slPoints);
        QFETCH(int, slPosition);
        std::vector<TCompetitor> list;
        // The same notes go to both readers, so the counts cover athletes and points together, and
        // the first note comes from whichever member had the first problem.
        TFISLineNotes notes;
        QVERIFY(
            ImportFISCompetitors("competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\n"
                                 "7\t42\tA\tB\tL\tGER\t1985-07-03\tO\n"
                                     + comLine,
                                 QStringLiteral("xcom.csv"), list, nullptr, &notes)
                .ok());
        QVERIFY(ImportFISPoints("competitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\n"
                                "7\tdh\t1.00\t1\t\tY\n"
                                    + ptsLine,
                                QStringLiteral("xpts.csv"), list, nullptr, &notes)
                    .ok());
        QCOMPARE(notes.skippedLines, skipped);
        QCOMPARE(notes.changedValues, changed);
        QCOMPARE(notes.first.isEmpty() ? QString() : notes.first.first().Text(), note);
        // Looks the athlete up by id and not by place, since the list is ordered by gender and FIS
        // code.
        auto nine = std::find_if(list.begin(), list.end(), [](const TCompetitor &c) { return c.competitorId == 9; });
        QCOMPARE(nine == list.end() ? -1 : int(nine->Text(TCompetitor::Surname).size()), surnameLength);
        if (nine != list.end()) {
            QCOMPARE(nine->disciplines[FisSL].points, slPoints);
            QCOMPARE(nine->disciplines[FisSL].position, slPosition);
        }
        // Athlete 7 is there in each case; a length of -1 means that he is alone.
        QCOMPARE(list.size(), size_t(surnameLength < 0 ? 1 : 2));
    }

    // The texts are bound as UTF-8 of their own making: it must be what Qt would give.
    void utf8OfTheTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII") << QStringLiteral("6530001");
        QTest::newRow("two bytes") << QStringLiteral("BJØRNSTAD Müller");
        QTest::newRow("three bytes") << QStringLiteral("€ Ωx");
        // The character lies beyond the 16-bit range. QString holds it as two units, which must be
        // joined into one sequence of four bytes.
        QTest::newRow("surrogate pair") << QString::fromUcs4(U"a\U0001F3BFb");
    }

    void utf8OfTheTexts()
    {
        QFETCH(QString, text);
        // Starts with content of its own, because the function has to append and must not
        // overwrite what is there.
        std::string out = "x";
        CodePage::AppendUtf8(out, text);
        QCOMPARE(QByteArray::fromStdString(out), "x" + text.toUtf8());
    }

    // The first few notes are named, the rest counted; cut values are said apart from skipped lines.
    void closingMessage()
    {
        TFISImportResult r;
        r.version = QStringLiteral("ALFP1224F");
        r.ladies = 12;
        r.men = 15;
        QCOMPARE(r.Message(),
                 QStringLiteral("FIS-Punkteliste ALFP1224F importiert: 12 Damen, 15 Herren, 0 Zeilen übersprungen."));
        for (int line = 2; line < 9; ++line)
            r.notes.Skipped(TFISLineError{QStringLiteral("com.csv"), line, QStringLiteral("kurz")});
        r.notes.Changed(TFISLineError{QStringLiteral("pts.csv"), 4, QStringLiteral("gekürzt")});
        QCOMPARE(r.Message(),
                 QStringLiteral("FIS-Punkteliste ALFP1224F importiert: 12 Damen, 15 Herren, 7 Zeilen übersprungen. "
                                "1 Wert gekürzt oder verworfen.\r\n"
                                "kurz (com.csv, Zeile 2)\r\nkurz (com.csv, Zeile 3)\r\nkurz (com.csv, Zeile 4)\r\n"
                                "kurz (com.csv, Zeile 5)\r\nkurz (com.csv, Zeile 6)\r\n... und 3 weitere"));
    }

    // A whole list with junk in it goes in without the junk, and countries.txt learns no long code.
    void junkIsLeftOutOfTablesAndCountryFile()
    {
        QList<QPair<QByteArray, QByteArray>> members = AlfpMembers();
        // Athlete 106 has a surname far too long but is kept with 30 characters, 107 goes because
        // of the nation code, and 108 because of its two values. That leaves 106 as the second
        // lady and adds no man.
        members[1].second += "106\t6530006\t" + QByteArray(200000, 'Y')
            + "\tLang\tL\tITA\t1990-01-01\tO\tZ\r\n"
              "107\t6530007\tWEIT\tWeg\tM\t"
            + QByteArray(5000, 'Q')
            + "\t1990-01-01\tO\tZ\r\n"
              "108\t6530008\r\n";
        // The line of 107 goes with its athlete and is not counted again. In the line of 106 the
        // points of 1e308 have the line skipped, so its position of -1 is not counted as a changed
        // value.
        members[2].second += "107\tdh\t1.00\t1\t\tY\r\n"
                             "106\tsl\t1e308\t-1\t\tY\r\n";
        const QString path = file(QStringLiteral("ALFP0101F.zip"));
        QVERIFY(WriteRawZip(path, members));
        ScriptedAnswerer answers;
        const TFISImportResult result = ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr));
        QVERIFY(result.imported);
        QCOMPARE(result.ladies, 2);
        QCOMPARE(result.men, 3);
        // Two header lines, the athlete of gender X, two athletes, one points line.
        QCOMPARE(result.notes.skippedLines, 2 + 1 + 3);
        // The one change is the surname of 106.
        QCOMPARE(result.notes.changedValues, 1);
        QCOMPARE(answers.texts(), QStringList{result.Message()});
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarl"), QStringLiteral("6530006"),
                     QStringLiteral("SURNAME, SLPOINTS, SLPOS")),
                 (QVariantList{QString(30, QLatin1Char('Y')), 9999.99, 99999.0}));
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT COUNT(*) FROM tblFISalarm WHERE FISCODE='6530007'")).toInt(), 0);
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT MAX(LENGTH(NAT)) FROM tblFISalarm")).toInt(), 3);
        // ITA comes with athlete 106 and NOR with BJØRNSTAD. New codes go in at their sorted place
        // without a name, and the existing lines keep theirs.
        QCOMPARE(ReadFile(file(QStringLiteral("countries.txt"))),
                 Cp1252(QStringLiteral("AUT Österreich\r\nGER Deutschland\r\nITA\r\nNOR\r\nSUI Schweiz\r\n")));

        // A long code that reached a table by another way is no code of the nation list either.
        DbExec(db(), QStringLiteral("INSERT INTO tblFISalarm (FISCODE, NAT) VALUES ('1', 'GERMANY')"));
        // The returned list holds the codes that were added. GERMANY is longer than three
        // characters, so nothing is added and the list is empty.
        QCOMPARE(UpdateCountryFile(db(), {QStringLiteral("tblFISalarm")}, file(QStringLiteral("countries.txt"))),
                 QStringList());
    }

    void alfpZipImports()
    {
        // The old list goes in first, so the counts and rows below also show that the import
        // removed it.
        seedOldList();
        const QString path = file(QStringLiteral("ALFP1224F.zip"));
        QVERIFY(WriteRawZip(path, AlfpMembers()));
        ScriptedAnswerer answers;
        const TFISImportResult result = ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr));
        // The two header lines that are not used are named, and so is the athlete of gender X, who
        // is in neither list; code "zz" is a rule, not junk.
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral(
                     "FIS-Punkteliste TEST2024 importiert: 1 Damen, 3 Herren, 3 Zeilen übersprungen.\r\n"
                     "\"1.6.2024\" ist kein gültiges Datum, Zeile übersprungen (TEST2024hdr.csv, Zeile 3)\r\n"
                     "3 Werte statt 5, Zeile übersprungen (TEST2024hdr.csv, Zeile 4)\r\n"
                     "Geschlecht \"X\" ist weder L noch M, Zeile übersprungen (TEST2024com.csv, Zeile 6)")});
        QCOMPARE(answers.messages[0].icon, UserDialogs::Icon::Information);
        // The result given to the caller and the box shown to the user must carry the same text.
        QVERIFY(result.imported);
        QCOMPARE(result.Message(), answers.messages[0].text);

        const QString cols =
            QStringLiteral("SURNAME, NAME, NAT, BIRTHDATE, FISSTATUS, DHPOINTS, DHPOS, DHPEN, DHACTIVE, "
                           "SLPOINTS, SLPOS, SLPEN, SLACTIVE, GSPOINTS, GSPOS, SCPOINTS, SCPOS, SCPEN, SCACTIVE");
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarl")).size(), 1);
        // An existing slot has its values, with DH at 25.5 and place 120. GS and SC have no line
        // for this athlete and hold 9999.99, 99999 and empty marks.
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarl"), QStringLiteral("6530001"), cols),
                 (QVariantList{QStringLiteral("MÜLLER"), QStringLiteral("Anna-Lena"), QStringLiteral("GER"),
                               Day(1985, 7, 3), QStringLiteral("O"), 25.5, 120.0, QString(""), QStringLiteral("Y"),
                               12.34, 15.0, QStringLiteral("*"), QStringLiteral("Y"), 9999.99, 99999.0, 9999.99,
                               99999.0, QString(""), QString("")}));
        // The men in FIS-code order; gender X is not written anywhere.
        QSqlQuery men = DbExec(db(), QStringLiteral("SELECT FISCODE FROM tblFISalarm ORDER BY rowid"));
        QStringList codes;
        while (men.next())
            codes << men.value(0).toString();
        QCOMPARE(codes, (QStringList{"6530002", "6530003", "6530004"}));
        // Points of 0.0 are a result and are kept as such, and the blank position of the SC line
        // becomes 99999. The blank status is an empty text, not NULL.
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarm"), QStringLiteral("6530003"),
                     QStringLiteral("SURNAME, FISSTATUS, GSPOINTS, GSPOS, SCPOINTS, SCPOS")),
                 (QVariantList{QStringLiteral("BJØRNSTAD"), QString(""), 0.0, 1.0, 45.67, 99999.0}));
        // The text form gives this date as 03.07.1985, which is not the year-first form, so the
        // column is NULL while the athlete is kept.
        QVERIFY(Row(db(), QStringLiteral("tblFISalarm"), QStringLiteral("6530002"), QStringLiteral("BIRTHDATE"))[0]
                    .isNull());
        // An athlete without any points line: every slot empty.
        QVariantList none;
        // Five disciplines with four values each, matching the twenty columns asked for below.
        for (int i = 0; i < 5; ++i)
            none << 9999.99 << 99999.0 << QString("") << QString("");
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarm"), QStringLiteral("6530004"),
                     QStringLiteral(
                         "DHPOINTS,DHPOS,DHPEN,DHACTIVE,SLPOINTS,SLPOS,SLPEN,SLACTIVE,GSPOINTS,GSPOS,GSPEN,GSACTIVE,"
                         "SGPOINTS,SGPOS,SGPEN,SGACTIVE,SCPOINTS,SCPOS,SCPEN,SCACTIVE")),
                 none);
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT COUNT(*) FROM tblFISalarm WHERE FISCODE='6530005'")).toInt(), 0);

        // One header line of three was usable, and the row seeded with number 1 is gone.
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalina")),
                 QStringList{QStringLiteral("5|2024|%1|%2").arg(Day(2024, 6, 1)).arg(Day(2024, 7, 31))});
        // Types 0 to 2 carry the prefix of the members, not the name of the zip. Type 3 keeps the
        // version of its own list.
        QCOMPARE(DumpTable(db(), QStringLiteral("tblListenVersion")),
                 (QStringList{"0|TEST2024", "1|TEST2024", "2|TEST2024", "3|rkb/1", "4|NULL", "8|NULL"}));
        // NOR is new; SUI belongs to the athlete who was not written. Sorted, encoding kept.
        QCOMPARE(ReadFile(file(QStringLiteral("countries.txt"))),
                 Cp1252(QStringLiteral("AUT Österreich\r\nGER Deutschland\r\nNOR\r\nSUI Schweiz\r\n")));
    }

    // A header line that cannot be stored is reported and skipped; the list itself goes in.
    void failingHeaderLineIsSkipped()
    {
        QList<QPair<QByteArray, QByteArray>> members = AlfpMembers();
        // The value has the ten characters of a date and so passes the check that drops
        // "1.6.2024", but there is no month 13. It fails when it is to be stored, which leads to a
        // box and a log entry of its own.
        members[0].second += "8\t2024\t2024-13-45\t2024-07-31\tTest\r\n";
        const QString path = file(QStringLiteral("list.zip"));
        QVERIFY(WriteRawZip(path, members));
        ScriptedAnswerer answers;
        ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr));
        // One box for the failed header line and one closing box; the athletes are not affected.
        QCOMPARE(answers.texts().size(), 2);
        QCOMPARE(answers.texts().first(),
                 QStringLiteral("DB-Fehler [ImportFIS]: \"2024-13-45\" ist kein gültiges Datum"));
        QVERIFY(answers.texts().last().startsWith(
            QStringLiteral("FIS-Punkteliste TEST2024 importiert: 1 Damen, 3 Herren")));
        QCOMPARE(dbErrorLog().size(), 1);
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalina")).size(), 1);
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarm")).size(), 3);
    }

    void refusedChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("zip");  // empty: a text file named .zip
        QTest::addColumn<QString>("message"); // part of the one box shown
        QTest::addColumn<bool>("logged");

        QList<QPair<QByteArray, QByteArray>> incomplete = AlfpMembers();
        // Points for an id that no athlete line has suggest an incomplete member, so the list is
        // refused instead of dropping the line.
        incomplete[2].second += "999\tdh\t1.00\t1\t\tY\r\n";
        QTest::newRow("points of an athlete not in the list")
            << RawZip(incomplete) << "nicht alle Läuferdatensätze" << false;

        // A damaged athlete line is named, not blamed on the list type.
        QList<QPair<QByteArray, QByteArray>> damaged = AlfpMembers();
        damaged[1].second.replace("102\t6530002\tTESTER\tMax\tM\tAUT\t03.07.1985\tO\tZ", "102\t6530002\tTESTER\tMax");
        QTest::newRow("damaged athlete line")
            << RawZip(damaged) << "beschädigte Läuferzeile: 4 Werte statt mindestens 8 (TEST2024com.csv, Zeile 4)"
            << false;

        QTest::newRow("members of different lists")
            << RawZip({{"AAAhdr.csv", kHdr}, {"BBBcom.csv", kCom}, {"BBBpts.csv", kPts}})
            << "gehören nicht zur selben Liste" << false;
        QTest::newRow("header and athletes only")
            << RawZip({{"Lhdr.csv", kHdr}, {"Lcom.csv", kCom}}) << "enthält keine importierbaren Daten" << false;
        QTest::newRow("foreign zip") << RawZip({{"readme.txt", "hello"}}) << "enthält keine importierbaren Daten"
                                     << false;

        QList<QPair<QByteArray, QByteArray>> badId = AlfpMembers();
        // An id that is not a number cannot be matched with any points line. It ends the import
        // with a logged error, unlike the refusals around it.
        badId[1].second.replace("104\t", "abc\t");
        QTest::newRow("athlete id not a number")
            << RawZip(badId) << "DB-Fehler [ImportFIS]: \"abc\" ist keine gültige Ganzzahl" << true;
        QList<QPair<QByteArray, QByteArray>> shortFirst = AlfpMembers();
        // Only the first athlete line is short, with six values under nine columns; the lines of
        // kCom follow without their header. A bad first line leads to the message about missing
        // data, a bad later one to the message naming the line.
        shortFirst[1].second =
            "competitorid\tfiscode\tlastname\tfirstname\tgender\tnationcode\tbirthdate\tstatus\tskiclub\r\n"
            "101\t6530001\tX\tY\tL\tGER\r\n"
            + kCom.mid(kCom.indexOf('\n') + 1);
        QTest::newRow("first athlete line too short")
            << RawZip(shortFirst) << "enthält keine importierbaren Daten" << false;
        // The member name leads out of the folder used for unpacking, so the unpacking is refused
        // and nothing of the archive is imported.
        QTest::newRow("dBase member climbing out of TEMP")
            << RawZip({{"../alarl0910.dbf", MakeDbf(CompetitorFields(true), LadiesRecords(), 0x02)}})
            << "Fehler beim Entpacken der Datei \"../alarl0910.dbf\"" << false;
        QTest::newRow("not a zip") << QByteArray() << "ist keine gültige ZIP-Datei." << false;

        // The ladies go in first; the damaged men take them back out.
        const QByteArray ladies = MakeDbf(CompetitorFields(true), LadiesRecords(), 0x02);
        const QByteArray men = MakeDbf(CompetitorFields(true), MenRecords(), 0x02);
        // Bytes 8 and 9 of a dBase header hold its length and bytes 10 and 11 the length of a
        // record, low byte first. Cutting at header + one record + 10 bytes leaves one whole
        // record and a piece of the second.
        const int headerLength = uchar(men[8]) | uchar(men[9]) << 8;
        const int recordLength = uchar(men[10]) | uchar(men[11]) << 8;
        QTest::newRow("dBase men cut short")
            << RawZip({{"alarl0910.dbf", ladies}, {"alarm0910.dbf", men.left(headerLength + recordLength + 10)}})
            << "Die Datei \"alarm0910.dbf\" ist unvollständig oder beschädigt: der Dateikopf nennt 3 Datensätze, "
               "die Datei enthält nur 1."
            << false;
        QByteArray endless = men;
        // Bytes 4 to 7 hold the number of records, low byte first, so these four bytes read as
        // 0x7FFFFFFF or 2147483647. The import has to compare the number with the size of the file
        // before it relies on it.
        endless.replace(4, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
        QTest::newRow("dBase men counting 0x7FFFFFFF records")
            << RawZip({{"alarl0910.dbf", ladies}, {"alarm0910.dbf", endless}})
            << "Die Datei \"alarm0910.dbf\" ist unvollständig oder beschädigt: der Dateikopf nennt 2147483647 "
               "Datensätze"
            << false;
    }

    void refusedChangesNothing()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        seedOldList();
        // Taken after the old list is seeded and compared after the refusal, so a table emptied
        // and not restored would be noticed.
        const QStringList before = Snapshot(db());
        const QString path = file(QStringLiteral("list.zip"));
        QVERIFY(WriteFile(path, zip.isEmpty() ? QByteArray("[ERROR] no list\r\n") : zip));

        ScriptedAnswerer answers;
        TNoProgress progress;
        ImportFISPunkteliste(path, &progress);
        // One box and no more: a refusal must not be followed by a closing message.
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages[0].text.contains(message), qPrintable(answers.messages[0].text));
        QCOMPARE(Snapshot(db()), before);
        QVERIFY(!DbInTransaction(db()));
        QCOMPARE(ReadFile(file(QStringLiteral("countries.txt"))), kCountries);
        QCOMPARE(dbErrorLog().size(), logged ? 1 : 0);
        // Files unpacked on the way have to be removed again when the import is refused.
        QCOMPARE(QDir(file(QStringLiteral("TEMP"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The closing message, good or bad, is not hidden under the progress window of the import.
    void progressWindowGoesBeforeTheMessage_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::newRow("list imported") << true;
        QTest::newRow("no archive") << false;
    }
    void progressWindowGoesBeforeTheMessage()
    {
        QFETCH(bool, valid);
        const QString path = file(QStringLiteral("list.zip"));
        if (valid) {
            QVERIFY(WriteRawZip(path, AlfpMembers()));
        } else {
            QFile bad(path);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("no archive");
        }
        TProgressForm form;
        // The window has to be visible before the import starts; otherwise its being hidden at the
        // message would prove nothing.
        form.Start();
        // Notes whether the progress window is visible at the moment a message is asked for, then
        // answers as the scripted user does. Looking after the import would be too late to tell
        // which came first.
        struct Watching : ScriptedAnswerer {
            int message(const UserDialogs::MessageRequest &req) override
            {
                progressShown << progress->isVisible();
                return ScriptedAnswerer::message(req);
            }
            TProgressForm *progress = nullptr;
            QList<bool> progressShown;
        } answers;
        answers.progress = &form;
        QCOMPARE(ImportFISPunkteliste(path, &form).imported, valid);
        // The list has one entry, so exactly one message came, and the window was already hidden
        // by then.
        QCOMPARE(answers.progressShown, QList<bool>{false});
    }

    void escInTheProgressDialogRollsBack_data()
    {
        QTest::addColumn<bool>("dbase");
        QTest::addColumn<QString>("pressEscAt"); // caption step at which Esc is pressed
        QTest::newRow("reading the points") << false << "lese FIS Punktestände";
        // The ladies are already written when this step begins, so the cancel has to take back
        // finished work and not merely stop.
        QTest::newRow("writing the men after the ladies") << false << "schreibe FIS Herren";
        QTest::newRow("dBase men after the ladies") << true << "(FIS Herren)";
    }

    void escInTheProgressDialogRollsBack()
    {
        QFETCH(bool, dbase);
        QFETCH(QString, pressEscAt);
        seedOldList();
        const QStringList before = Snapshot(db());
        const QString path = file(QStringLiteral("list.zip"));
        if (dbase)
            QVERIFY(WriteRawZip(path,
                                {{"alarl0910.dbf", MakeDbf(CompetitorFields(true), LadiesRecords(), 0x02)},
                                 {"alarm0910.dbf", MakeDbf(CompetitorFields(true), MenRecords(), 0x02)}}));
        else
            QVERIFY(WriteRawZip(path, AlfpMembers()));

        TProgressForm form;
        form.Start();
        bool pressed = false;
        // The caption changes while the import is running, so this handler presses Esc from inside
        // it, at a known step. The flag keeps it to a single key press even if later captions
        // contain the same text.
        connect(&form, &QWidget::windowTitleChanged, this, [&](const QString &title) {
            QCOMPARE(form.StageLabel->text(), title); // the step shows in the window too
            if (!pressed && title.contains(pressEscAt)) {
                pressed = true;
                QTest::keyClick(&form, Qt::Key_Escape);
            }
        });
        ScriptedAnswerer answers;
        ImportFISPunkteliste(path, &form);
        // Without this check a caption that was reworded would let the test go by without any
        // cancel.
        QVERIFY(pressed);
        QVERIFY(form.Cancelled);
        QVERIFY(form.isVisible()); // the import releases the dialog, not Esc
        // A cancel by the user is not answered with a message, neither an error nor a count.
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(Snapshot(db()), before);
        QVERIFY(!DbInTransaction(db()));
    }

    void dBaseFormGivesTheSameRows()
    {
        const QString alfp = file(QStringLiteral("ALFP.zip"));
        QVERIFY(WriteRawZip(alfp, AlfpMembers()));
        ScriptedAnswerer answers;
        QVERIFY(ImportFISPunkteliste(alfp, static_cast<TImportProgress *>(nullptr)).imported);
        answers.messages.clear();
        QStringList fromText;
        // The version table is left out on purpose of the comparison: it names the source, which
        // differs between the two forms, and is checked separately at the end.
        for (const char *t : {"tblFISalarl", "tblFISalarm", "tblFISalina"})
            fromText << DumpTable(db(), QLatin1String(t));
        // One lady, three men and one header row. The check keeps two empty results from counting
        // as equal.
        QCOMPARE(fromText.size(), 5);

        // Emptied by hand, so rows left from the first import cannot pass for those of the second.
        DbExec(db(), QStringLiteral("DELETE FROM tblFISalarl"));
        DbExec(db(), QStringLiteral("DELETE FROM tblFISalarm"));
        DbExec(db(), QStringLiteral("DELETE FROM tblFISalina"));
        const QString alfia = file(QStringLiteral("ALFIA.zip"));
        // The four members are told apart by their names, whatever their order, and readme.txt has
        // no part in the import or its counts.
        QVERIFY(WriteRawZip(alfia,
                            {{"alarl0910.dbf", MakeDbf(CompetitorFields(true), LadiesRecords(), 0x02)},
                             {"readme.txt", "ignored"},
                             {"alarm0910.dbf", MakeDbf(CompetitorFields(true), MenRecords(), 0x02)},
                             {"alina0910.dbf", HeaderDbf()}}));
        const TFISImportResult result = ImportFISPunkteliste(alfia, static_cast<TImportProgress *>(nullptr));
        // Closes as the text form does, named by the first list file of the archive.
        QVERIFY(result.imported);
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral(
                     "FIS-Punkteliste alarl0910 importiert: 1 Damen, 3 Herren, 1 Zeile übersprungen.\r\n"
                     "Wert der Spalte \"VALIDFROM\" ist leer, Zeile übersprungen (alina0910.dbf, Zeile 2)")});
        QCOMPARE(int(answers.messages[0].icon), int(UserDialogs::Icon::Information));
        QCOMPARE(result.Message(), answers.texts().first());
        QStringList fromDbf;
        for (const char *t : {"tblFISalarl", "tblFISalarm", "tblFISalina"})
            fromDbf << DumpTable(db(), QLatin1String(t));
        QCOMPARE(fromDbf, fromText);
        // Each dBase file gives its own name as the version of its type, where the text form has
        // one prefix for types 0 to 2.
        QCOMPARE(DumpTable(db(), QStringLiteral("tblListenVersion")),
                 (QStringList{"0|alarl0910", "1|alarm0910", "2|alina0910", "3|NULL", "4|NULL", "8|NULL"}));
    }

    // The menu command: its open dialog with the extension following the filter, then the import.
    void menuCommand()
    {
        const QString path = file(QStringLiteral("ALFP1224F.zip"));
        QVERIFY(WriteRawZip(path, AlfpMembers()));
        TSubsystemRegistrar registrar;
        // The import command belongs to the registration subsystem, which has to be registered
        // before the menu command is called.
        RegisterRegistration(registrar);
        TMainForm form;
        // Points the global MainForm at the local form for as long as this object lives.
        const TPointTo pointMainForm(MainForm, &form);
        form.FMode = ModeKeinBewerb;
        ScriptedAnswerer answers;
        // The scripted user picks this file in the open dialog, which is recorded in fileRequests
        // for the checks below.
        answers.fileAnswers << path;
        MainCommands::FISPunkteliste1(form);

        QCOMPARE(answers.fileRequests.size(), 1);
        const UserDialogs::FileRequest &req = answers.fileRequests.first();
        QCOMPARE(req.caption, QStringLiteral("FIS-Punkteliste importieren"));
        QCOMPARE(req.directory, Settings.DataDir);
        QCOMPARE(req.filter, QStringLiteral("FIS-Punkteliste (ZIP) (*.zip);;FIS-Punkteliste (Einzeln) (*.dbf)"));
        QCOMPARE(req.defaultSuffix, QStringLiteral("zip"));
        // The suffixes stand in the order of the two filter entries, zip first and dbf second.
        QCOMPARE(req.filterSuffixes, (QStringList{"zip", "dbf"}));
        // The command may change the mode while it works, but has to hand it back as it was.
        QCOMPARE(int(form.FMode), int(ModeKeinBewerb));
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().startsWith(
            QStringLiteral("FIS-Punkteliste TEST2024 importiert: 1 Damen, 3 Herren")));
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarm")).size(), 3);
    }

    // A points list cut in the download: refused with the file named, the old list kept whole.
    void cutDbaseFileChangesNothing()
    {
        seedOldList();
        const QStringList before = Snapshot(db());
        QList<QList<QByteArray>> ladies;
        for (int i = 0; i < 40; ++i) {
            QList<QByteArray> r = LadiesRecords().first();
            r[0] = QByteArray::number(6530100 + i);
            ladies << r;
        }
        const QString path = file(QStringLiteral("alarl0910.dbf"));
        // The header takes 32 + 27 * 32 + 1 = 897 bytes and a record 155. Of 2000 bytes that
        // leaves room for seven whole records, up to byte 1982, and the piece of an eighth.
        QVERIFY(WriteFile(path, MakeDbf(CompetitorFields(true), ladies, 0x02).left(2000)));

        ScriptedAnswerer answers;
        TNoProgress progress;
        ImportFISPunkteliste(path, &progress);
        QCOMPARE(
            answers.texts(),
            QStringList{QStringLiteral("Die Datei \"%1\" ist unvollständig oder beschädigt: der Dateikopf nennt 40 "
                                       "Datensätze, die Datei enthält nur 7.\r\nEs wurde nichts importiert.")
                            .arg(path)});
        QCOMPARE(int(answers.messages[0].icon), int(UserDialogs::Icon::Error));
        QCOMPARE(Snapshot(db()), before);
        QVERIFY(!DbInTransaction(db()));
        QCOMPARE(ReadFile(file(QStringLiteral("countries.txt"))), kCountries);
        // A damaged file is not a database error: it appears in the log under the name of the
        // import and not among the DB-Error lines.
        QCOMPARE(dbErrorLog(), QStringList());
        QVERIFY(QString::fromUtf8(ReadFile(m_log->fileName()))
                    .contains(QStringLiteral("ImportFIS: %1: der Dateikopf").arg(path)));
    }

    // A record the table refuses is reported, dropped and counted as skipped in the closing message.
    void dBaseFileWithRefusedRecord()
    {
        const QString path = file(QStringLiteral("alarm0911.dbf"));
        // DHPOINTS is a character column here, so "abc" can stand in the file and is refused only
        // when the record is stored. The second record must still go in.
        QVERIFY(WriteFile(path,
                          MakeDbf({{"FISCODE", 'C', 7, 0}, {"NAT", 'C', 3, 0}, {"DHPOINTS", 'C', 7, 0}},
                                  {{"6530001", "GER", "abc"}, {"6530002", "AUT", "1.5"}}, 0x02)));
        ScriptedAnswerer answers;
        const TFISImportResult result = ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr));
        QVERIFY(result.imported);
        QCOMPARE(answers.texts().size(), 2);
        QVERIFY2(answers.texts().first().startsWith(QStringLiteral("DB-Fehler [ImportFIS]: ")),
                 qPrintable(answers.texts().first()));
        QCOMPARE(answers.texts().last(),
                 QStringLiteral("FIS-Punkteliste alarm0911 importiert: 0 Damen, 1 Herren, 1 Zeile übersprungen.\r\n")
                     + answers.texts().first().mid(QStringLiteral("DB-Fehler [ImportFIS]: ").size())
                     + QStringLiteral(" (alarm0911.dbf, Zeile 1)"));
        // The file has no NAME column, and the missing name is stored as "(?)".
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarm"), QStringLiteral("6530002"), QStringLiteral("DHPOINTS, NAME")),
                 (QVariantList{1.5, QStringLiteral("(?)")}));
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarm")).size(), 1);
    }

    // A full disk is no bad row: the dBase list ends at the first one with one German message, and
    // the old list stays whole, in the single file and in the zip of the older form alike; with
    // room the same file goes in whole.
    void fullDiskKeepsTheOldList_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("dBase file") << false;
        QTest::newRow("zip of dBase files") << true;
    }
    void fullDiskKeepsTheOldList()
    {
        QFETCH(bool, zip);
        seedOldList();
        QList<QList<QByteArray>> ladies;
        // The codes must differ from one another, and the long first name makes the rows larger,
        // so that the list outgrows the page limit partway.
        for (int i = 0; i < 3000; ++i) {
            QList<QByteArray> r = LadiesRecords().first();
            r[0] = QByteArray::number(6530100 + i);
            r[2] = "Vorname mit einer gewissen Laenge";
            ladies << r;
        }
        const QByteArray dbf = MakeDbf(CompetitorFields(true), ladies, 0x02);
        const QString path = file(zip ? QStringLiteral("alfia.zip") : QStringLiteral("alarl0910.dbf"));
        // The men's file behind the failing one is never reached: the nation list stays too.
        QVERIFY(
            zip ? WriteRawZip(
                path, {{"alarl0910.dbf", dbf}, {"alarm0910.dbf", MakeDbf(CompetitorFields(true), MenRecords(), 0x02)}})
                : WriteFile(path, dbf));
        const QStringList before = Snapshot(db());
        ScriptedAnswerer answers;
        {
            // The limit ends with the block, before the second import of the same file.
            TDbPageLimit full(db(), 20);
            QVERIFY(!ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr)).imported);
        }
        QVERIFY(!DbInTransaction(db()));
        QCOMPARE(Snapshot(db()), before);
        // One message for 3000 records: running out of space ends the import, where a refused
        // record would be reported and passed over.
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY2(answers.texts().first().startsWith(QStringLiteral("DB-Fehler [ImportFIS]: Der Datenträger ist voll")),
                 qPrintable(answers.texts().first()));
        QCOMPARE(dbErrorLog().size(), 1);
        QCOMPARE(ReadFile(file(QStringLiteral("countries.txt"))), kCountries);

        // Shows that the failure came from the lack of room and not from the file, and that the
        // connection can be used again afterwards.
        QVERIFY(ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr)).imported);
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarl")).size(), 3000);
    }

    void singleDbaseFile()
    {
        seedOldList();
        const QStringList menBefore = DumpTable(db(), QStringLiteral("tblFISalarm"));
        const QString path = file(QStringLiteral("ALARL0910.DBF"));
        // Built without the SC columns, and the last three records give fewer values than there
        // are columns. The first name of the third is blank, and the star marks the fourth as
        // deleted.
        QVERIFY(WriteFile(
            path,
            MakeDbf(CompetitorFields(false),
                    {{"6530001", Cp850(QStringLiteral("MÜLLER")), "Anna", "GER", "19850703", "O", "25.50", "120"},
                     {"", "KEINCODE", "X", "GER"},       // no FIS code: not copied
                     {"6530009", "OHNENAME", "", "GER"}, // NAME "(?)"
                     {"*", "6530010", "GELOESCHT", "Eva", "GER"}},
                    0x02)));
        ScriptedAnswerer answers;
        const TFISImportResult result = ImportFISPunkteliste(path, static_cast<TImportProgress *>(nullptr));
        // The record without a code counts as skipped; the deleted one is no record of the list.
        QVERIFY(result.imported);
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral(
                     "FIS-Punkteliste ALARL0910 importiert: 2 Damen, 0 Herren, 1 Zeile übersprungen.\r\n"
                     "Wert der Spalte \"FISCODE\" ist leer, Zeile übersprungen (ALARL0910.DBF, Zeile 2)")});
        // Cleared here so that the last part of the test can check that nothing further was said.
        answers.messages.clear();
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarl")).size(), 2);
        // The file has no SC columns, so that slot gets its defaults: 9999.99, 99999, an empty
        // penalty and "Y" as the active mark.
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarl"), QStringLiteral("6530001"),
                     QStringLiteral("SURNAME, BIRTHDATE, DHPOINTS, DHPOS, SCPOINTS, SCPOS, SCPEN, SCACTIVE")),
                 (QVariantList{QStringLiteral("MÜLLER"), Day(1985, 7, 3), 25.5, 120.0, 9999.99, 99999.0, QString(""),
                               QStringLiteral("Y")}));
        QCOMPARE(Row(db(), QStringLiteral("tblFISalarl"), QStringLiteral("6530009"), QStringLiteral("NAME")),
                 QVariantList{QStringLiteral("(?)")});
        // A single file replaces its own table and version only: the men's rows stay, and type 1
        // below keeps its old version.
        QCOMPARE(DumpTable(db(), QStringLiteral("tblFISalarm")), menBefore);
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=0")).toString(),
                 QStringLiteral("ALARL0910"));
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=1")).toString(),
                 QStringLiteral("OLDLIST"));
        // Only GER among the ladies, which the list knows: the file stays as it was.
        QCOMPARE(ReadFile(file(QStringLiteral("countries.txt"))), kCountries);

        // A file of no known kind: nothing happens, nothing is said.
        const QStringList before = Snapshot(db());
        const QString other = file(QStringLiteral("punkte.dbf"));
        // The same content under another name. The kind of list is told by the file name, so the
        // import returns without a change or a message.
        QFile::copy(path, other);
        QVERIFY(!ImportFISPunkteliste(other, static_cast<TImportProgress *>(nullptr)).imported);
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(Snapshot(db()), before);
    }
};

QTEST_MAIN(TestImportFIS)
#include "tst_importfis.moc"
