/*
 * Takes single values out of a split line, checks them against the limits for stored data and
 * collects messages about lines that break them. The Get functions write to the caller's variable
 * only if there is text at the position, so defaults set beforehand survive. The checks return a
 * text, where empty means accepted, which can go straight to TZeilenMeldungen::Add with the line
 * number.
 */
#include "registration/import/ListFields.h"

#include "core/DbValues.h"
#include "core/Disziplinen.h"
#include "core/ResourceStrings.h"
#include "registration/TeilnehmerDaten.h"

#include <cmath>

QString ListValue(const QStringList &values, int position)
{
    if (position < 0 || position >= values.size())
        return QString();
    return values.at(position);
}

void GetListField(const QStringList &values, int position, QString &value)
{
    const QString v = ListValue(values, position);
    if (!v.isEmpty())
        value = v;
}

void GetListFieldInt(const QStringList &values, int position, int &value)
{
    const QString v = ListValue(values, position);
    if (v.isEmpty())
        return;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    // " 12 " gives 12 and "12a" gives 0. A value of blanks only is not empty, so it gives 0 too.
    value = ok ? n : 0;
}

void GetListFieldFloat(const QStringList &values, int position, double &value)
{
    QString v = ListValue(values, position);
    if (v.isEmpty())
        return;
    // "12,5" becomes 12.5, but "1.234,5" turns into "1.234.5" and raises the error, so thousands
    // separators are not accepted.
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw EConvertError(LoadStrFmt(Msg::KeinGleitkommawert, {ListValue(values, position)}));
    value = d;
}

bool PunkteImBereich(double punkte)
{
    return punkte >= 0 && punkte <= KeinePunkte; // NaN fails too
}

QString PunkteAusserhalb(double punkte)
{
    if (PunkteImBereich(punkte))
        return QString();
    // Written as the entry frames write points, with the decimal comma.
    return LoadStrFmt(Msg::ImportWertAusserhalb,
                      {QString::number(punkte).replace(QLatin1Char('.'), QLatin1Char(',')).left(20),
                       QStringLiteral("0"), PunkteText(KeinePunkte)});
}

QString JahrgangAusserhalb(int jahrgang, int currentYear)
{
    if (jahrgang == 0 || (jahrgang >= 1900 && jahrgang <= currentYear))
        return QString();
    return LoadStrFmt(Msg::ImportWertAusserhalb,
                      {QString::number(jahrgang), QStringLiteral("1900"), QString::number(currentYear)});
}

QString TextZuLang(const QString &value, qsizetype width, const char *column)
{
    if (value.size() <= width)
        return QString();
    return LoadStrFmt(Msg::ImportWertZuLang, {QLatin1String(column), int(width)});
}

QString TextGekuerzt(QString &value, qsizetype width, const char *column)
{
    if (value.size() <= width)
        return QString();
    // Changes the caller's text in place, so the value is already cut when the note comes back.
    value.truncate(width);
    return LoadStrFmt(Msg::ImportWertGekuerzt, {QLatin1String(column), int(width)});
}

void TZeilenMeldungen::Add(int zeile, const QString &why)
{
    // Counted even when the text is not kept; 8 messages leave 5 texts, and Text() then reports 3
    // more.
    ++anzahl;
    if (erste.size() < kKept)
        erste << LoadStrFmt(Msg::ImportZeileMeldung, {zeile, why});
}

QString TZeilenMeldungen::Text() const
{
    QString text;
    for (const QString &e : erste)
        text += QStringLiteral("\r\n") + e;
    if (anzahl > erste.size())
        text += QStringLiteral("\r\n") + LoadStrFmt(Msg::ImportWeitereMeldungen, {anzahl - int(erste.size())});
    return text;
}
