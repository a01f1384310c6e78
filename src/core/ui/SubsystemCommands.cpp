#include "core/ui/SubsystemCommands.h"

#include <array>

namespace {

std::array<TSubsystemCommand, CmdCount> &Commands()
{
    static std::array<TSubsystemCommand, CmdCount> commands;
    return commands;
}

} // namespace

void RegisterSubsystemCommand(TCmd cmd, TSubsystemCommand command)
{
    Commands().at(size_t(cmd)) = std::move(command);
}

bool RunSubsystemCommand(TCmd cmd, TMainForm &form)
{
    // A copy: the command may re-register while it runs.
    const TSubsystemCommand command = Commands().at(size_t(cmd));
    if (!command)
        return false;
    command(form);
    return true;
}
