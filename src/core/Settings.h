#pragma once
// The settings file Torvana.ini, the program's version record and paths in the program directory.
//
// The settings are one value, TSettings, and one table of its keys (section, key, default, form
// in the file) drives the defaults, the reading and the writing. The program's copy is the global
// `Settings` (core/GlobalVars.h), which only the main thread reads and writes; a write puts the
// keys it changed into the file as the file is then, no other. A thread that needs settings (a
// device driver, the scoreboard) gets its own copy when it starts and never reads the global;
// flags that the main thread changes while such a thread runs are std::atomic globals of their
// own, not settings.
#include "core/Disziplinen.h"
#include "platform/IniFile.h" // EIniFileError

#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <variant>

class QWidget;

// One member per key of Torvana.ini (section / key), named as the program names the setting.
// Made by its constructor it is blank; DefaultSettings() gives the defaults of the key table.
struct TSettings {
    QString DataDir;                                // DATA/DATADIR, default the folder DATA in ProgramDir
    QString TimeDevice;                             // TIME/DEVICE: key into DeviceTypes
    QString TimeInterface;                          // TIME/INTERFACE: serial port of the timing device
    bool TimeGaz = false;                           // TIME/GAZ: GAZ4 board on the timing line
    int TimeDecimals = 4;                           // TIME/PRECISION: written, never read; 4 for the whole run
    double TimeMaxTime = 0;                         // TIME/MAXTIME: day fraction, 0 = no maximum
    double TimeSilence = 0;                         // TIME/SILENCE: day fraction, 0 = no warning
    int PrintYEndPadding = 0;                       // PRINT/YENDPADDING, mm
    int DisplayHighlighting = 0;                    // DISPLAY/HIGHLIGHTING, s
    bool DisplayAlternativeList = false;            // DISPLAY/ALTERNATIVELIST
    bool DisplayHideLocalList = false;              // DISPLAY/HIDELOCALLIST
    int CertificateCount = 0;                       // CERTIFICATE/COUNT
    double CertificateXOffset = 0;                  // CERTIFICATE/XOFFSET, cm
    double CertificateYOffset = 0;                  // CERTIFICATE/YOFFSET, cm
    QString HttpProxy;                              // HTTP/PROXY
    int HttpPort = 0;                               // HTTP/PORT
    QString NennVerein;                             // NENNLISTE/VEREIN: sending club of entry lists
    QString NennSerialNr;                           // NENNLISTE/SERIALNR: its number, digits
    QString ListenkopfAuswertung;                   // LISTHEADER/EVALUATION: preset of "Auswertung"
    std::array<int, DisziplinCount> FWertFIS{};     // FVAL/F0..F5, by discipline index
    std::array<int, DisziplinCount> FWertRKB{};     // FVAL/D0..D5
    std::array<int, DisziplinCount> MaxPunkteFIS{}; // MAXPTS/F0..F5
    std::array<int, DisziplinCount> MaxPunkteRKB{}; // MAXPTS/D0..D5
    std::array<QString, DisziplinCount> DisziplinDefaultNamen; // DISCIPLINES/D0..D5
    bool ZielanzActive = false;                                // ZIELANZ/ACTIVE
    QString ZielanzInterface;                                  // ZIELANZ/INTERFACE: serial port of the scoreboard
    bool ZielanzStaticDisplay = false;                         // ZIELANZ/STATICDISPLAY
    int ZielanzStaticDelay = 0;                                // ZIELANZ/STATICDELAY, s
    QString ZielanzStaticText;                                 // ZIELANZ/STATICTEXT, lines separated by CR LF
    int ZielanzStaticScrollDelayMs = 0;                        // ZIELANZ/STATICSCROLLDELAYMS
    bool ZielanzRunDisplay = false;                            // ZIELANZ/RUNDISPLAY
    bool ZielanzFinishDisplay = false;                         // ZIELANZ/FINISHDISPLAY
    int ZielanzFinishDelay = 0;                                // ZIELANZ/FINISHDELAY, s
    int ZielanzRunTimeDelay = 0;                               // ZIELANZ/RUNTIMEDELAY, s
    bool ZielanzAlternateFinishDisplay = false;                // ZIELANZ/ALTERNATEFINISHDISPLAY
    bool ZielanzSpeedDisplay = false;                          // ZIELANZ/SPEEDDISPLAY
    int ZielanzDistance = 0;                                   // ZIELANZ/DISTANCE, m

    // Each key's file form as this program last read or wrote it in the file `datei`; a write
    // there puts only the keys whose value differs from it. No setting: never compared. Unset in
    // DefaultSettings(), whose write puts every key, as does a write into another file.
    struct TDateiStand {
        std::shared_ptr<const QHash<QString, QString>> texte;
        QString datei;
        QString arbeitsOrdner; // set by UseDataDir: the run's data folder, kept by a re-read
        bool operator==(const TDateiStand &) const { return true; }
    } dateiStand;

    bool operator==(const TSettings &) const = default;
};

// How a key's value stands in the file.
enum class TSettingForm {
    Text,       // as it is
    Integer,    // decimal (hex after "0x" is read too)
    Bool,       // "1" / "0"; any other number reads as true
    Float,      // decimal comma ("0,35"); a point is read too
    Time,       // "hh:mm:ss", a day fraction in memory
    LastDigits, // an integer of which only the last four digits count when read
    StaticText, // EncodeStaticText / DecodeStaticText
};

// A value of a setting in memory.
using TSettingValue = std::variant<QString, int, bool, double>;
// Where a setting lives in a TSettings.
using TSettingField = std::variant<QString *, int *, bool *, double *>;

struct TSettingKey {
    QString section;
    QString key;
    TSettingForm form;
    TSettingValue defaultValue; // DATA/DATADIR: empty, the folder DATA in ProgramDir stands in
    std::function<TSettingField(TSettings &)> field;
    bool read = true; // false: written for other programs, never read back
};

// Every key in the order the file is written; sections in the order they first appear.
const QList<TSettingKey> &SettingKeys();

// The settings before any file is read. DataDir needs ProgramDir, which start-up sets first.
TSettings DefaultSettings();

// The settings a file holds; a missing or unreadable key gives its default.
TSettings ReadSettings(const IniFile &ini);
// Writes the keys that `settings` changed since it was read or written into `ini` (not yet to
// disk); every other key, section and line stays as the file has it: a setting is written only
// when the office changed it. The rules that tie keys together are applied to `settings` first
// (NormaliseSettings). With `section`, only keys of that section: a command writes the keys it
// owns and no other change it may carry.
void WriteSettings(TSettings &settings, IniFile &ini, const QString &section = QString());

// The data folder this run works in, `dir`, without changing the setting: DATA/DATADIR keeps the
// text the file has (empty, relative, a stick not plugged in today).
void UseDataDir(TSettings &settings, const QString &dir);

// The rules between keys, applied after reading and before writing: the knock-out slalom takes
// the slalom's F-values and maximum points; the scoreboard is off without a port.
void NormaliseSettings(TSettings &settings);

// The value of one key, in its file form (what WriteSettings writes for it).
QString SettingText(const TSettingKey &key, TSettings &settings);

struct TVersionInfo {
    QString ProductName;
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;
};

// The program's version, filled from the build's version numbers.
extern TVersionInfo VersionInfo;

void ReadVersionInfo(TVersionInfo &info);

// Splits a file version "major.minor.release.build" into `info`, left to right; the fourth part
// runs to the end of the text. Stops quietly at the first part that is not a number, keeping
// what was taken so far.
void ParseFileVersion(const QString &text, TVersionInfo &info);

// A path in the program directory. "\" in `name` counts as a separator. A name that would lead
// out of the program directory (absolute, or climbing above it with "..") gives an empty text.
QString ProgramFile(const QString &name);

// DATA/DATADIR as the program uses it: trimmed, "\" read as a separator, a relative folder taken
// in the program directory, no trailing separator; empty gives the folder DATA there. A path with
// a drive letter ("C:\Rennen\Daten\", from a file carried over from Windows) stays as it is
// elsewhere, for the start to refuse (IsDriveLetterPath).
QString ResolveDataDir(const QString &text);
// A drive-letter path on a system that has no drives.
bool IsDriveLetterPath(const QString &path);

// The global Settings from IniFileName; a missing file or key gives the defaults. The data folder
// the run works in (UseDataDir) stays.
void ReadSettings();

// Writes the global Settings to IniFileName; other sections and keys of the file stay.
// Throws EIniFileError (platform/IniFile.h) when the file cannot be written.
void WriteSettings();

// Puts the global Settings back to DefaultSettings().
void ResetSettingsToDefaults();

// Bounds of a window in section FormPos of `fileName`, under the window's object name followed
// by "Top", "Left", "Width2" and "Height2". SaveFormPos throws EIniFileError like WriteSettings.
// LoadFormPos fits the stored bounds to the screen (FitFormRect): the file may hold anything.
void SaveFormPos(QWidget *form, const QString &fileName);
void LoadFormPos(QWidget *form, const QString &fileName);

// Bounds for a window inside `available`: the size cut to the available area and at least
// `minimum` (or the whole area when smaller), then moved until the window lies inside it. An
// empty `available` (no screen) only cuts the size to 1..16384.
QRect FitFormRect(qint64 left, qint64 top, qint64 width, qint64 height, const QRect &available,
                  const QSize &minimum = QSize(320, 240));

// Stored form of the scoreboard's information text: one "." in front (it keeps leading blanks
// and quotes), every line break as the marker "§CrLf§". Decoding drops the first character,
// whatever it is.
QString EncodeStaticText(const QString &text);
QString DecodeStaticText(const QString &stored);
