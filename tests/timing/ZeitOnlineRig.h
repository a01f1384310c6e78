#pragma once
// The online sub-frame on a pseudo-terminal with the tests' own device, on a competition of
// TTeilnehmerFixture: what the frame test, the kill test's child and the benchmark stand on.
#include "PtyFixture.h"
#include "TestDriver.h"
#include "core/Services.h"
#include "timing/ZeitOnlineFrame.h"
#include "timing/devices/DeviceRegistry.h"

#include <QByteArray>
#include <QString>

// "   12 C0  10:00:00.0000   \r" as the TdC 8000 prints it: C0 the start, C1 the finish, C2 and C3
// the splits.
inline QByteArray AlgeLine(int startnr, int channel, double secondsOfDay)
{
    const int h = int(secondsOfDay / 3600);
    const int m = int(secondsOfDay / 60) % 60;
    const double s = secondsOfDay - h * 3600 - m * 60;
    QByteArray time = QByteArray::number(h).rightJustified(2, '0') + ':' + QByteArray::number(m).rightJustified(2, '0')
        + ':' + QByteArray::number(s, 'f', 4).rightJustified(7, '0');
    return QByteArray::number(startnr).rightJustified(5, ' ') + " C" + QByteArray::number(channel) + "  " + time
        + "   \r";
}

inline const QString TestGeraet = QStringLiteral("Testgerät");

// A registry holding the test device; `startNumbers` false makes it a device of bare impulses.
inline void AddTestDevice(TDeviceTypeList &types, bool startNumbers = true)
{
    TDriverCapabilities caps;
    caps.DeliversStartNumbers = startNumbers;
    types.Add(TestGeraet, std::make_shared<const TComProtType>(QStringLiteral("TProt_Test"), caps, [](TDriverConfig c) {
                  return MakeDriver<TProt_Test>(std::move(c));
              }));
}

inline TZeitOnlineStart TestStart(const TDeviceTypeList &types, const QString &port, const QSqlDatabase &db)
{
    TZeitOnlineStart s;
    s.types = &types;
    s.settings.TimeDevice = TestGeraet;
    s.settings.TimeInterface = port;
    s.settings.TimeDecimals = 4;
    s.settings.TimeMaxTime = 120.0 / 86400.0;
    s.db = db;
    s.driverPacing.idlePause = std::chrono::milliseconds(5);
    s.driverPacing.reconnectInterval = std::chrono::milliseconds(200);
    s.setClock = [](double) { return TUhrErgebnis{false, QStringLiteral("Operation not permitted")}; };
    return s;
}

// "S 0012 10:00:00.0000\r" and the like; channel S, 1, 2 or Z.
inline QByteArray TestLine(char channel, int startnr, int h, int m, double s)
{
    return QByteArray(1, channel) + ' ' + QByteArray::number(startnr).rightJustified(4, '0') + ' '
        + QByteArray::number(h).rightJustified(2, '0') + ':' + QByteArray::number(m).rightJustified(2, '0') + ':'
        + QByteArray::number(s, 'f', 4).rightJustified(7, '0') + '\r';
}
