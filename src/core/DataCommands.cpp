/*
 * Works in two layers: the inner functions run SQL on the connection they are given and begin no
 * transaction, the outer ones ask first and then call an inner one through RunDbChange. Discipline
 * and connection are fetched after the last Yes, so a No touches no data. Column names are joined
 * into the SQL because an identifier cannot be bound.
 */
#include "core/DataCommands.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"

#include <algorithm>

namespace DataCommands {

namespace {

// Tests only that both global objects exist; cxnBewerb() opens the connection when it is needed.
bool Open() { return Bewerb && DM1; }

} // namespace

void DeleteRunTimes(const QSqlDatabase &db, int disziplin, int durchgang)
{
    // With 2, rows of runs 2, 3 and 0 go and run 1 stays; 1 or less drops the run condition
    // altogether.
    if (durchgang <= 1)
        DbExec(db, QStringLiteral("DELETE FROM tblZeit WHERE disziplin = ?"), {disziplin});
    else
        DbExec(db, QStringLiteral("DELETE FROM tblZeit WHERE disziplin = ? AND (durchgang >= ? OR durchgang <= 0)"),
               {disziplin, durchgang});
}

void DeactivateWithoutStartnr(const QSqlDatabase &db, int disziplin)
{
    const size_t d = DisziplinSlot(disziplin);
    // Only NULL counts as missing: a start number of 0 stays active.
    DbExec(db,
           QStringLiteral("UPDATE tblTeilnehmer SET ") + AktivColumns[d] + QStringLiteral(" = 0 WHERE ")
               + StartnrColumns[d] + QStringLiteral(" IS NULL"));
}

void ActivateAll(const QSqlDatabase &db, int disziplin)
{
    DbExec(db,
           QStringLiteral("UPDATE tblTeilnehmer SET ") + AktivColumns[DisziplinSlot(disziplin)]
               + QStringLiteral(" = 1"));
}

void DeleteAllParticipants(const QSqlDatabase &db)
{
    // Times go first, for all disciplines, so none outlives its participant.
    DbExec(db, QStringLiteral("DELETE FROM tblZeit"));
    DbExec(db, QStringLiteral("DELETE FROM tblTeilnehmer"));
}

bool ZeitenLoeschen(int durchgang)
{
    if (!Open())
        return false;
    // Splits as DeleteRunTimes does; anything above 2 gets the text of run 3.
    const Msg item = durchgang <= 1 ? Msg::AlleDurchgaenge : durchgang == 2 ? Msg::Durchgang2 : Msg::Durchgang3;
    if (!UserDialogs::askYesNo(FormatArgs(LoadStr(Msg::ZeitenWirklichLoeschen), LoadStr(item)), true))
        return false;
    const int d = CurrentDiscipline;
    const QSqlDatabase db = DM1->cxnBewerb();
    return RunDbChange(db, QStringLiteral("Main.ZeitenLoeschen"), [&] { DeleteRunTimes(db, d, durchgang); });
}

bool AlleTeilnehmerOhneStartnummerDeaktivieren()
{
    if (!Open() || !UserDialogs::askYesNo(LoadStr(Msg::OhneStartnummerDeaktivieren), true))
        return false;
    const int d = CurrentDiscipline;
    const QSqlDatabase db = DM1->cxnBewerb();
    return RunDbChange(db, QStringLiteral("Main.OhneStartnrDeaktivieren"), [&] { DeactivateWithoutStartnr(db, d); });
}

bool AlleTeilnehmerAktivieren()
{
    if (!Open() || !UserDialogs::askYesNo(LoadStr(Msg::AlleTeilnehmerAktivieren), true))
        return false;
    const int d = CurrentDiscipline;
    const QSqlDatabase db = DM1->cxnBewerb();
    return RunDbChange(db, QStringLiteral("Main.AlleAktivieren"), [&] { ActivateAll(db, d); });
}

bool AlleTeilnehmerLoeschen()
{
    // The second question comes only after a Yes to the first.
    if (!Open() || !UserDialogs::askYesNo(LoadStr(Msg::AlleTeilnehmerLoeschen), true)
        || !UserDialogs::askYesNo(LoadStr(Msg::AlleTeilnehmerLoeschenSicher), true))
        return false;
    const QSqlDatabase db = DM1->cxnBewerb();
    if (!RunDbChange(db, QStringLiteral("Main.AlleTeilnehmerLoeschen"), [&] { DeleteAllParticipants(db); }))
        return false;
    // Reached only once the change is committed.
    UserDialogs::showInfo(LoadStr(Msg::AlleTeilnehmerGeloescht));
    return true;
}

} // namespace DataCommands
