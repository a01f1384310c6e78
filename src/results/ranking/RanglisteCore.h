#pragma once
// The ranking itself, free of the database: participants and their stored run rows in, the
// ranked list with race points and penalties out. BuildRangliste (Rangliste.h) loads the rows
// and writes the race points back; everything between is here so that a test can feed it rows.
#include "core/RangFolge.h"
#include "results/ranking/RanglisteTypes.h"

#include "core/Bewerbsart.h"

#include <QString>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

class TRanglisteDialoge;

// Tolerances of the ranking: sort ties (day fraction), race-point ties; rank ties (seconds) in
// core/RangFolge.h.
inline constexpr double RangTieZeit = 1.1574074e-10;
inline constexpr double RangTiePunkte = 0.001;
inline constexpr double RangTieTeam = 1.1574074e-9;
// Race points of an entry the points table has no rank for.
inline constexpr double RangKeineTabellenpunkte = 10000;

// One row of tblZeit; times are day fractions, NULL read as 0.
struct TRangZeitZeile {
    int teilnehmer = 0;
    int durchgang = 0;
    int ergcode = ErgKeinErgebnis; // also a stored row whose result code is NULL
    double start = 0;
    double zwischen1 = 0;
    double zwischen2 = 0;
    double netto = 0;
    QString disqualtext;
};

// Everything a ranking run works from besides the participants and their rows.
struct TRangKontext {
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool punktewertung = false;
    bool austrian = false;
    int zeitDezimalen = 2;
    bool seitenwechsel15 = true;
    int skalaDamen = 0;  // list-header item 96 as a number
    int skalaHerren = 0; // item 97
    int fWert = 0;
    double maxPunkte = KeinePunkte;
    std::map<int, double> punktetabelle;   // rank -> points of the master database
    bool punktetabelleFehler = false;      // the table could not be read
    std::map<QString, QString> kategorien; // category letter (upper case) -> its name
};

// The competition-type rules every comparator and pass asks.
struct TRangRegeln {
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    int durchgang = 0; // 0 overall list
    int druckart = 0;
    int schema = 0;
    bool austrian = false;
    bool team = false;

    static TRangRegeln Aus(const TRanglisteErgebnis &r);
    bool Schueler() const { return austrian && IsSchuelerart(typ); }
    bool Rodel() const { return austrian && IsRodelart(typ); }
    bool Variante() const { return Schueler() || Rodel(); }
    bool BesterLauf() const { return IsBesterDGArt(typ); }
    // Runs the valid-run counts look at: all of the discipline, or up to the listed run.
    int Laeufe() const { return durchgang > 0 ? std::min(durchgang, 3) : std::min(durchgaenge, 3); }
};

// The order of result codes among unclassified entries of the schoolchildren and toboggan lists.
int CodeOrder(int code);
// Mean of the first five rows of the category letter with points other than 0 (rows sorted by
// points, highest first), always divided by five.
struct TPunkteZeile {
    int ident = 0;
    QString sex;
    double punkte = 0;
};
double AverageBestFivePoints(const std::vector<TPunkteZeile> &rows, const QString &sex);
int ScaleValueFromPoints(double x);

// Valid runs (code 0) and runs present among the runs the rules look at.
int GueltigeLaeufe(const TPersonRang &e, const TRangRegeln &g);
int VorhandeneLaeufe(const TPersonRang &e, const TRangRegeln &g);

// The orders a ranking's list is sorted in. Each is a key per entry, compared slot by slot:
// unclassified entries by status and start number, the classified by their group and then
// within it (by time or race points, of equal values the higher start number first).
enum class TRangOrdnung {
    Zeit,              // group, time
    Rennpunkte,        // group, race points (time where the scheme ranks by time)
    Sortierschluessel, // the external sort key, then as Zeit
    Umgekehrt,         // group, the most points first, no points last
    Mannschaft,        // team group, the team's total, team, within the team
    Punktegruppe       // points group, time
};

// Negative when a has fewer list points (then the lower total, the higher start number).
int CompareListPoints(const TPersonRang &a, const TPersonRang &b);

// Sorts on the entries' keys (a team total within the tolerance of the next lower one shares
// its place); equal keys keep the order of their ids, then their places.
void SortRangliste(TRangListe &liste, TRangOrdnung o, const TRangRegeln &g);

// One stored row added to an entry's total, status and run block.
void AddRunRow(TPersonRang &e, const TRangZeitZeile &z, const TRangRegeln &g);
// After the last row: a run the entry has no result for leaves it unclassified.
void FinishRuns(TPersonRang &e, const TRangRegeln &g);

// Ranks the classified entries group by group, in the list's order (mode 0 plain, 1 average
// time, 2 consistency).
void RankGroups(TRanglisteErgebnis &r, int mode);

// Race points of every classified entry and the penalties of the points groups; sorts the list
// by points group. Asks the penalty dialog through `dialoge`. Where entries without list points
// would count at KeinePunkte because no maximum is set, the group's penalty is not calculated (0) and
// the dialog says why (ZuschlagOhneMaximumHinweis).
void ComputeRacePoints(TRanglisteErgebnis &r, const TRangKontext &k, TRanglisteDialoge &dialoge);
QString ZuschlagOhneMaximumHinweis(int anzahl);
// The five best starters of a points group by list points, or empty when fewer started.
std::vector<TPersonRang *> SelectBestStarters(const TRanglisteErgebnis &r, double psort);
// The next top-ten entry whose list points count for sum A after `previous` (-1 first), or -1.
int PickBestListPoints(int previous, const std::vector<TPersonRang *> &top);

// The whole run over loaded rows: totals, filters, ranking, race points, page break.
TRanglisteErgebnis RankEntries(std::vector<TPersonRang> teilnehmer, const std::vector<TRangZeitZeile> &zeiten,
                               const TRangKontext &k, const TRanglisteOptions &p, TRanglisteDialoge &dialoge);

// Whether a run of these parameters stores its race points: only the plain overall list with race
// points does, so variant and team passes never overwrite the official ones.
bool SchreibtRennpunkte(const TRanglisteOptions &p);
// The value stored for an entry: KeinePunkte for no race points, else the points within 0..KeinePunkte.
double RennpunkteWert(const TPersonRang &e, bool schueler);

// The key of a team grouping from the team group's and the team's sort positions: the place of
// each pair among the distinct pairs in order, one number however large the positions are.
std::vector<double> TeamPositionen(const std::vector<std::pair<double, double>> &paare);
// The entries of a team grouping carry the team group's position in tgsort and the team's in
// gsort; gsort becomes their TeamPositionen.
void TeamSchluessel(std::vector<TPersonRang> &teilnehmer);

// Hand-over of a ranking. The value the caller holds is the ranking; these keep its lists in step.
TRanglisteErgebnis TakeRangliste(TRanglisteErgebnis &r);
const TRangListe &CurrentRangliste(const TRanglisteErgebnis &r);
// Installs `liste` (a merged list) in place of r's, sorted reverse or by time and ranked afresh.
void SetRangliste(TRanglisteErgebnis &r, TRangListe liste, bool reverse);
// Orders r by the groups of `other`: an entry's sort key is the gsort of the entry with its id.
void SortRanglisteByList(TRanglisteErgebnis &r, const TRangListe &other);
void FreeRangliste(TRanglisteErgebnis &r);
