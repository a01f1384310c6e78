#pragma once
// What the line functions of the Microgate and TAG Heuer devices share: the small context a line
// is read in, what a line gives, and the reading of a clock time sent as bare digits.
#include "timing/devices/ComProt.h"

#include <QString>
#include <QStringView>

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

// A time sent as hhmmss and its decimals without separators ("101523", "4567"), the decimals cut
// to `keepDecimals`. False when the digits are no clock time: any other character, hours from 24,
// minutes or seconds from 60.
bool ReadClockDigits(QStringView hhmmss, QStringView decimals, int keepDecimals, double &time);

// Positions `from` (0-based), `count` long, trimmed, as an integer; `fallback` when no number.
int FieldNumber(const QString &text, qsizetype from, qsizetype count, int fallback);

TZeilenErgebnis LineIgnored(const QString &why);
