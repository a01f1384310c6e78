#include "core/BefehlsKontext.h"

#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/Settings.h"

TBefehlsKontext CurrentBefehlsKontext() { return {Bewerb, DM1, CurrentDiscipline, &Settings, IsAustrian()}; }
