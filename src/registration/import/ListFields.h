#pragma once
// Reading the values of one split line of an exchange file by position. A position outside the
// line means the column is missing; a missing or empty value leaves the variable as it was, so a
// file that lacks a column never clears what is known.
#include <QString>
#include <QStringList>

// The text at the position; empty when the position is missing.
QString ListValue(const QStringList &values, int position);

void GetListField(const QStringList &values, int position, QString &value);
// 0 when the value is not a whole number.
void GetListFieldInt(const QStringList &values, int position, int &value);
// "." and "," both read as the decimal separator; a value that is no number raises EConvertError.
void GetListFieldFloat(const QStringList &values, int position, double &value);
