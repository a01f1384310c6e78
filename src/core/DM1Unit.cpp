/*
 * Opens, copies and closes SQLite files, runs statements and transactions on them, and turns
 * engine failures into EDatabaseError with text for the user. Nearly every path ends in DbExec,
 * DbNext or ExecRaw, which build their exception through SqlFailure, so callers handle one error
 * type carrying a primary SQLite code. RunDbChange joins a unit of work, a TDbTransaction and the
 * reporting of its failure. TDM1 keeps two named connections and opens them lazily: setting a file
 * only closes the old one, and the next access through Ensure opens the new one. Connection names
 * live in Qt's global registry, so serial numbers keep them apart.
 */
#include "core/DM1Unit.h"

#include "core/AenderungsWaechter.h"
#include "core/DM2Unit.h"
#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlResult>
#include <QSqlError>
#include <QUrl>

#include <sqlite3.h>

#include <optional>

TDM1 *DM1 = nullptr;

EDatabaseError::EDatabaseError(const QString &message, int sqliteCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(sqliteCode)
{ }

// Extended codes carry the primary code in their low byte: 266, a read error, masks to 10 and is
// treated as SQLITE_IOERR. A code without a case, 0 included, returns the engine's text unchanged,
// so driver errors without a SQLite code still say something.
QString SqliteErrorText(int sqliteCode, const QString &engineText)
{
    Msg id;
    switch (sqliteCode & 0xff) {
    // Damaged pages: repair can still rescue the rest. A file that is no database at all cannot.
    case SQLITE_CORRUPT: return LoadStrFmt(Msg::DbDateiBeschaedigt, {engineText}) + LoadStr(Msg::BeschaedigtAusweg);
    case SQLITE_NOTADB: id = Msg::DbDateiBeschaedigt; break;
    case SQLITE_FULL: id = Msg::DatentraegerVoll; break;
    case SQLITE_READONLY: id = Msg::DateiSchreibgeschuetzt; break;
    case SQLITE_CANTOPEN: id = Msg::DateiNichtZugaenglich; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: id = Msg::DateiInBenutzung; break;
    case SQLITE_IOERR: id = Msg::DateiEinAusgabeFehler; break;
    case SQLITE_CONSTRAINT: id = Msg::DbRegelVerletzt; break;
    case SQLITE_PERM:
    case SQLITE_AUTH: id = Msg::DbZugriffVerweigert; break;
    default: return engineText;
    }
    return LoadStrFmt(id, {engineText});
}

// Copies through SQLite's backup interface, which takes a consistent state even while the source
// connection is open. Whatever stood at target is deleted first. On failure the partial copy is
// removed, so a target that exists after a normal return is complete. shownName only replaces the
// path in messages.
void KopiereDatenbank(const QSqlDatabase &source, const QString &target, const QString &shownName)
{
    sqlite3 *from = SqliteCollation::Handle(source);
    if (!from)
        throw EDatabaseError(LoadStr(Msg::DatenbankNichtOffen));
    const QString shown = QDir::toNativeSeparators(shownName.isEmpty() ? target : shownName);
    QFile::remove(target);
    sqlite3 *to = nullptr;
    // A failed open usually still yields a handle, which has to be closed and holds the error
    // text. That is why the guard below is set up before rc is looked at; closing a null handle
    // does nothing.
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    bool done = false;
    auto cleanup = qScopeGuard([&] {
        sqlite3_close(to);
        if (!done) {
            QFile::remove(target);
            QFile::remove(target + QStringLiteral("-journal"));
        }
    });
    // Builds the exception while the target's handle is still open: the throw expression is
    // evaluated before the guard closes it. Without a handle only the generic text for the code is
    // left.
    auto fail = [&](int code) {
        const QString text = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QString::fromUtf8(sqlite3_errstr(code));
        return EDatabaseError(QStringLiteral("%1: %2").arg(shown, SqliteErrorText(code & 0xFF, text)), code & 0xFF);
    };
    if (rc != SQLITE_OK)
        throw fail(rc);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw fail(sqlite3_errcode(to));
    // One step copies every page; a writer that comes between steps cannot make it start over.
    rc = sqlite3_backup_step(backup, -1);
    // Has to run after a failed step too, since it frees the backup object. Its result does not
    // report a step that ended busy or locked, so the step's own rc is kept and checked first.
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw fail(rc);
    if (finish != SQLITE_OK)
        throw fail(finish);
    // Closed here and not by the guard, because an error on closing must fail the copy. Setting
    // the pointer to null keeps the guard from closing it again and makes fail use the generic
    // text.
    rc = sqlite3_close(to);
    to = nullptr;
    if (rc != SQLITE_OK)
        throw fail(rc);
    done = true;
}

namespace {

// The primary SQLite code of a driver error, 0 when it has none.
int SqliteCodeOf(const QSqlError &e)
{
    // Qt hands the native code over as a string. An empty or non-numeric one gives 0, which later
    // matches none of the special cases.
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : 0;
}

QString ErrorText(const QSqlError &e)
{
    // Takes the engine's own text first, then the driver's, then a fixed one, so that the user
    // never gets an empty message.
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = LoadStr(Msg::UnbekannterDatenbankfehler);
    return SqliteErrorText(SqliteCodeOf(e), t);
}

// The engine's handle under a driver, null when it has none.
sqlite3 *HandleOf(const QSqlDriver *driver)
{
    const QVariant v = driver ? driver->handle() : QVariant();
    // The variant holds a pointer, so constData() is the address of that pointer and needs one
    // more dereference. The type name is compared first because the cast would be undefined for a
    // different driver's handle.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// The file of a connection whose file was replaced or deleted under it, else empty. SQLite then
// refuses every write as read-only, which would send the user looking for a write protection.
QString MovedFileOf(const QSqlDriver *driver)
{
    sqlite3 *h = HandleOf(driver);
    int moved = 0;
    // A file system layer that does not know this query returns an error, which counts as not
    // moved.
    if (!h || sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
        return {};
    return QDir::toNativeSeparators(QString::fromUtf8(sqlite3_db_filename(h, "main")));
}

// The file of a connection, empty without one.
QString FileOf(const QSqlDriver *driver)
{
    sqlite3 *h = HandleOf(driver);
    const char *name = h ? sqlite3_db_filename(h, "main") : nullptr;
    // In-memory and temporary databases have an empty name here, so callers read an empty result
    // as having no file to check or reopen.
    return name && *name ? QString::fromUtf8(name) : QString();
}

// Looks for a cause the engine's code hides before falling back to the general text. Without a
// driver neither file can be found, so only the plain text plus suffix remains. The code kept in
// the exception is the primary one, which DbBelegt compares directly.
EDatabaseError SqlFailure(const QSqlError &e, const QSqlDriver *driver = nullptr, const QString &suffix = QString())
{
    const int code = SqliteCodeOf(e);
    if (code == SQLITE_READONLY) {
        const QString moved = MovedFileOf(driver);
        if (!moved.isEmpty())
            return EDatabaseError(LoadStrFmt(Msg::BewerbsdateiVerschoben, {moved}), code);
    }
    // A stick pulled: the file's path is gone with it, and the engine says only "disk I/O error".
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN) {
        const QString file = FileOf(driver);
        if (!file.isEmpty() && !QFileInfo::exists(file))
            return EDatabaseError(
                LoadStrFmt(Msg::DatentraegerNichtErreichbar, {QDir::toNativeSeparators(file)}) + suffix, code);
    }
    return EDatabaseError(ErrorText(e) + suffix, code);
}

// The connection's last statement failed as on a medium that went away. Its file handle stays
// dead once the medium is back; only a connection opened afresh reads it again.
bool LostItsMedium(const QSqlDatabase &db)
{
    // Inside an open transaction the answer is no: reopening then would silently drop its
    // uncommitted work. The error code is that of the latest call on the handle, so this must be
    // asked before another statement succeeds and overwrites it.
    sqlite3 *h = SqliteCollation::Handle(db);
    if (!h || !sqlite3_get_autocommit(h))
        return false;
    const int code = sqlite3_errcode(h) & 0xff;
    return code == SQLITE_IOERR || code == SQLITE_CANTOPEN;
}

// A pulled stick plugged in again: the connection opens afresh on the file that is back.
bool ReopenOnItsFile(const QSqlDatabase &db, const QString &file)
{
    return db.isOpen() && LostItsMedium(db) && QFileInfo(file).isFile();
}

void ExecRaw(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw SqlFailure(q.lastError(), db.driver());
}

void ApplyPragmas(const QSqlDatabase &db, bool readOnly)
{
    // Collation, foreign key checking and the synchronous level belong to the connection, not to
    // the file, so they are set again at each opening. Foreign keys cannot be switched within a
    // transaction, which is one more reason to do it here, before one can begin.
    if (!SqliteCollation::Register(db))
        throw EDatabaseError(LoadStr(Msg::SortierfolgeNichtAngemeldet));
    ExecRaw(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    ExecRaw(db, QStringLiteral("PRAGMA synchronous=FULL"));
    // Reading the schema proves that the file is a database at all.
    ExecRaw(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Setting the journal mode may have to write to the file, so a read-only connection skips it.
    if (!readOnly)
        ExecRaw(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
}

QString UriFor(const QString &path, const char *mode)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=") + QLatin1String(mode));
    return url.toString(QUrl::FullyEncoded);
}

// Opens db (already added) on the file with the URI mode given; throws on failure.
void OpenWithMode(QSqlDatabase &db, const QString &path, const char *mode, bool readOnly)
{
    // Qt reads the name and the options only on opening, so an open connection has to be closed
    // before they change.
    if (db.isOpen())
        db.close();
    db.setDatabaseName(UriFor(path, mode));
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(DbBusyWaitMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        throw SqlFailure(db.lastError(), nullptr, QStringLiteral(" (") + path + QLatin1Char(')'));
    try {
        ApplyPragmas(db, readOnly);
    } catch (...) {
        // A connection whose settings failed must not stay open: Ensure would take it for ready at
        // the next access and hand it out without foreign key checks.
        db.close();
        throw;
    }
}

QSqlDatabase ConnectionFor(const QString &name)
{
    // The false stops Qt from opening the connection by itself with its former file and options;
    // OpenWithMode sets both first.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
}

QAtomicInt g_connectionSerial;
int g_savepointSerial = 0;

} // namespace

// --- statements -----------------------------------------------------------------------------

void DbExec(QSqlQuery &query)
{
    if (!query.exec())
        throw SqlFailure(query.lastError(), query.driver());
}

// Values are bound by position, in list order, so the nth value belongs to the nth question mark.
void DbExec(QSqlQuery &query, const QString &sql, const QVariantList &binds)
{
    if (!query.prepare(sql))
        throw SqlFailure(query.lastError(), query.driver());
    for (const QVariant &v : binds)
        query.addBindValue(v);
    DbExec(query);
}

QSqlQuery DbExec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (!db.isOpen())
        throw EDatabaseError(LoadStr(Msg::DatenbankverbindungNichtOffen));
    QSqlQuery q(db);
    // Forward only spares Qt from caching rows already passed. Callers can step on with DbNext but
    // not go back.
    q.setForwardOnly(true);
    DbExec(q, sql, binds);
    return q;
}

QVariant DbScalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    // A null result has two meanings: no row was found, or the first column of the first row is
    // NULL. Further rows are ignored.
    QSqlQuery q = DbExec(db, sql, binds);
    return DbNext(q) ? q.value(0) : QVariant();
}

// QSqlQuery::next() returns false at the end of the rows and also on an error while stepping.
// Asking lastError tells them apart, so a read that breaks off half way throws and does not pass
// for a short result.
bool DbNext(QSqlQuery &query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw SqlFailure(query.lastError(), query.driver());
    return false;
}

// Prepares once for many runs. The placeholder count is read from the engine's statement so that
// Run can refuse a list of another length: with three placeholders and two values it throws before
// executing.
TDbStatement::TDbStatement(const QSqlDatabase &db, const QString &sql) : m_query(db)
{
    if (!db.isOpen())
        throw EDatabaseError(LoadStr(Msg::DatenbankverbindungNichtOffen));
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw SqlFailure(m_query.lastError(), m_query.driver());
    const QVariant h = m_query.result()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        if (auto *stmt = *static_cast<sqlite3_stmt *const *>(h.constData()))
            m_placeholders = sqlite3_bind_parameter_count(stmt);
}

void TDbStatement::Run(const QVariantList &binds)
{
    // Values bound for an earlier row stay bound: a short list would run with them.
    if (m_placeholders >= 0 && binds.size() != m_placeholders)
        throw EDatabaseError(
            QStringLiteral("Die Anweisung erwartet %1 Werte, nicht %2").arg(m_placeholders).arg(binds.size()));
    for (qsizetype i = 0; i < binds.size(); ++i)
        m_query.bindValue(int(i), binds.at(i));
    DbExec(m_query);
}

// --- transactions ---------------------------------------------------------------------------

bool DbInTransaction(const QSqlDatabase &db)
{
    // Autocommit is off exactly while a transaction is open, whoever began it. A plain BEGIN sent
    // without TDbTransaction is therefore noticed as well.
    sqlite3 *h = SqliteCollation::Handle(db);
    return h && sqlite3_get_autocommit(h) == 0;
}

// Transactions nest. The outermost one sends BEGIN IMMEDIATE, and one created while it is open
// becomes a savepoint such as "sp7". Committing the inner one only merges its changes into the
// outer; a later rollback of the outer undoes them too.
TDbTransaction::TDbTransaction(const QSqlDatabase &db) : m_db(db)
{
    if (!m_db.isOpen())
        throw EDatabaseError(LoadStr(Msg::DatenbankverbindungNichtOffen));
    if (DbInTransaction(m_db)) {
        m_savepoint = QStringLiteral("sp%1").arg(++g_savepointSerial);
        ExecRaw(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        // Another PC may write the same file: a transaction that read first and then asked to
        // write would be refused at once instead of waiting for the other one's commit.
        ExecRaw(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    }
    // Set only once the statement has succeeded. If it throws, the constructor does not complete
    // and no destructor runs, so nothing is rolled back that was not begun.
    m_active = true;
}

TDbTransaction::~TDbTransaction() { Rollback(); }

// Changes how long this connection waits for a lock while the object lives. The destructor sets
// DbBusyWaitMs, not the value found before, so after a nested one ends the outer wait no longer
// applies.
TKurzesWarten::TKurzesWarten(const QSqlDatabase &db, int waitMs) : m_db(db)
{
    if (sqlite3 *h = SqliteCollation::Handle(m_db))
        sqlite3_busy_timeout(h, waitMs);
}

TKurzesWarten::~TKurzesWarten()
{
    if (sqlite3 *h = SqliteCollation::Handle(m_db))
        sqlite3_busy_timeout(h, DbBusyWaitMs);
}

bool DbBelegt(const std::exception &e)
{
    const auto *db = dynamic_cast<const EDatabaseError *>(&e);
    return db && (db->sqliteCode() == SQLITE_BUSY || db->sqliteCode() == SQLITE_LOCKED);
}

// Separates trouble with the file or its medium from errors in the statement or data. SQLITE_FULL
// (13) gives true, while a violated constraint (19) gives false, as does an exception that is no
// EDatabaseError.
bool DbDateiFehler(const std::exception &e)
{
    const auto *db = dynamic_cast<const EDatabaseError *>(&e);
    if (!db)
        return false;
    switch (db->sqliteCode() & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL: return true;
    default: return false;
    }
}

void TDbTransaction::Commit()
{
    if (!m_active)
        throw EDatabaseError(LoadStr(Msg::KeineOffeneTransaktion));
    // When this throws, for instance because another PC holds a lock, m_active stays true and the
    // destructor still rolls back.
    ExecRaw(m_db,
            m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    m_active = false;
}

// Lets the slow disk flush of a COMMIT run on another thread. The sequence is BeginCommit,
// CommitDone as often as wanted, then EndCommit; until then the connection must not be used,
// because the worker works on its handle.
void TDbTransaction::BeginCommit()
{
    if (!m_active)
        throw EDatabaseError(LoadStr(Msg::KeineOffeneTransaktion));
    sqlite3 *h = SqliteCollation::Handle(m_db);
    // Releasing a savepoint does not flush to disk, so it is done at once. No future exists
    // afterwards: CommitDone then answers true and EndCommit returns without doing anything.
    if (!m_savepoint.isEmpty() || !h) {
        Commit();
        return;
    }
    m_commit = std::async(std::launch::async, [h] {
        TCommitErgebnis r;
        r.code = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        // The text is copied in the worker, since the engine's buffer lasts only until the next
        // call on the handle.
        if (r.code != SQLITE_OK)
            r.text = QString::fromUtf8(sqlite3_errmsg(h));
        return r;
    });
}

// True also when no commit is pending. A wait of 0 only polls, which suits a caller that keeps its
// event loop running.
bool TDbTransaction::CommitDone(std::chrono::milliseconds warten) const
{
    return !m_commit.valid() || m_commit.wait_for(warten) == std::future_status::ready;
}

void TDbTransaction::EndCommit()
{
    if (!m_commit.valid())
        return;
    // get() empties the future, so a second EndCommit has no effect. After a failed commit
    // m_active stays true, and the destructor ends the transaction.
    const TCommitErgebnis r = m_commit.get();
    // Said as any failed statement is: a file moved, a stick pulled.
    if (r.code != SQLITE_OK)
        throw SqlFailure(QSqlError(QString(), r.text, QSqlError::TransactionError, QString::number(r.code)),
                         m_db.driver());
    m_active = false;
}

void TDbTransaction::Rollback() noexcept
{
    // Waits for a running COMMIT, since both would use the same handle. If that COMMIT succeeded
    // but EndCommit was never called, the ROLLBACK below finds no transaction and fails without a
    // throw; the data stays committed.
    if (m_commit.valid())
        m_commit.wait();
    if (!m_active)
        return;
    m_active = false;
    try {
        // An engine that already ended the transaction on its own makes these fail; that is fine.
        QSqlQuery q(m_db);
        if (m_savepoint.isEmpty()) {
            q.exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open. Only RELEASE removes
            // it, so both are needed, in this order.
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
    } catch (...) { }
}

// --- the change-and-error pattern ------------------------------------------------------------

QString DbErrorBoxName(const QString &tag)
{
    // Keeps what follows the last dot: "Klasse.Speichern" gives "Speichern", and a tag without a
    // dot is returned whole.
    const qsizetype dot = tag.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? tag : tag.mid(dot + 1);
}

// What happens depends on the style: Propagate does nothing here, LogOnly writes the log, Upgrade
// shows a box without logging, and the others do both. The log gets logSuffix and the box gets
// boxSuffix, so details can go to one of them alone.
void ReportDbError(const QString &tag, const QString &message, const DbChangeOptions &options)
{
    const DbErrorStyle style = options.style;
    if (style == DbErrorStyle::Propagate)
        return;
    // Written as it stands: neither tag nor message is a format.
    if (style != DbErrorStyle::Upgrade)
        LogLine(QStringLiteral("DB-Error (") + tag + QStringLiteral("): ") + message + options.logSuffix);
    if (style == DbErrorStyle::LogOnly)
        return;
    const QString name =
        style == DbErrorStyle::Upgrade ? tag : (options.boxName.isEmpty() ? DbErrorBoxName(tag) : options.boxName);
    const QString text = LoadStrFmt(Msg::DBFehler, {name, message + options.boxSuffix});
    const QString caption =
        style == DbErrorStyle::Upgrade ? UserDialogs::productCaption() : LoadStr(Msg::DBFehlerCaption);
    UserDialogs::message(text, UserDialogs::Icon::Error, UserDialogs::Ok, UserDialogs::NoButton, caption);
}

void ReportDbError(const QString &tag, const QString &message, DbErrorStyle style, const QString &boxName)
{
    DbChangeOptions o;
    o.style = style;
    o.boxName = boxName;
    ReportDbError(tag, message, o);
}

// Runs work as one unit and returns true once it is committed. Work reports failure by throwing a
// std::exception; a normal return means commit. Without options.transaction, changes made before
// the throw remain.
bool RunDbChange(const QSqlDatabase &db, const QString &tag, const std::function<void()> &work,
                 const DbChangeOptions &options)
{
    std::optional<WaitCursor> cursor;
    if (options.waitCursor)
        cursor.emplace();
    std::optional<TDbTransaction> tx;
    try {
        if (options.transaction)
            tx.emplace(db);
        work();
        // Within the try, so that a failing commit is rolled back and reported just like failing
        // work.
        if (tx)
            tx->Commit();
        return true;
    } catch (const std::exception &e) {
        const QString message = MessageOf(e);
        // Rolled back before anything is shown: a box runs an event loop, and timers that store
        // run times must not find this transaction open.
        if (tx)
            tx->Rollback();
        // The wait cursor has to go before the box opens, which the user must click.
        cursor.reset();
        ReportDbError(tag, message, options);
        // The bare throw passes on the original exception with its type and code. Upgrade throws a
        // new one with the tag in front of the text. Only Report and LogOnly let the caller see
        // false.
        switch (options.style) {
        case DbErrorStyle::ReportAndRethrow:
        case DbErrorStyle::Propagate: throw;
        case DbErrorStyle::Upgrade: throw EDatabaseError(tag + QStringLiteral(": ") + message);
        case DbErrorStyle::Report:
        case DbErrorStyle::LogOnly: break;
        }
        return false;
    }
}

bool RunDbChange(const QSqlDatabase &db, const QString &tag, const std::function<void()> &work, DbErrorStyle style)
{
    DbChangeOptions o;
    o.style = style;
    return RunDbChange(db, tag, work, o);
}

// --- files and connections ------------------------------------------------------------------

QSqlDatabase OpenDatabaseFile(const QString &path, const QString &connectionName, bool readOnly)
{
    // The path is checked before a connection is touched, so a missing file or a folder gets its
    // own message and a connection of that name stays as it was.
    const QFileInfo fi(path);
    if (!path.isEmpty() && fi.isDir())
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankdateiIstOrdner, {path}));
    if (path.isEmpty() || !fi.exists() || !fi.isFile())
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankdateiFehlt, {path}));
    QSqlDatabase db = ConnectionFor(connectionName);
    // Neither mode creates a file: if it vanishes after the check above, opening fails and leaves
    // no new empty database behind. An existing connection of this name is closed and reused.
    OpenWithMode(db, path, readOnly ? "ro" : "rw", readOnly);
    return db;
}

void CreateDatabaseFile(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || fi.exists())
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankdateiExistiert, {path}));
    if (!fi.absoluteDir().exists())
        throw EDatabaseError(LoadStrFmt(Msg::OrdnerFehlt, {fi.absolutePath()}));
    const QString name = QStringLiteral("torvana_create_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1));
    {
        // Qt wants no QSqlDatabase object left when a connection is removed. The inner block ends
        // this one's life before removeDatabase below; the catch branch does the same by assigning
        // an empty object.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        try {
            OpenWithMode(db, path, "rwc", false);
            // Writes the header, so that the new file is a database on disk at once.
            ExecRaw(db, QStringLiteral("VACUUM"));
            db.close();
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            // Deletes only what this call created, since an existing path was refused at the
            // start.
            QFile::remove(path);
            throw;
        }
    }
    QSqlDatabase::removeDatabase(name);
}

bool DbFileMoved(const QSqlDatabase &db) { return db.isOpen() && !MovedFileOf(db.driver()).isEmpty(); }

void CloseDatabaseConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The copy lives in its own block for the same reason as in CreateDatabaseFile: it must be
        // gone before the name is removed.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

TScopedDatabase::TScopedDatabase(const QString &path, bool readOnly)
    : m_name(QStringLiteral("torvana_scoped_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
    // A constructor that throws gets no destructor call, so the name just registered has to be
    // removed here.
    try {
        OpenDatabaseFile(path, m_name, readOnly);
    } catch (...) {
        CloseDatabaseConnection(m_name);
        throw;
    }
}

TScopedDatabase::~TScopedDatabase() { CloseDatabaseConnection(m_name); }

// Opens a second connection to the same file with the same write permission. Returns null without
// a file, or when the file was replaced, because the path would then lead to different data.
// Uncommitted changes of db are not visible through it.
std::unique_ptr<TScopedDatabase> EigeneVerbindung(const QSqlDatabase &db)
{
    const QString file = FileOf(db.driver());
    if (file.isEmpty() || DbFileMoved(db))
        return nullptr;
    sqlite3 *h = HandleOf(db.driver());
    return std::make_unique<TScopedDatabase>(file, sqlite3_db_readonly(h, "main") == 1);
}

bool NeuOeffnenWennZurueck(const QSqlDatabase &db)
{
    const QString file = FileOf(db.driver());
    if (file.isEmpty() || !ReopenOnItsFile(db, file))
        return false;
    sqlite3 *h = HandleOf(db.driver());
    // Reopens under the same name, so QSqlDatabase copies already held refer to the fresh
    // connection. The read-only state is read from the old handle while the arguments are
    // evaluated, before OpenDatabaseFile closes it.
    OpenDatabaseFile(file, db.connectionName(), h && sqlite3_db_readonly(h, "main") == 1);
    return true;
}

// --- the data module ------------------------------------------------------------------------

namespace {

using K = TDbComponentKind;
using C = TDbCxn;

// Links each component name to its connection and, where it has one, its table. An empty table
// means the caller supplies the SQL; OpenDataSet refuses such an entry even when it is a DataSet,
// as with rvdsTeilnehmer.
const TDbComponent kComponents[] = {
    {"dsBewerb", K::DataSet, C::Bewerb, "tblBewerb"},
    {"dsDisziplin", K::DataSet, C::Bewerb, "tblDisziplin"},
    {"cmdBewerb", K::Command, C::Bewerb, ""},
    {"cmdStammdat", K::Command, C::Stammdat, ""},
    {"dsRKBPunkte", K::DataSet, C::Stammdat, "tblRKBPunkte"},
    {"dsFISDamen", K::DataSet, C::Stammdat, "tblFISalarl"},
    {"dsFISHerren", K::DataSet, C::Stammdat, "tblFISalarm"},
    {"dsFISSpezial", K::DataSet, C::Stammdat, "tblFISalina"},
    {"tblDBF", K::Table, C::DBF, ""},
    {"cmdDBF", K::Command, C::DBF, ""},
    {"dsGruppe", K::DataSet, C::Bewerb, "tblGruppe"},
    {"dsKlasse", K::DataSet, C::Bewerb, "tblKlasse"},
    {"dsMannschaft", K::DataSet, C::Bewerb, "tblMannschaft"},
    {"dsTeilnehmer", K::DataSet, C::Bewerb, "tblTeilnehmer"},
    {"cmdPunkteliste", K::Command, C::Stammdat, ""},
    {"cmdTeilnehmerliste", K::Command, C::Bewerb, ""},
    {"rvdsTeilnehmer", K::DataSet, C::Bewerb, ""},
    {"cmdStartnr", K::Command, C::Bewerb, ""},
    {"cmdStartnr2", K::Command, C::Bewerb, ""},
    {"dsZeit", K::DataSet, C::Bewerb, "tblZeit"},
    {"cmdManuell", K::Command, C::Bewerb, ""},
    {"cmdAusscheidung", K::Command, C::Bewerb, ""},
    {"cmdOnline", K::Command, C::Bewerb, ""},
    {"dsListenkopf", K::DataSet, C::Bewerb, "tblListenkopf"},
    {"cmdNenngeld", K::Command, C::Bewerb, ""},
    {"cmdEtikett", K::Command, C::Bewerb, ""},
    {"cmdDbVerBwb", K::Command, C::Bewerb, ""},
    {"cmdVerein", K::Command, C::Stammdat, ""},
    {"dsPersonen", K::DataSet, C::Stammdat, "tblVerein"},
    {"dsSZEGrpStart", K::DataSet, C::Bewerb, "tblSZEGrpStart"},
    {"dsSZEZiel", K::DataSet, C::Bewerb, "tblSZEZiel"},
    {"dsSZEStart", K::DataSet, C::Bewerb, "tblSZEStart"},
    {"dsAlternativPunkte", K::DataSet, C::Stammdat, "tblAlternativPunkte"},
    {"dsKategorie", K::DataSet, C::Bewerb, "tblKategorie"},
    {"cmdKategorie", K::Command, C::Bewerb, ""},
    {"cmdKlasse", K::Command, C::Bewerb, ""},
    {"cmdZuschlag", K::Command, C::Bewerb, ""},
    {"dsGrpMannschaft", K::DataSet, C::Bewerb, "tblGrpMannschaft"},
    {"cmdZielanz", K::Command, C::Bewerb, ""},
};

bool SamePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

TDM1::TDM1()
{
    // The first module gets the plain names. One created while DM1 is set or "cxnBewerb" is
    // registered gets its serial appended, for instance "cxnBewerb_3", so two modules do not close
    // each other's connections.
    const int n = g_connectionSerial.fetchAndAddRelaxed(1);
    const QString suffix = (DM1 == nullptr && !QSqlDatabase::contains(QStringLiteral("cxnBewerb")))
        ? QString()
        : QStringLiteral("_%1").arg(n);
    m_bewerbName = QStringLiteral("cxnBewerb") + suffix;
    m_stammdatName = QStringLiteral("cxnStammdat") + suffix;
    // Without an event loop to come (a tool, a test before its application) only CheckNow() looks.
    m_aenderungen =
        std::make_unique<TAenderungsWaechter>(m_bewerbName, DbBusyWaitMs, QCoreApplication::instance() ? 1000 : 0);
}

TDM1::~TDM1()
{
    CloseDatabaseConnection(m_bewerbName);
    CloseDatabaseConnection(m_stammdatName);
}

void TDM1::SetBewerbFile(const QString &path)
{
    // Setting the same file again keeps the open connection, even if the path is spelled
    // differently. An empty path closes it and leaves none set.
    if (!m_bewerbFile.isEmpty() && !path.isEmpty() && SamePath(path, m_bewerbFile))
        return;
    CloseBewerb();
    m_bewerbFile = path;
}

void TDM1::SetStammdatFile(const QString &path)
{
    if (!m_stammdatFile.isEmpty() && !path.isEmpty() && SamePath(path, m_stammdatFile))
        return;
    CloseStammdat();
    m_stammdatFile = path;
}

// Hands out the open connection or opens it on demand. One that lost its medium is opened afresh
// as soon as the file is back; until then it is returned as it is and its statements keep failing.
QSqlDatabase TDM1::Ensure(const QString &name, const QString &file, const char *what, bool readOnly)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && !ReopenOnItsFile(db, file))
            return db;
        if (db.isOpen())
            LogLine(QStringLiteral("Connection reopened, the medium is back: %s"), {file});
    }
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("Keine %1 angegeben").arg(QString::fromUtf8(what)));
    return OpenDatabaseFile(file, name, readOnly);
}

void TDM1::SetBewerbReadOnly(const QString &path, bool readOnly)
{
    // The mode is fixed when a file is opened. If the current file changes its mode, it is closed
    // here and the next access opens it with the new one.
    const bool was = IsReadOnlyBewerbFile(path);
    if (was == readOnly)
        return;
    if (readOnly)
        m_readOnlyFiles << path;
    else
        m_readOnlyFiles.removeIf([&path](const QString &f) { return SamePath(f, path); });
    if (!m_bewerbFile.isEmpty() && SamePath(path, m_bewerbFile))
        CloseBewerb();
}

bool TDM1::IsReadOnlyBewerbFile(const QString &path) const
{
    for (const QString &f : m_readOnlyFiles)
        if (SamePath(f, path))
            return true;
    return false;
}

QSqlDatabase TDM1::cxnBewerb()
{
    // Has to be worked out before Ensure, after which the connection is open either way. It is
    // false for a first opening and for one after a lost medium, and in both cases the change
    // watcher is told through Neu().
    const bool warOffen = IsBewerbOpen() && !ReopenOnItsFile(QSqlDatabase::database(m_bewerbName, false), m_bewerbFile);
    QSqlDatabase db = Ensure(m_bewerbName, m_bewerbFile, "Bewerbsdatei", IsReadOnlyBewerbFile(m_bewerbFile));
    if (!warOffen)
        m_aenderungen->Neu();
    return db;
}

QSqlDatabase TDM1::cxnStammdat() { return Ensure(m_stammdatName, m_stammdatFile, "Stammdatenbank", false); }

void TDM1::OpenBewerb(const QString &path)
{
    SetBewerbFile(path);
    // Called for its effect: the file is opened now, so an error surfaces here and not at the
    // first query.
    cxnBewerb();
}

void TDM1::OpenStammdat(const QString &path)
{
    SetStammdatFile(path);
    cxnStammdat();
}

void TDM1::CloseBewerb()
{
    // Only closes; the name stays registered and the file stays set, so the next cxnBewerb() opens
    // it again.
    if (QSqlDatabase::contains(m_bewerbName))
        QSqlDatabase::database(m_bewerbName, false).close();
}

void TDM1::CloseStammdat()
{
    if (QSqlDatabase::contains(m_stammdatName))
        QSqlDatabase::database(m_stammdatName, false).close();
}

bool TDM1::IsBewerbOpen() const
{
    return QSqlDatabase::contains(m_bewerbName) && QSqlDatabase::database(m_bewerbName, false).isOpen();
}

bool TDM1::IsStammdatOpen() const
{
    return QSqlDatabase::contains(m_stammdatName) && QSqlDatabase::database(m_stammdatName, false).isOpen();
}

QSqlQuery TDM1::MakeQuery(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q;
}

const TDbComponent *TDM1::Component(const char *componentName)
{
    for (const TDbComponent &c : kComponents)
        if (qstrcmp(c.name, componentName) == 0)
            return &c;
    return nullptr;
}

QList<TDbComponent> TDM1::Components() { return QList<TDbComponent>(std::begin(kComponents), std::end(kComponents)); }

// Asking for a query opens the component's file if needed and can therefore throw for a missing
// file, not only for an unknown name.
QSqlQuery TDM1::Query(const char *componentName)
{
    const TDbComponent *c = Component(componentName);
    if (!c)
        throw EDatabaseError(QStringLiteral("Unbekannte Datenbankkomponente %1").arg(QString::fromUtf8(componentName)));
    switch (c->cxn) {
    case TDbCxn::Bewerb: return MakeQuery(cxnBewerb());
    case TDbCxn::Stammdat: return MakeQuery(cxnStammdat());
    case TDbCxn::DBF: break;
    }
    throw EDatabaseError(
        QStringLiteral("%1 liest dBase-Dateien über TDbfReader").arg(QString::fromUtf8(componentName)));
}

QSqlQuery TDM1::OpenDataSet(const char *componentName)
{
    const TDbComponent *c = Component(componentName);
    if (!c || c->kind != TDbComponentKind::DataSet || !*c->table)
        throw EDatabaseError(QStringLiteral("%1 hat keine feste Tabelle").arg(QString::fromUtf8(componentName)));
    QSqlQuery q = Query(componentName);
    // A table name cannot be bound as a value, so it is joined into the SQL; it comes from
    // kComponents alone, never from the caller.
    DbExec(q, QStringLiteral("SELECT * FROM ") + QLatin1String(c->table));
    return q;
}
