#pragma once
// A device's damaged line and the line as the device sent it, through the registry's driver on a
// pseudo-terminal: what the driver queued and what it logged, and the check every device's test
// makes of it.
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "PtyFixture.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>
#include <vector>

struct TDamagedRun {
    bool ok = false; // the pseudo-terminal and the driver came up
    std::vector<TTimeQueueItem> items;
    QString log;
};

// `device` in online or stored-result mode, sent `lead` (a heading the lines need), the damaged
// line and the intact one, each with its CR; what came until `count` items did, and after. `gaz`:
// the GAZ4 board's 2400 baud 8N1, for devices whose own frame a pseudo-terminal refuses.
inline TDamagedRun RunDamagedLine(const QString &device, bool stored, const QByteArray &lead, const QByteArray &damaged,
                                  const QByteArray &intact, size_t count, bool gaz = false)
{
    TDamagedRun run;
    TempProgramDir programDir;
    auto log = std::make_unique<TLogFile>(programDir.file(QStringLiteral("LOG.txt")));
    AppLog = log.get();
    {
        PtyFixture pty;
        TDeviceTypeList types;
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
        auto queue = std::make_shared<TTimeQueue>();
        TSettings settings;
        settings.TimeInterface = pty.portName();
        settings.TimeGaz = gaz;
        TDriverConfig c = DriverConfigFromSettings(settings, stored, false, queue);
        c.idlePause = std::chrono::milliseconds(10);
        TComProtPtr driver = CreateDriver(types, device, std::move(c));
        if (pty.isValid() && driver && pty.write(lead + damaged + "\r" + intact + "\r")) {
            run.ok = true;
            QDeadlineTimer deadline(3000);
            while (run.items.size() < count && !deadline.hasExpired()) {
                queue->WaitForItems(std::chrono::milliseconds(20));
                for (auto &item : queue->TakeAll())
                    run.items.push_back(std::move(item));
            }
            queue->WaitForItems(std::chrono::milliseconds(150));
            for (auto &item : queue->TakeAll())
                run.items.push_back(std::move(item));
        }
    }
    run.log = QString::fromUtf8(ReadFile(log->fileName()));
    AppLog = nullptr;
    return run;
}

// The log names the damaged line as not read.
inline bool LoggedAsNotRead(const TDamagedRun &run, const QByteArray &damaged)
{
    return run.log.contains(QStringLiteral("\"%1\" not read: ").arg(PrintableLine(damaged)));
}

// The damaged line gives no time (in stored-result mode one record refused with its text), the
// intact line `expected`, and the log names the damaged one as not read. `describe` writes items
// as the test compares them.
inline void CheckDamagedLine(const QString &device, bool stored, const QByteArray &lead, const QByteArray &damaged,
                             const QByteArray &intact, const std::vector<TTimeQueueItem> &expected,
                             QString (*describe)(const std::vector<TTimeQueueItem> &), bool gaz = false)
{
    std::vector<TTimeQueueItem> want;
    if (stored) {
        TClassementSatz refused;
        refused.Unlesbar = QString::fromLatin1(damaged);
        want.push_back(refused);
    }
    want.insert(want.end(), expected.begin(), expected.end());
    const TDamagedRun run = RunDamagedLine(device, stored, lead, damaged, intact, want.size(), gaz);
    QVERIFY(run.ok);
    QCOMPARE(describe(run.items), describe(want));
    QVERIFY2(LoggedAsNotRead(run, damaged), qPrintable(run.log));
}
