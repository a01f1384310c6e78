/*
 * Turns device items into text that tests can compare, and runs a registry driver from
 * configuration to logged output. A test adjusts what config() returns, passes it to start(),
 * writes device lines to the pseudo-terminal and collects the items with take(). The driver and
 * the rig share one queue, which the configuration carries. The rig also sets the global AppLog,
 * so two rigs must not live at the same time.
 */
#pragma once
// What the device tests share: reports written short, their description to the ten-thousandth of
// a second, and a driver of the registry on a pseudo-terminal with its queue and log.
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "DeviceItems.h"
#include "PtyFixture.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <memory>
#include <vector>

inline constexpr quint8 Zeit = TZeitmeldung::Zeit, Storno = TZeitmeldung::Storno, Disq = TZeitmeldung::Disqualifiziert,
                        NichtGestartet = TZeitmeldung::NichtGestartet, NichtImZiel = TZeitmeldung::NichtImZiel;
inline constexpr quint8 Start = TZeitmeldung::Start, Z1 = TZeitmeldung::Zwischenzeit1, Z2 = TZeitmeldung::Zwischenzeit2,
                        Ziel = TZeitmeldung::Ziel;

// Times are day fractions, so 0.5 prints as 43200.0000. Rounding to four decimals keeps tiny
// floating-point differences from failing a comparison.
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
            // Zero stands for no such finish, so ordinary records keep the short form.
            if (r->ZielOhneStart != 0)
                s += QStringLiteral(",ohne Start %1").arg(r->ZielOhneStart * 86400.0, 0, 'f', 4);
            if (!r->Unlesbar.isEmpty())
                s += QStringLiteral(",unlesbar '%1'").arg(r->Unlesbar);
            // The bracket closes only after the optional parts, as in "C(1,12,1,62.3400,1 gezählt
            // von 2)".
            out << s + LaufText(*r) + u')';
        }
    }
    return out.join(u' ');
}

struct DeviceRig {
    // Declared before the log, so the folder is destroyed after the log file object in it.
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
        // The driver goes first, while log, queue and pseudo-terminal still exist. AppLog is
        // cleared next, before the log it points to is destroyed.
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
        // One further wait picks up surplus items, so the result can exceed `count`; after a
        // timeout it can fall short. With `count` 0 the loop is skipped and this wait alone shows
        // whether anything arrives.
        queue->WaitForItems(std::chrono::milliseconds(150));
        for (auto &item : queue->TakeAll())
            out.push_back(std::move(item));
        return out;
    }
    QString logText() const { return QString::fromUtf8(ReadFile(log->fileName())); }
};
