#pragma once
// The export commands of the menu over the program's parts: the result-list dialog's opening
// checks, the ranking run with the program's dialogs, the result text files and the eliminations.
#include "core/Services.h"
#include "results/export/ErgebnisExport.h"

class TBewerb;

// The services of an export of discipline `disziplin` of `b` (which must outlive them).
TErgebnisExportDienste ProgramExportDienste(TBewerb &b, int disziplin);

// ErgebnisRKB, ErgebnisFIS and ErgebnisMasters.
bool IsErgebnisExportCommand(TReportCommand command);
// The command on the open competition and its current discipline.
void RunErgebnisExportCommand(TReportCommand command);
