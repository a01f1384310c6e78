#pragma once
// One participant of the open competition as the entry frame edits it, and everything done with
// it that needs no widget: the clean-up of typed names, birth years and points, the checks before
// a save, writing, deleting and finding a participant.
//
// Database functions take the competition connection and throw EDatabaseError unless they say
// otherwise; every value is bound, column names come from the per-discipline name tables only.
#include "core/BewerbUnit.h"

#include <QSqlDatabase>
#include <QString>

#include <array>

class TDbRohAbfrage;

// The working record: a row of tblTeilnehmer with the start number of the current discipline.
struct TTeilnehmerDaten {
    int id = 0;      // 0: not stored yet
    int startnr = 0; // current discipline, 0 none
    QString code;
    QString sex; // category code
    QString nachname;
    QString vorname;
    QString verein;
    QString nation;
    int jahrgang = 0;   // 0 none
    int klasse = 0;     // id in tblKlasse, 0 none
    int mannschaft = 0; // id in tblMannschaft, 0 none
    std::array<bool, DisziplinCount> aktiv{};
    std::array<double, DisziplinCount> punkte{KeinePunkte, KeinePunkte, KeinePunkte,
                                              KeinePunkte, KeinePunkte, KeinePunkte};
    QString strasse;
    QString plz;
    QString ort;
    double pktesc = KeinePunkte;

    bool operator==(const TTeilnehmerDaten &) const = default;
};

// ---- clean-up of typed fields -------------------------------------------------------------------

// Capitals, one character at a time (a sharp s stays one letter).
QString GrossBuchstaben(const QString &text);
// Surname: trimmed, in capitals.
QString NachnameBereinigt(const QString &text);
// First name: trimmed, small letters, a capital at the start and after every blank, "-" and ".".
QString VornameBereinigt(const QString &text);
// Club: trimmed, a capital at the start and after every blank, "-" and ".", other letters as
// typed; a first word shorter than five letters (an abbreviation) wholly in capitals.
QString VereinBereinigt(const QString &text);
// Street, postcode, place: trimmed, the first character a capital.
QString AdresseBereinigt(const QString &text);
// A typed birth year completed against currentYear ("%.4d"); empty text when it is no number.
QString JahrgangBereinigt(const QString &text, int currentYear);
QString JahrgangBereinigt(const QString &text);

// Points as typed: ",", ".", ":" and ";" separate the decimals; KeinePunkte when it is no number.
double PunkteAusText(const QString &text);
// Points as the fields show them: "%7.2f" with a decimal comma, leading blanks removed.
QString PunkteText(double punkte);

// A field's text as it is stored: control characters (below 32, and DEL; a pasted tab or bell)
// dropped, blanks at either end trimmed.
QString EingabeText(const QString &text);

// A number field's text as a number; 0 when it is none.
int ZahlAusText(const QString &text);
// The nation as stored: the first three characters, trimmed, cut before the first blank.
QString NationAusText(const QString &text);

// ---- records ------------------------------------------------------------------------------------

// The record a new entry starts with: category "W" or "M" in the FIS types, the competition's
// nation, takes part where the discipline is active, no points.
TTeilnehmerDaten NeuerTeilnehmer(const TBewerb &bewerb);

// The discipline whose points and takes-part flag the fourth row (slalom) of the entry shows:
// the slalom or the knock-out slalom the participant takes part in; for one in neither, the
// knock-out slalom when the competition runs it, else the slalom.
int ZeileVierDisziplin(const TBewerb &bewerb, const TTeilnehmerDaten &rec);

// Whether the participant takes part in none of the disciplines the competition runs (it runs
// one at least): he is then neither drawn nor on any start list.
bool NimmtNirgendsTeil(const TBewerb &bewerb, const TTeilnehmerDaten &rec);

// What a save carries over into the next new entry: club (not in the association types with
// points), the code's prefix, postcode and place, the team with team ranking.
struct TUebernahme {
    QString verein;
    QString codePrefix;
    QString plz;
    QString ort;
    int mannschaft = 0;
};
TUebernahme UebernahmeNachSpeichern(const TBewerb &bewerb, const TTeilnehmerDaten &saved, bool austrian,
                                    bool alternativListe);
// The new entry of NeuerTeilnehmer with the carried-over values put in.
TTeilnehmerDaten NaechsterTeilnehmer(const TBewerb &bewerb, const TUebernahme &carry);

// ---- checks before a save -----------------------------------------------------------------------

// The fields of the entry that a check may send the user back to.
enum class TTeilnehmerFeld { Keins, Kategorie, Code, Verein, Nation, Jahrgang, Klasse };

// Which of them the frame shows and lets the user change.
struct TFeldZustand {
    bool kategorie = false;
    bool code = false;
    bool verein = false;
    bool nation = false;
    bool jahrgang = false;
    bool klasse = false;
};

enum class TPruefung {
    Ok,
    FeldLeer,          // back to `feld`, no message
    KeinListeneintrag, // association types with points: a new person must come from the list
    NameUnvollstaendig,
    Duplikat, // a new entry has to start afresh
};
struct TPruefErgebnis {
    TPruefung ergebnis = TPruefung::Ok;
    TTeilnehmerFeld feld = TTeilnehmerFeld::Keins;
};

// The checks of a save in their order, the duplicate test (new entries only) on db last.
TPruefErgebnis PruefeTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, const TTeilnehmerDaten &rec, bool neu,
                                bool zugewiesen, bool austrian, const TFeldZustand &felder);

// An existing row that a new entry would repeat: with a code, code and name, birth year, class
// and (when clubs are recorded) club must all match; without one the latter alone decide. No
// birth year, no class and no club match both NULL and 0 or empty text.
bool IstDuplikat(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool vereinAktiv);

// A class's category and the birth years it spans: from the year after the latest year of the
// next older class of the same category (0: there is none) to its own latest year (0: open), the
// years within which FindKlasse chooses it.
struct TKlassenGrenzen {
    QString klname;
    QString geschlecht; // empty: every category
    int vonJahrgang = 0;
    int bisJahrgang = 0;
};
// False when there is no such class.
bool LeseKlassenGrenzen(const QSqlDatabase &db, int klasse, TKlassenGrenzen &grenzen);

enum class TKlassenWiderspruch { Keiner, Kategorie, Jahrgang };
// Whether the participant's category, or his birth year when birth years are recorded, lies
// outside the class; a participant without a category or a year contradicts nothing there.
TKlassenWiderspruch KlassenWiderspruch(const TKlassenGrenzen &klasse, const TTeilnehmerDaten &rec, bool jahrgangAktiv);

// ---- reading and writing ------------------------------------------------------------------------

// The highest id plus 1; 1 in an empty table.
int NeueTeilnehmerId(const QSqlDatabase &db);
// True when a participant of the discipline holds a start number above 0.
bool StartnummernVorhanden(const QSqlDatabase &db, int disziplin);
// True when another participant (not exceptId) who takes part in the discipline holds startnr.
bool StartnrVergeben(const QSqlDatabase &db, int disziplin, int startnr, int exceptId);

// The participant query of the entry frame and its list: every column of the record (start
// number of `disziplin`), zugewiesen and the team's name, from tblTeilnehmer as t joined to its
// team; `rest` follows the FROM part (WHERE, ORDER BY).
QString TeilnehmerAbfrage(int disziplin, const QString &rest);
// A row of that query.
void TeilnehmerAusZeile(const TDbRohAbfrage &q, TTeilnehmerDaten &rec, bool &zugewiesen, QString &mname);

// The participant by id with the start number of the discipline; false when there is none.
bool LadeTeilnehmer(const QSqlDatabase &db, int id, int disziplin, TTeilnehmerDaten &rec, bool *zugewiesen = nullptr);

// A new participant in a transaction of its own with the error pattern of "Participant.Save":
// the start number of `disziplin` only when startnrInUse (0 as NULL), none in a discipline he
// does not take part in. Returns his id, or 0 when the write failed (nothing is written, the
// error is logged and shown).
int SpeichereNeuenTeilnehmer(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool zugewiesen, bool startnrInUse,
                             int disziplin);

// A participant as the file holds him: the record and whether he was taken from a list.
struct TTeilnehmerStand {
    TTeilnehmerDaten daten;
    bool zugewiesen = false;

    bool operator==(const TTeilnehmerStand &) const = default;
};

// An edited participant saved while another PC may have stored him since he was loaded: only the
// fields the user changed since `geladen` are written, settled against the row the file holds now
// (FelderZuSchreiben asks once, with both values, where the other PC changed a field as well);
// the question comes before the transaction, which reads the row again and settles anew when it
// changed since. The start number of `disziplin` counts as a field only when startnrInUse, and is
// not written where he does not take part; a discipline this save takes him out of loses its
// start number; star numbers, race points and the other start numbers stay. A row deleted meanwhile is an error. Errors as
// SpeichereNeuenTeilnehmer, false then; else `gespeichert` is the row as stored.
bool SpeichereGeaendertenTeilnehmer(const QSqlDatabase &db, const TTeilnehmerStand &geladen,
                                    const TTeilnehmerStand &bearbeitet, bool startnrInUse, int disziplin,
                                    TTeilnehmerStand &gespeichert);

// Deletes the participant and his run times in one transaction, so that a later participant who
// gets the same id starts without times.
void LoescheTeilnehmer(const QSqlDatabase &db, int id);

// The id of the participant holding the start number in the discipline (taking part or not), or
// of the one with the id; 0 when there is none.
int SucheTeilnehmerStartnr(const QSqlDatabase &db, int disziplin, int startnr);
int SucheTeilnehmerId(const QSqlDatabase &db, int id);
// Participants who take part in the discipline.
int AktiveTeilnehmer(const QSqlDatabase &db, int disziplin);

// Name of the class's group; empty without group.
QString GruppenName(const QSqlDatabase &db, int gruppe);

// ---- a stored record changed elsewhere ----------------------------------------------------------

// The entry after another window changed the participant's stored record while he was edited:
// a field the user changed (edited differs from loaded) keeps his value, every other takes the
// stored one. The fields are those SpeichereGeaendertenTeilnehmer settles.
TTeilnehmerDaten MergeTeilnehmer(const TTeilnehmerDaten &loaded, const TTeilnehmerDaten &edited,
                                 const TTeilnehmerDaten &stored);
// What that entry counts as loaded: the stored record, but where the user changed a field the
// value he started from, so that his save still asks when the other side changed it too.
TTeilnehmerDaten MergeTeilnehmerBasis(const TTeilnehmerDaten &loaded, const TTeilnehmerDaten &edited,
                                      const TTeilnehmerDaten &stored);
