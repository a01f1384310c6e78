// The master database: base tables of version 1 and the steps to version 7.
#include "core/DbVerSteps.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVerTable.h"

// Pasted between neighbouring string literals, so a column line becomes one SQL text such as "NAT
// TEXT COLLATE GERMAN". GERMAN is not built into SQLite, so the connection must have it registered
// before these statements run.
#define G " COLLATE GERMAN"

namespace DbVerSteps {

namespace {

// Drops the query DbExec returns, as no statement here yields rows. Only values can be bound;
// table and column names have to be joined into the text.
void StmExec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {}) { DbExec(db, sql, binds); }

// Both tables have the same layout. The base creation and step 7 loop over this list, which keeps
// them alike.
const char *const kFisTables[2] = {"tblFISalarl", "tblFISalarm"};

// Builds the layout of version 1: six fixed columns, then four for each of the four prefixes, 22
// in all. Step 7 alters the result, so a change here also changes what that step finds.
QString FisTableSql(const QString &table)
{
    QString sql = QStringLiteral("CREATE TABLE ") + table
        + QStringLiteral(" (\n"
                         "  FISCODE TEXT" G ",\n"
                         "  SURNAME TEXT" G ",\n"
                         "  NAME TEXT" G ",\n"
                         "  NAT TEXT" G ",\n"
                         "  BIRTHDATE REAL,\n"
                         "  FISSTATUS TEXT" G);
    // Each round puts its comma in front, because the fixed part ends without one. "DH" gives
    // DHPOINTS, DHPOS, DHPEN and DHACTIVE.
    for (const char *d : {"DH", "SL", "GS", "SG"}) {
        const QString p = QLatin1String(d);
        sql += QStringLiteral(",\n  ") + p + QStringLiteral("POINTS REAL,\n  ") + p + QStringLiteral("POS REAL,\n  ")
            + p + QStringLiteral("PEN TEXT" G ",\n  ") + p + QStringLiteral("ACTIVE TEXT" G);
    }
    return sql + QStringLiteral("\n)");
}

// The primary key allows one row per rang. The table starts empty.
void StmStep2(const QSqlDatabase &db)
{
    StmExec(db,
            QStringLiteral("CREATE TABLE tblPunkte (\n"
                           "  rang INTEGER PRIMARY KEY,\n"
                           "  punkte REAL\n)"));
}

void StmStep4(const QSqlDatabase &db)
{
    StmExec(db,
            QStringLiteral("CREATE TABLE tblVerein (\n"
                           "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "  nachname VARCHAR(80)" G ",\n"
                           "  vorname VARCHAR(80)" G ",\n"
                           "  code VARCHAR(9)" G ",\n"
                           "  geschlecht CHAR(1)" G ",\n"
                           "  jahrgang INTEGER,\n"
                           "  verein VARCHAR(80)" G ",\n"
                           "  nvg VARCHAR(3)" G ",\n"
                           "  strasse VARCHAR(80)" G ",\n"
                           "  plz VARCHAR(15)" G ",\n"
                           "  ort VARCHAR(80)" G ",\n"
                           "  punkte REAL\n)"));
    // Rejects a second row with the same code. SQLite treats NULLs as distinct, so many rows may
    // have a NULL code, but only one may have an empty string.
    StmExec(db, QStringLiteral("CREATE UNIQUE INDEX tblVerein_code ON tblVerein (code ASC)"));
    StmExec(db, QStringLiteral("CREATE INDEX tblVerein_code2 ON tblVerein (code ASC, nachname ASC, vorname ASC)"));
    StmExec(db, QStringLiteral("CREATE INDEX tblVerein_persname ON tblVerein (nachname ASC, vorname ASC, verein ASC)"));
}

void StmStep6(const QSqlDatabase &db)
{
    StmExec(db,
            QStringLiteral("CREATE TABLE tblAlternativPunkte (\n"
                           "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "  typ INTEGER,\n"
                           "  nachname VARCHAR(80)" G ",\n"
                           "  vorname VARCHAR(80)" G ",\n"
                           "  code VARCHAR(8)" G ",\n"
                           "  geschlecht CHAR(1)" G " DEFAULT NULL,\n"
                           "  jahrgang INTEGER,\n"
                           "  verein VARCHAR(80)" G ",\n"
                           "  punkte REAL\n)"));
    // Unique over code alone, not together with typ: a code stored under one typ cannot be stored
    // again under another.
    StmExec(db, QStringLiteral("CREATE UNIQUE INDEX tblAlternativPunkte_code ON tblAlternativPunkte (code ASC)"));
    StmExec(db,
            QStringLiteral("CREATE INDEX tblAlternativPunkte_code2 ON tblAlternativPunkte (typ ASC, code ASC, nachname "
                           "ASC, vorname ASC)"));
    StmExec(db,
            QStringLiteral(
                "CREATE INDEX tblAlternativPunkte_typ1 ON tblAlternativPunkte (typ ASC, nachname ASC, vorname ASC)"));
    // Adds the list row for typ 8, which the seed does not contain; its version stays NULL. It
    // relies on tblListenVersion from the base tables.
    StmExec(db, QStringLiteral("INSERT INTO tblListenVersion (typ) VALUES (8)"));
}

// Changes three column types by rebuilding each table, then appends four SC columns in the pattern
// of the other prefixes. The collation survives: "FISCODE TEXT COLLATE GERMAN" becomes "FISCODE
// VARCHAR(11) COLLATE GERMAN". SQLite does not enforce the length, so longer values are kept
// whole.
void StmStep7(const QSqlDatabase &db)
{
    for (const char *t : kFisTables) {
        const QString table = QLatin1String(t);
        DbVerTable::ChangeColumnTypes(db, table,
                                      {{QStringLiteral("FISCODE"), QStringLiteral("VARCHAR(11)")},
                                       {QStringLiteral("SURNAME"), QStringLiteral("VARCHAR(30)")},
                                       {QStringLiteral("NAME"), QStringLiteral("VARCHAR(30)")}});
        const QString alter = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ");
        const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
        // A default in ALTER TABLE cannot be a bound parameter, so the text is joined in and has
        // to be a valid SQL literal.
        StmExec(db, alter + QStringLiteral("SCPOINTS REAL DEFAULT ") + KeinePunkteText());
        // SQLite already shows the default for existing rows after ADD COLUMN; the UPDATE writes
        // the value into the rows themselves.
        StmExec(db, update + QStringLiteral("SCPOINTS=") + KeinePunkteText());
        StmExec(db, alter + QStringLiteral("SCPOS REAL DEFAULT 99999"));
        StmExec(db, update + QStringLiteral("SCPOS=99999"));
        StmExec(db, alter + QStringLiteral("SCPEN VARCHAR(1)" G " DEFAULT ''"));
        StmExec(db, update + QStringLiteral("SCPEN=''"));
        StmExec(db, alter + QStringLiteral("SCACTIVE VARCHAR(1)" G " DEFAULT 'Y'"));
        StmExec(db, update + QStringLiteral("SCACTIVE='Y'"));
    }
}

} // namespace

// Uses plain CREATE TABLE, so it fails on a database that already has one of these tables. It
// stays at the layout of version 1; later tables and columns come from the steps, and a new
// database needs those too.
void CreateStmBase(const QSqlDatabase &db)
{
    StmExec(db, QStringLiteral("CREATE TABLE tblVersion (\n  version INTEGER\n)"));
    StmExec(db,
            QStringLiteral("CREATE TABLE tblListenVersion (\n"
                           "  typ INTEGER,\n"
                           "  version TEXT" G "\n)"));
    StmExec(db,
            QStringLiteral("CREATE TABLE tblRKBPunkte (\n"
                           "  typ INTEGER,\n"
                           "  nachname TEXT" G ",\n"
                           "  vorname TEXT" G ",\n"
                           "  code TEXT" G ",\n"
                           "  geschlecht VARCHAR(1)" G ",\n"
                           "  jahrgang INTEGER,\n"
                           "  verein TEXT" G ",\n"
                           "  punkte REAL\n)"));
    for (const char *t : kFisTables)
        StmExec(db, FisTableSql(QLatin1String(t)));
    // The dates as day numbers, like every date of the program; the import converts its text.
    StmExec(db,
            QStringLiteral("CREATE TABLE tblFISalina (\n"
                           "  LISTNUMBER TEXT" G ",\n"
                           "  LISTSEASON TEXT" G ",\n"
                           "  VALIDFROM REAL,\n"
                           "  VALIDTO REAL\n)"));
    StmExec(db,
            QStringLiteral("CREATE TABLE tblVG (\n"
                           "  id INTEGER PRIMARY KEY,\n"
                           "  abkz VARCHAR(3)" G ",\n"
                           "  vgname TEXT" G "\n)"));
}

// Needs the tables of CreateStmBase and must run just once: neither table has a unique key, so a
// second run would silently double the rows.
void SeedStmBase(const QSqlDatabase &db)
{
    StmExec(db, QStringLiteral("INSERT INTO tblVersion (version) VALUES (1)"));
    // The imports only update these rows; a missing one would never get its version.
    for (int typ : {0, 1, 2, 3, 4})
        StmExec(db, QStringLiteral("INSERT INTO tblListenVersion (typ) VALUES (?)"), {typ});
}

// The target is the version to reach, not the one to leave: 4 leads from version 3 to 4. Each call
// does one step, so callers go upwards without gaps; step 7, for example, expects the FIS tables
// as the base created them.
TStepNotes StmStep(const QSqlDatabase &db, int target)
{
    switch (target) {
    case 2: StmStep2(db); break;
    // Versions 3 and 5 change nothing in this database, but without a case of their own they would
    // end in the exception below.
    case 3: break;
    case 4: StmStep4(db); break;
    case 5: break;
    case 6: StmStep6(db); break;
    case 7: StmStep7(db); break;
    // Also reached for 1, which is built by CreateStmBase and not by a step, and for numbers above
    // 7.
    default: throw EDatabaseError(QStringLiteral("Kein Schemaschritt %1").arg(target));
    }
    // Empty notes mean that there is nothing to tell the user or to log.
    return {};
}

} // namespace DbVerSteps

#undef G
