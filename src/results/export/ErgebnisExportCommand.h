#pragma once
// The export commands of the menu over the program's parts: the result-list dialog's opening
// checks, the ranking run with the program's dialogs, the result text files and the eliminations.
#include "core/BefehlsKontext.h"
#include "core/Services.h"
#include "results/export/ErgebnisExport.h"

class TBewerb;

// The services of an export of the context's discipline (its competition and data module must
// outlive them).
TErgebnisExportDienste ProgramExportDienste(const TBefehlsKontext &c);

// The export `art` of the open competition and its current discipline.
void RunErgebnisExportCommand(TErgebnisExportArt art);
