#pragma once
// Special timing ("Sonderzeiterfassung"): start and finish times captured freely, from the device
// or typed, paired with start numbers afterwards and taken over as the run times of one run. This
// is the frame's data and every rule on it, free of widgets: the frame draws the three lists,
// forwards the user's edits and keys here and repaints when told. The start-list builder loads a
// hidden instance for the captured start times.
//
// Times are day fractions; 0 is "not set". Start number 0 is "none"; a number other than 0 stands
// on at most one start entry and at most one finish entry (the tables hold a unique index too).
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "timing/Startliste.h"
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRegistry.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TBewerb;
class TDeviceTypeList;

struct TSZEGrpStart {
    int ladePos = 0; // load order, tie-break of the sort by start time
    int id = 0;      // key in tblSZEGrpStart
    QString name;    // "(alle)" for the single group without division
    double start = 0;
    double intervall = 0;
};

struct TSZEStart {
    double start = 0;
    int startnr = 0;
    bool operator==(const TSZEStart &) const = default;
};

struct TSZEZiel {
    double ziel = 0;
    int startnr = 0;
    bool operator==(const TSZEZiel &) const = default;
};

// The lists, as the active list, the reception target and the protocol list name them.
enum TSZEListe : int { SZEKeineListe = 0, SZEGruppen = 1, SZEStarts = 2, SZEZiele = 3 };

// Grid columns the model answers for: group grid 0 name, 1 start, 2 interval; start grid 0 row
// number, 1 time, 2 start number; finish grid the same and 3 net time.
enum TSZESpalte : int { SZESpalteNr = 0, SZESpalteZeit = 1, SZESpalteStnr = 2, SZESpalteNetto = 3 };
inline constexpr int SZESpalteGrpName = 0;
inline constexpr int SZESpalteGrpStart = 1;
inline constexpr int SZESpalteGrpIntervall = 2;

// 0.1 s, the step of "Einfügen (F3)".
inline constexpr double SZEEinfuegeSchritt = 1.0 / 864000.0;

// One row of the protocol: lfdnr, zeit, startnr as the list prints them.
struct TSZEProtokollZeile {
    int lfdnr = 0;
    QString zeit;
    QString startnr;
};

// Everything the model works with. The frame fills it from the program; tests fill it by hand.
struct TSZEUmgebung {
    QSqlDatabase db;
    TBewerb *bewerb = nullptr; // type, rankings and list-header item 95; saving writes it
    int disziplin = 0;
    // The device types and the settings (TimeDevice, TimeInterface, TimeDecimals); no types: no
    // device.
    const TDeviceTypeList *types = nullptr;
    TSettings settings;
    TDriverPacing driverPacing;
    // The start list of a run for the take-over; the default builds it without division. None:
    // no start list could be built.
    std::function<std::unique_ptr<TStartlisteList>(int durchgang)> startliste;
    // The run the take-over writes: the frame shows the run choice; none: cancelled.
    std::function<std::optional<int>()> durchgangswahl;
    // Writes the competition record (list-header item 95); none: the record is not written, as
    // in a model that only loads.
    std::function<void(TBewerb &)> bewerbSpeichern;
};

// Where the take-over stopped, for the frame to select the cell and focus the finish grid.
struct TSZEUebernahmeErgebnis {
    bool uebernommen = false;
    int zielZeile = -1; // finish entry of the failed check, -1 none
    int spalte = SZESpalteStnr;
    int zeilen = 0;                   // rows written into tblZeit
    std::vector<int> ohneStartnummer; // finish entries (rows) left without start number
};

class TSZErfassung : public QObject {
    Q_OBJECT
public:
    // The visible instance opens with its checks and its driver; the hidden one only loads (the
    // start-time lookup of start lists). Nothing is loaded before Open.
    TSZErfassung(TSZEUmgebung umgebung, bool hidden, QObject *parent = nullptr);
    ~TSZErfassung() override; // stops and frees the driver; queued items go with the queue

    // Opening: the checks (visible only: the info box and false, the frame then requests its
    // close), the groupings offered and preselected, the mode, the three loads. Throws
    // std::runtime_error with the user's text when the driver cannot be started.
    bool Open();

    // --- state ---------------------------------------------------------------------------
    const std::vector<TSZEGrpStart> &GrpStarts() const { return m_grp; }
    const std::vector<TSZEStart> &Starts() const { return m_start; }
    const std::vector<TSZEZiel> &Ziele() const { return m_ziel; }
    bool Modified() const { return m_modified; }
    bool DeviceStartMode() const { return m_deviceStart; }
    bool UsableDevice() const { return m_usableDevice; }
    bool ShowsClassementButton() const; // F12 offered
    bool Receiving() const;             // a stored-results reception runs
    TSZEListe ReceptionTarget() const { return m_receptionTarget; }
    int Dezimalen() const { return m_dezimalen; } // decimals in use
    TSZEListe ActiveList() const { return m_active; }
    void SetActiveList(TSZEListe l) { m_active = l; }
    // The groupings offered, the one selected (none in device-start mode with "#").
    const std::vector<TGruppierung> &Gruppierungen() const { return m_angeboten; }
    std::optional<TGruppierung> Gruppierung() const { return m_gruppierung; }
    bool CanSave() const { return m_modified; }
    // The start-number question of that grid is open: its enter, select and edit handlers wait.
    bool QuestionOpen(TSZEListe liste) const { return liste == SZEStarts ? m_frageStart : m_frageZiel; }
    // A pending overlap warning, shown at the next tick; entering the frame drops it.
    bool OverlapPending() const { return m_overlapPending; }
    void DropOverlapWarning() { m_overlapPending = false; }
    bool CanTakeOver() const { return !m_modified && !m_ziel.empty(); }

    // --- the start-number map and the rules -----------------------------------------------
    int GroupOfStartnr(int startnr) const; // position in the group list, -1 none
    int ValidStartnr(int startnr) const;   // startnr when an active participant has it, else 0
    void RecalcGroupStarts(int g);
    void ShiftGroupStarts(int i, double d);
    // The start entry of a start number, -1 none; the finish entry likewise.
    int StartIndexOf(int startnr) const;
    int ZielIndexOf(int startnr) const;
    // Start time of the first start entry with that number, -1 none.
    double GetStartTime(int startnr) const;
    // Finish minus the start of the start entry with the same number; none without one or when
    // negative.
    std::optional<double> Nettozeit(int zielZeile) const;

    // --- loads (each in its own error guard: logged, shown, the lists keep what was loaded) --
    void LoadGrpStarts(bool keepStored);
    void LoadStarts(bool generate);
    void LoadFinishes();

    // --- the work surface -----------------------------------------------------------------
    // Text of a cell as the grid draws it; rows beyond a list are empty.
    QString CellText(TSZEListe liste, int row, int col) const;
    // The editor text when a cell opens; in the group grid an empty cell after the first row gets
    // its proposal (which may set the other field at once, as the rules say). `vorschlag` tells
    // the frame that a proposal was made: its opening text is then "0", so that leaving the cell
    // applies the proposal.
    QString EditText(TSZEListe liste, int row, int col, bool *vorschlag = nullptr);
    // Applies an edit leaving a cell; asks the start-number question through UserDialogs. True
    // when something changed.
    bool ApplyEdit(TSZEListe liste, int row, int col, const QString &openingText, const QString &text);
    // "Einfügen (F3)" on the active list at the selected row; returns the new entry's row, -1 none.
    int Insert(int selectedRow);
    // "Alle löschen (F4)" on the active list, with its question. True when cleared.
    bool ClearAll();
    // The user leaves the grouping combo box with this choice; asks when start entries exist.
    // False when the user kept the old choice; a grouping not among SZEGruppierungen throws.
    bool ChangeGrouping(TGruppierung choice, bool ask = true);
    // The mode check box; asks when start entries exist. False when the mode stays.
    bool SetDeviceStartMode(bool on, bool ask = true);
    // "Abbrechen (Esc)": true when the frame may close (asks when modified).
    bool ConfirmCancel();

    // --- capture ---------------------------------------------------------------------------
    // One timer tick: shows a pending overlap warning, drains the queue, pairs what arrived.
    // Every time received online is in its table before it enters a list. Stored records received
    // garbled are shown once the transfer is complete or stopped.
    void Tick();
    // "Speicherempfang (F12)" on the active list; throws std::runtime_error with the user's text.
    void ToggleReception();
    // The queue the driver posts to; tests post to it directly.
    std::shared_ptr<TTimeQueue> Queue() const { return m_queue; }
    // The driver that runs; null without one.
    TComProt *Driver() const { return m_driver.get(); }
    // Text of the F12 button.
    QString ClassementCaption() const;

    // --- saving and take-over --------------------------------------------------------------
    // "Speichern (F2)": item 95 and the three tables, in one transaction. True when saved.
    bool Save();
    // "Übernehmen (F9)": checks, run choice, start list, question, one transaction into tblZeit.
    TSZEUebernahmeErgebnis TakeOver();

    // --- protocol ----------------------------------------------------------------------------
    std::vector<TSZEProtokollZeile> ProtokollZeilen(TSZEListe liste) const;

Q_SIGNALS:
    // A list's rows changed (count or content); the grid gets its rows again and repaints.
    void listChanged(TSZEListe liste);
    // Received entries arrived in a list that is not the active one: select its last entry.
    void selectLast(TSZEListe liste);
    // Modified or the list sizes changed: the buttons' enabled state follows.
    void buttonsChanged();

private:
    struct TMapRow {
        int startnr = 0;
        int grpid = 0;
    };
    QString A() const; // the discipline's takes-part column
    QString N() const; // its start-number column
    void ChooseGroupings();
    void StartDriver(bool classement);
    void GroupingChange();
    void SortGroups();
    int GroupIndexOfId(int id) const;
    const TMapRow *MapRow(int startnr) const;
    void OverlapCheck(const TSZEStart &e, double t);
    static QString GroupEditText(double t);
    QString TimeEditText(double t) const;
    double LatestStartOfGroup(int g) const;
    bool ApplyStartnr(TSZEListe liste, int row, const QString &text);
    void Drain(bool receiving, bool quiet);
    void ShowUnreadable();
    std::unique_ptr<TStartlisteList> DefaultStartliste(int durchgang) const;

    TSZEUmgebung m_u;
    bool m_hidden = false;
    std::vector<TSZEGrpStart> m_grp;
    std::vector<TSZEStart> m_start;
    std::vector<TSZEZiel> m_ziel;
    std::vector<TMapRow> m_map; // by start number
    std::vector<TGruppierung> m_angeboten;
    std::optional<TGruppierung> m_gruppierung;
    std::optional<TGruppierung> m_gemerkt; // the choice the lists were last loaded for
    bool m_modified = false;
    bool m_deviceStart = false;
    bool m_usableDevice = false;
    bool m_supportsClassement = false;
    bool m_deviceEntry = false;
    bool m_overlapPending = false;
    bool m_opening = false;
    bool m_tickRunning = false;
    bool m_frageStart = false;
    bool m_frageZiel = false;
    int m_dezimalen = 2;
    TSZEListe m_active = SZEKeineListe;
    TSZEListe m_receptionTarget = SZEZiele;
    std::shared_ptr<TTimeQueue> m_queue;
    TComProtPtr m_driver;
    // Stored records the driver refused as garbled, shown once the transfer is over.
    QStringList m_unlesbar;
};

// The captured start times of a discipline as a hidden instance loads them: the start entries as
// last saved or, when none are saved outside device-start mode, those generated from the saved
// group starts. The lookup answers -1 for a number without a start entry. The device decides the
// mode as it does in the frame.
std::function<double(int startnr)> SZEStartzeitLookup(const QSqlDatabase &db, TBewerb *bewerb, int disziplin,
                                                      const TDeviceTypeList *types, const TSettings &settings);

// A time cut to `dezimalen` decimals as received times are: written in the device form and read
// back; a time that cannot be read back stays as it is.
double SZEZeitKuerzen(double t, int dezimalen, TZeitGenauigkeit genauigkeit);
