#pragma once
// The run-time store: the rows of tblZeit, one per participant, discipline and run, and the
// writes of timing (eliminations are DisqualStore's). Times are fractions of a day; a time of 0 is
// "none" and stored as NULL. Result codes are TErgCode (core/ErgCode.h).
#include "core/ErgCode.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The times of day a runner took on the course; 0 is none.
struct TLaufZeiten {
    double start = 0;
    double zwischen1 = 0;
    double zwischen2 = 0;
    double ziel = 0;

    bool operator==(const TLaufZeiten &) const = default;
};

// The run time from the start and finish time of day: finish minus start written with
// `timeDecimals` decimals (rounded there), then cut to min(timeDecimals, 2) decimals. A start of
// 0 means the finish holds the run time itself. A finish earlier than the start is a run past
// midnight when that makes it shorter than 12 hours.
// None when there is no run time: no finish, a finish before the start, a start or finish of a day or more, or 0.
std::optional<double> ZeitNetto(double start, double ziel, int timeDecimals);
// ZeitNetto's finish minus start before it is cut, for what orders or pairs runs before the store.
std::optional<double> LaufzeitUngeschnitten(double start, double ziel);

// One stored run as tblZeit holds it; NULL reads as 0 (ergcode NULL as ErgKeinErgebnis).
struct TZeitRow {
    int teilnehmer = 0;
    int disziplin = 0;
    int durchgang = 0;
    int ergcode = ErgKeinErgebnis;
    QString disqualtext;
    double start = 0;
    double zwischen1 = 0;
    double zwischen2 = 0;
    double ziel = 0;
    double netto = 0;

    // A start, split or finish time other than 0.
    bool HasTimes() const { return start != 0 || zwischen1 != 0 || zwischen2 != 0 || ziel != 0; }
};

// Replaces the row of (teilnehmer, disziplin, durchgang) by the run with these times, delete and
// insert in one transaction (a savepoint inside the caller's). The run is valid (ergcode 0, the
// run time of ZeitNetto); when ZeitNetto has no run time the row keeps the times without a result
// (ergcode and netto NULL), so a runner taken off the course never ranks with a time he did not
// run. On a database error the old row stays, the error is logged ("DB-Error (Timing.Store): …")
// and shown, and the result is false.
bool TimingStore(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang, double start, double zwischen1,
                 double zwischen2, double ziel, int timeDecimals);

// TimingStore's write alone, in one transaction (a savepoint inside the caller's), for callers
// that report errors themselves: errors go to the caller. `ohneErgebnis` keeps the times without
// a result (a finish whose start is missing, kept for review).
void TimingStoreRow(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang, const TLaufZeiten &zeiten,
                    int timeDecimals, bool ohneErgebnis = false);

// Deletes the row of that key; nothing for participant 0. Errors go to the caller.
void DeleteZeit(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang);

// Sets split 1 or 2 of the stored row of that key and leaves the rest of it; throws when there is
// no such row. Errors go to the caller.
void StoreZwischenzeit(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang, int zwischenzeit,
                       double zeit);

// Deletes the rows of a discipline's run that a take-over of the whole run replaces: every row
// but those of "not qualified". Errors go to the caller.
void DeleteDurchgangZeiten(const QSqlDatabase &db, int disziplin, int durchgang);

// The stored row of that key, or none. Reading leaves the row where it is: a runner back on the
// course keeps his stored run until a new one replaces it. Errors go to the caller.
std::optional<TZeitRow> ReadZeit(const QSqlDatabase &db, int teilnehmer, int disziplin, int durchgang);

// Every row of a discipline's run, by participant id. Errors go to the caller.
std::vector<TZeitRow> ReadZeiten(const QSqlDatabase &db, int disziplin, int durchgang);

// What counting the completed runs needs of the competition.
struct TLaufZaehlung {
    int typ = 0;         // competition type; 6 and 7 rank the best run
    int disziplin = 0;   // discipline index
    int durchgaenge = 0; // runs of the discipline
    QString aktivColumn; // the discipline's takes-part column of tblTeilnehmer
};

// The number of consecutive completed runs from run 1: run n is complete when it has at least as
// many rows with a result as there are active participants, less those eliminated in an earlier
// run (those not started in run 1 in the best-run types).
int CompletedRuns(const QSqlDatabase &db, const TLaufZaehlung &lauf);
