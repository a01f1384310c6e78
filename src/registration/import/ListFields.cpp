#include "registration/import/ListFields.h"

#include "core/DbValues.h"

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
    value = ok ? n : 0;
}

void GetListFieldFloat(const QStringList &values, int position, double &value)
{
    QString v = ListValue(values, position);
    if (v.isEmpty())
        return;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(ListValue(values, position)));
    value = d;
}
