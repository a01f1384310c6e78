// The special-timing kill test's child: capture of discipline 0 of a competition file with the
// tests' device on a pseudo-terminal, ticking as the frame does, until it is killed. Arguments:
// the competition file, the port, the log file. Prints "ready" once the driver receives and
// "shown <number> <time>" for every finish entry as it enters the list the frame shows.
#include "ZeitOnlineRig.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "timing/SZErfassung.h"

#include "TestSupport.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    ScriptedAnswerer answers; // no box may wait for a click
    TLogFile log(QString::fromLocal8Bit(argv[3]));
    AppLog = &log;
    TDM1 dm;
    DM1 = &dm;
    dm.OpenBewerb(QString::fromLocal8Bit(argv[1]));
    TBewerb bewerb(false, 2);
    bewerb.disziplin[0].aktiv = true;
    bewerb.disziplin[0].durchgaenge = 1;
    Bewerb = &bewerb;
    TDeviceTypeList types;
    AddTestDevice(types);

    TSZEUmgebung u;
    u.db = dm.cxnBewerb();
    u.bewerb = &bewerb;
    u.settings.TimeDecimals = 4;
    u.settings.TimeDevice = TestGeraet;
    u.settings.TimeInterface = QString::fromLocal8Bit(argv[2]);
    u.types = &types;
    u.driverPacing.idlePause = std::chrono::milliseconds(5);
    TSZErfassung model(std::move(u), false);
    size_t gezeigt = 0;
    QObject::connect(&model, &TSZErfassung::listChanged, [&](TSZEListe l) {
        if (l != SZEZiele)
            return;
        for (; gezeigt < model.Ziele().size(); ++gezeigt) {
            const TSZEZiel &z = model.Ziele()[gezeigt];
            std::printf("shown %d %.0f\n", z.startnr, z.ziel * 8640000.0);
        }
        std::fflush(stdout);
    });
    if (!model.Open())
        return 3;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &model, &TSZErfassung::Tick);
    tick.start(300);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
