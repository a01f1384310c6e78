// The commands of the menu "&Datei" on competition files, run as the main window runs them, on a
// data directory of their own: new, open, copy, save under another name, delete, close, and
// compact and repair.
#include "core/BefehlsKontext.h"
#include "core/BewerbFileCommands.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "core/ui/BewerbFileMenu.h"
#include "core/ui/BewerbFrame.h"
#include "core/ui/Main.h"
#include "platform/PresenceNote.h"

#include "DamagedPages.h"
#include "FullDisk.h"
#include "SlowSyncVfs.h"
#include "DbSchemaDump.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <memory>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <sys/stat.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace BewerbFileCommands;

namespace {

// The query runs on a connection of its own that closes on return, so the value comes from the
// file and not from what DM1 holds open. The second argument is true for reading here and false in
// ExecOn, which writes.
QVariant ScalarOn(const QString &path, const QString &sql)
{
    TScopedDatabase s(path, true);
    return DbScalar(s.db(), sql);
}

// Changes a file behind the program's back, on a separate connection. No transaction is begun, so
// SQLite commits the statement by itself and the change is in the file when the function returns.
void ExecOn(const QString &path, const QString &sql)
{
    TScopedDatabase s(path, false);
    DbExec(s.db(), sql);
}

// Sets or clears the file's immutable flag; false where the file system or the user cannot.
bool SetImmutable(const QString &path, bool on)
{
#ifdef Q_OS_LINUX
    // Opened for reading although the flags are to be changed: the ioctl does not need a writable
    // descriptor, and an immutable file refuses to be opened for writing, so the flag could
    // otherwise be set but not cleared again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The present flags are read first because the later call replaces the whole set. Starting
    // from zero would drop whatever other attributes the file system keeps for the file.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // This is the step that fails for an ordinary user, since setting the immutable flag needs
        // a privilege. The caller takes the false as a reason to skip the test.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#else
    // Outside Linux both parameters are unused and the answer is false, so the row that needs an
    // immutable file is skipped and not failed.
    Q_UNUSED(path);
    Q_UNUSED(on);
    return false;
#endif
}

// Reads through DM1's connection, so it tells which competition the program itself is working on.
// ScalarOn with the same query would tell what a given file holds; the tests use both to catch a
// connection left on the wrong file.
QString BnameOnConnection()
{
    return DbScalar(DM1->cxnBewerb(), QStringLiteral("SELECT bname FROM tblBewerb")).toString();
}

// The note this program writes beside the file.
QString OwnNote(const QString &file) { return TPresenceNote::NoteFileNameOf(file, ThisPresence()); }

// The note of another PC, written `age` seconds ago by the medium's clock.
QString OtherPcNote(const QString &file, const QByteArray &text, int age = 0)
{
    // The host and pid in the name match those in the note texts the tests pass. A second call for
    // the same file truncates and rewrites this one note, which is how a test turns a live note
    // into an old one.
    const QString note = file + QStringLiteral(".zeitnehmung-2-4242.lock");
    QFile f(note);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return QString();
    f.close();
    // The file is closed before and opened again here so that the flush of the text cannot set the
    // time anew afterwards. With age 0 the time of writing stands; with 600 the note looks ten
    // minutes old.
    if (age > 0
        && (!f.open(QIODevice::ReadWrite)
            || !f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime)))
        return QString();
    return note;
}

// "18.12.2026 07:30", as the messages give the time a holder opened the file.
QString SinceText(const QString &note)
{
    // The time in the note's text counts if there is a valid one, else the note file's
    // modification time. Texts such as "host=...\npid=4242\n" carry no time, so there the age
    // given to OtherPcNote shows up in the expected message. The note must still exist when this
    // is called.
    const std::optional<TPresence> p = ReadPresenceText(ReadFile(note));
    const QDateTime since = p && p->since.isValid() ? p->since : QFileInfo(note).lastModified();
    return since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Tells whether a name still points to the same file. A file replaced by a rename can have the
// same bytes, but it has another inode. The result is 0 when the file cannot be examined.
quint64 Inode(const QString &path)
{
    // The keyword struct is needed because the function stat has the same name as the type and
    // would hide it.
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// A second program on the file: holds its note until killed. Its user is `user`.
class TSecondProgram {
public:
    // Returns true only after the child has printed "ready" and its note exists under the expected
    // name, so a test that goes on from here does not race the child's start.
    bool start(const QString &file, const QString &user)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are set so that neither one inherited from the test's own environment can
        // show through as the user. An empty string is passed for the case where no user is known.
        env.insert(QStringLiteral("USER"), user);
        env.insert(QStringLiteral("USERNAME"), user);
        m_child.setProcessEnvironment(env);
        m_child.start(QStringLiteral(PRESENCE_CHILD), {file});
        if (!m_child.waitForStarted())
            return false;
        // Waits for a whole line, as the output may arrive in pieces. waitForReadyRead gives false
        // after ten seconds of silence or when the child ends, so a child that says nothing fails
        // the start and does not hang the test.
        while (!m_child.canReadLine())
            if (!m_child.waitForReadyRead(10000))
                return false;
        // Kept in a member because QProcess gives 0 once the program has ended, while the pid is
        // needed for the signal and is part of the note's name.
        m_pid = m_child.processId();
        // The name is worked out from host, user and pid in the same way as for this program's own
        // note, and not searched for in the folder. The last line of the function then proves that
        // the child wrote exactly this file.
        m_note = TPresenceNote::NoteFileNameOf(file, TPresence{QSysInfo::machineHostName(), user, m_pid, {}, 0, {}});
        return m_child.readLine().trimmed() == "ready" && QFileInfo::exists(m_note);
    }
    // SIGKILL cannot be caught, so the child gets no chance to remove its note. The note left
    // behind by an ended program is what the tests want to see treated as stale.
    void kill9()
    {
        ::kill(pid_t(m_pid), SIGKILL);
        // Waiting collects the ended child. Until then it would remain as a zombie, its pid would
        // still exist, and a check for a running holder could take the note for a live one.
        m_child.waitForFinished();
    }
    QString note() const { return m_note; }
    ~TSecondProgram()
    {
        if (m_child.state() != QProcess::NotRunning)
            kill9();
    }

private:
    QProcess m_child;
    qint64 m_pid = 0;
    QString m_note;
};

// A program killed half-way through a write to `path`: its pages already in the file, the old
// ones in the rollback journal left beside it, hot. False when no such journal came about.
bool KilledDuringAWrite(const QString &path)
{
    // Encoded before the fork, so the child has the bytes of the name ready and needs little more
    // than SQLite's own calls.
    const QByteArray file = QFile::encodeName(path);
    // The child has to die in the middle of a transaction, which a thread or an exception could
    // not imitate: SQLite would roll back and tidy up its journal. The parent only waits and looks
    // at what is left on the disk.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child opens a connection of its own through SQLite's C interface. A connection
        // opened before a fork must not be used on the other side of it. The child also leaves by
        // _exit, so that exit handlers copied from the test program do not run twice.
        sqlite3 *db = nullptr;
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK)
            ::_exit(1);
        // A cache of one page spills the changes into the file before the commit.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; "
                     "UPDATE tblTeilnehmer SET nachname='FREMD' || id, vorname=hex(randomblob(40));",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    // The update gives each row a first name of 80 characters, the hex form of 40 random bytes, so
    // rows grow and pages are rewritten. The commit is missing on purpose: only an unfinished
    // transaction leaves a journal that SQLite must play back.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that could not open the file ends by _exit(1) and not by a signal, so it yields
    // false. An empty or absent journal yields false as well, because the tests built on it would
    // then prove nothing.
    return WIFSIGNALED(status) && QFileInfo(path + QStringLiteral("-journal")).size() > 0;
}

} // namespace

// Each test sets the answers to the dialogs beforehand, runs a command through the menu or by its
// function, and then compares the messages asked for, the global Bewerb, DM1's connection and the
// file itself. The files are mostly read after DM1->CloseBewerb(), on a separate connection, so
// that what counts is what reached the disk.
class TestBewerbFileCommands : public QObject {
    Q_OBJECT

private:
    // Declared before m_env, which is built from it; members are destroyed in reverse order, so
    // the templates outlive the environment that refers to them.
    std::unique_ptr<CompetitionTemplates> m_templates;
    std::unique_ptr<TempCompetitionEnv> m_env;

    // The name may contain a folder such as "VEREIN/Alt.mdb", or climb out of the data directory
    // with "../" to reach the program's own files. The path is only joined here and not checked or
    // created.
    QString data(const QString &name) const { return QDir(Settings.DataDir).filePath(name); }

    // A stored competition file of the type, written as the program writes one.
    QString stored(int typ, const QString &name)
    {
        // The record is a local one, so the global Bewerb and the window stay as they were.
        // WriteData chooses the path: type 8 lands in VEREIN, and the file is named after bname.
        TBewerb b(false, quint8(typ));
        b.bname = name;
        b.ort = QStringLiteral("Ort von ") + name;
        b.disziplin[3].aktiv = true;
        b.disziplin[3].bewerbsbezeichnung = QStringLiteral("Slalom");
        b.WriteData(CurrentBefehlsKontext());
        // Saving leaves DM1 connected to the new file. Without closing it here, the tests would
        // damage, compare or replace a file that the program still holds open.
        DM1->CloseBewerb();
        return b.datei;
    }

    // Opens the file as the competition of the window, as the open command does.
    void open(const QString &path)
    {
        QVERIFY(OpenFile(path));
        // OpenFile is called without the command around it, so mode and caption are set by hand.
        // The mode matters to later steps: Schliessen, for one, does nothing unless it is
        // ModeBewerb.
        MainForm->FMode = ModeBewerb;
        MainForm->ShowTitle(Bewerb);
    }

    // Tests that fill in the frame or read the caption as a user sees it wait here until the
    // window is active, as showing a window only starts that process.
    void showWindow()
    {
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
    }

    // A race of `runners` entrants with two runs each in the giant slalom.
    static void fillRace(const QString &path, int runners)
    {
        // All rows go into one transaction; otherwise SQLite would commit after each insert, 1800
        // times for 600 runners. Start number and id are equal and the times follow from the id:
        // runner 417 gets 65.17 and 66.17, which lets a test recognise a single row after a
        // repair.
        TScopedDatabase s(path, false);
        TDbTransaction tx(s.db());
        for (int i = 1; i <= runners; ++i) {
            DbExec(s.db(),
                   QStringLiteral(
                       "INSERT INTO tblTeilnehmer (id, nachname, vorname, slaktiv, startnrsl) VALUES (?, ?, ?, 1, ?)"),
                   {i, QStringLiteral("NACHNAME%1").arg(i), QStringLiteral("Vorname mit Text %1").arg(i), i});
            for (int run = 1; run <= 2; ++run)
                DbExec(s.db(),
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 3, ?, 0, ?)"),
                       {i, run, 60.0 + i / 100.0 + run});
        }
        // The rows are stored only by this call. It has to come before the transaction object goes
        // out of scope.
        tx.Commit();
    }

    // How many rows the page holds, read before it is damaged.
    static int rowsOnPage(const QString &path, int page)
    {
        // dbstat is SQLite's table of page statistics, and ncell counts the cells of one page. On
        // a leaf of a rowid table a cell is a row, so this is the number of rows that the loss of
        // the page costs.
        return ScalarOn(path, QStringLiteral("SELECT ncell FROM dbstat WHERE pageno=%1").arg(page)).toInt();
    }

    // The runners' ids from 1 to `runners` missing in the file.
    static QList<int> missingRunners(const QString &path, int runners)
    {
        // The ids are gathered in a set and then checked from 1 upwards, so the result is in
        // ascending order. repairLosesOnlyTheDamagedLeaves relies on that when it takes the first
        // and last entry as the ends of the gap.
        QSet<int> present;
        TScopedDatabase s(path, true);
        QSqlQuery q = DbExec(s.db(), QStringLiteral("SELECT id FROM tblTeilnehmer"));
        while (DbNext(q))
            present.insert(q.value(0).toInt());
        QList<int> missing;
        for (int i = 1; i <= runners; ++i)
            if (!present.contains(i))
                missing << i;
        return missing;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Built once for the whole run, because init() needs them for each test's fresh directory
        // and making them again every time would only cost time. An invalid set stops the run
        // here.
        m_templates = std::make_unique<CompetitionTemplates>(QList<int>{0, 2, 8});
        QVERIFY(m_templates->isValid());
    }

    void init()
    {
        // The environment comes first: the files written below go through ProgramFile into its
        // directory, and the window is created only when that directory stands.
        m_env = std::make_unique<TempCompetitionEnv>(*m_templates);
        QVERIFY(m_env->isValid());
        // The bytes C3 96 are the UTF-8 form of the capital O with umlaut; the escape ends there
        // because the next letter, s, is no hex digit. AUT is the first line, and the tests select
        // it as index 0 of the nation box.
        QVERIFY(
            WriteFile(ProgramFile(QStringLiteral("countries.txt")), "AUT \xC3\x96sterreich\r\nGER Deutschland\r\n"));
        LanguageId = 1031;
        Bewerb = nullptr;
        MainForm = new TMainForm;
        // The tests call Timer1Timer themselves where the window has to react. A running timer
        // could close a frame or change the caption between two checks.
        MainForm->Timer1->stop();
    }

    void cleanup()
    {
        // The reverse of init(): the window goes before the competition it shows, and the
        // directory last, when nothing works on files in it any more. It also runs after a failed
        // test, so the next one starts with a null Bewerb.
        delete MainForm;
        delete Bewerb;
        Bewerb = nullptr;
        m_env.reset();
    }

    // Every competition type and both kinds of file: new, parameters, save, close, open again.
    void newSaveCloseOpen_data()
    {
        QTest::addColumn<bool>("nennliste");
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("folder");
        // Two kinds of file times eleven types make 22 rows. Kind and type number both go into the
        // row's name, which keeps the names distinct, and the expected folder comes from the type.
        for (bool nennliste : {false, true})
            for (int typ : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
                QTest::addRow("%s type %d", nennliste ? "entry list" : "competition", typ)
                    << nennliste << typ << BewerbsartOrdner(typ);
    }

    void newSaveCloseOpen()
    {
        QFETCH(bool, nennliste);
        QFETCH(int, typ);
        QFETCH(QString, folder);
        showWindow();
        TMainForm &f = *MainForm;
        NeuBewerb(f, nennliste, typ);
        auto *fr = qobject_cast<TFrameBewerb *>(CurrentFrame);
        QVERIFY(fr);
        QCOMPARE(f.FMode, quint8(ModeBewerbsparameter));
        // A new competition exists only in the frame until it is saved. The global becomes a
        // record once the frame has been left after the save, which is checked below.
        QVERIFY(!Bewerb);

        const QString name = QStringLiteral("Lauf %1%2").arg(typ).arg(nennliste ? "N" : "B");
        fr->edtBewerbsname->setText(name);
        fr->edtOrt->setText(QStringLiteral("Oberjoch"));
        fr->cbbNation->setCurrentIndex(0); // AUT
        TFrameBewerb::SetEditText(fr->edtSaison, QStringLiteral("2027"));
        fr->chkDisziplin[3]->setChecked(true);
        fr->cbbDurchgaenge[3]->setCurrentIndex(0);
        // The number must have the form the type asks for. Types 0 and 1 take a code with the
        // nation in front; types 2, 4 and 6 keep what the frame has put from the fifth character
        // on and get only new first four; the others take free text.
        QString nummer = QStringLiteral("K-17");
        if (typ <= 1)
            nummer = QStringLiteral("AUT0042.017");
        else if (typ == 2 || typ == 4 || typ == 6)
            nummer = QStringLiteral("0815") + TFrameBewerb::EditText(fr->edtBewerbsnummer[3]).mid(4);
        TFrameBewerb::SetEditText(fr->edtBewerbsnummer[3], nummer);
        fr->edtBewerbsbezeichnung[3]->setText(QStringLiteral("Slalom"));
        // The frame has two fields for one stored text. They come back as a single value with a
        // line break between them, "Slalom\r\n2. Lauf", which is compared after reopening.
        fr->edtBewerbsbezeichnungA[3]->setText(QStringLiteral("2. Lauf"));
        TFrameBewerb::SetEditText(fr->edtDatumStart[3], QStringLiteral("10.01.2027"));
        TFrameBewerb::SetEditText(fr->edtDatumRang[3], QStringLiteral("11.01.2027"));
        fr->chkMannschaftswertung->setChecked(true);
        fr->chkFussLogo->setChecked(true);
        fr->edtBildhoehe->setText(QStringLiteral("15"));
        fr->SaveIfValid();
        QVERIFY(fr->CloseRequested());

        // The frame asks to be closed, but it is the window's timer routine that removes it and
        // takes over the saved record. The timer is stopped in init(), so it is called by hand.
        f.Timer1Timer();
        QVERIFY(!CurrentFrame);
        QVERIFY(Bewerb);
        QCOMPARE(f.FMode, quint8(ModeBewerb));
        const QString file = QDir(data(folder)).filePath(name + QStringLiteral(".db"));
        QCOMPARE(Bewerb->datei, file);
        QVERIFY(f.windowTitle().contains(name));
        // A copy is needed because closing the competition below discards the record. IsEqual then
        // compares what was saved with what is read from the file again.
        const std::unique_ptr<TBewerb> saved = TBewerb::CreateCopy(*Bewerb);
        // The other PCs see it open here from its first save on.
        QCOMPARE(ReadPresenceText(ReadFile(OwnNote(file)))->pid, QCoreApplication::applicationPid());

        // Answers have to be in place before the command runs, as the dialogs take them from this
        // list while trigger() is still on the stack.
        m_env->answers().messageAnswers = {UserDialogs::Yes};
        f.Action(TCmd::Schliessen1)->trigger();
        QCOMPARE(m_env->answers().texts(), QStringList{QStringLiteral("Wirklich Bewerb schließen?")});
        QVERIFY(!Bewerb);
        // The note goes with the competition. Left behind, it would tell other PCs that the file
        // is still open here.
        QVERIFY(!QFileInfo::exists(OwnNote(file)));
        QCOMPARE(f.FMode, quint8(ModeKeinBewerb));

        m_env->answers().fileAnswers = {file};
        f.Action(TCmd::Oeffnen1)->trigger();
        QVERIFY(Bewerb);
        QCOMPARE(f.FMode, quint8(ModeBewerb));
        QVERIFY(Bewerb->IsEqual(*saved));
        QCOMPARE(Bewerb->typ, quint8(typ));
        QCOMPARE(Bewerb->nennliste, nennliste);
        QCOMPARE(Bewerb->ort, QStringLiteral("Oberjoch"));
        QCOMPARE(Bewerb->nation, QStringLiteral("AUT"));
        QCOMPARE(Bewerb->saison, qint16(2027));
        const TDisziplin &sl = Bewerb->disziplin[3];
        QVERIFY(sl.aktiv);
        QCOMPARE(sl.durchgaenge, quint8(1));
        QCOMPARE(sl.bewerbsnummer, nummer);
        QCOMPARE(sl.bewerbsbezeichnung, QStringLiteral("Slalom\r\n2. Lauf"));
        QCOMPARE(DateToStr(sl.datum_startliste), QStringLiteral("10.01.2027"));
        QVERIFY(Bewerb->mannschaftswertung);
        // Starts at 0 so that the 15 compared below can only come from the stored logo's height
        // and not from a value left in the variable.
        int hoehe = 0;
        QVERIFY(Bewerb->GetFussLogo(hoehe));
        QCOMPARE(hoehe, 15);
        QCOMPARE(m_env->answers().messages.size(), 1); // nothing but the close question
    }

    void openUpgradesOldFile()
    {
        const QString path = data(QStringLiteral("RKB/Alt.db"));
        CreateBwbBaseFile(path, 2);
        ExecOn(path, QStringLiteral("UPDATE tblBewerb SET bname='Alt'"));
        // Confirms that the file really starts at version 1. Without this check the test would
        // also pass if the helper already made a file of the current version and Oeffnen upgraded
        // nothing.
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT version FROM tblVersion")).toInt(), 1);
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);
        QVERIFY(m_env->answers().messages.isEmpty());
        QVERIFY(Bewerb);
        QCOMPARE(Bewerb->bname, QStringLiteral("Alt"));
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
        QVERIFY(MainForm->windowTitle().contains(QStringLiteral("Alt (Bewerb")));
        QCOMPARE(BnameOnConnection(), QStringLiteral("Alt"));
        // The connection is closed before the version is read, so the number comes from the
        // finished file and not from a state that only the program's connection sees.
        DM1->CloseBewerb();
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);
    }

    // A file that cannot be opened leaves the competition open before, on its own file.
    void openRefusedKeepsPrevious_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withOpen");
        for (bool withOpen : {true, false}) {
            // Each kind of damage appears twice, once with a competition open and once without.
            // The suffix keeps the fourteen row names apart.
            const char *suffix = withOpen ? "" : ", none open";
            QTest::addRow("too new%s", suffix) << "version"
                                               << "Unbekanntes Datenbankschema \"99\" vorgefunden." << withOpen;
            QTest::addRow("not a database%s", suffix)
                << "text"
                << "DB-Fehler [Oeffnen]: Die Datei ist beschädigt oder keine Bewerbsdatei: file is not a database"
                << withOpen;
            QTest::addRow("no record%s", suffix) << "record"
                                                 << "DB-Fehler [TBewerb.RefreshData]: " << withOpen;
            QTest::addRow("master database%s", suffix) << "master"
                                                       << "ist keine Bewerbsdatei." << withOpen;
            QTest::addRow("template%s", suffix) << "template"
                                                << "ist keine Bewerbsdatei." << withOpen;
            QTest::addRow("empty file%s", suffix) << "empty"
                                                  << "ist leer (0 Byte) und enthält keinen Bewerb." << withOpen;
            QTest::addRow("folder%s", suffix) << "folder"
                                              << "ist ein Ordner, keine Datenbankdatei" << withOpen;
        }
    }

    void openRefusedKeepsPrevious()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QFETCH(bool, withOpen);
        const QString a = stored(8, QStringLiteral("Erster"));
        // Most kinds of damage are done to this good file. For the master database, the template
        // and the folder the path is changed below, as there the refused thing is itself intact
        // but of the wrong kind.
        QString bad = stored(8, QStringLiteral("Schlecht"));
        if (damage == QLatin1String("master")) {
            // The master database is created as a valid SQLite file, so the refusal has to come
            // from its contents and not from SQLite.
            bad = ProgramFile(QStringLiteral("STAMMDAT.db"));
            QVERIFY(CreateStammdatIfMissing(bad));
        } else if (damage == QLatin1String("template")) {
            bad = ProgramFile(TemplateFileName(8));
        }
        if (damage == QLatin1String("version"))
            ExecOn(bad, QStringLiteral("UPDATE tblVersion SET version=99"));
        else if (damage == QLatin1String("record"))
            ExecOn(bad, QStringLiteral("DELETE FROM tblBewerb"));
        else if (damage == QLatin1String("text"))
            QVERIFY(WriteFile(bad, QByteArray("Dies ist keine Datenbank.\r\n").repeated(200)));
        else if (damage == QLatin1String("empty"))
            QVERIFY(WriteFile(bad, QByteArray()));
        if (damage == QLatin1String("folder")) {
            bad = data(QStringLiteral("VEREIN/Ordner.db"));
            QVERIFY(QDir().mkpath(bad));
        }
        // Taken after the damage, because the question is what the attempt to open does to the
        // file, not what the test did to it.
        const QByteArray badBefore = ReadFile(bad);
        // Stays null in the rows without an open competition, so the one comparison of Bewerb with
        // it below covers both cases.
        TBewerb *before = nullptr;
        if (withOpen) {
            open(a);
            before = Bewerb;
        }
        const QString caption = MainForm->windowTitle();
        const quint8 mode = MainForm->FMode;

        m_env->answers().fileAnswers = {bad};
        Oeffnen(*MainForm);
        QVERIFY(!m_env->answers().messages.isEmpty());
        // Only the first message is looked at, and only for a part of its text. In the row without
        // a record the expected text is just the beginning, as what follows is the database's own
        // wording.
        QVERIFY2(m_env->answers().messages[0].text.contains(message), qPrintable(m_env->answers().messages[0].text));
        QCOMPARE(Bewerb, before);
        QCOMPARE(MainForm->FMode, mode);
        QCOMPARE(MainForm->windowTitle(), caption);
        if (damage == QLatin1String("master") || damage == QLatin1String("template")
            || damage == QLatin1String("empty"))
            QCOMPARE(ReadFile(bad), badBefore); // not upgraded as a competition
        if (withOpen) {
            QCOMPARE(DM1->BewerbFile(), a);
            QCOMPARE(BnameOnConnection(), QStringLiteral("Erster"));
        } else {
            // With no competition open before, the connection must not stay on the refused file,
            // or the next command would work on it.
            QVERIFY(DM1->BewerbFile().isEmpty());
        }
    }

    // A read-only file opens for reading, and says at once that nothing can be saved in it.
    void readOnlyFileSaysSoOnOpen()
    {
        const QString path = stored(8, QStringLiteral("Archiv"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);
        // Write permission is given back before the checks, because a failing QCOMPARE leaves the
        // function at once and would leave a protected file in the test's directory.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(m_env->answers().texts(),
                 QStringList{QStringLiteral("Die Bewerbsdatei \"%1\" ist schreibgeschützt. Änderungen können nicht "
                                            "gespeichert werden.")
                                 .arg(path)});
        QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Warning);
        QVERIFY(Bewerb);
        QCOMPARE(Bewerb->datei, path);
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
    }

    // An office's file of the earlier Access format is named for what it is, not called damaged.
    void accessFileIsNamed_data()
    {
        QTest::addColumn<QByteArray>("engine");
        QTest::newRow("Jet") << QByteArray("Jet");
        QTest::newRow("ACE") << QByteArray("ACE");
    }
    void accessFileIsNamed()
    {
        QFETCH(QByteArray, engine);
        const QString a = stored(8, QStringLiteral("Erster"));
        open(a);
        TBewerb *before = Bewerb;
        const QString path = data(QStringLiteral("VEREIN/Alt.mdb"));
        // The length is given as 4 because the text contains zero bytes and an ordinary C string
        // would end at the first. With the name of the engine and the closing zero the header is
        // 20 bytes long.
        QByteArray header = QByteArray::fromRawData("\0\1\0\0", 4) + "Standard " + engine + " DB" + '\0';
        // Filled up to 4096 bytes with a byte that has no meaning, so the file has a plausible
        // size and only its first bytes can identify it.
        QVERIFY(WriteFile(path, header + QByteArray(4096 - header.size(), char(0x5A))));
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);
        QCOMPARE(m_env->answers().texts(),
                 QStringList{QStringLiteral("Die Datei \"%1\" ist eine Access-Datenbank (%2-Format) einer früheren "
                                            "Programmversion. Diese Version liest nur Bewerbsdateien im SQLite-Format.")
                                 .arg(path, QLatin1String(engine))});
        QCOMPARE(Bewerb, before);
        QCOMPARE(DM1->BewerbFile(), a);
    }

    // An older file that cannot be written opens from an upgraded copy, and says where; the file
    // itself is only read, and the competition can be saved elsewhere.
    // Marked read-only, or immutable: the one protection root cannot write through, as a stick
    // with its switch on refuses every writer.
    void readOnlyOlderFileOpensFromACopy_data()
    {
        QTest::addColumn<bool>("immutable");
        QTest::newRow("marked read-only") << false;
        QTest::newRow("immutable") << true;
    }
    void readOnlyOlderFileOpensFromACopy()
    {
        QFETCH(bool, immutable);
        // The upgraded copy is expected below this folder, so it is made beforehand; the check of
        // the copy's path further down relies on it.
        QVERIFY(QDir().mkpath(ProgramFile(QStringLiteral("TEMP"))));
        const QString path = data(QStringLiteral("RKB/Alt.db"));
        CreateBwbBaseFile(path, 2);
        ExecOn(path, QStringLiteral("UPDATE tblBewerb SET bname='Alt'"));
        // The bytes before opening are the measure for the promise that the file is only read.
        // They are compared twice, after opening and again after saving elsewhere.
        const QByteArray bytes = ReadFile(path);
        if (immutable) {
            if (!SetImmutable(path, true))
                QSKIP("the file system or the user cannot mark a file immutable");
        } else {
            QVERIFY(
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        // Runs however the test ends, so the directory can be removed. The immutable flag has to
        // be cleared first, since permissions of an immutable file cannot be changed; in the other
        // row clearing it changes nothing.
        const auto writable = qScopeGuard([&] {
            SetImmutable(path, false);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);

        QVERIFY(Bewerb);
        // The record names the copy, not the file that was chosen. The message must therefore name
        // both: the original by its path and the copy by its folder.
        const QString copy = Bewerb->datei;
        const QString folder = QDir::toNativeSeparators(QFileInfo(copy).absolutePath());
        QCOMPARE(m_env->answers().texts(),
                 QStringList{QStringLiteral("Die Bewerbsdatei \"%1\" ist schreibgeschützt und hat ein älteres Format, "
                                            "das erst aktualisiert werden muss. Sie wird aus einer aktualisierten "
                                            "Kopie in \"%2\" nur zum Lesen geöffnet; Änderungen können nicht "
                                            "gespeichert werden. Mit \"Speichern unter\" kann der Bewerb an einem "
                                            "beschreibbaren Ort weitergeführt werden.")
                                 .arg(path, folder)});
        QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Warning);
        QVERIFY2(copy.startsWith(ProgramFile(QStringLiteral("TEMP")) + u'/'), qPrintable(copy));
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("Alt.db"));
        QCOMPARE(Bewerb->bname, QStringLiteral("Alt"));
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
        // The copy itself lacks write permission too, so work saved into a temporary folder by
        // mistake is refused and cannot be lost there.
        QVERIFY(!(QFileInfo(copy).permissions() & QFileDevice::WriteOwner));
        QCOMPARE(ScalarOn(copy, QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);
        QCOMPARE(ReadFile(path), bytes);

        const QString saved = data(QStringLiteral("RKB/Weiter.db"));
        // Shows the way out that the message offers: from the protected copy, save-as leads to a
        // writable file of the current version, and the competition continues on that one.
        QVERIFY(SaveAs(saved));
        QCOMPARE(Bewerb->datei, saved);
        QCOMPARE(ScalarOn(saved, QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);
        QCOMPARE(ReadFile(path), bytes);
    }

    // On a write-protected stick an older file opens from an upgraded copy, for reading only,
    // whoever runs the program: root may write any file the permissions refuse.
    void olderFileOnAWriteProtectedMedium()
    {
        QVERIFY(QDir().mkpath(ProgramFile(QStringLiteral("TEMP"))));
        // The first function prepares the medium while it can still be written, the second works
        // on it once it is protected. The second returns lines of text and checks nothing itself,
        // because QVERIFY and QCOMPARE leave by a plain return, which a function with a result
        // does not allow.
        const TFullDiskRun run = RunOnMedium(
            TMediumState::WriteProtected,
            [](const QString &stick) {
                const QString path = QDir(stick).filePath(QStringLiteral("Alt.db"));
                CreateBwbBaseFile(path, 2);
                ExecOn(path, QStringLiteral("UPDATE tblBewerb SET bname='Alt'"));
            },
            [this](const QString &stick) {
                QStringList out;
                const QString path = QDir(stick).filePath(QStringLiteral("Alt.db"));
                // A refusal becomes a line of its own with the messages shown so far, so the
                // comparison at the end prints the reason and not just a difference.
                if (!OpenFile(path))
                    return QStringList{QStringLiteral("not opened: ") + m_env->answers().texts().join(u'|')};
                out << QStringLiteral("copy in TEMP: %1").arg(Bewerb->datei.startsWith(ProgramFile("TEMP") + u'/'));
                out << QStringLiteral("read only: %1").arg(CurrentBefehlsKontext().NurLesen());
                // The flag in the context is one thing, the connection another. This statement
                // bypasses the program's own checks and must still be refused by the database.
                try {
                    DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblBewerb SET ort='Geaendert'"));
                    out << QStringLiteral("write taken");
                } catch (const std::exception &) {
                    out << QStringLiteral("write refused");
                }
                // Closed first, so that the count below comes from the copy on the disk. It asks
                // for rows with the changed venue and expects none.
                DM1->CloseBewerb();
                out << QStringLiteral("copy unchanged: %1")
                           .arg(ScalarOn(Bewerb->datei,
                                         QStringLiteral("SELECT count(*) FROM tblBewerb "
                                                        "WHERE ort='Geaendert'"))
                                    .toInt()
                                == 0);
                return out;
            });
        if (!run.ran)
            QSKIP(qPrintable(run.skipReason));
        QCOMPARE(run.lines,
                 (QStringList{QStringLiteral("copy in TEMP: 1"), QStringLiteral("read only: 1"),
                              QStringLiteral("write refused"), QStringLiteral("copy unchanged: 1")}));
    }

    // A stick pulled while its competition is open: every command names the file and its medium;
    // plugged in again, the next command works on a connection opened afresh.
    void pulledStickComesBack()
    {
        // Made before any file is opened, because SQLite settles on a VFS when a connection is
        // opened; one opened earlier would not notice the pull.
        TSlowSyncVfs stick;
        QVERIFY(stick.isValid());
        const QString path = stored(8, QStringLiteral("Stick"));
        fillRace(path, 20);
        open(path);
        // Declared after the VFS, so it runs before the VFS is destroyed, also when a check fails.
        // A connection must not outlive the VFS it works through.
        const auto closed = qScopeGuard([] { DM1->CloseBewerb(); });
        const TBefehlsKontext c = CurrentBefehlsKontext();
        const QString runners = QStringLiteral("SELECT count(*) FROM tblTeilnehmer");
        QCOMPARE(DbScalar(DM1->cxnBewerb(), runners).toInt(), 20);

        stick.pull();
        const QString folder = data(QStringLiteral("VEREIN"));
        // With the folder renamed the path itself is gone, as it is when a stick has been taken
        // out. pull() alone acts on the VFS and leaves the directory in place.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".weg")));
        const QString unreachable =
            QStringLiteral("Der Datenträger der Datei \"%1\" ist nicht erreichbar").arg(QDir::toNativeSeparators(path));
        // Asked twice because the first failure may change the state of the connection. The second
        // command must give the same message naming the file, and not some follow-up error.
        for (int command = 0; command < 2; ++command) {
            QString said;
            try {
                DbScalar(DM1->cxnBewerb(), runners);
            } catch (const EDatabaseError &e) {
                said = e.message();
            }
            QVERIFY2(said.startsWith(unreachable), qPrintable(said));
        }
        Bewerb->ort = QStringLiteral("Neuer Ort");
        // The failed save both throws and shows the message. The new venue stays in the record in
        // memory, which is what the repeated save further down stores.
        QVERIFY_THROWS_EXCEPTION(std::exception, Bewerb->WriteData(c));
        QVERIFY2(m_env->answers().texts().join(u'|').contains(unreachable),
                 qPrintable(m_env->answers().texts().join(u'|')));

        // The path is put back before the VFS is released, so the medium is complete again when
        // the next command tries it.
        QVERIFY(QDir().rename(folder + QStringLiteral(".weg"), folder));
        stick.plugBack();
        // The same call that failed twice above. The test opens nothing itself; reconnecting is
        // left to the access to the connection.
        QCOMPARE(DbScalar(DM1->cxnBewerb(), runners).toInt(), 20);
        Bewerb->WriteData(c);
        DM1->CloseBewerb();
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT ort FROM tblBewerb")).toString(), QStringLiteral("Neuer Ort"));
        QCOMPARE(ScalarOn(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QVERIFY(QString::fromUtf8(ReadFile(m_env->log().fileName()))
                    .contains(QStringLiteral("Connection reopened, the medium is back: ") + path));
    }

    // Without a folder for the copy the file is not opened, and the box says why.
    void readOnlyOlderFileWithoutRoomForACopy()
    {
        const QString a = stored(8, QStringLiteral("Erster"));
        open(a);
        TBewerb *before = Bewerb;
        // A plain file takes the place of the folder TEMP, so no directory can be made under that
        // name.
        QDir(ProgramFile(QStringLiteral("TEMP"))).removeRecursively();
        QVERIFY(WriteFile(ProgramFile(QStringLiteral("TEMP")), "kein Ordner"));
        const QByteArray tmpdir = qgetenv("TMPDIR");
        // The system's temporary folder is taken away as well: the path leads through the plain
        // file just written and therefore cannot exist or be created. The old value is kept to be
        // restored at the end.
        qputenv("TMPDIR", QFile::encodeName(ProgramFile(QStringLiteral("TEMP/fehlt"))));
        // A null array means the variable was not set at all, an empty one that it was set to
        // nothing. The difference is kept, so that later tests find the environment exactly as
        // before.
        const auto restore = qScopeGuard([&] {
            if (tmpdir.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpdir);
        });
        const QString path = data(QStringLiteral("RKB/Alt.db"));
        CreateBwbBaseFile(path, 2);
        const QByteArray bytes = ReadFile(path);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const auto writable =
            qScopeGuard([&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);
        const QStringList texts = m_env->answers().texts();
        QCOMPARE(texts.size(), 1);
        // Only the beginning is compared, because the reason that follows comes from the failed
        // attempt to make the copy.
        QVERIFY2(texts[0].startsWith(QStringLiteral("Die Bewerbsdatei \"%1\" ist schreibgeschützt; eine aktualisierte "
                                                    "Kopie konnte nicht angelegt werden: ")
                                         .arg(path)),
                 qPrintable(texts[0]));
        QCOMPARE(Bewerb, before);
        QCOMPARE(DM1->BewerbFile(), a);
        QCOMPARE(ReadFile(path), bytes);
    }

    // A competition other programs have open opens for writing all the same, after a box that
    // names them, one line each; a note whose holder ended counts for nothing and is removed.
    void notesOfOthersOnOpen_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<int>("age"); // seconds since it was written, by the medium's clock
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("details"); // what the box says of the holder; "": no box
        // A real program is started and waited for, so that the note can point to one that has
        // ended. QProcess reports pid 0 by then, and in that case 999999 is written into the note.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        gone.waitForFinished();
        // Names this very machine, so the pid can be checked here. For a note of another PC that
        // is impossible, and there its age decides, as the row with 600 seconds shows.
        const QByteArray deadHere = "host=" + QSysInfo::machineHostName().toUtf8()
            + "\nuser=anna\npid=" + QByteArray::number(gone.processId() ? gone.processId() : 999999) + "\n";
        QTest::newRow("none") << QByteArray() << 0 << false << "";
        QTest::newRow("other PC") << QByteArray("host=zeitnehmung-2\nuser=anna\npid=4242\n") << 0 << false
                                  << "Benutzer anna, seit ";
        QTest::newRow("other PC, no user")
            << QByteArray("host=zeitnehmung-2\nuser=\npid=4242\n") << 0 << false << "seit ";
        QTest::newRow("other PC, older version's lock")
            << QByteArray("machine=zeitnehmung-2\nuser=anna\npid=4242\n") << 0 << true << "Benutzer anna, seit ";
        QTest::newRow("other PC, not refreshed for 10 minutes")
            << QByteArray("host=zeitnehmung-2\nuser=anna\npid=4242\n") << 600 << false << "";
        QTest::newRow("this PC, its program ended") << deadHere << 0 << false << "";
        QTest::newRow("unreadable") << QByteArray("host=\n") << 0 << false << "";
    }
    void notesOfOthersOnOpen()
    {
        QFETCH(QByteArray, note);
        QFETCH(int, age);
        QFETCH(bool, legacy);
        QFETCH(QString, details);
        showWindow();
        const QString previous = stored(8, QStringLiteral("Vorher"));
        open(previous);
        const QString path = stored(8, QStringLiteral("Geteilt"));
        QString noteFile;
        if (!note.isEmpty()) {
            noteFile = OtherPcNote(path, note, age);
            QVERIFY(!noteFile.isEmpty());
            if (legacy) {
                // The earlier program kept its lock under the file's name with ".lock" alone.
                // Renaming leaves the modification time as it was, so SinceText still gives the
                // right time from the new name.
                QVERIFY(QFile::rename(noteFile, path + QStringLiteral(".lock")));
                noteFile = path + QStringLiteral(".lock");
            }
        }

        QVERIFY(OpenFile(path));
        MainForm->ShowTitle(Bewerb);
        const QStringList texts = m_env->answers().texts();
        // Empty details stand for three situations in which nothing is shown: no note at all, a
        // stale one and an unreadable one. In the latter two the note must also have been removed.
        if (details.isEmpty()) {
            QCOMPARE(texts, QStringList());
            QVERIFY(!MainForm->windowTitle().contains(QStringLiteral("auch geöffnet")));
            if (!noteFile.isEmpty())
                QVERIFY(!QFileInfo::exists(noteFile));
        } else {
            QCOMPARE(texts,
                     QStringList{QStringLiteral("Die Bewerbsdatei ist auch auf Rechner zeitnehmung-2 geöffnet "
                                                "(%1%2).")
                                     .arg(details, SinceText(noteFile))});
            QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Information);
            QVERIFY2(MainForm->windowTitle().endsWith(QStringLiteral(" -- auch geöffnet auf zeitnehmung-2")),
                     qPrintable(MainForm->windowTitle()));
            // The other holder's note is live and belongs to that PC, so opening the file must not
            // touch a byte of it.
            QCOMPARE(ReadFile(noteFile), note);
        }
        // Opened for writing, with its own note; the previous file's note is gone.
        QCOMPARE(Bewerb->datei, path);
        QVERIFY(QFileInfo::exists(OwnNote(path)));
        // A program holds one competition at a time. Opening the second has to withdraw the note
        // on the first, or that one would seem in use.
        QVERIFY(!QFileInfo::exists(OwnNote(previous)));
        Bewerb->ort = QStringLiteral("Geändert");
        Bewerb->WriteData(CurrentBefehlsKontext());
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT ort FROM tblBewerb")).toString(), QStringLiteral("Geändert"));
        CloseCompetition();
        QVERIFY(!QFileInfo::exists(OwnNote(path)));
    }

    // Two real programs on one competition: the second one's open names the first one's PC and
    // user and opens for writing, its caption names the PC until the first one's note is stale.
    void secondProgramOpensForWriting_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("with a user") << "anna";
        QTest::newRow("no user known") << "";
    }
    void secondProgramOpensForWriting()
    {
        QFETCH(QString, user);
        showWindow();
        const QString path = stored(8, QStringLiteral("Geteilt"));
        TSecondProgram first;
        QVERIFY(first.start(path, user));
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);
        const QString host = QSysInfo::machineHostName();
        // Without a user the message goes straight to the time and leaves out the word "Benutzer".
        // The check for "Benutzer ," below makes sure no empty name slips in.
        const QString details = user.isEmpty()
            ? QStringLiteral("seit %1").arg(SinceText(first.note()))
            : QStringLiteral("Benutzer %1, seit %2").arg(user, SinceText(first.note()));
        QCOMPARE(
            m_env->answers().texts(),
            QStringList{QStringLiteral("Die Bewerbsdatei ist auch auf Rechner %1 geöffnet (%2).").arg(host, details)});
        QVERIFY(!m_env->answers().texts().first().contains(QStringLiteral("Benutzer ,")));
        QVERIFY(Bewerb);
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
        QVERIFY2(MainForm->windowTitle().endsWith(QStringLiteral(" -- auch geöffnet auf ") + host),
                 qPrintable(MainForm->windowTitle()));
        Bewerb->ort = QStringLiteral("Zweiter Rechner");
        Bewerb->WriteData(CurrentBefehlsKontext());
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT ort FROM tblBewerb")).toString(),
                 QStringLiteral("Zweiter Rechner"));

        // The minute's refresh finds the first one ended; the caption follows.
        first.kill9();
        // The timer routine alone does not look at the disk again: right after the kill the
        // caption still names the PC. Only after Refresh() on the note does the next call drop it.
        // The two rounds show that both parts are needed.
        MainForm->Timer1Timer();
        QVERIFY(MainForm->windowTitle().contains(QStringLiteral("auch geöffnet")));
        Bewerb->notiz->Refresh();
        MainForm->Timer1Timer();
        QVERIFY2(!MainForm->windowTitle().contains(QStringLiteral("auch geöffnet")),
                 qPrintable(MainForm->windowTitle()));
        QVERIFY(MainForm->windowTitle().contains(QStringLiteral("Geteilt (Bewerb")));
        // ... and a third one's note shows up with the next refresh.
        QVERIFY(!OtherPcNote(path, "host=zeitnehmung-2\npid=4242\n").isEmpty());
        Bewerb->notiz->Refresh();
        MainForm->Timer1Timer();
        QVERIFY(MainForm->windowTitle().endsWith(QStringLiteral(" -- auch geöffnet auf zeitnehmung-2")));
    }

    // What would replace or remove a file under another program is refused while its note is
    // live, naming its PC and the way out, and leaves the file as it was; once the note is stale
    // (the program killed, or another PC's note not refreshed) it goes on after a warning.
    void unsafeWhileAnotherHasTheFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("otherPc"); // a note of another PC, else a second program here
        // Six commands in two situations make twelve rows. The two differ in how a holder is found
        // to be gone: the pid on this machine, the age of the note for another PC.
        for (const char *command : {"compact", "delete", "copy onto", "save as onto", "new competition", "upgrade"})
            for (bool otherPc : {false, true})
                QTest::addRow("%s, %s", command, otherPc ? "another PC" : "second program")
                    << QString(command) << otherPc;
    }
    void unsafeWhileAnotherHasTheFile()
    {
        QFETCH(QString, command);
        QFETCH(bool, otherPc);
        showWindow();
        const QString own = stored(8, QStringLiteral("Eigener"));
        QString target;
        // The upgrade needs a file of the old format. One of the current version would simply open
        // for writing beside the other program, as secondProgramOpensForWriting shows.
        if (command == QLatin1String("upgrade")) {
            target = data(QStringLiteral("RKB/Alt.db"));
            CreateBwbBaseFile(target, 2);
            ExecOn(target, QStringLiteral("UPDATE tblBewerb SET bname='Alt'"));
        } else {
            target = stored(8, QStringLiteral("Geteilt"));
        }
        // Copy and save-as need a competition as their source, so one is open in the window. Its
        // connection is closed again while the record stays, and the refused command must leave
        // that record on its own file.
        open(own);
        DM1->CloseBewerb();
        const QString host = otherPc ? QStringLiteral("zeitnehmung-2") : QSysInfo::machineHostName();
        TSecondProgram second;
        QString note;
        if (otherPc) {
            note = OtherPcNote(target, "host=zeitnehmung-2\nuser=anna\npid=4242\n");
        } else {
            QVERIFY(second.start(target, QStringLiteral("anna")));
            note = second.note();
        }
        QVERIFY(!note.isEmpty());
        // Bytes and inode together show that the file was left alone: the bytes catch a change
        // within it, the inode a replacement by an equal copy.
        const QByteArray before = ReadFile(target);
        const quint64 inode = Inode(target);

        TFrameBewerb *frame = nullptr;
        // Runs the command on the target, with Yes to every question.
        const auto run = [&] {
            // The lambda runs twice in each row. Without clearing, the second round would still
            // find the refusal of the first among its messages.
            m_env->answers().messages.clear();
            // More answers than some commands ask for, so that nothing stops at a question. In the
            // first round none of them may be used, as the refusal has to come before any
            // question.
            m_env->answers().messageAnswers = {UserDialogs::Yes, UserDialogs::Yes, UserDialogs::Yes};
            if (command == QLatin1String("compact")) {
                m_env->answers().fileAnswers = {target};
                MainForm->Action(TCmd::Andere1)->trigger();
            } else if (command == QLatin1String("delete")) {
                m_env->answers().fileAnswers = {target};
                MainForm->Action(TCmd::Lschen1)->trigger();
            } else if (command == QLatin1String("copy onto")) {
                CopyTo(target);
            } else if (command == QLatin1String("save as onto")) {
                SaveAs(target);
            } else if (command == QLatin1String("upgrade")) {
                OpenFile(target);
            } else {
                // The frame is made in the first round only. The refused save leaves it open with
                // its contents, and the second round presses the same button again, as a user
                // would after the other PC has closed the file.
                if (!frame) {
                    NeuBewerb(*MainForm, false, 8);
                    frame = qobject_cast<TFrameBewerb *>(CurrentFrame);
                    QVERIFY(frame);
                    // Type 8 with this name leads to the path of the target, so saving the new
                    // competition would replace the shared file.
                    frame->edtBewerbsname->setText(QStringLiteral("Geteilt"));
                    frame->edtOrt->setText(QStringLiteral("Neu angelegt"));
                    frame->cbbNation->setCurrentIndex(0);
                    frame->chkDisziplin[3]->setChecked(true);
                    frame->edtBewerbsbezeichnung[3]->setText(QStringLiteral("Slalom"));
                    frame->UpdateSaveButton();
                }
                frame->btnSaveClick();
            }
        };
        run();
        const QString texts = m_env->answers().texts().join(u'|');
        QVERIFY2(texts.contains(QStringLiteral("Die Datei \"%1\" ist auf Rechner %2 geöffnet (Benutzer anna, seit %3).")
                                    .arg(target, host, SinceText(note))),
                 qPrintable(texts));
        QVERIFY2(texts.contains(QStringLiteral("Bitte die Datei zuerst auf Rechner %1 schließen.").arg(host)),
                 qPrintable(texts));
        // Refused before any question.
        QVERIFY(!texts.contains(QStringLiteral("Wirklich")));
        QVERIFY(!texts.contains(QStringLiteral("existiert bereits")));
        QCOMPARE(Inode(target), inode);
        QCOMPARE(ReadFile(target), before);
        QVERIFY(QFileInfo::exists(note));
        QCOMPARE(Bewerb->datei, own);

        // The holder is made to disappear: the other PC's note is written again with an age of ten
        // minutes, or the second program is killed and its note stays behind.
        if (otherPc)
            QVERIFY(!OtherPcNote(target, "host=zeitnehmung-2\nuser=anna\npid=4242\n", 600).isEmpty());
        else
            second.kill9();
        // Read before the command runs, since the command removes the note. It also has to be read
        // again here because the rewritten note carries another time than the first one.
        const QString since = SinceText(note);
        run();
        const QStringList after = m_env->answers().texts();
        QVERIFY(!after.isEmpty());
        QCOMPARE(after.first(),
                 QStringLiteral("Die Datei \"%1\" war auf Rechner %2 geöffnet (Benutzer anna, seit %3); "
                                "das Programm dort hat sie nicht mehr offen. Der Vermerk darüber wird "
                                "nicht beachtet und entfernt.")
                     .arg(target, host, since));
        QCOMPARE(m_env->answers().messages.first().icon, UserDialogs::Icon::Warning);
        QVERIFY(!QFileInfo::exists(note));
        QVERIFY2(!after.join(u'|').contains(QStringLiteral("Bitte die Datei zuerst")), qPrintable(after.join(u'|')));
        if (command == QLatin1String("delete")) {
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QVERIFY(QFileInfo::exists(target));
        if (command == QLatin1String("compact")) {
            // Compacting writes a new file and puts it under the old name, so here a different
            // inode is the proof that the command was really carried out.
            QVERIFY(Inode(target) != inode);
        } else if (command == QLatin1String("copy onto")) {
            // A copy keeps the name of the competition it was made from, even when it lands on a
            // file called "Geteilt".
            QCOMPARE(ScalarOn(target, QStringLiteral("SELECT bname FROM tblBewerb")).toString(),
                     QStringLiteral("Eigener"));
        } else if (command == QLatin1String("save as onto")) {
            // Save-as moves the window's competition to the target, so its note has to move as
            // well: a new one there and none left on the old file.
            QCOMPARE(Bewerb->datei, target);
            QVERIFY(QFileInfo::exists(OwnNote(target)));
            QVERIFY(!QFileInfo::exists(OwnNote(own)));
        } else if (command == QLatin1String("upgrade")) {
            QCOMPARE(Bewerb->datei, target);
            DM1->CloseBewerb();
            QCOMPARE(ScalarOn(target, QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);
        } else {
            // The save succeeded, so the frame now agrees to close. The venue typed in the frame
            // tells the new competition from the one that was in the file.
            QVERIFY(frame->CloseRequested());
            DM1->CloseBewerb();
            QCOMPARE(ScalarOn(target, QStringLiteral("SELECT ort FROM tblBewerb")).toString(),
                     QStringLiteral("Neu angelegt"));
        }
    }

    // Two records of one file, each saving what it changed: neither loses the other's change.
    void twoRecordsKeepEachOthersChanges()
    {
        const QString path = stored(2, QStringLiteral("Zwei"));
        // All classes are removed and a single one with the year 2010 is put in, so the maximum
        // read below follows this one row. Changing the season moves the year along: 2011 is
        // expected, while 2012 would mean that both saves had moved it.
        ExecOn(path, QStringLiteral("DELETE FROM tblKlasse"));
        ExecOn(path, QStringLiteral("INSERT INTO tblKlasse (id, klname, bis_jahrgang) VALUES (1, 'a', 2010)"));
        open(path);
        // Loaded while the file is in the same state as for the open record, so both start from
        // equal data and each later knows nothing of what the other one did.
        const std::unique_ptr<TBewerb> other = TBewerb::CreateFromFile(path, CurrentBefehlsKontext());
        const int klasseBefore = ScalarOn(path, QStringLiteral("SELECT max(bis_jahrgang) FROM tblKlasse")).toInt();

        // The one sets a new signer and season, the other then a venue and a discipline from its
        // older record.
        other->disziplin[3].listenkopf[20] = QStringLiteral("Unterschrift Neu");
        other->saison = qint16(other->saison + 1);
        other->WriteData(CurrentBefehlsKontext());
        Bewerb->ort = QStringLiteral("Neuer Ort");
        Bewerb->disziplin[1].aktiv = true;
        // This record still has the old season and the old signer. A save that wrote out the whole
        // record would put them back; only the fields changed here may be written.
        Bewerb->WriteData(CurrentBefehlsKontext());

        DM1->CloseBewerb();
        QCOMPARE(
            ScalarOn(path, QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=3 AND id=20")).toString(),
            QStringLiteral("Unterschrift Neu"));
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT ort FROM tblBewerb")).toString(), QStringLiteral("Neuer Ort"));
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT saison FROM tblBewerb")).toInt(), int(other->saison));
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT aktiv FROM tblDisziplin WHERE dtyp=1")).toInt(), 1);
        // The classes moved once, with the season that changed once.
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT max(bis_jahrgang) FROM tblKlasse")).toInt(), klasseBefore + 1);
        // And the record that saved last holds what the file holds.
        QCOMPARE(Bewerb->disziplin[3].listenkopf[20], QStringLiteral("Unterschrift Neu"));
        QCOMPARE(Bewerb->saison, other->saison);
    }

    // The open file deleted or replaced under the program: a save says so, and save-as and copy
    // write what the open connection still reads.
    void movedFileRescuedFromTheConnection_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("deleted, save as") << false << true;
        QTest::newRow("deleted, copy") << false << false;
        QTest::newRow("replaced, save as") << true << true;
        QTest::newRow("replaced, copy") << true << false;
    }
    void movedFileRescuedFromTheConnection()
    {
        QFETCH(bool, replaced);
        QFETCH(bool, saveAs);
        const QString other = stored(8, QStringLiteral("Fremd"));
        const QString path = stored(8, QStringLiteral("Weg"));
        open(path);
        DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblListenkopf SET value='Sieger' WHERE disziplin=0 AND id=1"));
        // Makes sure the row exists even where the file has none, which the UPDATE alone would
        // pass over. The value marks the contents that can be seen through the open connection.
        DbExec(DM1->cxnBewerb(),
               QStringLiteral("INSERT OR REPLACE INTO tblListenkopf (disziplin, id, value) VALUES (0, 1, 'Sieger')"));
        // A file removed while it is open stays alive for those who hold it open. DM1's connection
        // can therefore still read the competition although its path is gone.
        QVERIFY(QFile::remove(path));
        // In these rows another competition now stands under the old name. Anything that went by
        // the path would find "Fremd" there and rescue the wrong data.
        if (replaced)
            QVERIFY(QFile::rename(other, path));

        Bewerb->ort = QStringLiteral("Neu");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Bewerb->WriteData(CurrentBefehlsKontext()));
        const QString said = m_env->answers().texts().join(u'|');
        QVERIFY2(said.contains(QStringLiteral("Die Bewerbsdatei wurde verschoben oder gelöscht: ")
                               + QDir::toNativeSeparators(path)),
                 qPrintable(said));
        // SQLite reports a database that was moved away as a kind of read-only error. Passed on as
        // it is, the message would blame write protection and send the user the wrong way.
        QVERIFY(!said.contains(QStringLiteral("Die Datei ist schreibgeschützt")));
        m_env->answers().messages.clear();

        const QString rescue = data(QStringLiteral("Gerettet.db"));
        QVERIFY(saveAs ? SaveAs(rescue) : CopyTo(rescue));
        QVERIFY2(m_env->answers().messages.isEmpty(), qPrintable(m_env->answers().texts().join(u'|')));
        QCOMPARE(Bewerb->datei, saveAs ? rescue : path);
        DM1->CloseBewerb();
        QCOMPARE(ScalarOn(rescue, QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=0 AND id=1")),
                 QVariant(QStringLiteral("Sieger")));
        // The venue is the stored one and not the "Neu" set in memory: the save that failed
        // reached no file, and the rescue copies what the connection reads.
        QCOMPARE(ScalarOn(rescue, QStringLiteral("SELECT ort FROM tblBewerb")).toString(),
                 QStringLiteral("Ort von Weg"));
        // Save-as names the competition after its new file, a copy leaves the name alone. "Weg"
        // also proves that the contents are not those of the file put in its place.
        QCOMPARE(ScalarOn(rescue, QStringLiteral("SELECT bname FROM tblBewerb")).toString(),
                 saveAs ? QStringLiteral("Gerettet") : QStringLiteral("Weg"));
        if (saveAs) {
            // From now on the competition is stored in the rescued file.
            Bewerb->ort = QStringLiteral("Neu");
            Bewerb->WriteData(CurrentBefehlsKontext());
            DM1->CloseBewerb();
            QCOMPARE(ScalarOn(rescue, QStringLiteral("SELECT ort FROM tblBewerb")).toString(), QStringLiteral("Neu"));
        }
    }

    // The file gone and save-as failing after its copy: the copy is then all that is left of the
    // competition, and stays.
    void movedFileKeepsAFailedSaveAsCopy()
    {
        const QString path = stored(8, QStringLiteral("Weg"));
        open(path);
        // The trigger stops each update of the parameters. Copying still works and takes the
        // trigger along, so save-as fails only afterwards, when it writes the new name into the
        // copy.
        DbExec(
            DM1->cxnBewerb(),
            QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE ON tblBewerb BEGIN SELECT RAISE(ABORT, 'kaputt'); END"));
        QVERIFY(QFile::remove(path));
        const QString rescue = data(QStringLiteral("Gerettet.db"));
        QVERIFY(!SaveAs(rescue));
        QCOMPARE(m_env->answers().texts().filter(QStringLiteral("Fehler beim Speichern: ")).size(), 1);
        // Compare saveAsFailureKeepsSource, where the same failure removes the copy. There the
        // source still exists; here the copy is the only file left with the data.
        QVERIFY(QFileInfo::exists(rescue));
        DM1->CloseBewerb();
        QCOMPARE(ScalarOn(rescue, QStringLiteral("SELECT ort FROM tblBewerb")).toString(),
                 QStringLiteral("Ort von Weg"));
    }

    void fileDialogs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("acceptLabel");
        // The commands are given by name and looked up when the test runs. An empty proposal or
        // accept label in a row means that the request must leave that field empty.
        const int open = UserDialogs::FileRequest::Open, save = UserDialogs::FileRequest::Save;
        QTest::newRow("open") << "Oeffnen1" << open << "Bewerb öffnen"
                              << "Bewerbsdatei (*.db)"
                              << ""
                              << "";
        QTest::newRow("save as") << "SaveAs" << save << "Bewerb speichern unter"
                                 << "Bewerbsdateien (*.db)"
                                 << "Winter.db"
                                 << "";
        QTest::newRow("copy to") << "KopierenNach" << save << "Bewerb kopieren nach"
                                 << "Bewerbsdateien (*.db)"
                                 << "Winter.db"
                                 << "";
        QTest::newRow("delete") << "Lschen1" << open << "Bewerb löschen"
                                << "Bewerbsdatei (*.db)"
                                << ""
                                << "Löschen";
        QTest::newRow("compact") << "Andere1" << open << "Datenbank komprimieren/reparieren"
                                 << "Datenbank (*.db)"
                                 << ""
                                 << "";
    }

    // Each dialog starts in the data directory; cancelling it changes nothing.
    void fileDialogs()
    {
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, filter);
        QFETCH(QString, proposed);
        QFETCH(QString, acceptLabel);
        const QString file = stored(8, QStringLiteral("Winter"));
        open(file);
        const QByteArray before = ReadFile(file);
        // No file answer has been set, so the dialog counts as cancelled. The request is recorded
        // all the same, and its caption, filter, folder and suggested name are compared below.
        MainForm->Action(CmdByName(command))->trigger();
        QCOMPARE(m_env->answers().fileRequests.size(), 1);
        const UserDialogs::FileRequest &r = m_env->answers().fileRequests[0];
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.caption, caption);
        QCOMPARE(r.filter, filter);
        QCOMPARE(r.directory, Settings.DataDir);
        // The suggestion is the full path in the data directory itself and not in the type's
        // subfolder, where the open competition is stored.
        QCOMPARE(r.fileName, proposed.isEmpty() ? QString() : data(proposed));
        QCOMPARE(r.acceptLabel, acceptLabel);
        QCOMPARE(r.defaultSuffix, QStringLiteral("db"));
        QVERIFY(m_env->answers().messages.isEmpty());
        QCOMPARE(Bewerb->datei, file);
        DM1->CloseBewerb();
        // Cancelling must not write even a changed header, so the whole file is compared after the
        // connection has been closed.
        QCOMPARE(ReadFile(file), before);
    }

    void saveAsMovesToTheNewFile()
    {
        const QString source = stored(2, QStringLiteral("Gaulauf"));
        open(source);
        const QByteArray before = ReadFile(source);
        // Typed without an ending. The target checked below has ".db" added, and the competition's
        // name is taken from the file name without it.
        m_env->answers().fileAnswers = {data(QStringLiteral("Neuer Name"))};
        MainForm->Action(TCmd::SaveAs)->trigger();
        QVERIFY(m_env->answers().messages.isEmpty());
        const QString target = data(QStringLiteral("Neuer Name.db"));
        QCOMPARE(Bewerb->datei, target);
        QCOMPARE(Bewerb->bname, QStringLiteral("Neuer Name"));
        QCOMPARE(Bewerb->ort, QStringLiteral("Ort von Gaulauf"));
        QVERIFY(MainForm->windowTitle().contains(QStringLiteral("Neuer Name (Bewerb")));
        QCOMPARE(BnameOnConnection(), QStringLiteral("Neuer Name"));
        DM1->CloseBewerb();
        // The old file must keep its own name and contents: the rename belongs in the copy alone.
        QCOMPARE(ReadFile(source), before);
        QCOMPARE(ScalarOn(target, QStringLiteral("SELECT bname FROM tblBewerb")).toString(),
                 QStringLiteral("Neuer Name"));
    }

    // A competition killed during a save leaves its journal; no file put under that name takes it.
    void staleJournalNeverEntersANewFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("deleted, made anew") << "new";
        QTest::newRow("save as over it") << "save as";
        QTest::newRow("copy to over it") << "copy to";
    }

    void staleJournalNeverEntersANewFile()
    {
        QFETCH(QString, way);
        const QString name = QStringLiteral("Vereinslauf");
        const QString path = stored(8, name);
        // Enough runners to spread the table over many pages. With a cache of one page the killed
        // update then has to write changed pages into the file before any commit, which leaves the
        // old ones in the journal.
        fillRace(path, 600);
        QVERIFY(KilledDuringAWrite(path));
        const QString journal = path + QStringLiteral("-journal");
        if (way == QLatin1String("new")) {
            // The file deleted in the file manager; its journal stays.
            QVERIFY(QFile::remove(path));
            // The same type and name give the same path, so the new file lies beside the journal
            // of the old one. SQLite would play that journal back into it at the next opening.
            QCOMPARE(stored(8, name), path);
        } else {
            // The source has no runners. Any that turn up in the result, with the old names or the
            // changed ones, could only have come out of the journal.
            const QString source = stored(8, QStringLiteral("Quelle"));
            open(source);
            m_env->answers().messageAnswers = {UserDialogs::Yes}; // overwrite
            QVERIFY(way == QLatin1String("save as") ? SaveAs(path) : CopyTo(path));
            DM1->CloseBewerb();
        }
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(ScalarOn(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT count(*) FROM tblTeilnehmer")).toInt(), 0);
        // Save-as names the competition after the target, which gives the same name as a new one;
        // a copy keeps "Quelle".
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT bname FROM tblBewerb")).toString(),
                 way == QLatin1String("copy to") ? QStringLiteral("Quelle") : name);
    }

    // A journal that cannot be removed refuses the name; nothing is put there.
    void journalThatStaysRefusesTheName()
    {
        const QString path = data(QStringLiteral("VEREIN/Vereinslauf.db"));
        // A folder with something in it takes the journal's name. Removing a file of that name
        // cannot succeed, so the program has no way to clear the place.
        QVERIFY(QDir().mkpath(path + QStringLiteral("-journal/Inhalt")));
        TBewerb b(false, quint8(8));
        b.bname = QStringLiteral("Vereinslauf");
        QString refusal;
        try {
            b.WriteData(CurrentBefehlsKontext());
        } catch (const std::exception &e) {
            refusal = MessageOf(e);
        }
        // The text is still empty if nothing was thrown, so this check also fails when the save
        // went through.
        QVERIFY2(refusal.contains(QStringLiteral("eines abgebrochenen Schreibvorgangs")), qPrintable(refusal));
        QVERIFY(!QFileInfo::exists(path));
        // The name under which the new file is prepared must be free again too; the refusal leaves
        // nothing half done.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".neu")));
    }

    // However save-as fails, the competition stays on its file and that file stays whole.
    void saveAsFailureKeepsSource_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sameFile");
        // The first two fail at different steps: a missing folder stops the copy itself, while the
        // trigger lets the copy through and stops the renaming in it. The last two mean the file
        // already in use, once spelled by a detour, and must be recognised as the same file.
        QTest::newRow("copy fails") << "fehlt/Neu.db" << false;
        QTest::newRow("write fails") << "Kaputt2.db" << false;
        QTest::newRow("own path, nothing to write") << "VEREIN/Kaputt.db" << true;
        QTest::newRow("own path spelled otherwise") << "../DATA/VEREIN/./Kaputt.db" << true;
    }

    void saveAsFailureKeepsSource()
    {
        QFETCH(QString, target);
        QFETCH(bool, sameFile);
        const QString source = stored(8, QStringLiteral("Kaputt"));
        // Stops any update of the parameters. On its own path the competition already has the name
        // of its file, so no update is made and the trigger has nothing to stop.
        ExecOn(
            source,
            QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE ON tblBewerb BEGIN SELECT RAISE(ABORT, 'kaputt'); END"));
        open(source);
        DM1->CloseBewerb();
        const QByteArray before = ReadFile(source);
        const QString caption = MainForm->windowTitle();

        const QString path = data(target);
        // Onto its own file under its own name nothing differs, so nothing is written to fail.
        QCOMPARE(SaveAs(path), sameFile);
        QCOMPARE(m_env->answers().texts().filter(QStringLiteral("Fehler beim Speichern: ")).size(), sameFile ? 0 : 1);
        QVERIFY(QFileInfo::exists(source));
        if (!sameFile)
            QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(Bewerb->datei, source);
        QCOMPARE(Bewerb->bname, QStringLiteral("Kaputt"));
        // After the failure the connection must be on the source again and not on the copy that
        // was given up, or the next save would go to a file that no longer exists.
        QCOMPARE(DM1->BewerbFile(), source);
        QCOMPARE(BnameOnConnection(), QStringLiteral("Kaputt"));
        DM1->CloseBewerb();
        QCOMPARE(ReadFile(source), before);
        MainForm->ShowTitle(Bewerb);
        QCOMPARE(MainForm->windowTitle(), caption);
    }

    void saveAsOntoOwnFileRenamesOnly()
    {
        const QString source = stored(8, QStringLiteral("Alter Name"));
        // File name and stored name are made to differ, so save-as onto the own path has something
        // to do: it sets the name to that of the file. It asks nothing, since no other file is
        // overwritten.
        ExecOn(source, QStringLiteral("UPDATE tblBewerb SET bname='Anders'"));
        open(source);
        QVERIFY(SaveAs(source));
        QVERIFY(m_env->answers().messages.isEmpty());
        QCOMPARE(Bewerb->datei, source);
        QCOMPARE(Bewerb->bname, QStringLiteral("Alter Name"));
        DM1->CloseBewerb();
        QCOMPARE(ScalarOn(source, QStringLiteral("SELECT bname FROM tblBewerb")).toString(),
                 QStringLiteral("Alter Name"));
    }

    void copyToLeavesTheCompetitionOpen()
    {
        const QString source = stored(0, QStringLiteral("Weltcup"));
        open(source);
        m_env->answers().fileAnswers = {data(QStringLiteral("Sicherung.db"))};
        MainForm->Action(TCmd::KopierenNach)->trigger();
        QVERIFY(m_env->answers().messages.isEmpty());
        QCOMPARE(Bewerb->datei, source);
        QCOMPARE(Bewerb->bname, QStringLiteral("Weltcup"));
        QCOMPARE(DM1->BewerbFile(), source);
        QCOMPARE(BnameOnConnection(), QStringLiteral("Weltcup"));
        DM1->CloseBewerb();
        // Compared as snapshots of the two databases, as the copy has to agree in what it
        // contains. The source was closed before, so both are read from the disk.
        QCOMPARE(SchemaDump::Snapshot(data(QStringLiteral("Sicherung.db"))), SchemaDump::Snapshot(source));
        QCOMPARE(
            ScalarOn(data(QStringLiteral("Sicherung.db")), QStringLiteral("SELECT bname FROM tblBewerb")).toString(),
            QStringLiteral("Weltcup"));
    }

    void copyToTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("copied");
        const int Yes = UserDialogs::Yes, No = UserDialogs::No;
        QTest::newRow("other competition, No")
            << "VEREIN/Anderer.db" << QList<int>{No} << "existiert bereits. Wirklich überschreiben?" << false;
        QTest::newRow("other competition, Yes")
            << "VEREIN/Anderer.db" << QList<int>{Yes} << "existiert bereits. Wirklich überschreiben?" << true;
        // The own file is refused without a message and without a question: it would mean copying
        // the competition onto itself.
        QTest::newRow("own file") << "VEREIN/Quelle.db" << QList<int>{} << "" << false;
        // The answer is Yes and the copy is still refused, so confirming the overwrite does not
        // open the way to the master database.
        QTest::newRow("master database") << "../STAMMDAT.db" << QList<int>{Yes} << "Fehler beim Kopieren: " << false;
        QTest::newRow("missing folder") << "fehlt/Kopie.db" << QList<int>{} << "Fehler beim Kopieren: " << false;
    }

    void copyToTargets()
    {
        QFETCH(QString, target);
        QFETCH(QList<int>, answers);
        QFETCH(QString, message);
        QFETCH(bool, copied);
        const QString source = stored(8, QStringLiteral("Quelle"));
        stored(8, QStringLiteral("Anderer"));
        QVERIFY(WriteFile(ProgramFile(QStringLiteral("STAMMDAT.db")), "Stammdaten"));
        open(source);
        DM1->CloseBewerb();
        // Cleaned so that "../STAMMDAT.db" becomes the plain path in the program's folder, the
        // same one that was written above.
        const QString path = QDir::cleanPath(data(target));
        const QByteArray sourceBefore = ReadFile(source);
        const QByteArray targetBefore = ReadFile(path);
        m_env->answers().messageAnswers = answers;
        QCOMPARE(CopyTo(path), copied);
        if (message.isEmpty())
            QVERIFY(m_env->answers().messages.isEmpty());
        else
            QVERIFY2(m_env->answers().texts().join(u'|').contains(message),
                     qPrintable(m_env->answers().texts().join(u'|')));
        DM1->CloseBewerb();
        QCOMPARE(ReadFile(source), sourceBefore);
        if (copied)
            QCOMPARE(SchemaDump::Snapshot(path), SchemaDump::Snapshot(source));
        else
            QCOMPARE(ReadFile(path), targetBefore);
        QCOMPARE(Bewerb->datei, source);
        QCOMPARE(BnameOnConnection(), QStringLiteral("Quelle"));
    }

    void deleteFile_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("refusal"); // "": none, "open": the open competition, "failed"
        QTest::addColumn<bool>("deleted");
        const int Yes = UserDialogs::Yes, No = UserDialogs::No;
        QTest::newRow("other file") << "other" << Yes << "" << true;
        QTest::newRow("other file, No") << "other" << No << "" << false;
        QTest::newRow("open competition") << "open" << Yes << "open" << false;
        // The path differs from the open file only in capital letters. It may not exist at all on
        // a file system that distinguishes them, but the command has to treat it as the open
        // competition and refuse.
        QTest::newRow("open competition, other case") << "openCase" << Yes << "open" << false;
        QTest::newRow("open competition through a link") << "link" << Yes << "open" << false;
        QTest::newRow("master database") << "master" << Yes << "failed" << false;
        QTest::newRow("template") << "template" << Yes << "failed" << false;
        QTest::newRow("not removable") << "folder" << Yes << "failed" << false;
    }

    void deleteFile()
    {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        QFETCH(QString, refusal);
        QFETCH(bool, deleted);
        const QString openFile = stored(8, QStringLiteral("Offen"));
        const QString other = stored(8, QStringLiteral("Weg"));
        // A journal beside the file to be deleted. It must go together with the file, or it would
        // wait for the next competition of that name; when nothing is deleted it has to stay.
        QVERIFY(WriteFile(other + QStringLiteral("-journal"), "alt"));
        QVERIFY(WriteFile(ProgramFile(QStringLiteral("STAMMDAT.db")), "Stammdaten"));
        open(openFile);
        QString path = other;
        if (chosen == QLatin1String("open"))
            path = openFile;
        else if (chosen == QLatin1String("openCase"))
            path = data(QStringLiteral("VEREIN/OFFEN.db"));
        else if (chosen == QLatin1String("link")) {
            // The link has another name and folder than the open file but leads to it, so
            // comparing the two paths as text would not be enough.
            path = data(QStringLiteral("Verweis.db"));
            QVERIFY(QFile::link(openFile, path));
        } else if (chosen == QLatin1String("master"))
            path = ProgramFile(QStringLiteral("STAMMDAT.db"));
        else if (chosen == QLatin1String("template"))
            path = ProgramFile(TemplateFileName(8));
        else if (chosen == QLatin1String("folder")) {
            // A folder with the ending of a competition file: it passes the dialog and the
            // question, and then the removal itself fails.
            path = data(QStringLiteral("Ordner.db"));
            QVERIFY(QDir().mkpath(path));
        }
        // Noted because the path with other capitals may not exist to begin with. The check below
        // then expects it to be absent still, and not to have been kept.
        const bool existed = QFileInfo::exists(path);

        m_env->answers().fileAnswers = {path};
        m_env->answers().messageAnswers = {answer};
        MainForm->Action(TCmd::Lschen1)->trigger();
        const auto &messages = m_env->answers().messages;
        if (refusal == QLatin1String("open")) {
            // Refused before the question, with the reason.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text,
                     QStringLiteral("Der Bewerb \"Offen\" ist geöffnet und kann nicht gelöscht werden. "
                                    "Bitte schließen Sie ihn zuerst."));
            QCOMPARE(messages[0].icon, UserDialogs::Icon::Warning);
        } else {
            QVERIFY(messages.size() >= 1);
            const UserDialogs::MessageRequest &q = messages[0];
            QCOMPARE(q.text, QStringLiteral("Wirklich den Bewerb \"%1\" löschen?").arg(path));
            // The default is No, so pressing Enter too quickly does not delete a competition.
            QCOMPARE(q.defaultButton, int(UserDialogs::No));
            QCOMPARE(q.buttons, int(UserDialogs::Yes | UserDialogs::No));
            if (refusal == QLatin1String("failed")) {
                QCOMPARE(messages.size(), 2);
                QCOMPARE(messages[1].text, QStringLiteral("Bewerb \"%1\" konnte nicht gelöscht werden.").arg(path));
                QCOMPARE(messages[1].icon, UserDialogs::Icon::Warning);
            } else {
                QCOMPARE(messages.size(), 1);
            }
        }
        QCOMPARE(QFileInfo::exists(path), existed && !deleted);
        QCOMPARE(QFileInfo::exists(other + QStringLiteral("-journal")), !deleted);
        QVERIFY(QFileInfo::exists(openFile));
        QCOMPARE(BnameOnConnection(), QStringLiteral("Offen"));
    }

    void deleteStopsForAnUnstoredCompetition()
    {
        const QString other = stored(8, QStringLiteral("Weg"));
        // A record that has not been written yet, so it has no file to compare with the chosen
        // one. The command ends without a question; cleanup() deletes the record.
        Bewerb = new TBewerb(false, 8);
        QVERIFY(!DeleteCompetitionFile(other));
        QVERIFY(m_env->answers().messages.isEmpty());
        QVERIFY(QFileInfo::exists(other));
    }

    void closeAsksFirst()
    {
        open(stored(8, QStringLiteral("Zu")));
        m_env->answers().messageAnswers = {UserDialogs::No};
        Schliessen(*MainForm);
        QVERIFY(Bewerb);
        QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Question);
        QCOMPARE(m_env->answers().messages[0].caption, QStringLiteral("Torvana"));
        m_env->answers().messageAnswers = {UserDialogs::Yes};
        // The Yes set above stays unused in this round: in another mode the command returns before
        // asking, so the number of messages remains 1. The third call, back in ModeBewerb, uses it
        // up and closes.
        MainForm->FMode = ModeTeilnehmer; // only in mode 1
        Schliessen(*MainForm);
        QCOMPARE(m_env->answers().messages.size(), 1);
        MainForm->FMode = ModeBewerb;
        Schliessen(*MainForm);
        QVERIFY(!Bewerb);
        QCOMPARE(MainForm->FMode, quint8(ModeKeinBewerb));
        QVERIFY(!DM1->IsBewerbOpen());
        QVERIFY(DM1->BewerbFile().isEmpty());
        QVERIFY(MainForm->windowTitle().contains(QStringLiteral("kein Bewerb")));
    }

    // Leaving a new competition's frame without saving keeps the open one, on its own file.
    void newCompetitionLeftKeepsTheOpenOne_data()
    {
        QTest::addColumn<bool>("failedSave");
        QTest::newRow("cancelled") << false;
        QTest::newRow("cancelled after a failed save") << true;
    }

    void newCompetitionLeftKeepsTheOpenOne()
    {
        QFETCH(bool, failedSave);
        showWindow();
        const QString a = stored(8, QStringLiteral("Offen"));
        open(a);
        TBewerb *before = Bewerb;
        // The new file is built from the template, so a discipline missing there makes the save
        // fail half-way, after the frame has accepted the input.
        if (failedSave)
            ExecOn(ProgramFile(TemplateFileName(0)), QStringLiteral("DELETE FROM tblDisziplin WHERE dtyp=5"));
        NeuBewerb(*MainForm, false, 0);
        auto *fr = qobject_cast<TFrameBewerb *>(CurrentFrame);
        QVERIFY(fr);
        if (failedSave) {
            fr->edtBewerbsname->setText(QStringLiteral("Neu"));
            fr->cbbNation->setCurrentIndex(-1);
            fr->chkDisziplin[3]->setChecked(true);
            fr->edtBewerbsbezeichnung[3]->setText(QStringLiteral("Slalom"));
            fr->UpdateSaveButton();
            fr->btnSaveClick();
            QVERIFY(!fr->CloseRequested());
            QVERIFY(m_env->answers().texts().join(u'|').contains(QStringLiteral("DB-Fehler [SaveParams]")));
            // The failed save had started on a new file. The connection has to be back on the
            // competition that is still open, even before the frame is left.
            QCOMPARE(DM1->BewerbFile(), a);
        }
        m_env->answers().messageAnswers = {UserDialogs::Yes};
        fr->btnCancelClick();
        // The frame disappears in the timer routine here as well. Bewerb is compared as a pointer
        // below: the same record must be back, not one loaded anew.
        MainForm->Timer1Timer();
        QVERIFY(!CurrentFrame);
        QCOMPARE(Bewerb, before);
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
        QCOMPARE(BnameOnConnection(), QStringLiteral("Offen"));
    }

    void editCommandHostsTheOpenCompetition()
    {
        showWindow();
        open(stored(2, QStringLiteral("Gau")));
        // Changed in the file behind the record's back, as another PC would do. The frame showing
        // the new venue proves that the record was read again before editing.
        ExecOn(Bewerb->datei, QStringLiteral("UPDATE tblBewerb SET ort='Anderswo'"));
        MainForm->Action(TCmd::Bewerb2)->trigger();
        auto *fr = qobject_cast<TFrameBewerb *>(CurrentFrame);
        QVERIFY(fr);
        QCOMPARE(fr->Record(), Bewerb);
        QCOMPARE(fr->edtOrt->text(), QStringLiteral("Anderswo")); // reloaded first
        QCOMPARE(MainForm->FMode, quint8(ModeBewerbsparameter));
        // While the parameters are being edited the menu must not offer to open another file,
        // since that would replace the record the frame is working on.
        QVERIFY(!MainForm->Action(TCmd::Oeffnen1)->isEnabled());
    }

    void compactReplacesTheFile()
    {
        const QString path = stored(8, QStringLiteral("Voll"));
        ExecOn(path, QStringLiteral("CREATE TABLE ballast (t TEXT)"));
        {
            TScopedDatabase s(path, false);
            TDbTransaction tx(s.db());
            for (int i = 0; i < 2000; ++i)
                DbExec(s.db(), QStringLiteral("INSERT INTO ballast VALUES (?)"), {QString(200, QChar(u'a' + i % 26))});
            tx.Commit();
            // Only ten of the 2000 rows stay. SQLite keeps the emptied pages in the file as free
            // ones, so the size does not shrink by itself; that makes the smaller file afterwards
            // the work of the compacting.
            DbExec(s.db(), QStringLiteral("DELETE FROM ballast WHERE rowid > 10"));
        }
        open(path);
        // Taken after the deletion, so the comparison below measures the space given back and not
        // the deletion.
        const qint64 before = QFileInfo(path).size();
        m_env->answers().fileAnswers = {path};
        MainForm->Action(TCmd::Andere1)->trigger();
        QVERIFY(m_env->answers().messages.isEmpty());
        QVERIFY(QFileInfo(path).size() < before);
        // The compacted copy is prepared under this name beside the file. It must have been moved
        // into place and not left behind.
        QVERIFY(!QFileInfo::exists(data(QStringLiteral("VEREIN/Voll.$$$"))));
        QCOMPARE(ScalarOn(path, QStringLiteral("SELECT COUNT(*) FROM ballast")).toInt(), 10);
        QCOMPARE(ScalarOn(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The open competition goes on on the new file.
        QCOMPARE(BnameOnConnection(), QStringLiteral("Voll"));
    }

    void compactMasterDatabase()
    {
        const QString master = ProgramFile(QStringLiteral("STAMMDAT.db"));
        QVERIFY(CreateStammdatIfMissing(master));
        DM1->SetStammdatFile(master);
        // Opens the connection to the master database, as it is in daily use, so the command has
        // to cope with a file that the program itself holds.
        DbScalar(DM1->cxnStammdat(), QStringLiteral("SELECT COUNT(*) FROM tblVersion"));
        // The remains of an interrupted earlier run, and not even a database. They must not stop
        // the command and have to be gone afterwards.
        QVERIFY(WriteFile(m_env->dir().file(QStringLiteral("STAMMDAT.$$$")), "Rest eines Abbruchs"));
        MainForm->Action(TCmd::Stammdaten1)->trigger();
        QVERIFY(m_env->answers().messages.isEmpty());
        QVERIFY(!QFileInfo::exists(m_env->dir().file(QStringLiteral("STAMMDAT.$$$"))));
        QCOMPARE(DbScalar(DM1->cxnStammdat(), QStringLiteral("SELECT version FROM tblVersion")).toInt(), StmVersion);
    }

    // A damaged file is reported and kept as it is, for whatever can still be saved from it.
    void compactKeepsADamagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << "text"
                                        << "konnte nicht komprimiert werden und wurde nicht verändert";
        QTest::newRow("broken pages") << "pages"
                                      << "wurde nicht verändert";
        QTest::newRow("list of tables damaged") << "schema"
                                                << "wurde nicht verändert";
        QTest::newRow("index out of step") << "index"
                                           << "ist beschädigt und wurde nicht verändert";
    }

    void compactKeepsADamagedFile()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const QString path = data(QStringLiteral("Kaputt.db"));
        if (damage == QLatin1String("text")) {
            QVERIFY(WriteFile(path, QByteArray("keine Datenbank ").repeated(500)));
        } else {
            CreateDatabaseFile(path);
            TScopedDatabase s(path, false);
            DbExec(s.db(), QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, a TEXT, b TEXT)"));
            {
                TDbTransaction tx(s.db());
                // Together with the filler of 120 characters the rows take well over six pages, so
                // the damage below hits used ones. Column b counts down while a counts up, so the
                // two indexes hold different keys.
                for (int i = 0; i < 400; ++i)
                    DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
                           {i, QStringLiteral("a%1").arg(i, 4, 10, QChar(u'0')) + QString(120, u'x'),
                            QStringLiteral("b%1").arg(999 - i, 4, 10, QChar(u'0'))});
                tx.Commit();
            }
            DbExec(s.db(), QStringLiteral("CREATE INDEX ia ON t (a)"));
            DbExec(s.db(), QStringLiteral("CREATE INDEX ib ON t (b)"));
            if (damage == QLatin1String("index")) {
                // Each index now names the other's pages.
                const int ia =
                    DbScalar(s.db(), QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name='ia'")).toInt();
                const int ib =
                    DbScalar(s.db(), QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name='ib'")).toInt();
                // Without this setting SQLite refuses to change its own list of tables.
                DbExec(s.db(), QStringLiteral("PRAGMA writable_schema=ON"));
                // With the root pages exchanged both index trees are still well formed, but
                // neither belongs to its column any more. Such a file can be read without an
                // error, so only a check of the indexes against the table finds the damage.
                DbExec(s.db(), QStringLiteral("UPDATE sqlite_schema SET rootpage=? WHERE name='ia'"), {ib});
                DbExec(s.db(), QStringLiteral("UPDATE sqlite_schema SET rootpage=? WHERE name='ib'"), {ia});
            }
        }
        if (damage == QLatin1String("schema")) {
            // The list of tables is page 1, behind the file's header.
            QByteArray bytes = ReadFile(path);
            // Starts at byte 100 because the file header takes the first hundred. With it intact
            // the file still passes for a database, and the error has to be found in the list of
            // tables.
            for (qsizetype i = 100; i < 4096; ++i)
                bytes[i] = char(0xA5);
            QVERIFY(WriteFile(path, bytes));
        }
        if (damage == QLatin1String("pages")) {
            QByteArray bytes = ReadFile(path);
            // Pages four to six at 4096 bytes each. The header and the list of tables before them
            // stay readable, so the file opens and fails only when the rows are read.
            for (qsizetype i = 3 * 4096; i < 6 * 4096 && i < bytes.size(); ++i)
                bytes[i] = char(0xA5);
            QVERIFY(WriteFile(path, bytes));
        }
        const QByteArray before = ReadFile(path);
        // Called directly first, to see the message itself, and through the menu afterwards, where
        // the window has to turn the same exception into one error box.
        try {
            CompactDatabase(path);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(e.message().contains(path));
        }
        QCOMPARE(ReadFile(path), before);
        // The half-made compacted file must be cleared away after the failure; only the damaged
        // original may remain.
        QVERIFY(!QFileInfo::exists(data(QStringLiteral("Kaputt.$$$"))));

        // Through the menu the error reaches the window's report.
        m_env->answers().fileAnswers = {path};
        MainForm->Action(TCmd::Andere1)->trigger();
        QCOMPARE(m_env->answers().messages.size(), 1);
        QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Error);
        QVERIFY(m_env->answers().messages[0].text.contains(message));
        // The repair's own message does not send the user to the repair.
        QVERIFY2(!m_env->answers().messages[0].text.contains(QStringLiteral("Optionen › Datenbank")),
                 qPrintable(m_env->answers().messages[0].text));
        QCOMPARE(ReadFile(path), before);
    }

    // Repair on a competition file with damaged pages in two tables: the original stays as it
    // is, a copy of the current schema beside it holds every row that could be read, and the
    // message says per table how many rows were saved and how many were lost.
    void repairCopiesWhatCanBeRead()
    {
        const QString path = stored(8, QStringLiteral("Rennen"));
        const int headers = DisziplinCount * ListenkopfCount, entrants = 900;
        {
            TScopedDatabase s(path, false);
            TDbTransaction tx(s.db());
            for (int d = 0; d < DisziplinCount; ++d)
                for (int id = 0; id < ListenkopfCount; ++id)
                    DbExec(s.db(), QStringLiteral("INSERT INTO tblListenkopf (disziplin, id, value) VALUES (?, ?, ?)"),
                           {d, id, QStringLiteral("Kopfzeile %1 mit etwas Text, damit es Seiten werden").arg(id)});
            for (int i = 1; i <= entrants; ++i)
                DbExec(s.db(), QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname) VALUES (?, ?, ?)"),
                       {i, QStringLiteral("NACHNAME%1").arg(i), QStringLiteral("Vorname mit Text %1").arg(i)});
            tx.Commit();
        }
        // Counted in the file and not taken from the product above, as this total is the basis of
        // the numbers of saved and lost rows below.
        const int storedHeaders = ScalarOn(path, QStringLiteral("SELECT count(*) FROM tblListenkopf")).toInt();
        QVERIFY(storedHeaders >= headers);
        // The helper returns the number of the page it destroyed. Above 1 means that a page was
        // hit and that it is not the first, which holds the file header and the list of tables.
        QVERIFY(DamageTablePage(path, QStringLiteral("tblListenkopf"), TDamagedPage::MiddleLeaf) > 1);
        QVERIFY(DamageTablePage(path, QStringLiteral("tblTeilnehmer"), TDamagedPage::MiddleLeaf) > 1);
        const QByteArray before = ReadFile(path);

        m_env->answers().fileAnswers = {path};
        MainForm->Action(TCmd::Andere1)->trigger();
        QCOMPARE(m_env->answers().messages.size(), 1);
        const QString text = m_env->answers().messages[0].text;
        QVERIFY2(text.contains(QStringLiteral("ist beschädigt und wurde nicht verändert")), qPrintable(text));
        const QString copy = data(QStringLiteral("VEREIN/Rennen (gerettet).db"));
        QVERIFY2(text.contains(QStringLiteral("Was noch lesbar war, steht in der Kopie \"%1\"").arg(copy)),
                 qPrintable(text));
        QCOMPARE(ReadFile(path), before);

        QCOMPARE(ScalarOn(copy, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The copy has to have the version a new file would have. That is read from the template,
        // so the test follows when the version changes.
        QCOMPARE(ScalarOn(copy, QStringLiteral("SELECT max(version) FROM tblVersion")),
                 ScalarOn(m_templates->file(8), QStringLiteral("SELECT max(version) FROM tblVersion")));
        for (const auto &[table, total] : {std::pair{QStringLiteral("tblListenkopf"), storedHeaders},
                                           std::pair{QStringLiteral("tblTeilnehmer"), entrants}}) {
            const int saved = ScalarOn(copy, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
            // Strictly between the two limits: none saved would mean the repair gave up at the
            // first bad page, all saved that the damage missed the table.
            QVERIFY2(saved > 0 && saved < total, qPrintable(table));
            // Saved and lost must add up to the number of rows there were. With 860 of 900
            // entrants in the copy, the report has to say 860 saved and 40 not readable.
            const QString line =
                QStringLiteral("%1: %2 Zeilen gerettet, %3 nicht lesbar").arg(table).arg(saved).arg(total - saved);
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" in ") + text));
        }
        // A table without damage comes whole; the copy opens as a competition.
        QCOMPARE(ScalarOn(copy, QStringLiteral("SELECT ort FROM tblBewerb")).toString(),
                 QStringLiteral("Ort von Rennen"));
        QVERIFY(OpenFile(copy));
        QCOMPARE(Bewerb->bname, QStringLiteral("Rennen"));

        // A second repair does not overwrite the first copy.
        m_env->answers().fileAnswers = {path};
        MainForm->Action(TCmd::Andere1)->trigger();
        // Repairing again finds the first name taken and counts on. The first copy may already
        // have been worked on, so it must not be replaced.
        QVERIFY(QFileInfo::exists(data(QStringLiteral("VEREIN/Rennen (gerettet 2).db"))));
    }

    // A destroyed leaf costs its own rows and no more: the rows of the leaf after it are read
    // from their first key on.
    void repairLosesOnlyTheDamagedLeaves()
    {
        const QString path = stored(8, QStringLiteral("Blatt"));
        const int runners = 600;
        fillRace(path, runners);
        const int runs = ScalarOn(path, QStringLiteral("SELECT count(*) FROM tblZeit")).toInt();
        const QString whole = data(QStringLiteral("Heil.db"));
        // Copied while the file is still whole, because the number of rows on a page can no longer
        // be read once the page is destroyed.
        QVERIFY(QFile::copy(path, whole));
        const int runnerPage = DamageTablePage(path, QStringLiteral("tblTeilnehmer"), TDamagedPage::MiddleLeaf);
        const int runPage = DamageTablePage(path, QStringLiteral("tblZeit"), TDamagedPage::MiddleLeaf);
        QVERIFY(runnerPage > 1 && runPage > 1);
        // Page numbers are the same in the undamaged copy, as it was made byte by byte. The rows
        // on these two pages are exactly what the repair may lose.
        const int runnersLost = rowsOnPage(whole, runnerPage), runsLost = rowsOnPage(whole, runPage);
        QVERIFY(runnersLost > 0 && runsLost > 0);

        const TRecovery r = RecoverDatabase(path);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT count(*) FROM tblTeilnehmer")).toInt(), runners - runnersLost);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT count(*) FROM tblZeit")).toInt(), runs - runsLost);
        // The lost runners are the one page's stretch of keys.
        const QList<int> missing = missingRunners(r.copy, runners);
        QCOMPARE(missing.size(), runnersLost);
        // Together with the check before it this proves one gap without holes: if 40 rows are lost
        // and the gap runs from 201 to 240, then 240 - 201 + 1 is 40 again. Rows lost elsewhere
        // would stretch the range.
        QCOMPARE(missing.last() - missing.first() + 1, runnersLost);
        const QString report = RecoveryReport(r);
        QVERIFY2(report.contains(QStringLiteral("tblTeilnehmer: %1 Zeilen gerettet, %2 nicht lesbar")
                                     .arg(runners - runnersLost)
                                     .arg(runnersLost)),
                 qPrintable(report));
    }

    // Without its parameters' row the copy still has the competition's type, from the row the
    // template gave the file, and its name; the report says what must be entered again.
    void repairWithoutTheParametersRow_data()
    {
        // The template's row beside the parameters names only the family of the type.
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("typeLost");
        QTest::addColumn<int>("copyTyp");
        QTest::addColumn<QString>("named"); // the copy's type, then the family's others
        // The second row shows the limit of what can be saved: a file of type 6 comes back as type
        // 2, the first of its family. If the family's row is lost as well, the copy falls back to
        // type 0.
        QTest::newRow("club race, family kept beside")
            << 8 << false << 8
            << "\"Vereins-Bewerb\" und wird so gewertet. Ist der Bewerb von anderer Art "
               "(\"Rodeln, mit Punkten\", \"Rodeln, ohne Punkte\"), muss sie gewählt werden";
        QTest::newRow("best-run race, family kept beside")
            << 6 << false << 2
            << "\"RKB Allgemein, mit Punkten\" und wird so gewertet. Ist der Bewerb von anderer Art (\"RKB Allgemein, "
               "ohne Punkte\", \"RKB Schüler, mit Punkten\", \"RKB Schüler, ohne Punkte\", \"RKB Bester Durchgang, mit "
               "Punkten\", \"RKB Bester Durchgang, ohne Punkte\"), muss sie gewählt werden";
        QTest::newRow("type lost too") << 8 << true << 0
                                       << "\"FIS Damen\" und wird so gewertet. Ist der Bewerb von anderer Art "
                                          "(\"FIS Herren\"), muss sie gewählt werden";
    }

    void repairWithoutTheParametersRow()
    {
        QFETCH(int, typ);
        QFETCH(bool, typeLost);
        QFETCH(int, copyTyp);
        QFETCH(QString, named);
        const QString path = stored(typ, QStringLiteral("Ohne"));
        // The table has so few rows that its root page holds them itself, so destroying this page
        // takes the parameters completely.
        QVERIFY(DamageTablePage(path, QStringLiteral("tblBewerb"), TDamagedPage::Root) > 1);
        if (typeLost)
            QVERIFY(DamageTablePage(path, QStringLiteral("tblBewerbsTyp"), TDamagedPage::Root) > 1);
        const TRecovery r = RecoverDatabase(path);
        // False in the first row as well, although the copy happens to have the right type there.
        // The program cannot know that, so the user must be told to check it.
        QVERIFY(!r.typKnown);
        // Both tables must name the same type, since the copy is opened as a competition below and
        // would otherwise contradict itself.
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT typ FROM tblBewerb")).toInt(), copyTyp);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT typ FROM tblBewerbsTyp")).toInt(), copyTyp);
        const QString report = RecoveryReport(r);
        QVERIFY2(report.contains(QStringLiteral("Nicht lesbar waren die Bewerbsparameter (Name, Ort")),
                 qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Die Bewerbsart war nicht lesbar; die Kopie ist ein Bewerb der Art ")
                                 + named),
                 qPrintable(report));
        QVERIFY(OpenFile(r.copy));
        // The stored name was lost with the row. "Ohne" is also what the file was called, and the
        // addition in the copy's file name must not get into the competition's name.
        QCOMPARE(Bewerb->bname, QStringLiteral("Ohne"));
        QCOMPARE(int(Bewerb->typ), copyTyp);
    }

    // An old file's rows get what the upgrade gives them: teams keep their order.
    void repairOfAnOldFileUpgradesItsRows()
    {
        const QString path = data(QStringLiteral("RKB/Alt.db"));
        CreateBwbBaseFile(path, 2);
        const int runners = 400;
        {
            TScopedDatabase s(path, false);
            TDbTransaction tx(s.db());
            DbExec(s.db(), QStringLiteral("UPDATE tblBewerb SET bname='Alt', ort='Altort'"));
            // The ids are put in out of order and with gaps. After the repair the sort positions
            // equal the ids, so reading them by id gives 3, 7, 12; positions left empty, or
            // counted as 1, 2, 3, would show.
            for (int id : {7, 3, 12})
                DbExec(s.db(), QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (?, ?)"),
                       {id, QStringLiteral("Team %1").arg(id)});
            for (int i = 1; i <= runners; ++i)
                DbExec(s.db(), QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname) VALUES (?, ?, ?)"),
                       {i, QStringLiteral("NACHNAME%1").arg(i), QStringLiteral("Vorname mit Text %1").arg(i)});
            tx.Commit();
        }
        // The damage is in another table than the teams, so the file has to go through the repair
        // while the teams themselves are still fully readable.
        QVERIFY(DamageTablePage(path, QStringLiteral("tblTeilnehmer"), TDamagedPage::MiddleLeaf) > 1);
        const TRecovery r = RecoverDatabase(path);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);
        QCOMPARE(ScalarOn(r.copy,
                          QStringLiteral("SELECT group_concat(CAST(sortpos AS INTEGER)) FROM (SELECT "
                                         "sortpos FROM tblMannschaft ORDER BY id)"))
                     .toString(),
                 QStringLiteral("3,7,12"));
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT ort FROM tblBewerb")).toString(), QStringLiteral("Altort"));
        const int saved = ScalarOn(r.copy, QStringLiteral("SELECT count(*) FROM tblTeilnehmer")).toInt();
        QVERIFY(saved > 0 && saved < runners);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QVERIFY(OpenFile(r.copy));
        QCOMPARE(Bewerb->bname, QStringLiteral("Alt"));
    }

    // The master database's copy says how it comes into use; the damaged file stays as it is.
    void repairOfTheMasterDatabaseSaysWhatToDoWithTheCopy()
    {
        const QString master = ProgramFile(QStringLiteral("STAMMDAT.db"));
        QVERIFY(CreateStammdatIfMissing(master));
        QVERIFY(DamageTablePage(master, QStringLiteral("tblListenVersion"), TDamagedPage::Root) > 1);
        const QByteArray before = ReadFile(master);
        // This command asks for no file, since the master database has a fixed place. That is why
        // the message has to explain how the copy gets there under the right name.
        MainForm->Action(TCmd::Stammdaten1)->trigger();
        QCOMPARE(m_env->answers().messages.size(), 1);
        const QString text = m_env->answers().messages[0].text;
        QVERIFY2(text.contains(QStringLiteral("STAMMDAT (gerettet).db")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("setzen Sie die Kopie unter dem Namen \"STAMMDAT.db\" an ihre Stelle, "
                                              "oder lesen Sie die Punktelisten neu ein")),
                 qPrintable(text));
        QCOMPARE(ReadFile(master), before);
    }

    // Leaves whose interior page is damaged are read from the pages themselves: no row of an
    // intact leaf is lost, runners keep their ids, and rows the template gave stay out.
    void repairReadsLeavesUnderADamagedInteriorPage()
    {
        const QString path = stored(8, QStringLiteral("Innen"));
        const int runners = 600;
        fillRace(path, runners);
        const int runs = ScalarOn(path, QStringLiteral("SELECT count(*) FROM tblZeit")).toInt();
        // More than two pages means a root with at least two leaves below it. If the table fitted
        // on one page, destroying the root would destroy the rows themselves and the test would
        // ask for the impossible.
        QVERIFY(ScalarOn(path, QStringLiteral("SELECT count(*) FROM dbstat WHERE name='tblTeilnehmer'")).toInt() > 2);
        // With the root gone there is no way left from the table to its leaves. The repair must
        // find them among the file's pages and tell from the contents which table they belong to.
        QVERIFY(DamageTablePage(path, QStringLiteral("tblTeilnehmer"), TDamagedPage::Root) > 1);
        QVERIFY(DamageTablePage(path, QStringLiteral("tblZeit"), TDamagedPage::Root) > 1);
        const TRecovery r = RecoverDatabase(path);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT count(*) FROM tblTeilnehmer")).toInt(), runners);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT count(*) FROM tblZeit")).toInt(), runs);
        QVERIFY(missingRunners(r.copy, runners).isEmpty());
        // Three columns are read together for one runner, so a row with the right id but values
        // shifted into other columns would not pass.
        QCOMPARE(ScalarOn(r.copy,
                          QStringLiteral("SELECT nachname || '/' || vorname || '/' || startnrsl FROM "
                                         "tblTeilnehmer WHERE id=417"))
                     .toString(),
                 QStringLiteral("NACHNAME417/Vorname mit Text 417/417"));
        // The two runs are 65.17 and 66.17, together 131.34, which is twice 64.17 plus the 1 and 2
        // added for the run number.
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT sum(netto) FROM tblZeit WHERE teilnehmer=417")).toDouble(),
                 2 * (60.0 + 4.17) + 3);
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QString report = RecoveryReport(r);
        // Every page is accounted for but the two roots: nothing was lost, and the report says so.
        QVERIFY2(report.contains(QStringLiteral("tblTeilnehmer: %1 Zeilen gerettet, 0 nicht lesbar").arg(runners)),
                 qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("tblZeit: %1 Zeilen gerettet, 0 nicht lesbar").arg(runs)),
                 qPrintable(report));
        // A table that was not damaged gets nothing of the lost leaves.
        QCOMPARE(ScalarOn(r.copy, QStringLiteral("SELECT count(*) FROM tblListenkopf")),
                 ScalarOn(path, QStringLiteral("SELECT count(*) FROM tblListenkopf")));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestBewerbFileCommands)
#include "tst_bewerbfilecommands.moc"
