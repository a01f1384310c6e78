#pragma once
// The result lists of part of a discipline's field: the list of one class, the list of a range
// of birth years and the partial list of one value of a division. Each is a run of the ranking
// engine with its own options and without race points, printed as the result list is. The
// choices of their dialogs and the values they offer are plain functions here; the dialogs
// (TeillistenDialoge.h) only show them.
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "platform/report/ReportEngine.h"
#include "results/output/PrintRangliste.h"
#include "results/ranking/RanglisteTypes.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

inline QString TeillisteTitelText() { return LoadStr(Msg::TeillisteTitel); }
inline const QString AlleWerteText = QStringLiteral("(alle)");
inline constexpr int LkTeillisteTitel = 93; // list-header item of the partial list's title

// What the dialogs remember from one opening to the next while the program runs.
struct TTeillistenStand {
    int listenDurchgang = 0;                             // class and partial list: run position, 0 the overall list
    int jahrgangslisteDurchgang = 0;                     // birth-year list
    TGruppierung teillisteAuswahl = TGruppierung::Keine; // Klasse, or the partial list's kind
    QString teillisteWert;                               // the class or value chosen last
};

// What the dialogs read of the open competition.
struct TTeillistenKontext {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool klassenwertung = false;
    bool mannschaftswertung = false;
    bool vereinAktiv = false;
    bool nationAktiv = false;
    bool austrian = false;
    QString titel;             // list-header item 93
    TBewerb *bewerb = nullptr; // takes the partial list's title typed; none: it is not stored
    TDM1 *dm = nullptr;        // the data module bewerb is stored through
};
TTeillistenKontext TeillistenKontextAus(const TBefehlsKontext &c);

// The opening checks of every list (core/ListenPruefung.h); a failing one
// has shown its message. `maxFinishedRun` is the last finished run, at least 1.
struct TTeillistenPruefung {
    bool checksPassed = false;
    int maxFinishedRun = 1;
};
TTeillistenPruefung TeillistenPruefung(const TTeillistenKontext &k);

// "Gesamtliste", "1" … the discipline's runs; a remembered position the combo does not hold
// (another discipline) falls back to the overall list.
QStringList TeillistenDurchgaenge(int durchgaenge);
int TeillistenDurchgangVorwahl(int gemerkt, int durchgaenge);

// A birth year from what was typed, always before `aktuellesJahr`: two digits take the current
// century, three the current millennium; "26" in 2026 is 1926.
int JahrgangErgaenzen(int wert, int aktuellesJahr);

// The two year fields of the birth-year dialog, as shown and as read.
struct TJahrgangFelder {
    QString von;
    QString bis;
    int vonJahrgang = 0; // 0 not set
    int bisJahrgang = 0;
};
// Leaving the "from" and the "to" field: a year is completed and shown with four digits; the
// range never ends before it starts.
void VonJahrgangVerlassen(TJahrgangFelder &f, int aktuellesJahr);
void BisJahrgangVerlassen(TJahrgangFelder &f, int aktuellesJahr);
// The run the birth-year list must wait for (the one to name in the question), or 0 when the
// chosen position can be printed. The overall list always can.
int JahrgangOffenerDurchgang(int position, int maxFinishedRun, int eintraege);

// The kinds of division a partial list offers and the one preselected (also "Gruppierung nach").
struct TTeillisteArten {
    std::vector<TGruppierung> arten;
    TGruppierung vorwahl = TGruppierung::Keine;
};
TTeillisteArten TeillisteArten(const TTeillistenKontext &k);

// The values of a kind among the discipline's active participants, in the kind's order; the
// partial list puts "(alle)" before them. The class list offers those of "Klasse". No division
// ("keine Unterteilung") has none.
QStringList TeillisteWerte(const QSqlDatabase &db, int disziplin, TGruppierung art);
// The active participants whose value of the kind is `wert`, ascending.
std::vector<int> TeillisteIds(const QSqlDatabase &db, int disziplin, TGruppierung art, const QString &wert);

// The title as it is stored (trimmed; the default title is stored empty) and as it is shown.
QString TeillisteTitelSpeichern(const QString &titel);
QString TeillisteTitelAnzeige(const QString &item93);

// What each dialog hands its command.
struct TKlassenlisteWahl {
    int durchgang = 0;
    QString klasse;
    bool keineNAS = false;
};
struct TJahrgangslisteWahl {
    int durchgang = 0;
    int vonJahrgang = 0;
    int bisJahrgang = 0;
    bool keineNAS = false;
};
struct TTeillisteWahl {
    int durchgang = 0;
    TGruppierung art = TGruppierung::Keine;
    QString wert;
    TGruppierung gruppierung = TGruppierung::Keine;
    QString berechnungsmodus;
    QString titel;
    bool keineNAS = false;
    bool mitListenkopf = true;
    std::optional<std::vector<int>> ids; // none when every value is chosen
};

// The ranking options and print additions of each list. None computes or stores race points.
TRanglisteOptions KlassenlisteOptions(const TKlassenlisteWahl &w);
TRanglisteOptions JahrgangslisteOptions(const TJahrgangslisteWahl &w);
TRanglisteOptions TeillisteOptions(const TTeillisteWahl &w);

// The ranking run and the print of one list: list header, result-list date, ranking, pages.
// false when nothing was printed; errors are thrown.
bool DruckeTeilliste(const TBefehlsKontext &c, const TRanglisteBuilder &build, const TRanglisteOptions &p,
                     const TRanglisteZusatz &z, Rpt::ReportProject &project);

// The three commands of the menu. Errors are shown.
void RunKlassenlisteCommand(const TRanglisteBuilder &build, TTeillistenStand &stand, QWidget *parent = nullptr,
                            Rpt::ReportProject &project = ravReport());
void RunJahrgangslisteCommand(const TRanglisteBuilder &build, TTeillistenStand &stand, QWidget *parent = nullptr,
                              Rpt::ReportProject &project = ravReport());
void RunTeillisteCommand(const TRanglisteBuilder &build, TTeillistenStand &stand, QWidget *parent = nullptr,
                         Rpt::ReportProject &project = ravReport());
