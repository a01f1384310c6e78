#pragma once
// The automatic start-number draw without a widget: the candidates of a grouping in their order,
// the numbering of one group (draw block, hand-draw gaps, ties drawn among themselves, team
// rounds) and a whole draw over every group. The numbering is pure: it returns the numbers, the
// caller writes them (one transaction per group) and only then moves on.
#include "core/Gruppierung.h"
#include "core/RandomUnit.h"

#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

class TBewerb;

// Grouping texts that are not names.
inline const QString GrpUnbekannt = QStringLiteral("unbek.");
inline const QString GrpOhneAngabe = QStringLiteral("(ohne Angabe)");
inline const QString GrpGesamt = QStringLiteral("(gesamtes Starterfeld)");
inline const QString GrpKeineWeiteren = QStringLiteral("(keine weiteren Teilnehmer)");

// One participant active in the discipline, in candidate order.
struct TStartnrKandidat {
    int id = 0;
    double punkte = 0;
    QString grpkrit;    // the text of its group
    int mannschaft = 0; // team id (team groups), 0 none
    int jahrgang = 0;   // 0 none
};

// How the candidates are read.
struct TKandidatenAbfrage {
    int disziplin = 0;
    TGruppierung gruppierung = TGruppierung::Keine; // one of StartnrGruppierungen
    bool supercombi = false;                        // points of the SuperCombi column
    bool absteigend = false;                        // points sort downwards
    bool ohnePunkteZuletzt = false;                 // an extra key puts the participants without points last
    bool jahrgangAktiv = false;                     // team groups: the younger members of a team first
};
// Reversed points (`umkehren`, the check box), and the Austrian schoolchildren's rules, for `bewerb`.
TKandidatenAbfrage KandidatenAbfrage(const TBewerb &bewerb, int disziplin, TGruppierung gruppierung, bool umkehren,
                                     bool austrian);
// The candidate query's SQL text (fixed pieces and the discipline's column names only). A grouping
// not among StartnrGruppierungen throws std::invalid_argument.
QString KandidatenSql(const TKandidatenAbfrage &abfrage);
// Throws EDatabaseError.
std::vector<TStartnrKandidat> LeseKandidaten(const QSqlDatabase &db, const TKandidatenAbfrage &abfrage);

// What one group is numbered with.
struct TGruppenParameter {
    int verlosungsanzahl = 0; // draw count N
    int abStartnummer = 1;    // next number to give
    bool handverlosung = false;
    bool punktewertung = true;
    bool mannschaftsrunden = false; // team groups: rounds over the teams, N and hand draw play no part
};

// The highest start number the number fields (five digits) hold.
inline constexpr int HoechsteStartnummer = 99999;

struct TGruppenErgebnis {
    std::vector<std::pair<int, int>> nummern; // participant id, start number, in the order given
    size_t cursor = 0;                        // first candidate of the next group
    int naechsteNummer = 1;
    QString naechsteGruppe; // grpkrit at the cursor, or GrpKeineWeiteren

    // The highest number given, 0 when none.
    int HoechsteNummer() const;
};

// Numbers the group that begins at `cursor` (the run of candidates with its grpkrit). `rng` moves
// on with every pick.
TGruppenErgebnis VergabeGruppe(const std::vector<TStartnrKandidat> &kandidaten, size_t cursor,
                               const TGruppenParameter &parameter, TRandomGenerator &rng);

// A whole draw: every group in turn with the same parameters, the generator seeded with `seed`.
struct TAuslosung {
    std::vector<TStartnrKandidat> kandidaten;
    TGruppenParameter parameter;
    quint32 seed = 0;
};
struct TAuslosungsErgebnis {
    std::vector<std::pair<int, int>> nummern;
    int gruppen = 0;
    int naechsteNummer = 1;
};
TAuslosungsErgebnis Auslosen(const TAuslosung &auslosung);

// Writes the numbers of one group: one bound update each, in the caller's transaction.
void SchreibeStartnummern(const QSqlDatabase &db, int disziplin, const std::vector<std::pair<int, int>> &nummern);
