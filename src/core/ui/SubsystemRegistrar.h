#pragma once
// The one way a subsystem after the core plugs into the program. Each subsystem has one
// Register…(TSubsystemRegistrar &) that hands over everything it answers (menu commands, the
// services the core calls, timing-device types, the scoreboard driver, the report system's hooks)
// and one Shutdown…() that
// stops what it runs. The program lists the pairs in their order (src/main.cpp); start-up runs
// them (core/Startup.h). After a subsystem's shutdown, and when a registrar ends, what it
// registered is withdrawn.
#include "core/MainTitle.h"
#include "core/Services.h"
#include "core/Subsystems.h"
#include "core/ui/SubsystemCommands.h"
#include "platform/report/ReportEngine.h"

#include <functional>

#include <memory>
#include <vector>

class TSubsystemRegistrar {
public:
    TSubsystemRegistrar() = default;
    ~TSubsystemRegistrar() { Withdraw(); }
    TSubsystemRegistrar(const TSubsystemRegistrar &) = delete;
    TSubsystemRegistrar &operator=(const TSubsystemRegistrar &) = delete;

    void Command(TCmd cmd, TSubsystemCommand command);
    void FileCommand(TCmd cmd, TSubsystemFileCommand command);
    void TimingServices(std::shared_ptr<TTimingServices> services);
    void ResultsServices(std::shared_ptr<TResultsServices> services);
    void DeviceType(const QString &name, std::shared_ptr<const TComProtClass> driverClass);
    void Zielanz(ZielanzFactory factory);
    // Where every report run asks for its output set-up and shows its preview.
    void ReportHooks(std::function<bool(Rpt::ReportSystem &)> setup,
                     std::function<void(Rpt::ReportSystem &, const Rpt::PageStream &)> preview);

    // Removes everything registered through this registrar.
    void Withdraw();

private:
    std::vector<TCmd> m_commands;
    std::vector<TCmd> m_fileCommands;
    QStringList m_deviceTypes;
    bool m_timing = false;
    bool m_results = false;
    bool m_zielanz = false;
    bool m_reportHooks = false;
};

using TRegisterFunction = void (*)(TSubsystemRegistrar &);
using TShutdownFunction = void (*)();

// A subsystem for start-up: its Register… with a registrar of its own, its Shutdown…, and then
// the withdrawal of what it registered.
TSubsystem MakeSubsystem(const QString &name, TRegisterFunction registerFn, TShutdownFunction shutdownFn);
