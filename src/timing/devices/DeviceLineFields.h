#pragma once
// What the line functions of the Microgate and TAG Heuer devices share: the small context a line
// is read in, what a line gives, and the reading of its fields. Lines are read as the bytes they
// are, without a text copy: a race's lines must be read far faster than they come.
#include "timing/devices/ComProt.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct TZeilenKontext {
    bool szeMode = false;
    int timeDecimals = 4; // decimals beyond these are dropped where the device's reading says so
};

// What one line gives.
struct TZeilenErgebnis {
    std::vector<TTimeQueueItem> items; // queued together, in this order
    QString ignored;                   // why a line that looked like data gave nothing; empty otherwise
};

// A line against a template of its length, byte for byte: '#' digit or blank, '\xA7' digit, ':'
// colon or blank, '?' any byte, any other byte itself.
bool MatchLine(QByteArrayView templ, QByteArrayView line);

// A time sent as hhmmss and its decimals without separators ("101523", "4567"), the decimals cut
// to `keepDecimals`. False when the digits are no clock time: any other character, hours from 24,
// minutes or seconds from 60.
bool ReadClockDigits(QByteArrayView hhmmss, QByteArrayView decimals, int keepDecimals, double &time);

// A time printed "hh:mm:ss.ffff" (any number of decimals; the ninth character is the point).
// Blank hours or minutes count as 0. False for a text under nine characters, a blank after a digit
// of a field, seconds that are no number, hours from 24, minutes or seconds from 60.
bool ReadDeviceClock(QByteArrayView text, double &time);

// The field, blanks around it dropped, as a non-negative integer; `fallback` when it holds
// anything else (a blank inside, no digit at all).
int FieldNumber(QByteArrayView field, int fallback);

TZeilenErgebnis LineIgnored(const QString &why);
