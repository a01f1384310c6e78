#pragma once
// All database access: the connections to the competition file and the master database, the
// named commands and data sets, and the one pattern by which a change runs and an error is
// reported.
//
// Storage conventions of every file:
// - SQLite 3 files, opened only when they exist (a missing file is an error, never created
//   silently), foreign keys on, synchronous=FULL, journal_mode=DELETE (a plain file copy of a
//   closed database is complete), busy time-out 30 s.
// - Text columns compare with the collation "GERMAN" (SqliteCollation.h): case-insensitive,
//   umlauts with their base letters. Type-ahead uses GERMAN_PREFIX(col, ?) / GERMAN_CONTAINS(col, ?)
//   with the typed text bound, never LIKE.
// - Dates, times and date-times are day numbers in REAL columns: days since 30.12.1899, the time
//   of day as the fraction (the same double the program computes with); NULL means "none" (0).
//   DayNumberEpoch() gives the day 0.
// - Booleans are INTEGER 0/1; on reading, any non-zero value is true.
// - Every value from the user, a file or a device is a bound parameter.
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

class TAenderungsWaechter;

// A failed database operation; what() is the message (UTF-8). An engine error carries SQLite's
// primary result code and its English text behind a German sentence that says what it means.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message, int sqliteCode = 0);
    QString message() const { return m_message; }
    int sqliteCode() const { return m_code; }

private:
    QString m_message;
    int m_code = 0;
};

// The engine's text behind the German sentence of its primary result code (SQLITE_FULL,
// SQLITE_NOTADB, ...); a code without one leaves the text as it is.
QString SqliteErrorText(int sqliteCode, const QString &engineText);

// Copies the database of an open connection into a new file through SQLite's online backup, so
// the copy is consistent while it stays open, and is taken from the connection even when the
// file under its name has gone. An existing target is replaced. Throws EDatabaseError naming
// `shownName` (the target when empty); a failed copy leaves no target.
void KopiereDatenbank(const QSqlDatabase &source, const QString &target, const QString &shownName = QString());

// Day 0 of the stored day numbers.
inline QDate DayNumberEpoch() { return QDate(1899, 12, 30); }

// --- running statements --------------------------------------------------------------------

// Runs a prepared (and bound) query; throws EDatabaseError when it fails.
void DbExec(QSqlQuery &query);
// Prepares sql on the query's database, binds the values positionally ("?") and runs it.
void DbExec(QSqlQuery &query, const QString &sql, const QVariantList &binds = {});
// The same on a fresh forward-only query of db; returns it for reading rows.
QSqlQuery DbExec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// First column of the first row, or a null QVariant when there is no row.
QVariant DbScalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// The one way to step through rows: query.next(), but a step that fails (a damaged page, a full
// disk under a sort) throws EDatabaseError instead of passing for the last row, so a short list
// never passes for the whole one. `while (DbNext(q))`, `if (!DbNext(q))`.
bool DbNext(QSqlQuery &query);

// --- transactions ---------------------------------------------------------------------------

// One transaction, or a savepoint when db is already inside one. Rolls back when it goes
// without Commit(). Throws EDatabaseError when the begin fails.
class TDbTransaction {
public:
    explicit TDbTransaction(const QSqlDatabase &db);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    void Commit();            // throws EDatabaseError
    void Rollback() noexcept; // idempotent; never throws; waits for a commit on its way
    bool IsNested() const { return !m_savepoint.isEmpty(); }
    bool IsActive() const { return m_active; }

    // The commit on a thread of its own: a synced commit on a slow stick or share takes a second
    // the window must not wait. Only for a connection no other code uses until EndCommit(), not
    // even to read: Qt's driver opens it without SQLite's lock. A savepoint is released at once.
    void BeginCommit();
    // True once it is through, waiting for it at most `warten`.
    bool CommitDone(std::chrono::milliseconds warten = {}) const;
    // Waits for it; throws EDatabaseError as Commit() does, the transaction still to roll back.
    void EndCommit();

private:
    struct TCommitErgebnis {
        int code = 0;
        QString text;
    };
    QSqlDatabase m_db;
    QString m_savepoint;
    bool m_active = false;
    std::future<TCommitErgebnis> m_commit;
};

// True while db is inside a transaction.
bool DbInTransaction(const QSqlDatabase &db);

// How long a statement waits for another connection's lock on the file (another PC's change)
// before it fails with SQLITE_BUSY.
inline constexpr int DbBusyWaitMs = 30000;

// Cuts the connection's wait for another's lock while it stands: a timer's work that comes again
// a moment later asks briefly and leaves the window free rather than wait out another PC's change.
class TKurzesWarten {
public:
    TKurzesWarten(const QSqlDatabase &db, int waitMs);
    ~TKurzesWarten();
    TKurzesWarten(const TKurzesWarten &) = delete;
    TKurzesWarten &operator=(const TKurzesWarten &) = delete;

private:
    QSqlDatabase m_db;
};

// True when the error is another connection's lock on the file (SQLITE_BUSY, SQLITE_LOCKED): the
// same work succeeds once the other one is done.
bool DbBelegt(const std::exception &e);
// True when the error is of the file or the disk, not of one row (I/O, full, corrupt, read-only,
// locked, ...): work over many rows ends there and rolls back, no next row is tried.
bool DbDateiFehler(const std::exception &e);

// --- one statement for many rows ---------------------------------------------------------------

// A statement prepared once and run for row after row with that row's values bound: a loop over
// thousands of rows parses its SQL once instead of once a row, which was most of such a loop's
// time. Throws EDatabaseError when the prepare or a run fails.
class TDbStatement {
public:
    TDbStatement(const QSqlDatabase &db, const QString &sql);
    TDbStatement(const TDbStatement &) = delete;
    TDbStatement &operator=(const TDbStatement &) = delete;

    // Binds every placeholder ("?") afresh from binds, in order, and runs the statement; a count
    // that does not match the placeholders fails.
    void Run(const QVariantList &binds);
    // The query of the last run: the rows of a SELECT, lastInsertId() of an INSERT.
    QSqlQuery &Query() { return m_query; }

private:
    QSqlQuery m_query;
    int m_placeholders = -1; // -1: the driver did not tell
};

// --- the change-and-error pattern ------------------------------------------------------------

enum class DbErrorStyle {
    Report,           // roll back, log "DB-Error (tag): msg", box "DB-Fehler", swallow
    ReportAndRethrow, // as Report, then the original error goes on (the competition record)
    Upgrade,          // roll back, no log, box captioned "Torvana", throw EDatabaseError("tag: msg")
    LogOnly,          // roll back, log, no box, swallow (line-by-line imports)
    Propagate,        // roll back and pass the error on unreported
};

struct DbChangeOptions {
    DbErrorStyle style = DbErrorStyle::Report;
    QString boxName;         // name in "DB-Fehler [%s]: %s"; empty: the tag after its last dot
    bool waitCursor = true;  // hourglass while the work runs
    bool transaction = true; // false: the work runs without a transaction (loads, draws)
    QString logSuffix;       // behind the log line's message, e.g. ", [#12]" of record imports
    QString boxSuffix;       // behind the box's message, e.g. " (#12)"
};

// Begin, run work, commit. On any std::exception from begin to commit: roll back first (so no
// transaction is open while a box is shown), reset the cursor, then report as the style says.
// Returns true when committed, false when the error was swallowed.
bool RunDbChange(const QSqlDatabase &db, const QString &tag, const std::function<void()> &work,
                 const DbChangeOptions &options = {});
bool RunDbChange(const QSqlDatabase &db, const QString &tag, const std::function<void()> &work, DbErrorStyle style);

// The report part alone, for callers that caught the error themselves (the cursor is theirs).
void ReportDbError(const QString &tag, const QString &message, DbErrorStyle style = DbErrorStyle::Report,
                   const QString &boxName = QString());
void ReportDbError(const QString &tag, const QString &message, const DbChangeOptions &options);
// "Startnr.InsertNotch" -> "InsertNotch"; a tag without a dot is its own name.
QString DbErrorBoxName(const QString &tag);

// --- files and connections ------------------------------------------------------------------

// Opens an existing file as the connection of that name (replacing one of the same name) with
// every pragma, the collation and the functions. Throws EDatabaseError; never creates a file.
QSqlDatabase OpenDatabaseFile(const QString &path, const QString &connectionName, bool readOnly = false);
// Creates a new, empty database file (refuses an existing one) with the file settings above.
void CreateDatabaseFile(const QString &path);
// True when the file under the open connection was replaced or deleted: the connection then still
// reads the old pages, and every write is refused.
bool DbFileMoved(const QSqlDatabase &db);
// Closes and forgets the named connection (no-op when unknown).
void CloseDatabaseConnection(const QString &connectionName);

// A connection of its own for a tool or an import of another file; closed when it goes.
class TScopedDatabase {
public:
    TScopedDatabase(const QString &path, bool readOnly = true); // throws EDatabaseError
    ~TScopedDatabase();
    TScopedDatabase(const TScopedDatabase &) = delete;
    TScopedDatabase &operator=(const TScopedDatabase &) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// A connection of its own to the file under db, read-only when db is: work that must not share
// db's (a commit on a thread of its own). None when db has no file on disk or it was replaced
// under it; throws EDatabaseError when the file does not open.
std::unique_ptr<TScopedDatabase> EigeneVerbindung(const QSqlDatabase &db);
// A connection whose file's medium went away (a pulled stick) keeps a dead handle once it is back:
// it opens afresh on its file when the last statement failed so and the file is there again.
// True when it did; throws EDatabaseError when the file does not open.
bool NeuOeffnenWennZurueck(const QSqlDatabase &db);

// --- the data module ------------------------------------------------------------------------

enum class TDbCxn { Bewerb, Stammdat, DBF };
enum class TDbComponentKind { Command, DataSet, Table };

// One named component of the module: its connection and fixed table (empty: SQL per use).
struct TDbComponent {
    const char *name;
    TDbComponentKind kind;
    TDbCxn cxn;
    const char *table;
};

class TDM1 {
public:
    TDM1();
    ~TDM1(); // closes both connections
    TDM1(const TDM1 &) = delete;
    TDM1 &operator=(const TDM1 &) = delete;

    // Where the connection points; an open connection elsewhere is closed first.
    void SetBewerbFile(const QString &path);
    void SetStammdatFile(const QString &path);
    QString BewerbFile() const { return m_bewerbFile; }
    QString StammdatFile() const { return m_stammdatFile; }

    // The connection, opened on first use, and opened afresh once the medium of a connection
    // that lost it (a stick pulled) is back. Throws EDatabaseError (no file set, missing,
    // unreadable).
    QSqlDatabase cxnBewerb();
    QSqlDatabase cxnStammdat();

    // SetXFile + open now.
    void OpenBewerb(const QString &path);
    void OpenStammdat(const QString &path);
    void CloseBewerb();
    void CloseStammdat();
    bool IsBewerbOpen() const;
    // A competition file that cannot be written here (a write-protected medium, the upgraded copy
    // of an older file) is opened for reading only; the commands that change it are refused.
    void SetBewerbReadOnly(const QString &path, bool readOnly);
    bool IsReadOnlyBewerbFile(const QString &path) const;
    bool IsStammdatOpen() const;
    // What other connections commit to the competition file: polled while the program runs,
    // looked at on demand before a command (TAenderungsWaechter::CheckNow).
    TAenderungsWaechter &Aenderungen() { return *m_aenderungen; }

    // Connection names, for QSqlDatabase::database().
    QString BewerbConnectionName() const { return m_bewerbName; }
    QString StammdatConnectionName() const { return m_stammdatName; }

    // A fresh forward-only query on the general command of each file.
    QSqlQuery cmdBewerb() { return MakeQuery(cxnBewerb()); }
    QSqlQuery cmdStammdat() { return MakeQuery(cxnStammdat()); }

    // A named component: a fresh query on its connection ("cmdStartnr", "dsZeit", ...).
    // Throws EDatabaseError for an unknown name or a DBF component (use TDbfReader).
    QSqlQuery Query(const char *componentName);
    // "SELECT * FROM <table>" of a data set with a fixed table, run and ready for reading.
    QSqlQuery OpenDataSet(const char *componentName);
    // nullptr for an unknown name.
    static const TDbComponent *Component(const char *componentName);
    static QList<TDbComponent> Components();

private:
    static QSqlQuery MakeQuery(const QSqlDatabase &db);
    QSqlDatabase Ensure(const QString &name, const QString &file, const char *what, bool readOnly);

    QString m_bewerbName, m_stammdatName;
    QString m_bewerbFile, m_stammdatFile;
    QStringList m_readOnlyFiles;
    std::unique_ptr<TAenderungsWaechter> m_aenderungen;
};

extern TDM1 *DM1;
