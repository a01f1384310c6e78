#include "core/BewerbFileCommands.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/FileLock.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace BewerbFileCommands {

namespace {

const QString kSuffix = QStringLiteral("db");

QString CanonicalOrAbsolute(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

// The connection belongs on the open competition's file, or nowhere without one.
void ReturnToOpenCompetition()
{
    if (!DM1)
        return;
    if (Bewerb && !Bewerb->datei.isEmpty())
        DM1->SetBewerbFile(Bewerb->datei);
    else
        DM1->SetBewerbFile(QString());
}

UserDialogs::FileRequest Request(UserDialogs::FileRequest::Kind kind, Msg caption, Msg filter)
{
    UserDialogs::FileRequest r;
    r.kind = kind;
    r.caption = LoadStr(caption);
    r.directory = Settings.DataDir;
    r.filter = LoadStr(filter);
    r.defaultSuffix = kSuffix;
    return r;
}

// The messages of the integrity check, "ok" alone when there is nothing to report.
QStringList IntegrityFindings(const QSqlDatabase &db)
{
    QStringList findings;
    QSqlQuery q = DbExec(db, QStringLiteral("PRAGMA integrity_check"));
    while (DbNext(q))
        findings << q.value(0).toString();
    if (findings == QStringList{QStringLiteral("ok")})
        findings.clear();
    else if (findings.isEmpty())
        findings << QStringLiteral("integrity_check");
    return findings;
}

QString FirstFindings(const QStringList &findings) { return findings.mid(0, 5).join(QStringLiteral("\r\n")); }

// A file that has reached the disk before it replaces another.
void SyncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

// --- recovering what a damaged file still holds ---------------------------------------------

QString RecoverQuoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QStringList RecoverTables(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                        "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (DbNext(q))
        names << q.value(0).toString();
    return names;
}

QStringList RecoverColumns(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (DbNext(q))
        names << q.value(0).toString();
    return names;
}

// True when a read of the rows after `after` starts on a page that can be read.
bool RecoverReadableAfter(const QSqlDatabase &db, const QString &table, qint64 after)
{
    try {
        QSqlQuery q = DbExec(
            db, QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1").arg(RecoverQuoted(table)),
            {after});
        DbNext(q);
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

// The end of the damaged stretch that starts after `after` (at least -1): the smallest key from
// which on the rows can be read again. Rows are stored in key order, so the keys whose read
// fails form one stretch per damaged page, and its end is found by halving. None when the rest
// is unreadable.
std::optional<qint64> RecoverSkipDamaged(const QSqlDatabase &db, const QString &table, qint64 after)
{
    qint64 lo = after, hi = after;
    for (qint64 step = 1;; step *= 2) {
        if (after > std::numeric_limits<qint64>::max() - step)
            return std::nullopt;
        hi = after + step;
        if (RecoverReadableAfter(db, table, hi))
            break;
        lo = hi;
        if (step > std::numeric_limits<qint64>::max() / 2)
            return std::nullopt;
    }
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (RecoverReadableAfter(db, table, mid) ? hi : lo) = mid;
    }
    return hi;
}

// Copies the rows of one table that can be read, in key order, skipping damaged stretches.
TRecoveredTable RecoverTable(const QSqlDatabase &source, const QSqlDatabase &target, const QString &table)
{
    TRecoveredTable t;
    t.name = table;
    const QStringList targetColumns = RecoverColumns(target, table);
    QStringList columns;
    for (const QString &c : RecoverColumns(source, table))
        if (targetColumns.contains(c, Qt::CaseInsensitive))
            columns << RecoverQuoted(c);
    if (columns.isEmpty())
        return t;
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid")
                               .arg(columns.join(QLatin1Char(',')), RecoverQuoted(table));
    QSqlQuery insert(target);
    const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(RecoverQuoted(table), columns.join(QLatin1Char(',')), placeholders)))
        throw EDatabaseError(insert.lastError().text());

    TDbTransaction tx(target);
    DbExec(target, QStringLiteral("DELETE FROM %1").arg(RecoverQuoted(table)));
    std::optional<qint64> last; // the key of the last row read
    qint64 from = std::numeric_limits<qint64>::min();
    bool copyFailed = false; // the copy's own write failed: no damaged page to skip
    for (;;) {
        try {
            QSqlQuery q = DbExec(source, select, {from});
            while (DbNext(q)) {
                last = from = q.value(0).toLongLong();
                for (int i = 0; i < columns.size(); ++i)
                    insert.bindValue(i, q.value(i + 1));
                if (insert.exec()) {
                    ++t.saved;
                    continue;
                }
                // A row the fresh schema refuses is not saved either; a full disk ends the copy.
                const QSqlError e = insert.lastError();
                bool known = false;
                const int code = e.nativeErrorCode().toInt(&known);
                if (known && (code & 0xff) != SQLITE_CONSTRAINT && (code & 0xff) != SQLITE_MISMATCH) {
                    copyFailed = true;
                    throw EDatabaseError(SqliteErrorText(code, e.databaseText()), code & 0xff);
                }
                ++t.unreadable;
            }
            break;
        } catch (const EDatabaseError &) {
            if (copyFailed)
                throw;
            // Before the first row the stretch starts at the keys SQLite gives (from 1).
            const std::optional<qint64> next = RecoverSkipDamaged(source, table, last ? from : qint64(-1));
            if (!next) {
                t.countKnown = false;
                break;
            }
            // The keys of the stretch skipped tell how many rows it held (keys count from 1).
            if (last)
                t.unreadable += *next - from;
            else if (*next > 0)
                t.unreadable += *next;
            else
                t.countKnown = false;
            from = *next;
        }
    }
    // An index may still know how many rows there were.
    try {
        const qint64 total =
            DbScalar(source, QStringLiteral("SELECT count(*) FROM %1").arg(RecoverQuoted(table))).toLongLong();
        if (total >= t.saved) {
            t.unreadable = total - t.saved;
            t.countKnown = true;
        }
    } catch (const EDatabaseError &) { }
    // Nothing readable: the fresh file keeps the rows it was made with (the template's defaults).
    if (t.saved == 0 && (t.unreadable > 0 || !t.countKnown))
        tx.Rollback();
    else
        tx.Commit();
    return t;
}

// The first free name "<name> (gerettet).<suffix>", "<name> (gerettet 2).<suffix>", ...
QString RecoveredName(const QFileInfo &fi)
{
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    for (int n = 1;; ++n) {
        const QString name = fi.completeBaseName()
            + (n == 1 ? QStringLiteral(" (gerettet)") : QStringLiteral(" (gerettet %1)").arg(n)) + suffix;
        const QString path = QDir(fi.absolutePath()).filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

// Marked read-only, or SQLite could not write it or its journal beside it.
bool IsReadOnlyFile(const QString &path)
{
    const QFileInfo fi(path);
    const QFileInfo folder(fi.absolutePath());
    return !fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner) || !folder.isWritable();
}

// The open competition's pages, read through its own connection: the file under that name may
// have been replaced or deleted meanwhile, and the connection is then the only copy left. Written
// beside the target and renamed onto it once complete.
void BackupOpenCompetition(const QString &target)
{
    if (!DM1)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    DM1->SetBewerbFile(Bewerb->datei);
    sqlite3 *from = SqliteCollation::Handle(DM1->cxnBewerb());
    if (!from)
        throw EDatabaseError(LoadStr(Msg::DatenbankNichtOffen));
    const QString temp = target + QStringLiteral(".neu");
    QFile::remove(temp);
    sqlite3 *to = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(temp).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool done = false;
    auto cleanup = qScopeGuard([&] {
        sqlite3_close(to);
        if (!done) {
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-journal"));
        }
    });
    auto fail = [&](int code) {
        const QString text = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QString::fromUtf8(sqlite3_errstr(code));
        return EDatabaseError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), SqliteErrorText(code, text)), code & 0xff);
    };
    if (rc != SQLITE_OK)
        throw fail(rc);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw fail(sqlite3_errcode(to));
    rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw fail(rc);
    if (finish != SQLITE_OK)
        throw fail(finish);
    rc = sqlite3_close(to);
    to = nullptr;
    if (rc != SQLITE_OK)
        throw fail(rc);
    SyncFile(temp);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), ec);
    if (ec)
        throw EDatabaseError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target),
                                                          QString::fromLocal8Bit(ec.message().c_str())));
    SyncFile(QFileInfo(target).absolutePath());
    done = true;
}

QString HolderText(Msg id, const QString &path, const TLockOwner &holder)
{
    return LoadStrFmt(id, {path, holder.machine, holder.user, QString::number(holder.pid)});
}

// The lock of `path` for the record that is to be the open competition: the open competition's
// own when it is the same file, so that handing it over never frees it in between.
std::unique_ptr<TFileLock> TakeLock(const QString &path)
{
    if (Bewerb && Bewerb->sperre && SameFileIgnoringCase(Bewerb->sperre->FileName(), path))
        return std::move(Bewerb->sperre);
    auto lock = std::make_unique<TFileLock>(path);
    lock->TryLock();
    return lock;
}

} // namespace

UserDialogs::FileRequest OpenRequest()
{
    return Request(UserDialogs::FileRequest::Open, Msg::DlgBewerbOeffnen, Msg::FilterBewerbsdatei);
}

UserDialogs::FileRequest SaveRequest(const QString &proposed)
{
    auto r = Request(UserDialogs::FileRequest::Save, Msg::DlgBewerbSpeichernUnter, Msg::FilterBewerbsdateien);
    r.fileName = proposed;
    // Asked by SaveAs itself, which knows the open competition's own file.
    r.confirmOverwrite = false;
    return r;
}

UserDialogs::FileRequest CopyRequest(const QString &proposed)
{
    auto r = Request(UserDialogs::FileRequest::Save, Msg::DlgBewerbKopierenNach, Msg::FilterBewerbsdateien);
    r.fileName = proposed;
    r.confirmOverwrite = false;
    return r;
}

UserDialogs::FileRequest DeleteRequest()
{
    auto r = Request(UserDialogs::FileRequest::Open, Msg::DlgBewerbLoeschen, Msg::FilterBewerbsdatei);
    r.acceptLabel = LoadStr(Msg::KnopfLoeschen);
    return r;
}

UserDialogs::FileRequest CompactRequest()
{
    return Request(UserDialogs::FileRequest::Open, Msg::DlgDatenbankKomprimieren, Msg::FilterDatenbank);
}

QString ProposedFileName(const TBewerb &bewerb)
{
    return QDir(Settings.DataDir).filePath(SafeFileName(bewerb.bname) + u'.' + kSuffix);
}

QString WithDefaultSuffix(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + u'.' + kSuffix;
}

bool SameFileIgnoringCase(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return IsSameFile(a, b) || CanonicalOrAbsolute(a).compare(CanonicalOrAbsolute(b), Qt::CaseInsensitive) == 0;
}

bool IsProgramFile(const QString &path)
{
    if (ProgramDir.isEmpty())
        return false;
    QStringList files{ProgramFile(LoadStr(Msg::DateiStammdaten))};
    if (DM1 && !DM1->StammdatFile().isEmpty())
        files << DM1->StammdatFile();
    for (const QString &t : TemplateFileNames())
        files << ProgramFile(t);
    for (const QString &f : files)
        if (SameFileIgnoringCase(f, path))
            return true;
    return false;
}

bool OpenFile(const QString &path)
{
    std::optional<WaitCursor> wait;
    wait.emplace();
    // The upgrade passes an error of opening the file on without showing it, and would run the
    // competition steps on any database it is given, the master database too.
    bool competition = false;
    try {
        TScopedDatabase probe(path, false);
        competition = DbScalar(probe.db(),
                               QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' "
                                              "AND name='tblBewerb'"))
                          .toInt()
            == 1;
    } catch (const EDatabaseError &e) {
        wait.reset();
        QString message = e.message();
        const QString damaged = LoadStrFmt(Msg::DbDateiBeschaedigt, {QString()});
        if (message.startsWith(damaged))
            message = LoadStrFmt(Msg::BewerbsdateiBeschaedigt, {message.mid(damaged.size())});
        ReportDbError(QStringLiteral("Bewerb.Oeffnen"), message);
        ReturnToOpenCompetition();
        return false;
    }
    if (!competition || IsProgramFile(path)) {
        wait.reset();
        UserDialogs::showError(LoadStrFmt(Msg::KeineBewerbsdatei, {path}));
        ReturnToOpenCompetition();
        return false;
    }
    // Opened all the same, for reading and printing; every save will fail and say so.
    if (IsReadOnlyFile(path)) {
        wait.reset();
        UserDialogs::showWarning(LoadStrFmt(Msg::BewerbsdateiSchreibgeschuetzt, {path}));
        wait.emplace();
    }
    // Another program on the file: two saves would overwrite each other, so this one only reads.
    std::unique_ptr<TFileLock> lock = TakeLock(path);
    const bool readOnly = !lock->IsLocked() && lock->Holder();
    if (readOnly) {
        wait.reset();
        if (!UserDialogs::askYesNo(HolderText(Msg::BewerbsdateiInBenutzung, path, *lock->Holder()))) {
            ReturnToOpenCompetition();
            return false;
        }
        wait.emplace();
    }
    if (DM1)
        DM1->SetBewerbReadOnly(path, readOnly);
    try {
        const std::unique_ptr<TBewerb> read = TBewerb::CreateFromFile(path);
        std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*read);
        if (lock->IsLocked())
            copy->sperre = std::move(lock);
        delete Bewerb;
        Bewerb = copy.release();
        if (DM1)
            DM1->SetBewerbFile(Bewerb->datei);
        return true;
    } catch (const std::exception &) {
        // Shown by the upgrade or the record.
        wait.reset();
        WaitCursor::resetAll();
        if (Bewerb && lock->IsLocked() && SameFileIgnoringCase(Bewerb->datei, path))
            Bewerb->sperre = std::move(lock);
        ReturnToOpenCompetition();
        return false;
    }
}

namespace {

// The open competition's file may go to `chosen` (with the default suffix): not onto a program
// file, and onto another existing file only when the user agrees. Closes the connection when it
// may. `same` is true when the target is the open file itself.
bool AcceptTarget(const QString &chosen, Msg failure, QString &target, bool &same)
{
    if (!Bewerb || chosen.isEmpty())
        return false;
    target = WithDefaultSuffix(chosen);
    same = IsSameFile(Bewerb->datei, target);
    if (!same) {
        if (IsProgramFile(target)) {
            UserDialogs::showError(LoadStrFmt(failure, {LoadStrFmt(Msg::ProgrammDateiGeschuetzt, {target})}));
            return false;
        }
        if (QFileInfo::exists(target)
            && !UserDialogs::askYesNo(LoadStrFmt(Msg::DateiExistiertUeberschreiben, {target}), true))
            return false;
    }
    return true;
}

// The lock of a target another program has open: replacing its file under it would lose both.
std::unique_ptr<TFileLock> LockTarget(const QString &target, Msg failure)
{
    auto lock = std::make_unique<TFileLock>(target);
    if (!lock->TryLock() && lock->Holder()) {
        UserDialogs::showError(LoadStrFmt(failure, {HolderText(Msg::DateiInAnderemProgramm, target, *lock->Holder())}));
        return nullptr;
    }
    return lock;
}

} // namespace

bool CopyTo(const QString &chosen)
{
    QString target;
    bool same = false;
    if (!AcceptTarget(chosen, Msg::FehlerKopieren, target, same))
        return false;
    if (same)
        return false;
    if (!LockTarget(target, Msg::FehlerKopieren))
        return false;
    WaitCursor wait;
    try {
        BackupOpenCompetition(target);
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        // The copy replaces the target only once complete: a failure left it as it was.
        UserDialogs::showError(LoadStrFmt(Msg::FehlerKopieren, {MessageOf(e)}));
        return false;
    }
    return true;
}

bool SaveAs(const QString &chosen)
{
    QString target;
    bool same = false;
    if (!AcceptTarget(chosen, Msg::FehlerSpeichern, target, same))
        return false;
    std::unique_ptr<TFileLock> lock;
    if (!same && !(lock = LockTarget(target, Msg::FehlerSpeichern)))
        return false;
    const QString name = QFileInfo(target).completeBaseName();
    std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*Bewerb);
    copy->bname = name;
    copy->datei = same ? Bewerb->datei : target;

    // The open competition changes only once the new file is complete; on a failure it stays on
    // its old file, and only a file made here is removed again.
    std::optional<WaitCursor> wait;
    wait.emplace();
    bool copied = false;
    // A file gone from under the connection: the new file is then the only copy left, kept even
    // when the steps after it fail.
    const bool moved = !same && DM1 && DM1->IsBewerbOpen() && DbFileMoved(DM1->cxnBewerb());
    try {
        if (!same) {
            BackupOpenCompetition(target);
            copied = true;
            if (DM1)
                DM1->SetBewerbReadOnly(target, false);
        }
        copy->RefreshData();
        copy->bname = name;
        copy->WriteData();
        Bewerb->Assign(*copy);
        if (lock && lock->IsLocked())
            Bewerb->sperre = std::move(lock);
        if (DM1)
            DM1->SetBewerbFile(Bewerb->datei);
        return true;
    } catch (const std::exception &e) {
        wait.reset();
        WaitCursor::resetAll();
        UserDialogs::showError(LoadStrFmt(Msg::FehlerSpeichern, {MessageOf(e)}));
        if (copied && !moved) {
            if (DM1 && SameFileIgnoringCase(DM1->BewerbFile(), target))
                DM1->SetBewerbFile(QString());
            QFile::remove(target);
        }
        ReturnToOpenCompetition();
        return false;
    }
}

bool DeleteCompetitionFile(const QString &path)
{
    if (path.isEmpty() || (Bewerb && !Bewerb->geladen))
        return false;
    // Asking first and refusing after the Yes would not tell why.
    if (Bewerb && SameFileIgnoringCase(Bewerb->datei, path)) {
        UserDialogs::showWarning(LoadStrFmt(Msg::OffenerBewerbNichtLoeschbar, {Bewerb->bname}));
        return false;
    }
    if (!UserDialogs::askYesNo(LoadStrFmt(Msg::BewerbWirklichLoeschen, {path}), true))
        return false;
    if (IsProgramFile(path) || !QFile::remove(path)) {
        UserDialogs::showWarning(LoadStrFmt(Msg::BewerbNichtGeloescht, {path}));
        return false;
    }
    // A journal left beside it would be played into the next file of that name.
    QFile::remove(path + QStringLiteral("-journal"));
    LogLine(QStringLiteral("Event file deleted: %s"), {path});
    return true;
}

void LockCompetition(TBewerb &bewerb)
{
    if (bewerb.sperre || bewerb.datei.isEmpty())
        return;
    std::unique_ptr<TFileLock> lock = TakeLock(bewerb.datei);
    if (lock->IsLocked())
        bewerb.sperre = std::move(lock);
}

void CloseCompetition()
{
    if (DM1)
        DM1->SetBewerbFile(QString());
    delete Bewerb;
    Bewerb = nullptr;
}

TRecovery RecoverDatabase(const QString &path)
{
    const QFileInfo fi(path);
    TRecovery r;
    r.copy = RecoveredName(fi);
    const QString temp = r.copy + QStringLiteral(".$$$");
    QFile::remove(temp);
    auto cleanup = qScopeGuard([&] { QFile::remove(temp); });
    {
        TScopedDatabase source(path, true);
        const QStringList tables = RecoverTables(source.db());
        // The current schema where the file is known; any other file gets its own.
        bool fresh = true;
        if (tables.contains(QStringLiteral("tblBewerb"))) {
            int typ = 0;
            try {
                typ = DbScalar(source.db(), QStringLiteral("SELECT typ FROM tblBewerb LIMIT 1")).toInt();
            } catch (const EDatabaseError &) { }
            CreateBwbTemplate(temp, IsKnownBewerbsart(typ) ? typ : 0);
        } else if (tables.contains(QStringLiteral("tblListenVersion"))) {
            CreateStammdatIfMissing(temp);
        } else {
            fresh = false;
            CreateDatabaseFile(temp);
            TScopedDatabase target(temp, false);
            QSqlQuery q = DbExec(source.db(),
                                 QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL "
                                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                                "ORDER BY type='index', rowid"));
            while (DbNext(q))
                DbExec(target.db(), q.value(0).toString());
        }
        TScopedDatabase target(temp, false);
        // Rows whose parents were lost are still worth having.
        DbExec(target.db(), QStringLiteral("PRAGMA foreign_keys=OFF"));
        const QStringList targetTables = RecoverTables(target.db());
        for (const QString &table : tables) {
            // The fresh file's version row belongs to its schema.
            if (!targetTables.contains(table) || (fresh && table == QLatin1String("tblVersion")))
                continue;
            r.tables << RecoverTable(source.db(), target.db(), table);
        }
    }
    SyncFile(temp);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(r.copy).toStdString()), ec);
    if (ec)
        throw EDatabaseError(QStringLiteral("%1: %2").arg(r.copy, QString::fromLocal8Bit(ec.message().c_str())));
    SyncFile(fi.absolutePath());
    cleanup.dismiss();
    return r;
}

QString RecoveryReport(const TRecovery &r)
{
    QString text = LoadStrFmt(Msg::RettungKopie, {r.copy});
    for (const TRecoveredTable &t : r.tables) {
        if (t.saved == 0 && t.unreadable == 0 && t.countKnown)
            continue;
        const QString lost = t.countKnown ? QString::number(t.unreadable) : LoadStr(Msg::RettungUnbekannteZahl);
        text += LoadStrFmt(Msg::RettungTabelle, {t.name, t.saved, lost});
    }
    return text;
}

void CompactDatabase(const QString &path)
{
    WaitCursor wait;
    if (DM1) {
        DM1->CloseBewerb();
        DM1->CloseStammdat();
    }
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankNichtKomprimiert, {path, QStringLiteral("-")}));
    const QString temp = QDir(fi.absolutePath()).filePath(fi.completeBaseName() + QStringLiteral(".$$$"));
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankNichtKomprimiert, {path, temp}));

    auto fail = [&](Msg id, const QString &why) {
        QFile::remove(temp);
        return EDatabaseError(LoadStrFmt(id, {path, why}));
    };
    QStringList findings;
    try {
        TScopedDatabase source(path, false);
        try {
            findings = IntegrityFindings(source.db());
        } catch (const EDatabaseError &e) {
            // A page so damaged that the check itself breaks off.
            if (e.sqliteCode() != SQLITE_CORRUPT)
                throw;
            findings = QStringList{e.message()};
        }
        if (findings.isEmpty())
            DbExec(source.db(), QStringLiteral("VACUUM INTO ?"), {temp});
    } catch (const EDatabaseError &e) {
        throw fail(Msg::DatenbankNichtKomprimiert, e.message());
    }
    if (!findings.isEmpty()) {
        EDatabaseError damaged = fail(Msg::DatenbankBeschaedigt, FirstFindings(findings));
        QString recovered;
        try {
            recovered = RecoveryReport(RecoverDatabase(path));
        } catch (const std::exception &e) {
            recovered = LoadStrFmt(Msg::RettungFehlgeschlagen, {MessageOf(e)});
        }
        LogLine(QStringLiteral("Database damaged, rows recovered: %s"), {recovered});
        throw EDatabaseError(damaged.message() + QStringLiteral("\r\n\r\n") + recovered);
    }
    try {
        TScopedDatabase copy(temp, true);
        findings = IntegrityFindings(copy.db());
    } catch (const EDatabaseError &e) {
        throw fail(Msg::DatenbankNichtKomprimiert, e.message());
    }
    if (!findings.isEmpty())
        throw fail(Msg::DatenbankNichtKomprimiert, FirstFindings(findings));

    SyncFile(temp);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        throw fail(Msg::DatenbankNichtKomprimiert, QString::fromLocal8Bit(ec.message().c_str()));
    SyncFile(fi.absolutePath());
    LogLine(QStringLiteral("Database compacted: %s"), {path});
}

} // namespace BewerbFileCommands
