#pragma once
// Classement reception without its window: the records a device sends from its memory, each
// matched to the participant of its start number, and their save as run or split times. What
// would overwrite a stored result is asked first; two different times for one runner are shown
// as a conflict and stored only once the user deleted all but one.
#include "timing/devices/ComProt.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

class TDeviceTypeList;
class TComProtType;

// What the reception works on: the competition's facts of the discipline.
struct TClassementKontext {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool zwischenzeiten = false;        // the competition records split times
    bool mannschaftStattVerein = false; // the team takes the club's place
    bool vereinAktiv = true;
    bool supercombi = false;
    int decimals = 2;     // shown: the smaller of the discipline's and TimeDecimals
    int timeDecimals = 4; // TimeDecimals, for the run-time store
};

// What a record is saved as: the items of "Speichern als" in their order.
enum class TClassementTyp { Laufzeit = 0, Zwischenzeit1 = 1, Zwischenzeit2 = 2 };

// Why a record is not stored by a save; Speicherbar when it is.
enum class TClassementGrund {
    Speicherbar,
    Gespeichert,           // the stored value is this time already: nothing to write
    Unbekannt,             // no participant has the start number
    OhneDurchgang,         // the record has no run between 1 and the discipline's runs
    OhneZeit,              // no time (or none a run can have)
    OhneStartberechtigung, // not in the run's start list (inactive, eliminated earlier)
    Zwischenzeit,          // an intermediate time, not what the chosen type stores
    OhneLaufzeit,          // a split time for a runner without a row in the run
    Konflikt,              // another record gives the same runner another time
    Vorhanden,             // would overwrite a stored result: asked before the save
    Doppelt,               // the same time as a later record of the runner: goes with that one
    Unlesbar,              // a line the driver refused as a garbled record
    OhneStart,             // a finish the device gave no start for: asked before the save
    MehrereLaeufe,         // the device memory's runs of the runner cannot be told apart
};
QString ClassementGrundText(TClassementGrund g);

// The opening checks of the discipline: empty when reception may open, else the message.
QString ClassementOeffnungsFehler(const TClassementKontext &k);
// The device's checks: empty when the named device can send its stored results, else the
// message. `type` is set to its driver class then.
QString ClassementGeraeteFehler(const TDeviceTypeList &types, const QString &deviceName, const TComProtType *&type);

// The outcome of a save.
enum class TClassementErgebnis {
    Nichts,      // nothing could be stored; the list is as it was
    Gespeichert, // what could be stored is, and has left the list
    Abgebrochen, // the user cancelled at the question; nothing stored
    Fehler,      // a database error, logged and shown; nothing stored, the list is as it was
};

class TClassementListe {
public:
    explicit TClassementListe(TClassementKontext k);

    const TClassementKontext &Kontext() const { return m_k; }

    // A record from the driver. `durchgang` above 0 is the run chosen in the dialog and replaces
    // the record's own ("Auto" is 0). False when the record is dropped (a run the discipline
    // does not have). Database errors go to the caller.
    bool Add(TClassementSatz satz, int durchgang);
    void Remove(int row);
    int Count() const { return int(m_eintraege.size()); }
    bool IsEmpty() const { return m_eintraege.empty(); }
    const TClassementSatz &At(int row) const { return m_eintraege.at(size_t(row)); }

    // The list's columns as text ("Rang", "Stnr", "Name", club/team/nation, "DG", "Zeit").
    QStringList Zeile(int row) const;

    // What a save of `typ` would do with each row, read from the competition file without a
    // change. Database errors go to the caller.
    std::vector<TClassementGrund> Pruefe(TClassementTyp typ) const;

    // Saves what can be saved as `typ`, in one transaction, earlier runs first: asks first when
    // results stored before would be overwritten and when finishes without a start would be
    // stored as run times (Yes: store them, No: keep those records and their stored results, not
    // asked again for them, Cancel: nothing), shows the conflicts that stay. Stored records leave
    // the list; a failed write leaves the competition file and the list as they were
    // ("DB-Fehler [<boxName>]: …").
    TClassementErgebnis Speichern(TClassementTyp typ, const QString &boxName);

private:
    TClassementKontext m_k;
    std::vector<TClassementSatz> m_eintraege;
    // Per record, the questions the user answered No for it (NeinBit): not asked again, and what
    // a later save plans, as what the list shows, follows the answer.
    std::vector<quint8> m_nein;
    static quint8 NeinBit(TClassementTyp typ) { return quint8(1u << int(typ)); }
    static constexpr quint8 NeinOhneStart = 1u << 3;

    struct TPlan;
    // What the user answered to a question of the save; Offen while not asked.
    enum class TAntwort { Offen, Ja, Nein };
    // Runs are planned from the first: what the save writes for an earlier run counts for who
    // starts in a later one (an open question as if answered Yes).
    TPlan Plane(TClassementTyp typ, TAntwort ueberschreiben, TAntwort ohneStart) const;

    // The steps of Plane, in their order.
    struct TFragen {
        TClassementTyp typ;
        TAntwort ueberschreiben;
        TAntwort ohneStart;
    };
    struct TLaufPlanung;
    // What each record is, and the value it would write.
    TPlan PlaneSaetze(TClassementTyp typ) const;
    // The records of the run still to be stored.
    std::vector<size_t> SpeicherbareDesLaufs(const TPlan &plan, int run) const;
    // Those not in the run's start list.
    void PlaneStartberechtigung(TPlan &plan, const std::vector<size_t> &rows, int run, TLaufPlanung &laeufe) const;
    // Several records of one runner: one time or a conflict.
    void PlaneEinenLaeufer(TPlan &plan, const std::vector<size_t> &rows) const;
    // What the competition file holds for them already, and the questions that follow.
    void PlaneGespeichertes(TPlan &plan, const std::vector<size_t> &rows, const TFragen &fragen) const;
    // What the save writes for the run, for who starts in the next.
    void MerkeGeschriebenes(const TPlan &plan, const std::vector<size_t> &rows, int run, const TFragen &fragen,
                            TLaufPlanung &laeufe) const;
    // What counts as answered for a record: No once the user said so for it.
    TAntwort Ersetzen(size_t i, const TFragen &fragen) const;
    TAntwort AlsLaufzeit(size_t i, const TFragen &fragen) const;
};
