#pragma once
// The statements of the schema: base tables of version 1, seed rows and one function per step.
// Internal to DbVer; the runner there supplies the transaction and the version row.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace DbVerSteps {

// What a step changed in the data besides the schema, for the user and the log; told only once
// the step is committed.
struct TStepNotes {
    QString message; // shown; empty: nothing to say
    QStringList log; // one log line each
};

void CreateBwbBase(const QSqlDatabase &db);
void SeedBwbBase(const QSqlDatabase &db, int typ);
TStepNotes BwbStep(const QSqlDatabase &db, int target);

void CreateStmBase(const QSqlDatabase &db);
void SeedStmBase(const QSqlDatabase &db);
TStepNotes StmStep(const QSqlDatabase &db, int target);

} // namespace DbVerSteps
