/*
 * Exercises the database layer on real SQLite files: opening and closing, engine errors turned
 * into German sentences, changes that roll back, log and report, and the German collation with its
 * grouping key. Each test starts in a new temporary directory with its own log file; newDb puts
 * databases there and hands back a path, which the test then opens itself. Boxes go to a scripted
 * answerer, so after a failure a test can compare what the user, the log and the tables each got.
 * Two tests open no database but search the program's sources for lines that break a coding rule.
 */
#include "core/DM1Unit.h"
#include "core/LogFile.h"
#include "platform/SqliteCollation.h"

#include "DamagedPages.h"
#include "TestSupport.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

namespace {

// Splits at CRLF and drops empty pieces, so the line break at the end of the log adds no entry. A
// file that cannot be opened gives the same empty list as a file without lines.
QStringList logLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

// The table name is joined into the text because SQL cannot bind an identifier as a parameter;
// pass fixed names, not input.
int countRows(const QSqlDatabase &db, const QString &table)
{
    return DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Notes the state of the database at the moment a box arrives.
class InspectingAnswerer : public ScriptedAnswerer {
public:
    // Runs before the scripted answer is given, while the code that raised the box is still
    // waiting inside its call.
    std::function<void()> onMessage;
    int message(const UserDialogs::MessageRequest &req) override
    {
        // Calling an empty std::function would throw std::bad_function_call, so without a hook the
        // class behaves like its base.
        if (onMessage)
            onMessage();
        return ScriptedAnswerer::message(req);
    }
};

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the slots ending in
// _data. Those supply the rows for the slot of the same name, which runs once per row, with init
// and cleanup around each run.
class TestDM1 : public QObject {
    Q_OBJECT

private:
    // Declared before m_log, so that even without cleanup the log would be destroyed first and the
    // directory holding its file after it.
    std::unique_ptr<TempProgramDir> m_dir;
    // Owns the log; AppLog merely points at it between init and cleanup.
    std::unique_ptr<TLogFile> m_log;

    // Builds a database from statements separated by semicolons and returns its path with no
    // connection left open. The text is cut at every semicolon, so a string literal or a trigger
    // body containing one would be torn apart. An older file of that name is removed first,
    // because CreateDatabaseFile throws when the file exists.
    QString newDb(const QString &name, const QString &ddl = QString())
    {
        const QString path = m_dir->file(name);
        QFile::remove(path);
        CreateDatabaseFile(path);
        if (!ddl.isEmpty()) {
            TScopedDatabase s(path, false);
            for (const QString &stmt : ddl.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                DbExec(s.db(), stmt);
        }
        return path;
    }

    // Reads the file again on every call, so a call made while a box is up shows what had been
    // written by that moment. Other log lines are filtered out and do not disturb the counts.
    QStringList dbErrorLines() const { return logLines(m_log->fileName()).filter(QStringLiteral("DB-Error (")); }

private slots:
    // The directory comes first because the log's file name is formed from its path, and AppLog is
    // set once the log exists.
    void init()
    {
        m_dir = std::make_unique<TempProgramDir>();
        m_log = std::make_unique<TLogFile>(TLogFile::FileNameFor(m_dir->path(), QDate::currentDate()));
        AppLog = m_log.get();
    }

    // Undoes init in reverse: AppLog is cleared before its object is freed, so it never points at
    // a dead log, and the log goes before the directory its file lies in.
    void cleanup()
    {
        AppLog = nullptr;
        m_log.reset();
        m_dir.reset();
    }

    // SQLite by default creates a file that is missing when it is opened. A mistyped path would
    // then look like an empty competition, so each way of opening has to throw and leave nothing
    // on disk.
    void openingMissingFileFailsAndCreatesNothing()
    {
        const QString missing = m_dir->file(QStringLiteral("fehlt.db"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, OpenDatabaseFile(missing, QStringLiteral("t_missing")));
        QVERIFY(!QFile::exists(missing));

        TDM1 dm;
        // Setting the file name does not open anything and so does not throw; the error comes with
        // the first use of the connection.
        dm.SetBewerbFile(missing);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.cxnBewerb());
        // Here the folder is missing as well, and it must not be created on the way to the
        // failure.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.OpenStammdat(m_dir->file(QStringLiteral("NEU/STAMMDAT.db"))));
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!QDir(m_dir->file(QStringLiteral("NEU"))).exists());
        QVERIFY(!dm.IsBewerbOpen());

        TDM1 none;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, none.cxnStammdat()); // no file set at all
    }

    // The file exists and can be read, but 4096 times the letter x is not the header a SQLite file
    // starts with.
    void openingNonDatabaseFileFails()
    {
        const QString path = m_dir->file(QStringLiteral("text.db"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, OpenDatabaseFile(path, QStringLiteral("t_text")));
        CloseDatabaseConnection(QStringLiteral("t_text"));
    }

    // The engine's English text reaches the user behind a German sentence that says what it means.
    void engineErrorsSayWhatTheyMean_data()
    {
        // The column fault picks the branch that provokes the error, sentence is the expected
        // start of the message, and code is SQLite's primary result code. A doubled key therefore
        // counts as plain 19, without the higher bits of an extended code.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("code");
        QTest::newRow("not a database") << "text"
                                        << "Die Datei ist beschädigt oder keine Datenbankdatei: file is not a database"
                                        << 26;
        // The one row with a second line: the message goes on after CRLF with the menu command
        // that saves what is still readable.
        QTest::newRow("damaged page names the way out")
            << "page"
            << "Die Datei ist beschädigt oder keine Datenbankdatei: database disk image is malformed\r\nWas noch "
               "lesbar ist, rettet \"Optionen › Datenbank komprimieren/reparieren\" in eine Kopie"
            << 11;
        QTest::newRow("disk full") << "full"
                                   << "Der Datenträger ist voll: database or disk is full" << 13;
        QTest::newRow("read-only") << "readonly"
                                   << "Die Datei ist schreibgeschützt: attempt to write a readonly database" << 8;
        QTest::newRow("rule of the schema")
            << "unique"
            << "Der Eintrag widerspricht einer Regel der Datenbank: UNIQUE constraint failed: t.id" << 19;
        // A wrong statement is a mistake in the program, not a state of the file, so the engine's
        // text stands without a German sentence in front.
        QTest::newRow("no sentence for a mistake in the statement") << "syntax"
                                                                    << "near \"SELEKT\": syntax error" << 1;
    }
    void engineErrorsSayWhatTheyMean()
    {
        QFETCH(QString, fault);
        QFETCH(QString, sentence);
        QFETCH(int, code);
        const QString path =
            newDb(QStringLiteral("fehler.db"), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v)"));
        try {
            // Opening with WriteOnly truncates, so the valid database made by newDb is replaced
            // completely. Nothing follows the opening in this branch, so the opening itself has to
            // throw.
            if (fault == QLatin1String("text")) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'x'));
                f.close();
                TScopedDatabase s(path, false);
            } else if (fault == QLatin1String("page")) {
                {
                    // The inner block closes the writing connection before the file is changed
                    // behind SQLite's back. 300 rows of 80 characters make about 24,000 bytes,
                    // several pages at the usual 4096 bytes, so that there is a leaf in the middle
                    // to damage.
                    TScopedDatabase s(path, false);
                    for (int i = 0; i < 300; ++i)
                        DbExec(s.db(), QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QString(80, u'x')});
                }
                QVERIFY(DamageTablePage(path, QStringLiteral("t"), TDamagedPage::MiddleLeaf) > 1);
                TScopedDatabase s(path, true);
                QSqlQuery q = DbExec(s.db(), QStringLiteral("SELECT v FROM t"));
                // The rows themselves do not matter; the loop walks on to the damaged leaf, where
                // DbNext has to throw instead of returning false.
                while (DbNext(q)) { }
            } else {
                TScopedDatabase s(path, fault == QLatin1String("readonly"));
                if (fault == QLatin1String("full")) {
                    // Capping the file at its present number of pages makes SQLite report a full
                    // disk without filling one: the 100,000 characters of the next insert cannot
                    // fit into the few pages that a file with one empty table has.
                    const int pages = DbScalar(s.db(), QStringLiteral("PRAGMA page_count")).toInt();
                    DbExec(s.db(), QStringLiteral("PRAGMA max_page_count=%1").arg(pages));
                    DbExec(s.db(), QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QString(100000, u'x')});
                } else if (fault == QLatin1String("unique")) {
                    // The first row goes in; the second has the same id and breaks the primary
                    // key.
                    DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (1, 'a')"));
                    DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (1, 'b')"));
                } else if (fault == QLatin1String("syntax")) {
                    DbExec(s.db(), QStringLiteral("SELEKT 1"));
                } else {
                    // Left over for "readonly": the statement is correct, but the connection was
                    // opened read-only above.
                    DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (1, 'a')"));
                }
            }
            // Reached when the chosen fault raised no error, which must not count as a pass.
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            // Compares the beginning alone, so the message may carry more text after the sentence.
            QVERIFY2(e.message().startsWith(sentence), qPrintable(e.message()));
            QCOMPARE(e.sqliteCode(), code);
        }
    }

    // Rows read up to a damaged page and then the error, never an end that passes for the last
    // row; a table whose root is gone fails at the first step.
    void rowsBreakingOffThrow_data()
    {
        QTest::addColumn<bool>("lastLeaf");
        QTest::newRow("later page") << true;
        QTest::newRow("root page") << false;
    }
    void rowsBreakingOffThrow()
    {
        QFETCH(bool, lastLeaf);
        const QString path = newDb(QStringLiteral("rows.db"), QStringLiteral("CREATE TABLE t (v TEXT)"));
        {
            TScopedDatabase s(path, false);
            // 500 rows of 80 characters spread over several leaves, so there are good rows to read
            // before the last one.
            for (int i = 0; i < 500; ++i)
                DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (?)"), {QString(80, QLatin1Char('x'))});
        }
        QVERIFY(DamageTablePage(path, QStringLiteral("t"), lastLeaf ? TDamagedPage::LastLeaf : TDamagedPage::Root) > 1);
        TScopedDatabase s(path, true);
        int rows = 0;
        try {
            QSqlQuery q = DbExec(s.db(), QStringLiteral("SELECT v FROM t"));
            while (DbNext(q))
                ++rows;
            // A loop that ends quietly at the damage would land here, having passed a part of the
            // table off as the whole.
            QFAIL("the loop ended as if at the last row");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Die Datei ist beschädigt")), qPrintable(e.message()));
        }
        // With the last leaf damaged some rows arrive, but fewer than 500; with the root damaged
        // there is no way to a single row.
        QVERIFY(lastLeaf ? rows > 0 && rows < 500 : rows == 0);
        // Counting has to visit the leaves too, so a single value read through DbScalar must fail
        // as well, not come back too small.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DbScalar(s.db(), QStringLiteral("SELECT count(*) FROM t")));
    }

    // Every loop over rows in the program goes through DbNext: a plain next() would end a read
    // that broke off as if it were complete.
    void everyRowReadChecksItsEnd()
    {
        const QString src = QDir(QStringLiteral(TORVANA_FIXTURES "/../../src")).absolutePath();
        // Guards the path: with a wrong directory the walk below would find no files and no
        // offending lines.
        QVERIFY(QFileInfo(src + QStringLiteral("/core/DM1Unit.h")).exists());
        // Matches a call through a dot or an arrow with nothing but blanks between the brackets,
        // such as "q.next()" or "q->next( )". "DbNext(q)" does not match.
        const QRegularExpression step(QStringLiteral(R"((\.|->)next\(\s*\))"));
        QStringList found;
        int files = 0;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The one source file in which a plain next() is allowed.
            if (file.endsWith(QStringLiteral("/core/DM1Unit.cpp")))
                continue;
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Exceptions go by the single line: it names QTextBlock or begins as a comment. A
                // call mentioned in a comment behind code still counts as a finding.
                const QString &line = lines[i];
                // Text blocks of the report layout step with next() too.
                if (line.contains(step) && !line.contains(QStringLiteral("QTextBlock"))
                    && !line.trimmed().startsWith(QStringLiteral("//")))
                    found << QStringLiteral("%1:%2: %3")
                                 .arg(QDir(src).relativeFilePath(file))
                                 .arg(i + 1)
                                 .arg(line.trimmed());
            }
        }
        // A second guard against a walk that sees too little, since an empty list of findings is
        // what passes.
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A result code goes into SQL as a bound TErgCode, never as a number in the text, so that
    // every place that reads "not started" or "valid" says so by name.
    void noResultCodeIsANumberInSql()
    {
        const QString src = QDir(QStringLiteral(TORVANA_FIXTURES "/../../src")).absolutePath();
        QVERIFY(QFileInfo(src + QStringLiteral("/core/ErgCode.h")).exists());
        // Looks for a quote, then ergcode as a whole word with no other quote between, then a
        // comparison or an opening IN list and a digit, with or without a minus. "WHERE ergcode =
        // 0" is found, "WHERE ergcode = ?" is not. Upper and lower case count alike, as they do in
        // SQL.
        const QRegularExpression code(QStringLiteral("\"[^\"]*\\bergcode\\s*(=|<>|!=|<=|>=|<|>|IN\\s*\\()\\s*-?\\d"),
                                      QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].contains(code))
                    found << QStringLiteral("%1:%2: %3")
                                 .arg(QDir(src).relativeFilePath(file))
                                 .arg(i + 1)
                                 .arg(lines[i].trimmed());
        }
        // The findings are listed as file, line and text, so a failure shows at once every place
        // to change.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // SQLite keeps foreign_keys and synchronous per connection, not in the file, so they have to
    // be set at each opening. The values are read back through the connection that TDM1 hands out.
    void createdFileIsOpenedWithEveryPragma()
    {
        const QString path =
            newDb(QStringLiteral("neu.db"),
                  QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                 "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id))"));
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, CreateDatabaseFile(path)); // never over an existing one

        TDM1 dm;
        dm.OpenBewerb(path);
        QSqlDatabase db = dm.cxnBewerb();
        QCOMPARE(DbScalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QCOMPARE(DbScalar(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
        QCOMPARE(DbScalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DbExec(db, QStringLiteral("INSERT INTO c VALUES (1, 99)")));
        // SQLite's own NOCASE folds ASCII letters alone and would keep ü and Ü apart. A COLLATE
        // written after the right operand governs the whole comparison.
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT 'müller' = 'MÜLLER' COLLATE GERMAN")).toInt(), 1);
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT GERMAN_PREFIX('MÜLLER', ?)"), {QStringLiteral("mül")}).toInt(), 1);

        // Another file closes the first; the first use opens it again.
        dm.SetBewerbFile(newDb(QStringLiteral("zwei.db")));
        QVERIFY(!dm.IsBewerbOpen());
        // The first file holds two tables, so a count of 0 proves that the connection now reads
        // the second file.
        QCOMPARE(countRows(dm.cxnBewerb(), QStringLiteral("sqlite_master")), 0);
        QVERIFY(dm.IsBewerbOpen());
    }

    void readOnlyConnectionRefusesWrites()
    {
        const QString path = newDb(QStringLiteral("ro.db"), QStringLiteral("CREATE TABLE t (x)"));
        // Kept outside the block because the name is still needed once the connection object is
        // gone.
        QString name;
        {
            TScopedDatabase ro(path, true);
            name = ro.db().connectionName();
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, DbExec(ro.db(), QStringLiteral("INSERT INTO t VALUES (1)")));
        }
        // Leaving the scope must also take the connection out of Qt's global list, or names would
        // pile up with each file opened.
        QVERIFY(!QSqlDatabase::contains(name));
    }

    // Components are looked up by name and lead to a table and a connection, so callers name
    // neither. The tests below cover a data set, a command, the bare lookup and names that are
    // refused.
    void moduleComponents()
    {
        const QString path = newDb(QStringLiteral("k.db"),
                                   QStringLiteral("CREATE TABLE tblTeilnehmer (id INTEGER, nachname TEXT);"
                                                  "INSERT INTO tblTeilnehmer VALUES (1, 'A')"));
        TDM1 dm;
        dm.SetBewerbFile(path);
        QSqlQuery ds = dm.OpenDataSet("dsTeilnehmer"); // opens the connection on first use
        QVERIFY(ds.next());
        QCOMPARE(ds.value(QStringLiteral("nachname")).toString(), QStringLiteral("A"));
        // The query comes back tied to the connection of its component; SQL and values are
        // supplied by the caller.
        QSqlQuery cmd = dm.Query("cmdStartnr");
        DbExec(cmd, QStringLiteral("UPDATE tblTeilnehmer SET nachname=? WHERE id=?"), {QStringLiteral("B"), 1});
        QCOMPARE(DbScalar(dm.cxnBewerb(), QStringLiteral("SELECT nachname FROM tblTeilnehmer")).toString(),
                 QStringLiteral("B"));

        // Component is static and reads no database, so it can be asked without a module or an
        // open file.
        QCOMPARE(QString::fromLatin1(TDM1::Component("dsFISDamen")->table), QStringLiteral("tblFISalarl"));
        QVERIFY(TDM1::Component("cmdStammdat")->cxn == TDbCxn::Stammdat);
        // Query accepts cmdStartnr above but must refuse tblDBF and a name that is not known;
        // OpenDataSet must refuse a command, which has no rows to open.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.Query("tblDBF"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.Query("dsGibtEsNicht"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.OpenDataSet("cmdBewerb"));
    }

    // Fixes the order after a failure: roll back, write the log, then show the box. A box waits
    // for the user, and an open transaction would hold its lock on the file for as long as that
    // takes.
    void failedChangeRollsBackBeforeLogAndBox()
    {
        const QString path = newDb(QStringLiteral("f.db"),
                                   QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"
                                                  "INSERT INTO t VALUES (1, 'alt')"));
        TScopedDatabase s(path, false);
        QSqlDatabase db = s.db();

        InspectingAnswerer answers;
        // The starting values are ones the checks at the end reject, so the test also fails if no
        // box ever comes.
        bool inTransactionAtBox = true;
        int rowsAtBox = -1;
        QStringList logAtBox;
        // Runs in the middle of RunDbChange, on the same connection, and records what the database
        // and the log look like from there.
        answers.onMessage = [&] {
            inTransactionAtBox = DbInTransaction(db);
            rowsAtBox = countRows(db, QStringLiteral("t"));
            logAtBox = dbErrorLines();
        };

        const bool ok = RunDbChange(db, QStringLiteral("Startnr.InsertNotch"), [&] {
            DbExec(db, QStringLiteral("UPDATE t SET v='neu' WHERE id=1"));
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (2, 'zwei')"));
            // Id 1 is taken, so DbExec throws and the insert of row 3 is never reached. The update
            // and row 2 had succeeded and are what the rollback has to undo.
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (1, 'doppelt')")); // fails
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (3, 'drei')"));
        });

        QVERIFY(!ok);
        QVERIFY(!DbInTransaction(db));
        QCOMPARE(countRows(db, QStringLiteral("t")), 1);
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT v FROM t WHERE id=1")).toString(), QStringLiteral("alt"));

        QCOMPARE(answers.messages.size(), 1);
        const auto &box = answers.messages.first();
        QCOMPARE(box.caption, QStringLiteral("DB-Fehler"));
        QCOMPARE(box.icon, UserDialogs::Icon::Error);
        QCOMPARE(box.buttons, int(UserDialogs::Ok));
        // The box shows the part of the tag after the dot, so "Startnr.InsertNotch" becomes
        // "InsertNotch"; the log line below keeps the whole tag.
        QVERIFY2(box.text.startsWith(QStringLiteral("DB-Fehler [InsertNotch]: Der Eintrag widerspricht einer Regel der "
                                                    "Datenbank: UNIQUE constraint failed")),
                 qPrintable(box.text));

        const QStringList lines = dbErrorLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(
                     QStringLiteral("DB-Error (Startnr.InsertNotch): Der Eintrag widerspricht einer Regel der "
                                    "Datenbank: UNIQUE constraint failed")),
                 qPrintable(lines.first()));

        // When the box came, the change was already undone and logged.
        QVERIFY(!inTransactionAtBox);
        QCOMPARE(rowsAtBox, 1);
        QCOMPARE(logAtBox, lines);
    }

    // One row per way of handling a failure: whether it is logged, whether a box comes, and
    // whether the error is passed on.
    void errorStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<QString>("caption"); // empty: no box
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("thrown"); // empty: swallowed; else what() of the error passed on

        QTest::newRow("report") << int(DbErrorStyle::Report) << "Timing.Store"
                                << "" << true << "DB-Fehler"
                                << "DB-Fehler [Store]: kaputt"
                                << "";
        // A box name that is given replaces the part taken from the tag: "Kategorien", not "Save".
        // The log still has the tag.
        QTest::newRow("own box name") << int(DbErrorStyle::Report) << "Kategorien.Save"
                                      << "Kategorien" << true << "DB-Fehler"
                                      << "DB-Fehler [Kategorien]: kaputt"
                                      << "";
        // Without a dot the whole tag serves as the name in the box.
        QTest::newRow("import tag without dot") << int(DbErrorStyle::Report) << "ImportFIS"
                                                << "" << true << "DB-Fehler"
                                                << "DB-Fehler [ImportFIS]: kaputt"
                                                << "";
        // A given box name is shown uncut, even with a dot in it. The error then goes on to the
        // caller with its own message.
        QTest::newRow("record passes it on") << int(DbErrorStyle::ReportAndRethrow) << "TBewerb.WriteData"
                                             << "TBewerb.WriteData" << true << "DB-Fehler"
                                             << "DB-Fehler [TBewerb.WriteData]: kaputt"
                                             << "kaputt";
        // Not logged here, and the error passed on gets the tag in front of its message, unlike in
        // the row above.
        QTest::newRow("upgrade") << int(DbErrorStyle::Upgrade) << "UpdateBwbVer"
                                 << "" << false << "Torvana"
                                 << "DB-Fehler [UpdateBwbVer]: kaputt"
                                 << "UpdateBwbVer: kaputt";
        QTest::newRow("log only") << int(DbErrorStyle::LogOnly) << "Participant.Import"
                                  << "" << true << ""
                                  << ""
                                  << "";
        // Neither log nor box: the change is rolled back and the caller gets the error as it was.
        QTest::newRow("propagate") << int(DbErrorStyle::Propagate) << "X.Y"
                                   << "" << false << ""
                                   << ""
                                   << "kaputt";
    }

    void errorStyles()
    {
        QFETCH(int, style);
        QFETCH(QString, tag);
        QFETCH(QString, boxName);
        QFETCH(bool, logged);
        QFETCH(QString, caption);
        QFETCH(QString, boxText);
        QFETCH(QString, thrown);

        const QString path = newDb(QStringLiteral("s.db"), QStringLiteral("CREATE TABLE t (x)"));
        TScopedDatabase s(path, false);
        ScriptedAnswerer answers;
        DbChangeOptions o;
        o.style = DbErrorStyle(style);
        o.boxName = boxName;

        QString caught;
        // Stays true when RunDbChange throws, because then nothing is assigned; the check for
        // false therefore applies just to the styles that swallow the error.
        bool result = true;
        try {
            result = RunDbChange(
                s.db(), tag,
                [&] {
                    // This row goes in before the error, so that the count of 0 below shows a
                    // rollback and not merely an insert that failed.
                    DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (1)"));
                    throw EDatabaseError(QStringLiteral("kaputt"));
                },
                o);
        } catch (const EDatabaseError &e) {
            caught = e.message();
        }
        QCOMPARE(caught, thrown);
        if (thrown.isEmpty())
            QVERIFY(!result);
        // Holds for every style: how an error is reported has no bearing on whether the change is
        // undone.
        QCOMPARE(countRows(s.db(), QStringLiteral("t")), 0);
        QVERIFY(!DbInTransaction(s.db()));

        const QStringList lines = dbErrorLines();
        QCOMPARE(lines.size(), logged ? 1 : 0);
        if (logged)
            QVERIFY(lines.first().endsWith(QStringLiteral("DB-Error (") + tag + QStringLiteral("): kaputt")));
        QCOMPARE(answers.messages.size(), caption.isEmpty() ? 0 : 1);
        if (!caption.isEmpty()) {
            QCOMPARE(answers.messages.first().caption, caption);
            QCOMPARE(answers.messages.first().text, boxText);
            QCOMPARE(answers.messages.first().icon, UserDialogs::Icon::Error);
        }
    }

    // The error need not come from the database: the text of a std::runtime_error reaches the box
    // in the same way, and the change returns false instead of throwing.
    void anyExceptionIsReportedWithItsMessage()
    {
        const QString path = newDb(QStringLiteral("e.db"));
        TScopedDatabase s(path, false);
        ScriptedAnswerer answers;
        QVERIFY(!RunDbChange(s.db(), QStringLiteral("A.B"), [] { throw std::runtime_error("nicht umwandelbar"); }));
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("DB-Fehler [B]: nicht umwandelbar")});
    }

    // Calls the reporting directly, without a change around it. Log and box get different
    // suffixes, and the percent signs in the text must come through untouched, which they would
    // not if it were used as a format string.
    void recordImportsAddTheRecordNumber()
    {
        ScriptedAnswerer answers;
        DbChangeOptions o;
        o.logSuffix = QStringLiteral(", [#12]");
        o.boxSuffix = QStringLiteral(" (#12)");
        ReportDbError(QStringLiteral("ImportDOSLindra"), QStringLiteral("100% %s kaputt"), o);
        const QStringList lines = dbErrorLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral("DB-Error (ImportDOSLindra): 100% %s kaputt, [#12]")),
                 qPrintable(lines.first()));
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("DB-Fehler [ImportDOSLindra]: 100% %s kaputt (#12)")});
    }

    // SQLite cannot begin a transaction within a transaction, so the inner change works on a
    // savepoint. Its failure undoes row 2 alone and leaves the outer change free to go on and
    // commit.
    void nestedChangeRollsBackItsSavepointAlone()
    {
        const QString path = newDb(QStringLiteral("n.db"), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
        TScopedDatabase s(path, false);
        QSqlDatabase db = s.db();
        ScriptedAnswerer answers;

        bool inner = true;
        const bool outer = RunDbChange(db, QStringLiteral("Outer.Change"), [&] {
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (1)"));
            inner = RunDbChange(db, QStringLiteral("Inner.Change"), [&] {
                DbExec(db, QStringLiteral("INSERT INTO t VALUES (2)"));
                // Row 1 was inserted by the outer change and is not committed yet, but it is
                // visible on the same connection, so the key is already taken.
                DbExec(db, QStringLiteral("INSERT INTO t VALUES (1)")); // fails
            });
            // The inner rollback must not have ended the outer transaction. Inside a lambda a
            // failed QVERIFY returns from the lambda alone, though the test still counts as
            // failed.
            QVERIFY(DbInTransaction(db));
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (3)"));
        });
        // The inner failure is reported and returned as false but not thrown, so the outer change
        // does not notice it unless it looks at the result.
        QVERIFY(outer);
        QVERIFY(!inner);
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [Change]: ")));

        QSqlQuery q = DbExec(db, QStringLiteral("SELECT id FROM t ORDER BY id"));
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        QCOMPARE(ids, (QList<int>{1, 3}));

        // A failing outer change takes a committed savepoint with it.
        QVERIFY(!RunDbChange(db, QStringLiteral("Outer.Change"), [&] {
            // Opened inside the running change, so it is a savepoint; its Commit merges row 4 into
            // the outer transaction and does not write it for good.
            TDbTransaction sp(db);
            QVERIFY(sp.IsNested());
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (4)"));
            sp.Commit();
            // Row 3 is there from the first change, so this fails and row 4 goes too. Rows 1 and 3
            // remain, hence the count of 2.
            DbExec(db, QStringLiteral("INSERT INTO t VALUES (3)")); // fails
        }));
        QCOMPARE(countRows(db, QStringLiteral("t")), 2);
    }

    // The guard's destructor rolls back unless Commit was called, so an early return or an
    // exception cannot leave half a change or an open transaction behind.
    void transactionGuardRollsBackWhenLeftUncommitted()
    {
        const QString path = newDb(QStringLiteral("g.db"), QStringLiteral("CREATE TABLE t (x)"));
        TScopedDatabase s(path, false);
        {
            TDbTransaction tx(s.db());
            QVERIFY(!tx.IsNested());
            DbExec(s.db(), QStringLiteral("INSERT INTO t VALUES (1)"));
        }
        QVERIFY(!DbInTransaction(s.db()));
        QCOMPARE(countRows(s.db(), QStringLiteral("t")), 0);
    }

    // The expected value is the exact result, -1, 0 or 1. Words are compared first by their folded
    // letters: "Ärger" counts as "arger" and comes before "arm", since g is before m.
    void collationOrdersAndComparesGerman_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("case only") << "müller"
                                   << "MÜLLER" << 0;
        QTest::newRow("ascii case") << "Meier"
                                    << "MEIER" << 0;
        QTest::newRow("umlaut among its letter") << "Ärger"
                                                 << "Arm" << -1;
        QTest::newRow("umlaut before later letter") << "Ölz"
                                                    << "Pfeifer" << -1;
        QTest::newRow("umlaut after earlier word") << "Äbi"
                                                   << "Abc" << 1;
        // Both fold to "muller", so the tie is broken by the characters themselves, where u comes
        // before ü.
        QTest::newRow("unaccented first on a tie") << "Muller"
                                                   << "Müller" << -1;
        // Both fold to "strasse"; on the tie the fifth characters decide, and s comes before ß, so
        // "Straße" is the greater.
        QTest::newRow("sharp s as ss") << "Straße"
                                       << "Strasse" << 1;
        QTest::newRow("sharp s before t") << "Straße"
                                          << "Strat" << -1;
        QTest::newRow("accent stripped") << "Éric"
                                         << "Erich" << -1;
        QTest::newRow("prefix first") << "Berg"
                                      << "Bergmann" << -1;
        QTest::newRow("prefix first after umlaut") << "Bär"
                                                   << "bärig" << -1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
        QTest::newRow("blank before letter") << "Le Roux"
                                             << "Leber" << -1;
        QTest::newRow("capital sharp s") << "STRAẞE"
                                         << "straße" << 0;
        // Here ü is written as u plus a combining mark. It still folds to "muller", which is a
        // prefix of "mullerin" and so comes first.
        QTest::newRow("combining accent sorts as precomposed") << "Mu\u0308ller"
                                                               << "Mullerin" << -1;
    }

    void collationOrdersAndComparesGerman()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(SqliteCollation::Compare(a, b), expected);
        // Swapping the arguments must flip the sign; SQLite requires this of a collation and may
        // return wrong results otherwise.
        QCOMPARE(SqliteCollation::Compare(b, a), -expected);

        const QString path = m_dir->file(QStringLiteral("c.db"));
        if (!QFile::exists(path))
            CreateDatabaseFile(path);
        TScopedDatabase s(path, true);
        // The same pair goes through SQL, to show that the collation registered on the connection
        // gives the same answers as the C++ function.
        const int sqlLess = DbScalar(s.db(), QStringLiteral("SELECT ? < ? COLLATE GERMAN"), {a, b}).toInt();
        const int sqlEq = DbScalar(s.db(), QStringLiteral("SELECT ? = ? COLLATE GERMAN"), {a, b}).toInt();
        QCOMPARE(sqlLess, expected < 0 ? 1 : 0);
        QCOMPARE(sqlEq, expected == 0 ? 1 : 0);
    }

    // The fast ASCII path and the slow path must agree with the rule itself: primary key first
    // (Fold), then the case-folded characters.
    void collationIsATotalOrderAgreeingWithItsRule()
    {
        // Chosen for its edge cases: pairs of upper and lower case, umlauts, ß, an accent, blank
        // and hyphen, ø and ł, which Unicode does not decompose into a letter and a mark, and a
        // letter that is not Latin.
        const QStringList alphabet{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ä"), QStringLiteral("Ä"),
                                   QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("ß"),
                                   QStringLiteral("é"), QStringLiteral("e"), QStringLiteral(" "), QStringLiteral("-"),
                                   QStringLiteral("z"), QStringLiteral("ø"), QStringLiteral("ł"), QStringLiteral("Ж")};
        // A fixed seed gives the same words in every run, so a failure can be repeated.
        QRandomGenerator rng(4711);
        QStringList words;
        for (int i = 0; i < 300; ++i) {
            QString w;
            // The upper bound is exclusive: lengths run from 0 to 5, so empty words occur as well.
            const int len = int(rng.bounded(0, 6));
            for (int k = 0; k < len; ++k)
                w += alphabet.at(int(rng.bounded(alphabet.size())));
            words << w;
        }
        // The rule in its plainest form, without short cuts. It compares code points and not
        // UTF-16 units, since the two orders differ for characters beyond the basic plane.
        auto reference = [](const QString &a, const QString &b) {
            const QList<uint> fa = SqliteCollation::Fold(a).toUcs4(), fb = SqliteCollation::Fold(b).toUcs4();
            if (fa != fb)
                return std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end()) ? -1 : 1;
            const QList<uint> sa = a.toCaseFolded().toUcs4(), sb = b.toCaseFolded().toUcs4();
            if (sa == sb)
                return 0;
            return std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end()) ? -1 : 1;
        };
        // 300 words against 300 give 90,000 pairs, each in both directions and each word with
        // itself. The reference is a total order on its keys, so agreeing with it everywhere shows
        // that Compare behaves as one on these words.
        for (const QString &a : words)
            for (const QString &b : words) {
                const int got = SqliteCollation::Compare(a, b);
                if (got != reference(a, b))
                    QFAIL(qPrintable(QStringLiteral("\"%1\" vs \"%2\": %3").arg(a, b).arg(got)));
            }
    }

    // A club typed in many ways is one group; C++ and SQL fold alike, so a list grouped in SQL and
    // one grouped in memory agree.
    void groupKeyJoinsEverySpellingOfOneText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case") << "SC Musterdorf"
                              << "sc MUSTERDORF" << true;
        QTest::newRow("blanks around") << " SC Musterdorf"
                                       << "SC Musterdorf  " << true;
        QTest::newRow("run of blanks inside") << "SC  Musterdorf"
                                              << "SC Musterdorf" << true;
        // A tab followed by a no-break space counts as one run of blanks and becomes the single
        // blank of the other spelling.
        QTest::newRow("tab and no-break space") << "SC\t\u00A0Musterdorf"
                                                << "sc musterdorf" << true;
        QTest::newRow("case of an umlaut and a sharp s") << "WSV MÜHLBACH-STRAẞE"
                                                         << "wsv mühlbach-straße" << true;
        // The key keeps ü and u apart, although they share the first sorting key: the collation
        // also calls such words unequal and merely sorts them next to each other.
        QTest::newRow("accents apart, as the collation keeps them") << "WSV Mühlbach"
                                                                    << "WSV Muhlbach" << false;
        QTest::newRow("blank inside is kept") << "SC Muster dorf"
                                              << "SC Musterdorf" << false;
        QTest::newRow("other club") << "SC Musterdorf"
                                    << "SC Musterdorf II" << false;
        QTest::newRow("only blanks is empty") << "   "
                                              << "" << true;
    }

    void groupKeyJoinsEverySpellingOfOneText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SqliteCollation::GroupKey(a) == SqliteCollation::GroupKey(b), same);

        const QString path = m_dir->file(QStringLiteral("k.db"));
        if (!QFile::exists(path))
            CreateDatabaseFile(path);
        TScopedDatabase s(path, true);
        // Compares the key itself and not just whether two keys match, so a key made in C++ can be
        // looked up among keys made in SQL.
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT GERMAN_KEY(?)"), {a}).toString(),
                 SqliteCollation::GroupKey(a));
        QCOMPARE(DbScalar(s.db(), QStringLiteral("SELECT GERMAN_KEY(?) = GERMAN_KEY(?)"), {a, b}).toBool(), same);
        // NULL stays NULL and does not turn into the empty key that a text of blanks gets.
        QVERIFY(DbScalar(s.db(), QStringLiteral("SELECT GERMAN_KEY(NULL)")).isNull());
    }

    // With the collation declared on the column, UNIQUE, ORDER BY and the comparison with = follow
    // it without naming it in the statement.
    void collationInSchemaAndQueries()
    {
        const QString path = newDb(QStringLiteral("q.db"),
                                   QStringLiteral("CREATE TABLE tblTeilnehmer (nachname TEXT COLLATE GERMAN UNIQUE)"));
        TScopedDatabase s(path, false);
        QSqlDatabase db = s.db();
        for (const char *n : {"Zorn", "Äbi", "abt", "Ölz", "Oberer", "Müller", "MEIER", "Maier"})
            DbExec(db, QStringLiteral("INSERT INTO tblTeilnehmer VALUES (?)"), {QString::fromUtf8(n)});

        // "MEIER" is already there and equals "Meier" under the collation, so the unique index
        // refuses it; "Maier" above differs in a letter and was accepted.
        QVERIFY_THROWS_EXCEPTION(
            EDatabaseError,
            DbExec(db, QStringLiteral("INSERT INTO tblTeilnehmer VALUES (?)"), {QStringLiteral("Meier")}));

        QSqlQuery q = DbExec(db, QStringLiteral("SELECT nachname FROM tblTeilnehmer ORDER BY nachname"));
        QStringList order;
        while (q.next())
            order << q.value(0).toString();
        // Umlauts stand among their base letters: "abi" is before "abt", and "Oberer" before "Ölz"
        // because b is before l. Sorted by bytes, "Äbi" and "Ölz" would come last.
        QCOMPARE(order,
                 (QStringList{QStringLiteral("Äbi"), QStringLiteral("abt"), QStringLiteral("Maier"),
                              QStringLiteral("MEIER"), QStringLiteral("Müller"), QStringLiteral("Oberer"),
                              QStringLiteral("Ölz"), QStringLiteral("Zorn")}));
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT nachname FROM tblTeilnehmer WHERE nachname=?"),
                          {QStringLiteral("MÜLLER")})
                     .toString(),
                 QStringLiteral("Müller"));
        // The values are literals without a column's collation, so GROUP BY has to name it; the
        // two spellings then form one group.
        QCOMPARE(
            DbScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM (SELECT n FROM (SELECT 'meier' AS n UNION ALL SELECT 'MEIER')"
                                    " GROUP BY n COLLATE GERMAN)"))
                .toInt(),
            1);
    }
};

// The class is declared in a .cpp file, so the code that moc generates for it has to be included
// here, after the class definition.
QTEST_MAIN(TestDM1)
#include "tst_dm1.moc"
