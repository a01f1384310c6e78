#pragma once
// What the device-line fuzz tests share: damaged bytes cut into lines by a line rule in random
// pieces with pauses, and the check that what a line gave is a report a clock can show.
#include "timing/devices/ComProt.h"
#include "timing/devices/LineAssembler.h"

#include "FuzzSupport.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <variant>
#include <vector>

namespace DeviceFuzz {

inline QList<QByteArray> Lines(const QByteArray &input, const TByteRule &rule, Fuzz::TMutator &m)
{
    auto now = TDeviceClock::time_point{};
    TLineAssembler assembler(rule, std::chrono::milliseconds(500), now);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < input.size();) {
        const qsizetype n = std::min<qsizetype>(input.size() - at, m.Below(40) + 1);
        now += std::chrono::milliseconds(m.Below(8) == 0 ? 700 : 5); // now and then a pause
        assembler.Idle(now);
        assembler.Feed(input.constData() + at, n, now, [&](QByteArray &line) { lines << line; });
        at += n;
    }
    return lines;
}

// A stored-result line refused as garbled, which the dialog lists with its text.
inline bool IsRefused(const TTimeQueueItem &item)
{
    const auto *r = std::get_if<TClassementSatz>(&item);
    return r && !r->Unlesbar.isEmpty();
}

// Something a line gave besides a refused record.
inline bool Reports(const std::vector<TTimeQueueItem> &items)
{
    return std::any_of(items.begin(), items.end(), [](const TTimeQueueItem &i) { return !IsRefused(i); });
}

// Empty when every report is sound; else what is wrong with it.
inline QString Broken(const std::vector<TTimeQueueItem> &items, const QString &ignored)
{
    // A stored record refused as garbled comes alone, with the reason it was refused.
    if (items.size() == 1 && std::holds_alternative<TClassementSatz>(items[0])
        && !std::get<TClassementSatz>(items[0]).Unlesbar.isEmpty())
        return ignored.isEmpty() ? QStringLiteral("a refused record without a reason") : QString();
    if (!items.empty() && !ignored.isEmpty())
        return QStringLiteral("reports and a reason to ignore the line");
    for (const TTimeQueueItem &item : items) {
        if (const auto *m = std::get_if<TZeitmeldung>(&item)) {
            if (m->StartNr < 0 || m->StartNr > 9999)
                return QStringLiteral("start number %1").arg(m->StartNr);
            if (!(m->Time >= 0 && m->Time < 1.0))
                return QStringLiteral("time of day %1").arg(m->Time, 0, 'f', 6);
            if (m->Kind > TZeitmeldung::NichtImZiel || m->Channel > TZeitmeldung::Anzeige)
                return QStringLiteral("kind %1, channel %2").arg(m->Kind).arg(m->Channel);
        } else {
            const auto &c = std::get<TClassementSatz>(item);
            if (c.StartNr < 0 || c.StartNr > 9999 || c.Sequence < 0 || c.Run < 0 || c.Run > 9)
                return QStringLiteral("start number %1, sequence %2, run %3").arg(c.StartNr).arg(c.Sequence).arg(c.Run);
            if (!(c.Time >= 0 && c.Time < 1.0) || !(c.ZielOhneStart >= 0 && c.ZielOhneStart < 1.0))
                return QStringLiteral("stored time %1").arg(c.Time, 0, 'f', 6);
            if (c.ZielOhneStart != 0 && c.Time != c.ZielOhneStart)
                return QStringLiteral("a finish without start not its own run time");
        }
    }
    return {};
}

} // namespace DeviceFuzz
