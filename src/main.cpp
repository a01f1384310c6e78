#include "core/Startup.h"

int main(int argc, char *argv[])
{
    Startup::SetDateFormat();
    Startup::ReadVersion();
    TApplication app(argc, argv);
    return Startup::Run(app, QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
}
