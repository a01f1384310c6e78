#pragma once
// The settings file Torvana.ini, the program's version record and paths in the program directory.
// The settings themselves are the globals of core/GlobalVars.h; the variables are the master copy
// and the file is rewritten whole from them.
#include "platform/IniFile.h"   // EIniFileError

#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QWidget;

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

// Reads IniFileName into the settings globals; a missing file or key leaves the defaults.
void ReadSettings();

// Writes every settings global to IniFileName; other sections and keys of the file stay.
// Throws EIniFileError (platform/IniFile.h) when the file cannot be written.
void WriteSettings();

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
