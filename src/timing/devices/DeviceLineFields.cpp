#include "timing/devices/DeviceLineFields.h"

#include <algorithm>

namespace {

constexpr double SecondsPerDay = 86400.0;

bool AllDigits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int TwoDigits(QStringView s) { return (s[0].unicode() - u'0') * 10 + (s[1].unicode() - u'0'); }

} // namespace

bool ReadClockDigits(QStringView hhmmss, QStringView decimals, int keepDecimals, double &time)
{
    if (hhmmss.size() != 6 || !AllDigits(hhmmss) || !AllDigits(decimals))
        return false;
    const int h = TwoDigits(hhmmss.mid(0, 2));
    const int m = TwoDigits(hhmmss.mid(2, 2));
    const int s = TwoDigits(hhmmss.mid(4, 2));
    if (h >= 24 || m >= 60 || s >= 60)
        return false;
    // Read as the decimal text it is, so that it gives the same double as the time written out.
    const qsizetype keep = std::clamp<qsizetype>(keepDecimals, 0, decimals.size());
    const QString seconds = hhmmss.mid(4, 2).toString() + u'.' + decimals.left(keep).toString() + u'0';
    time = (h * 3600.0 + m * 60.0 + seconds.toDouble()) / SecondsPerDay;
    return true;
}

int FieldNumber(const QString &text, qsizetype from, qsizetype count, int fallback)
{
    bool ok = false;
    const int n = text.mid(from, count).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

TZeilenErgebnis LineIgnored(const QString &why)
{
    TZeilenErgebnis z;
    z.ignored = why;
    return z;
}
