/*
 * Reads and changes the start numbers of one discipline straight in tblTeilnehmer; d picks the
 * column names that are spliced into the SQL, while values are bound as parameters. The two list
 * queries let a database error travel to the caller, whereas the writes run through RunDbChange. A
 * typed place is first checked and, where needed, confirmed by the user, and only then does the
 * transaction start, which looks up the holders once more. Inserting and removing a place shift
 * the numbers behind it in a single UPDATE.
 */
#include "registration/StartnrManuell.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QSqlQuery>

#include <algorithm>

int PlatzZeilen(int aktuell, int aktive, int hoechste)
{
    // Integer arithmetic: b = 10 gives max(12, 11) = 12 rows, b = 30 gives max(32, 33) = 33, so
    // the tenth wins from 30 on. With b = 0 nothing is added and the result is `aktuell`.
    const int b = std::max(aktive, hoechste);
    return std::max({aktuell, b > 0 ? b + 2 : b, b * 11 / 10});
}

std::vector<TOffenerTeilnehmer> LeseOffeneTeilnehmer(const QSqlDatabase &db, int d, bool supercombi)
{
    // The super combined takes its points from pktesc instead of the discipline's own column.
    // COALESCE turns missing points into the KeinePunkteText value, which the IstKeinePunkte test
    // on each row relies on.
    const QString punkte = supercombi ? QStringLiteral("pktesc") : PunkteColumns[size_t(d)];
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT id, nachname, vorname, COALESCE(") + punkte + QStringLiteral(", ")
                             + KeinePunkteText() + QStringLiteral(") FROM tblTeilnehmer WHERE ")
                             + AktivColumns[size_t(d)] + QStringLiteral(" <> 0 AND ") + StartnrColumns[size_t(d)]
                             + QStringLiteral(" IS NULL ORDER BY nachname, vorname, id"));
    std::vector<TOffenerTeilnehmer> out;
    while (DbNext(q)) {
        TOffenerTeilnehmer t;
        t.id = VarToIntNull(q.value(0));
        t.name = VarToStrNull(q.value(1)) + QStringLiteral(", ") + VarToStrNull(q.value(2));
        t.ohnePunkte = IstKeinePunkte(VarToFloatNull(q.value(3)));
        out.push_back(std::move(t));
    }
    return out;
}

namespace {

// The active participants of discipline d holding number `platz` in the file.
std::vector<int> InhaberVon(const QSqlDatabase &db, int d, int platz)
{
    // The result is a list because the query doesn't assume a single holder; PlatzBearbeiten
    // clears each one it finds.
    QSqlQuery q =
        DbExec(db,
               QStringLiteral("SELECT id FROM tblTeilnehmer WHERE ") + AktivColumns[size_t(d)]
                   + QStringLiteral(" <> 0 AND ") + StartnrColumns[size_t(d)] + QStringLiteral("=? ORDER BY id"),
               {platz});
    std::vector<int> out;
    while (DbNext(q))
        out.push_back(VarToIntNull(q.value(0)));
    return out;
}

int Meldung(const QString &text, UserDialogs::Icon icon, int buttons, int defaultButton,
            const UserDialogs::KeyNotTaken &nichtGenommen)
{
    UserDialogs::MessageRequest req;
    req.text = text;
    req.icon = icon;
    req.buttons = buttons;
    req.defaultButton = defaultButton;
    req.keyNotTaken = nichtGenommen;
    return UserDialogs::message(req);
}

void Hinweis(const QString &text, const UserDialogs::KeyNotTaken &nichtGenommen)
{
    Meldung(text, UserDialogs::Icon::Information, UserDialogs::Ok, UserDialogs::NoButton, nichtGenommen);
}

} // namespace

QStringList VerloreneIds(const QString &tasten)
{
    // Characters other than digits drop out of a piece, and a piece left empty yields no id. A
    // last piece without its Enter still counts: "30\r4" gives 30 and 4.
    QStringList ids;
    for (const QString &teil : tasten.split(QLatin1Char('\r'))) {
        QString id;
        for (QChar c : teil)
            if (c.isDigit())
                id += c;
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

TPlatzEdit PlatzBearbeiten(const QSqlDatabase &db, int d, int platz, const QString &text,
                           const UserDialogs::KeyNotTaken &nichtGenommen)
{
    // A typo must not free an occupied place: only an empty field does.
    const QString t = text.trimmed();
    int neu = 0;
    if (!t.isEmpty()) {
        bool ok = true;
        // The explicit range check refuses signs and inner blanks, so "+5" and "1 2" fail here.
        // toInt then catches overflow, and a typed 0 is refused too because neu == 0 below means
        // "free the place".
        for (QChar c : t)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ok)
            neu = t.toInt(&ok);
        if (!ok || neu <= 0) {
            Hinweis(LoadStrFmt(Msg::KeineIdentnummer, {t}), nichtGenommen);
            return TPlatzEdit::Abgelehnt;
        }
    }
    const std::vector<int> inhaber = InhaberVon(db, d, platz);
    // Nothing to do when an empty text meets an empty place or the id is already the sole holder.
    // If 4 and 9 both hold the place, typing 4 still goes on, so that 9 loses it.
    if (neu == 0 ? inhaber.empty() : inhaber == std::vector<int>{neu})
        return TPlatzEdit::Unveraendert;
    const QString nr = StartnrColumns[size_t(d)];
    if (neu != 0) {
        QSqlQuery q = DbExec(db,
                             QStringLiteral("SELECT ") + AktivColumns[size_t(d)] + QStringLiteral(", ") + nr
                                 + QStringLiteral(" FROM tblTeilnehmer WHERE id=?"),
                             {neu});
        if (!DbNext(q)) {
            Hinweis(LoadStr(Msg::IdentnummerUnbekannt), nichtGenommen);
            return TPlatzEdit::Abgelehnt;
        }
        const bool nimmtTeil = VarToBoolNull(q.value(0));
        const int bisher = VarToIntNull(q.value(1));
        // Done with it before asking: a statement left open would hold the file from another PC's
        // commit for as long as the question stands.
        q.finish();
        if (!nimmtTeil) {
            Hinweis(LoadStr(Msg::NimmtNichtTeil), nichtGenommen);
            return TPlatzEdit::Abgelehnt;
        }
        // Enter keeps the number the participant holds.
        if (bisher > 0 && bisher != platz
            && Meldung(LoadStrFmt(Msg::HatBereitsStartnummer, {bisher}), UserDialogs::Icon::Question,
                       UserDialogs::Yes | UserDialogs::No, UserDialogs::No, nichtGenommen)
                != UserDialogs::Yes)
            return TPlatzEdit::Abgelehnt;
    }
    // The holder is decided again inside the transaction: the place never loses its holder
    // without the new one, and never keeps him beside the new one.
    QString tag;
    // `tag` follows the step in progress, so the handler reports the one that failed; Propagate is
    // what lets the exception reach it.
    try {
        RunDbChange(
            db, QString(),
            [&] {
                tag = QStringLiteral("Startnr.RemoveParticipant");
                bool besetzt = false;
                // InhaberVon has read all ids before the first UPDATE runs. With neu == 0 each
                // holder is cleared; otherwise `neu` is skipped because the statement below writes
                // its number anyway.
                for (int id : InhaberVon(db, d, platz))
                    if (id != neu) {
                        DbExec(db,
                               QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=NULL WHERE id=?"),
                               {id});
                        besetzt = true;
                    }
                if (neu != 0) {
                    tag = besetzt ? QStringLiteral("Startnr.ChangeParticipant")
                                  : QStringLiteral("Startnr.InsertParticipant");
                    // Overwriting the column also gives up the number the participant held before,
                    // so the old place needs no statement of its own.
                    DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=? WHERE id=?"),
                           {platz, neu});
                }
            },
            DbErrorStyle::Propagate);
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        ReportDbError(tag, MessageOf(e));
        return TPlatzEdit::Fehler;
    }
    return TPlatzEdit::Geschrieben;
}

bool PlatzEinfuegen(const QSqlDatabase &db, int d, int k)
{
    const QString nr = StartnrColumns[size_t(d)];
    // Place k itself moves too: with k = 6 the numbers 5, 6, 7 become 5, 7, 8. Rows without a
    // number don't match the comparison and stay NULL.
    return RunDbChange(db, QStringLiteral("Startnr.InsertNotch"), [&] {
        DbExec(db,
               QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=") + nr + QStringLiteral("+1 WHERE ")
                   + AktivColumns[size_t(d)] + QStringLiteral(" <> 0 AND ") + nr + QStringLiteral(">=?"),
               {k});
    });
}

bool PlatzEntfernen(const QSqlDatabase &db, int d, int k, int id)
{
    const QString nr = StartnrColumns[size_t(d)];
    // With k = 6 the numbers 6, 7, 8 become NULL, 6, 7. For a place nobody holds the frame passes
    // id 0, and the shift alone closes the gap.
    return RunDbChange(db, QStringLiteral("Startnr.RemoveNotch"), [&] {
        DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=NULL WHERE id=?"), {id});
        DbExec(db,
               QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=") + nr + QStringLiteral("-1 WHERE ")
                   + AktivColumns[size_t(d)] + QStringLiteral(" <> 0 AND ") + nr + QStringLiteral(">=?"),
               {k});
    });
}
