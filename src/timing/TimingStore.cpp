/*
 * Turns a start and a finish time of day into a run time and keeps the runs in tblZeit. A store
 * first works out the net time, then replaces the row of that participant, discipline and run
 * inside one transaction; without a net time the row holds the times but no result. The reads
 * share one column list and one row mapper, so a stored run comes back in the same form from each
 * of them. The result code decides what counts later: CompletedRuns builds its answer from the
 * codes and never looks at a time.
 */
#include "timing/TimingStore.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbRohAbfrage.h"
#include "core/DbValues.h"
#include "core/LogFile.h"
#include "core/TimeUtils.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr double SecondsPerDay = 86400.0;
// A finish before the start is taken for a run past midnight only below this length.
constexpr double LongestRunPastMidnight = 0.5;

QVariant timeOrNull(double t) { return FloatToVarNull(t); }

// Reads by position, so the indexes must follow the order of ZeitColumns; a column added in the
// middle there shifts the ones behind it here.
TZeitRow rowOf(const TDbRohAbfrage &q)
{
    TZeitRow r;
    r.teilnehmer = q.Ganzzahl(0);
    r.disziplin = q.Ganzzahl(1);
    r.durchgang = q.Ganzzahl(2);
    // NULL needs its own code: read as 0 it would pass for ErgGueltig, and a run without a result
    // would look like a valid one.
    r.ergcode = q.Null(3) ? int(ErgKeinErgebnis) : q.Ganzzahl(3);
    r.disqualtext = q.Text(4);
    r.start = q.Zahl(5);
    r.zwischen1 = q.Zahl(6);
    r.zwischen2 = q.Zahl(7);
    r.ziel = q.Zahl(8);
    r.netto = q.Zahl(9);
    return r;
}

const QString ZeitColumns =
    QStringLiteral("teilnehmer, disziplin, durchgang, ergcode, disqualtext, start, zwischen1, zwischen2, ziel, netto");

int storeCount(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    return VarToIntNull(DbScalar(db, sql, binds));
}

} // namespace

std::optional<double> LaufzeitUngeschnitten(double start, double ziel)
{
    // Both are times of day; a day or more is a garbled time, not a long run.
    if (!std::isfinite(start) || !std::isfinite(ziel) || ziel <= 0 || start < 0 || ziel >= 1.0 || start >= 1.0)
        return std::nullopt;
    // A start of 0 passes the check above, so the difference is then the finish itself, taken as a
    // run time.
    double d = ziel - start;
    if (d < 0) {
        d += 1.0;
        // Start 23:50 and finish 00:10 give -0.9861, plus 1 is 0.0139, a run of 20 minutes. Start
        // 10:00 and finish 09:00 give 23 hours and so no run time.
        if (d >= LongestRunPastMidnight)
            return std::nullopt;
    }
    return d;
}

// Worked example for 83.456 s: with 4 decimals the text is "123.4560", cut to 45 hundredths, so
// 83.45 s. With 2 decimals the text is already rounded to "123.46", so 83.46 s; with 0 decimals it
// is "123" and 83 s remain.
std::optional<double> ZeitNetto(double start, double ziel, int timeDecimals)
{
    const std::optional<double> lauf = LaufzeitUngeschnitten(start, ziel);
    if (!lauf)
        return std::nullopt;
    const double d = *lauf;

    // The run time as the typed form hhmmss.f with timeDecimals decimals; the whole seconds are
    // nudged so that a fraction a hair below the next second does not lose it.
    const int td = std::clamp(timeDecimals, 0, 9);
    double s = d * SecondsPerDay;
    if (s - std::floor(s) >= 0.999999)
        s += 0.000001;
    // The added millionth keeps this floor in step with the one for the fraction: from 0.999999
    // on, s itself was already moved into the next second.
    const qint64 whole = qint64(std::floor(s + 0.000001));
    const double fraction = s - std::floor(s);
    const qint64 hhmmss = (whole / 3600) * 10000 + ((whole / 60) % 60) * 100 + whole % 60;
    // The C-locale text of the correctly rounded value, as "%.*f" writes it.
    const QString text = QString::number(double(hhmmss) + fraction, 'f', td);

    // Cut to at most hundredths, then read back as hhmmss: the digits carry a rounding into the
    // seconds, so 59.99996 s reads as "60.00" seconds, which is one minute.
    const qsizetype p = text.indexOf(QLatin1Char('.'));
    // With one decimal k is 1 and the digit read below is a tenth; scale follows k, so the
    // division is right for 0, 1 and 2 digits.
    const int k = std::min(td, 2);
    const qint64 n = (p < 0 ? text : text.left(p)).toLongLong();
    qint64 hundredths = 0;
    if (p >= 0)
        hundredths = text.mid(p + 1, k).toLongLong();
    qint64 scale = 1;
    for (int i = 0; i < k; ++i)
        scale *= 10;
    // A seconds part of 60 is allowed here: 119.99997 s with 4 decimals is written "160.0000", and
    // 1 * 60 + 60 gives the 120 s meant.
    const double seconds =
        double((n / 10000) * 3600 + ((n / 100) % 100) * 60 + n % 100) + double(hundredths) / double(scale);
    // Equal start and finish, or a run so short that its digits are all 0, ends here as no run
    // time instead of a stored 0.
    if (seconds <= 0)
        return std::nullopt;
    return seconds / SecondsPerDay;
}

void TimingStoreRow(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang, const TLaufZeiten &z,
                    int timeDecimals, bool ohneErgebnis)
{
    const std::optional<double> netto = ohneErgebnis ? std::nullopt : ZeitNetto(z.start, z.ziel, timeDecimals);
    // A missing finish is an ordinary case and is not logged; neither is a row the caller wants
    // without a result.
    if (!netto && !ohneErgebnis && z.ziel != 0)
        LogLine(QStringLiteral("Timing.Store: Zielzeit %s vor Startzeit %s, Teilnehmer %d ohne Ergebnis gespeichert"),
                {FormatZeit(z.ziel, TZeitGenauigkeit{timeDecimals}, 0, 0, 0, true),
                 FormatZeit(z.start, TZeitGenauigkeit{timeDecimals}, 0, 0, 0, true), teilnehmer});
    // Commit is reached only when both statements went through, so a failing INSERT does not cost
    // the old row.
    TDbTransaction tx(db);
    QSqlQuery q(db);
    DbExec(q, QStringLiteral("DELETE FROM tblZeit WHERE (teilnehmer=?) AND (disziplin=?) AND (durchgang=?)"),
           {teilnehmer, disziplin, durchgang});
    // disqualtext is not among the columns: the text of an earlier elimination goes with the
    // deleted row.
    DbExec(q,
           QStringLiteral("INSERT INTO tblZeit (teilnehmer,disziplin,durchgang,ergcode,start,zwischen1,"
                          "zwischen2,ziel,netto) VALUES (?,?,?,?,?,?,?,?,?)"),
           {teilnehmer, disziplin, durchgang, netto ? QVariant(int(ErgGueltig)) : QVariant(), timeOrNull(z.start),
            timeOrNull(z.zwischen1), timeOrNull(z.zwischen2), timeOrNull(z.ziel),
            netto ? QVariant(*netto) : QVariant()});
    tx.Commit();
}

bool TimingStore(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang, double start, double zwischen1,
                 double zwischen2, double ziel, int timeDecimals)
{
    DbChangeOptions o;
    o.style = DbErrorStyle::Report;
    o.waitCursor = false;
    return RunDbChange(
        db, QStringLiteral("Timing.Store"),
        [&] {
            TimingStoreRow(db, teilnehmer, disziplin, durchgang, {start, zwischen1, zwischen2, ziel}, timeDecimals);
        },
        o);
}

void DeleteZeit(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang)
{
    if (teilnehmer == 0)
        return;
    DbExec(db, QStringLiteral("DELETE FROM tblZeit WHERE (teilnehmer=?) AND (disziplin=?) AND (durchgang=?)"),
           {teilnehmer, disziplin, durchgang});
}

void StoreZwischenzeit(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang, int zwischenzeit,
                       double zeit)
{
    // The number becomes part of a column name, which cannot be a bound value, so it is checked
    // before the SQL is built.
    if (zwischenzeit != 1 && zwischenzeit != 2)
        throw std::invalid_argument("no split " + std::to_string(zwischenzeit));
    QSqlQuery q(db);
    DbExec(q,
           QStringLiteral("UPDATE tblZeit SET zwischen%1=? WHERE (teilnehmer=?) AND (disziplin=?) AND (durchgang=?)")
               .arg(zwischenzeit),
           {zeit, teilnehmer, disziplin, durchgang});
    // An UPDATE that matches no row is no SQL error; only the row count shows that the run is
    // missing.
    if (q.numRowsAffected() != 1)
        throw std::runtime_error("no run of participant " + std::to_string(teilnehmer));
}

void DeleteDurchgangZeiten(const QSqlDatabase &db, int disziplin, int durchgang)
{
    // NULL needs its own test, because NULL IN (...) is never true in SQL and rows without a
    // result would stay.
    DbExec(db,
           QStringLiteral("DELETE FROM tblZeit WHERE (disziplin = ?) AND (durchgang = ?) AND ((ergcode IS NULL) OR "
                          "(ergcode IN (?, ?, ?, ?)))"),
           {disziplin, durchgang, int(ErgGueltig), int(ErgNichtAmStart), int(ErgNichtImZiel), int(ErgDisqualifiziert)});
}

std::optional<TZeitRow> ReadZeit(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang)
{
    TDbRohAbfrage q(db,
                    QStringLiteral("SELECT ") + ZeitColumns
                        + QStringLiteral(" FROM tblZeit WHERE (teilnehmer=?) AND (disziplin=?) AND (durchgang=?)"),
                    {teilnehmer, disziplin, durchgang});
    if (!q.Weiter())
        return std::nullopt;
    return rowOf(q);
}

std::vector<TZeitRow> ReadZeiten(const QSqlDatabase &db, int disziplin, int durchgang)
{
    // Read on the handle itself: the start list and the classement read a whole run each time.
    TDbRohAbfrage q(db,
                    QStringLiteral("SELECT ") + ZeitColumns
                        + QStringLiteral(" FROM tblZeit WHERE (disziplin=?) AND (durchgang=?) ORDER BY teilnehmer"),
                    {disziplin, durchgang});
    std::vector<TZeitRow> rows;
    while (q.Weiter())
        rows.push_back(rowOf(q));
    return rows;
}

int CompletedRuns(const QSqlDatabase &db, const TLaufZaehlung &lauf)
{
    // A column name cannot be bound, so aktivColumn goes into the text as it stands and has to
    // name a real column of tblTeilnehmer.
    const int aktive = storeCount(
        db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + lauf.aktivColumn + QStringLiteral(" <> 0"),
        {});
    const bool bestRun = IsBesterDGArt(lauf.typ);
    int completed = 0;
    for (int n = 1; n <= lauf.durchgaenge; ++n) {
        int h = 0, l = 0;
        // Run 1 needs no allowance: whoever did not start there has a row with a code, which the
        // count below includes.
        if (bestRun && n >= 2)
            h = storeCount(
                db,
                QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE (disziplin=?) AND (durchgang=1) AND (ergcode=?)"),
                {lauf.disziplin, int(ErgNichtAmStart)});
        // Relies on eliminations having codes above ErgGueltig; NULL codes fail the comparison and
        // are not counted.
        if (!bestRun)
            l = storeCount(
                db,
                QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE (disziplin=?) AND (durchgang<?) AND (ergcode>?)"),
                {lauf.disziplin, n, int(ErgGueltig)});
        const int c = storeCount(
            db,
            QStringLiteral(
                "SELECT COUNT(*) FROM tblZeit WHERE (disziplin=?) AND (durchgang=?) AND (ergcode IS NOT NULL)"),
            {lauf.disziplin, n});
        // With 30 active and 2 eliminated in run 1, run 1 needs 30 rows with a result and run 2
        // needs 28. The first run that falls short ends the count, even if a later one is full.
        // With nobody active no run falls short, and all of them count.
        if (c < aktive - l - h)
            break;
        ++completed;
    }
    return completed;
}
