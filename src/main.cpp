#include "core/Startup.h"
#include "registration/RegistrationCommands.h"

int main(int argc, char *argv[])
{
    Startup::SetDateFormat();
    Startup::ReadVersion();
    TApplication app(argc, argv);
    RegisterRegistrationCommands();
    return Startup::Run(app, QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
}
