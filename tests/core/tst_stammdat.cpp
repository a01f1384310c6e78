// Master-database schema: version 1 to 7, the master database of the build, creation when missing.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/LogFile.h"
#include "core/Verbaende.h"

#include "DbSchemaDump.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using SchemaDump::TableExpect;

namespace {

// Builds one expected column text: T("code", "VARCHAR(9)") gives "code VARCHAR(9) COLLATE GERMAN",
// and without a type the column is TEXT. Columns that don't carry the collation, such as the REAL
// and INTEGER ones, are written out by hand instead.
QString T(const QString &name, const QString &type = QStringLiteral("TEXT"))
{
    return name + QLatin1Char(' ') + type + QStringLiteral(" COLLATE GERMAN");
}

// The 26 columns shared by tblFISalarl and tblFISalarm: 6 for the person, 4 for each of four
// disciplines and 4 for SC.
QStringList FisColumns()
{
    QStringList cols{T(QStringLiteral("FISCODE"), QStringLiteral("VARCHAR(11)")),
                     T(QStringLiteral("SURNAME"), QStringLiteral("VARCHAR(30)")),
                     T(QStringLiteral("NAME"), QStringLiteral("VARCHAR(30)")),
                     T(QStringLiteral("NAT")),
                     QStringLiteral("BIRTHDATE REAL"),
                     T(QStringLiteral("FISSTATUS"))};
    // Each prefix yields its four columns together, so DH gives DHPOINTS, DHPOS, DHPEN and
    // DHACTIVE before the first SL column.
    for (const char *d : {"DH", "SL", "GS", "SG"}) {
        const QString p = QLatin1String(d);
        cols << p + QStringLiteral("POINTS REAL") << p + QStringLiteral("POS REAL") << T(p + QStringLiteral("PEN"))
             << T(p + QStringLiteral("ACTIVE"));
    }
    // The SC columns stand apart from the loop because they have defaults. Step 7 adds them to
    // tables that may already hold rows, and those rows then show these values.
    cols << QStringLiteral("SCPOINTS REAL DEFAULT 9999.99") << QStringLiteral("SCPOS REAL DEFAULT 99999")
         << QStringLiteral("SCPEN VARCHAR(1) DEFAULT '' COLLATE GERMAN")
         << QStringLiteral("SCACTIVE VARCHAR(1) DEFAULT 'Y' COLLATE GERMAN");
    return cols;
}

// The whole expected schema, ten tables, each with its name, columns and indexes. It is tied to
// version 7: a new schema step needs its changes entered here too, or schemaAtVersion7 reports a
// difference.
QList<TableExpect> Version7()
{
    // Shared by the two tables whose ids the database hands out. tblVG has a plain key instead,
    // since its ids are the numbers read from the associations file.
    const QString counter = QStringLiteral("id INTEGER PK1 AUTOINCREMENT");
    return {
        {QStringLiteral("tblVersion"), {QStringLiteral("version INTEGER")}, {}, {}},
        {QStringLiteral("tblListenVersion"), {QStringLiteral("typ INTEGER"), T(QStringLiteral("version"))}, {}, {}},
        {QStringLiteral("tblRKBPunkte"),
         {QStringLiteral("typ INTEGER"), T(QStringLiteral("nachname")), T(QStringLiteral("vorname")),
          T(QStringLiteral("code")), T(QStringLiteral("geschlecht"), QStringLiteral("VARCHAR(1)")),
          QStringLiteral("jahrgang INTEGER"), T(QStringLiteral("verein")), QStringLiteral("punkte REAL")},
         {},
         {}},
        {QStringLiteral("tblFISalarl"), FisColumns(), {}, {}},
        {QStringLiteral("tblFISalarm"), FisColumns(), {}, {}},
        {QStringLiteral("tblFISalina"),
         {T(QStringLiteral("LISTNUMBER")), T(QStringLiteral("LISTSEASON")), QStringLiteral("VALIDFROM REAL"),
          QStringLiteral("VALIDTO REAL")},
         {},
         {}},
        {QStringLiteral("tblVG"),
         {QStringLiteral("id INTEGER PK1"), T(QStringLiteral("abkz"), QStringLiteral("VARCHAR(3)")),
          T(QStringLiteral("vgname"))},
         {},
         {}},
        {QStringLiteral("tblPunkte"), {QStringLiteral("rang INTEGER PK1"), QStringLiteral("punkte REAL")}, {}, {}},
        {QStringLiteral("tblVerein"),
         {counter, T(QStringLiteral("nachname"), QStringLiteral("VARCHAR(80)")),
          T(QStringLiteral("vorname"), QStringLiteral("VARCHAR(80)")),
          T(QStringLiteral("code"), QStringLiteral("VARCHAR(9)")),
          T(QStringLiteral("geschlecht"), QStringLiteral("CHAR(1)")), QStringLiteral("jahrgang INTEGER"),
          T(QStringLiteral("verein"), QStringLiteral("VARCHAR(80)")),
          T(QStringLiteral("nvg"), QStringLiteral("VARCHAR(3)")),
          T(QStringLiteral("strasse"), QStringLiteral("VARCHAR(80)")),
          T(QStringLiteral("plz"), QStringLiteral("VARCHAR(15)")),
          T(QStringLiteral("ort"), QStringLiteral("VARCHAR(80)")), QStringLiteral("punkte REAL")},
         {QStringLiteral("tblVerein_code UNIQUE (code)"), QStringLiteral("tblVerein_code2 (code, nachname, vorname)"),
          QStringLiteral("tblVerein_persname (nachname, vorname, verein)")},
         {}},
        {QStringLiteral("tblAlternativPunkte"),
         {counter, QStringLiteral("typ INTEGER"), T(QStringLiteral("nachname"), QStringLiteral("VARCHAR(80)")),
          T(QStringLiteral("vorname"), QStringLiteral("VARCHAR(80)")),
          T(QStringLiteral("code"), QStringLiteral("VARCHAR(8)")),
          QStringLiteral("geschlecht CHAR(1) DEFAULT NULL COLLATE GERMAN"), QStringLiteral("jahrgang INTEGER"),
          T(QStringLiteral("verein"), QStringLiteral("VARCHAR(80)")), QStringLiteral("punkte REAL")},
         {QStringLiteral("tblAlternativPunkte_code UNIQUE (code)"),
          QStringLiteral("tblAlternativPunkte_code2 (typ, code, nachname, vorname)"),
          QStringLiteral("tblAlternativPunkte_typ1 (typ, nachname, vorname)")},
         {}},
    };
}

// Removes the step hook at the end of the scope, also when a failed check returns early or an
// exception passes through. Declare it after the locals that the hook captures by reference:
// destruction runs backwards, so the hook is gone before they are.
struct HookGuard {
    ~HookGuard() { DbVerTesting::SetStepHook(nullptr); }
};

// Sets a global pointer back to null at the end of the scope without deleting the object. Declare
// it after that object, so that the global is cleared before the object dies and never dangles.
template<typename T>
struct ResetGlobal {
    T *&global;
    ~ResetGlobal() { global = nullptr; }
};

} // namespace

class TestStammdat : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempProgramDir> m_dir;
    // Counts on through the whole run and is never reset, so several calls of makeFile in one test
    // get different file names.
    int m_serial = 0;

    // A master database made at version 1 with two FIS rows, stepped to `version`.
    QString makeFile(int version)
    {
        // The rows go in at version 1, before any step runs, so every later step has existing data
        // to carry along: two rows in tblFISalarl and one in tblFISalarm.
        const QString path = m_dir->file(QStringLiteral("stamm%1.db").arg(++m_serial));
        CreateStmBaseFile(path);
        TScopedDatabase s(path, false);
        // A code longer than the later column size: sizes are not enforced, nothing is cut.
        DbExec(
            s.db(),
            QStringLiteral("INSERT INTO tblFISalarl (FISCODE, SURNAME, NAME, NAT, DHPOINTS) VALUES "
                           "('505123', 'MUSTER', 'Eva', 'AUT', 12.5), ('123456789012345', 'LANG', 'Li', 'GER', NULL)"));
        DbExec(s.db(), QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME) VALUES ('200300', 'ZED')"));
        // UpgradeStmStep takes the version to reach, not the one to leave. makeFile(6) runs steps
        // 2 to 6, while makeFile(1) skips the loop and leaves the base file.
        for (int v = 2; v <= version; ++v)
            UpgradeStmStep(s.db(), v);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each test function and each data row. The fresh directory
        // keeps a STAMMDAT.db made by one row from being found by the next, which would spoil the
        // "when missing" cases.
        m_dir = std::make_unique<TempProgramDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Runs after failed tests as well, so a hook left behind cannot throw into the next test.
        DbVerTesting::SetStepHook(nullptr);
        m_dir.reset();
    }

    void schemaAtVersion7_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("file of version 1, upgraded") << QString();
        QTest::newRow("made when missing") << QStringLiteral("new");
        QTest::newRow("STAMMDAT.db of the build") << QStringLiteral("build");
    }
    void schemaAtVersion7()
    {
        // Three ways lead to the current version: upgrading an old file, creating a new one and
        // the template made by the build. All must end in the same schema, so they share the
        // checks below.
        QFETCH(QString, source);
        ScriptedAnswerer answers;
        QString path;
        if (source.isEmpty()) {
            path = makeFile(1);
            UpdateStmVer(path);
        } else if (source == QLatin1String("new")) {
            path = m_dir->file(QStringLiteral("STAMMDAT.db"));
            QVERIFY(CreateStammdatIfMissing(path));
        } else {
            // This file is a product of the build and not of the test, so its absence is reported
            // with the name of the target that makes it.
            path = QDir(QStringLiteral(TORVANA_PROGRAM_DIR)).filePath(QStringLiteral("STAMMDAT.db"));
            QVERIFY2(QFile::exists(path),
                     qPrintable(path + QStringLiteral(" missing: build the target torvana_templates")));
        }
        // None of the three ways may show the user a message when all goes well.
        QVERIFY(answers.messages.isEmpty());
        TScopedDatabase s(path, true);
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT version FROM tblVersion")).toInt(), StmVersion);
        const QString diff = SchemaDump::Compare(s.db(), Version7());
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The imports only update the version rows, so every list type has one.
        QCOMPARE(
            DbScalar(s.db(),
                     QStringLiteral("SELECT group_concat(typ) FROM (SELECT typ FROM tblListenVersion ORDER BY typ)"))
                .toString(),
            QStringLiteral("0,1,2,3,4,8"));
    }

    // Each step brings its tables and columns, in the order of the steps.
    void stepsInOrder()
    {
        const QString path = makeFile(1);
        QStringList seen;
        HookGuard guard;
        // The hook is called once per step, after the step has made its changes: at target 2
        // tblPunkte is already there.
        DbVerTesting::SetStepHook([&](const QString &routine, const QSqlDatabase &db, int target) {
            // A failed QCOMPARE returns only from this lambda. The test fails, but the upgrade
            // goes on and the entry for this step is missing from seen.
            QCOMPARE(routine, QStringLiteral("UpdateStmVer"));
            QStringList have = SchemaDump::Tables(db);
            // Row 8 and the SuperCombi columns add no table, so each is counted as one extra
            // entry. At target 6 that makes 9 tables so far, tblAlternativPunkte and the marker
            // for row 8, hence "6:11".
            if (DbScalar(db, QStringLiteral("SELECT count(*) FROM tblListenVersion WHERE typ=8")).toInt() == 1)
                have << QStringLiteral("row 8");
            if (SchemaDump::Columns(db, QStringLiteral("tblFISalarm"))
                    .join(QLatin1Char('|'))
                    .contains(QLatin1String("SCACTIVE")))
                have << QStringLiteral("SuperCombi");
            seen << QString::number(target) + QLatin1Char(':') + QString::number(have.size());
        });
        ScriptedAnswerer answers;
        UpdateStmVer(path);
        // 7 base tables; tblPunkte at 2, tblVerein at 4, tblAlternativPunkte
        // with row 8 at 6, the SuperCombi columns at 7.
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("2:8"), QStringLiteral("3:8"), QStringLiteral("4:9"),
                              QStringLiteral("5:9"), QStringLiteral("6:11"), QStringLiteral("7:12")}));
    }

    void fisRowsKeptWithSuperCombiDefaults()
    {
        // Version 6 leaves just the last step to run, the one that brings the SC columns.
        const QString path = makeFile(6);
        ScriptedAnswerer answers;
        UpdateStmVer(path);
        TScopedDatabase s(path, true);
        QSqlQuery q = DbExec(s.db(),
                             QStringLiteral("SELECT FISCODE, SURNAME, NAME, DHPOINTS, SCPOINTS, SCPOS, SCPEN, SCACTIVE "
                                            "FROM tblFISalarl ORDER BY rowid"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("505123"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("MUSTER"));
        QCOMPARE(q.value(3).toDouble(), 12.5);
        QCOMPARE(q.value(4).toDouble(), 9999.99);
        QCOMPARE(q.value(5).toInt(), 99999);
        // QCOMPARE treats a null QString and an empty one as equal, so this line alone would also
        // accept NULL. The next check makes sure the default really is an empty text.
        QCOMPARE(q.value(6).toString(), QString());
        QVERIFY(!q.value(6).isNull());
        QCOMPARE(q.value(7).toString(), QStringLiteral("Y"));
        QVERIFY(q.next());
        // All 15 characters survive although the column is declared as VARCHAR(11).
        QCOMPARE(q.value(0).toString(), QStringLiteral("123456789012345"));
        // A missing points value must stay NULL and not turn into 0, which would read as a real
        // result.
        QVERIFY(q.value(3).isNull());
        QVERIFY(!q.next());
        // In SQL, || gives NULL as soon as one side is NULL, so this single text proves that both
        // defaults reached the row of the second table.
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT SCACTIVE || SCPOINTS FROM tblFISalarm")).toString(),
                 QStringLiteral("Y9999.99"));
        // Step 6 had already added this row, so the upgrade from 6 must not add it again.
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT count(*) FROM tblListenVersion WHERE typ=8")).toInt(), 1);
    }

    void versionOutOfRangeIsRefused_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("0") << 0;
        // The first number above StmVersion. When the schema gets a further version, this row has
        // to move up with it, or it would name a valid version.
        QTest::newRow("8") << 8;
        QTest::newRow("99") << 99;
    }
    void versionOutOfRangeIsRefused()
    {
        QFETCH(int, stored);
        const QString path = makeFile(3);
        {
            // The inner block ends the connection before the bytes are read for comparison, so the
            // snapshot holds the changed version number.
            TScopedDatabase s(path, false);
            DbExec(s.db(), QStringLiteral("UPDATE tblVersion SET version=?"), {stored});
        }
        const QByteArray before = SchemaDump::FileBytes(path);
        const QString text = QStringLiteral("Unbekanntes Datenbankschema \"%1\" vorgefunden.\r\nWahrscheinlich "
                                            "verwenden Sie eine zu alte Programmversion.")
                                 .arg(stored);
        ScriptedAnswerer answers;
        try {
            UpdateStmVer(path);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            // The same text reaches two places with different prefixes: the exception carries
            // "UpdateStmVer: ", the message to the user "DB-Fehler [UpdateStmVer]: ".
            QCOMPARE(e.message(), QStringLiteral("UpdateStmVer: ") + text);
        }
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("DB-Fehler [UpdateStmVer]: ") + text});
        QCOMPARE(answers.messages[0].caption, QStringLiteral("Torvana"));
        // The refusal must not change a single byte, so that a newer program can still use the
        // file.
        QCOMPARE(SchemaDump::FileBytes(path), before);
    }

    // A failure after both FIS tables were rebuilt leaves them as they were; the next start succeeds.
    void failedStepLeavesFileAsBefore()
    {
        const QString path = makeFile(1);
        // Built from the same rows but stopped at version 6, this file shows what the failed
        // upgrade has to leave behind.
        const QString reference = makeFile(6);
        {
            HookGuard guard;
            // The hook throws when step 7 has done its work but before it is made permanent. The
            // guard's block ends before the second upgrade, which therefore runs without the
            // failure.
            DbVerTesting::SetStepHook([](const QString &, const QSqlDatabase &, int target) {
                if (target == 7)
                    throw EDatabaseError(QStringLiteral("injected failure"));
            });
            ScriptedAnswerer answers;
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpdateStmVer(path));
            QCOMPARE(answers.texts(), QStringList{QStringLiteral("DB-Fehler [UpdateStmVer]: injected failure")});
        }
        // Each step counts for itself: 2 to 6 stay in the file and only 7 is undone, so the
        // version is 6 and not the 1 it started from.
        QCOMPARE(SchemaDump::Version(path), 6);
        QCOMPARE(SchemaDump::Snapshot(path), SchemaDump::Snapshot(reference));
        ScriptedAnswerer answers;
        UpdateStmVer(path);
        QCOMPARE(SchemaDump::Version(path), StmVersion);
    }

    void createIfMissingNeverTouchesAnExistingFile()
    {
        const QString path = m_dir->file(QStringLiteral("STAMMDAT.db"));
        ScriptedAnswerer answers;
        // The result tells whether a file was made: true here, false for the second call below.
        QVERIFY(CreateStammdatIfMissing(path));
        {
            TScopedDatabase s(path, false);
            // The added row makes the file differ from a newly created one, so replacing it would
            // show in the byte comparison.
            DbExec(s.db(), QStringLiteral("INSERT INTO tblVerein (nachname) VALUES ('MEIER')"));
        }
        const QByteArray before = SchemaDump::FileBytes(path);
        QVERIFY(!CreateStammdatIfMissing(path));
        QCOMPARE(SchemaDump::FileBytes(path), before);
        // The wildcard also catches side files next to the database, such as a leftover journal or
        // copy.
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("STAMMDAT*")}, QDir::Files),
                 QStringList{QStringLiteral("STAMMDAT.db")});
    }

    // A creation that fails on the way leaves no file that a later start would take for a database.
    void failedCreationLeavesNoFile()
    {
        const QString path = m_dir->file(QStringLiteral("STAMMDAT.db"));
        HookGuard guard;
        // At target 4 several steps are already done, so there is real work to clean up. Without
        // that, the next start would find a half-built STAMMDAT.db and, as the file exists, not
        // create it again.
        DbVerTesting::SetStepHook([](const QString &, const QSqlDatabase &, int target) {
            if (target == 4)
                throw EDatabaseError(QStringLiteral("disk full"));
        });
        ScriptedAnswerer answers;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, CreateStammdatIfMissing(path));
        QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("STAMMDAT*")}, QDir::Files).isEmpty());
    }

    void upgradeThroughTheDataModule()
    {
        const QString path = makeFile(5);
        TDM1 dm;
        DM1 = &dm;
        // Placed after dm, so DM1 is null again before dm is destroyed.
        ResetGlobal<TDM1> reset{DM1};
        dm.OpenStammdat(path);
        ScriptedAnswerer answers;
        // Without an argument the upgrade takes its file from DM1. It has to leave the database
        // closed, yet the data module must still know the path.
        UpdateStmVer();
        QVERIFY(!dm.IsStammdatOpen());
        QCOMPARE(dm.StammdatFile(), path);
        QCOMPARE(SchemaDump::Version(path), StmVersion);
    }

    // The associations file: every line that is one, the rest named by its line; the file the
    // installation ships is clean.
    void associationLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("notes");
        // Covers the tolerated forms: "01" is read as 1, a leading blank and trailing blanks are
        // dropped, blanks within the name stay and a missing name gives an empty one. The rows
        // keep the order of the text, 1, 7, 3, and are not sorted by number.
        QTest::newRow("blanks, TAB, comment, name with blanks")
            << "# Verbände\r\n01 BY Bayern\r\n\r\n 7\tOBB\tOberbayern und Werdenfels  \n3 SA\r"
            << QStringList{"1|BY|Bayern", "7|OBB|Oberbayern und Werdenfels", "3|SA|"} << QStringList{};
        QTest::newRow("refused lines")
            << "BY Bayern\n0 NUL Null\n5 LANG Zu lang\n6\n8 AB Erster\n8 CD Zweiter\n-2 MI Minus"
            << QStringList{"8|AB|Erster"}
            << QStringList{"Zeile 1: \"BY\" ist keine Nummer eines Verbands",
                           "Zeile 2: \"0\" ist keine Nummer eines Verbands",
                           "Zeile 3: Abkürzung \"LANG\" ist länger als 3 Zeichen",
                           "Zeile 4: keine Abkürzung",
                           "Zeile 6: Nummer 8 steht schon weiter oben",
                           "Zeile 7: \"-2\" ist keine Nummer eines Verbands"};
    }
    void associationLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, notes);
        QStringList got, gotNotes;
        // Passing both texts in one arg call fills %2 and %3 together, so a percent sign followed
        // by a digit in the abbreviation is not taken for a placeholder.
        for (const TVerband &v : ParseVerbaende(text, &gotNotes))
            got << QStringLiteral("%1|%2|%3").arg(v.id).arg(v.abkz, v.vgname);
        QCOMPARE(got, rows);
        QCOMPARE(gotNotes, notes);

        QFile shipped(QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/verbaende.txt")));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QStringList shippedNotes;
        // The 16 is the number of associations in the shipped file and must change along with it.
        // The check does not depend on the data row and is simply repeated for each.
        QCOMPARE(ParseVerbaende(QString::fromUtf8(shipped.readAll()), &shippedNotes).size(), 16);
        QCOMPARE(shippedNotes, QStringList());
    }

    // The table follows the file: filled, changed when the file changes, left alone without a file
    // or with one that holds no association.
    void associationsFollowTheFile()
    {
        const QString path = makeFile(StmVersion);
        TScopedDatabase s(path, false);
        TLogFile log(m_dir->file(QStringLiteral("LOGS/LOG01.txt")));
        // LoadVerbaende reports refused lines through this global log, which is read back further
        // down.
        AppLog = &log;
        ResetGlobal<TLogFile> reset{AppLog};
        const QString file = m_dir->file(QStringLiteral("verbaende.txt"));
        // Queries the table anew on each call. Sorting by id makes the result independent of the
        // order of lines in the file.
        auto rows = [&] { return DumpRows(s.db(), QStringLiteral("SELECT id, abkz, vgname FROM tblVG ORDER BY id")); };

        // The file does not exist yet: the result is false and the table stays as it was.
        QVERIFY(!LoadVerbaende(s.db(), file));
        QCOMPARE(rows(), QStringList());
        // WriteFile gets raw bytes, so the umlaut is spelled out in UTF-8. The escape ends by
        // itself because the following r is not a hexadecimal digit.
        QVERIFY(WriteFile(file, "2 BY Bayern\r\n1 BW Baden-W\xC3\xBCrttemberg\r\n"));
        QVERIFY(LoadVerbaende(s.db(), file));
        QCOMPARE(rows(), (QStringList{"1|BW|Baden-Württemberg", "2|BY|Bayern"}));
        QVERIFY(WriteFile(file, "2 BY Bayern\r\n3 OBB\r\nX Y\r\n"));
        QVERIFY(LoadVerbaende(s.db(), file));
        // Number 1 is gone from the file and so from the table, 3 is new, and its missing name is
        // stored as NULL rather than as an empty text. The bad third line does not stop the other
        // two.
        QCOMPARE(rows(), (QStringList{"2|BY|Bayern", "3|OBB|NULL"}));
        QVERIFY(ReadFile(log.fileName()).contains("verbaende.txt: Zeile 3: \"X\" ist keine Nummer eines Verbands"));
        QVERIFY(WriteFile(file, "# leer\r\n"));
        // A file with nothing but comments counts as no list at all. Otherwise an accidentally
        // emptied file would wipe the table.
        QVERIFY(!LoadVerbaende(s.db(), file));
        QCOMPARE(rows(), (QStringList{"2|BY|Bayern", "3|OBB|NULL"}));
    }
};

// Supplies main, which runs the private slots as tests. The moc file is included after the class
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestStammdat)
#include "tst_stammdat.moc"
