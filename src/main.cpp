#include "core/Startup.h"
#include "platform/Allocator.h"
#include "core/ui/Main.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"
#include "results/ResultsSubsystem.h"
#include "timing/TimingSubsystem.h"

int main(int argc, char *argv[])
{
    Allocator::Tune();
    Startup::SetDateFormat();
    Startup::ReadVersion();
    TApplication app(argc, argv);

    TProgramParts parts;
    parts.makeMainWindow = MakeMainWindow;
    // Every subsystem after the core, in the order they start. They shut down in the reverse
    // order, after the main window closed and before the data modules close their connections
    // (Startup::Run).
    parts.subsystems = {
        MakeSubsystem(QStringLiteral("Registration"), RegisterRegistration, ShutdownRegistration),
        MakeSubsystem(QStringLiteral("Timing"), RegisterTiming, ShutdownTiming),
        MakeSubsystem(QStringLiteral("Results"), RegisterResults, ShutdownResults),
    };
    return Startup::Run(app, parts, QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
}
