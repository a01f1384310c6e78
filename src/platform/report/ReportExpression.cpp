#include "platform/report/ReportExpression.h"

#include "platform/report/ReportConnection.h"
#include "platform/report/ReportModel.h"

#include <cmath>

namespace Rpt {

QVector<ExprTerm> ParseExpression(const QString &expr)
{
    QVector<ExprTerm> terms;
    const int n = int(expr.size());
    int i = 0;
    bool wantTerm = true;
    auto bad = [&](const QString &why) {
        return EReportError(QStringLiteral("Ungültiger Feldausdruck \"%1\": %2").arg(expr, why));
    };
    while (i < n) {
        const QChar c = expr[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (!wantTerm) {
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
            terms.append({ExprTerm::Literal, lit, {}});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (expr[j].isLetterOrNumber() || expr[j] == QLatin1Char('_') || expr[j] == QLatin1Char('.')))
                ++j;
            const QString id = expr.mid(i, j - i);
            i = j;
            const int dot = id.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                terms.append({ExprTerm::Column, id, {}});
            } else {
                const QString head = id.left(dot), tail = id.mid(dot + 1);
                if (tail.isEmpty())
                    throw bad(QStringLiteral("Name fehlt nach \"%1.\"").arg(head));
                if (head.compare(QLatin1String("Param"), Qt::CaseInsensitive) == 0)
                    terms.append({ExprTerm::Param, tail, {}});
                else if (head.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0)
                    terms.append({ExprTerm::Engine, tail, {}});
                else
                    terms.append({ExprTerm::Column, tail, head});
            }
        } else {
            throw bad(QStringLiteral("unerwartetes Zeichen \"%1\"").arg(c));
        }
        wantTerm = false;
    }
    if (wantTerm && !terms.isEmpty())
        throw bad(QStringLiteral("Ausdruck endet mit \"&\""));
    return terms;
}

QString EvaluateExpression(const QVector<ExprTerm> &terms, const FieldResolver &r)
{
    QString out;
    for (const ExprTerm &t : terms) {
        switch (t.type) {
        case ExprTerm::Literal: out += t.text; break;
        case ExprTerm::Param: out += r.param(t.text); break;
        case ExprTerm::Column: out += r.column(t.view, t.text); break;
        case ExprTerm::Engine: out += r.engineValue(t.text); break;
        }
    }
    return out;
}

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
    bool zero = true;
    for (QChar ch : r)
        if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'))
            zero = false;
    if (value < 0 && !zero)
        r.prepend(QLatin1Char('-'));
    return r;
}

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
        return QString::number(v.value.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default: break;
    }
    (void)type;
    return v.value.toString();
}

} // namespace Rpt
