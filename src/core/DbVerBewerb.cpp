// The competition file: base tables of version 1 and the steps to version 17.
#include "core/DbVerSteps.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/DbVerTable.h"
#include "core/ErgCode.h"
#include "core/GlobalVars.h"
#include "platform/SqliteCollation.h"

#include <QSqlQuery>

#include <array>
#include <string_view>
#include <vector>

// Text columns compare as the rest of the program does.
#define G " COLLATE GERMAN"
// The collation name is spelled out in G because it has to join neighbouring string literals. If
// the registered name changes, the build stops here, before any table is created with a collation
// that SQLite does not know.
static_assert(std::string_view(SqliteCollation::kName) == "GERMAN");

namespace DbVerSteps {

namespace {

// Frozen with the steps that made them: a later rename of the name tables must not change what
// an old step does.
const char *const kSuffix[6] = {"dh", "sg", "gs", "sl", "ks", "ps"};

void Exec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {}) { DbExec(db, sql, binds); }

// Repeats a column definition for each suffix and joins the results with commas: "startnr%1
// INTEGER" gives startnrdh INTEGER, startnrsg INTEGER and so on to startnrps. A %2 in the pattern
// survives in every part, and one further arg() on the result fills them all, as the pkte columns
// in CreateBwbBase do.
QString PerDiscipline(const char *pattern)
{
    QStringList parts;
    for (const char *s : kSuffix)
        parts << QString::fromLatin1(pattern).arg(QLatin1String(s));
    return parts.join(QStringLiteral(",\n  "));
}

// The type comes from the file, not from the program's current competition; a NULL typ reads as 0.
int StoredTyp(const QSqlDatabase &db) { return DbScalar(db, QStringLiteral("SELECT typ FROM tblBewerb")).toInt(); }

// LanguageId is a global of the running program. What Step8 does to a file therefore depends on
// the language set when the upgrade runs, and not on the file alone.
bool IsAustrianVariant() { return LanguageId == 3079; }

// Decides whether a new file starts with punktewertung 1. Only SeedBwbBase asks; files that
// already exist keep what they have stored.
bool HasPoints(int typ) { return IsFISArt(typ) || IsVerbandsartMitPunkten(typ) || typ == BaRodelnMitPunkten; }

void Step2(const QSqlDatabase &db)
{
    const int typ = StoredTyp(db);
    // SQLite adds a NOT NULL column to an existing table only with a default that is not NULL. So
    // the column comes in as 0 and the value that depends on the type is written afterwards.
    Exec(db, QStringLiteral("ALTER TABLE tblBewerb ADD COLUMN code_aktiv INTEGER NOT NULL DEFAULT 0"));
    Exec(db, QStringLiteral("UPDATE tblBewerb SET code_aktiv=?"), {typ != BaVereinsBewerb ? 1 : 0});
}

void Step4(const QSqlDatabase &db)
{
    // The old address is discarded, nothing is carried over.
    Exec(db, QStringLiteral("ALTER TABLE tblTeilnehmer DROP COLUMN adresse"));
    // ADD COLUMN appends at the end of the table. The order of these statements is thus the column
    // order of every file, new or upgraded, and has to stay.
    Exec(db, QStringLiteral("ALTER TABLE tblTeilnehmer ADD COLUMN strasse VARCHAR(80)" G));
    Exec(db, QStringLiteral("ALTER TABLE tblTeilnehmer ADD COLUMN plz VARCHAR(15)" G));
    Exec(db, QStringLiteral("ALTER TABLE tblTeilnehmer ADD COLUMN ort VARCHAR(80)" G));
}

// The tblSZEStart made here lasts until Step10, which moves its rows elsewhere and gives the name
// to a table of another shape.
void Step5(const QSqlDatabase &db)
{
    Exec(db,
         QStringLiteral("CREATE TABLE tblSZEStart (\n"
                        "  id INTEGER DEFAULT 0 PRIMARY KEY,\n"
                        "  start REAL NOT NULL\n)"));
    Exec(db,
         QStringLiteral("CREATE TABLE tblSZEZiel (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  startnr INTEGER,\n"
                        "  ziel REAL\n)"));
    // One finish row for each start number. SQLite holds NULLs in a unique index to be distinct,
    // so any number of finish times can stand without a number.
    Exec(db, QStringLiteral("CREATE UNIQUE INDEX tblSZEZiel_startnr ON tblSZEZiel (startnr ASC)"));
}

void Step6(const QSqlDatabase &db)
{
    for (const char *s : kSuffix) {
        // Makes rpktedh to rpkteps. A column default cannot be a bound parameter, so the number is
        // written into the statement; KeinePunkteText always uses a point as decimal separator and
        // so gives valid SQL.
        const QString col = QStringLiteral("rpkte") + QLatin1String(s);
        Exec(db,
             QStringLiteral("ALTER TABLE tblTeilnehmer ADD COLUMN ") + col + QStringLiteral(" REAL NOT NULL DEFAULT ")
                 + KeinePunkteText());
        Exec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + col + QStringLiteral("=") + KeinePunkteText());
    }
}

// The order matters: the category table is created and filled before the two foreign keys refer to
// it, so that the codes already stored with participants and classes find their parent rows when
// RunStep checks the keys.
void Step7(const QSqlDatabase &db)
{
    Exec(db,
         QStringLiteral("CREATE TABLE tblKategorie (\n"
                        "  kat VARCHAR(1) NOT NULL" G " PRIMARY KEY,\n"
                        "  kname VARCHAR(80)" G ",\n"
                        "  sortpos REAL\n)"));
    Exec(db, QStringLiteral("CREATE INDEX tblKategorie_sortpos ON tblKategorie (sortpos ASC)"));
    struct Row {
        const char *kat;
        const char *kname;
        int sortpos;
    };
    static const Row rows[] = {{"W", "Damen", 1}, {"D", "Damen 2", 2}, {"M", "Herren", 3}, {"H", "Herren 2", 4}};
    for (const Row &r : rows)
        Exec(db, QStringLiteral("INSERT INTO tblKategorie (kat, kname, sortpos) VALUES (?,?,?)"),
             {QString::fromLatin1(r.kat), QString::fromLatin1(r.kname), r.sortpos});
    // The codes "0" to "9" follow the four letters: "7" is named G7 and gets sortpos 12, and the
    // last one stands at 14.
    for (int g = 0; g <= 9; ++g)
        Exec(db, QStringLiteral("INSERT INTO tblKategorie (kat, kname, sortpos) VALUES (?,?,?)"),
             {QString::number(g), QStringLiteral("G") + QString::number(g), 5 + g});
    // A category code that tblKategorie does not know makes the step's key check fail.
    DbVerTable::AddConstraint(
        db, QStringLiteral("tblTeilnehmer"),
        QStringLiteral("CONSTRAINT fkTNKT FOREIGN KEY (sex) REFERENCES tblKategorie (kat) ON UPDATE CASCADE"));
    // Changing a code in tblKategorie carries over to the classes here, and to the participants
    // through the key above. Neither key names an action for deletion, so with foreign keys on, a
    // category still in use cannot be deleted. A NULL code passes both.
    DbVerTable::AddConstraint(
        db, QStringLiteral("tblKlasse"),
        QStringLiteral("CONSTRAINT fkKLKT FOREIGN KEY (geschlecht) REFERENCES tblKategorie (kat) ON UPDATE CASCADE"));
}

// Renames the categories made by Step7: "Damen 2" becomes "Mädchen 2" and "Herren" becomes
// "Buben". A name holding both words, such as "Damen/Herren", has only the first replaced and ends
// as "Mädchen/Herren".
void Step8(const QSqlDatabase &db)
{
    const int typ = StoredTyp(db);
    // Returning early still counts as the step: RunStep writes version 8 all the same, so the
    // names are not changed later if the type or the language is.
    if (!IsSchuelerOderBesterDG(typ) || IsAustrianVariant())
        return;
    // "Damen" first; only a name without it has "Herren" replaced. Case-sensitive, as of old.
    Exec(db,
         QStringLiteral("UPDATE tblKategorie SET kname = CASE WHEN instr(kname, 'Damen') > 0 "
                        "THEN replace(kname, 'Damen', 'Mädchen') ELSE replace(kname, 'Herren', 'Buben') END "
                        "WHERE instr(kname, 'Damen') > 0 OR instr(kname, 'Herren') > 0"));
}

void Step9(const QSqlDatabase &db)
{
    // Existing competitions start with the flag at 0, and freier_listenkopf is NULL in their
    // discipline rows, so nothing changes for them until someone sets it.
    Exec(db, QStringLiteral("ALTER TABLE tblBewerb ADD COLUMN freien_lk_benutzen INTEGER NOT NULL DEFAULT 0"));
    Exec(db, QStringLiteral("ALTER TABLE tblDisziplin ADD COLUMN freier_listenkopf TEXT" G));
}

// Frees the name tblSZEStart for a new use. The old rows, one per id with a fixed start, go to
// tblSZEGrpStart; the new table of that name has its own counter and a startnr column, like
// tblSZEZiel.
void Step10(const QSqlDatabase &db)
{
    Exec(db,
         QStringLiteral("CREATE TABLE tblSZEGrpStart (\n"
                        "  id INTEGER DEFAULT 0 PRIMARY KEY,\n"
                        "  start REAL NOT NULL DEFAULT 0,\n"
                        "  intervall REAL NOT NULL DEFAULT 0\n)"));
    // The division starts stored so far move over with interval 0.
    Exec(db, QStringLiteral("INSERT INTO tblSZEGrpStart (id, start, intervall) SELECT id, start, 0 FROM tblSZEStart"));
    // Must come after the copy, which reads this table, and before the CREATE below, which reuses
    // its name.
    Exec(db, QStringLiteral("DROP TABLE tblSZEStart"));
    Exec(db,
         QStringLiteral("CREATE TABLE tblSZEStart (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  startnr INTEGER,\n"
                        "  start REAL\n)"));
    // As with the finish times, a start number occurs once, while rows with a NULL number may
    // repeat.
    Exec(db, QStringLiteral("CREATE UNIQUE INDEX tblSZEStart_startnr ON tblSZEStart (startnr ASC)"));
}

// Step12 drops this table again, yet the step has to stay: a file coming from version 10 passes
// through 11, and the DROP in Step12 fails if the table is not there.
void Step11(const QSqlDatabase &db)
{
    Exec(db,
         QStringLiteral("CREATE TABLE tblZuschlag (\n"
                        "  gruppierung VARCHAR(80) NOT NULL" G " PRIMARY KEY,\n"
                        "  berechnet REAL,\n"
                        "  angewandt REAL,\n"
                        "  katadder REAL,\n"
                        "  zvalue REAL\n)"));
}

void Step12(const QSqlDatabase &db)
{
    // Penalties stored per grouping only are discarded.
    Exec(db, QStringLiteral("DROP TABLE tblZuschlag"));
    // The key is now the pair, so one gruppierung can hold a separate row in each discipline. The
    // text half is compared with the collation GERMAN: spellings that it treats as equal count as
    // the same key.
    Exec(db,
         QStringLiteral("CREATE TABLE tblZuschlag (\n"
                        "  disziplin INTEGER NOT NULL,\n"
                        "  gruppierung VARCHAR(80) NOT NULL" G ",\n"
                        "  berechnet REAL,\n"
                        "  angewandt REAL,\n"
                        "  katadder REAL,\n"
                        "  zvalue REAL,\n"
                        "  PRIMARY KEY (disziplin, gruppierung)\n)"));
}

void Step13(const QSqlDatabase &db)
{
    // Existing teams get NULL, meaning no group, and NULL also satisfies the foreign key added at
    // the end of this step.
    Exec(db, QStringLiteral("ALTER TABLE tblMannschaft ADD COLUMN gruppe INTEGER DEFAULT NULL"));
    Exec(db, QStringLiteral("ALTER TABLE tblMannschaft ADD COLUMN sortpos REAL NOT NULL DEFAULT 0"));
    Exec(db, QStringLiteral("CREATE INDEX tblMannschaft_sortpos ON tblMannschaft (sortpos ASC)"));
    // Teams keep their order by id.
    Exec(db, QStringLiteral("UPDATE tblMannschaft SET sortpos = id"));
    Exec(db,
         QStringLiteral("CREATE TABLE tblGrpMannschaft (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  grpname VARCHAR(80)" G ",\n"
                        "  sortpos REAL NOT NULL DEFAULT 0\n)"));
    // Group names are unique under the collation GERMAN; several groups with a NULL name are still
    // possible.
    Exec(db, QStringLiteral("CREATE UNIQUE INDEX tblGrpMannschaft_grpname ON tblGrpMannschaft (grpname ASC)"));
    Exec(db, QStringLiteral("CREATE INDEX tblGrpMannschaft_sortpos ON tblGrpMannschaft (sortpos ASC)"));
    // Comes last, when the table it refers to exists.
    DbVerTable::AddConstraint(
        db, QStringLiteral("tblMannschaft"),
        QStringLiteral("CONSTRAINT fkMGRP FOREIGN KEY (gruppe) REFERENCES tblGrpMannschaft (id) ON UPDATE CASCADE"));
}

void Step14(const QSqlDatabase &db)
{
    Exec(db, QStringLiteral("ALTER TABLE tblBewerb ADD COLUMN supercombi INTEGER NOT NULL DEFAULT 0"));
    // Like the rpkte columns of Step6, this one defaults to the "no points" value, so a
    // participant stored without it does not count as having the best points.
    Exec(db, QStringLiteral("ALTER TABLE tblTeilnehmer ADD COLUMN pktesc REAL NOT NULL DEFAULT ") + KeinePunkteText());
    Exec(db, QStringLiteral("UPDATE tblTeilnehmer SET pktesc=") + KeinePunkteText());
}

// One row per participant, discipline and run, held by a unique index; the running ranking finds
// a runner's rows through it. Of duplicates an older file may hold, the best row stays: a valid
// time before an elimination or a row without a result, the faster time first, and of equals
// the one stored last. The duplicate runs are found in one sort and their rows through a plain
// index: looked up without one, each run read the whole table three times.
TStepNotes Step15(const QSqlDatabase &db)
{
    // Filled here but told by the caller after the commit, so nobody reads of removed rows that a
    // failed step has put back.
    TStepNotes notes;
    const QString valid = QString::number(int(ErgGueltig));
    // Used twice with the same aliases. In the join, z is the row under test; inside the subquery
    // `best`, z is that query's own tblZeit and hides the outer one, while g still means the
    // duplicate run outside.
    const QString lauf = QStringLiteral("z.teilnehmer = g.teilnehmer AND z.disziplin = g.disziplin AND z.durchgang = "
                                        "g.durchgang");
    // Rows with a NULL in one of the three columns are left out: the unique index at the end does
    // not see them as equal, so they cannot break it. The table is temporary and never becomes
    // part of the competition file.
    Exec(db,
         QStringLiteral("CREATE TEMP TABLE zeit_doppelt AS SELECT teilnehmer, disziplin, durchgang FROM tblZeit "
                        "WHERE teilnehmer IS NOT NULL AND disziplin IS NOT NULL AND durchgang IS NOT NULL "
                        "GROUP BY teilnehmer, disziplin, durchgang HAVING COUNT(*) > 1"));
    // Counts runs, not rows: a run stored three times is 1 here and adds 2 to `entfernt`.
    const int laeufe = DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM temp.zeit_doppelt")).toInt();
    int entfernt = 0;
    // A file without duplicates skips all of this and only gets the unique index.
    if (laeufe > 0) {
        // Cannot be unique yet, as the duplicates are still there. It is dropped again below, once
        // the rows are gone.
        Exec(db, QStringLiteral("CREATE INDEX tblZeit_lauf ON tblZeit (teilnehmer, disziplin, durchgang)"));
        // Sorts the rows of one run and takes the first. Say rowid 5 is valid with netto 0.5,
        // rowid 9 valid with 0.4 and rowid 12 has a code above ErgGueltig: the ranks are 0, 0 and
        // 1, the smaller netto wins, and 9 stays. A valid code without a positive netto ranks 2,
        // as does a NULL code. Outside rank 0 the time plays no part, so the highest rowid
        // decides.
        const QString best = QStringLiteral("SELECT z.rowid FROM tblZeit z WHERE ") + lauf
            + QStringLiteral(" ORDER BY CASE WHEN z.ergcode = ") + valid
            + QStringLiteral(" AND z.netto > 0 THEN 0 WHEN z.ergcode > ") + valid
            + QStringLiteral(" THEN 1 ELSE 2 END, CASE WHEN z.ergcode = ") + valid
            + QStringLiteral(" AND z.netto > 0 THEN z.netto END, z.rowid DESC LIMIT 1");
        // Fixes the losing rows in a table of their own, so that the log lines and the DELETE
        // cover exactly the same rows. tblZeit has no key column, which leaves rowid as the only
        // way to name one of several equal rows.
        Exec(db,
             QStringLiteral("CREATE TEMP TABLE zeit_weg AS SELECT z.rowid AS r, z.teilnehmer, z.disziplin, "
                            "z.durchgang, z.ergcode, z.disqualtext, z.start, z.ziel, z.netto FROM "
                            "temp.zeit_doppelt g JOIN tblZeit z ON ")
                 + lauf + QStringLiteral(" WHERE z.rowid <> (") + best + QStringLiteral(")"));
        QSqlQuery weg = DbExec(db,
                               QStringLiteral("SELECT teilnehmer, disziplin, durchgang, ergcode, disqualtext, "
                                              "start, ziel, netto FROM temp.zeit_weg ORDER BY teilnehmer, "
                                              "disziplin, durchgang, r"));
        while (DbNext(weg)) {
            // Writes NULL out as a word, so that the log tells a missing value from an empty text.
            // These lines are all that remains of a removed row.
            const auto text = [&](int i) {
                return weg.value(i).isNull() ? QStringLiteral("NULL") : weg.value(i).toString();
            };
            // One arg() call with all eight texts fills the places in a single pass; a "%6" that
            // happens to stand in disqualtext is left as it is.
            notes.log << QStringLiteral("tblZeit: doppelte Zeile entfernt: Teilnehmer %1, Disziplin %2, Durchgang %3, "
                                        "ergcode %4, disqualtext %5, start %6, ziel %7, netto %8")
                             .arg(text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7));
            ++entfernt;
        }
        // SQLite will not drop a table that an open SELECT still reads, so the query is finished
        // before zeit_weg is dropped.
        weg.finish();
        Exec(db, QStringLiteral("DELETE FROM tblZeit WHERE rowid IN (SELECT r FROM temp.zeit_weg)"));
        Exec(db, QStringLiteral("DROP TABLE temp.zeit_weg"));
        Exec(db, QStringLiteral("DROP INDEX tblZeit_lauf"));
    }
    // Temporary tables live as long as the connection, so this one is removed by hand, whether or
    // not duplicates were found.
    Exec(db, QStringLiteral("DROP TABLE temp.zeit_doppelt"));
    // Has to follow the DELETE: a duplicate left over would make this statement fail, and with it
    // the whole step. From version 15 on, a second row for the same run is refused by the database
    // itself.
    Exec(db,
         QStringLiteral("CREATE UNIQUE INDEX tblZeit_teilnehmer ON tblZeit (teilnehmer ASC, disziplin ASC, "
                        "durchgang ASC)"));
    // Without removals the message stays empty and TellNotes shows no dialog. The two counts
    // choose singular or plural separately: one run stored three times reads "Für einen Lauf
    // waren" and "2 weitere Einträge".
    if (entfernt > 0) {
        notes.message =
            (laeufe == 1 ? QStringLiteral("Für einen Lauf waren") : QStringLiteral("Für %1 Läufe waren").arg(laeufe))
            + QStringLiteral(" mehrere Zeiten gespeichert (derselbe Teilnehmer, dieselbe Disziplin, derselbe "
                             "Durchgang). Behalten wurde je Lauf die beste: eine gültige Zeit vor einer Ausscheidung, "
                             "die schnellere vor der langsameren. ")
            + (entfernt == 1 ? QStringLiteral("Ein weiterer Eintrag wurde entfernt; er steht in der Protokolldatei.")
                             : QStringLiteral("%1 weitere Einträge wurden entfernt; sie stehen in der Protokolldatei.")
                                   .arg(entfernt));
    }
    return notes;
}

// The runners on course of online capture, kept as they change, so that online capture started
// after a crash or after time capture was closed takes them back. `pcstart` is the start on the
// PC's date-and-time clock; `zeile` the runner's stored run when he went on course, as it read.
void Step16(const QSqlDatabase &db)
{
    // One row for each place within a discipline and run. teilnehmer has no foreign key, so its
    // default 0, which belongs to no participant, passes the key check of RunStep. SQLite does not
    // enforce the length 255 of zeile.
    Exec(db,
         QStringLiteral("CREATE TABLE tblAufDerStrecke (\n"
                        "  disziplin INTEGER NOT NULL,\n"
                        "  durchgang INTEGER NOT NULL,\n"
                        "  pos INTEGER NOT NULL,\n"
                        "  startnr INTEGER NOT NULL DEFAULT 0,\n"
                        "  teilnehmer INTEGER NOT NULL DEFAULT 0,\n"
                        "  start REAL,\n"
                        "  zwischen1 REAL,\n"
                        "  zwischen2 REAL,\n"
                        "  ziel REAL,\n"
                        "  pcstart REAL,\n"
                        "  meldung INTEGER NOT NULL DEFAULT 0,\n"
                        "  ausscheiden INTEGER NOT NULL DEFAULT 0,\n"
                        "  neuer_start INTEGER NOT NULL DEFAULT 0,\n"
                        "  zeile VARCHAR(255)" G ",\n"
                        "  PRIMARY KEY (disziplin, durchgang, pos)\n)"));
}

// What online capture of a run gives the office to check, until it is settled or dismissed.
void Step17(const QSqlDatabase &db)
{
    // Keyed like tblAufDerStrecke, by discipline, run and place, and again without a foreign key
    // on teilnehmer, so a row may carry 0 there.
    Exec(db,
         QStringLiteral("CREATE TABLE tblZuPruefen (\n"
                        "  disziplin INTEGER NOT NULL,\n"
                        "  durchgang INTEGER NOT NULL,\n"
                        "  pos INTEGER NOT NULL,\n"
                        "  entscheidung INTEGER NOT NULL DEFAULT 0,\n"
                        "  teilnehmer INTEGER NOT NULL DEFAULT 0,\n"
                        "  zeile VARCHAR(255)" G ",\n"
                        "  text TEXT" G ",\n"
                        "  PRIMARY KEY (disziplin, durchgang, pos)\n)"));
}

} // namespace

// The schema as it was at version 1, to be left as it is: new columns and tables belong in a new
// step. If code_aktiv were added here, the ALTER TABLE in Step2 would fail on every new file; if
// adresse were taken out, the DROP COLUMN in Step4 would.
void CreateBwbBase(const QSqlDatabase &db)
{
    // Holds a single row. RunStep updates it without a WHERE clause and relies on SeedBwbBase to
    // have inserted it.
    Exec(db, QStringLiteral("CREATE TABLE tblVersion (\n  version INTEGER\n)"));
    Exec(db,
         QStringLiteral("CREATE TABLE tblBewerb (\n"
                        "  bname TEXT" G ",\n"
                        "  nennliste INTEGER NOT NULL DEFAULT 0,\n"
                        "  typ INTEGER,\n"
                        "  punktewertung INTEGER NOT NULL DEFAULT 0,\n"
                        "  ort TEXT" G ",\n"
                        "  nation VARCHAR(3)" G ",\n"
                        "  saison INTEGER,\n"
                        "  klassenwertung INTEGER NOT NULL DEFAULT 0,\n"
                        "  mannschaftswertung INTEGER NOT NULL DEFAULT 0,\n"
                        "  zwischenzeiterfassung INTEGER NOT NULL DEFAULT 0,\n"
                        "  jahrgang_aktiv INTEGER NOT NULL DEFAULT 0,\n"
                        "  verein_aktiv INTEGER NOT NULL DEFAULT 0,\n"
                        "  nation_aktiv INTEGER NOT NULL DEFAULT 0,\n"
                        "  nenngeld REAL\n)"));
    Exec(db,
         QStringLiteral("CREATE TABLE tblDisziplin (\n"
                        "  dtyp INTEGER,\n"
                        "  aktiv INTEGER NOT NULL DEFAULT 0,\n"
                        "  durchgaenge INTEGER,\n"
                        "  bewerbsnummer TEXT" G ",\n"
                        "  bewerbsbezeichnung TEXT" G ",\n"
                        "  finalisten INTEGER,\n"
                        "  datum_startliste REAL,\n"
                        "  datum_rangliste REAL\n)"));
    // No key is declared on disziplin and id, so the table itself would accept the same pair
    // twice.
    Exec(db,
         QStringLiteral("CREATE TABLE tblListenkopf (\n"
                        "  disziplin INTEGER,\n"
                        "  id INTEGER,\n"
                        "  value TEXT" G "\n)"));
    // List points default to "no points": a row written without them must not rank first.
    Exec(db,
         QStringLiteral("CREATE TABLE tblTeilnehmer (\n"
                        "  id INTEGER PRIMARY KEY,\n"
                        "  zugewiesen INTEGER NOT NULL DEFAULT 0,\n"
                        "  code TEXT" G ",\n"
                        "  sex VARCHAR(1)" G ",\n"
                        "  nachname TEXT" G ",\n"
                        "  vorname TEXT" G ",\n"
                        "  verein TEXT" G ",\n"
                        "  nation VARCHAR(3)" G ",\n"
                        "  jahrgang INTEGER,\n"
                        "  klasse INTEGER,\n"
                        "  mannschaft INTEGER,\n"
                        "  adresse TEXT" G ",\n  ")
             + PerDiscipline("%1aktiv INTEGER NOT NULL DEFAULT 0") + QStringLiteral(",\n  ")
             + PerDiscipline("startnr%1 INTEGER") + QStringLiteral(",\n  ")
             + PerDiscipline("sstartnr%1 INTEGER DEFAULT 0") + QStringLiteral(",\n  ")
             + PerDiscipline("pkte%1 REAL DEFAULT %2").arg(KeinePunkteText()) + QStringLiteral("\n)"));
    // Has neither a key nor a unique index at this version, which is how duplicate runs could be
    // stored; Step15 clears them out and adds the index.
    Exec(db,
         QStringLiteral("CREATE TABLE tblZeit (\n"
                        "  teilnehmer INTEGER,\n"
                        "  disziplin INTEGER,\n"
                        "  durchgang INTEGER,\n"
                        "  ergcode INTEGER,\n"
                        "  disqualtext TEXT" G ",\n"
                        "  start REAL,\n"
                        "  zwischen1 REAL,\n"
                        "  zwischen2 REAL,\n"
                        "  ziel REAL,\n"
                        "  netto REAL\n)"));
    // geschlecht is free text until Step7 ties it to tblKategorie.
    Exec(db,
         QStringLiteral("CREATE TABLE tblKlasse (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  klname TEXT" G ",\n"
                        "  geschlecht VARCHAR(1)" G ",\n"
                        "  bis_jahrgang INTEGER,\n"
                        "  gruppe INTEGER,\n"
                        "  sortpos REAL,\n"
                        "  nenngeld REAL\n)"));
    Exec(db,
         QStringLiteral("CREATE TABLE tblGruppe (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  grpname TEXT" G ",\n"
                        "  sortpos REAL\n)"));
    // The group and the sort position of a team arrive with Step13.
    Exec(db,
         QStringLiteral("CREATE TABLE tblMannschaft (\n"
                        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                        "  mname TEXT" G "\n)"));
    Exec(db, QStringLiteral("CREATE TABLE tblBewerbsTyp (\n  typ INTEGER\n)"));
}

// Needs the tables of CreateBwbBase and runs in the same transaction, so a file never exists with
// tables but no version row.
void SeedBwbBase(const QSqlDatabase &db, int typ)
{
    Exec(db, QStringLiteral("INSERT INTO tblVersion (version) VALUES (1)"));
    // The values must suit the later steps: Step2 and Step8 read typ back from this row to choose
    // what they write.
    Exec(db,
         QStringLiteral("INSERT INTO tblBewerb (bname, nennliste, typ, punktewertung, ort, nation, saison, nenngeld) "
                        "VALUES (NULL, 0, ?, ?, NULL, 'GER', ?, 0)"),
         {typ, HasPoints(typ) ? 1 : 0, TemplateSaison});
    // One row for each dtyp from 0 to 5, all inactive and with 32 finalisten. The types 3 and 4
    // begin with two runs, the others with one.
    for (int d = 0; d < 6; ++d)
        Exec(db, QStringLiteral("INSERT INTO tblDisziplin (dtyp, aktiv, durchgaenge, finalisten) VALUES (?, 0, ?, 32)"),
             {d, (d == 3 || d == 4) ? 2 : 1});
    Exec(db, QStringLiteral("INSERT INTO tblBewerbsTyp (typ) VALUES (?)"), {typ});
}

// Maps a target version to its step. A step that has been in use must not be edited, because files
// already past it never run it again; a change needs a new number, a case here and a higher
// BwbVersion.
TStepNotes BwbStep(const QSqlDatabase &db, int target)
{
    switch (target) {
    case 2: Step2(db); break;
    // Version 3 changes nothing in a competition file, but the number needs its case: without it
    // the default would throw and no file could get past version 2.
    case 3: break;
    case 4: Step4(db); break;
    case 5: Step5(db); break;
    case 6: Step6(db); break;
    case 7: Step7(db); break;
    case 8: Step8(db); break;
    case 9: Step9(db); break;
    case 10: Step10(db); break;
    case 11: Step11(db); break;
    case 12: Step12(db); break;
    case 13: Step13(db); break;
    case 14: Step14(db); break;
    // The only step with something to tell; the others return the empty notes below.
    case 15: return Step15(db);
    case 16: Step16(db); break;
    case 17: Step17(db); break;
    // If BwbVersion is raised without a case for it, the upgrade fails here and rolls back, and
    // the file is not marked with a version whose changes it lacks.
    default: throw EDatabaseError(QStringLiteral("Kein Schemaschritt %1").arg(target));
    }
    return {};
}

} // namespace DbVerSteps

#undef G
