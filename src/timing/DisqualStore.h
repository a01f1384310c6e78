#pragma once
// Eliminations: the one writer of the result codes 1 to 4 in tblZeit, the reads of the
// eliminations dialog and the automatic "not started". All work on one discipline of the open
// competition, in the main thread.
#include "timing/TimingStore.h"

#include "core/Bewerbsart.h"

#include <QChar>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The discipline the eliminations work on.
struct TAusscheidungKontext {
    QSqlDatabase db;
    int typ = 0;          // competition type; 6 and 7 rank the best run
    int disziplin = 0;    // discipline index
    int durchgaenge = 0;  // runs of the discipline
    int timeDecimals = 4; // for the times of a runner taken off the course

    QString AktivColumn() const;
    QString StartnrColumn() const;
    bool IsBestRun() const { return IsBesterDGArt(typ); }
};

// Reasons as the dialog lists them; the stored code is the reason + 1.
enum TAusscheidungsGrund : int {
    GrundNichtAmStart = 0,
    GrundNichtImZiel = 1,
    GrundDisqualifiziert = 2,
    GrundNichtQualifiziert = 3,
    GrundLoeschen = 4, // removes the elimination
};

// The code a reason (0 to 3) stores, and the reason of a stored code; -1 for a code no reason stores.
constexpr int ErgCodeAusGrund(int grund) { return grund + 1; }
constexpr int GrundAusErgCode(int code)
{
    return code >= ErgNichtAmStart && code <= ErgNichtQualifiziert ? code - 1 : -1;
}

// The letter of a result code in the dialog's list: S, Z, D, Q; "?" for none and others.
QChar AusscheidungBuchstabe(int ergcode);

struct TDisqualAuftrag {
    int durchgang = 1;
    int grund = GrundNichtAmStart;
    QString text; // reason of a disqualification; trimmed, empty is NULL
    int startnr = 0;
    int teilnehmer = 0;
    bool keepTimes = false; // reason 4: the row has times to keep
    bool quiet = false;     // no message for a refusal
    // The times of a runner taken off the course. Written with the elimination in one
    // transaction; when the elimination is refused they are stored as TimingStore would.
    std::optional<TLaufZeiten> zeiten;
};

enum class TDisqualErgebnis {
    Gespeichert,
    Verweigert, // the participant has a row in a later run
    Nichts,     // reason 4 without a row
};

// Stores or removes the elimination of the participant in the run of the discipline. Refused,
// unless the type ranks the best run or the reason is 4, when the participant has a row in a
// later run ("Funktion nicht möglich: Zeitwert existiert in Durchgang %d" unless quiet); the
// elimination itself then leaves the table unchanged. Reasons 0 to 3 update the row's code and
// text (its times stay) or insert a row without times; reason 4 makes a kept row valid again (it
// has a run time) or a row without result, or deletes the row. Database errors go to the caller;
// nothing of the call stays.
TDisqualErgebnis DisqualStore(const TAusscheidungKontext &k, const TDisqualAuftrag &auftrag);

// Active participants of the discipline.
int AktiveTeilnehmer(const TAusscheidungKontext &k);

// The runs the dialog offers: 1 up to the first incomplete run, at most the discipline's runs.
int AngeboteneDurchgaenge(const TAusscheidungKontext &k);

// One row of the dialog's list.
struct TAusscheidungZeile {
    int id = 0;
    int startnr = 0;
    int ergcode = ErgKeinErgebnis;
    QString nachname;
    QString vorname;
};

// Active participants without a valid time in the run: first those without a result (unless
// `auchErgebnislose` is off), then the eliminated ones, each by start number. Those eliminated in
// an earlier run are left out; in the best-run types those not started in run 1.
std::vector<TAusscheidungZeile> LoadAusscheidungListe(const TAusscheidungKontext &k, int durchgang,
                                                      bool auchErgebnislose);

// The active participant of a start number with his row in the run.
struct TAusscheidungTeilnehmer {
    int id = 0;
    int startnr = 0;
    QString nachname;
    QString vorname;
    int oldCode = ErgKeinErgebnis; // ergcode of the row
    QString disqualtext;
    bool hasTimes = false; // the row holds a start, split or finish time
};
std::optional<TAusscheidungTeilnehmer> LoadAusscheidungTeilnehmer(const TAusscheidungKontext &k, int durchgang,
                                                                  int startnr);

// The participants the automatic "not started" marks: active, with a start number, no result in
// the run and no time of it at all, not eliminated in an earlier run (any type but best-run).
std::vector<TAusscheidungZeile> AutoDisqualKandidaten(const TAusscheidungKontext &k, int durchgang);

// The time-capture frame the eliminations work beside; null when they do not.
class TAusscheidungZeiterfassung {
public:
    virtual ~TAusscheidungZeiterfassung() = default;
    // The run being timed.
    virtual int Durchgang() const = 0;
    // A runner of that number on the course.
    virtual bool OnCourse(int startnr) const = 0;
    // Takes the runner of that number off the course (and out of the scoreboard's running
    // display) and gives his times; none when he was not on course.
    virtual std::optional<TLaufZeiten> TakeOffCourse(int startnr) = 0;
    // An elimination was stored: the frame's ranking reloads once the event loop is back.
    virtual void RequestReload() = 0;
};

// Marks every candidate as not started, quietly; a runner on the course of `zeiterfassung` is
// left alone. On a database error the loop stops, the rows stored so far stay, and the error is
// logged ("DB-Error (AutoDisqual.Process): …") and shown; the result is then false.
bool AutoDisqual(const TAusscheidungKontext &k, int durchgang, TAusscheidungZeiterfassung *zeiterfassung,
                 int *gespeichert = nullptr);
