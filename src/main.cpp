#include "core/Startup.h"
#include "registration/TeilnehmerFrame.h"

int main(int argc, char *argv[])
{
    Startup::SetDateFormat();
    Startup::ReadVersion();
    TApplication app(argc, argv);
    RegisterTeilnehmerFrame();
    return Startup::Run(app, QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
}
