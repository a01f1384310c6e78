#pragma once
// The printed result list: the report parameters of a ranking, the choice of one of the five
// result-list reports with the components it adapts, the run with the penalty page, and the
// command that strings the dialog, the ranking, the list header and the print together.
#include "core/BefehlsKontext.h"
#include "results/output/ReportRun.h"
#include "results/output/RanglisteRows.h"
#include "results/ranking/RanglisteTypes.h"

#include <QList>
#include <QPair>

#include <array>
#include <functional>

class QWidget;
class TBewerb;
class TRanglisteDialoge;

// What the variant commands add to a list (class, partial, birth-year list, combination).
struct TRanglisteZusatz {
    bool mitListenkopf = true; // partial list: its "mit Listenkopf" check box
    int listenDurchgang = 0;   // ListenDurchgang of the variant dialogs
    int vonJahrgang = 0;       // birth-year list
    int bisJahrgang = 0;
    std::array<bool, 6> kombiDisziplinen{}; // combination: the checked disciplines, by index
    QString kombiTitel;                     // combination: DISZIPLIN and BEWERBSNUMMER
    QString kombiNummern;
};

using TReportParameter = QList<QPair<QString, QString>>; // in the order they are set

// HDR1 … HDR25, DURCHGANG and the counts of a ranking, in the order of setting (without the
// common parameters and the list-header items).
TReportParameter RanglisteParameterWerte(const TBewerb &b, int disziplin, const TRanglisteErgebnis &r,
                                         const TRanglisteZusatz &z = {}, bool austrian = false);

// Sets the common parameters, the list-header items (after reloading the competition) and the
// values above on the project.
void SetRanglisteReportParams(Rpt::ReportProject &project, const TBefehlsKontext &c, const TRanglisteErgebnis &r,
                              const TRanglisteZusatz &z = {});

// Which report prints a ranking and what it changes on the report's components.
struct TRanglisteReportWahl {
    QString report;
    bool zwischenzeitReport = false;
    bool ohneVerein = false;     // club lines out, bands 4 mm lower
    bool mzAbweichung = false;   // "Text18" reads "MZ-Abw." (run list with intermediate times)
    bool seiteProGruppe = false; // "Band1" starts a new page (overall list)
    bool zuschlagSeite = false;  // the page "Zuschlag" follows
    QString zuschlagBandAus;     // "BandGF" or "BandGFa" of that page prints nowhere
    bool fis = false;            // "Text23" reads "TD-FIS", "DataTextSR" the delegate
    bool listenkopfAus = false;  // "Band3" prints nowhere
    bool variante = false;       // the runs' labels may go
    bool ohneZahlen = false;     // HDR17 to HDR19 empty: a team ranking counts teams, not entries
    bool laufTexteAus = false;   // the labels of both runs' header lines empty
    bool lauf2TexteAus = false;  // a one-run discipline: the second run's labels empty
    bool teamPunkte = false;     // no gap column; the members' column holds points
    bool freierListenkopf = false;
};

TRanglisteReportWahl RanglisteReportWahl(const TBewerb &b, int disziplin, const TRanglisteErgebnis &r,
                                         const TRanglisteZusatz &z = {}, bool listHeaderBlank = false);

// Changes the chosen report's components for the run (missing components are skipped); the free
// list header is the context's.
void ApplyRanglisteReport(TReportRun &run, const TRanglisteReportWahl &w, const TBefehlsKontext &c);

// Prints a ranking of the context's discipline: parameters, report choice, rows. false when the
// output set-up was cancelled; report errors are thrown.
bool PrintRangliste(const TBefehlsKontext &c, const TRanglisteErgebnis &r, const TRanglisteZusatz &z = {},
                    Rpt::ReportProject &project = ravReport());

// The ranking run of the command; the program's is BuildRangliste with the program's dialogs.
using TRanglisteBuilder = std::function<TRanglisteErgebnis(const TBefehlsKontext &, const TRanglisteOptions &)>;

// BuildRangliste answered by the program's dialogs.
TRanglisteBuilder ProgramRanglisteBuilder();

// The default scale values of the schoolchildren (women, men) from the list points of the
// discipline's starters.
std::pair<int, int> SkalenwertVorgaben(const TBefehlsKontext &c);

// The result-list command of the menu: dialog, list header, date, ranking, print; an unfinished
// run leads to the eliminations and back to a fresh dialog; a cancelled F-value prompt prints
// nothing. Errors are shown.
void RunRanglisteCommand(const TRanglisteBuilder &build, QWidget *parent = nullptr,
                         Rpt::ReportProject &project = ravReport());
