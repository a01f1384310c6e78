/*
 * Expands a printf-like format string against a list of QVariants. TryFormat walks the text once,
 * copies plain characters and, for each placeholder, parses its parts, picks an argument, checks
 * its type against the specifier and pads the converted piece. The helpers above it decide which
 * variants count as integers, floats or text, so a mismatch is reported and not silently
 * converted. Format wraps TryFormat and turns a false result into an EFormatError.
 */
#include "platform/Format.h"

#include <cmath>
#include <cstdio>

namespace {

// Bool counts as an integer here, so %d prints true as 1 and %s refuses it.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

bool isFloat(const QVariant &v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar
        || v.typeId() == QMetaType::Char16;
}

// A width of -1, meaning none was given, falls into the first return, and text longer than the
// width is never cut.
QString pad(const QString &s, int width, bool left)
{
    if (width <= s.size())
        return s;
    const QString fill(width - s.size(), QLatin1Char(' '));
    return left ? s + fill : fill + s;
}

// Thousands separators for %n.
QString groupThousands(const QString &num)
{
    // The sign is taken off first, since "-123" would otherwise be counted as four characters and
    // become "-,123".
    int dot = num.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? num : num.left(dot);
    const QString rest = dot < 0 ? QString() : num.mid(dot);
    bool neg = intPart.startsWith(QLatin1Char('-'));
    if (neg)
        intPart.remove(0, 1);
    // Inserting from the right keeps the remaining positions valid: "1234567.50" has the integer
    // part "1234567", gets commas at 4 and then at 1, and ends as "1,234,567.50".
    for (int i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, QLatin1Char(','));
    return (neg ? QStringLiteral("-") : QString()) + intPart + rest;
}

} // namespace

// On failure `out` keeps whatever was built before the bad placeholder, so it is meaningful only
// when true is returned. Arguments left over at the end are not an error.
bool TryFormat(const QString &fmt, const QVariantList &args, QString &out)
{
    out.clear();
    int argIndex = 0;
    const int n = fmt.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            return false;
        if (fmt.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // %[index:][-][width][.prec]type
        int start = i;
        int number = -1;
        while (i < n && fmt.at(i).isDigit())
            ++i;
        // Digits are an argument index only when a colon follows. In "%5d" they are the width, so
        // the scan goes back to `start` and reads them again below.
        if (i < n && fmt.at(i) == QLatin1Char(':') && i > start) {
            number = fmt.mid(start, i - start).toInt();
            ++i;
        } else {
            i = start;
        }
        bool left = false;
        if (i < n && fmt.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1;
        start = i;
        while (i < n && fmt.at(i).isDigit())
            ++i;
        if (i > start)
            width = fmt.mid(start, i - start).toInt();
        int prec = -1;
        if (i < n && fmt.at(i) == QLatin1Char('.')) {
            ++i;
            start = i;
            while (i < n && fmt.at(i).isDigit())
                ++i;
            // A dot without digits means precision 0, which differs from -1 for no precision at
            // all: "%.f" shows no decimals, "%f" shows two.
            prec = i > start ? fmt.mid(start, i - start).toInt() : 0;
        }
        if (i >= n)
            return false;
        const QChar type = fmt.at(i).toLower();
        // An index counts from 0 and also moves the running position: with the arguments a, b, c,
        // "%1:s %s" gives "b c".
        if (number >= 0)
            argIndex = number;
        if (argIndex >= args.size())
            return false;
        const QVariant &arg = args.at(argIndex++);
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isIntegral(arg))
                return false;
            const qlonglong v = arg.toLongLong();
            QString digits = QString::number(v < 0 ? -v : v);
            // Precision is a minimum digit count and leaves the sign out: "%.3d" turns -7 into
            // "-007".
            if (prec > digits.size())
                digits = QString(prec - digits.size(), QLatin1Char('0')) + digits;
            piece = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isIntegral(arg))
                return false;
            piece = QString::number(arg.toULongLong(), 16).toUpper();
            if (prec > piece.size())
                piece = QString(prec - piece.size(), QLatin1Char('0')) + piece;
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (!isFloat(arg) && !isIntegral(arg))
                return false;
            const double v = arg.toDouble();
            // Without a precision, g and e use 15 digits and the others two decimals. Only n and m
            // get thousands separators.
            if (type == QLatin1Char('g')) {
                piece = QString::number(v, 'g', prec < 0 ? 15 : prec);
            } else if (type == QLatin1Char('e')) {
                piece = QString::number(v, 'E', prec < 0 ? 15 : prec);
            } else {
                piece = QString::number(v, 'f', prec < 0 ? 2 : prec);
                if (type != QLatin1Char('f'))
                    piece = groupThousands(piece);
            }
            break;
        }
        case 's': {
            if (!isText(arg) && !arg.canConvert<QString>())
                return false;
            // A QVariant holding a number converts to QString as well, so numbers must be turned
            // away explicitly for %s to report them as a mismatch.
            if (isIntegral(arg) || isFloat(arg))
                return false;
            piece = arg.toString();
            // For text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc", and the
            // width is applied afterwards.
            if (prec >= 0)
                piece.truncate(prec);
            break;
        }
        default: return false;
        }
        out += pad(piece, width, left);
    }
    return true;
}

QString Format(const QString &fmt, const QVariantList &args)
{
    QString out;
    if (!TryFormat(fmt, args, out))
        throw EFormatError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt).toStdString());
    return out;
}
