#pragma once
// Online time capture without its window: the runners on course, how each time report changes
// them, the store-and-eliminate tick, the numbering of impulses without start number and the PC
// clock. The frame drives it with its two timers; tests drive it directly.
//
// Everything runs in the main thread. A runner is known by its own id, never by its start number:
// several runners may carry 0 until they are numbered.
#include "platform/SystemClock.h"
#include "platform/UserDialogs.h"
#include "timing/AufDerStrecke.h"
#include "timing/DisqualStore.h"
#include "timing/TimingStore.h"
#include "timing/ZeitCapture.h"
#include "timing/ZuPruefen.h"
#include "timing/devices/ComProt.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the capture needs of the competition, the settings and the machine.
struct TZeitOnlineUmgebung {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgang = 1;
    int durchgaenge = 1;
    TGruppierung gruppierung = TGruppierung::Keine; // the time-capture frame's grouping
    bool mannschaftStattVerein = false;
    int timeDecimals = 4;
    double timeMaxTime = 0;      // day fraction; 0: no maximum
    bool nummernVergabe = false; // the device gives no start numbers: the capture numbers impulses
    bool maySetClock = true;
    bool sendsRunTimes = false;  // a finish without start is a run time, not a time of day
    bool zwischenzeiten = false; // the competition times splits
    // db is the capture's alone, no other code uses it: the store tick's commit runs on a thread of
    // its own, the window free meanwhile.
    bool eigeneVerbindung = false;
    TZeitCaptureRequests *requests = nullptr;
    TZielanzLaufzeit *zielanz = nullptr;         // null: no running-time display
    std::function<void()> ausscheidungGeaendert; // an open eliminations dialog reloads its list

    // Seams for tests; empty means the machine's own.
    std::function<double()> steadyNow; // a steady clock as a day fraction, for running times
    std::function<double()> timeOfDay; // the PC's time of day
    std::function<TUhrErgebnis(double timeOfDay)> setClock;
    std::function<double()> dateTimeNow; // the PC's date and time, for the runners kept in the file
};

struct TLaeufer {
    int Id = 0; // the capture's own, unique while it runs
    int Startnr = 0;
    int Teilnehmer = 0;
    bool EliminatePending = false;
    bool HasStoredRow = false; // his row of this run is in the file and stays until replaced
    QString Name;
    QString Gruppe;
    QString Verein;
    int Jahrgang = 0;
    double PcStart = 0; // on the steady clock
    double Start = 0;
    double Zwischen1 = 0;
    double Zwischen2 = 0;
    double Ziel = 0;
    double ZielElapsed = 0; // elapsed time at his finish, to resume the clock on a cancel
    double ZielVorher = 0;  // the finish (stored, typed or sent) a different finish replaced
    double PrevTotal = 0;
    quint8 LastKind = 0;
    bool NeueStartzeit = false;   // a start report of this session gave his start
    bool ZielAusDatei = false;    // his finish is the one of his stored run
    bool ZielStorniert = false;   // the device cancelled that stored finish
    double GespeicherterLauf = 0; // the run time of his valid stored run; 0 when the file holds none
    QString Zeile;                // his stored run when he went on course (ZeilenStand)
    bool Unterbrochen = false;    // on course while nothing was received: a lost link, a silence, a restart

    TLaufZeiten Zeiten() const { return {Start, Zwischen1, Zwischen2, Ziel}; }
};

// The decision on the PC clock for a start time of the device.
enum class TUhrEntscheidung { Keine, Stellen, ZuWeitAb };
// Set when the clocks differ by 0.3 s or more, never across midnight and never by more than the
// bound: a device whose clock was not set must not move the PC's.
TUhrEntscheidung UhrEntscheidung(double pcTimeOfDay, double start);
inline constexpr double UhrMaxAbweichung = 300.0 / 86400.0;

// The PC clock follows the device only when the last starts agree on how far off it is: one line
// read late (a stalled PC) or a stray time never moves it.
inline constexpr int UhrAbgleichStarts = 3;
inline constexpr double UhrAbgleichToleranz = 0.1 / 86400.0;
class TUhrAbgleich {
public:
    // A start and the PC's time of day when its line was read: the offset (PC minus device) the
    // last starts agree on, once they do; the count starts anew then.
    std::optional<double> Start(double pcTimeOfDay, double start);

private:
    std::vector<double> m_abweichungen;
};

// A number edit's text as a start number: 0 for blank, not a number or not positive.
int NummerAusFeld(const QString &text);

class TZeitOnlineCapture : public TAusscheidungZeiterfassung {
public:
    explicit TZeitOnlineCapture(TZeitOnlineUmgebung umgebung);
    ~TZeitOnlineCapture() override;

    // The start list the impulses are numbered by (its start numbers in order).
    void SetStartliste(std::vector<int> startnummern) { m_startliste = std::move(startnummern); }
    // Another PC changed the participants: the start list built anew (when given) takes the
    // place of the old one, the next number to start following it where the old list gave it
    // (a number typed stays); a runner on course whose number had no participant takes the one
    // entered there, his times as the device gave them. The runners' times are not touched.
    // Database errors are kept for ShowMessages.
    void TakeTeilnehmerAenderungen(std::optional<std::vector<int>> startliste);

    // Applies one report. Database errors are logged and kept for ShowMessages; the report is
    // dropped, the next one goes on.
    void ProcessZeitmeldung(TZeitmeldung m);
    // The one-second work: stores every finished runner, eliminates the reported and those over
    // the maximum time, and writes the runners on course, all in one commit (none when nothing
    // changed). A file another PC holds is waited for only briefly: what the tick could not write
    // stays for the next one. True when a runner was stored. Waits for the commit.
    bool StoreTick();
    // The same in two steps, the commit on its way between them when the connection is the
    // capture's own. Until it is through the capture keeps its state: every call that would
    // change it or use the file waits for the commit first.
    void StoreTickStarten();
    // Ends the tick once its commit is through, waiting for it at most `warten`: what StoreTick
    // returns; none while the commit is still on its way.
    static constexpr std::chrono::milliseconds BisZuEnde{-1};
    std::optional<bool> StoreTickBeenden(std::chrono::milliseconds warten);
    bool CommitLaeuft() const { return m_tick != nullptr; }

    // Shows, once, what the last reports and ticks collected (errors, warnings), each as a notice
    // that holds nothing up: the timing goes on while it stands.
    void ShowMessages();
    QStringList PendingMessages() const;
    // A text for the next ShowMessages; the same text waiting once only. Notices of one key (one
    // kind) share one box, the later text replacing the earlier or, with Add, joining it as a
    // paragraph of its own; without a key the text is its own.
    void AddMessage(const QString &text, const QString &key = QString(),
                    UserDialogs::NoticeUpdate update = UserDialogs::NoticeUpdate::Replace);
    // Closes the notice of that key, shown or waiting: what it said holds no more.
    void CloseMessage(const QString &key);

    const std::vector<TLaeufer> &Runners() const { return m_runners; }
    const TLaeufer *FindRunner(int startnr) const;
    const TLaeufer *RunnerById(int id) const;

    // Off the course without storing. By start number: the last runner of that number, no
    // question. The selected runner (by id): after the question when he has a participant.
    bool RemoveRunner(int startnr);
    bool RemoveSelectedRunner(int runnerId);
    void SetRunnerTimes(int startnr, const TLaufZeiten &zeiten);
    double GetRunTime(int startnr);
    // Stopping: every runner with a finish is stored, all in one transaction; those without one
    // leave the course and are handed back (their stored rows are untouched). The file keeps
    // them for the next online capture of this run.
    std::vector<TLaeufer> StoreFinishedAndRelease();
    // The runners without a finish whose valid stored run stays until a new finish replaces it.
    std::vector<const TLaeufer *> HoldingStoredRun() const;
    // Stopping, for such a runner: his stored run stands and he leaves the course, or it is
    // deleted and he stays with his new start.
    void DecideStoredRun(int runnerId, bool stands);
    int WithoutFinish() const;

    // The runners on course into the competition file's table, in a commit of its own, when they
    // changed since its last write; an error is kept for ShowMessages, the file beside keeps them
    // meanwhile and the next call tries again.
    void SaveOnCourse();
    // The runners the file keeps for this run come back on course with their times, unless their
    // run was stored or eliminated meanwhile (classement reception, manual capture); those of the
    // file beside when it continues the table (the program was killed).
    void TakeOverFromFile();
    // Opening: TakeOverPruefliste and TakeOverFromFile with one commit for everything they write.
    // A file another program holds is waited for only briefly: the writes then come with a tick.
    void ResumeFromFile();
    // Nothing comes from the device any more (a lost link, a silence): whom the maximum time then
    // takes off the course may have finished unseen.
    void LinkLost();
    // What the office should check, one line each, kept in the file until settled or dismissed.
    // The lines that need a decision (finishes without start kept without result, runners the
    // maximum time eliminated after a lost link, a silence or a restart, runs stored without the
    // split lost with the link) stand apart from the notices (runners not taken back), which
    // would bury them in a long race.
    QStringList Pruefliste() const;
    QStringList Hinweise() const;
    const std::vector<TPruefZeile> &PruefZeilen() const { return m_pruefliste; }
    // Counts every change of the lines, for the display.
    int PrueflisteStand() const { return m_pruefStand; }
    // The lines the file keeps for this run come back, less those whose run changed meanwhile
    // (classement reception, manual capture): the office has settled them.
    void TakeOverPruefliste();
    // The office is done with a line (by its key). False when the file refused; it stays then.
    bool DismissPruefZeile(int pos);

    // TAusscheidungZeiterfassung
    int Durchgang() const override { return m_u.durchgang; }
    bool OnCourse(int startnr) const override { return FindRunner(startnr) != nullptr; }
    std::optional<TLaufZeiten> TakeOffCourse(int startnr) override;
    void RequestReload() override;

    // The number edits.
    int NextStartNumber() const { return m_nextStart; }
    int NextFinishNumber() const { return m_nextFinish; }
    int LastStartNumber() const { return m_lastStart; }
    int LastFinishNumber() const { return m_lastFinish; }
    // A number typed into "Start:" or "Ziel:", committed. False when it was refused (the message
    // has been shown); the field keeps its number then.
    bool CommitStartEdit(const QString &text);
    bool CommitZielEdit(const QString &text);

    double Now() const;
    double TimeOfDayNow() const;
    const TZeitOnlineUmgebung &Umgebung() const { return m_u; }

private:
    struct TTeilnehmerInfo {
        int id = 0;
        QString name, verein, gruppe;
        int jahrgang = 0;
    };
    std::optional<TTeilnehmerInfo> LookupTeilnehmer(int startnr) const;
    void TakeParticipant(TLaeufer &r);
    // The same for a runner already on course: his times stay his own.
    void TakeParticipantOnCourse(TLaeufer &r);
    static void HaeltGespeichertenLauf(TLaeufer &r, const std::optional<TZeitRow> &row);
    int ChooseStartNumber(const TZeitmeldung &m);
    int AssignStartNumber();
    int FirstWithoutSplit(int split) const;
    int AssignFinishNumber();
    int FollowingInStartliste(int startnr) const;
    bool AcceptNumber(int n);

    TLaeufer *Find(int startnr);
    TLaeufer *ById(int id);
    bool RemoveById(int id, bool clearScoreboard);
    bool StoreRunner(int id);
    void EliminateRunner(int id, int grund, bool overtime);
    void KeepStoredRun(const TLaeufer &runner, const TZeitRow &row);
    void WiederAufDerStrecke(int teilnehmer);
    bool HatStartberechtigung(int teilnehmer) const;
    bool HaeltGespeichertes(const TLaeufer &runner, const std::optional<TZeitRow> &row);
    bool AusscheidungBleibt(const TLaeufer &runner, const std::optional<TZeitRow> &row, const QString &was);
    QString GeraeteAusscheidung(const TLaeufer &runner, int grund) const;
    QString Uhrzeit(double timeOfDay) const; // as the device gave it, for the log
    // A time or run in a line the office reads ("Zu prüfen"): at the competition's decimals.
    QString Angezeigt(double t) const;
    QString LaufText(const TLaeufer &runner) const;
    // The steps of a report: whom it is for, then what its kind and channel do to him. A step
    // gives the time it put on him for his running clock, none when the report is done with.
    TLaeufer *LaeuferFuerMeldung(const TZeitmeldung &m, bool &neu);
    bool BeginntNachZiel(const TLaeufer &r, const TZeitmeldung &m) const;
    void StornoMeldung(TLaeufer &r, const TZeitmeldung &m, bool neu, double now);
    std::optional<double> StartMeldung(TLaeufer &r, const TZeitmeldung &m);
    std::optional<double> ZwischenMeldung(TLaeufer &r, const TZeitmeldung &m, double now);
    std::optional<double> ZielMeldung(TLaeufer &r, const TZeitmeldung &m, bool neu);
    void LaufuhrNachMeldung(TLaeufer &r, const TZeitmeldung &m, double t, double now);
    bool CancelsStoredFinish(const TZeitmeldung &m, const TLaeufer &r) const;
    void CancelStoredFinish(TLaeufer &r);
    // Those the file was locked for, in the caller's transaction.
    void WriteStornos();
    // Inside a commit of the tick's or the stop's: the error is not of one row, or it left the
    // transaction; it ends the work, which rolls back.
    bool EndetDenTick(const std::exception &e) const;
    // empfangen: the PC's time of day when the start's line was read; 0: now.
    void MaybeSetClock(double start, double empfangen);
    void DbError(const QString &tag, const QString &message);
    // The tick found the file locked by another program: logged at once, a notice only when it
    // lasts; what the tick had to write stays for the next one.
    void DateiBelegt(int imZiel);
    // A line that needs a decision.
    void Pruefen(const QString &line);
    // One about a participant's run: settled once that run changes.
    void PruefenLauf(const QString &line, int teilnehmer);
    // His run was stored anew: the lines about the run as it was are settled.
    void ErledigtDurchLauf(int teilnehmer);
    // A line that only tells.
    void Hinweis(const QString &line);
    void NeuePruefZeile(TPruefZeile z);
    // Lines the file refused are written with the next one; none is lost while the capture runs.
    void SavePruefliste();
    void NachUnterbrechungAusgeschieden(int startnr, int teilnehmer);
    // A run stored after the link was lost during it, without a split the course times.
    void ZwischenzeitVerloren(const TLaeufer &runner);
    double DateTimeNow() const;
    // The runners by id as the file would keep them, their start still on the steady clock.
    using TStreckeNachId = std::vector<std::pair<int, TStreckenEintrag>>;
    TStreckeNachId StreckenStand() const { return StreckenStand(m_runners); }
    static TStreckeNachId StreckenStand(const std::vector<TLaeufer> &runners);
    // The same as rows of the table, their start on the PC's date and time.
    std::vector<TStreckenEintrag> StreckenZeilen(const TStreckeNachId &stand) const;
    // The file beside for this run; empty when the connection has no file.
    QString StreckenDatei() const;
    // In the caller's transaction: the table takes the runners when it holds others. True when
    // written; it counts once the caller committed (OnCourseCommitted).
    bool WriteOnCourseTable();
    void OnCourseCommitted();
    // The runners into the file beside, when neither it nor the table holds them yet: no commit,
    // no sync. When it cannot be written, the table takes them, waiting briefly.
    void SaveOnCourseBeside();
    // The lines the file keeps; those settled meanwhile go (with `schreiben`, else with a tick).
    // Returns the keys of those that went.
    std::vector<int> TakeOverLines(bool schreiben);
    void TakeOverRunners();
    // The file beside takes `stand`; false when it cannot be written.
    bool WriteBeside(TStreckeNachId stand);
    // Before a commit that takes runners off the course: the file beside takes them as they were.
    void BesideForTheCommit(const std::vector<TLaeufer> &before);

    TZeitOnlineUmgebung m_u;
    std::vector<TLaeufer> m_runners;
    std::vector<int> m_startliste;
    int m_nextId = 1;
    int m_nextStart = 0, m_nextFinish = 0, m_lastStart = 0, m_lastFinish = 0;
    struct TMeldungText {
        QString key, text;
        UserDialogs::NoticeUpdate update = UserDialogs::NoticeUpdate::Replace;
    };
    std::vector<TMeldungText> m_messages;
    TUhrAbgleich m_uhrAbgleich;
    bool m_clockRefusalShown = false;
    bool m_clockOffShown = false;
    std::vector<TPruefZeile> m_pruefliste;
    int m_pruefStand = 0;
    std::vector<int> m_ohneStart;         // start numbers of finishes kept without start
    std::vector<int> m_nachUnterbrechung; // start numbers the maximum time took after a break
    bool m_zwischen2Gesehen = false;      // the course has a second split
    std::vector<int> m_ausscheidungFrei;  // numbers typed whose elimination the next run may replace
    std::optional<std::vector<std::pair<int, TStreckenEintrag>>> m_gespeichert; // as last written
    std::optional<double> m_belegtSeit; // steady clock: since when the ticks found the file locked

    // The runners on course as the table holds them, its rows, and what an open transaction wrote
    // there. m_gespeichert is what the table or the file beside holds.
    std::optional<TStreckeNachId> m_tabelleStand;
    std::optional<std::vector<TStreckenEintrag>> m_tabelle;
    std::optional<std::pair<TStreckeNachId, std::vector<TStreckenEintrag>>> m_tabelleNeu;
    bool m_dateiDaneben = false;                            // the file beside holds what the table does not
    bool m_dateiDanebenFehler = false;                      // its failure was logged
    std::vector<int> m_erledigtOffen;                       // keys of lines dismissed while the file was locked
    std::vector<std::pair<int, TLaufZeiten>> m_stornoOffen; // finishes cancelled then, by participant

    // What a transaction of stored runs tells the others waits for its commit: a run counts as
    // stored once it is synced, and a commit that failed tells nothing.
    struct TNachCommit {
        std::vector<std::pair<int, QString>> gespeichert; // start number, group
        bool reload = false;
        bool ausscheidung = false;
    };
    std::optional<TNachCommit> m_nachCommit;
    void NachCommitMelden(TNachCommit n);

    // A store tick whose commit is on its way, with what it changed to put back should it fail.
    struct TTickImFlug;
    std::unique_ptr<TTickImFlug> m_tick;
    bool m_tickErgebnis = false;
    void CommitAbwarten();
    void TickZurueck(TTickImFlug &tick, const std::exception &e);
};
