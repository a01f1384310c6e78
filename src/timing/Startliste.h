#pragma once
// The start list: who starts in one run of a discipline, in which order, grouped how. One
// parameter struct in, one list out; the list belongs to whoever holds the pointer, and a new
// build replaces it. Time capture, special timing, the printed list and the certificates take it
// from here.
#include "core/RunOptions.h"
#include "core/Bewerbsart.h"
#include "core/Gruppierung.h"
#include "timing/TimingStore.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <cmath>
#include <vector>

namespace Startliste {

// One entry of a start list.
struct TPerson {
    int id = 0;
    int forcepage = 0; // 1 behind the forced page break after the first 15
    int startnr = 0;
    QString code;
    QString nachname;
    QString vorname;
    int jahrgang = 0;
    QString verein; // club, or the team name
    QString nation;
    QString grp;                    // text of the entry's group
    double gsort = 0;               // sort key of the group
    int ergcode = ErgKeinErgebnis;  // run 2 on: code of the first earlier run
    double punkte = 0;              // run 1: list points; later: run-1 time, 1e100 a failed best-run run
    int ergcode2 = ErgKeinErgebnis; // run 3: code of run 2
    double netto2 = 0;              // run 3: run-2 time
    double startzeit = -1;          // special timing, run 1: captured start time, -1 none
    int sstartnr = 0;               // star number, 0 none
    QString sex;                    // category code
    double sortkey = -1.0;          // certificate order, -1 unless re-sorted by another list
};

} // namespace Startliste

using TStartlistePerson = Startliste::TPerson;
using TStartlisteList = std::vector<TStartlistePerson>;

// A missing time for a best-run participant whose earlier run failed.
inline constexpr double KeineZeit = 1e100;
// Two times closer than this (a day fraction, 0.00001 s) are equal.
inline constexpr double ZeitToleranz = 1.1574074e-10;
inline bool ZeitenGleich(double a, double b) { return std::fabs(a - b) < ZeitToleranz; }

// Everything one build reads: the dialog's choices, the switches of the caller and the facts of
// the competition.
struct TStartlisteParameter {
    TGruppierung gruppierung = TGruppierung::Keine; // one of StartlisteGruppierungen
    int durchgang = 1;                              // 1-based
    int umkehrung = 0;                              // reversal of the first N, only above 1
    int maxDamen = 0;                               // qualification maxima, 0 none
    int maxHerren = 0;
    TStartlisteOptions options;

    int typ = 0; // competition type; 6 and 7 rank the best run
    int disziplin = 0;
    int durchgaenge = 1;
    bool vereinAktiv = true;      // the club field; off: the team name in its place
    bool supercombi = false;      // points from pktesc
    bool seitenwechsel15 = false; // types 0 and 1: page break after the first 15
    // Special timing's captured start times (discipline 5, run 1), made when a build needs them;
    // none: no start times.
    std::function<std::function<double(int startnr)>()> szeStartzeiten;

    bool IsBestRun() const { return IsBesterDGArt(typ); }
};

// The rows of `tblZeit` of the runs before the one being built, per participant in run order.
using TFruehereLaeufe = std::unordered_map<int, std::vector<TZeitRow>>;

// The active participants of the discipline with their group, as the main query reads them, in
// no particular order. Group texts are bound, never spliced. Errors go to the caller.
TStartlisteList ReadStartlisteTeilnehmer(const QSqlDatabase &db, const TStartlisteParameter &p);
// The rows of the earlier runs (1 up to durchgang - 1). Errors go to the caller.
TFruehereLaeufe ReadFruehereLaeufe(const QSqlDatabase &db, const TStartlisteParameter &p);

// The time later runs are ordered by: run 3 on the run-2 time, else `punkte`.
double PreviousRunTime(const TStartlistePerson &e, int durchgang);

// Whether a participant with these rows of the earlier runs (in run order) may start in run
// p.durchgang: every earlier run valid, or in the best-run types any run 1 he started. The start
// list, classement reception and online capture all ask here.
bool Startberechtigt(const std::vector<TZeitRow> &fruehere, const TStartlisteParameter &p);

// Takes the earlier results into the entries of a later run and leaves out who does not start.
// Run 1 leaves the list as it is.
void ApplyFruehereLaeufe(TStartlisteList &list, const TFruehereLaeufe &zeiten, const TStartlisteParameter &p);

// The start order: true when `a` starts before `b`. A strict weak order: times are compared in
// whole hundred-thousandths of a second, the participant id breaks every remaining tie.
bool StartlisteVor(const TStartlistePerson &a, const TStartlistePerson &b, const TStartlisteParameter &p);
// The certificate order: sortkey, group, then surname and first name by the locale, id last.
bool UrkundenVor(const TStartlistePerson &a, const TStartlistePerson &b);
void SortStartliste(TStartlisteList &list, const TStartlisteParameter &p);

// Reverses the first N (ties on the border included) of every group; only for run 2 on and N > 1.
void ReverseFirst(TStartlisteList &list, const TStartlisteParameter &p);

// The limit of one group by the category code of its first entry: one maximum limits every
// group, two limit "W" and "M" by their own (others not at all). 0 none.
int GruppenLimit(const QString &sex, const TStartlisteParameter &p);
// The entries the qualification limit eliminates, by index, from the last backwards: per group
// everyone behind the limit, ties on the border kept.
std::vector<int> NichtQualifiziert(const TStartlisteList &list, const TStartlisteParameter &p);

// Marks the entries behind the forced page break (types 0 and 1 with the option on).
void SetForcePage(TStartlisteList &list, const TStartlisteParameter &p);

// The pure part of a build: earlier results, entry rules, order, reversal and page break.
// The qualification limit, which writes to the database, is the builder's (BuildStartliste).
TStartlisteList OrderStartliste(TStartlisteList teilnehmer, const TFruehereLaeufe &zeiten,
                                const TStartlisteParameter &p);

// What the qualification limit asks and writes through; the default one asks through UserDialogs
// and stores through DisqualStore.
struct TQualifikationsLimit {
    // Yes to the question, with its text.
    std::function<bool(const QString &frage)> ask;
    // The note that earlier marks were taken back; the default shows it through UserDialogs.
    std::function<void(const QString &text)> info;
};

// The text the limit writes as the reason of its own "not qualified" marks; a reprint clears
// only these and leaves the ones typed by hand.
QString QualifikationslimitText();

// Builds the start list of the run. In print mode the marks an earlier limit wrote in this run are
// cleared (so that list and eliminations agree; a note says so when no new limit replaces them),
// and with a maximum given and confirmed the surplus is eliminated as not qualified (each through
// DisqualStore, all in one transaction). Database errors go to the caller; the list is then not
// made.
std::unique_ptr<TStartlisteList> BuildStartliste(const QSqlDatabase &db, const TStartlisteParameter &p,
                                                 const TQualifikationsLimit &limit = {});

// The build's list as the takers get it: the holder lets go of it.
class TStartlisteHolder {
public:
    // A new build replaces the list held (and the cursor starts again).
    void Set(std::unique_ptr<TStartlisteList> list)
    {
        m_list = std::move(list);
        cursor = 0;
    }
    // The caller owns the list from now on; none when none was built.
    std::unique_ptr<TStartlisteList> TakeStartliste() { return std::move(m_list); }
    void FreeStartliste()
    {
        m_list.reset();
        cursor = 0;
    }
    const TStartlisteList *List() const { return m_list.get(); }
    TStartlisteList *List() { return m_list.get(); }

    int cursor = 0;
    bool Eof() const { return !m_list || cursor < 0 || size_t(cursor) >= m_list->size(); }

private:
    std::unique_ptr<TStartlisteList> m_list;
};

// Re-sorts `list` for certificates by the group order of `other` (its gsort by participant id).
void SortStartlisteByList(TStartlisteList &list, const TStartlisteList &other);

// The tab-separated text file of the list (header line, one line per entry, CR LF, Windows-1252).
// The old file is replaced. Throws std::runtime_error with the German reason on a write error.
void ExportStartlisteText(const TStartlisteList &list, const QString &fileName);
QByteArray StartlisteTextBytes(const TStartlisteList &list);
