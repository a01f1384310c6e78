/*
 * Turns a report field expression into text in two steps: the string is parsed once into a flat
 * list of terms, and that list is then evaluated against a resolver that supplies parameters,
 * columns and engine values. Bracketed parts survive the flattening as a part number on each term,
 * which lets evaluation drop a part whose fields are all blank. The number and value formatting
 * below writes a decimal comma and groups thousands with a dot, whatever the system locale.
 */
#include "platform/report/ReportExpression.h"

#include "platform/report/ReportConnection.h"
#include "platform/report/ReportModel.h"

#include <cmath>

namespace Rpt {

// Scans left to right in two states: wantTerm is true where a term or "[" may stand, and false
// where only "&", "+" or a closing "]" may follow. Blank input yields an empty list; malformed
// input throws EReportError.
QVector<ExprTerm> ParseExpression(const QString &expr)
{
    QVector<ExprTerm> terms;
    const int n = int(expr.size());
    int i = 0;
    bool wantTerm = true;
    // parts counts the brackets opened so far and part is the number of the open one, 0 outside.
    // Fresh numbers keep neighbours apart: in "[a] & [b]" a gets 1 and b gets 2.
    int parts = 0, part = 0;
    auto bad = [&](const QString &why) {
        return EReportError(QStringLiteral("Ungültiger Feldausdruck \"%1\": %2").arg(expr, why));
    };
    while (i < n) {
        const QChar c = expr[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (wantTerm && c == QLatin1Char('[')) {
            if (part)
                throw bad(QStringLiteral("Teil in einem Teil an Stelle %1").arg(i + 1));
            part = ++parts;
            ++i;
            continue;
        }
        // Must come before the operator check, which would reject the bracket. wantTerm stays
        // false, so another "&" is needed before the next term or part.
        if (!wantTerm && c == QLatin1Char(']') && part) {
            part = 0;
            ++i;
            continue;
        }
        if (!wantTerm) {
            // Both signs only join text; "+" does no arithmetic.
            if (c == QLatin1Char('&') || c == QLatin1Char('+')) {
                wantTerm = true;
                ++i;
                continue;
            }
            throw bad(QStringLiteral("\"&\" erwartet an Stelle %1").arg(i + 1));
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const QChar q = c;
            QString lit;
            ++i;
            bool closed = false;
            while (i < n) {
                if (expr[i] == q) {
                    // 'it''s' gives it's.
                    if (i + 1 < n && expr[i + 1] == q) { // doubled quote inside
                        lit += q;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                lit += expr[i++];
            }
            if (!closed)
                throw bad(QStringLiteral("Text ohne schließendes Anführungszeichen"));
            terms.append({ExprTerm::Literal, lit, {}, part});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (expr[j].isLetterOrNumber() || expr[j] == QLatin1Char('_') || expr[j] == QLatin1Char('.')))
                ++j;
            const QString id = expr.mid(i, j - i);
            i = j;
            // Only the first dot splits, so "Param.a.b" asks for the parameter "a.b". A name
            // without a dot becomes a column with an empty view.
            const int dot = id.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                terms.append({ExprTerm::Column, id, {}, part});
            } else {
                const QString head = id.left(dot), tail = id.mid(dot + 1);
                if (tail.isEmpty())
                    throw bad(QStringLiteral("Name fehlt nach \"%1.\"").arg(head));
                if (head.compare(QLatin1String("Param"), Qt::CaseInsensitive) == 0)
                    terms.append({ExprTerm::Param, tail, {}, part});
                else if (head.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0)
                    terms.append({ExprTerm::Engine, tail, {}, part});
                else
                    terms.append({ExprTerm::Column, tail, head, part});
            }
        } else {
            throw bad(QStringLiteral("unerwartetes Zeichen \"%1\"").arg(c));
        }
        wantTerm = false;
    }
    if (part)
        throw bad(QStringLiteral("Teil ohne schließende Klammer"));
    if (wantTerm && !terms.isEmpty())
        throw bad(QStringLiteral("Ausdruck endet mit \"&\""));
    return terms;
}

// Terms with part 0 go straight to the output, while those of a part are collected in partText
// until its last term decides whether it is kept.
QString EvaluateExpression(const QVector<ExprTerm> &terms, const FieldResolver &r)
{
    QString out, partText;
    bool partHasValue = false;
    auto endPart = [&] {
        if (partHasValue) {
            // With nothing but blanks before it, a kept part loses its leading spaces: "[A] & [' '
            // & B]" with A empty and B "x" gives "x". Other separators, such as a comma, stay.
            if (out.trimmed().isEmpty()) {
                out.clear();
                qsizetype lead = 0;
                while (lead < partText.size() && partText.at(lead).isSpace())
                    ++lead;
                partText.remove(0, lead);
            }
            out += partText;
        }
        partText.clear();
        partHasValue = false;
    };
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const ExprTerm &t = terms[i];
        QString v;
        switch (t.type) {
        case ExprTerm::Literal: v = t.text; break;
        case ExprTerm::Param: v = r.param(t.text); break;
        case ExprTerm::Column: v = r.column(t.view, t.text); break;
        case ExprTerm::Engine: v = r.engineValue(t.text); break;
        }
        if (!t.part) {
            out += v;
            continue;
        }
        partText += v;
        // Literals don't count, so a part made only of literals is always dropped.
        if (t.type != ExprTerm::Literal && !v.trimmed().isEmpty())
            partHasValue = true;
        if (i + 1 == terms.size() || terms[i + 1].part != t.part)
            endPart();
    }
    return out;
}

// The pattern supplies just the number of decimals and whether to group: 1234.5 with "#,##0.00"
// gives "1.234,50". "#" after the point counts like "0", so trailing zeros are kept. NaN and
// infinity give an empty string.
QString FormatFloatPattern(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return QString();
    const int dot = pattern.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < pattern.size() && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#'));
             ++i)
            ++decimals;
    const bool thousands = pattern.contains(QLatin1Char(','));
    QString s = QString::number(std::abs(value), 'f', decimals);
    QString intPart = s, frac;
    const int p = s.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        intPart = s.left(p);
        frac = s.mid(p + 1);
    }
    if (thousands)
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char('.'));
    QString r = intPart;
    if (!frac.isEmpty())
        r += QLatin1Char(',') + frac;
    // Checks the rounded digits, so -0.001 with two decimals shows "0,00" without a minus sign.
    bool zero = true;
    for (QChar ch : r)
        if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'))
            zero = false;
    if (value < 0 && !zero)
        r.prepend(QLatin1Char('-'));
    return r;
}

// The field's format applies only to floating-point values; integers, dates and text use
// QVariant's own conversion.
QString DisplayText(const FieldValue &v, ColumnType type)
{
    if (v.value.isNull() || !v.value.isValid())
        return QString();
    switch (v.value.typeId()) {
    case QMetaType::Bool: return v.value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        if (!v.format.isEmpty())
            return FormatFloatPattern(v.format, v.value.toDouble());
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as "0,3".
        return QString::number(v.value.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default: break;
    }
    (void)type;
    return v.value.toString();
}

} // namespace Rpt
