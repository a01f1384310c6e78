/*
 * Writes eliminations and their removal for one participant, discipline and run into tblZeit, and
 * reads the lists an elimination screen needs. The row key is teilnehmer, disziplin and durchgang,
 * and the context passed to each query supplies the database, the discipline and its columns in
 * tblTeilnehmer. AutoDisqual takes its candidates from AutoDisqualKandidaten and stores each
 * through DisqualStore, so the rule about later runs holds for it too. Whether the event counts
 * the best run decides if a result in one run affects the others.
 */
#include "timing/DisqualStore.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"

#include <QSqlQuery>

namespace {

QVariant textOrNull(const QString &text) { return StrToVarNull(text.trimmed()); }

// A participant with any row of the discipline in a later run, its smallest run; 0 when none.
int laterRun(const TAusscheidungKontext &k, int teilnehmer, int durchgang)
{
    // MIN over no rows still returns one row, holding NULL, which becomes 0. Rows in runs 2 and 3
    // checked from run 1 give 2.
    return VarToIntNull(DbScalar(k.db,
                                 QStringLiteral("SELECT MIN(durchgang) FROM tblZeit WHERE (teilnehmer=?) AND "
                                                "(disziplin=?) AND (durchgang>?)"),
                                 {teilnehmer, k.disziplin, durchgang}));
}

// The conditions shared by the list and the automatic run: no valid time in the run, and not out
// of the race by an earlier run.
QString notOutCondition(const TAusscheidungKontext &k, int durchgang, QVariantList &binds)
{
    // The placeholders are bound by position, so the returned text must follow all placeholders
    // already in binds, and each bind here is appended in the order of its question mark. The
    // outer query must name tblTeilnehmer t.
    QString sql = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tblZeit AS v WHERE (v.teilnehmer=t.id) AND "
                                 "(v.disziplin=?) AND (v.durchgang=?) AND (v.ergcode=?))");
    binds << k.disziplin << durchgang << int(ErgGueltig);
    // Where the best run counts, an elimination in an earlier run doesn't end the race, so this
    // condition is left out. Otherwise a code above ErgGueltig in run 1 removes the participant
    // from runs 2 and 3. An earlier row with a NULL code doesn't match and removes nobody.
    if (!k.IsBestRun()) {
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tblZeit AS e WHERE (e.teilnehmer=t.id) AND "
                              "(e.disziplin=?) AND (e.durchgang<?) AND (e.ergcode>?))");
        binds << k.disziplin << durchgang << int(ErgGueltig);
    }
    return sql;
}

} // namespace

// The column name is concatenated into the SQL because an identifier can't be bound as a
// parameter. disziplin indexes the array unchecked, so it must be a valid index.
QString TAusscheidungKontext::AktivColumn() const { return AktivColumns[size_t(disziplin)]; }

QString TAusscheidungKontext::StartnrColumn() const { return StartnrColumns[size_t(disziplin)]; }

QChar AusscheidungBuchstabe(int ergcode)
{
    switch (ergcode) {
    case ErgNichtAmStart: return u'S';
    case ErgNichtImZiel: return u'Z';
    case ErgDisqualifiziert: return u'D';
    case ErgNichtQualifiziert: return u'Q';
    default: return u'?';
    }
}

// Stores, replaces or removes one elimination in a transaction of its own. Verweigert means the
// elimination was not stored because a later run has a row; when the order carries times, those
// have still been written.
TDisqualErgebnis DisqualStore(const TAusscheidungKontext &k, const TDisqualAuftrag &a)
{
    const QVariantList key{a.teilnehmer, k.disziplin, a.durchgang};
    const QString where = QStringLiteral(" WHERE (teilnehmer=?) AND (disziplin=?) AND (durchgang=?)");

    TDbTransaction tx(k.db);
    // Removing an elimination is exempt from the later-run check, and so are events where the best
    // run counts.
    if (!k.IsBestRun() && a.grund != GrundLoeschen) {
        if (const int later = laterRun(k, a.teilnehmer, a.durchgang)) {
            if (a.zeiten) {
                // Re-timing an earlier run: the runner's times are kept, as a run of their own.
                const std::optional<double> netto = ZeitNetto(a.zeiten->start, a.zeiten->ziel, k.timeDecimals);
                // Deleting first replaces the whole row, so an earlier elimination code and its
                // text disappear with it. Without a net time both ergcode and netto stay NULL.
                DbExec(k.db, QStringLiteral("DELETE FROM tblZeit") + where, key);
                DbExec(k.db,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer,disziplin,durchgang,ergcode,start,zwischen1,"
                                      "zwischen2,ziel,netto) VALUES (?,?,?,?,?,?,?,?,?)"),
                       {a.teilnehmer, k.disziplin, a.durchgang, netto ? QVariant(int(ErgGueltig)) : QVariant(),
                        FloatToVarNull(a.zeiten->start), FloatToVarNull(a.zeiten->zwischen1),
                        FloatToVarNull(a.zeiten->zwischen2), FloatToVarNull(a.zeiten->ziel),
                        netto ? QVariant(*netto) : QVariant()});
                // Committed before the message below, so the database isn't held while the user
                // reads it.
                tx.Commit();
            } else {
                tx.Rollback(); // no transaction stays open under the message
            }
            if (!a.quiet)
                UserDialogs::showInfo(LoadStrFmt(Msg::ZeitwertInDurchgang, {later}));
            return TDisqualErgebnis::Verweigert;
        }
    }

    QSqlQuery row = DbExec(k.db, QStringLiteral("SELECT netto FROM tblZeit") + where, key);
    const bool exists = DbNext(row);
    // A netto of NULL or 0 counts as no run time.
    const bool hasNetto = exists && VarToFloatNull(row.value(0)) != 0;
    // Ends the read on tblZeit before the same table is changed and the transaction committed.
    row.finish();

    if (a.grund == GrundLoeschen) {
        if (!exists)
            return TDisqualErgebnis::Nichts;
        // With keepTimes the row survives and its code is derived again: ErgGueltig if it has a
        // net time, otherwise NULL. A row stored below with times but no netto therefore returns
        // to having no result, not to a valid one.
        if (a.keepTimes)
            DbExec(k.db, QStringLiteral("UPDATE tblZeit SET ergcode=?, disqualtext=NULL") + where,
                   QVariantList{hasNetto ? QVariant(int(ErgGueltig)) : QVariant()} + key);
        else
            DbExec(k.db, QStringLiteral("DELETE FROM tblZeit") + where, key);
        tx.Commit();
        return TDisqualErgebnis::Gespeichert;
    }

    const int code = ErgCodeAusGrund(a.grund);
    if (a.zeiten) {
        // A runner off the course: his times with the elimination, never a run time.
        DbExec(k.db, QStringLiteral("DELETE FROM tblZeit") + where, key);
        // netto is left out of the columns and stays NULL, which is what later keeps the removal
        // with keepTimes from making this run valid.
        DbExec(k.db,
               QStringLiteral("INSERT INTO tblZeit (teilnehmer,disziplin,durchgang,ergcode,disqualtext,start,"
                              "zwischen1,zwischen2,ziel) VALUES (?,?,?,?,?,?,?,?,?)"),
               {a.teilnehmer, k.disziplin, a.durchgang, code, textOrNull(a.text), FloatToVarNull(a.zeiten->start),
                FloatToVarNull(a.zeiten->zwischen1), FloatToVarNull(a.zeiten->zwischen2),
                FloatToVarNull(a.zeiten->ziel)});
    } else if (exists) {
        // Times and netto already in the row are untouched, so removing the elimination with
        // keepTimes can restore the valid result.
        DbExec(k.db, QStringLiteral("UPDATE tblZeit SET ergcode=?, disqualtext=?") + where,
               QVariantList{code, textOrNull(a.text)} + key);
    } else {
        DbExec(k.db,
               QStringLiteral(
                   "INSERT INTO tblZeit (teilnehmer,disziplin,durchgang,ergcode,disqualtext) VALUES (?,?,?,?,?)"),
               {a.teilnehmer, k.disziplin, a.durchgang, code, textOrNull(a.text)});
    }
    tx.Commit();
    return TDisqualErgebnis::Gespeichert;
}

int AktiveTeilnehmer(const TAusscheidungKontext &k)
{
    return VarToIntNull(DbScalar(
        k.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + k.AktivColumn() + QStringLiteral(" <> 0")));
}

int AngeboteneDurchgaenge(const TAusscheidungKontext &k)
{
    const int completed = CompletedRuns(k.db, {k.typ, k.disziplin, k.durchgaenge, k.AktivColumn()});
    // Offers the completed runs and the next one. With 3 runs, 1 completed gives 2, and 3
    // completed gives min(4, 3) = 3. The lower bound keeps run 1 on offer even if durchgaenge is
    // 0.
    return std::max(1, std::min(completed + 1, k.durchgaenge));
}

std::vector<TAusscheidungZeile> LoadAusscheidungListe(const TAusscheidungKontext &k, int durchgang,
                                                      bool auchErgebnislose)
{
    const QString nr = QStringLiteral("t.") + k.StartnrColumn();
    // These three values belong to the placeholders inside the joined subquery, which come first
    // in the text.
    QVariantList binds{k.disziplin, durchgang, int(ErgGueltig)};
    // The code filter sits inside the subquery so that the outer join keeps participants without
    // an elimination. For a NULL ergcode, NOT (ergcode<=?) is NULL as well, so a row holding just
    // a start time isn't joined and its participant counts as having no result.
    QString sql = QStringLiteral("SELECT t.id, t.nachname, t.vorname, z.ergcode, ") + nr
        + QStringLiteral(" FROM tblTeilnehmer AS t LEFT OUTER JOIN (SELECT * FROM tblZeit WHERE (disziplin=?) AND "
                         "(durchgang=?) AND NOT (ergcode<=?)) AS z ON (t.id=z.teilnehmer) WHERE (t.")
        + k.AktivColumn() + QStringLiteral(" <> 0)");
    if (!auchErgebnislose)
        sql += QStringLiteral(" AND (z.teilnehmer IS NOT NULL)");
    sql += notOutCondition(k, durchgang, binds);
    // In a best-run event someone marked not started in run 1 is left out of the later runs, while
    // a disqualification in run 1 doesn't exclude him.
    if (k.IsBestRun() && durchgang > 1) {
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tblZeit AS n WHERE (n.teilnehmer=t.id) AND "
                              "(n.disziplin=?) AND (n.durchgang=1) AND (n.ergcode=?))");
        binds << k.disziplin << int(ErgNichtAmStart);
    }
    // Participants without a result come first, then the eliminated, each group by start number;
    // the id makes the order stable for equal numbers.
    sql += QStringLiteral(" ORDER BY CASE WHEN z.ergcode IS NULL THEN 0 ELSE 1 END, ") + nr + QStringLiteral(", t.id");

    std::vector<TAusscheidungZeile> rows;
    QSqlQuery q = DbExec(k.db, sql, binds);
    while (DbNext(q)) {
        TAusscheidungZeile r;
        r.id = VarToIntNull(q.value(0));
        r.nachname = VarToStrNull(q.value(1));
        r.vorname = VarToStrNull(q.value(2));
        r.ergcode = VarToErgCode(q.value(3));
        r.startnr = VarToIntNull(q.value(4));
        rows.push_back(r);
    }
    return rows;
}

std::optional<TAusscheidungTeilnehmer> LoadAusscheidungTeilnehmer(const TAusscheidungKontext &k, int durchgang,
                                                                  int startnr)
{
    // Unlike the list, this join doesn't filter by ergcode, so a valid result of the run is
    // returned too. If several active participants share the number, the lowest id wins.
    QSqlQuery q =
        DbExec(k.db,
               QStringLiteral("SELECT t.id, t.nachname, t.vorname, z.teilnehmer, z.ergcode, z.disqualtext, z.start, "
                              "z.zwischen1, z.zwischen2, z.ziel FROM tblTeilnehmer AS t LEFT OUTER JOIN (SELECT * FROM "
                              "tblZeit WHERE (disziplin=?) AND (durchgang=?)) AS z ON (t.id=z.teilnehmer) WHERE (t.")
                   + k.AktivColumn() + QStringLiteral(" <> 0) AND (t.") + k.StartnrColumn()
                   + QStringLiteral("=?) ORDER BY t.id"),
               {k.disziplin, durchgang, startnr});
    if (!DbNext(q))
        return std::nullopt;
    TAusscheidungTeilnehmer p;
    p.id = VarToIntNull(q.value(0));
    p.startnr = startnr;
    p.nachname = VarToStrNull(q.value(1));
    p.vorname = VarToStrNull(q.value(2));
    // z.teilnehmer equals t.id in a joined row, so it is NULL exactly when the run has no row.
    const bool hasRow = !q.value(3).isNull();
    p.oldCode = VarToErgCode(q.value(4));
    p.disqualtext = VarToStrNull(q.value(5));
    p.hasTimes = hasRow
        && (VarToFloatNull(q.value(6)) != 0 || VarToFloatNull(q.value(7)) != 0 || VarToFloatNull(q.value(8)) != 0
            || VarToFloatNull(q.value(9)) != 0);
    return p;
}

// Finds active participants with a start number above 0 who have neither a code nor a time in this
// run. COALESCE is needed because without a row the joined times are NULL, and NULL=0 would drop
// the very people sought.
std::vector<TAusscheidungZeile> AutoDisqualKandidaten(const TAusscheidungKontext &k, int durchgang)
{
    const QString nr = QStringLiteral("t.") + k.StartnrColumn();
    QVariantList binds{k.disziplin, durchgang};
    // A row with a time of the run means the participant started: he is no "not started".
    QString sql = QStringLiteral("SELECT t.id, t.nachname, t.vorname, ") + nr
        + QStringLiteral(" FROM tblTeilnehmer AS t LEFT OUTER JOIN (SELECT * FROM tblZeit WHERE (disziplin=?) AND "
                         "(durchgang=?)) AS z ON (t.id=z.teilnehmer) WHERE (t.")
        + k.AktivColumn() + QStringLiteral(" <> 0) AND (") + nr
        + QStringLiteral(" > 0) AND (z.ergcode IS NULL) AND (COALESCE(z.start,0)=0) AND (COALESCE(z.zwischen1,0)=0) "
                         "AND (COALESCE(z.zwischen2,0)=0) AND (COALESCE(z.ziel,0)=0)");
    sql += notOutCondition(k, durchgang, binds);
    sql += QStringLiteral(" ORDER BY ") + nr + QStringLiteral(", t.id");
    std::vector<TAusscheidungZeile> rows;
    QSqlQuery q = DbExec(k.db, sql, binds);
    while (DbNext(q)) {
        TAusscheidungZeile r;
        r.id = VarToIntNull(q.value(0));
        r.nachname = VarToStrNull(q.value(1));
        r.vorname = VarToStrNull(q.value(2));
        r.startnr = VarToIntNull(q.value(3));
        rows.push_back(r);
    }
    return rows;
}

// Marks the remaining participants as not started. The return value tells whether the pass ran
// without error, while gespeichert receives the number stored, even after a failure part-way.
bool AutoDisqual(const TAusscheidungKontext &k, int durchgang, TAusscheidungZeiterfassung *zeiterfassung,
                 int *gespeichert)
{
    int n = 0;
    DbChangeOptions o;
    o.style = DbErrorStyle::Report;
    o.transaction = false; // what was stored before an error stays
    const bool ok = RunDbChange(
        k.db, QStringLiteral("AutoDisqual.Process"),
        [&] {
            // The candidates are fully read into a vector before the first store, so the writes
            // don't disturb an open query.
            for (const TAusscheidungZeile &r : AutoDisqualKandidaten(k, durchgang)) {
                // A runner still on the course has no stored time yet and would look like a
                // non-starter. Without a zeiterfassung this check is skipped.
                if (zeiterfassung && zeiterfassung->OnCourse(r.startnr))
                    continue;
                TDisqualAuftrag a;
                a.durchgang = durchgang;
                a.grund = GrundNichtAmStart;
                a.startnr = r.startnr;
                a.teilnehmer = r.id;
                // Suppresses the message per participant; one refused because of a later run is
                // passed over and not counted.
                a.quiet = true;
                if (DisqualStore(k, a) == TDisqualErgebnis::Gespeichert)
                    ++n;
            }
        },
        o);
    if (gespeichert)
        *gespeichert = n;
    return ok;
}
