#pragma once
// Menu commands that a subsystem after the core carries out (registration's frames and dialogs).
// The core cannot call into those libraries; each registers at start-up what it answers, and a
// command nobody registered is "not available".
#include "core/MainTitle.h"

#include <QStringList>

#include <functional>

class TMainForm;

using TSubsystemCommand = std::function<void(TMainForm &)>;

// An empty command removes the registration.
void RegisterSubsystemCommand(TCmd cmd, TSubsystemCommand command);
// Runs the registered command; false when there is none.
bool RunSubsystemCommand(TCmd cmd, TMainForm &form);

// The same command on a file the caller already has (a file dropped on the window, the work file
// of the online exchange), without asking for one.
using TSubsystemFileCommand = std::function<void(TMainForm &, const QString &file)>;
void RegisterSubsystemFileCommand(TCmd cmd, TSubsystemFileCommand command);
bool RunSubsystemFileCommand(TCmd cmd, TMainForm &form, const QString &file);

class TProgressForm;

// An import with progress, run the one way every import runs: its open dialog (cancel stops),
// the progress window, the main window in mode 3 and input to it blocked while the import runs;
// afterwards — also when the import raised — the previous mode and the refreshed window. An
// exception of the import goes on to the caller (and from there to the general error display).
struct TImportFileDialog {
    QString title;
    QString filter;       // Qt form: "Punkteliste (*.txt)"
    QStringList suffixes; // the extension a typed name gets, for each filter in turn
};
// proposedFile: the name the dialog starts with, empty for none.
void RunImportCommand(TMainForm &form, const TImportFileDialog &dialog,
                      const std::function<void(const QString &file, TProgressForm *progress)> &import,
                      const QString &proposedFile = QString());
// The part after the open dialog, for a file chosen otherwise.
void RunImportFile(TMainForm &form, const QString &file,
                   const std::function<void(const QString &file, TProgressForm *progress)> &import);
