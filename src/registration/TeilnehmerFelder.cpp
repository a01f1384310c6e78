/*
 * Filters what may be typed into the entry fields and maps typed text to list entries. The
 * validators rewrite their input in place, so a small letter or a dot is converted, not refused,
 * and they answer Invalid only for text that cannot be mended. CodePattern and CodeMaxLength
 * describe the same code by competition type and have to change together. EingabeAbgewiesen
 * replays a keystroke on a copy of the text to tell whether length or validator would refuse it.
 */
#include "registration/TeilnehmerFelder.h"

#include "core/Bewerbsart.h"
#include "registration/TeilnehmerDaten.h"

#include <algorithm>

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

// The anchoring groups the pattern, so alternatives joined by "|" must each match the whole text.
TMaskValidator::TMaskValidator(const QString &pattern, bool upper, QObject *parent)
    : QValidator(parent), m_re(QRegularExpression::anchoredPattern(pattern)), m_upper(upper)
{ }

QValidator::State TMaskValidator::validate(QString &input, int &) const
{
    // Capitals come before the match: "12345a" passes the association pattern only as "12345A".
    if (m_upper)
        input = GrossBuchstaben(input);
    const QRegularExpressionMatch m = m_re.match(input, 0, QRegularExpression::PartialPreferCompleteMatch);
    if (m.hasMatch())
        return Acceptable;
    return m.hasPartialMatch() ? Intermediate : Invalid;
}

QString CodePattern(int typ)
{
    if (IsFISArt(typ))
        return QStringLiteral("\\d{0,7}");
    if (IsVerbandsart(typ))
        return QStringLiteral("\\d{0,5}|\\d{5}[A-Z]\\d{0,2}");
    // Put into TMaskValidator, this empty pattern would accept empty text only.
    return QString();
}

int CodeMaxLength(int typ)
{
    if (IsFISArt(typ))
        return 7;
    if (IsVerbandsart(typ))
        return 8;
    return 9;
}

bool EingabeAbgewiesen(const QString &text, int cursor, int selStart, int selLength, int maxLength,
                       const QValidator *validator, const QString &typed)
{
    QString t = text;
    int pos = cursor;
    // Typing replaces a selection, so it goes before the length is measured: seven characters with
    // one selected still take another at maxLength 7. A negative maxLength means no limit.
    if (selLength > 0 && selStart >= 0 && selStart + selLength <= t.size()) {
        t.remove(selStart, selLength);
        pos = selStart;
    }
    pos = std::clamp(pos, 0, int(t.size()));
    t.insert(pos, typed);
    pos += int(typed.size());
    if (maxLength >= 0 && t.size() > maxLength)
        return true;
    return validator && validator->validate(t, pos) == QValidator::Invalid;
}

QString KategorieAnzeige(const TKategorieEintrag &k)
{
    return k.name.isEmpty() ? k.code : k.code + QStringLiteral(" – ") + k.name;
}

int KategorieZuEingabe(const QList<TKategorieEintrag> &items, const QString &typed)
{
    const QString t = typed.trimmed();
    // Empty text would otherwise match the first named entry in the prefix search below.
    if (t.isEmpty())
        return -1;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).code.trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    // "Herren" is the category of that name, not the first one beginning so ("Herren 2").
    for (int i = 0; i < items.size(); ++i)
        if (!items.at(i).name.isEmpty() && items.at(i).name.compare(t, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < items.size(); ++i)
        if (!items.at(i).name.isEmpty() && items.at(i).name.startsWith(t, Qt::CaseInsensitive))
            return i;
    return -1;
}

// Blanks are allowed anywhere, but at least one digit is required: "12 3" passes, "" and " " do
// not.
bool NurZiffern(const QString &text)
{
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!c.isSpace())
            return false;
    }
    return digit;
}
