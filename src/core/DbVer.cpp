/*
 * Raises database files to the current schema version and builds new ones by the same steps.
 * RunUpgrade opens the file, reads tblVersion and calls RunStep once for each version still
 * missing; the step function, the target version and a routine name are what tell competition
 * files from the master database. New files start in CreateBaseFile at version 1 under a temporary
 * name, pass through RunUpgrade and Compact, and are then renamed by BuildBeside. Notes returned
 * by the steps are collected and told only after their commits.
 */
#include "core/DbVer.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbVerSteps.h"
#include "core/DbVerTable.h"
#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <optional>
#include <vector>

namespace {

using StepFn = DbVerSteps::TStepNotes (*)(const QSqlDatabase &, int);

// Empty unless a test sets it; RunStep consults it for both kinds of file.
DbVerTesting::StepHook g_stepHook;

const QString kBwbRoutine = QStringLiteral("UpdateBwbVer");
const QString kStmRoutine = QStringLiteral("UpdateStmVer");

// The result of exec is ignored, since this also runs in RunStep's handler, where the error under
// way has to reach the caller.
void SetForeignKeys(const QSqlDatabase &db, bool on) noexcept
{
    QSqlQuery q(db);
    q.exec(on ? QStringLiteral("PRAGMA foreign_keys=ON") : QStringLiteral("PRAGMA foreign_keys=OFF"));
}

// One step with its version row in one transaction. Foreign keys cannot be switched inside a
// transaction, so they go off before it and come back after it, whatever happened.
DbVerSteps::TStepNotes RunStep(const QString &routine, const QSqlDatabase &db, int target, StepFn statements,
                               bool checkForeignKeys = true)
{
    if (DbInTransaction(db))
        throw EDatabaseError(QStringLiteral("Schemaschritt %1 innerhalb einer Transaktion").arg(target));
    // The former setting is remembered, so a connection that came with foreign keys off keeps them
    // off.
    const bool foreignKeys = DbScalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt() != 0;
    if (foreignKeys)
        SetForeignKeys(db, false);
    DbVerSteps::TStepNotes notes;
    try {
        TDbTransaction tx(db);
        notes = statements(db, target);
        DbExec(db, QStringLiteral("UPDATE tblVersion SET version=?"), {target});
        if (g_stepHook)
            g_stepHook(routine, db, target);
        // With enforcement off, the statements may leave rows without a parent; this is the last
        // chance to find them while the step can still be undone.
        if (checkForeignKeys)
            DbVerTable::CheckForeignKeys(db);
        tx.Commit();
    } catch (...) {
        if (foreignKeys)
            SetForeignKeys(db, true);
        throw;
    }
    if (foreignKeys)
        SetForeignKeys(db, true);
    return notes;
}

// What the steps changed in the data, once they are committed.
void TellNotes(const QString &routine, const QString &path, const std::vector<DbVerSteps::TStepNotes> &notes)
{
    for (const DbVerSteps::TStepNotes &n : notes) {
        for (const QString &line : n.log)
            LogLine(QStringLiteral("%s: %s: %s"), {routine, path, line});
        if (!n.message.isEmpty())
            UserDialogs::showInfo(LoadStrFmt(Msg::DateiHinweis, {QDir::toNativeSeparators(path), n.message}));
    }
}

QString UnknownSchemaText(int version)
{
    const QString fmt = LoadStr(Msg::UnbekanntesSchema);
    QString text;
    // When the loaded text cannot take the number, the built-in wording is used and its %d filled
    // by hand.
    if (!TryFormat(fmt, {version}, text))
        text = BuiltInStr(Msg::UnbekanntesSchema).replace(QStringLiteral("%d"), QString::number(version));
    return text;
}

// Reads the version and runs the missing steps on a connection of its own. Opening errors pass
// unchanged; everything after the open is reported as an upgrade error.
void RunUpgrade(const QString &routine, const QString &path, int current, StepFn step, bool checkForeignKeys = true)
{
    // Held in an optional so that the handler can close the file before it shows dialogs.
    std::optional<TScopedDatabase> cxn;
    cxn.emplace(path, false);
    std::vector<DbVerSteps::TStepNotes> notes;
    try {
        const QSqlDatabase db = cxn->db();
        // A NULL version reads as 0 and is refused by the range test, as is a file from a newer
        // program, say 18 where 17 is current.
        int version = DbScalar(db, QStringLiteral("SELECT version FROM tblVersion")).toInt();
        if (version < 1 || version > current)
            throw EDatabaseError(UnknownSchemaText(version));
        {
            // The cursor appears only if there is work to do, and the block ends it before
            // TellNotes may open a dialog.
            std::optional<WaitCursor> wait;
            if (version < current)
                wait.emplace();
            while (version < current) {
                // The target is the version to be reached: a file at 15 runs steps 16 and 17, each
                // with a commit of its own.
                ++version;
                notes.push_back(RunStep(routine, db, version, step, checkForeignKeys));
            }
        }
        TellNotes(routine, path, notes);
    } catch (const std::exception &e) {
        const QString message = MessageOf(e);
        cxn.reset();
        TellNotes(routine, path, notes); // the steps before the failing one are committed
        ReportDbError(routine, message, DbErrorStyle::Upgrade);
        throw EDatabaseError(routine + QStringLiteral(": ") + message);
    }
}

// Runs `make` on a fresh file beside the target and moves it into place only when it succeeded.
void BuildBeside(const QString &path, bool replace, const std::function<void(const QString &)> &make)
{
    const QString temp = path + QStringLiteral(".neu");
    // A leftover of an interrupted run would make the creation of the base file fail.
    QFile::remove(temp);
    try {
        make(temp);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // QFile::rename does not overwrite, so the old file has to go first, and only once the new one
    // is complete. Without replace an existing target makes the rename fail, and the temporary
    // file is removed.
    if (replace && QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(temp);
        throw EDatabaseError(LoadStrFmt(Msg::DateiNichtErsetzt, {path}));
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw EDatabaseError(LoadStrFmt(Msg::DateiNichtAngelegt, {path}));
    }
}

// The rebuilds of the upgrade leave free pages; a template is copied for every new competition.
void Compact(const QString &path)
{
    TScopedDatabase cxn(path, false);
    // SQLite refuses VACUUM inside a transaction, hence a plain connection without one.
    DbExec(cxn.db(), QStringLiteral("VACUUM"));
}

// A new file holding the base tables and seed rows of version 1, or no file at all.
void CreateBaseFile(const QString &path, const std::function<void(const QSqlDatabase &)> &fill)
{
    // Stands outside the try block: its refusal of an existing file must not reach the handler,
    // which would delete that file.
    CreateDatabaseFile(path);
    try {
        TScopedDatabase cxn(path, false);
        TDbTransaction tx(cxn.db());
        fill(cxn.db());
        tx.Commit();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

} // namespace

// --- competition files ----------------------------------------------------------------------

void UpdateBwbVer(const QString &path)
{
    if (DM1) {
        DM1->CloseBewerb();
        DM1->SetBewerbFile(path);
    }
    RunUpgrade(kBwbRoutine, path, BwbVersion, DbVerSteps::BwbStep);
}

void UpdateBwbVerFile(const QString &path) { RunUpgrade(kBwbRoutine, path, BwbVersion, DbVerSteps::BwbStep); }

void UpdateRescuedBwbVer(const QString &path) { RunUpgrade(kBwbRoutine, path, BwbVersion, DbVerSteps::BwbStep, false); }

void UpgradeBwbStep(const QSqlDatabase &db, int target)
{
    // The step runs while the list is built, so a failing one throws before anything is told.
    TellNotes(kBwbRoutine, db.databaseName(), {RunStep(kBwbRoutine, db, target, DbVerSteps::BwbStep)});
}

void CreateBwbBaseFile(const QString &path, int typ)
{
    CreateBaseFile(path, [typ](const QSqlDatabase &db) {
        DbVerSteps::CreateBwbBase(db);
        DbVerSteps::SeedBwbBase(db, typ);
    });
}

void CreateBwbTemplate(const QString &path, int typ)
{
    BuildBeside(path, true, [typ](const QString &temp) {
        CreateBwbBaseFile(temp, typ);
        // RunUpgrade is called directly, which leaves DM1 and its open competition alone. Each of
        // the three stages opens and closes the file itself.
        RunUpgrade(kBwbRoutine, temp, BwbVersion, DbVerSteps::BwbStep);
        Compact(temp);
    });
}

QString TemplateFileName(int typ)
{
    if (IsFISArt(typ))
        return LoadStr(Msg::VorlageFIS);
    if (IsVerbandsart(typ))
        return LoadStr(Msg::VorlageRKB);
    if (IsVereinsart(typ))
        return LoadStr(Msg::VorlageVerein);
    return QString();
}

int TemplateTyp(const QString &templateFileName)
{
    // Types can share a template, so the way back from a name yields 0, 2 or 8, not the type first
    // asked for.
    for (int typ : {0, 2, 8})
        if (templateFileName.compare(TemplateFileName(typ), Qt::CaseInsensitive) == 0)
            return typ;
    return -1;
}

QStringList TemplateFileNames() { return {TemplateFileName(0), TemplateFileName(2), TemplateFileName(8)}; }

// --- master database ------------------------------------------------------------------------

void UpdateStmVer()
{
    if (!DM1)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    const QString path = DM1->StammdatFile();
    // Closed first, so that DM1's own connection cannot hold a lock against the steps.
    DM1->CloseStammdat();
    RunUpgrade(kStmRoutine, path, StmVersion, DbVerSteps::StmStep);
}

void UpdateStmVer(const QString &path) { RunUpgrade(kStmRoutine, path, StmVersion, DbVerSteps::StmStep); }

void UpgradeStmStep(const QSqlDatabase &db, int target)
{
    TellNotes(kStmRoutine, db.databaseName(), {RunStep(kStmRoutine, db, target, DbVerSteps::StmStep)});
}

void CreateStmBaseFile(const QString &path)
{
    CreateBaseFile(path, [](const QSqlDatabase &db) {
        DbVerSteps::CreateStmBase(db);
        DbVerSteps::SeedStmBase(db);
    });
}

bool CreateStammdatIfMissing(const QString &path)
{
    if (QFileInfo::exists(path))
        return false;
    // Should the file appear after the check above, the rename fails and throws; the file found
    // there is not replaced.
    BuildBeside(path, false, [](const QString &temp) {
        CreateStmBaseFile(temp);
        RunUpgrade(kStmRoutine, temp, StmVersion, DbVerSteps::StmStep);
        Compact(temp);
    });
    return true;
}

namespace DbVerTesting {
void SetStepHook(StepHook hook) { g_stepHook = std::move(hook); }
} // namespace DbVerTesting
