#pragma once
// The statements of the schema: base tables of version 1, seed rows and one function per step.
// Internal to DbVer; the runner there supplies the transaction and the version row.
#include <QSqlDatabase>

namespace DbVerSteps {

void CreateBwbBase(const QSqlDatabase &db);
void SeedBwbBase(const QSqlDatabase &db, int typ);
void BwbStep(const QSqlDatabase &db, int target);

void CreateStmBase(const QSqlDatabase &db);
void SeedStmBase(const QSqlDatabase &db);
void StmStep(const QSqlDatabase &db, int target);

} // namespace DbVerSteps
