#include "core/BewerbFileCommands.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/BefehlsKontext.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/MainTitle.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/PresenceNote.h"
#include "platform/Format.h"
#include "platform/SqlitePages.h"
#include "platform/SqliteCollation.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <memory>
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

} // namespace

// The messages of the integrity check, "ok" alone when there is nothing to report.
QStringList IntegrityFindings(const QSqlDatabase &db, bool quick)
{
    QStringList findings;
    QSqlQuery q = DbExec(db, quick ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check"));
    while (DbNext(q))
        findings << q.value(0).toString();
    if (findings == QStringList{QStringLiteral("ok")})
        findings.clear();
    else if (findings.isEmpty())
        findings << (quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check"));
    return findings;
}

QString FirstFindings(const QStringList &findings) { return findings.mid(0, 5).join(QStringLiteral("\r\n")); }

namespace {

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

// True when a read of the rows from key `from` on starts on a page that can be read. The seek
// lands on the page that holds `from` or would hold it, so ">=" is asked here as in the copy:
// "> from-1" may land on the damaged page before.
bool RecoverReadableFrom(const QSqlDatabase &db, const QString &table, qint64 from)
{
    try {
        QSqlQuery q = DbExec(
            db,
            QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1").arg(RecoverQuoted(table)),
            {from});
        DbNext(q);
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

// The end of the damaged stretch that starts at `from`: the smallest key from `from` on from
// which the rows can be read again. Rows are stored in key order, so the keys whose read fails
// form one stretch per damaged page, and its end is found by halving. None when the rest is
// unreadable.
std::optional<qint64> RecoverSkipDamaged(const QSqlDatabase &db, const QString &table, qint64 from)
{
    if (RecoverReadableFrom(db, table, from))
        return from;
    qint64 lo = from, hi = from;
    for (qint64 step = 1;; step *= 2) {
        if (from > std::numeric_limits<qint64>::max() - step)
            return std::nullopt;
        hi = from + step;
        if (RecoverReadableFrom(db, table, hi))
            break;
        lo = hi;
        if (step > std::numeric_limits<qint64>::max() / 2)
            return std::nullopt;
    }
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (RecoverReadableFrom(db, table, mid) ? hi : lo) = mid;
    }
    return hi;
}

struct TRecoverColumn {
    QString name;
    QString type;
    bool rowid = false; // the INTEGER PRIMARY KEY: its value is the row's key, the record holds null
};

QList<TRecoverColumn> RecoverColumnInfo(const QSqlDatabase &db, const QString &table)
{
    QList<TRecoverColumn> columns;
    int keys = 0;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (DbNext(q)) {
        columns << TRecoverColumn{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() > 0};
        keys += q.value(2).toInt() > 0;
    }
    for (TRecoverColumn &c : columns)
        c.rowid = c.rowid && keys == 1 && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    return columns;
}

// The value could have been stored in a column of the declared type (SQLite's affinities).
bool RecoverFits(const QVariant &v, const TRecoverColumn &c)
{
    if (v.isNull())
        return true;
    if (c.rowid)
        return false;
    const QString t = c.type.toUpper();
    const bool text = v.typeId() == QMetaType::QString, blob = v.typeId() == QMetaType::QByteArray;
    if (t.contains(QLatin1String("INT")))
        return !text && !blob;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return text || blob;
    return true;
}

// The rows of the table leaves that no intact tree leads to (their interior page is damaged),
// each leaf given to the one table with damaged pages whose columns its records fit. Freed pages
// are left out: their rows were deleted. `whole` gets the damaged tables that lost no row: every
// page of the file is accounted for but their roots, which had leaves below them and so held none.
QHash<QString, QList<SqlitePages::TRow>> RecoverLostLeaves(const QString &path, const QSqlDatabase &db,
                                                           const QStringList &tables, QSet<QString> &whole)
{
    whole.clear();
    QHash<QString, QList<SqlitePages::TRow>> lost;
    const SqlitePages::TPageFile file(path);
    if (!file.isValid())
        return lost;
    QSet<quint32> reached = file.treePages(1);
    QHash<QString, QList<TRecoverColumn>> damaged;
    QHash<QString, quint32> roots;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT type, name, rootpage FROM sqlite_master WHERE rootpage > 0"));
    while (DbNext(q)) {
        bool intact = true;
        const quint32 root = quint32(q.value(2).toLongLong());
        reached.unite(file.treePages(root, &intact));
        if (!intact && q.value(0).toString() == QLatin1String("table") && tables.contains(q.value(1).toString())) {
            damaged.insert(q.value(1).toString(), RecoverColumnInfo(db, q.value(1).toString()));
            roots.insert(q.value(1).toString(), root);
        }
    }
    if (damaged.isEmpty())
        return lost;
    reached.unite(file.freePages());
    QSet<quint32> accounted = reached;
    for (const quint32 page : file.tableLeaves()) {
        if (reached.contains(page))
            continue;
        const QList<SqlitePages::TRow> rows = file.leafRows(page);
        if (rows.isEmpty())
            continue;
        // A record is as long as its table or shorter (columns added later read their default).
        QStringList fitting, exact;
        for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
            bool fits = true, full = true;
            for (const SqlitePages::TRow &row : rows) {
                fits = fits && !row.values.isEmpty() && row.values.size() <= it->size();
                for (qsizetype i = 0; fits && i < row.values.size(); ++i)
                    fits = RecoverFits(row.values[i], it->at(i));
                full = full && row.values.size() == it->size();
            }
            if (fits)
                (full ? exact : fitting) << it.key();
        }
        const QStringList &choice = exact.isEmpty() ? fitting : exact;
        if (choice.size() == 1) {
            lost[choice.first()] << rows;
            accounted.insert(page);
        }
    }
    QSet<quint32> lostRoots;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it)
        if (lost.contains(it.key()))
            lostRoots.insert(it.value());
    for (quint32 page = 1; page <= file.pageCount(); ++page)
        if (!accounted.contains(page) && !lostRoots.contains(page))
            return lost;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it)
        if (lost.contains(it.key()))
            whole.insert(it.key());
    return lost;
}

// A row the fresh schema refuses is not saved either; any other failed write of the copy (a full
// disk) ends it.
std::optional<EDatabaseError> RecoverWriteFailure(const QSqlError &e)
{
    bool known = false;
    const int code = e.nativeErrorCode().toInt(&known);
    if (known && (code & 0xff) != SQLITE_CONSTRAINT && (code & 0xff) != SQLITE_MISMATCH)
        return EDatabaseError(SqliteErrorText(code, e.databaseText()), code & 0xff);
    return std::nullopt;
}

// Copies the rows of one table that can be read, in key order, skipping damaged stretches.
TRecoveredTable RecoverTable(const QSqlDatabase &source, const QSqlDatabase &target, const QString &table,
                             const QList<SqlitePages::TRow> &lostLeaves, bool allLeavesFound)
{
    qint64 refused = 0; // rows read that the copy's schema refused
    TRecoveredTable t;
    t.name = table;
    const QStringList targetColumns = RecoverColumns(target, table);
    QStringList columns;
    for (const QString &c : RecoverColumns(source, table))
        if (targetColumns.contains(c, Qt::CaseInsensitive))
            columns << RecoverQuoted(c);
    if (columns.isEmpty())
        return t;
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ? ORDER BY rowid")
                               .arg(columns.join(QLatin1Char(',')), RecoverQuoted(table));
    QSqlQuery insert(target);
    const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(RecoverQuoted(table), columns.join(QLatin1Char(',')), placeholders)))
        throw EDatabaseError(insert.lastError().text());

    TDbTransaction tx(target);
    DbExec(target, QStringLiteral("DELETE FROM %1").arg(RecoverQuoted(table)));
    std::optional<qint64> last;                       // the key of the last row read
    qint64 from = std::numeric_limits<qint64>::min(); // the next key to read
    bool copyFailed = false;                          // the copy's own write failed: no damaged page to skip
    QSet<qint64> keys;                                // of the rows read
    for (;;) {
        bool readAny = false;
        try {
            QSqlQuery q = DbExec(source, select, {from});
            bool atEnd = false;
            while (!atEnd && DbNext(q)) {
                readAny = true;
                last = q.value(0).toLongLong();
                keys.insert(*last);
                atEnd = *last == std::numeric_limits<qint64>::max();
                if (!atEnd)
                    from = *last + 1;
                for (int i = 0; i < columns.size(); ++i)
                    insert.bindValue(i, q.value(i + 1));
                if (insert.exec()) {
                    ++t.saved;
                    continue;
                }
                if (std::optional<EDatabaseError> failure = RecoverWriteFailure(insert.lastError())) {
                    copyFailed = true;
                    throw *failure;
                }
                ++t.unreadable;
                ++refused;
            }
            break;
        } catch (const EDatabaseError &) {
            if (copyFailed)
                throw;
            // A read that broke off before its first row has lost at least the key it started
            // at; before any row the keys SQLite gives start at 1.
            const bool firstStretch = !last && from == std::numeric_limits<qint64>::min();
            if (!readAny && from == std::numeric_limits<qint64>::max()) {
                t.countKnown = false;
                break;
            }
            const qint64 start = firstStretch ? 0 : readAny ? from : from + 1;
            const std::optional<qint64> next = RecoverSkipDamaged(source, table, start);
            if (!next) {
                t.countKnown = false;
                break;
            }
            // The keys of the stretch skipped tell how many rows it held.
            if (!firstStretch)
                t.unreadable += *next - from;
            else if (*next > 0)
                t.unreadable += *next - 1;
            else
                t.countKnown = false;
            from = *next;
        }
    }
    // The rows of leaves that the walk could not reach, with their own keys.
    if (!lostLeaves.isEmpty()) {
        const QList<TRecoverColumn> sourceColumns = RecoverColumnInfo(source, table);
        QHash<qsizetype, std::shared_ptr<QSqlQuery>> inserts; // by the records' length
        for (const SqlitePages::TRow &row : lostLeaves) {
            if (keys.contains(row.rowid))
                continue;
            keys.insert(row.rowid);
            std::shared_ptr<QSqlQuery> &insertLost = inserts[row.values.size()];
            QList<qsizetype> fields;
            for (qsizetype i = 0; i < row.values.size() && i < sourceColumns.size(); ++i)
                if (targetColumns.contains(sourceColumns[i].name, Qt::CaseInsensitive))
                    fields << i;
            if (fields.isEmpty())
                continue;
            if (!insertLost) {
                QStringList names;
                for (const qsizetype i : fields)
                    names << RecoverQuoted(sourceColumns[i].name);
                insertLost = std::make_shared<QSqlQuery>(target);
                if (!insertLost->prepare(
                        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(RecoverQuoted(table), names.join(QLatin1Char(',')),
                                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')))))
                    throw EDatabaseError(insertLost->lastError().text());
            }
            for (qsizetype f = 0; f < fields.size(); ++f)
                insertLost->bindValue(int(f),
                                      sourceColumns[fields[f]].rowid ? QVariant(row.rowid) : row.values[fields[f]]);
            if (insertLost->exec()) {
                ++t.saved;
                continue;
            }
            if (std::optional<EDatabaseError> failure = RecoverWriteFailure(insertLost->lastError()))
                throw *failure;
            ++refused;
        }
    }
    // Every row was in a page read: the stretches skipped were found in the leaves.
    if (allLeavesFound) {
        t.unreadable = refused;
        t.countKnown = true;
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

// The competition type of the damaged file: its parameters' row, else the row of its own that
// the template gave every file, which names only the template's family (`familyOnly`).
std::optional<int> RecoverBewerbsart(const QSqlDatabase &db, bool &familyOnly)
{
    familyOnly = false;
    for (const QString &sql : {QStringLiteral("SELECT typ FROM tblBewerb LIMIT 1"),
                               QStringLiteral("SELECT typ FROM tblBewerbsTyp LIMIT 1")}) {
        try {
            const QVariant typ = DbScalar(db, sql);
            if (!typ.isNull() && IsKnownBewerbsart(typ.toInt()))
                return typ.toInt();
        } catch (const EDatabaseError &) { }
        familyOnly = true;
    }
    familyOnly = false;
    return std::nullopt;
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

// The schema version of the file, read without writing; 0 when it cannot be read.
int StoredVersion(const QString &path)
{
    try {
        TScopedDatabase s(path, true);
        return DbScalar(s.db(), QStringLiteral("SELECT version FROM tblVersion")).toInt();
    } catch (const EDatabaseError &) {
        return 0;
    }
}

// An older file that cannot be written cannot be upgraded in place: it is upgraded as a copy in
// a folder of its own below TEMP, so that the competition keeps its name. The copy is marked
// read-only, so that no change is saved where nobody would look for it. Throws EFileError or
// EDatabaseError (shown by the upgrade).
QString UpgradedCopy(const QString &path)
{
    // QDir::tempPath() is empty for a TMPDIR that does not exist: never the working directory.
    const auto usable = [](const QString &dir) {
        return !dir.isEmpty() && QDir::isAbsolutePath(dir) && QFileInfo(dir).isDir() && QFileInfo(dir).isWritable();
    };
    QString base = ProgramFile(QStringLiteral("TEMP"));
    if (!usable(base))
        base = QDir::tempPath();
    if (!usable(base))
        throw EFileError(QStringLiteral("kein beschreibbarer Ordner für temporäre Dateien"));
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("Torvana-XXXXXX")));
    if (!folder.isValid())
        throw EFileError(folder.errorString());
    const QString copy = folder.filePath(QFileInfo(path).fileName());
    CopyFileTo(path, copy);
    try {
        TScopedDatabase probe(copy, false); // the upgrade would pass this error on unshown
    } catch (const EDatabaseError &e) {
        throw EFileError(e.message());
    }
    UpdateBwbVerFile(copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    folder.setAutoRemove(false);
    return copy;
}

// The open competition's pages, read through its own connection: the file under that name may
// have been replaced or deleted meanwhile, and the connection is then the only copy left. Written
// beside the target and renamed onto it once complete.
void BackupOpenCompetition(const QString &target)
{
    if (!DM1)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    DM1->SetBewerbFile(Bewerb->datei);
    const QString temp = target + QStringLiteral(".neu");
    KopiereDatenbank(DM1->cxnBewerb(), temp, target);
    auto cleanup = qScopeGuard([&] { QFile::remove(temp); });
    SyncFile(temp);
    RemoveStaleJournal(target);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), ec);
    if (ec)
        throw EDatabaseError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target),
                                                          QString::fromLocal8Bit(ec.message().c_str())));
    SyncFile(QFileInfo(target).absolutePath());
    cleanup.dismiss();
}

// "Benutzer anna, seit 18.12.2026 07:30", the user left out where the note names none.
QString HolderDetails(const TFoundNote &n)
{
    const QString since = n.since().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return n.user().isEmpty() ? LoadStrFmt(Msg::NotizSeit, {since})
                              : LoadStrFmt(Msg::NotizBenutzerSeit, {n.user(), since});
}

// The note of `path` for the record that is to be the open competition, written and with the
// others' notes read: the open competition's own when it is the same file, so that handing it
// over never removes it in between.
std::unique_ptr<TPresenceNote> TakeNote(const QString &path)
{
    if (Bewerb && Bewerb->notiz && SameFileIgnoringCase(Bewerb->notiz->FileName(), path)) {
        Bewerb->notiz->Refresh();
        return std::move(Bewerb->notiz);
    }
    auto note = std::make_unique<TPresenceNote>(path);
    note->Write();
    return note;
}

// The others' notes beside `path`, judged by the medium's clock: the open competition's note
// tells it when it is on that file, else a note written for the look and removed again.
QList<TFoundNote> OthersBeside(const QString &path)
{
    if (Bewerb && Bewerb->notiz && SameFileIgnoringCase(Bewerb->notiz->FileName(), path)) {
        Bewerb->notiz->Refresh();
        return Bewerb->notiz->Others();
    }
    TPresenceNote probe(path);
    probe.Write();
    return probe.Others();
}

// Stale notes are warned of and removed; the live ones make the refusal, empty when none.
QString SettleOthers(const QString &path, const QList<TFoundNote> &notes)
{
    QStringList lines, hosts;
    for (const TFoundNote &n : notes) {
        if (n.stale) {
            UserDialogs::showWarning(n.note ? LoadStrFmt(Msg::NotizVeraltet, {path, n.host(), HolderDetails(n)})
                                            : LoadStrFmt(Msg::NotizUnlesbar, {n.file}));
            QFile::remove(n.file);
            LogLine(QStringLiteral("Stale note removed: %s"), {n.file});
            continue;
        }
        lines << LoadStrFmt(Msg::DateiAufRechnerGeoeffnet, {path, n.host(), HolderDetails(n)});
        if (!hosts.contains(n.host(), Qt::CaseInsensitive))
            hosts << n.host();
    }
    if (lines.isEmpty())
        return QString();
    lines << LoadStrFmt(Msg::DateiZuerstSchliessen, {hosts.join(QStringLiteral(", "))});
    return lines.join(QStringLiteral("\r\n"));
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
    // SQLite would call it damaged or no database at all.
    if (const QString access = AccessDatabaseFormat(path); !access.isEmpty()) {
        wait.reset();
        UserDialogs::showError(LoadStrFmt(Msg::AccessDatei, {path, access}));
        ReturnToOpenCompetition();
        return false;
    }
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
        // SQLite takes an empty file for an empty database.
        const bool empty = QFileInfo(path).isFile() && QFileInfo(path).size() == 0;
        UserDialogs::showError(LoadStrFmt(empty ? Msg::BewerbsdateiLeer : Msg::KeineBewerbsdatei, {path}));
        ReturnToOpenCompetition();
        return false;
    }
    // Opened all the same, for reading and printing; every change is refused when it starts.
    QString opened = path;
    const bool schreibgeschuetzt = IsReadOnlyFile(path);
    if (schreibgeschuetzt) {
        if (const int version = StoredVersion(path); version >= 1 && version < BwbVersion) {
            try {
                opened = UpgradedCopy(path);
            } catch (const std::exception &e) {
                wait.reset();
                WaitCursor::resetAll();
                // A failed step has been shown by the upgrade.
                if (dynamic_cast<const EFileError *>(&e))
                    UserDialogs::showError(LoadStrFmt(Msg::KopieNichtAngelegt, {path, MessageOf(e)}));
                ReturnToOpenCompetition();
                return false;
            }
            wait.reset();
            UserDialogs::showWarning(LoadStrFmt(Msg::BewerbsdateiAltSchreibgeschuetzt,
                                                {path, QDir::toNativeSeparators(QFileInfo(opened).absolutePath())}));
        } else {
            wait.reset();
            UserDialogs::showWarning(LoadStrFmt(Msg::BewerbsdateiSchreibgeschuetzt, {path}));
        }
        wait.emplace();
    }
    // Other programs may have the file open as well: SQLite keeps their writes apart. The note
    // is written before the others' are read, so that two opening at once both see the other.
    std::unique_ptr<TPresenceNote> note = TakeNote(path);
    const auto giveBack = [&note, &path] {
        if (Bewerb && !Bewerb->notiz && SameFileIgnoringCase(Bewerb->datei, path))
            Bewerb->notiz = std::move(note);
    };
    QStringList alsoOpen;
    if (opened == path && !IsReadOnlyFile(path)) {
        // The upgrade rewrites the file under the others' connections.
        if (const int version = StoredVersion(path); version >= 1 && version < BwbVersion) {
            wait.reset();
            if (const QString refusal = SettleOthers(path, note->Others()); !refusal.isEmpty()) {
                UserDialogs::showError(LoadStrFmt(Msg::BewerbsdateiAltUmschreiben, {path, refusal}));
                giveBack();
                ReturnToOpenCompetition();
                return false;
            }
            wait.emplace();
        }
    }
    for (const TFoundNote &n : note->Others()) {
        if (!n.stale) {
            alsoOpen << LoadStrFmt(Msg::BewerbsdateiAuchGeoeffnet, {n.host(), HolderDetails(n)});
        } else if (QFile::remove(n.file)) {
            // Its holder ended: the note counts for nothing.
            LogLine(QStringLiteral("Stale note removed: %s"), {n.file});
        }
    }
    if (!alsoOpen.isEmpty()) {
        wait.reset();
        UserDialogs::showInfo(alsoOpen.join(QStringLiteral("\r\n")));
        wait.emplace();
    }
    if (DM1)
        DM1->SetBewerbReadOnly(opened, schreibgeschuetzt);
    try {
        const std::unique_ptr<TBewerb> read = TBewerb::CreateFromFile(opened, CurrentBefehlsKontext());
        std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*read);
        copy->notiz = std::move(note);
        delete Bewerb;
        Bewerb = copy.release();
        if (DM1)
            DM1->SetBewerbFile(Bewerb->datei);
        return true;
    } catch (const std::exception &) {
        // Shown by the upgrade or the record.
        wait.reset();
        WaitCursor::resetAll();
        giveBack();
        ReturnToOpenCompetition();
        return false;
    }
}

namespace {

// The open competition's file may go to `chosen` (with the default suffix): not onto a program
// file, nor onto a file another program has open (replacing it under that program would lose
// both), and onto another existing file only when the user agrees. Closes the connection when it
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
        if (!QFileInfo::exists(target))
            return true;
        if (const QString refusal = OtherHolderRefusal(target); !refusal.isEmpty()) {
            UserDialogs::showError(LoadStrFmt(failure, {refusal}));
            return false;
        }
        if (!UserDialogs::askYesNo(LoadStrFmt(Msg::DateiExistiertUeberschreiben, {target}), true))
            return false;
    }
    return true;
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
    // Written before the copy, so that a program opening the new file meanwhile sees this one.
    std::unique_ptr<TPresenceNote> note;
    if (!same) {
        note = std::make_unique<TPresenceNote>(target);
        note->Write();
    }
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
        const TBefehlsKontext c = CurrentBefehlsKontext();
        copy->RefreshData(c);
        copy->bname = name;
        copy->WriteData(c);
        Bewerb->Assign(*copy);
        if (note)
            Bewerb->notiz = std::move(note);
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
    if (!IsProgramFile(path)) {
        if (const QString refusal = OtherHolderRefusal(path); !refusal.isEmpty()) {
            UserDialogs::showWarning(refusal);
            return false;
        }
    }
    if (!UserDialogs::askYesNo(LoadStrFmt(Msg::BewerbWirklichLoeschen, {path}), true))
        return false;
    if (IsProgramFile(path) || !QFile::remove(path)) {
        UserDialogs::showWarning(LoadStrFmt(Msg::BewerbNichtGeloescht, {path}));
        return false;
    }
    // A journal left beside it would be played into the next file of that name; one that stays
    // refuses that file (RemoveStaleJournal).
    QFile::remove(path + QStringLiteral("-journal"));
    LogLine(QStringLiteral("Event file deleted: %s"), {path});
    return true;
}

void TakePresenceNote(TBewerb &bewerb)
{
    if (!bewerb.notiz && !bewerb.datei.isEmpty())
        bewerb.notiz = TakeNote(bewerb.datei);
}

QString OtherHolderRefusal(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return SettleOthers(path, OthersBeside(path));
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
    int version = BwbVersion; // the competition file's schema, the copy's rows start at
    {
        TScopedDatabase source(path, true);
        const QStringList tables = RecoverTables(source.db());
        // The program's schema where the file is known; any other file gets its own.
        if (tables.contains(QStringLiteral("tblBewerb"))) {
            r.kind = TRecovery::Competition;
            bool familyOnly = false;
            const std::optional<int> typ = RecoverBewerbsart(source.db(), familyOnly);
            r.typKnown = typ.has_value() && !familyOnly;
            r.typ = typ.value_or(BaFISDamen);
            try {
                version = DbScalar(source.db(), QStringLiteral("SELECT max(version) FROM tblVersion")).toInt();
            } catch (const EDatabaseError &) { }
            if (version < 1 || version > BwbVersion)
                version = BwbVersion;
            // An old file's rows go into its own version's tables and take the upgrade's road
            // from there, as the file itself would on opening.
            CreateBwbBaseFile(temp, typ.value_or(0));
            TScopedDatabase target(temp, false);
            for (int step = 2; step <= version; ++step)
                UpgradeBwbStep(target.db(), step);
        } else if (tables.contains(QStringLiteral("tblListenVersion"))) {
            r.kind = TRecovery::Master;
            CreateStammdatIfMissing(temp);
        } else {
            CreateDatabaseFile(temp);
            TScopedDatabase target(temp, false);
            QSqlQuery q = DbExec(source.db(),
                                 QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL "
                                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                                "ORDER BY type='index', rowid"));
            while (DbNext(q))
                DbExec(target.db(), q.value(0).toString());
        }
        const bool fresh = r.kind != TRecovery::Other;
        QSet<QString> whole;
        const QHash<QString, QList<SqlitePages::TRow>> lost = RecoverLostLeaves(path, source.db(), tables, whole);
        TScopedDatabase target(temp, false);
        // Rows whose parents were lost are still worth having.
        DbExec(target.db(), QStringLiteral("PRAGMA foreign_keys=OFF"));
        const QStringList targetTables = RecoverTables(target.db());
        for (const QString &table : tables) {
            // The fresh file's version row belongs to its schema.
            if (!targetTables.contains(table) || (fresh && table == QLatin1String("tblVersion")))
                continue;
            r.tables << RecoverTable(source.db(), target.db(), table, lost.value(table), whole.contains(table));
        }
        // A competition needs a name to be opened under; the file's is the best guess.
        if (r.kind == TRecovery::Competition && r.lostWhole(QStringLiteral("tblBewerb")))
            DbExec(target.db(), QStringLiteral("UPDATE tblBewerb SET bname=? WHERE bname IS NULL"),
                   {fi.completeBaseName()});
    }
    if (r.kind == TRecovery::Competition && version < BwbVersion)
        UpdateRescuedBwbVer(temp);
    SyncFile(temp);
    RemoveStaleJournal(r.copy);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(r.copy).toStdString()), ec);
    if (ec)
        throw EDatabaseError(QStringLiteral("%1: %2").arg(r.copy, QString::fromLocal8Bit(ec.message().c_str())));
    SyncFile(fi.absolutePath());
    cleanup.dismiss();
    return r;
}

bool TRecovery::lostWhole(const QString &table) const
{
    for (const TRecoveredTable &t : tables)
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return t.saved == 0 && (t.unreadable > 0 || !t.countKnown);
    return false;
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
    if (r.kind == TRecovery::Competition) {
        // What the copy holds only as the template gave it.
        QStringList again;
        for (const auto &[table, what] :
             {std::pair{"tblBewerb", Msg::RettungBewerbsdaten}, std::pair{"tblDisziplin", Msg::RettungDisziplinen},
              std::pair{"tblListenkopf", Msg::RettungListenkoepfe}})
            if (r.lostWhole(QLatin1String(table)))
                again << LoadStr(what);
        if (!again.isEmpty())
            text += LoadStrFmt(Msg::RettungNeuEingeben, {again.join(QStringLiteral(", "))});
        if (!r.typKnown) {
            // The template's row names a family; the race may be any type of it.
            QStringList others;
            for (int typ = 0; typ <= BaRodelnOhnePunkte; ++typ)
                if (typ != r.typ && IsKnownBewerbsart(typ) && TemplateFileName(typ) == TemplateFileName(r.typ))
                    others << QLatin1Char('"') + TypText(typ) + QLatin1Char('"');
            text += LoadStrFmt(Msg::RettungBewerbsart, {TypText(r.typ), others.join(QStringLiteral(", "))});
        }
        text += LoadStr(Msg::RettungBewerbOeffnen);
    } else if (r.kind == TRecovery::Master) {
        text += LoadStrFmt(Msg::RettungStammdaten, {LoadStr(Msg::DateiStammdaten)});
    }
    return text;
}

void CompactDatabase(const QString &path)
{
    // The copy replaces the file under the other programs' connections.
    if (const QString refusal = OtherHolderRefusal(path); !refusal.isEmpty())
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankNichtKomprimiert, {path, refusal}));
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

    // The repair's own messages do not send the user to the repair.
    const auto withoutHint = [](QString why) { return why.remove(LoadStr(Msg::BeschaedigtAusweg)); };
    auto fail = [&](Msg id, const QString &why) {
        QFile::remove(temp);
        return EDatabaseError(LoadStrFmt(id, {path, withoutHint(why)}));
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
            recovered = LoadStrFmt(Msg::RettungFehlgeschlagen, {withoutHint(MessageOf(e))});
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
    try {
        RemoveStaleJournal(path);
    } catch (const EFileError &e) {
        throw fail(Msg::DatenbankNichtKomprimiert, e.message());
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        throw fail(Msg::DatenbankNichtKomprimiert, QString::fromLocal8Bit(ec.message().c_str()));
    SyncFile(fi.absolutePath());
    LogLine(QStringLiteral("Database compacted: %s"), {path});
}

} // namespace BewerbFileCommands
