#pragma once
// Five runners timed through online capture by a device of the registry on a pseudo-terminal, as
// a race office would: the settings name the device, the device writes its own lines, and the run
// times are read back from the competition file.
#include "ZeitOnlineRig.h"
#include "core/TimeUtils.h"
#include "timing/TimingStore.h"
#include "timing/Zeiterfassung.h"

#include "../registration/TeilnehmerFixture.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Runner n (1 to 5) starts at 10:00 + n minutes and needs 60 s + n * 1.01 s.
inline double RaceStart(int n) { return 36000.0 + 60 * n; }
inline double RaceFinish(int n) { return RaceStart(n) + 60 + n * 1.01; }

// The rows "participant|run time" expected of the five.
inline QStringList RaceRunTimes()
{
    QStringList out;
    for (int n = 1; n <= 5; ++n)
        out << QStringLiteral("%1|1:%2").arg(n).arg(QStringLiteral("0%1,0%1").arg(n));
    return out;
}

// What the device writes for runner n: his start and finish (seconds of the day).
using TRaceLines = std::function<QByteArray(int n, double start, double finish)>;

// Runs the five through the frame and gives the stored rows "participant|run time"; empty when the
// frame never started.
inline QStringList TimeFiveRunners(const QString &device, const TRaceLines &lines)
{
    TTeilnehmerFixture f{2};
    f.bewerb->disziplin[0].durchgaenge = 1;
    for (int i = 1; i <= 5; ++i)
        f.add(i, QStringLiteral("Läufer%1").arg(i), QStringLiteral("Max"), i);
    PtyFixture pty;
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    TZeiterfassungParameter p;
    p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
        s.settings.TimeDevice = device;
        s.settings.TimeMaxTime = 0;
        return std::make_unique<TFrameZeitOnline>(parent, k, s);
    };
    TFrameZeiterfassung frame(f.context(), std::move(p));
    frame.Online();
    if (!frame.OnlineFrame)
        return {};
    QByteArray stream;
    for (int n = 1; n <= 5; ++n)
        stream += lines(n, RaceStart(n), RaceFinish(n));
    // In pieces, as a slow line delivers them.
    for (qsizetype at = 0; at < stream.size(); at += 7) {
        if (!pty.write(stream.mid(at, 7)))
            return {};
    }
    const auto stored = [&f] {
        return f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode=0")).toInt();
    };
    QDeadlineTimer deadline(10000);
    while (stored() < 5 && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(100); // nothing further is stored
    QStringList out;
    for (const TZeitRow &r : ReadZeiten(f.db(), 0, 1))
        out << QStringLiteral("%1|%2").arg(r.teilnehmer).arg(FormatZeit(r.netto, TZeitGenauigkeit{}, 0, 0, 2));
    return out;
}

// The time-capture frame of run 1 of discipline 0 of the fixture, online from a TdC 8000 on the
// pseudo-terminal, no maximum time.
struct TZeitnehmung {
    TDeviceTypeList types;
    std::unique_ptr<TFrameZeiterfassung> frame;

    TZeitnehmung(TTeilnehmerFixture &f, const PtyFixture &pty)
    {
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
        TZeiterfassungParameter p;
        p.onlineFactory = [this, &f, &pty](QWidget *parent,
                                           const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
            TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
            s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
            s.settings.TimeMaxTime = 0;
            return std::make_unique<TFrameZeitOnline>(parent, k, s);
        };
        frame = std::make_unique<TFrameZeiterfassung>(f.context(), std::move(p));
        frame->Online();
    }
};

// hh, mm, ss and the decimals of a time of day in seconds, for the devices' own layouts.
struct TClockParts {
    int h, m, s;
    int ten4; // ten-thousandths of the second
};
inline TClockParts ClockParts(double secondsOfDay)
{
    const qint64 t = qRound64(secondsOfDay * 10000);
    return {int(t / 36000000), int(t / 600000 % 60), int(t / 10000 % 60), int(t % 10000)};
}
