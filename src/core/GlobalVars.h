#pragma once
// The program's shared state: plain variables that the whole program reads directly.
// The settings among them are read from and written to Torvana.ini by core/Settings.h.
#include <QImage>
#include <QString>

#include <array>
#include <atomic>

class TBewerb;
class TDeviceTypeList;

// Start-up and paths
extern bool DebugMode;          // "/DEBUG" given
extern int LanguageId;          // user-interface language id, 1031 by default
extern QString ProgramDir;      // folder of the program file
extern QString IniFileName;     // full path of Torvana.ini

// The open competition
extern TBewerb *Bewerb;         // the open competition or nullptr; owned by the main window's commands
extern int CurrentDiscipline;   // 0..5

// Settings (section / key of Torvana.ini)
extern QString DataDir;                         // DATA/DATADIR, default the folder DATA in ProgramDir
extern QString TimeDevice;                      // TIME/DEVICE: key into DeviceTypes
extern QString TimeInterface;                   // TIME/INTERFACE: serial port of the timing device
extern bool TimeGaz;                            // TIME/GAZ: GAZ4 board on the timing line
extern int TimeDecimals;                        // TIME/PRECISION: written, never read; 4 for the whole run
extern double TimeMaxTime;                      // TIME/MAXTIME: day fraction, 0 = no maximum
extern int CertificateCount;                    // CERTIFICATE/COUNT
extern double CertificateXOffset;               // CERTIFICATE/XOFFSET, cm
extern double CertificateYOffset;               // CERTIFICATE/YOFFSET, cm
extern int PrintYEndPadding;                    // PRINT/YENDPADDING, mm
extern int DisplayHighlighting;                 // DISPLAY/HIGHLIGHTING, s
extern bool DisplayAlternativeList;             // DISPLAY/ALTERNATIVELIST
extern bool DisplayHideLocalList;               // DISPLAY/HIDELOCALLIST
extern QString HttpProxy;                       // HTTP/PROXY
extern int HttpPort;                            // HTTP/PORT
extern std::array<int, 6> FWertFIS;             // FVAL/F0..F5, by discipline index
extern std::array<int, 6> FWertRKB;             // FVAL/D0..D5
extern std::array<int, 6> MaxPunkteFIS;         // MAXPTS/F0..F5
extern std::array<int, 6> MaxPunkteRKB;         // MAXPTS/D0..D5
extern std::array<QString, 6> DisziplinDefaultNamen;   // DISCIPLINES/D0..D5
extern QString ZielanzInterface;                // ZIELANZ/INTERFACE: serial port of the scoreboard
extern bool ZielanzActive;                      // ZIELANZ/ACTIVE
extern bool ZielanzStaticDisplay;               // ZIELANZ/STATICDISPLAY
extern int ZielanzStaticDelay;                  // ZIELANZ/STATICDELAY, s
extern QString ZielanzStaticText;               // ZIELANZ/STATICTEXT, lines separated by CR LF
extern int ZielanzStaticScrollDelayMs;          // ZIELANZ/STATICSCROLLDELAYMS
extern bool ZielanzRunDisplay;                  // ZIELANZ/RUNDISPLAY
extern bool ZielanzFinishDisplay;               // ZIELANZ/FINISHDISPLAY
extern int ZielanzFinishDelay;                  // ZIELANZ/FINISHDELAY, s
extern int ZielanzRunTimeDelay;                 // ZIELANZ/RUNTIMEDELAY, s
extern bool ZielanzAlternateFinishDisplay;      // ZIELANZ/ALTERNATEFINISHDISPLAY
extern bool ZielanzSpeedDisplay;                // ZIELANZ/SPEEDDISPLAY
extern int ZielanzDistance;                     // ZIELANZ/DISTANCE, m

// Puts every setting above back to the value it has before any file is read (DataDir becomes
// the folder DATA of ProgramDir).
void ResetSettingsToDefaults();

// Run-time flags, not saved
extern unsigned char FWertModus;    // F-value dialog edits 0 the FIS, 1 the association values
extern bool FWertAbbruch;           // the F-value dialog was last left with Cancel
extern bool ModalDialogActive;      // a modal dialog owns the status line
extern int ReihenfolgeModus;        // order dialog: 0 classes, 1 groups, 2 teams, 3 team groups

// Ranking runs: set by a command around one run, cleared after it
extern bool OhneRennpunkte;
extern bool ModusKlassenliste;
extern bool ModusTeilliste;
extern bool ModusJahrgangsliste;
extern bool ModusMannschaftswertung;
extern bool ModusKombination;
extern bool ModusUebersicht;

// Choices remembered between list dialogs
extern int ListenDurchgang;
extern int JahrgangslisteDurchgang;
extern QString TeillisteAuswahl;
extern QString TeillisteWert;

// Start lists, certificates, time capture
extern bool StartlisteNachStartnr;
extern bool StartlistePrintMode;
extern bool ZwischenzeitReport;
extern bool ZuschlagDurchlauf;
extern bool UrkundenExport;
extern bool ManualTimeOfDayMode;
// The scoreboard thread reads these two while the main thread sets them.
extern std::atomic<bool> TimeCaptureOpen;
extern std::atomic<bool> OnlineTimingActive;

extern QString CurrentReportName;   // report being produced; its first page is name + ".Page1"

// Registry of timing-device drivers, filled and owned by the timing subsystem; freed at shutdown.
extern TDeviceTypeList *DeviceTypes;

// The association logo of report pages; null until start-up loads it.
extern QImage LogoImage;
