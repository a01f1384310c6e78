#include "core/GlobalVars.h"

bool DebugMode = false;
int LanguageId = 1031;
QString ProgramDir;
QString IniFileName;
QString DataDir;

TBewerb *Bewerb = nullptr;
int CurrentDiscipline = 0;
