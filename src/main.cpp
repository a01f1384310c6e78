#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Torvana"));

    ProgramDir = QCoreApplication::applicationDirPath();
    IniFileName = QDir(ProgramDir).filePath(QStringLiteral("Torvana.ini"));
    QDir(ProgramDir).mkpath(QStringLiteral("LOGS"));
    QDir(ProgramDir).mkpath(QStringLiteral("TEMP"));

    TLogFile log(TLogFile::FileNameFor(ProgramDir, QDate::currentDate()));
    AppLog = &log;
    AppLog->Log(QStringLiteral("Application %d.%d.%d(%d) starting ----------------------------"),
                {TORVANA_VERSION_MAJOR, TORVANA_VERSION_MINOR, TORVANA_VERSION_RELEASE, TORVANA_VERSION_BUILD});

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Torvana"));
    w.resize(1024, 700);
    w.show();
    const int rc = app.exec();

    AppLog->Log(QStringLiteral("Application terminated."));
    AppLog = nullptr;
    return rc;
}
