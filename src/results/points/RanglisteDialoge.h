#pragma once
// The program's answers to what a ranking run asks: the F-value and maximum-points dialog and the
// penalty dialog, shown over the active window.
#include "results/ranking/Rangliste.h"

// The dialogs work on the open competition (Bewerb, its current discipline and DM1's competition
// connection) and on the global Settings; the object itself holds nothing, so one serves every
// run. Callers: `BuildRangliste(context, p, ProgramRanglisteDialoge())`.
TRanglisteDialoge &ProgramRanglisteDialoge();
