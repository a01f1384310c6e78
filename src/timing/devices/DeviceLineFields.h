#pragma once
// The fields of a device line, read straight from its bytes without copies: a device reads
// thousands of lines in a race, and its reading must keep pace with the port.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The time field "hh:mm:ss.fff": the plain form read here, anything else through ParseDeviceTime,
// so both give the same time and refuse the same fields (hours from 24, minutes or seconds from
// 60, a blank after a digit). False, with the reason, when the field holds no time of day.
bool ReadDeviceTime(QByteArrayView field, double &time, QString &why);

// Whether the line begins with the template's length of bytes matching it, by the rules of
// MatchTemplate (the line's bytes read as Latin-1).
bool MatchBytes(QStringView templ, QByteArrayView line);

// Digits between blanks; -1 when the bytes hold no number (a blank inside included).
int NumberOf(QByteArrayView digits);
