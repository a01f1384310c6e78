#pragma once
// The bulk changes of the open competition's data that the main window's menus run: delete the
// run times of a discipline, deactivate participants without start number, activate all, delete
// all participants. Each asks its questions and runs as one change: a failure rolls back and is
// shown as a database error, and nothing stays half done.
#include <QSqlDatabase>

namespace DataCommands {

// The changes alone, in the caller's transaction; they throw the database's error.
// durchgang 1: every run; 2 or 3: that run, the later ones and rows without a valid run number.
void DeleteRunTimes(const QSqlDatabase &db, int disziplin, int durchgang);
void DeactivateWithoutStartnr(const QSqlDatabase &db, int disziplin);
void ActivateAll(const QSqlDatabase &db, int disziplin);
void DeleteAllParticipants(const QSqlDatabase &db);

// The commands of the current discipline of Bewerb on DM1's competition connection: question(s),
// then the change. false when the user said No, nothing is open or the change failed (shown).
bool ZeitenLoeschen(int durchgang);
bool AlleTeilnehmerOhneStartnummerDeaktivieren();
bool AlleTeilnehmerAktivieren();
bool AlleTeilnehmerLoeschen();

} // namespace DataCommands
