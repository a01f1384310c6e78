#pragma once
// The printed team ranking: the teams in their order, each heading with its rank, total and gap,
// its members below (those that do not count marked), and the command from the parameter dialog
// through the first pass and the selection to one list per "Weiter".
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "results/output/ReportRun.h"
#include "results/ranking/Mannschaftswertung.h"

class QWidget;

inline const QString MannschaftswertungReport = QStringLiteral("rptMannschaftswertung");
inline QString KeineKlassiertenText() { return LoadStr(Msg::KeineKlassierten); }

// Prints a second pass of the team ranking. false when the output set-up was cancelled; report
// errors are thrown.
bool PrintMannschaftswertung(const TBefehlsKontext &c, const TRanglisteErgebnis &r,
                             Rpt::ReportProject &project = ravReport());

// The menu's command. `lauf` runs the engine; `dialoge` answers the F-value prompt of a list by
// race points. Errors are shown.
void RunMannschaftswertungCommand(const TRanglisteLauf &lauf, TRanglisteDialoge &dialoge, QWidget *parent = nullptr,
                                  Rpt::ReportProject &project = ravReport());
