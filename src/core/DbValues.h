#pragma once
// Reading and writing database values, SQL literals and the number formats of lists.
//
// The convention of every file: NULL reads as empty text, 0 or 0.0, and empty text, the integer
// 0 and the double 0.0 are written as NULL. So `WHERE col = 0` misses such rows; queries test
// `col IS NULL` or use COALESCE.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

// A value that cannot be converted to the type asked for.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// --- null-safe reads (throw EConvertError for a value of the wrong kind) ---------------------
QString VarToStrNull(const QVariant &v);
int VarToIntNull(const QVariant &v);      // doubles round half to even, like the old variants
double VarToFloatNull(const QVariant &v); // text with ',' or '.' as decimal separator
double VarToCurrNull(const QVariant &v);  // rounded to the four decimals of a currency value
bool VarToBoolNull(const QVariant &v);    // NULL false; any non-zero number true (old files hold -1)
int VarToErgCode(const QVariant &v);      // a TErgCode; NULL, no result yet, is ErgKeinErgebnis

// --- null-safe writes -----------------------------------------------------------------------
QVariant StrToVarNull(const QString &s);
QVariant IntToVarNull(int i);
QVariant FloatToVarNull(double d);

// --- SQL text -------------------------------------------------------------------------------
// Values belong in bound parameters; these remain for the few places that need a literal.
// The inside of a single-quoted SQLite literal: every ' doubled.
QString SqlQuote(const QString &s);

// KeinePunkte as SQL and messages write it, and the SQL condition that `column` holds no
// points, the same test as IstKeinePunkte.
QString KeinePunkteText();
QString IstKeinePunkteSql(const QString &column);
// The same, with each ' as a concatenated char(39): "O' || char(39) || 'Brien".
QString SqlQuoteChr(const QString &s);
QString StripQuotes(const QString &s);

// A condition with its bound values, to be joined into a WHERE clause.
struct TSqlCondition {
    QString sql; // empty: no condition
    QVariantList binds;
    bool isEmpty() const { return sql.isEmpty(); }
    // Joins with AND; an empty side is left out.
    TSqlCondition &And(const TSqlCondition &other);
};
// Rows whose column begins with the typed text, case- and accent-insensitive: "Mül" finds
// "MÜLLER". The text is bound, so no character of it is a wildcard. Empty text: no condition.
TSqlCondition LikeFilter(const QString &column, const QString &text);

// --- numbers --------------------------------------------------------------------------------
// "%5d" with every blank doubled, for right-aligned numbers in proportional fonts; 0 is empty.
QString FormatZahl(int n);
// Halves away from zero after adding 0.000001 to the magnitude: RoundTo(2, 1.005) == 1.01.
double RoundTo(int decimals, double x);
// x with RoundTo and a German decimal comma: FormatDecimal(1.005, 2) == "1,01".
QString FormatDecimal(double x, int decimals, QChar separator = QLatin1Char(','));
// Reads "1,5", "1.5", " -2 "; independent of the machine's locale. false when it is no number.
bool ParseDecimal(const QString &text, double &out);
