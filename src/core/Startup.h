#pragma once
// The program's start-up and shutdown, step by step, so that main() stays a list of calls and a
// test can run the same steps on a program directory of its own.
#include "core/Subsystems.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The application object. An exception that a command or an event handler lets escape is shown
// in a message box and the program goes on; none ever crosses the event loop.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

struct TCommandLine {
    bool debugMode = false;
    int languageId = 1031;
};

// "/DEBUG" (exactly so) and "/L:<id>"; a later "/L:" wins, one that is not a whole number is
// ignored, every other argument too. `arguments` without the program's own name.
TCommandLine ParseCommandLine(const QStringList &arguments);

// A failed start-up step; what() is the reason shown and logged.
class EStartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main window as start-up sees it; the user-interface layer makes it (core/ui/Main.h), so
// that start-up itself needs no window.
class TStartupWindow {
public:
    // Frees the window.
    virtual ~TStartupWindow() = default;
    virtual void Show() = 0;
    // The system ends the program (logout, a termination signal).
    virtual void EndSession() = 0;
};

// What the program hands start-up from the layers above the core.
struct TProgramParts {
    std::function<std::unique_ptr<TStartupWindow>()> makeMainWindow;
    std::vector<TSubsystem> subsystems; // in the order they start
};

namespace Startup {

// Steps before the application object: the date format and the version record.
void SetDateFormat();
void ReadVersion();

// Steps after it, up to the language: program directory and settings file name, the settings,
// the application title, LOGS and TEMP, the log and its start line, the command line, the
// language file. Never shows anything.
void PrepareProgram(const QString &programDir, const QStringList &arguments);

// The data folder of Settings ready for use, with its folders FIS, RKB and VEREIN. A folder that
// is missing is made only when the office says so: on a stick not plugged in it would lie on the
// local disk and vanish beneath the stick once that is mounted. The office may also pick another
// one or go on with the folder DATA of the program directory; the settings file stays as it is.
void PrepareDataDir();

// The parts after the main window, in their order: data folders, data modules, master database
// (a damaged one is said, and the start goes on), report project, association logo. Throws on
// the first failure.
void CreateMainParts(const QString &logoResource = QStringLiteral(":/RKB_JPG"));

// The whole program, in this order: PrepareProgram, the subsystems start (registration, timing,
// results), the main window, CreateMainParts, the event loop. The end is written down where Run carries it out. A failed
// step aborts: the log line "Application aborted: %s", the reason shown to the user, and what
// was built released in the same order as at the end. Returns the exit code (not 0 on abort).
int Run(QApplication &app, const TProgramParts &parts, const QString &programDir, const QStringList &arguments,
        const QString &logoResource = QStringLiteral(":/RKB_JPG"));

} // namespace Startup
