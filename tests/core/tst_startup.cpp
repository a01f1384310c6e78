/*
 * Drives the program through whole starts and ends inside one test process and checks what is
 * left: exit code, log, message boxes, databases and settings. Startup::Run blocks until the event
 * loop ends, so a test that reaches the loop queues a zero-delay timer beforehand; its callback
 * looks at the live program and closes the window. Globals such as MainForm, DM1, AppLog, Settings
 * and DebugMode outlive a single test, which is why init() resets and cleanup() checks some of
 * them. Boxes are answered from a script instead of by a person. The data folder rules are also
 * tested without a window, by calling Startup::PrepareDataDir directly.
 */
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Startup.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include <QTemporaryDir>
#include "core/ui/Main.h"

#include "DamagedPages.h"
#include "FullDisk.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <csignal>

namespace {

// Reads the log afresh on each call, from the file named after today's date in ProgramDir. A file
// that cannot be opened gives an empty list, so a test that cares about the length checks size()
// before it indexes.
QStringList logLines()
{
    QFile f(TLogFile::FileNameFor(ProgramDir, QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The stamp has 19 characters and the separator " : " three, 22 in all. Cutting them off
    // leaves the bare message, which tests can compare without knowing the time.
    for (QString &l : lines)
        l = l.mid(22); // "dd.MM.yyyy hh:mm:ss : "
    return lines;
}

// Points from the fixtures folder to the logo in the resources. Run takes the path as an argument,
// so a test can hand it a broken picture instead.
QString logo() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/RKB_JPG.jpg")); }

// Bundles the real main window factory with the given subsystems. Most tests pass none and so run
// the window and databases alone.
TProgramParts programParts(std::vector<TSubsystem> subsystems = {})
{
    return TProgramParts{MakeMainWindow, std::move(subsystems)};
}

// Throws out of event() for QEvent::User only; other events take the normal QObject path, so the
// object can be created and destroyed like any other.
class Thrower : public QObject {
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Datei gesperrt");
        return QObject::event(e);
    }
};

} // namespace

// Qt Test calls the private slots in the order of their declaration and runs init() and cleanup()
// around each one, and around each row where a _data function supplies rows.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void startsAndEndsInOrder();
    void subsystemsStartAndShutDownInOrder_data();
    void subsystemsStartAndShutDownInOrder();
    void debugModeClosesWithoutQuestion();
    void terminationSignalEndsCleanly();
    void languageFileBesideTheProgram();
    void associationsFileBesideTheProgram();
    void missingMasterDatabaseAborts();
    void damagedMasterDatabaseIsSaidAtStart();
    void unreadableLogoAborts();
    void exceptionInAHandlerIsShownAndTheProgramGoesOn();
    void startsWithItsDataFolderOnAStickNotPluggedIn();
    void dataFolderAtStart_data();
    void dataFolderAtStart();
    void dataFolderWithoutRoomForItsFolders();
    void dataFolderOnAWriteProtectedMedium();

private:
    // Both objects live from init() to cleanup(). A row therefore never sees the files, scripted
    // answers or recorded messages of the one before.
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// Gives the test an empty but existing program directory and an answerer without a script.
// DebugMode and LanguageId are set back by hand because a previous run with /DEBUG or /L:3079
// leaves its values in the globals.
void TestStartup::init()
{
    m_dir = std::make_unique<TempProgramDir>();
    QDir(m_dir->path()).removeRecursively(); // start-up makes every folder itself
    QDir().mkpath(m_dir->path());
    m_answers = std::make_unique<ScriptedAnswerer>();
    DebugMode = false;
    LanguageId = 1031;
}

// Checks that a run has taken down its window, data module and log, whichever way it ended; for
// tests that never call Run the checks hold trivially. The language file is unloaded first, as its
// texts would otherwise replace the German ones that later tests compare.
void TestStartup::cleanup()
{
    UnloadLanguageFile();
    QVERIFY(!MainForm);
    QVERIFY(!DM1);
    QVERIFY(!AppLog);
    m_answers.reset();
    m_dir.reset();
}

// A value that cannot be read changes nothing, which is different from going back to the default:
// with "/L:3079" then "/L:x" the first sets 3079 and the second leaves it there. Switches are
// case-sensitive, and the start value without any argument is 1031.
void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<int>("language");

    QTest::newRow("nothing") << QStringList{} << false << 1031;
    QTest::newRow("/DEBUG") << QStringList{"/DEBUG"} << true << 1031;
    QTest::newRow("lower case is not recognised") << QStringList{"/debug"} << false << 1031;
    QTest::newRow("Austrian") << QStringList{"/L:3079"} << false << 3079;
    QTest::newRow("letters leave the default") << QStringList{"/L:DEA"} << false << 1031;
    QTest::newRow("nothing after the colon") << QStringList{"/L:"} << false << 1031;
    QTest::newRow("the last one wins") << QStringList{"/L:3079", "/L:1031"} << false << 1031;
    QTest::newRow("a bad one keeps the earlier") << QStringList{"/L:3079", "/L:x"} << false << 3079;
    QTest::newRow("lower-case l is something else") << QStringList{"/l:3079"} << false << 1031;
    QTest::newRow("others ignored") << QStringList{"datei.db", "/DEBUG", "/X", "/L:3079"} << true << 3079;
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, debug);
    QFETCH(int, language);
    const TCommandLine c = ParseCommandLine(args);
    QCOMPARE(c.debugMode, debug);
    QCOMPARE(c.languageId, language);
}

// Follows a run without /DEBUG from an old master database to the last log line. Checks made
// inside the timer callback see the running program; those after Run see what it left. A failing
// check in the callback only leaves the callback, so sawWindow and captions prove afterwards that
// it got that far.
void TestStartup::startsAndEndsInOrder()
{
    const QString stammdat = m_dir->file(QStringLiteral("STAMMDAT.db"));
    CreateStmBaseFile(stammdat); // version 1: the start brings it up to date

    bool sawWindow = false;
    QStringList captions;
    // One answer for each attempt to close: Cancel refuses the first, Ok lets the second through.
    // Their order must match the two close() calls below.
    m_answers->messageAnswers = {UserDialogs::Cancel, UserDialogs::Ok};
    QTimer::singleShot(0, [&] {
        // A failed check returns early: the window must close all the same, or the loop never ends.
        const auto closeOnFailure = qScopeGuard([this] {
            // The guard also runs when all checks passed; the window is closed by then and nothing
            // happens.
            if (MainForm && MainForm->isVisible()) {
                // A Cancel still waiting in the script would refuse this close and keep the loop
                // alive.
                m_answers->messageAnswers.clear();
                MainForm->close();
            }
        });
        sawWindow = MainForm && MainForm->isVisible();
        captions << MainForm->windowTitle();
        // Everything start-up makes exists while the program runs.
        QVERIFY(QFileInfo(m_dir->file(QStringLiteral("LOGS"))).isDir());
        QVERIFY(QFileInfo(m_dir->file(QStringLiteral("TEMP"))).isDir());
        for (const char *d : {"DATA/FIS", "DATA/RKB", "DATA/VEREIN"})
            QVERIFY2(QFileInfo(m_dir->file(QLatin1String(d))).isDir(), d);
        QVERIFY(DM1);
        QVERIFY(!LogoImage.isNull());
        QCOMPARE(ReportProjectFile, m_dir->file(QStringLiteral("Torvana.rav")));
        QCOMPARE(MainForm->FMode, quint8(0));
        QVERIFY(!MainForm->close()); // Cancel
        QVERIFY(MainForm->isVisible());
        MainForm->close(); // OK ends the loop
    });
    const int rc = Startup::Run(*qApp, programParts(), m_dir->path(), {}, logo());
    QCOMPARE(rc, 0);
    QVERIFY(sawWindow);
    QCOMPARE(captions, QStringList{"Torvana -- (kein Bewerb/Nennliste geöffnet)"});

    const QStringList lines = logLines();
    QVERIFY(lines.size() >= 3);
    // Matches a line such as "Application 1.2.3(4) starting " followed by exactly 28 dashes.
    QVERIFY(QRegularExpression(QStringLiteral("^Application \\d+\\.\\d+\\.\\d+\\(\\d+\\) starting -{28}$"))
                .match(lines.first())
                .hasMatch());
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Application terminating...", "Application terminated."}));
    // The close that was cancelled must not have logged a termination, so two attempts still leave
    // one line.
    QCOMPARE(lines.count(QStringLiteral("Application terminating...")), 1);

    QCOMPARE(m_answers->texts(), (QStringList{"Wirklich Programm beenden?", "Wirklich Programm beenden?"}));
    QVERIFY(!DebugMode);
    QCOMPARE(LanguageId, 1031);
    QVERIFY(!DeviceTypes);

    // The master database is at its current version, and the window position was stored.
    TScopedDatabase db(stammdat);
    QCOMPARE(DbScalar(db.db(), QStringLiteral("SELECT MAX(version) FROM tblVersion")).toInt(), StmVersion);
    QFile ini(m_dir->file(QStringLiteral("Torvana.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("MainFormTop="));
}

// failingStart and failingStop name the subsystem that throws; an empty string matches none of A,
// B and C. The trace is the full expected sequence. "(window, db)" after a stop means that both
// still existed at that moment, so a subsystem may use them while it shuts down. After a failed
// start the suffix is missing: there is neither a window nor an open master database then.
void TestStartup::subsystemsStartAndShutDownInOrder_data()
{
    QTest::addColumn<QString>("failingStart");
    QTest::addColumn<QString>("failingStop");
    QTest::addColumn<QStringList>("trace");

    const QStringList running{"start A",
                              "start B",
                              "start C",
                              "running",
                              "stop C (window, db)",
                              "stop B (window, db)",
                              "stop A (window, db)"};
    QTest::newRow("in order, the reverse at the end") << QString() << QString() << running;
    // A failed shutdown must not keep the others from stopping.
    QTest::newRow("a shutdown that throws") << QString() << QStringLiteral("B") << running;
    // A subsystem that failed half-way gets its shutdown; the later ones never start.
    QTest::newRow("a start that throws") << QStringLiteral("B") << QString()
                                         << QStringList{"start A", "start B", "stop B", "stop A"};
    QTest::newRow("the first start throws") << QStringLiteral("A") << QString() << QStringList{"start A", "stop A"};
}

// Each fake subsystem writes its step into one shared list, which is then compared with the
// expected trace. The step is written before the throw, so a failing start or stop appears in the
// trace too.
void TestStartup::subsystemsStartAndShutDownInOrder()
{
    QFETCH(QString, failingStart);
    QFETCH(QString, failingStop);
    QFETCH(QStringList, trace);
    CreateStammdatIfMissing(m_dir->file(QStringLiteral("STAMMDAT.db")));

    QStringList seen;
    std::vector<TSubsystem> subsystems;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        // The name is captured by value because the loop variable is gone when Run calls these
        // functions. The rest is captured by reference, which works since Run returns before the
        // locals end.
        subsystems.push_back(TSubsystem{
            name,
            [&, name] {
                seen << QStringLiteral("start ") + name;
                if (name == failingStart)
                    throw std::runtime_error(name.toStdString() + " gescheitert");
            },
            [&, name] {
                // Records what a shutdown can still reach, giving for example "stop C (window,
                // db)", or plain "stop B" when nothing is there.
                QStringList alive;
                if (MainForm)
                    alive << QStringLiteral("window");
                if (DM1 && DM1->cxnStammdat().isOpen())
                    alive << QStringLiteral("db");
                seen << QStringLiteral("stop ") + name
                        + (alive.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(alive.join(QStringLiteral(", "))));
                if (name == failingStop)
                    throw std::runtime_error("hängt");
            }});
    }
    // Armed only when the event loop runs: a pending close would end the next test's loop.
    if (failingStart.isEmpty())
        QTimer::singleShot(0, [&] {
            seen << QStringLiteral("running");
            MainForm->close();
        });
    const int rc =
        Startup::Run(*qApp, programParts(std::move(subsystems)), m_dir->path(), {QStringLiteral("/DEBUG")}, logo());
    QCOMPARE(seen, trace);

    const QStringList lines = logLines();
    if (failingStart.isEmpty()) {
        QCOMPARE(rc, 0);
        QCOMPARE(lines.last(), QStringLiteral("Application terminated."));
    } else {
        // A failed start ends in a non-zero code, one box, and the exception's text in the last
        // log line: for B, "Application aborted: B gescheitert". A failed stop, in the branch
        // above, still gives 0 and a normal last line.
        QVERIFY(rc != 0);
        QCOMPARE(lines.last(), QStringLiteral("Application aborted: %1 gescheitert").arg(failingStart));
        QCOMPARE(m_answers->messages.size(), 1);
    }
    // Checks both directions: the line must be there when B's shutdown throws and absent in the
    // other rows. B is fixed in the text because it is the only subsystem the rows let fail at
    // shutdown.
    QCOMPARE(lines.contains(QStringLiteral("Shutdown B: hängt")), !failingStop.isEmpty());
}

// The counterpart to the run without /DEBUG, where every close asks first. Other tests pass /DEBUG
// for this reason: a single close() ends their loop without a scripted answer.
void TestStartup::debugModeClosesWithoutQuestion()
{
    CreateStammdatIfMissing(m_dir->file(QStringLiteral("STAMMDAT.db")));
    QTimer::singleShot(0, [] { MainForm->close(); });
    QCOMPARE(Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG")}, logo()), 0);
    QVERIFY(DebugMode);
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(logLines().last(), QStringLiteral("Application terminated."));
}

// The signal is raised from inside the event loop and must become an ordinary end of the program.
// Unhandled, SIGTERM would kill the test process itself. /DEBUG is left out on purpose: with it,
// the absence of a question would prove nothing.
void TestStartup::terminationSignalEndsCleanly()
{
    CreateStammdatIfMissing(m_dir->file(QStringLiteral("STAMMDAT.db")));
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QCOMPARE(Startup::Run(*qApp, programParts(), m_dir->path(), {}, logo()), 0);
    QVERIFY(m_answers->messages.isEmpty()); // the system asks, nobody answers
    const QStringList lines = logLines();
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Application terminating...", "Application terminated."}));
}

// The id in the file name has to match the one given with /L:, here 3079. The file translates one
// text looked up by key and one menu entry looked up by its source text, so both ways of
// translating are covered.
void TestStartup::languageFileBesideTheProgram()
{
    CreateStammdatIfMissing(m_dir->file(QStringLiteral("STAMMDAT.db")));
    QFile qm(m_dir->file(QStringLiteral("Torvana_3079.qm")));
    QVERIFY(qm.open(QIODevice::WriteOnly));
    qm.write(QmFileBytes({{"ResourceStrings", "KeinBewerbGeoeffnet", QStringLiteral("(kein Bewerb offen)")},
                          {"TMainForm", "&Datei", QStringLiteral("&Datei (AT)")}}));
    // Closed before the run so that the bytes are on disk when the program loads them.
    qm.close();

    QString caption, firstMenu;
    bool alternativeListHidden = false;
    // The texts are copied while the loop runs, because MainForm no longer exists once Run has
    // returned.
    QTimer::singleShot(0, [&] {
        caption = MainForm->windowTitle();
        firstMenu = MainForm->menuBar()->actions().value(0)->text();
        alternativeListHidden = !MainForm->Action(TCmd::eigenePunkteliste1)->isVisible();
        MainForm->close();
    });
    QCOMPARE(Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG"), QStringLiteral("/L:3079")},
                          logo()),
             0);
    QCOMPARE(LanguageId, 3079);
    QCOMPARE(caption, QStringLiteral("Torvana -- (kein Bewerb offen)"));
    QCOMPARE(firstMenu, QStringLiteral("&Datei (AT)"));
    QVERIFY(alternativeListHidden); // the Austrian variant
}

// The associations the installation ships fill the master database at start, and an office's
// edit of the file reaches it at the next start.
void TestStartup::associationsFileBesideTheProgram()
{
    const QString stammdat = m_dir->file(QStringLiteral("STAMMDAT.db"));
    CreateStammdatIfMissing(stammdat);
    const QString file = m_dir->file(QStringLiteral("verbaende.txt"));
    QVERIFY(QFile::copy(QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/verbaende.txt")), file));
    // QFile::copy takes over the permissions of the source, which may be read-only; the second
    // half of the test has to overwrite this file.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // A single-shot timer fires once, so each run needs a new one. Without it the second run would
    // never end.
    auto run = [&] {
        QTimer::singleShot(0, [] { MainForm->close(); });
        return Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG")}, logo());
    };
    // Opens its own connection after a run has ended and closes it on return, before the next run
    // opens the same database.
    auto rows = [&] {
        TScopedDatabase db(stammdat);
        return DumpRows(db.db(), QStringLiteral("SELECT id, abkz, vgname FROM tblVG ORDER BY id"));
    };
    QCOMPARE(run(), 0);
    const QStringList shipped = rows();
    QCOMPARE(shipped.size(), 16);
    QCOMPARE(shipped.at(1), QStringLiteral("2|BY|Bayern"));

    // The comment line is skipped and the two entries replace the sixteen shipped rows instead of
    // joining them: ids 31 and 32 are all that remains.
    QVERIFY(WriteFile(file, "# eigene Nummern\r\n31 OBB Oberbayern\r\n32 SCH Schwaben\r\n"));
    QCOMPARE(run(), 0);
    QCOMPARE(rows(), (QStringList{"31|OBB|Oberbayern", "32|SCH|Schwaben"}));
}

// No timer is queued here, as the run must fail before its event loop starts. A pending close
// would fire in a later test's loop instead.
void TestStartup::missingMasterDatabaseAborts()
{
    const int rc = Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG")}, logo());
    QVERIFY(rc != 0);
    QVERIFY(!QFileInfo::exists(m_dir->file(QStringLiteral("STAMMDAT.db")))); // never made by accident

    const QStringList lines = logLines();
    // Two lines only, the start and the abort: the run never got as far as a regular termination.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().startsWith(QLatin1String("Application ")));
    QVERIFY2(lines.last().startsWith(QLatin1String("Application aborted: ")), qPrintable(lines.last()));
    QVERIFY(lines.last().contains(QLatin1String("STAMMDAT.db")));

    // The reason is shown, not only logged.
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages.first().icon, UserDialogs::Icon::Error);
    QVERIFY(m_answers->messages.first().text.contains(QLatin1String("STAMMDAT.db")));
}

// A master database with a damaged page still opens; the office is told at start what is wrong
// and what to do, and the program starts.
void TestStartup::damagedMasterDatabaseIsSaidAtStart()
{
    const QString stammdat = m_dir->file(QStringLiteral("STAMMDAT.db"));
    CreateStammdatIfMissing(stammdat);
    {
        // The block closes the connection before the file is damaged from outside, so the rows are
        // on disk and no open connection holds the page.
        TScopedDatabase db(stammdat, false);
        DbExec(db.db(),
               QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (1, 'BY', 'Bayern'), (2, 'SW', "
                              "'Schwaben')"));
    }
    // A result above zero shows that a page was really hit; otherwise the test could pass on an
    // intact file.
    QVERIFY(DamageTablePage(stammdat, QStringLiteral("tblVG"), TDamagedPage::Root) > 0);
    bool windowShown = false;
    QTimer::singleShot(0, [&] {
        windowShown = MainForm && MainForm->isVisible();
        MainForm->close();
    });
    QCOMPARE(Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG")}, logo()), 0);
    QVERIFY(windowShown);
    // One box, and a warning where an abort shows an error, since the start goes on and the window
    // appears.
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages.first().icon, UserDialogs::Icon::Warning);
    const QString text = m_answers->messages.first().text;
    QVERIFY2(
        text.startsWith(
            QStringLiteral("Die Stammdatenbank \"%1\" ist beschädigt:\r\n").arg(QDir::toNativeSeparators(stammdat)))
            && text.contains(QStringLiteral("\"Optionen › Datenbank komprimieren/reparieren › Stammdaten\"")),
        qPrintable(text));
    // The way out once, in the menu's own spelling.
    QCOMPARE(text.count(QStringLiteral("komprimieren/reparieren")), 1);
    QVERIFY(logLines().filter(QStringLiteral("Master database damaged: ")).size() == 1);
}

// The file exists and can be opened, but its content is no picture, so it is decoding that fails.
// Like the missing database this ends before the event loop: an abort line, one box, and no
// "Application terminated.".
void TestStartup::unreadableLogoAborts()
{
    CreateStammdatIfMissing(m_dir->file(QStringLiteral("STAMMDAT.db")));
    const QString bad = m_dir->file(QStringLiteral("logo.jpg"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kein Bild");
    f.close();
    QVERIFY(Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG")}, bad) != 0);
    QVERIFY(logLines().last().startsWith(QLatin1String("Application aborted: ")));
    QVERIFY(!logLines().contains(QStringLiteral("Application terminated.")));
    QCOMPARE(m_answers->messages.size(), 1);
}

// sendEvent passes through the application object's notify(), so the throw is caught there without
// any Run. The box must carry the exception's what() text, and reaching the line after sendEvent
// shows that nothing escaped.
void TestStartup::exceptionInAHandlerIsShownAndTheProgramGoesOn()
{
    Thrower t;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&t, &e);
    QCOMPARE(m_answers->texts(), QStringList{"Datei gesperrt"});
    QCOMPARE(m_answers->messages.first().icon, UserDialogs::Icon::Error);
}

// Qt allows one application object per process, so all tests share this one and hand it to Run
// through qApp. It has to be a TApplication: the exception test starts no program, and only this
// object can turn the throw into a box. The moc output is included below because the Q_OBJECT
// class is declared in this source file.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"

// The whole start as the office meets it: the box before the window, the day's work in DATA, the
// log saying so, nothing on the local disk beneath the stick's mount point.
void TestStartup::startsWithItsDataFolderOnAStickNotPluggedIn()
{
    CreateStammdatIfMissing(m_dir->file(QStringLiteral("STAMMDAT.db")));
    // Only media/stick is made, as an empty mount point; the folder Rennbuero below it is what the
    // start finds missing.
    const QString stick = m_dir->file(QStringLiteral("media/stick/Rennbuero"));
    QVERIFY(QDir().mkpath(m_dir->file(QStringLiteral("media/stick"))));
    {
        // Stored before Run, so that the start reads the stick's path from the settings file like
        // one configured earlier.
        IniFile ini(IniFileName);
        ini.WriteString(QStringLiteral("DATA"), QStringLiteral("DATADIR"), stick);
        ini.UpdateFile();
    }
    m_answers->messageAnswers = {UserDialogs::Cancel};
    bool windowLater = false;
    // Called while the box is open. The flag becomes true only if the window already exists but is
    // not yet visible, and it stays false if no box appears at all.
    m_answers->whileOpen = [&windowLater](const UserDialogs::MessageRequest &) {
        windowLater = MainForm && !MainForm->isVisible();
    };
    QString dataDir;
    QTimer::singleShot(0, [&dataDir] {
        dataDir = Settings.DataDir;
        MainForm->close();
    });
    QCOMPARE(Startup::Run(*qApp, programParts(), m_dir->path(), {QStringLiteral("/DEBUG")}, logo()), 0);
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages.first().text.contains(stick));
    QVERIFY(windowLater);
    QCOMPARE(dataDir, m_dir->file(QStringLiteral("DATA")));
    QVERIFY(QFileInfo(m_dir->file(QStringLiteral("DATA/RKB"))).isDir());
    QVERIFY(QDir(m_dir->file(QStringLiteral("media/stick"))).isEmpty());
    QVERIFY(logLines().contains(
        QStringLiteral("Datenverzeichnis %1 nicht vorhanden, weiter mit %2").arg(stick, m_dir->file("DATA"))));
    // A later write of the settings, a certificate print say, keeps the stick for tomorrow.
    WriteSettings();
    // The folder in use and the configured folder are kept apart: Settings.DataDir was DATA during
    // the run, yet the file still names the stick after a write.
    QCOMPARE(IniFile(IniFileName).ReadString(QStringLiteral("DATA"), QStringLiteral("DATADIR"), {}), stick);
}

void TestStartup::dataFolderAtStart_data()
{
    // "~" stands for the program directory; ~/media/stick is a mount point with nothing mounted.
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("existing");
    // Answers go to the question boxes in order, picked paths to the folder chooser. An empty
    // picked list means that the chooser is cancelled. The last column counts the boxes expected,
    // not the choosers.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("questions");
    const QString stick = QStringLiteral("~/media/stick/Rennbuero");
    using U = UserDialogs::Button;

    QTest::newRow("there") << "~/Rennen" << QStringList{"~/Rennen"} << QList<int>{} << QStringList{} << "~/Rennen" << 0;
    QTest::newRow("the program's DATA is made unasked")
        << QString() << QStringList{} << QList<int>{} << QStringList{} << "~/DATA" << 0;
    // In the box for a missing folder Yes makes it, No lets the user pick another and Cancel goes
    // on with DATA.
    QTest::newRow("stick missing: go on with DATA")
        << stick << QStringList{"~/media/stick"} << QList<int>{U::Cancel} << QStringList{} << "~/DATA" << 1;
    QTest::newRow("stick missing: the box closed")
        << stick << QStringList{"~/media/stick"} << QList<int>{U::Ok} << QStringList{} << "~/DATA" << 1;
    QTest::newRow("stick missing: made on request")
        << stick << QStringList{"~/media/stick"} << QList<int>{U::Yes} << QStringList{} << stick << 1;
    QTest::newRow("stick missing: another picked") << stick << QStringList{"~/media/stick", "~/Anders"}
                                                   << QList<int>{U::No} << QStringList{"~/Anders"} << "~/Anders" << 1;
    // No opens the chooser, which has nothing to return, so the same question comes again; Cancel
    // then settles it. That makes two boxes.
    QTest::newRow("stick missing: picking cancelled asks again")
        << stick << QStringList{"~/media/stick"} << QList<int>{U::No, U::Cancel} << QStringList{} << "~/DATA" << 2;
    QTest::newRow("relative: in the program directory")
        << "Daten" << QStringList{"~/Daten"} << QList<int>{} << QStringList{} << "~/Daten" << 0;
    // The buttons mean something else here: Yes picks another folder and No goes on with DATA.
    // There is no offer to make the folder.
    QTest::newRow("drive letter: go on with DATA")
        << "C:\\Rennen\\Daten\\" << QStringList{} << QList<int>{U::No} << QStringList{} << "~/DATA" << 1;
    QTest::newRow("drive letter: another picked") << "C:\\Rennen\\Daten\\" << QStringList{"~/Anders"}
                                                  << QList<int>{U::Yes} << QStringList{"~/Anders"} << "~/Anders" << 1;
}

// Takes one configured path through the settings file, the folder decision and a later save. It
// calls the steps itself instead of Run, so it needs neither a master database nor an event loop.
void TestStartup::dataFolderAtStart()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, existing);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, picked);
    QFETCH(QString, expected);
    QFETCH(int, questions);
    // Takes its argument by value because replace() changes the string in place. Paths without
    // "~", such as "Daten" or the drive letter path, come back unchanged, and so does the empty
    // one.
    const auto inProgramDir = [this](QString p) { return p.replace(QStringLiteral("~"), m_dir->path()); };
    for (const QString &d : existing)
        QVERIFY(QDir().mkpath(inProgramDir(d)));
    QTemporaryDir elsewhere; // the working folder, never the place of a data folder
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // Declared after the temporary folder and therefore destroyed before it: the process has left
    // the folder by the time it is removed, even when a check returns early.
    const auto back = qScopeGuard([cwd] { QDir::setCurrent(cwd); });
    {
        IniFile ini(IniFileName);
        ini.WriteString(QStringLiteral("DATA"), QStringLiteral("DATADIR"), inProgramDir(configured));
        ini.UpdateFile();
    }
    m_answers->messageAnswers = answers;
    for (const QString &p : picked)
        m_answers->fileAnswers << inProgramDir(p);

    // The order matters: defaults first, then the file over them, and only then the decision about
    // the folder, which works on Settings.DataDir.
    ResetSettingsToDefaults();
    ReadSettings();
    Startup::PrepareDataDir();

    QCOMPARE(Settings.DataDir, inProgramDir(expected));
    for (const char *sub : {"FIS", "RKB", "VEREIN"})
        QVERIFY2(QFileInfo(QDir(Settings.DataDir).filePath(QLatin1String(sub))).isDir(), sub);
    QCOMPARE(m_answers->messages.size(), questions);
    if (questions) {
        QVERIFY2(m_answers->texts().first().startsWith(QStringLiteral("Das Datenverzeichnis")),
                 qPrintable(m_answers->texts().first()));
        // Enter makes nothing; "Ja" says where the folder would be made: in the empty mount
        // point, on the disk that holds it.
        const UserDialogs::MessageRequest &box = m_answers->messages.first();
        const bool drive = configured.startsWith(QStringLiteral("C:"));
        // In both boxes the default button is the one that goes on with DATA, which is No for a
        // drive letter and Cancel otherwise.
        QCOMPARE(box.defaultButton, int(drive ? UserDialogs::No : UserDialogs::Cancel));
        if (!drive)
            QVERIFY2(box.text.contains(QStringLiteral("Ja: das Verzeichnis anlegen, in \"%1\" auf dem Datenträger \"")
                                           .arg(m_dir->file(QStringLiteral("media/stick")))),
                     qPrintable(box.text));
    }
    // Nothing below the empty mount point unless asked for, nothing in the working folder.
    if (expected != QStringLiteral("~/media/stick/Rennbuero"))
        QVERIFY(QDir(m_dir->file(QStringLiteral("media/stick"))).isEmpty());
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // A path like "C:\Rennen" could be taken for a relative name and made as a folder inside the
    // program directory; an entry with a colon would give that away.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter(QStringLiteral(":")),
             QStringList{});
    // A choice for the day, not for the file: tomorrow the stick may be there. A save of other
    // settings, which reads the file again, keeps it for today.
    Settings.CertificateCount = 3;
    WriteSettings();
    ReadSettings();
    // With the stick missing and Cancel chosen, Settings.DataDir is still ~/DATA after the save
    // and the new read, while the file keeps ~/media/stick/Rennbuero.
    QCOMPARE(Settings.DataDir, inProgramDir(expected));
    QCOMPARE(IniFile(IniFileName).ReadString(QStringLiteral("DATA"), QStringLiteral("DATADIR"), {}),
             inProgramDir(configured));
}

// A plain file named RKB stands where the folder should go, so just that one cannot be made. The
// user gets one message with its path, the data folder stays as chosen, and VEREIN is made all the
// same.
void TestStartup::dataFolderWithoutRoomForItsFolders()
{
    QVERIFY(QDir().mkpath(m_dir->file(QStringLiteral("Rennen"))));
    QFile blocker(m_dir->file(QStringLiteral("Rennen/RKB")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings.DataDir = m_dir->file(QStringLiteral("Rennen"));
    Startup::PrepareDataDir();
    QCOMPARE(Settings.DataDir, m_dir->file(QStringLiteral("Rennen")));
    QCOMPARE(m_answers->texts(),
             QStringList{QStringLiteral("Verzeichnispfad \"%1\" kann nicht erzeugt werden").arg(blocker.fileName())});
    QVERIFY(QFileInfo(m_dir->file(QStringLiteral("Rennen/VEREIN"))).isDir());
}

// One box that says why, not one per folder that could not be made.
void TestStartup::dataFolderOnAWriteProtectedMedium()
{
    // The first function fills the medium and the second does the work under test. FIS is there
    // beforehand, so only RKB and VEREIN are left to be made and named in the message.
    const TFullDiskRun run = RunOnMedium(
        TMediumState::WriteProtected,
        [](const QString &stick) { QDir().mkpath(QDir(stick).filePath(QStringLiteral("Rennbuero/FIS"))); },
        [this](const QString &stick) {
            Settings.DataDir = QDir(stick).filePath(QStringLiteral("Rennbuero"));
            Startup::PrepareDataDir();
            // The chosen folder is added behind the messages, because the path of the medium is
            // known only in here. Two lines in the result thus mean one box plus the folder.
            return m_answers->texts() << Settings.DataDir;
        });
    // Where such a medium cannot be provided the test is skipped with the reason, not failed.
    if (!run.ran)
        QSKIP(qPrintable(run.skipReason));
    QCOMPARE(run.lines.size(), 2);
    const QString dir = run.lines.last();
    // A single arg() call fills all three places marked %1 with the folder.
    QCOMPARE(run.lines.first(),
             QStringLiteral("Der Datenträger des Datenverzeichnisses \"%1\" ist schreibgeschützt; die "
                            "Ordner %1/RKB, %1/VEREIN können nicht angelegt werden.")
                 .arg(dir));
}
