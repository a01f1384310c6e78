#pragma once
// The program's shared state: plain variables that the whole program reads directly.
#include <QString>

class TBewerb;

extern bool DebugMode;          // "/DEBUG" given
extern int LanguageId;          // user-interface language id, 1031 by default
extern QString ProgramDir;      // folder of the program file
extern QString IniFileName;     // full path of Torvana.ini
extern QString DataDir;         // data directory (setting DATA/DATADIR)

extern TBewerb *Bewerb;         // the open competition or nullptr; owned by the main window's commands
extern int CurrentDiscipline;   // 0..5
