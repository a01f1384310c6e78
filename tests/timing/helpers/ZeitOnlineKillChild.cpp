// The kill test's child: online capture of run 1 of discipline 0 of a competition file, with the
// tests' device on a pseudo-terminal, until it is killed. Arguments: the competition file, the
// port, the log file, and optionally the milliseconds each sync of the file takes (a slow medium).
// Prints "ready" once the driver receives.
#include "ZeitOnlineRig.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"

#include "SlowSyncVfs.h"
#include "TestSupport.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    TSlowSyncVfs disk(std::chrono::milliseconds(argc > 4 ? std::atoi(argv[4]) : 0));
    ScriptedAnswerer answers; // no box may wait for a click
    TLogFile log(QString::fromLocal8Bit(argv[3]));
    AppLog = &log;
    TDM1 dm;
    DM1 = &dm;
    dm.OpenBewerb(QString::fromLocal8Bit(argv[1]));
    TBewerb bewerb(false, 2);
    bewerb.disziplin[0].aktiv = true;
    bewerb.disziplin[0].durchgaenge = 2;
    Bewerb = &bewerb;
    TDeviceTypeList types;
    AddTestDevice(types);
    TZeitCaptureRequests requests;
    TZeitCaptureKontext k;
    k.bewerb = &bewerb;
    k.requests = &requests;
    QWidget parent;
    TFrameZeitOnline frame(&parent, k, TestStart(types, QString::fromLocal8Bit(argv[2]), dm.cxnBewerb()));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
