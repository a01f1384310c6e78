#pragma once
// Schema versions of the competition files and the master database, and the upgrades that bring
// a file from any earlier version to the current one.
//
// Every file takes the same road: the base tables of version 1, then the upgrade steps one by
// one. New files are no exception (templates and a new master database are made so), hence a
// new file and an old one that was upgraded have the same columns in the same order.
//
// Each step runs in one transaction with the version row: a failed step leaves the file at the
// version before it, unchanged, and the next open tries the step again from a clean state.
// Foreign keys are off while a step runs (a table rebuild drops and renames tables) and checked
// whole before its commit.
//
// Storage (see DM1Unit.h): counters are INTEGER PRIMARY KEY AUTOINCREMENT, so an id given once is
// never given again; yes/no columns are INTEGER NOT NULL DEFAULT 0 holding 0/1; currency is REAL;
// dates are REAL day numbers; text columns use the collation GERMAN. Index names carry their
// table ("tblKategorie_sortpos"), since SQLite's are per database. Column descriptions of old are
// not kept: nothing reads them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

inline constexpr int BwbVersion = 17; // competition file
inline constexpr int StmVersion = 7;  // master database

// The season that the templates' class years refer to (tblBewerb.saison of a template).
inline constexpr int TemplateSaison = 2025;

// --- competition files ------------------------------------------------------------------------

// Brings the file to BwbVersion. An error opening the file reaches the caller unchanged; any
// later error (a step, a version outside 1..BwbVersion) shows "DB-Fehler [UpdateBwbVer]: ..."
// captioned "Torvana" and throws EDatabaseError("UpdateBwbVer: ..."). What a step changed in the
// stored data (duplicate run times removed) is logged and shown once the steps are done. When DM1 exists its
// competition connection is closed and pointed at path first, and stays closed.
void UpdateBwbVer(const QString &path);

// The same on a file of its own choosing (a copy being imported); DM1 is not touched.
void UpdateBwbVerFile(const QString &path);

// UpdateBwbVerFile on the rows rescued from a damaged file: rows whose parents were lost stay,
// so the steps do not check the foreign keys.
void UpdateRescuedBwbVer(const QString &path);

// One step (target 2..BwbVersion) on an open connection outside any transaction: the step's
// statements and the version row, in one transaction; its notes logged and shown after. Throws
// EDatabaseError.
void UpgradeBwbStep(const QSqlDatabase &db, int target);

// A new file at version 1: the base tables, tblVersion 1 and the seed rows of a template for the
// competition type (tblBewerb, six tblDisziplin rows, tblBewerbsTyp). Refuses an existing file.
void CreateBwbBaseFile(const QString &path, int typ);

// A template: CreateBwbBaseFile, then UpdateBwbVer. Written beside the target first and renamed
// into place, so a failure never leaves a half-made template. Replaces an existing file.
void CreateBwbTemplate(const QString &path, int typ);

// The template file name for a competition type ("TFISGEN.db", "TRKBGEN.db", "TELSGEN.db"), or
// empty for a type without one. `TemplateTyp` is the type the template's tblBewerb row carries.
QString TemplateFileName(int typ);
int TemplateTyp(const QString &templateFileName);
QStringList TemplateFileNames();

// --- master database --------------------------------------------------------------------------

// UpdateStmVer on DM1's master database file (its connection is closed afterwards).
void UpdateStmVer();
// The same on a file of its own choosing (tools, tests); DM1 is not touched.
void UpdateStmVer(const QString &path);

void UpgradeStmStep(const QSqlDatabase &db, int target);

// A new master database at version 1 with its base rows (tblListenVersion 0..4).
void CreateStmBaseFile(const QString &path);

// Makes a master database at StmVersion when the file is missing; never touches an existing one.
// Built beside the target and renamed into place. True when it made one. Throws EDatabaseError.
bool CreateStammdatIfMissing(const QString &path);

// --- for tests --------------------------------------------------------------------------------

namespace DbVerTesting {
// Called inside every step's transaction after its statements and the version row, before the
// commit: a hook that throws makes the step fail there. The routine is "UpdateBwbVer" or
// "UpdateStmVer". Pass nullptr to remove.
using StepHook = std::function<void(const QString &routine, const QSqlDatabase &db, int target)>;
void SetStepHook(StepHook hook);
} // namespace DbVerTesting
