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

// The limits a value from an exchange file must keep before it becomes data, the same as for
// the FIS list: each gives empty text when the value is fine, else why the line is refused.
// Points lie between 0 and KeinePunkte ("no points"); typed points keep the same limits.
bool PunkteImBereich(double punkte);
QString PunkteAusserhalb(double punkte);
// A birth year is 0 (none) or lies between 1900 and currentYear.
QString JahrgangAusserhalb(int jahrgang, int currentYear);
// A text longer than its column (a code or nation cut short would be another's).
QString TextZuLang(const QString &value, qsizetype width, const char *column);
// Longer texts (names, address) are cut to their column; gives the note when it cut.
QString TextGekuerzt(QString &value, qsizetype width, const char *column);

// The refused lines and cut values of one import by line number: all counted, the first few kept
// for the closing message.
struct TZeilenMeldungen {
    static constexpr int kKept = 5;
    int anzahl = 0;
    QStringList erste; // "Zeile n: why"

    void Add(int zeile, const QString &why);
    // The lines kept, each after a line break, and "... und n weitere"; empty when none.
    QString Text() const;
};
