#pragma once
// The program's shared state: plain variables that the whole program reads directly.
// The settings among them are one value, read from and written to Torvana.ini by core/Settings.h.
#include "core/Settings.h"

#include <QImage>
#include <QString>

#include <array>
#include <atomic>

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
extern bool FWertAbbruch;        // the F-value dialog was last left with Cancel
extern bool ModalDialogActive;   // a modal dialog owns the status line
extern int ReihenfolgeModus;     // order dialog: 0 classes, 1 groups, 2 teams, 3 team groups

// The switches of one ranking or start-list run are no globals: TRanglisteOptions, core/RunOptions.h.

// Choices remembered between list dialogs
extern int ListenDurchgang;
extern int JahrgangslisteDurchgang;
extern QString TeillisteAuswahl;
extern QString TeillisteWert;

// Penalty dialog, certificates, time capture
extern bool ZuschlagDurchlauf;
extern bool UrkundenExport;
extern bool ManualTimeOfDayMode;
// The scoreboard thread reads these two while the main thread sets them: the only state another
// thread shares with the main thread, hence atomic.
extern std::atomic<bool> TimeCaptureOpen;
extern std::atomic<bool> OnlineTimingActive;

// Registry of timing-device drivers, filled and owned by the timing subsystem; freed at shutdown.
extern TDeviceTypeList *DeviceTypes;

// The association logo of report pages; null until start-up loads it.
extern QImage LogoImage;
