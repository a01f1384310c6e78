/*
 * Converts between the QVariants of a query and plain C++ values, builds pieces of SQL text, and
 * rounds, prints and parses decimal numbers. The numeric readers settle NULL first, then branch on
 * the stored metatype; what fits no branch ends in ConvertFailed, which throws. VarToCurrNull and
 * VarToBoolNull rest on VarToFloatNull, and that on ParseDecimal for text, so a rule changed there
 * reaches all three. FormatDecimal takes its rounding from RoundTo in the same way.
 */
#include "core/DbValues.h"
#include "core/Disziplinen.h"
#include "core/ErgCode.h"
#include "core/ResourceStrings.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <iterator>
#include <limits>

EConvertError::EConvertError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }

namespace {

[[noreturn]] void ConvertFailed(const QVariant &v, Msg what)
{
    throw EConvertError(LoadStrFmt(Msg::KeinGueltigerWert, {v.toString(), LoadStr(what)}));
}

bool IsIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool IsFloatType(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

} // namespace

QString VarToStrNull(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return v.toString();
}

int VarToIntNull(const QVariant &v)
{
    if (v.isNull())
        return 0;
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (IsIntegerType(id)) {
        bool ok = false;
        // Goes through 64 bits so that the range can be tested before narrowing: 3000000000 throws
        // here instead of wrapping to a negative int.
        const qlonglong n = v.toLongLong(&ok);
        if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        ConvertFailed(v, Msg::Integerwert);
    }
    if (IsFloatType(id)) {
        // 2.5 gives 2 and 3.5 gives 4 in the default rounding mode. The range test follows the
        // rounding, so 2147483647.4 still fits; NaN and infinity must not reach the cast, which is
        // undefined for them.
        const double r = std::nearbyint(v.toDouble());
        if (std::isfinite(r) && r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())
            return int(r);
        ConvertFailed(v, Msg::Integerwert);
    }
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        bool ok = false;
        // Takes whole numbers only: " 12 " gives 12, while "1,5" and an empty text that is not
        // NULL fall through to the exception.
        const int n = v.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    ConvertFailed(v, Msg::Integerwert);
}

// NULL has to be caught before VarToIntNull, which would make it 0.
int VarToErgCode(const QVariant &v) { return v.isNull() ? int(ErgKeinErgebnis) : VarToIntNull(v); }

double VarToFloatNull(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (IsIntegerType(id) || IsFloatType(id))
        return v.toDouble();
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        double d = 0;
        if (ParseDecimal(v.toString(), d))
            return d;
    }
    ConvertFailed(v, Msg::Gleitkommawert);
}

double VarToCurrNull(const QVariant &v)
{
    const double d = VarToFloatNull(v);
    // 2.34567 becomes 23456.7, then 23457, then 2.3457.
    const double r = std::round(d * 10000.0) / 10000.0;
    // A tiny negative amount such as -0.00001 rounds to -0.0, which compares equal to 0 and is
    // returned as plain 0.0.
    return r == 0 ? 0.0 : r;
}

bool VarToBoolNull(const QVariant &v)
{
    if (v.isNull())
        return false;
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool();
    // Only a QString may spell the words or be empty. Other text goes on as a number: "-1" is
    // true, "0,0" false, "abc" throws.
    if (id == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.isEmpty())
            return false;
    }
    return VarToFloatNull(v) != 0.0;
}

QVariant StrToVarNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

QVariant IntToVarNull(int i) { return i == 0 ? QVariant() : QVariant(i); }

QVariant FloatToVarNull(double d) { return d == 0.0 ? QVariant() : QVariant(d); }

QString SqlQuote(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return r;
}

// A lone ' set between the outer quotes reads '' || char(39) || '', which is again that one
// character.
QString SqlQuoteChr(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("' || char(39) || '"));
    return r;
}

// Removes both kinds of quote wherever they stand, not just at the ends: O'Brien becomes OBrien.
QString StripQuotes(const QString &s)
{
    QString r = s;
    r.remove(QLatin1Char('"'));
    r.remove(QLatin1Char('\''));
    return r;
}

TSqlCondition &TSqlCondition::And(const TSqlCondition &other)
{
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    // No brackets are added, so a condition with an OR at its top level must bring its own. The
    // binds are appended in the order of the text, which keeps each ? with its value.
    sql += QStringLiteral(" AND ") + other.sql;
    binds += other.binds;
    return *this;
}

TSqlCondition LikeFilter(const QString &column, const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    QString col = column;
    // Plain and dotted names such as t.ort stay bare; another name is quoted as a single
    // identifier, so a dot in it no longer separates table and column.
    if (!identifier.match(col).hasMatch())
        col = QLatin1Char('"') + QString(column).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return {QStringLiteral("(GERMAN_PREFIX(") + col + QStringLiteral(", ?) = 1)"), {text}};
}

QString FormatZahl(int n)
{
    if (n == 0)
        return QString();
    // 42 gives three blanks from the format and six in the result; a number of five or more
    // characters gets none.
    return QString::asprintf("%5d", n).replace(QLatin1Char(' '), QLatin1String("  "));
}

double RoundTo(int decimals, double x)
{
    if (!std::isfinite(x))
        return x;
    const double f = std::pow(10.0, decimals);
    // For 1.005 and two decimals the product lies just below 100.5; the small addition lifts it
    // over, giving 101 and 1.01. Working on the magnitude makes -1.005 come out as -1.01.
    const double r = std::round(std::fabs(x) * f + 0.000001) / f;
    if (r == 0)
        return 0.0;
    return x < 0 ? -r : r;
}

QString FormatDecimal(double x, int decimals, QChar separator)
{
    const int d = decimals < 0 ? 0 : decimals;
    const double r = RoundTo(d, x);
    // Lists print a figure on every line: the digits of a rounded value below 10^15 units of its
    // last place are that whole number's, written here without the general conversion.
    constexpr int kStellen = 9;
    // The limit on d also keeps the index inside kZehner.
    if (d <= kStellen && std::isfinite(r)) {
        static constexpr std::array<double, kStellen + 1> kZehner{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        const double einheiten = std::round(std::fabs(r) * kZehner[size_t(d)]);
        if (einheiten < 1e15) {
            // Filled from the end backwards. Below 1e15 there are at most 15 digits, plus
            // separator and sign, so 32 places suffice.
            char16_t z[32];
            char16_t *p = std::end(z);
            auto n = static_cast<unsigned long long>(einheiten);
            // Runs d times even when n is already 0, which yields the leading zeros: 0.05 with two
            // decimals is 5 units and prints as "0,05".
            for (int i = 0; i < d; ++i, n /= 10)
                *--p = char16_t(u'0' + n % 10);
            if (d > 0)
                *--p = separator.unicode();
            do {
                *--p = char16_t(u'0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (r < 0)
                *--p = u'-';
            return QString(reinterpret_cast<const QChar *>(p), qsizetype(std::end(z) - p));
        }
    }
    QString s = QString::number(r, 'f', d);
    if (separator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), separator);
    return s;
}

bool ParseDecimal(const QString &text, double &out)
{
    QString s = text.trimmed();
    // With two separators the text is refused, so "1.234,5" is no number; "1.234" is read as a
    // little over one.
    if (s.isEmpty() || s.count(QLatin1Char(',')) + s.count(QLatin1Char('.')) > 1)
        return false;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

QString KeinePunkteText() { return QString::number(KeinePunkte, 'f', 2); }

QString IstKeinePunkteSql(const QString &column)
{
    // The threshold lies below KeinePunkte by the tolerance. The column goes in as it stands, so
    // the caller passes a valid SQL name.
    return column + QStringLiteral(" >= ") + QString::number(KeinePunkte - KeinePunkteToleranz, 'f', 6);
}
