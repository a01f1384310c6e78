/*
 * Keeps two tables of callbacks indexed by TCmd and runs imports inside a common frame. Subsystems
 * fill the slots, and the Run functions look one up, call it and report whether there was one.
 * RunImportCommand asks for a file and hands over to RunImportFile, which sets up the progress
 * window, mode, title and input block around the callback.
 */
#include "core/ui/SubsystemCommands.h"

#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "core/ui/Progress.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QScopeGuard>

#include <array>

namespace {

std::array<TSubsystemCommand, CmdCount> &Commands()
{
    // A local static is created on first use, so a registration never meets a table that is not
    // yet constructed.
    static std::array<TSubsystemCommand, CmdCount> commands;
    return commands;
}

std::array<TSubsystemFileCommand, CmdCount> &FileCommands()
{
    static std::array<TSubsystemFileCommand, CmdCount> commands;
    return commands;
}

} // namespace

// at() throws std::out_of_range for a command outside the table instead of writing past it.
void RegisterSubsystemCommand(TCmd cmd, TSubsystemCommand command) { Commands().at(size_t(cmd)) = std::move(command); }

bool RunSubsystemCommand(TCmd cmd, TMainForm &form)
{
    // A copy: the command may re-register while it runs.
    const TSubsystemCommand command = Commands().at(size_t(cmd));
    if (!command)
        return false;
    command(form);
    return true;
}

void RegisterSubsystemFileCommand(TCmd cmd, TSubsystemFileCommand command)
{
    FileCommands().at(size_t(cmd)) = std::move(command);
}

bool RunSubsystemFileCommand(TCmd cmd, TMainForm &form, const QString &file)
{
    // Copied for the same reason as above: replacing a std::function while it executes would
    // destroy what it has captured.
    const TSubsystemFileCommand command = FileCommands().at(size_t(cmd));
    if (!command)
        return false;
    command(form, file);
    return true;
}

void RunImportCommand(TMainForm &form, const TImportFileDialog &dialog,
                      const std::function<void(const QString &file, TProgressForm *progress)> &import,
                      const QString &proposedFile)
{
    UserDialogs::FileRequest req;
    req.caption = dialog.title;
    req.directory = Settings.DataDir;
    req.filter = dialog.filter;
    // value(0) gives an empty suffix for an empty list, where indexing would not be allowed.
    req.defaultSuffix = dialog.suffixes.value(0);
    req.filterSuffixes = dialog.suffixes;
    req.fileName = proposedFile;
    const QString file = UserDialogs::getOpenFileName(req);
    if (file.isEmpty())
        return;
    RunImportFile(form, file, import);
}

void RunImportFile(TMainForm &form, const QString &file,
                   const std::function<void(const QString &file, TProgressForm *progress)> &import)
{
    // The order of these locals matters. They are destroyed in reverse, also when the import
    // throws: first the input block, then the guard that restores mode and title, and the progress
    // window last.
    TProgressForm progress(&form);
    progress.Start();
    const quint8 savedMode = form.FMode;
    form.FMode = ModeImport;
    form.ShowTitle(Bewerb);
    auto restore = qScopeGuard([&] {
        WaitCursor::resetAll();
        form.FMode = savedMode;
        form.ShowTitle(Bewerb);
    });
    TMainInputBlock block;
    import(file, &progress);
}
