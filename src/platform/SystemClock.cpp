/*
 * Turns a day fraction into a moment of today's local date and hands it to the system's real-time
 * clock.
 */
#include "platform/SystemClock.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

TUhrErgebnis SetPCClock(double timeOfDay)
{
    // Written as a negation so that NaN is refused too.
    if (!(timeOfDay >= 0 && timeOfDay < 1))
        return {false, QStringLiteral("keine gültige Uhrzeit")};
    const int ms = int(std::llround(timeOfDay * 86400000.0));
    // 0.999999999 rounds to 86400000 ms, one past the day's last; the cap keeps the time valid.
    const QDateTime target(QDate::currentDate(), QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
    const qint64 epochMs = target.toMSecsSinceEpoch();
    timespec ts;
    ts.tv_sec = time_t(epochMs / 1000);
    ts.tv_nsec = long(epochMs % 1000) * 1000000L;
    if (clock_settime(CLOCK_REALTIME, &ts) != 0)
        return {false, QString::fromLocal8Bit(std::strerror(errno))};
    return {true, {}};
}
