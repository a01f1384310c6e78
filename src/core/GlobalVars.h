#pragma once
// The program's shared state: plain variables that the whole program reads directly.
// The settings among them are one value, read from and written to Torvana.ini by core/Settings.h.
#include "core/Settings.h"

#include <QImage>
#include <QString>

#include <array>

class TBewerb;
class TDeviceTypeList;

// Start-up and paths
extern bool DebugMode;      // "/DEBUG" given
extern int LanguageId;      // user-interface language id, 1031 by default
extern QString ProgramDir;  // folder of the program file
extern QString IniFileName; // full path of Torvana.ini

// The open competition
extern TBewerb *Bewerb;       // the open competition or nullptr; owned by the main window's commands
extern int CurrentDiscipline; // 0..5

// The settings of Torvana.ini (core/Settings.h). Main thread only: a thread takes a copy when
// it starts.
extern TSettings Settings;

// Run-time flags, not saved
extern bool ModalDialogActive; // a modal dialog owns the status line

// The switches of one ranking or start-list run are no globals: TRanglisteOptions, core/RunOptions.h.

// Choices remembered between list dialogs
extern int ListenDurchgang;
extern QString TeillisteAuswahl;
extern QString TeillisteWert;

// Time capture
extern bool ManualTimeOfDayMode;

// Registry of timing-device drivers, filled and owned by the timing subsystem; freed at shutdown.
extern TDeviceTypeList *DeviceTypes;

// The association logo of report pages; null until start-up loads it.
extern QImage LogoImage;
