/*
 * Replaces the participants of the open competition by those of another competition file. The
 * source is copied to a temporary folder, checked, upgraded and read completely into memory before
 * the open database is touched. The rows are then inserted with columns matched by name, while
 * class, team and discipline switches are worked out from the open competition. One outer
 * transaction spans deletion and inserts, so a cancel or a fatal error brings the old participants
 * back, whereas a single bad row is only skipped and reported.
 */
#include "registration/import/ImportTorvanaUnit.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/WaitCursor.h"
#include "registration/import/ImportCommon.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString kTorvanaTag = QStringLiteral("ImportTorvana");

// Gives the first match, or -1, which callers test with >= 0. Case is ignored because SQLite
// treats column names that way too.
int IndexOfNoCase(const QStringList &columns, const QString &name)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Version and tables checked on the untouched copy, so that the user reads why in words of
// this import rather than an engine error.
QString CheckCopy(const QString &copy)
{
    TScopedDatabase cxn(copy, true);
    const QSqlDatabase db = cxn.db();
    const QStringList tables = db.tables();
    // Tested before the version is read, since a SELECT on a missing tblVersion would end in an
    // engine error instead of this message.
    if (!tables.contains(QStringLiteral("tblVersion"), Qt::CaseInsensitive)
        || !tables.contains(QStringLiteral("tblTeilnehmer"), Qt::CaseInsensitive))
        return Format(LoadStr(Msg::KeineBewerbsdatei), {QFileInfo(copy).fileName()});
    const int version = DbScalar(db, QStringLiteral("SELECT version FROM tblVersion")).toInt();
    // A version that does not convert to a number becomes 0 and is refused here too.
    if (version < 1 || version > BwbVersion)
        return LoadStrFmt(Msg::UnbekanntesSchema, {version});
    return QString();
}

} // namespace

// Works in three stages with a try block each, because their failures are reported differently:
// checking the copy, upgrading it, reading it. quelle is emptied at the start and again if reading
// breaks off, so a failure leaves no half-read list behind.
bool ReadBewerbsdatei(const QString &path, TBewerbsdateiTeilnehmer &quelle, QString *error)
{
    quelle = {};
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Removes the folder and the copy when the function is left, on whichever path. The
    // connections live in inner scopes and are therefore gone before it.
    QTemporaryDir temp;
    if (!temp.isValid())
        return fail(temp.errorString());
    // The copy keeps the file's name, so messages about it name the file the user chose.
    const QString copy = QDir(temp.path()).filePath(QFileInfo(path).fileName());
    try {
        if (!QFile::copy(path, copy))
            return fail(Format(LoadStr(Msg::DateiNichtZugaenglich), {path}));
        // QFile::copy carries the permissions over, so a write-protected source would give a copy
        // that the upgrade could not write to.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QString why = CheckCopy(copy);
        if (!why.isEmpty())
            return fail(why);
    } catch (const std::exception &e) {
        return fail(MessageOf(e));
    }
    try {
        UpdateBwbVerFile(copy);
    } catch (const std::exception &) {
        return fail(QString()); // the upgrade has shown its error
    }
    try {
        TScopedDatabase cxn(copy, true);
        const QSqlDatabase db = cxn.db();
        // A damaged page may lie in a table this import never reads; quick_check also finds
        // what a scan would only end on without a word.
        QStringList findings;
        // SQLite answers with the single row "ok" when it finds nothing, otherwise with one row
        // per finding. That is why the whole list is compared below and at most five findings are
        // shown.
        QSqlQuery check = DbExec(db, QStringLiteral("PRAGMA quick_check"));
        while (DbNext(check))
            findings << check.value(0).toString();
        ImportCommon::CheckReadDone(check);
        if (findings != QStringList{QStringLiteral("ok")})
            return fail(LoadStrFmt(Msg::BewerbsdateiBeschaedigt, {findings.mid(0, 5).join(QStringLiteral("\r\n"))}));
        // The id order also fixes the record numbers that CopyBewerbsdateiTeilnehmer later
        // reports.
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT * FROM tblTeilnehmer ORDER BY id"));
        const QSqlRecord rec = q.record();
        // Names are collected in the same order as the values of each row, so an index into
        // columns is also an index into a row.
        for (int i = 0; i < rec.count(); ++i)
            quelle.columns << rec.fieldName(i);
        while (DbNext(q)) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            quelle.rows << row;
        }
        ImportCommon::CheckReadDone(q);
        QSqlQuery t = DbExec(db, QStringLiteral("SELECT id, mname FROM tblMannschaft"));
        while (DbNext(t))
            quelle.mannschaften.insert(t.value(0).toLongLong(), t.value(1).toString());
        ImportCommon::CheckReadDone(t);
    } catch (const std::exception &e) {
        quelle = {};
        return fail(MessageOf(e));
    }
    return true;
}

// Translates in two steps, from the source id to the name and from the name to the target id,
// because the ids of two files are unrelated. If the source's team 7 is called "Nord" and the open
// file has "Nord" as 3, the result is 3. ORDER BY id settles the choice when several teams share
// the name.
QVariant MapMannschaft(const QSqlDatabase &db, const TBewerbsdateiTeilnehmer &quelle, const QVariant &id)
{
    const QVariant none(QMetaType(QMetaType::Int));
    const qint64 key = id.isNull() ? 0 : id.toLongLong();
    if (key == 0 || !quelle.mannschaften.contains(key))
        return none;
    const QVariant target = DbScalar(db, QStringLiteral("SELECT id FROM tblMannschaft WHERE mname=? ORDER BY id"),
                                     {quelle.mannschaften.value(key)});
    return target.isNull() ? none : target;
}

// Builds one INSERT from the columns both files share plus the computed ones, then runs it once
// per source row. The names and the bound values are put together in separate places and must keep
// the same order: shared columns, klasse, mannschaft, discipline switches.
bool CopyBewerbsdateiTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, const TBewerbsdateiTeilnehmer &quelle,
                                int currentYear, TImportProgress *progress, QList<TSatzFehler> *fehler)
{
    if (progress) {
        progress->SetCaption(Format(LoadStr(Msg::ImportLaeuftSchritt), {LoadStr(Msg::TorvanaTeilnehmer)}));
        progress->SetRange(quelle.rows.size());
        progress->SetPosition(0);
    }
    // The id is copied like any other shared column, so the old participants and their times must
    // be gone before rows with the same ids come in.
    DeleteTeilnehmerUndZeiten(db);

    // Columns set from the open competition whatever the source holds.
    QStringList computed = {QStringLiteral("klasse"), QStringLiteral("mannschaft")};
    for (const QString &c : AktivColumns)
        computed << c;
    struct TCopy {
        QString column;
        int source;
        bool trimmed;
    };
    QList<TCopy> copies;
    // Goes by the columns of the open file: one that only the source has is dropped, and one that
    // only the open file has is left out of the INSERT and gets its default.
    for (const ImportCommon::TColumnInfo &c : ImportCommon::TableColumns(db, QStringLiteral("tblTeilnehmer"))) {
        if (IndexOfNoCase(computed, c.name) >= 0)
            continue;
        const int source = IndexOfNoCase(quelle.columns, c.name);
        if (source >= 0)
            copies.append(
                {c.name, source,
                 IndexOfNoCase({QStringLiteral("nachname"), QStringLiteral("vorname"), QStringLiteral("verein")},
                               c.name)
                     >= 0});
    }
    QStringList names, marks;
    for (const TCopy &c : copies)
        names << c.column;
    names << computed;
    // One placeholder per name; with id and nachname shared, the statement starts
    // (id,nachname,klasse,mannschaft and so on, with as many question marks.
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (") + names.join(u',') + QStringLiteral(") VALUES (")
        + marks.join(u',') + QStringLiteral(")");
    const int sex = IndexOfNoCase(quelle.columns, QStringLiteral("sex"));
    const int jahrgang = IndexOfNoCase(quelle.columns, QStringLiteral("jahrgang"));
    const int mannschaft = IndexOfNoCase(quelle.columns, QStringLiteral("mannschaft"));
    const QVariant nullInt(QMetaType(QMetaType::Int));

    qint64 n = 0;
    // Declared outside the loop so that the statement, once prepared, serves all later rows.
    std::optional<TDbStatement> insert;
    TKlassenSuche klassen(db, bewerb, currentYear);
    for (const QVariantList &row : quelle.rows) {
        // Counted before anything can fail, so a skipped row has its own number, starting at 1.
        ++n;
        try {
            QVariantList binds;
            for (const TCopy &c : copies) {
                // Only text is trimmed; a NULL or a number passes through with its type unchanged.
                const QVariant &v = row.at(c.source);
                // Names and club without the blanks around them, as every import stores them.
                binds << (c.trimmed && v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v);
            }
            // The source's own class is not used. It is looked up anew from sex and birth year,
            // and a column the source lacks counts as an empty value.
            if (bewerb.klassenwertung) {
                const QString kat = sex >= 0 ? row.at(sex).toString() : QString();
                const int jg = KlassenJahrgang(jahrgang >= 0 ? row.at(jahrgang) : QVariant());
                binds << klassen.Find(kat, jg);
            } else {
                binds << nullInt;
            }
            binds << (bewerb.mannschaftswertung && mannschaft >= 0 ? MapMannschaft(db, quelle, row.at(mannschaft))
                                                                   : nullInt);
            // Must yield as many values as AktivColumns has names, in the same order, or the
            // placeholders no longer fit.
            for (const TDisziplin &d : bewerb.disziplin)
                binds << (d.aktiv ? 1 : 0);
            // A transaction for this record alone, within the caller's. If Run throws, it is left
            // without a commit, and the rows stored before stay.
            TDbTransaction one(db);
            // Prepared with the first record, so that a statement the file cannot take fails
            // record by record as any other error does.
            if (!insert)
                insert.emplace(db, sql);
            insert->Run(binds);
            one.Commit();
        } catch (const std::exception &e) {
            if (ImportCommon::EndsRun(db, e))
                throw; // a full disk is no bad row: nothing of the import may stay
            const TSatzFehler f{int(n), MessageOf(e)};
            LogSatzFehler(kTorvanaTag, f);
            if (fehler)
                fehler->append(f);
        }
        if (progress) {
            progress->SetPosition(n);
            // Asked after each record, the last one included; the false makes the caller leave
            // without committing.
            if (progress->Poll())
                return false;
        }
    }
    return true;
}

void ImportBewerbsdatei(const QString &path, TImportProgress *progress, int currentYear)
{
    // Without an open competition there is nothing to import into, so the command ends without a
    // message.
    if (!Bewerb || !DM1)
        return;
    // Stands in when the caller passes no progress, so the code below can use the pointer without
    // testing it.
    TNoProgress none;
    if (!progress)
        progress = &none;
    QList<TSatzFehler> fehler;
    int count = 0;
    try {
        const QSqlDatabase db = DM1->cxnBewerb();
        // Comes before the question, as the open file would otherwise serve as the source of its
        // own replacement.
        if (IsSameFile(path, DM1->BewerbFile())) {
            ImportCommon::ShowMessage(Format(LoadStr(Msg::KeineImportierbareBewerbsdatei),
                                             {QFileInfo(path).fileName(), LoadStr(Msg::GeoeffneteBewerbsdatei)}),
                                      UserDialogs::Icon::Error);
            return;
        }
        if (!ConfirmTeilnehmerErsetzen(db, true))
            return;
        // Lives until the end of the try block, so it is gone before the closing boxes appear.
        WaitCursor wait;
        progress->SetCaption(Format(LoadStr(Msg::ImportLaeuftSchritt), {LoadStr(Msg::TorvanaTeilnehmer)}));
        progress->SetPosition(0);
        TBewerbsdateiTeilnehmer quelle;
        QString error;
        // Runs before the transaction is opened, so an unreadable file leaves the open competition
        // as it was.
        if (!ReadBewerbsdatei(path, quelle, &error)) {
            // An empty reason means the upgrade has already told the user; a second box would only
            // repeat it.
            if (!error.isEmpty()) {
                LogLine(QStringLiteral("DB-Error (ImportTorvana): %s, [#%d]"), {error, 0});
                ImportCommon::ShowMessage(
                    Format(LoadStr(Msg::KeineImportierbareBewerbsdatei), {QFileInfo(path).fileName(), error}),
                    UserDialogs::Icon::Error);
            }
            return;
        }
        TDbTransaction tx(db);
        if (!CopyBewerbsdateiTeilnehmer(db, *Bewerb, quelle, currentYear, progress, &fehler))
            return; // cancelled: the transaction rolls back, the deletion included
        tx.Commit();
        // Each skipped row has exactly one entry in fehler: 120 rows with 3 entries give 117.
        count = int(quelle.rows.size() - fehler.size());
    } catch (const std::exception &e) {
        ImportCommon::ReportError(kTorvanaTag, MessageOf(e));
        return;
    }
    // Reached only after the commit, since a refusal, a cancel and an exception all return
    // earlier.
    ShowSatzFehler(kTorvanaTag, fehler);
    ImportCommon::ShowMessage(Format(LoadStr(Msg::TeilnehmerImportiert), {count}), UserDialogs::Icon::Information);
}

void ImportBewerbsdatei(const QString &path, TImportProgress *progress)
{
    ImportBewerbsdatei(path, progress, QDate::currentDate().year());
}

// The adapter is a local object, which suffices because the import is finished when the call
// returns.
void ImportBewerbsdatei(const QString &path, TProgressForm *dialog)
{
    TProgressFormAdapter adapter(dialog);
    ImportBewerbsdatei(path, &adapter);
}
