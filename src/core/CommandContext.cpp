/*
 * Snapshots the global competition, data module, discipline and settings per call.
 */
#include "core/CommandContext.h"

#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"

TCommandContext CurrentCommandContext() { return {Bewerb, DM1, CurrentDiscipline, &Settings}; }
