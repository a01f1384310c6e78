#pragma once
// The printed combination ranking ("rptRanglisteKombination") and the command from its dialog
// through one engine run per discipline to the list.
#include "core/BefehlsKontext.h"
#include "results/output/ReportRun.h"
#include "results/ranking/Kombinationswertung.h"

class QWidget;

// Prints a combination of `disziplinen`. false when the output set-up was cancelled; report
// errors are thrown.
bool PrintKombinationswertung(const TBefehlsKontext &c, const TRanglisteErgebnis &r,
                              const TKombiDisziplinen &disziplinen, Rpt::ReportProject &project = ravReport());

// The menu's command. `lauf` runs the engine; `dialoge` answers the F-value prompt of a list by
// race points. Errors are shown.
void RunKombinationswertungCommand(const TRanglisteLauf &lauf, TRanglisteDialoge &dialoge, QWidget *parent = nullptr,
                                   Rpt::ReportProject &project = ravReport());
