#pragma once
// The program's start-up and shutdown, step by step, so that main() stays a list of calls and a
// test can run the same steps on a program directory of its own.
#include <QApplication>
#include <QString>
#include <QStringList>

#include <stdexcept>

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

namespace Startup {

// Steps before the application object: the date format and the version record.
void SetDateFormat();
void ReadVersion();

// Steps after it, up to the language: program directory and settings file name, the settings,
// the application title, LOGS and TEMP, the log and its start line, the command line, the
// language file. Never shows anything.
void PrepareProgram(const QString &programDir, const QStringList &arguments);

// The steps that need the main window, in their order: main window, data folders, data modules,
// master database, report project, association logo. Throws on the first failure.
void CreateMainParts(const QString &logoResource = QStringLiteral(":/RKB_JPG"));

// The abort of a failed start-up: the log line "Application aborted: %s", the reason shown to the
// user, and what was built released. Returns the exit code (not 0).
int Abort(const QString &reason);

// After the event loop: the device-type registry, "Application terminated.", the data modules, the
// log, the cursor.
void Shutdown();

// The whole program: everything above around the event loop. Returns the exit code.
int Run(QApplication &app, const QString &programDir, const QStringList &arguments,
        const QString &logoResource = QStringLiteral(":/RKB_JPG"));

} // namespace Startup
