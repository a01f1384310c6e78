#include "registration/TeilnehmerFelder.h"

#include "registration/TeilnehmerDaten.h"

QValidator::State TGrossValidator::validate(QString &input, int &) const
{
    input = GrossBuchstaben(input);
    return Acceptable;
}

QValidator::State TPunkteValidator::validate(QString &input, int &) const
{
    for (QChar &c : input) {
        if (c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char(';'))
            c = QLatin1Char(',');
        // Blanks stay possible: a shown value may carry them.
        else if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(',') && c != QLatin1Char(' '))
            return Invalid;
    }
    return Acceptable;
}

TMaskValidator::TMaskValidator(const QString &pattern, bool upper, QObject *parent)
    : QValidator(parent), m_re(QRegularExpression::anchoredPattern(pattern)), m_upper(upper)
{ }

QValidator::State TMaskValidator::validate(QString &input, int &) const
{
    if (m_upper)
        input = GrossBuchstaben(input);
    const QRegularExpressionMatch m = m_re.match(input, 0, QRegularExpression::PartialPreferCompleteMatch);
    if (m.hasMatch())
        return Acceptable;
    return m.hasPartialMatch() ? Intermediate : Invalid;
}

QString CodePattern(int typ)
{
    if (typ == 0 || typ == 1)
        return QStringLiteral("\\d{0,7}");
    if (typ >= 2 && typ <= 7)
        return QStringLiteral("\\d{0,5}|\\d{5}[A-Z]\\d{0,2}");
    return QString();
}

int CodeMaxLength(int typ)
{
    if (typ == 0 || typ == 1)
        return 7;
    if (typ >= 2 && typ <= 7)
        return 8;
    return 9;
}
