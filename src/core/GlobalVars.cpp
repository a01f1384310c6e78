#include "core/GlobalVars.h"

#include "core/Settings.h"

bool DebugMode = false;
int LanguageId = 1031;
QString ProgramDir;
QString IniFileName;

TBewerb *Bewerb = nullptr;
int CurrentDiscipline = 0;

// The defaults from the start; DataDir depends on ProgramDir, which start-up sets, and stays
// empty until then.
TSettings Settings = [] {
    TSettings s = DefaultSettings();
    s.DataDir.clear();
    return s;
}();

bool ModalDialogActive = false;

int ListenDurchgang = 0;
QString TeillisteAuswahl;
QString TeillisteWert;

bool ManualTimeOfDayMode = false;

TDeviceTypeList *DeviceTypes = nullptr;

QImage LogoImage;
