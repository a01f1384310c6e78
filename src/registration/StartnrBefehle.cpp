/*
 * Carries out the menu commands for start numbers on the current discipline. Three of them go
 * through StartnrBefehl, which checks, asks and then changes the database through RunDbChange; its
 * result decides whether the draw or the manual frame opens afterwards. Manual numbering changes
 * nothing here and goes straight to its frame once there are active participants.
 */
#include "registration/TeilnehmerDaten.h"
#include "registration/StartnrBefehle.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/ui/Main.h"
#include "platform/UserDialogs.h"
#include "registration/StartnrAutoFrame.h"
#include "registration/StartnrListe.h"
#include "registration/StartnrManuellFrame.h"

#include <QSqlQuery>

bool LaufergebnisseVorhanden(const QSqlDatabase &db, int d)
{
    return VarToIntNull(DbScalar(
               db, QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE disziplin=? AND ergcode IS NOT NULL"), {d}))
        > 0;
}

bool HatLaufergebnis(const QSqlDatabase &db, int d, int id)
{
    return VarToIntNull(DbScalar(db,
                                 QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=? AND disziplin=? "
                                                "AND ergcode IS NOT NULL"),
                                 {id, d}))
        > 0;
}

int NummernNachEingabe(const QSqlDatabase &db, int d)
{
    std::vector<int> ids;
    {
        // Column names cannot be bound as parameters, so they are joined into the text from tables
        // indexed by d. There is no range check, so d must be a valid discipline.
        QSqlQuery q = DbExec(db,
                             QStringLiteral("SELECT id FROM tblTeilnehmer WHERE ") + AktivColumns[size_t(d)]
                                 + QStringLiteral(" <> 0 ORDER BY id"));
        // The ids are collected and the query is closed before the first UPDATE, so no result set
        // is open on the table while it changes.
        while (DbNext(q))
            ids.push_back(VarToIntNull(q.value(0)));
    }
    TDbStatement update(
        db, QStringLiteral("UPDATE tblTeilnehmer SET ") + StartnrColumns[size_t(d)] + QStringLiteral("=? WHERE id=?"));
    int nr = 0;
    // Active participants with the ids 4, 7 and 9 get the numbers 1, 2 and 3; gaps in the ids
    // leave no gaps in the numbers.
    for (int id : ids)
        update.Run({++nr, id});
    return nr;
}

void StartnummernLoeschen(const QSqlDatabase &db, int d)
{
    DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + StartnrColumns[size_t(d)] + QStringLiteral("=NULL"));
}

bool StartnrBefehl(const QSqlDatabase &db, int d, TStartnrBefehl befehl)
{
    // The order matters: stored results end the command before anything is asked, and the question
    // appears only if there are numbers to lose.
    if (LaufergebnisseVorhanden(db, d)) {
        UserDialogs::showInfo(LaufergebnisseText());
        return false;
    }
    if (AktiveTeilnehmer(db, d) <= 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        return false;
    }
    if (HoechsteStartnr(db, d) > 0) {
        const QString frage = LoadStr(befehl == TStartnrBefehl::Loeschen ? Msg::StartnummernWirklichLoeschen
                                                                         : Msg::StartnummernNeuVergeben);
        if (UserDialogs::message(frage, UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No,
                                 UserDialogs::No)
            != UserDialogs::Yes)
            return false;
    }
    if (befehl == TStartnrBefehl::NachEingabereihenfolge) {
        int n = 0;
        DbChangeOptions options;
        options.boxName = QStringLiteral("Generate");
        // The lambda fills n by reference, so the count is reported only after the change
        // succeeded.
        if (!RunDbChange(
                db, QStringLiteral("StartnrSequential.Generate"), [&] { n = NummernNachEingabe(db, d); }, options))
            return false;
        UserDialogs::showInfo(LoadStrFmt(Msg::VergabeErfolgreich, {n}));
        return true;
    }
    // Automatisch and Loeschen share this step and differ only in the question above and in the
    // frame their callers open. It also runs when no numbers exist, and its success lets the frame
    // open.
    DbChangeOptions options;
    options.boxName = QStringLiteral("DeleteExisting");
    return RunDbChange(
        db, QStringLiteral("StartnrAuto.DeleteExisting"), [&] { StartnummernLoeschen(db, d); }, options);
}

void StartnrManuelleVergabe(TMainForm &form)
{
    if (AktiveTeilnehmer(DM1->cxnBewerb(), CurrentDiscipline) <= 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        return;
    }
    HostStartnrManuellFrame(form);
}

void StartnrNachEingabereihenfolge(TMainForm &)
{
    StartnrBefehl(DM1->cxnBewerb(), CurrentDiscipline, TStartnrBefehl::NachEingabereihenfolge);
}

void StartnrAutomatisch(TMainForm &form)
{
    // The old numbers are gone before the frame opens, so its list starts empty and the draw can
    // begin at 1.
    if (StartnrBefehl(DM1->cxnBewerb(), CurrentDiscipline, TStartnrBefehl::Automatisch))
        HostStartnrAutoFrame(form);
}

void StartnrLoeschen(TMainForm &form)
{
    if (StartnrBefehl(DM1->cxnBewerb(), CurrentDiscipline, TStartnrBefehl::Loeschen))
        HostStartnrManuellFrame(form);
}
