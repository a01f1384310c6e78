#pragma once
// The running ranking of time capture as plain functions: the query of one run and grouping value,
// the texts of its rows, and the lines for the GAZ4 board. The frame only shows what these give.
#include "core/TimeUtils.h"
#include "core/Gruppierung.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class TBewerb;

// The grouping value that stands for every value.
inline const QString GruppenwertAlle = QStringLiteral("(alle)");

// The joins behind "tblTeilnehmer AS t" and the expression of a participant's grouping value for a
// grouping; the texts the expression needs are bound, in the order they appear in `grp`.
struct TZeitGruppenSql {
    QString joins; // appended to "tblTeilnehmer AS t"
    QString grp;
    QVariantList grpBinds;
};
// `fuerManuell`: manual capture knows only "Gruppe", "Klasse" and "Kategorie"; every other
// grouping gives the empty value there. `mitMannschaft` joins tblMannschaft as m (team names
// in place of clubs). A grouping not among ZeiterfassungGruppierungen throws std::invalid_argument.
TZeitGruppenSql ZeitGruppenSql(TGruppierung gruppierung, bool fuerManuell, bool mitMannschaft);

// What the ranking of time capture is asked for.
struct TZeitRanglisteAbfrage {
    int typ = 0;       // competition type; 6 and 7 rank the best run
    int disziplin = 0; // discipline index; 4 ranks this run alone
    int durchgang = 1;
    TGruppierung gruppierung = TGruppierung::Keine;
    QString gruppenwert = GruppenwertAlle;
    bool mannschaftStattVerein = false; // the third column shows the team
    bool austrian = false;              // the variants of types 4, 5, 10 and 11 rank failed runs behind

    static TZeitRanglisteAbfrage Of(const TBewerb &bewerb, int disziplin, int durchgang, TGruppierung gruppierung,
                                    const QString &gruppenwert);
};

struct TZeitRangZeile {
    int startnr = 0;
    QString nachname;
    QString vorname;
    QString nat;
    QString grp;
    double netto = 0;
    double total = 0;
    int teilnehmer = 0;
    // The toboggan variant: fewer valid runs than runs so far. Listed behind, without a rank, as
    // the result list prints him.
    bool ohneRang = false;

    bool operator==(const TZeitRangZeile &) const = default;
};

// The active participants whose grouping value is the one asked for and whom the result list of
// the runs so far classifies: a valid time in every run so far (best-run types: any valid run;
// knock-out slalom: this run alone; the variants: a valid time in this run, more valid runs
// first). In the result list's order: total (core/RangFolge.h), then start number descending.
// `vorher`, the rows shown so far, lends its texts where they did not change, so that a reload
// after one finish makes next to no new strings. Errors go to the caller (EDatabaseError).
std::vector<TZeitRangZeile> LoadZeitRangliste(const QSqlDatabase &db, const TZeitRanglisteAbfrage &a,
                                              const std::vector<TZeitRangZeile> &vorher = {});

// The non-empty grouping values of the participants with a valid time in the run, sorted.
QStringList LoadZeitGruppenwerte(const QSqlDatabase &db, const TZeitRanglisteAbfrage &a);

// A row as the list shows it.
struct TZeitRangText {
    QString rang; // blank for a total tied with the row above (a tie shares that rank)
    QString startnr;
    QString name;
    QString nat;
    QString zeit;
    QString total;
    QString diff;          // empty for the leader and for a total equal to his
    bool ohneRang = false; // no rank at all, not a tie: the rank stays blank on every board
};
// `dezimalen`: min(ZeitDezimalen of the discipline, TimeDecimals).
std::vector<TZeitRangText> ZeitRangTexte(const std::vector<TZeitRangZeile> &rows, int dezimalen,
                                         TZeitGenauigkeit genauigkeit);
// Row i's texts alone, for the rows a list shows.
TZeitRangText ZeitRangTextFuer(const std::vector<TZeitRangZeile> &rows, size_t i, int dezimalen,
                               TZeitGenauigkeit genauigkeit);
// The rank row i shares: its own, or that of the first row of its tie; 0 for a row without rank.
int ZeitRangNummer(const std::vector<TZeitRangZeile> &rows, size_t i);

// A run or total time as the ranking shows it.
QString ZeitRangZeit(double t, int dezimalen, TZeitGenauigkeit genauigkeit);

// The 12 characters of a GAZ4 total from the "Total" text, the "." at position 9.
QByteArray GazTotalFeld(const QString &totalText);
// The ten 24-character lines "A" to "J" of the top ten (one block; the board gets it three times).
QByteArray GazBlock(const std::vector<TZeitRangText> &rows);

// The speed for the scoreboard: distance in metres over a run time in days, "%.1f" km/h; empty
// without a distance or a time.
QString ZielanzSpeedText(int distanceMetres, double netto);

// The rank text of row `p` for the scoreboard: its own or, for a tie, the one above it.
QString RangFuerZeile(const std::vector<TZeitRangText> &rows, int p);

// A start number as typed: 0 for an empty, non-numeric or negative text.
int StartnrAusText(const QString &text);
