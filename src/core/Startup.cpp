#include "core/ErrorText.h"
#include "core/Startup.h"

#include "core/BewerbFileCommands.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/Verbaende.h"
#include "platform/Jpeg.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) { }

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        UserDialogs::showError(MessageOf(e));
    } catch (...) {
        WaitCursor::resetAll();
        UserDialogs::showError(LoadStr(Msg::UnbekannterFehler));
    }
    return false;
}

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    TCommandLine c;
    for (const QString &a : arguments) {
        if (a == QLatin1String("/DEBUG")) {
            c.debugMode = true;
        } else if (a.startsWith(QLatin1String("/L:"))) {
            bool ok = false;
            const int id = a.mid(3).toInt(&ok);
            if (ok)
                c.languageId = id;
        }
    }
    return c;
}

namespace Startup {

namespace {

QString abortText(const QString &reason) { return LoadStrFmt(Msg::ProgrammNichtGestartet, {reason}); }

void makeFolder(const QString &path)
{
    QDir().mkpath(path); // a folder that cannot be made is not reported
}

// What is built, released in the order of the end (see Run).
struct TBuilt {
    TSubsystemRun subsystems;
    std::shared_ptr<TStartupWindow> window;

    void Release()
    {
        subsystems.StopAll();
        window.reset();
        delete DM1;
        DM1 = nullptr;
        // A note left behind would tell the other PCs for minutes that the file is still open here.
        if (Bewerb)
            Bewerb->notiz.reset();
    }
};

int Abort(TBuilt &built, const QString &reason)
{
    LogLine(QStringLiteral("Application aborted: %s"), {reason});
    WaitCursor::resetAll();
    // Started without a screen of its own the box is all the user gets to see.
    UserDialogs::showError(abortText(reason));
    built.Release();
    delete AppLog;
    AppLog = nullptr;
    return 1;
}

// A damaged master database still opens and upgrades while its version row can be read; its
// lists would then lack rows or break off unnoticed.
void CheckStammdat(const QString &path)
{
    QStringList findings;
    try {
        TScopedDatabase db(path, true);
        // Every start pays it: the quick check, which still finds a damaged page.
        findings = BewerbFileCommands::IntegrityFindings(db.db(), true);
    } catch (const EDatabaseError &e) {
        // The box names the way out itself.
        findings = QStringList{e.message().remove(LoadStr(Msg::BeschaedigtAusweg))};
    }
    if (findings.isEmpty())
        return;
    LogLine(QStringLiteral("Master database damaged: %s"), {findings.join(QStringLiteral("; "))});
    UserDialogs::showWarning(LoadStrFmt(Msg::StammdatenBeschaedigt,
                                        {QDir::toNativeSeparators(path), BewerbFileCommands::FirstFindings(findings)}));
}

} // namespace

void SetDateFormat()
{
    // Dates are shown and typed as dd.MM.yyyy (the date helpers use that pattern); the default
    // locale gives German month and day names whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void ReadVersion() { ReadVersionInfo(VersionInfo); }

void PrepareProgram(const QString &programDir, const QStringList &arguments)
{
    ProgramDir = QDir::cleanPath(programDir);
    IniFileName = QDir(ProgramDir).filePath(QStringLiteral("Torvana.ini"));

    ResetSettingsToDefaults();
    ReadSettings();

    QCoreApplication::setApplicationName(LoadStr(Msg::ProduktName));
    makeFolder(QDir(ProgramDir).filePath(QStringLiteral("LOGS")));
    makeFolder(QDir(ProgramDir).filePath(QStringLiteral("TEMP")));

    delete AppLog;
    AppLog = new TLogFile(TLogFile::FileNameFor(ProgramDir, QDate::currentDate()));
    AppLog->Log(QStringLiteral("Application %d.%d.%d(%d) starting ----------------------------"),
                {int(VersionInfo.Major), int(VersionInfo.Minor), int(VersionInfo.Release), int(VersionInfo.Build)});

    const TCommandLine cmd = ParseCommandLine(arguments);
    DebugMode = cmd.debugMode;
    LanguageId = cmd.languageId;

    // Without a file for the language the built-in German texts stay; nothing is reported.
    LoadQtGermanTexts(ProgramDir);
    LoadLanguageFile(ProgramDir, LanguageId);
    LoadDisziplinTexts();
}

namespace {

// The nearest folder of `path` that is there: the mount point of a missing stick, say.
QString NearestFolder(QString path)
{
    while (!QFileInfo(path).isDir() && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    return path;
}

// The folders FIS, RKB and VEREIN of `dir`, said in one box when they cannot be made.
void MakeDataFolders(const QString &dir)
{
    QStringList missing;
    for (Msg folder : {Msg::OrdnerFIS, Msg::OrdnerRKB, Msg::OrdnerVerein}) {
        const QString path = QDir(dir).filePath(LoadStr(folder));
        if (!QDir().mkpath(path))
            missing << QDir::toNativeSeparators(path);
    }
    if (missing.isEmpty())
        return;
    // Said now, not at the first save, which could only name the file it failed to write.
    const QStorageInfo medium(NearestFolder(dir));
    const QString shown = QDir::toNativeSeparators(dir);
    if (medium.isValid() && medium.isReadOnly())
        UserDialogs::showError(
            LoadStrFmt(Msg::DatentraegerSchreibgeschuetzt, {shown, missing.join(QStringLiteral(", "))}));
    else if (QFileInfo(dir).isDir() && !QFileInfo(dir).isWritable())
        UserDialogs::showError(
            LoadStrFmt(Msg::DatenverzeichnisSchreibgeschuetzt, {shown, missing.join(QStringLiteral(", "))}));
    else
        for (const QString &path : missing)
            UserDialogs::showError(LoadStrFmt(Msg::VerzeichnisNichtErzeugt, {path}));
}

} // namespace

void PrepareDataDir()
{
    const QString fallback = ProgramFile(QStringLiteral("DATA"));
    QString dir = ResolveDataDir(Settings.DataDir);
    // The program's own folder is always there to be made in.
    while (dir != fallback && !QFileInfo(dir).isDir()) {
        const QString shown = QDir::toNativeSeparators(dir);
        const QString fallbackShown = QDir::toNativeSeparators(fallback);
        const bool drive = IsDriveLetterPath(dir);
        int answer = UserDialogs::Cancel;
        if (drive) {
            answer =
                UserDialogs::message(LoadStrFmt(Msg::DatenverzeichnisLaufwerk, {shown, fallbackShown}),
                                     UserDialogs::Icon::Warning, UserDialogs::Yes | UserDialogs::No, UserDialogs::No);
        } else {
            // Where the folder would be made: with the stick not mounted, the disk beneath its
            // mount point.
            const QString base = NearestFolder(dir);
            const QStorageInfo medium(base);
            const QString root = medium.isValid() ? medium.rootPath() : base;
            answer = UserDialogs::message(
                LoadStrFmt(Msg::DatenverzeichnisFehlt,
                           {shown, QDir::toNativeSeparators(base), QDir::toNativeSeparators(root), fallbackShown}),
                UserDialogs::Icon::Warning, UserDialogs::Yes | UserDialogs::No | UserDialogs::Cancel,
                UserDialogs::Cancel);
        }
        const bool create = !drive && answer == UserDialogs::Yes;
        const bool pick = drive ? answer == UserDialogs::Yes : answer == UserDialogs::No;
        if (create) {
            if (QDir().mkpath(dir))
                break;
            UserDialogs::showError(LoadStrFmt(Msg::VerzeichnisNichtErzeugt, {shown}));
        } else if (pick) {
            UserDialogs::FileRequest req;
            req.kind = UserDialogs::FileRequest::Directory;
            req.caption = LoadStr(Msg::DatenverzeichnisWaehlen);
            req.directory = NearestFolder(drive ? ProgramDir : dir);
            const QString picked = UserDialogs::getExistingDirectory(req);
            if (!picked.isEmpty())
                dir = ResolveDataDir(picked);
        } else {
            LogLine(QStringLiteral("Datenverzeichnis %s nicht vorhanden, weiter mit %s"), {shown, fallbackShown});
            dir = fallback;
        }
    }
    // The folder of today's work; the settings file keeps what the office set.
    UseDataDir(Settings, dir);
    MakeDataFolders(dir);
}

void CreateMainParts(const QString &logoResource)
{
    PrepareDataDir();

    DM1 = new TDM1;
    DM1->SetStammdatFile(ProgramFile(LoadStr(Msg::DateiStammdaten)));
    UpdateStmVer();
    CheckStammdat(DM1->StammdatFile());
    // The associations are the office's file; a program without it still starts.
    try {
        LoadVerbaende(DM1->cxnStammdat(), ProgramFile(LoadStr(Msg::DateiVerbaende)));
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Verbände: %s"), {MessageOf(e)});
    }
    DM1->CloseStammdat(); // opened again when first used, as after the upgrade

    ReportProjectFile = ProgramFile(LoadStr(Msg::DateiReportProjekt));
    QString error;
    LogoImage = LoadJpeg(logoResource, &error);
    if (LogoImage.isNull())
        throw EStartupError(QStringLiteral("%1: %2").arg(logoResource, error).toStdString());
}

int Run(QApplication &app, const TProgramParts &parts, const QString &programDir, const QStringList &arguments,
        const QString &logoResource)
{
    TBuilt built{TSubsystemRun(parts.subsystems), nullptr};
    try {
        PrepareProgram(programDir, arguments);
    } catch (const std::exception &e) {
        return Abort(built, MessageOf(e));
    } catch (...) {
        return Abort(built, QStringLiteral("Unbekannter Fehler"));
    }
    int rc = 0;
    try {
        // After the log and the settings, so that a subsystem can read them and a failed start is
        // logged; before the main window, which shows their commands.
        built.subsystems.StartAll();
        if (parts.makeMainWindow)
            built.window = parts.makeMainWindow();
        CreateMainParts(logoResource);
        InstallTerminationHandler([window = std::weak_ptr<TStartupWindow>(built.window)] {
            if (const auto w = window.lock())
                w->EndSession();
            else
                QCoreApplication::quit();
        });
        if (built.window)
            built.window->Show();
        rc = app.exec();
    } catch (const std::exception &e) {
        return Abort(built, MessageOf(e));
    } catch (...) {
        return Abort(built, QStringLiteral("Unbekannter Fehler"));
    }

    // The end, in this order:
    //  1. the main window has closed: its close stopped the scoreboard driver (thread stopped,
    //     port closed) and freed the hosted frame;
    //  2. the subsystems shut down, the last started first (results, timing, registration):
    //     device-driver threads stop and close their ports while the window and the data
    //     modules are still there, so nothing a driver hands over meets a closed connection;
    //  3. the main window is freed;
    //  4. the data module closes its connections, the open competition's lock goes;
    //  5. the device-type registry is freed, "Application terminated.", the log closes, the
    //     cursor is reset.
    built.Release();
    FreeDeviceTypes();
    LogLine(QStringLiteral("Application terminated."));
    delete AppLog;
    AppLog = nullptr;
    WaitCursor::resetAll();
    return rc;
}

} // namespace Startup
