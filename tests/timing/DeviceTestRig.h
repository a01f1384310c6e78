#pragma once
// What the device tests share: reports written short, their description to the ten-thousandth of
// a second, and a driver of the registry on a pseudo-terminal with its queue and log.
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "PtyFixture.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <memory>
#include <vector>

using Items = std::vector<TTimeQueueItem>;
Q_DECLARE_METATYPE(Items)

inline double Tod(int h, int m, double s) { return (h * 3600.0 + m * 60.0 + s) / 86400.0; }

inline TTimeQueueItem M(int startNr, quint8 kind, quint8 channel, double time)
{
    return TZeitmeldung{startNr, kind, channel, time};
}

inline TTimeQueueItem C(int sequence, int startNr, int run, double time, quint8 finishFlag = 1)
{
    TClassementSatz r;
    r.Sequence = sequence;
    r.StartNr = startNr;
    r.Run = run;
    r.Time = time;
    r.FinishFlag = finishFlag;
    return r;
}

// A run counted in a memory of several runs: the runner's n-th run is run n.
inline TTimeQueueItem Counted(int sequence, int startNr, int run, double time)
{
    TClassementSatz r;
    r.Sequence = sequence;
    r.StartNr = startNr;
    r.Run = run;
    r.Time = time;
    r.FinishFlag = 1;
    r.Lauf = TSpeicherLauf::Gezaehlt;
    return r;
}

// A run of a memory of several runs that cannot be told apart for the runner: refused.
inline TTimeQueueItem Unclear(int startNr, double time, double zielOhneStart = 0)
{
    TClassementSatz r;
    r.StartNr = startNr;
    r.Time = time;
    r.FinishFlag = 1;
    r.ZielOhneStart = zielOhneStart;
    r.Lauf = TSpeicherLauf::Unklar;
    return r;
}

inline QString LaufText(TSpeicherLauf l)
{
    return l == TSpeicherLauf::Gezaehlt ? QStringLiteral(" gezählt")
        : l == TSpeicherLauf::Unklar    ? QStringLiteral(" unklar")
                                        : QString();
}

// A stored-result line refused as garbled, as the dialog lists it.
inline TTimeQueueItem Refused(const QByteArray &line)
{
    TClassementSatz r;
    r.Unlesbar = QString::fromLatin1(line);
    return r;
}

inline constexpr quint8 Zeit = TZeitmeldung::Zeit, Storno = TZeitmeldung::Storno, Disq = TZeitmeldung::Disqualifiziert,
                        NichtGestartet = TZeitmeldung::NichtGestartet, NichtImZiel = TZeitmeldung::NichtImZiel;
inline constexpr quint8 Start = TZeitmeldung::Start, Z1 = TZeitmeldung::Zwischenzeit1, Z2 = TZeitmeldung::Zwischenzeit2,
                        Ziel = TZeitmeldung::Ziel;

inline QString Describe(const Items &items)
{
    QStringList out;
    for (const TTimeQueueItem &item : items) {
        if (const auto *m = std::get_if<TZeitmeldung>(&item)) {
            out << QStringLiteral("M(%1,%2,%3,%4)")
                       .arg(m->StartNr)
                       .arg(m->Kind)
                       .arg(m->Channel)
                       .arg(m->Time * 86400.0, 0, 'f', 4);
        } else if (const auto *r = std::get_if<TClassementSatz>(&item)) {
            QString s = QStringLiteral("C(%1,%2,%3,%4,%5")
                            .arg(r->Sequence)
                            .arg(r->StartNr)
                            .arg(r->Run)
                            .arg(r->Time * 86400.0, 0, 'f', 4)
                            .arg(r->FinishFlag);
            if (r->ZielOhneStart != 0)
                s += QStringLiteral(",ohne Start %1").arg(r->ZielOhneStart * 86400.0, 0, 'f', 4);
            if (!r->Unlesbar.isEmpty())
                s += QStringLiteral(",unlesbar '%1'").arg(r->Unlesbar);
            out << s + LaufText(r->Lauf) + u')';
        }
    }
    return out.join(u' ');
}

struct DeviceRig {
    TempProgramDir programDir;
    ScriptedAnswerer answers;
    std::unique_ptr<TLogFile> log;
    PtyFixture pty;
    std::shared_ptr<TTimeQueue> queue = std::make_shared<TTimeQueue>();
    TDeviceTypeList types;
    TComProtPtr driver;

    DeviceRig()
    {
        log = std::make_unique<TLogFile>(programDir.file(QStringLiteral("LOG.txt")));
        AppLog = log.get();
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
    }
    ~DeviceRig()
    {
        driver.reset();
        AppLog = nullptr;
    }
    TDriverConfig config(bool classementMode = false, bool szeMode = false) const
    {
        TSettings settings;
        settings.TimeInterface = pty.portName();
        TDriverConfig c = DriverConfigFromSettings(settings, classementMode, szeMode, queue);
        c.idlePause = std::chrono::milliseconds(10);
        return c;
    }
    void start(const QString &device, TDriverConfig c) { driver = CreateDriver(types, device, std::move(c)); }
    // Everything queued until `count` items came or the time is up, and what trickles in after.
    Items take(size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        Items out;
        QDeadlineTimer deadline(limit);
        while (out.size() < count && !deadline.hasExpired()) {
            queue->WaitForItems(std::chrono::milliseconds(20));
            for (auto &item : queue->TakeAll())
                out.push_back(std::move(item));
        }
        queue->WaitForItems(std::chrono::milliseconds(150));
        for (auto &item : queue->TakeAll())
            out.push_back(std::move(item));
        return out;
    }
    QString logText() const { return QString::fromUtf8(ReadFile(log->fileName())); }
};
