// Competition-file schema: version 1 to 17, the templates of the build, failing steps.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/DbVerTable.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"

#include "DbSchemaDump.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTest>

using SchemaDump::TableExpect;

namespace {

// The order counts: PerD writes its columns in this order, and Version17 lists columns as they
// stand in the file, so swapping two entries would make the schema comparison differ.
const char *const kD[6] = {"dh", "sg", "gs", "sl", "ks", "ps"};

// Text columns carry the collation GERMAN, so the helper adds it. T("ort") gives "ort TEXT COLLATE
// GERMAN", and a second argument replaces only the type, as in "nation VARCHAR(3) COLLATE GERMAN".
QString T(const QString &name, const QString &type = QStringLiteral("TEXT"))
{
    return name + QLatin1Char(' ') + type + QStringLiteral(" COLLATE GERMAN");
}
// Whole-number column that is never NULL and starts at 0: B("aktiv") gives "aktiv INTEGER NOT NULL
// DEFAULT 0".
QString B(const QString &name) { return name + QStringLiteral(" INTEGER NOT NULL DEFAULT 0"); }
// Expands one pattern into six column descriptions, one for each entry of kD. "startnr%1 INTEGER"
// gives "startnrdh INTEGER", "startnrsg INTEGER" and so on; the marker may also stand first, as in
// "%1aktiv", which gives "dhaktiv".
QStringList PerD(const QString &pattern)
{
    QStringList out;
    for (const char *d : kD)
        out << pattern.arg(QLatin1String(d));
    return out;
}
// PK1 means first column of the primary key; a compound key goes on with PK2 and PK3.
// AUTOINCREMENT is part of the expected schema because SQLite then does not give a deleted id
// again, which storedRowsThroughLaterSteps relies on.
QString Counter() { return QStringLiteral("id INTEGER PK1 AUTOINCREMENT"); }
// Tail shared by the expected foreign keys: a changed key value is passed on to the rows that
// refer to it, while deleting a value still in use is refused. foreignKeysOfTheCurrentSchema tries
// out both halves.
const QString kCascade = QStringLiteral(" ON UPDATE CASCADE ON DELETE NO ACTION");

// Every table of a competition file at version 17: its columns in file order, its indexes and keys.
QList<TableExpect> Version17()
{
    // Each entry holds the table name, the columns, the indexes and the foreign keys, in that
    // order. An index reads "name UNIQUE (columns)" or "name (columns)", a key "column ->
    // table.column" plus kCascade. tblTeilnehmer is put together from pieces because its
    // per-discipline groups stand between single columns: 11 + 4 x 6 + 3 + 6 + 1 = 45 columns.
    return {
        {QStringLiteral("tblVersion"), {QStringLiteral("version INTEGER")}, {}, {}},
        {QStringLiteral("tblBewerb"),
         {T(QStringLiteral("bname")), B(QStringLiteral("nennliste")), QStringLiteral("typ INTEGER"),
          B(QStringLiteral("punktewertung")), T(QStringLiteral("ort")),
          T(QStringLiteral("nation"), QStringLiteral("VARCHAR(3)")), QStringLiteral("saison INTEGER"),
          B(QStringLiteral("klassenwertung")), B(QStringLiteral("mannschaftswertung")),
          B(QStringLiteral("zwischenzeiterfassung")), B(QStringLiteral("jahrgang_aktiv")),
          B(QStringLiteral("verein_aktiv")), B(QStringLiteral("nation_aktiv")), QStringLiteral("nenngeld REAL"),
          B(QStringLiteral("code_aktiv")), B(QStringLiteral("freien_lk_benutzen")), B(QStringLiteral("supercombi"))},
         {},
         {}},
        {QStringLiteral("tblDisziplin"),
         {QStringLiteral("dtyp INTEGER"), B(QStringLiteral("aktiv")), QStringLiteral("durchgaenge INTEGER"),
          T(QStringLiteral("bewerbsnummer")), T(QStringLiteral("bewerbsbezeichnung")),
          QStringLiteral("finalisten INTEGER"), QStringLiteral("datum_startliste REAL"),
          QStringLiteral("datum_rangliste REAL"), T(QStringLiteral("freier_listenkopf"))},
         {},
         {}},
        {QStringLiteral("tblListenkopf"),
         {QStringLiteral("disziplin INTEGER"), QStringLiteral("id INTEGER"), T(QStringLiteral("value"))},
         {},
         {}},
        {QStringLiteral("tblTeilnehmer"),
         QStringList{QStringLiteral("id INTEGER PK1"), B(QStringLiteral("zugewiesen")), T(QStringLiteral("code")),
                     T(QStringLiteral("sex"), QStringLiteral("VARCHAR(1)")), T(QStringLiteral("nachname")),
                     T(QStringLiteral("vorname")), T(QStringLiteral("verein")),
                     T(QStringLiteral("nation"), QStringLiteral("VARCHAR(3)")), QStringLiteral("jahrgang INTEGER"),
                     QStringLiteral("klasse INTEGER"), QStringLiteral("mannschaft INTEGER")}
             + PerD(QStringLiteral("%1aktiv INTEGER NOT NULL DEFAULT 0")) + PerD(QStringLiteral("startnr%1 INTEGER"))
             + PerD(QStringLiteral("sstartnr%1 INTEGER DEFAULT 0"))
             + PerD(QStringLiteral("pkte%1 REAL DEFAULT 9999.99"))
             + QStringList{T(QStringLiteral("strasse"), QStringLiteral("VARCHAR(80)")),
                           T(QStringLiteral("plz"), QStringLiteral("VARCHAR(15)")),
                           T(QStringLiteral("ort"), QStringLiteral("VARCHAR(80)"))}
             + PerD(QStringLiteral("rpkte%1 REAL NOT NULL DEFAULT 9999.99"))
             + QStringList{QStringLiteral("pktesc REAL NOT NULL DEFAULT 9999.99")},
         {},
         {QStringLiteral("sex -> tblKategorie.kat") + kCascade}},
        {QStringLiteral("tblZeit"),
         {QStringLiteral("teilnehmer INTEGER"), QStringLiteral("disziplin INTEGER"),
          QStringLiteral("durchgang INTEGER"), QStringLiteral("ergcode INTEGER"), T(QStringLiteral("disqualtext")),
          QStringLiteral("start REAL"), QStringLiteral("zwischen1 REAL"), QStringLiteral("zwischen2 REAL"),
          QStringLiteral("ziel REAL"), QStringLiteral("netto REAL")},
         {QStringLiteral("tblZeit_teilnehmer UNIQUE (teilnehmer, disziplin, durchgang)")},
         {}},
        {QStringLiteral("tblKlasse"),
         {Counter(), T(QStringLiteral("klname")), T(QStringLiteral("geschlecht"), QStringLiteral("VARCHAR(1)")),
          QStringLiteral("bis_jahrgang INTEGER"), QStringLiteral("gruppe INTEGER"), QStringLiteral("sortpos REAL"),
          QStringLiteral("nenngeld REAL")},
         {},
         {QStringLiteral("geschlecht -> tblKategorie.kat") + kCascade}},
        {QStringLiteral("tblGruppe"),
         {Counter(), T(QStringLiteral("grpname")), QStringLiteral("sortpos REAL")},
         {},
         {}},
        {QStringLiteral("tblMannschaft"),
         {Counter(), T(QStringLiteral("mname")), QStringLiteral("gruppe INTEGER DEFAULT NULL"),
          QStringLiteral("sortpos REAL NOT NULL DEFAULT 0")},
         {QStringLiteral("tblMannschaft_sortpos (sortpos)")},
         {QStringLiteral("gruppe -> tblGrpMannschaft.id") + kCascade}},
        {QStringLiteral("tblGrpMannschaft"),
         {Counter(), T(QStringLiteral("grpname"), QStringLiteral("VARCHAR(80)")),
          QStringLiteral("sortpos REAL NOT NULL DEFAULT 0")},
         {QStringLiteral("tblGrpMannschaft_grpname UNIQUE (grpname)"),
          QStringLiteral("tblGrpMannschaft_sortpos (sortpos)")},
         {}},
        {QStringLiteral("tblKategorie"),
         {QStringLiteral("kat VARCHAR(1) NOT NULL COLLATE GERMAN PK1"),
          T(QStringLiteral("kname"), QStringLiteral("VARCHAR(80)")), QStringLiteral("sortpos REAL")},
         {QStringLiteral("tblKategorie_sortpos (sortpos)")},
         {}},
        {QStringLiteral("tblSZEStart"),
         {Counter(), QStringLiteral("startnr INTEGER"), QStringLiteral("start REAL")},
         {QStringLiteral("tblSZEStart_startnr UNIQUE (startnr)")},
         {}},
        {QStringLiteral("tblSZEZiel"),
         {Counter(), QStringLiteral("startnr INTEGER"), QStringLiteral("ziel REAL")},
         {QStringLiteral("tblSZEZiel_startnr UNIQUE (startnr)")},
         {}},
        {QStringLiteral("tblSZEGrpStart"),
         {QStringLiteral("id INTEGER DEFAULT 0 PK1"), QStringLiteral("start REAL NOT NULL DEFAULT 0"),
          QStringLiteral("intervall REAL NOT NULL DEFAULT 0")},
         {},
         {}},
        {QStringLiteral("tblZuschlag"),
         {QStringLiteral("disziplin INTEGER NOT NULL PK1"),
          QStringLiteral("gruppierung VARCHAR(80) NOT NULL COLLATE GERMAN PK2"), QStringLiteral("berechnet REAL"),
          QStringLiteral("angewandt REAL"), QStringLiteral("katadder REAL"), QStringLiteral("zvalue REAL")},
         {},
         {}},
        {QStringLiteral("tblBewerbsTyp"), {QStringLiteral("typ INTEGER")}, {}, {}},
        {QStringLiteral("tblAufDerStrecke"),
         {QStringLiteral("disziplin INTEGER NOT NULL PK1"), QStringLiteral("durchgang INTEGER NOT NULL PK2"),
          QStringLiteral("pos INTEGER NOT NULL PK3"), QStringLiteral("startnr INTEGER NOT NULL DEFAULT 0"),
          QStringLiteral("teilnehmer INTEGER NOT NULL DEFAULT 0"), QStringLiteral("start REAL"),
          QStringLiteral("zwischen1 REAL"), QStringLiteral("zwischen2 REAL"), QStringLiteral("ziel REAL"),
          QStringLiteral("pcstart REAL"), QStringLiteral("meldung INTEGER NOT NULL DEFAULT 0"),
          QStringLiteral("ausscheiden INTEGER NOT NULL DEFAULT 0"),
          QStringLiteral("neuer_start INTEGER NOT NULL DEFAULT 0"),
          T(QStringLiteral("zeile"), QStringLiteral("VARCHAR(255)"))},
         {},
         {}},
        {QStringLiteral("tblZuPruefen"),
         {QStringLiteral("disziplin INTEGER NOT NULL PK1"), QStringLiteral("durchgang INTEGER NOT NULL PK2"),
          QStringLiteral("pos INTEGER NOT NULL PK3"), QStringLiteral("entscheidung INTEGER NOT NULL DEFAULT 0"),
          QStringLiteral("teilnehmer INTEGER NOT NULL DEFAULT 0"),
          T(QStringLiteral("zeile"), QStringLiteral("VARCHAR(255)")), T(QStringLiteral("text"))},
         {},
         {}},
    };
}

// Makes one upgrade step fail for as long as the object lives. There is a single hook, so a second
// FailAt alive at the same time would replace the first, and whichever is destroyed first would
// clear it for both.
class FailAt {
public:
    // The target is the version number passed to the hook: FailAt(7) makes the step to version 7
    // throw, while the steps to 2 through 6 run normally.
    FailAt(int target, const QString &routine = QStringLiteral("UpdateBwbVer"))
    {
        // The capture is by value because the hook outlives the constructor call, and the default
        // routine name is a temporary that is gone by then. The exception is the type that the
        // upgrade itself reports, so it takes the same path as a real database error.
        DbVerTesting::SetStepHook([=](const QString &r, const QSqlDatabase &, int t) {
            if (r == routine && t == target)
                throw EDatabaseError(QStringLiteral("injected failure"));
        });
    }
    // A failing QCOMPARE returns from the test function at once, so the hook is removed in a
    // destructor; a later upgrade in the same test would otherwise hit it again.
    ~FailAt() { DbVerTesting::SetStepHook(nullptr); }
};

// Globals that a test points at its own objects go back to null whatever the test's outcome.
template<typename T>
struct ResetGlobal {
    // A reference to the global pointer itself, not a copy of its value, so that the destructor
    // can set the global. Declare the guard after the object the global points at: locals are
    // destroyed in reverse order, so the global is null before that object goes.
    T *&global;
    ~ResetGlobal() { global = nullptr; }
};

} // namespace

// Builds competition files in a temporary directory, runs UpdateBwbVer on them and checks the
// schema, the rows, the error texts, the message boxes and the log. QtTest calls init and cleanup
// around each data row, so a row starts with its own directory, no step hook and the default
// language. ScriptedAnswerer must be alive during an upgrade whose messages are to be checked,
// since the tests read the boxes from its list. Where a second connection writes to a file, it
// sits in its own block so that it ends before the upgrade or the byte comparison that follows.
class TestDbVer : public QObject {
    Q_OBJECT

private:
    // Replaced in init and released in cleanup, so files made for one data row are not looked for
    // by the next.
    std::unique_ptr<TempProgramDir> m_dir;
    // Counts on through the whole run and is not reset in init. Tests that need two files at once,
    // such as a file and its reference, therefore get different names from makeFile.
    int m_serial = 0;

    using Fill = std::function<void(const QSqlDatabase &, int version)>;

    // A file made at version 1 and stepped to `version`; `fill` runs at every version reached.
    QString makeFile(int version, int typ = 2, const Fill &fill = {})
    {
        // The steps are called one at a time through UpgradeBwbStep, not through UpdateBwbVer, so
        // the file can stop at any version. makeFile(3, 2, fill) creates version 1, calls fill
        // with 1, steps to 2, calls fill with 2, steps to 3 and calls fill with 3. This lets a
        // test insert rows in the schema of exactly the version it is about.
        const QString path = m_dir->file(QStringLiteral("bewerb%1.db").arg(++m_serial));
        CreateBwbBaseFile(path, typ);
        TScopedDatabase s(path, false);
        // The default argument is an empty std::function, and calling that would throw
        // std::bad_function_call, hence the test before each call.
        if (fill)
            fill(s.db(), 1);
        // Starts at 2 because the base file already is version 1; for version 1 the loop does not
        // run at all.
        for (int v = 2; v <= version; ++v) {
            UpgradeBwbStep(s.db(), v);
            if (fill)
                fill(s.db(), v);
        }
        return path;
    }

    // A fill for makeFile with rows that the later steps have to carry along: a participant with
    // an address and points, one without an address, a class without a category and teams whose
    // ids are not in ascending order.
    static void participantsAndClasses(const QSqlDatabase &db, int version)
    {
        // makeFile calls the fill at each version it reaches. Without this test the rows would be
        // inserted again, and the column adresse used below no longer exists at version 17.
        if (version != 1)
            return;
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, jahrgang, adresse, pktesl) "
                              "VALUES (1, 'MEIER', 'Anna', 'W', 2008, 'Hauptstr. 1', 12.5), (2, 'HUBER', 'Max', 'M', "
                              "2007, NULL, 9999.99)"));
        // The class 'Offen' has no geschlecht. A NULL satisfies a foreign key, so it must pass the
        // step that adds the keys to tblKategorie.
        DbExec(db,
               QStringLiteral("INSERT INTO tblKlasse (klname, geschlecht, bis_jahrgang) VALUES ('Jugend w', 'W', "
                              "2008), ('Offen', NULL, NULL)"));
        // Id 5 is stored before id 2 on purpose: after the upgrade sortpos must be 5.0 and 2.0,
        // taken from the id, and numbering by order of insertion would give other values.
        DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (5, 'SC Nord'), (2, 'SC Süd')"));
    }

private Q_SLOTS:
    // QtTest runs this before each data row as well as before each plain test. The language is set
    // because the upgrade reads this global when it chooses names.
    void init()
    {
        m_dir = std::make_unique<TempProgramDir>();
        QVERIFY(m_dir->isValid());
        LanguageId = 1031;
    }
    // Runs after a failed test too. The hook and the language are globals of the process, so
    // whatever a test left in them would change the tests that follow.
    void cleanup()
    {
        DbVerTesting::SetStepHook(nullptr);
        m_dir.reset();
        LanguageId = 1031;
    }

    // The upgraded old file and every template of the build have the same, complete schema.
    void schemaAtVersion17_data()
    {
        // One row stands for the upgraded file and has no file name; the others name a template.
        // The template rows come from TemplateFileNames, so a template added to that list is
        // checked without a change here.
        QTest::addColumn<QString>("source");
        QTest::newRow("file of version 1, upgraded") << QString();
        for (const QString &name : TemplateFileNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void schemaAtVersion17()
    {
        QFETCH(QString, source);
        QString path;
        if (source.isEmpty()) {
            // The file holds rows while it is upgraded, so steps that rebuild a table are checked
            // with data in it and not just on empty tables.
            path = makeFile(1, 2, participantsAndClasses);
            ScriptedAnswerer answers;
            UpdateBwbVer(path);
            // A normal upgrade has nothing to tell the user: no error box, and no notice about
            // removed rows because tblZeit is empty.
            QVERIFY(answers.messages.isEmpty());
        } else {
            // Templates are products of the build and are read from the program directory given at
            // compile time. The check names the target to build, because opening a path that does
            // not exist would give a less helpful failure.
            path = QDir(QStringLiteral(TORVANA_PROGRAM_DIR)).filePath(source);
            QVERIFY2(QFile::exists(path),
                     qPrintable(path + QStringLiteral(" missing: build the target torvana_templates")));
        }
        TScopedDatabase s(path, true);
        // Compared with the constant, not with 17, but the expected schema below is written out
        // for 17. Raising BwbVersion therefore means extending Version17 as well.
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);
        // Compare gives back the differences as text, and an empty text means the schemas agree.
        // The text becomes the failure message, so the table concerned can be seen in the test
        // output.
        const QString diff = SchemaDump::Compare(s.db(), Version17());
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void templateHoldsItsRows_data()
    {
        // The type is the value expected in tblBewerb and the one that selects the template.
        // code_aktiv is 1 for types 0 and 2 and 0 for type 8, which agrees with the rows for 2 and
        // 8 in typeDependentSteps_data.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("codeAktiv");
        QTest::newRow("FIS") << QStringLiteral("TFISGEN.db") << 0 << 1;
        QTest::newRow("association") << QStringLiteral("TRKBGEN.db") << 2 << 1;
        QTest::newRow("club") << QStringLiteral("TELSGEN.db") << 8 << 0;
    }
    void templateHoldsItsRows()
    {
        QFETCH(QString, name);
        QFETCH(int, typ);
        QFETCH(int, codeAktiv);
        // The mapping is checked in both directions, since a change to just one of the two
        // functions would pair a type with the wrong file.
        QCOMPARE(TemplateTyp(name), typ);
        QCOMPARE(TemplateFileName(typ), name);
        const QString path = QDir(QStringLiteral(TORVANA_PROGRAM_DIR)).filePath(name);
        QVERIFY2(QFile::exists(path),
                 qPrintable(path + QStringLiteral(" missing: build the target torvana_templates")));
        TScopedDatabase s(path, true);
        const QSqlDatabase db = s.db();
        // The table name is joined into the statement because SQL parameters can stand for values
        // but not for identifiers.
        auto count = [&](const char *table) {
            return DbScalar(db, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt();
        };
        QCOMPARE(count("tblVersion"), 1);
        QCOMPARE(count("tblBewerb"), 1);
        QCOMPARE(count("tblBewerbsTyp"), 1);
        // The inner SELECT does the sorting, because group_concat by itself promises no order.
        // Exactly six disciplines, 0 to 5, must be there, one row each; a duplicate would show up
        // as a repeated number.
        QCOMPARE(
            DbScalar(db, QStringLiteral("SELECT group_concat(dtyp) FROM (SELECT dtyp FROM tblDisziplin ORDER BY dtyp)"))
                .toString(),
            QStringLiteral("0,1,2,3,4,5"));
        // The categories have to be in the template from the start, because sex and geschlecht
        // refer to them by foreign key. Participants, times and list headers belong to a single
        // competition and start out empty.
        QCOMPARE(count("tblKategorie"), 14);
        QCOMPARE(count("tblListenkopf"), 0);
        QCOMPARE(count("tblTeilnehmer"), 0);
        QCOMPARE(count("tblZeit"), 0);
        // The query stands before its first row, so next() has to succeed before a value is read.
        QSqlQuery b = DbExec(db, QStringLiteral("SELECT typ, saison, code_aktiv FROM tblBewerb"));
        QVERIFY(b.next());
        QCOMPARE(b.value(0).toInt(), typ);
        QCOMPARE(b.value(1).toInt(), TemplateSaison);
        QCOMPARE(b.value(2).toInt(), codeAktiv);
    }

    void participantsKeepTheirDataAndGetNoPoints()
    {
        // The rows go in at version 1 and pass through every step up to the current version within
        // one call of UpdateBwbVer.
        const QString path = makeFile(1, 2, participantsAndClasses);
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        TScopedDatabase s(path, true);
        // The names are joined to one text, so the check fails if adresse appears anywhere in the
        // column list, also as part of a longer name.
        QStringList cols = SchemaDump::Columns(s.db(), QStringLiteral("tblTeilnehmer"));
        QVERIFY(!cols.join(QLatin1Char('|')).contains(QLatin1String("adresse")));
        // The checks below read by position: 4 is pktesl, 5 to 10 are the six rpkte columns and 11
        // is pktesc, 12 is strasse. Adding a column in the middle shifts these numbers.
        QSqlQuery q =
            DbExec(s.db(),
                   QStringLiteral("SELECT id, nachname, sex, jahrgang, pktesl, rpktedh, rpktesg, rpktegs, rpktesl, "
                                  "rpkteks, rpkteps, pktesc, strasse FROM tblTeilnehmer ORDER BY id"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("MEIER"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("W"));
        QCOMPARE(q.value(3).toInt(), 2008);
        QCOMPARE(q.value(4).toDouble(), 12.5);
        // These seven columns do not exist in the old file's insert, so they must hold their
        // default 9999.99, even for the participant whose pktesl is 12.5.
        for (int i = 5; i <= 11; ++i)
            QCOMPARE(q.value(i).toDouble(), 9999.99);
        QVERIFY(q.value(12).isNull()); // the old address is not carried over
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(11).toDouble(), 9999.99);
        QVERIFY(!q.next());
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT count(*) FROM tblKlasse")).toInt(), 2);
        // Teams keep their order by id.
        QCOMPARE(
            DbScalar(s.db(),
                     QStringLiteral(
                         "SELECT group_concat(id || ':' || sortpos) FROM (SELECT * FROM tblMannschaft ORDER BY id)"))
                .toString(),
            QStringLiteral("2:2.0,5:5.0"));
    }

    // Steps 2 and 8 depend on the competition type and on the variant running the upgrade.
    void typeDependentSteps_data()
    {
        // code_aktiv and the category names are the two results that vary. Just the first five
        // categories by sortpos are listed, which is enough to tell the two sets of names apart.
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("codeAktiv");
        QTest::addColumn<QString>("names");
        const QString plain = QStringLiteral("Damen,Damen 2,Herren,Herren 2,G0");
        const QString school = QStringLiteral("Mädchen,Mädchen 2,Buben,Buben 2,G0");
        QTest::newRow("club race") << 8 << 1031 << 0 << plain;
        QTest::newRow("association general") << 2 << 1031 << 1 << plain;
        QTest::newRow("schoolchildren") << 4 << 1031 << 1 << school;
        QTest::newRow("best run without points") << 7 << 1031 << 1 << school;
        // Same language-independent file as the others, but upgraded under 3079: the result is the
        // plain set although the row is for schoolchildren. Types 4 and 7 under 1031 give the
        // school set.
        QTest::newRow("schoolchildren, Austrian variant") << 5 << 3079 << 1 << plain;
        QTest::newRow("toboggan") << 10 << 1031 << 1 << plain;
    }
    void typeDependentSteps()
    {
        QFETCH(int, typ);
        QFETCH(int, language);
        QFETCH(int, codeAktiv);
        QFETCH(QString, names);
        // The file is made while LanguageId is still 1031 and the language is switched afterwards,
        // so any difference in the result comes from the upgrade and not from creating the file.
        const QString path = makeFile(1, typ);
        LanguageId = language;
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        TScopedDatabase s(path, true);
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT code_aktiv FROM tblBewerb")).toInt(), codeAktiv);
        QCOMPARE(
            DbScalar(s.db(),
                     QStringLiteral(
                         "SELECT group_concat(kname) FROM (SELECT kname FROM tblKategorie ORDER BY sortpos LIMIT 5)"))
                .toString(),
            names);
    }

    void versionOutOfRangeIsRefused_data()
    {
        // A QVariant column lets a row store NULL as well as a number. The second column is the
        // number expected in the message, and NULL is shown there as 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << QVariant(0) << 0;
        QTest::newRow("NULL") << QVariant() << 0;
        QTest::newRow("negative") << QVariant(-3) << -3;
        // Written relative to BwbVersion so that the row keeps meaning "one too new" when the
        // current version is raised.
        QTest::newRow("one past") << QVariant(BwbVersion + 1) << BwbVersion + 1;
    }
    void versionOutOfRangeIsRefused()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        // The file is a sound one of version 4 and just its number is overwritten, so the refusal
        // can rest on nothing but the stored version.
        const QString path = makeFile(4);
        {
            // The block ends the connection before the bytes are read, and the bytes must be read
            // after this UPDATE, or the comparison at the end would see the test's own change.
            TScopedDatabase s(path, false);
            DbExec(s.db(), QStringLiteral("UPDATE tblVersion SET version=?"), {stored});
        }
        const QByteArray before = SchemaDump::FileBytes(path);
        TLogFile log(m_dir->file(QStringLiteral("LOGS/LOG01.txt")));
        AppLog = &log;
        // Declared after the log, so AppLog is null again before the log is destroyed, even when a
        // check returns early.
        ResetGlobal<TLogFile> resetLog{AppLog};
        ScriptedAnswerer answers;
        // The same text is expected twice below with different prefixes. For the row "negative" it
        // contains "-3" in quotes.
        const QString text = QStringLiteral("Unbekanntes Datenbankschema \"%1\" vorgefunden.\r\nWahrscheinlich "
                                            "verwenden Sie eine zu alte Programmversion.")
                                 .arg(shown);
        // UpdateBwbVer both shows the error and throws it on. The exception starts with
        // "UpdateBwbVer: ", the box with "DB-Fehler [UpdateBwbVer]: ", and there must be exactly
        // one box.
        try {
            UpdateBwbVer(path);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("UpdateBwbVer: ") + text);
        }
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].text, QStringLiteral("DB-Fehler [UpdateBwbVer]: ") + text);
        QCOMPARE(answers.messages[0].caption, QStringLiteral("Torvana"));
        QCOMPARE(answers.messages[0].icon, UserDialogs::Icon::Error);
        // The refusal is shown to the user but leaves no line in the log, and the file stays the
        // same byte for byte.
        QVERIFY(SchemaDump::FileBytes(log.fileName()).isEmpty());
        QCOMPARE(SchemaDump::FileBytes(path), before);
    }

    void currentFileIsOnlyRead()
    {
        // A file that is already at the current version has no step to run, so the call must
        // neither show a message nor write.
        const QString path = makeFile(BwbVersion);
        const QByteArray before = SchemaDump::FileBytes(path);
        // The shared connection, open on another file, ends closed and pointed at this one.
        const QString other = makeFile(1);
        TDM1 dm;
        DM1 = &dm;
        ResetGlobal<TDM1> resetDm{DM1};
        dm.OpenBewerb(other);
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        QVERIFY(answers.messages.isEmpty());
        // Bytes are compared and not just contents, because even a write that changes no row would
        // alter the change counter in the header of an SQLite file.
        QCOMPARE(SchemaDump::FileBytes(path), before);
        QVERIFY(!dm.IsBewerbOpen());
        QCOMPARE(dm.BewerbFile(), path);
    }

    void missingFileErrorPassesUnchanged()
    {
        const QString path = m_dir->file(QStringLiteral("fehlt.db"));
        ScriptedAnswerer answers;
        // Two calls are needed: this macro proves that an exception is thrown, and the second call
        // catches it to look at the text. Alone, the second would pass silently if nothing were
        // thrown.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpdateBwbVer(path));
        try {
            UpdateBwbVer(path);
        } catch (const EDatabaseError &e) {
            // An error on opening comes through as it is, without the routine's prefix and without
            // a box, unlike an error inside the upgrade.
            QVERIFY(!e.message().startsWith(QLatin1String("UpdateBwbVer")));
        }
        QVERIFY(answers.messages.isEmpty());
        // SQLite creates a database that does not exist when it is opened for writing, so this
        // makes sure that a wrong path does not leave an empty file behind.
        QVERIFY(!QFile::exists(path));
    }

    // A step that fails anywhere leaves the file exactly as it was before the step, and the next
    // open runs the step again from a clean state.
    void failedStepLeavesFileAsBefore_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {2, 4, 6, 7, 10, 12, 13, 14, 15, 16, 17})
            QTest::newRow(qPrintable(QStringLiteral("step %1").arg(step))) << step;
    }
    void failedStepLeavesFileAsBefore()
    {
        QFETCH(int, step);
        // Two files with the same rows: this one starts at version 1 and is to fail on the way,
        // the reference stops cleanly one version before the failing step. For step 7 the
        // reference is at 6.
        const QString path = makeFile(1, 2, participantsAndClasses);
        const QString reference = makeFile(step - 1, 2, participantsAndClasses);
        {
            // Lives just for this block, so the upgrades after it run without the injected
            // failure.
            FailAt fail(step);
            ScriptedAnswerer answers;
            try {
                UpdateBwbVer(path);
                QFAIL("no error");
            } catch (const EDatabaseError &e) {
                QCOMPARE(e.message(), QStringLiteral("UpdateBwbVer: injected failure"));
            }
            // One failure gives one box, although the error passes through the step and the
            // routine around it.
            QCOMPARE(answers.texts(), QStringList{QStringLiteral("DB-Fehler [UpdateBwbVer]: injected failure")});
        }
        // The steps before the failing one stay done and are not taken back: with step 7 the file
        // is at 6, not at 1.
        QCOMPARE(SchemaDump::Version(path), step - 1);
        // Contents are compared and not bytes, because the two files have different histories and
        // need not be laid out alike on disk.
        QCOMPARE(SchemaDump::Snapshot(path), SchemaDump::Snapshot(reference));

        // Upgrading both files to the end shows that the failed attempt left nothing behind that a
        // later step trips over: the result equals that of a file that never failed.
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        UpdateBwbVer(reference);
        QCOMPARE(SchemaDump::Version(path), BwbVersion);
        QCOMPARE(SchemaDump::Snapshot(path), SchemaDump::Snapshot(reference));
    }

    // The foreign keys added at 7 refuse unknown codes; the step itself fails on such a file and
    // succeeds once the code is repaired.
    void unknownCategoryFailsStep7_data()
    {
        // 'Q' is not a code in tblKategorie. The two rows cover the two tables that refer to it,
        // and the repairs cover both ways out: a valid code for the participant, NULL for the
        // class.
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("repair");
        QTest::newRow("participant") << QStringLiteral(
            "INSERT INTO tblTeilnehmer (id, nachname, sex) VALUES (7, 'X', 'Q')")
                                     << QStringLiteral("UPDATE tblTeilnehmer SET sex='W'");
        QTest::newRow("class") << QStringLiteral("INSERT INTO tblKlasse (klname, geschlecht) VALUES ('K', 'Q')")
                               << QStringLiteral("UPDATE tblKlasse SET geschlecht=NULL");
    }
    void unknownCategoryFailsStep7()
    {
        QFETCH(QString, insert);
        QFETCH(QString, repair);
        // The rows go in at version 1, before the foreign keys exist, so the unknown code is
        // accepted there and is first refused by step 7.
        const QString path = makeFile(1, 2, [&](const QSqlDatabase &db, int v) {
            if (v == 1)
                DbExec(db, insert);
        });
        // The same rows taken as far as version 6 give the state that the failed upgrade must
        // leave: steps 2 to 6 done, nothing of step 7.
        const QString before = SchemaDump::Snapshot(makeFile(6, 2, [&](const QSqlDatabase &db, int v) {
            if (v == 1)
                DbExec(db, insert);
        }));
        {
            ScriptedAnswerer answers;
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpdateBwbVer(path));
            QCOMPARE(answers.messages.size(), 1);
            // Makes sure the step failed for the right reason; these words are part of SQLite's
            // own message for a violated foreign key.
            QVERIFY2(answers.messages[0].text.contains(QLatin1String("FOREIGN KEY")),
                     qPrintable(answers.messages[0].text));
        }
        // The version still reads 6 because the number and the tables of step 7 are taken back
        // together.
        QCOMPARE(SchemaDump::Version(path), 6);
        QCOMPARE(SchemaDump::Snapshot(path), before);
        {
            // Works on the file at version 6 and ends its connection before the upgrade opens the
            // file again.
            TScopedDatabase s(path, false);
            DbExec(s.db(), repair);
        }
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        QCOMPARE(SchemaDump::Version(path), BwbVersion);
    }

    // The statements build on one another in one database: the categories must be tried before 'W'
    // is renamed, and the team group is created, used and renumbered in turn.
    void foreignKeysOfTheCurrentSchema()
    {
        const QString path = makeFile(1, 2, participantsAndClasses);
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        TScopedDatabase cxn(path, false);
        const QSqlDatabase db = cxn.db();
        // Runs the statement and tells whether it was refused. A statement that succeeds keeps its
        // effect, so the rows of the negated checks stay for the lines below.
        auto fails = [&](const QString &sql) {
            QSqlQuery q(db);
            return !q.exec(sql);
        };
        QVERIFY(fails(QStringLiteral("INSERT INTO tblTeilnehmer (id, sex) VALUES (10, 'Q')")));
        QVERIFY(fails(QStringLiteral("INSERT INTO tblKlasse (klname, geschlecht) VALUES ('K', 'Q')")));
        // There is no team group 99; tblGrpMannschaft is empty at this point.
        QVERIFY(fails(QStringLiteral("INSERT INTO tblMannschaft (mname, gruppe) VALUES ('T', 99)")));
        QVERIFY(fails(QStringLiteral("DELETE FROM tblKategorie WHERE kat='W'"))); // still in use
        QVERIFY(!fails(QStringLiteral("INSERT INTO tblTeilnehmer (id, sex) VALUES (11, NULL)")));
        // Codes compare without regard to case, as the lookups do.
        QVERIFY(!fails(QStringLiteral("INSERT INTO tblTeilnehmer (id, sex) VALUES (12, 'm')")));
        // Both names go into one statement, and the unique index sees them as equal because the
        // column compares without regard to case. SQLite takes back the whole failing statement,
        // so 'Gruppe A' is still free for the insert further down.
        QVERIFY(fails(QStringLiteral("INSERT INTO tblGrpMannschaft (grpname) VALUES ('Gruppe A'), ('GRUPPE a')")));

        // Renaming a category in use is allowed and reaches both referring tables: participant 1
        // and the class 'Jugend w' change from W to X with it.
        QVERIFY(!fails(QStringLiteral("UPDATE tblKategorie SET kat='X' WHERE kat='W'")));
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT sex FROM tblTeilnehmer WHERE id=1")).toString(),
                 QStringLiteral("X"));
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT geschlecht FROM tblKlasse WHERE klname='Jugend w'")).toString(),
                 QStringLiteral("X"));

        // Needs team 5 from participantsAndClasses. The team is put into group 3, the group's id
        // becomes 4, and the team's gruppe must follow to 4.
        QVERIFY(!fails(QStringLiteral("INSERT INTO tblGrpMannschaft (id, grpname) VALUES (3, 'Gruppe A')")));
        QVERIFY(!fails(QStringLiteral("UPDATE tblMannschaft SET gruppe=3 WHERE id=5")));
        QVERIFY(!fails(QStringLiteral("UPDATE tblGrpMannschaft SET id=4 WHERE id=3")));
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT gruppe FROM tblMannschaft WHERE id=5")).toInt(), 4);
    }

    // What earlier versions stored comes through the later steps as those steps say.
    void storedRowsThroughLaterSteps()
    {
        // Each row is inserted at the version whose later step it is meant for. makeFile already
        // runs the steps up to 11, and UpdateBwbVer does the rest.
        const QString path = makeFile(11, 2, [](const QSqlDatabase &db, int v) {
            if (v == 6) {
                // A, B and C get the ids 1, 2 and 3, then C is deleted. If the table were rebuilt
                // from its rows alone, the highest id would be 2 and the next class would get 3;
                // with the counter kept it gets 4.
                DbExec(db, QStringLiteral("INSERT INTO tblKlasse (klname) VALUES ('A'), ('B'), ('C')"));
                DbExec(db, QStringLiteral("DELETE FROM tblKlasse WHERE klname='C'"));
            } else if (v == 9) {
                // These rows must end up in tblSZEGrpStart with the same id and start and an
                // intervall of 0, and tblSZEStart must be empty afterwards. The id 0 is included
                // because it is a valid value there.
                DbExec(db, QStringLiteral("INSERT INTO tblSZEStart (id, start) VALUES (0, 0.4), (77, 0.5)"));
            } else if (v == 11) {
                // The row is not kept. At version 17 disziplin is a required part of the primary
                // key, and this row has none to give.
                DbExec(db, QStringLiteral("INSERT INTO tblZuschlag (gruppierung, berechnet) VALUES ('W', 12.3)"));
            }
        });
        ScriptedAnswerer answers;
        UpdateBwbVer(path);
        TScopedDatabase s(path, false);
        QCOMPARE(DbScalar(s.db(),
                          QStringLiteral("SELECT group_concat(id || ':' || start || ':' || intervall) FROM (SELECT * "
                                         "FROM tblSZEGrpStart ORDER BY id)"))
                     .toString(),
                 QStringLiteral("0:0.4:0.0,77:0.5:0.0"));
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT count(*) FROM tblSZEStart")).toInt(), 0);
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT count(*) FROM tblZuschlag")).toInt(), 0);
        // The rebuild of step 7 keeps the counter: a deleted class's id is not given again.
        DbExec(s.db(), QStringLiteral("INSERT INTO tblKlasse (klname) VALUES ('D')"));
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT id FROM tblKlasse WHERE klname='D'")).toInt(), 4);
    }

    // An older file may hold several rows for one run; the upgrade keeps the best, logs the
    // others and says so, and from then on one run has one row.
    void duplicateRunsKeepTheBestRow_data()
    {
        // The two lists run side by side, one entry for each stored row of the run. A row's
        // position is also written as its start value, so the survivor can be recognized by it.
        QTest::addColumn<QVariantList>("ergcodes");
        QTest::addColumn<QVariantList>("nettos");
        QTest::addColumn<int>("kept"); // the row of the run that stays, in the order stored
        // An invalid QVariant is bound as SQL NULL, here for "no result code" and "no net time".
        const QVariant none;
        QTest::newRow("the faster of two times") << QVariantList{0, 0} << QVariantList{62.0, 60.5} << 1;
        QTest::newRow("a time before an elimination") << QVariantList{2, 0} << QVariantList{none, 61.0} << 1;
        QTest::newRow("an elimination before no result") << QVariantList{none, 3} << QVariantList{none, none} << 1;
        // A net time of 0.0 counts as no time even with ergcode 0, so the row with code 1 wins
        // over it.
        QTest::newRow("a time of zero is no time") << QVariantList{0, 1} << QVariantList{0.0, none} << 1;
        QTest::newRow("of equals the one stored last") << QVariantList{4, 4} << QVariantList{none, none} << 1;
        // The best time, 65.0, stands in the middle, so keeping simply the first or the last row
        // would fail here.
        QTest::newRow("three rows") << QVariantList{0, 0, 1} << QVariantList{70.0, 65.0, none} << 1;
    }
    void duplicateRunsKeepTheBestRow()
    {
        QFETCH(QVariantList, ergcodes);
        QFETCH(QVariantList, nettos);
        QFETCH(int, kept);
        // At version 14 tblZeit still accepts several rows for one run; the unique index checked
        // at the end comes with a later step, which has to clear the duplicates first.
        const QString path = makeFile(14, 2, [&](const QSqlDatabase &db, int v) {
            if (v != 14)
                return;
            const QString ins = QStringLiteral(
                "INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, netto) VALUES (?,?,?,?,?,?)");
            // The run in question between runs of the same runner and discipline that stand alone.
            DbExec(db, ins, {7, 3, 2, 0, 100, 50.0});
            // Stores the position i as start; the runs that stand alone use 100 to 103, so the two
            // groups cannot be confused.
            for (int i = 0; i < ergcodes.size(); ++i)
                DbExec(db, ins, {7, 3, 1, ergcodes[i], i, nettos[i]});
            // Differs from the run in question in the discipline alone. The two rows after it have
            // no runner: SQLite's unique index treats NULLs as different from each other, so both
            // may stay.
            DbExec(db, ins, {7, 2, 1, 0, 101, 51.0});
            DbExec(db, ins, {QVariant(), 3, 1, 0, 102, 52.0});
            DbExec(db, ins, {QVariant(), 3, 1, 0, 103, 53.0});
        });
        TLogFile log(m_dir->file(QStringLiteral("LOGS/LOG01.txt")));
        AppLog = &log;
        ResetGlobal<TLogFile> resetLog{AppLog};
        ScriptedAnswerer answers;
        UpdateBwbVer(path);

        TScopedDatabase s(path, false);
        // Lists the start values of the matching rows in ascending order. start is a REAL column,
        // so SQLite writes 1 as "1.0", which is why the expected texts end in ".0".
        auto starts = [&](const QString &where) {
            return DbScalar(s.db(),
                            QStringLiteral("SELECT group_concat(start) FROM (SELECT start FROM tblZeit WHERE ") + where
                                + QStringLiteral(" ORDER BY start)"))
                .toString();
        };
        QCOMPARE(starts(QStringLiteral("teilnehmer=7 AND disziplin=3 AND durchgang=1")), QString::number(kept) + ".0");
        // For a row without a runner the comparison gives NULL, and NOT NULL is still NULL, so
        // such rows would drop out without the extra condition.
        QCOMPARE(starts(QStringLiteral("NOT (teilnehmer=7 AND disziplin=3 AND durchgang=1) OR teilnehmer IS NULL")),
                 QStringLiteral("100.0,101.0,102.0,103.0"));

        // One row of the run stays: two stored rows give 1 removed, three give 2. The number
        // decides below between the singular and the plural wording.
        const int removed = int(ergcodes.size()) - 1;
        // Removing rows is no error, so there is a single box with the information icon.
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].icon, UserDialogs::Icon::Information);
        const QString text = answers.messages[0].text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)) && text.contains(QStringLiteral("Für einen Lauf"))
                     && text.contains(removed == 1 ? QStringLiteral("Ein weiterer Eintrag")
                                                   : QStringLiteral("%1 weitere Einträge").arg(removed)),
                 qPrintable(text));
        // Each removed row has its own log line, so its values can still be read after it is gone
        // from the file.
        QCOMPARE(
            QString::fromUtf8(SchemaDump::FileBytes(log.fileName())).count(QLatin1String("doppelte Zeile entfernt")),
            removed);

        // The result code differs from that of the stored row in none of the key columns, since
        // ergcode is not part of the index; teilnehmer, disziplin and durchgang alone decide.
        QSqlQuery again(s.db());
        QVERIFY(!again.exec(
            QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (7, 3, 1, 2)")));
    }

    // Several runs with duplicates among runs without: each run keeps its own best row, the log
    // names every removed row of every run, run by run in the order stored, and the box counts
    // the runs and the rows.
    void duplicateRunsAmongManyRuns()
    {
        // As in duplicateRunsKeepTheBestRow the rows are stored at version 14, here with start
        // values 1 to 11 that identify them.
        const QString path = makeFile(14, 2, [&](const QSqlDatabase &db, int v) {
            if (v != 14)
                return;
            // disqualtext and ziel are filled as well because the log line repeats them.
            const QString ins = QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, "
                                               "disqualtext, start, ziel, netto) VALUES (?,?,?,?,?,?,?,?)");
            const QVariant n;
            // The rows of a run are deliberately not next to each other. Run 2/0/1 has the rows 1,
            // 4 and 7 and keeps the middle one; run 1/0/1 has 2 and 5 and keeps 59.5 over 60.0;
            // run 3/5/2 has 6 and 8, equal, and keeps the later.
            const QList<QVariantList> rows{{2, 0, 1, n, n, 1.0, n, n}, // removed: an elimination is better than nothing
                                           {1, 0, 1, 0, n, 2.0, 62.0, 60.0},   // removed: the slower time
                                           {1, 0, 2, 0, n, 3.0, 63.0, 61.0},   // alone
                                           {2, 0, 1, 3, "Tor 4", 4.0, n, n},   // kept
                                           {1, 0, 1, 0, n, 5.0, 64.5, 59.5},   // kept
                                           {3, 5, 2, 0, n, 6.0, n, 0.0},       // removed: of equals the earlier
                                           {2, 0, 1, n, n, 7.0, n, n},         // removed
                                           {3, 5, 2, 0, n, 8.0, n, 0.0},       // kept
                                           {n, 0, 1, 0, n, 9.0, n, 50.0},      // no runner: stays
                                           {n, 0, 1, 0, n, 10.0, n, 51.0},     // no runner: stays
                                           {1, 5, 1, 0, n, 11.0, 70.0, 65.0}}; // alone
            for (const QVariantList &r : rows)
                DbExec(db, ins, r);
        });
        TLogFile log(m_dir->file(QStringLiteral("LOGS/LOG01.txt")));
        AppLog = &log;
        ResetGlobal<TLogFile> resetLog{AppLog};
        ScriptedAnswerer answers;
        UpdateBwbVer(path);

        TScopedDatabase s(path, false);
        // Of 11 rows, 1, 2, 6 and 7 are gone, and the other seven remain, including both rows
        // without a runner.
        QCOMPARE(DbScalar(s.db(),
                          QStringLiteral("SELECT group_concat(start) FROM (SELECT start FROM tblZeit "
                                         "ORDER BY start)"))
                     .toString(),
                 QStringLiteral("3.0,4.0,5.0,8.0,9.0,10.0,11.0"));
        // Whatever a log line has before "Teilnehmer " is cut off, and lines without that word are
        // skipped, so the comparison does not depend on how the log begins its lines.
        QStringList removed;
        for (const QString &line :
             QString::fromUtf8(SchemaDump::FileBytes(log.fileName())).split(QStringLiteral("\r\n")))
            if (const qsizetype at = line.indexOf(QLatin1String("Teilnehmer ")); at >= 0)
                removed << line.mid(at);
        // The order is by runner, discipline and run, and within a run by order of storage, hence
        // start 1 before start 7. Whole numbers appear without ".0" and NULL as a word. The extra
        // parentheses keep the commas in the braces from being read as macro arguments.
        QCOMPARE(removed,
                 (QStringList{
                     "Teilnehmer 1, Disziplin 0, Durchgang 1, ergcode 0, disqualtext NULL, start 2, ziel 62, netto 60",
                     "Teilnehmer 2, Disziplin 0, Durchgang 1, ergcode NULL, disqualtext NULL, start 1, ziel NULL, "
                     "netto NULL",
                     "Teilnehmer 2, Disziplin 0, Durchgang 1, ergcode NULL, disqualtext NULL, start 7, ziel NULL, "
                     "netto NULL",
                     "Teilnehmer 3, Disziplin 5, Durchgang 2, ergcode 0, disqualtext NULL, start 6, ziel NULL, "
                     "netto 0"}));
        // Three runs had duplicates, and 1 + 2 + 1 = 4 rows were removed, all reported in one box.
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages[0].text.contains(QStringLiteral("Für 3 Läufe waren"))
                     && answers.messages[0].text.contains(QStringLiteral("4 weitere Einträge")),
                 qPrintable(answers.messages[0].text));
    }

    void splitDefinition_data()
    {
        // items are the parts between the outer parentheses of a CREATE TABLE, trimmed. columns
        // has one entry for each item, and a table constraint gives an empty name, which keeps the
        // two lists in step.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("plain") << QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT)")
                               << QStringList{QStringLiteral("a INTEGER"), QStringLiteral("b TEXT")}
                               << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // The quoted table name contains a parenthesis that must not be taken for the start of the
        // definition, and the commas inside VARCHAR(8, 2), the IN list and the default must not
        // split an item.
        QTest::newRow("nested parentheses and constraints")
            << QStringLiteral("CREATE TABLE \"t(1)\" (\n  a VARCHAR(8, 2) CHECK (a IN ('x', 'y')),\n  b REAL DEFAULT "
                              "(1,2),\n  PRIMARY KEY (a, b)\n)")
            << QStringList{QStringLiteral("a VARCHAR(8, 2) CHECK (a IN ('x', 'y'))"),
                           QStringLiteral("b REAL DEFAULT (1,2)"), QStringLiteral("PRIMARY KEY (a, b)")}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()};
        // Covers the ways SQLite lets a name be quoted: double quotes, brackets and backticks. The
        // text 'a,)b' has a comma and a closing parenthesis that count for nothing inside quotes.
        QTest::newRow("quoted names and texts")
            << QStringLiteral("CREATE TABLE t (\"x, y\" TEXT DEFAULT 'a,)b', [z] INT, `w` INT, CONSTRAINT fk FOREIGN "
                              "KEY (z) REFERENCES u (id))")
            << QStringList{QStringLiteral("\"x, y\" TEXT DEFAULT 'a,)b'"), QStringLiteral("[z] INT"),
                           QStringLiteral("`w` INT"), QStringLiteral("CONSTRAINT fk FOREIGN KEY (z) REFERENCES u (id)")}
            << QStringList{QStringLiteral("x, y"), QStringLiteral("z"), QStringLiteral("w"), QString()};
        // SQLite puts a column added by ALTER TABLE at the end of the stored statement, so its
        // comma can stand on a new line.
        QTest::newRow("added columns after the closing line")
            << QStringLiteral("CREATE TABLE t (\n  a INTEGER\n, b INTEGER NOT NULL DEFAULT 0)")
            << QStringList{QStringLiteral("a INTEGER"), QStringLiteral("b INTEGER NOT NULL DEFAULT 0")}
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Without the closing parenthesis the result is an empty list and not the items found so
        // far.
        QTest::newRow("unbalanced") << QStringLiteral("CREATE TABLE t (a INTEGER") << QStringList{} << QStringList{};
    }
    void splitDefinition()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, items);
        QFETCH(QStringList, columns);
        // The items are checked first, then ColumnOfItem is applied to each of them, so a failure
        // shows which of the two functions is concerned.
        const QStringList got = DbVerTable::SplitDefinition(sql);
        QCOMPARE(got, items);
        QStringList cols;
        for (const QString &i : got)
            cols << DbVerTable::ColumnOfItem(i);
        QCOMPARE(cols, columns);
    }

    void withColumnType_data()
    {
        // The new type is VARCHAR(11) in each row; just the type may change, while the name with
        // its quotes and the constraints stay as written.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("type only") << QStringLiteral("FISCODE TEXT") << QStringLiteral("FISCODE VARCHAR(11)");
        QTest::newRow("constraints kept") << QStringLiteral("FISCODE TEXT COLLATE GERMAN NOT NULL")
                                          << QStringLiteral("FISCODE VARCHAR(11) COLLATE GERMAN NOT NULL");
        QTest::newRow("no type") << QStringLiteral("FISCODE") << QStringLiteral("FISCODE VARCHAR(11)");
        // The old size goes together with the type, also when a space stands before the
        // parenthesis: "VARCHAR (7)" becomes "VARCHAR(11)", not "VARCHAR(11) (7)".
        QTest::newRow("sized type, quoted name") << QStringLiteral("\"FISCODE\" VARCHAR (7) DEFAULT ''")
                                                 << QStringLiteral("\"FISCODE\" VARCHAR(11) DEFAULT ''");
        // NOTE_TYPE begins with the letters of NOT but is a type name. The search for the first
        // constraint must compare whole words, so the type ends at PRIMARY.
        QTest::newRow("keyword inside a word")
            << QStringLiteral("FISCODE NOTE_TYPE PRIMARY KEY") << QStringLiteral("FISCODE VARCHAR(11) PRIMARY KEY");
    }
    void withColumnType()
    {
        QFETCH(QString, item);
        QFETCH(QString, expected);
        QCOMPARE(DbVerTable::WithColumnType(item, QStringLiteral("VARCHAR(11)")), expected);
    }
};

// Supplies main() and runs the private slots. The test class is declared in this .cpp file, so the
// generated moc code has to be included after it for Q_OBJECT to link.
QTEST_MAIN(TestDbVer)
#include "tst_dbver.moc"
