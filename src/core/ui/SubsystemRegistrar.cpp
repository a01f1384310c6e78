/*
 * Passes each registration on to its global registry and notes it, so that Withdraw can undo them
 * together. Lists hold the commands and device types; flags stand for the services and hooks that
 * exist once. MakeSubsystem ties one registrar to a start and a stop function, which must share it
 * for the shutdown to find what the start registered.
 */
#include "core/ui/SubsystemRegistrar.h"

#include "core/GlobalVars.h"
#include "core/ListUtils.h"

void TSubsystemRegistrar::Command(TCmd cmd, TSubsystemCommand command)
{
    RegisterSubsystemCommand(cmd, std::move(command));
    // A command registered twice is noted twice, which is harmless: emptying a slot again changes
    // nothing.
    m_commands.push_back(cmd);
}

void TSubsystemRegistrar::FileCommand(TCmd cmd, TSubsystemFileCommand command)
{
    RegisterSubsystemFileCommand(cmd, std::move(command));
    m_fileCommands.push_back(cmd);
}

void TSubsystemRegistrar::TimingServices(std::shared_ptr<TTimingServices> services)
{
    RegisterTimingServices(std::move(services));
    m_timing = true;
}

void TSubsystemRegistrar::ResultsServices(std::shared_ptr<TResultsServices> services)
{
    RegisterResultsServices(std::move(services));
    m_results = true;
}

void TSubsystemRegistrar::DeviceType(const QString &name, std::shared_ptr<const TComProtClass> driverClass)
{
    DeviceTypeRegistry().Add(name, std::move(driverClass));
    m_deviceTypes << name;
}

void TSubsystemRegistrar::Zielanz(ZielanzFactory factory)
{
    RegisterZielanzFactory(std::move(factory));
    m_zielanz = true;
}

void TSubsystemRegistrar::ReportHooks(std::function<bool(Rpt::ReportSystem &)> setup,
                                      std::function<void(Rpt::ReportSystem &, const Rpt::PageStream &)> preview)
{
    // The hooks sit on the one shared report system, so a second registration replaces the first.
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = std::move(setup);
    system.OverridePreview = std::move(preview);
    m_reportHooks = true;
}

// Lists and flags are reset as it goes, so a second call does nothing; that happens regularly,
// once after the shutdown and once from the destructor. A slot is emptied whoever filled it last,
// so two subsystems must not register the same command.
void TSubsystemRegistrar::Withdraw()
{
    for (TCmd cmd : m_commands)
        RegisterSubsystemCommand(cmd, {});
    m_commands.clear();
    for (TCmd cmd : m_fileCommands)
        RegisterSubsystemFileCommand(cmd, {});
    m_fileCommands.clear();
    if (m_timing)
        RegisterTimingServices(nullptr);
    if (m_results)
        RegisterResultsServices(nullptr);
    if (m_zielanz)
        RegisterZielanzFactory({});
    // Guarded by the flag so that a registrar without hooks does not wipe those of another
    // subsystem.
    if (m_reportHooks) {
        Rpt::ReportSystem &system = ReportSystem1();
        system.OverrideSetup = nullptr;
        system.OverridePreview = nullptr;
    }
    m_timing = m_results = m_zielanz = m_reportHooks = false;
    // The registry may be gone already: the core frees it at its own end.
    if (DeviceTypes)
        for (const QString &name : std::as_const(m_deviceTypes))
            DeviceTypes->Remove(name);
    m_deviceTypes.clear();
}

TSubsystem MakeSubsystem(const QString &name, TRegisterFunction registerFn, TShutdownFunction shutdownFn)
{
    // Both lambdas hold the registrar, so it lives as long as either of them or a copy does. If
    // the shutdown is never run, its destructor withdraws the registrations when the last holder
    // goes.
    auto registrar = std::make_shared<TSubsystemRegistrar>();
    return TSubsystem{name, [registrar, registerFn] { registerFn(*registrar); },
                      [registrar, shutdownFn] {
                          // Withdrawn even when the shutdown throws: nothing may call into a
                          // subsystem that has stopped.
                          struct TWithdraw {
                              // A reference is enough: the lambda's own shared_ptr keeps the
                              // registrar alive during the call.
                              TSubsystemRegistrar &r;
                              ~TWithdraw() { r.Withdraw(); }
                          } withdraw{*registrar};
                          shutdownFn();
                      }};
}
