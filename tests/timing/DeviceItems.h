#pragma once
// Reports and stored records of the device tests written short: a report as (start number, kind,
// channel, time), a record as (sequence, start number, run, time), times as day fractions.
#include "timing/devices/ComProt.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <variant>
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

// A run counted in a memory of `laeufe` runs: the runner's n-th run is run n.
inline TTimeQueueItem Counted(int sequence, int startNr, int run, double time, int laeufe = 2)
{
    TTimeQueueItem item = C(sequence, startNr, run, time);
    std::get<TClassementSatz>(item).Lauf = TSpeicherLauf::Gezaehlt;
    std::get<TClassementSatz>(item).LaeufeImSpeicher = laeufe;
    return item;
}

// A run of a memory of several runs that cannot be told apart for the runner: refused.
inline TTimeQueueItem Unclear(int startNr, double time, double zielOhneStart = 0)
{
    TTimeQueueItem item = C(0, startNr, 0, time);
    auto &r = std::get<TClassementSatz>(item);
    r.ZielOhneStart = zielOhneStart;
    r.Lauf = TSpeicherLauf::Unklar;
    return item;
}

inline QString LaufText(const TClassementSatz &r)
{
    return r.Lauf == TSpeicherLauf::Gezaehlt ? QStringLiteral(" gezählt von %1").arg(r.LaeufeImSpeicher)
        : r.Lauf == TSpeicherLauf::Unklar    ? QStringLiteral(" unklar")
                                             : QString();
}

// A stored-result line refused as garbled, as the dialog lists it.
inline TTimeQueueItem Refused(const QByteArray &line)
{
    TClassementSatz r;
    r.Unlesbar = QString::fromLatin1(line);
    return r;
}
