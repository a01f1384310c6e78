#pragma once
// The printed start list: the rows of a built start list, the parameters of "rptStartliste" and
// the command that strings the dialog, the build, the list header and the run together.
#include "core/TimeUtils.h"
#include "results/output/ReportRun.h"
#include "timing/Startliste.h"
#include "timing/StartlisteDialog.h"

class TBewerb;

// "rvcxnStartliste": one row per entry of `list` (not owned), in the columns of the printed list;
// times of earlier runs with `dezimalen` decimals.
class TStartlisteConnection : public TListConnection {
public:
    TStartlisteConnection(const TStartlisteList &list, const TStartlisteParameter &p, int dezimalen,
                          TZeitGenauigkeit genauigkeit);
};

// The start list as rows of the certificates: the columns of the result-list connection, the
// fields a start list has no value for empty (certificates printed before the race). The name is
// the certificate report's connection name.
class TStartlisteUrkundenConnection : public TListConnection {
public:
    TStartlisteUrkundenConnection(const QString &name, const TStartlisteList &list);
};

// The text of an earlier run's result: the elimination with its run, or the run time.
QString LaufErgebnisText(int ergcode, double netto, int lauf, int decimals, TZeitGenauigkeit genauigkeit);

// Column heads, run and list-header parameters of the start list, and the components the run
// switches (points columns in run 1, code columns in later runs).
void SetStartlisteReportParams(Rpt::ReportProject &project, const TBefehlsKontext &c, const TStartlisteParameter &p);

// Builds the start list of the context's competition with `p` (print mode on) and prints it.
// The start-list date is set to now when it has none. false when nothing was printed (no list
// header, nobody qualified for a later run, set-up cancelled); database and report errors are
// thrown.
bool PrintStartliste(const TBefehlsKontext &c, TStartlisteParameter p, Rpt::ReportProject &project = ravReport(),
                     const TQualifikationsLimit &limit = {});

// The start-list command of the menu: dialog, build, print; a run not yet complete leads to the
// eliminations and back to a fresh dialog. Errors are shown.
void RunStartlisteCommand(QWidget *parent = nullptr);
