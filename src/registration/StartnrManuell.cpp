#include "registration/StartnrManuell.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QSqlQuery>

#include <algorithm>

int PlatzZeilen(int aktuell, int aktive, int hoechste)
{
    const int b = std::max(aktive, hoechste);
    return std::max({aktuell, b > 0 ? b + 2 : b, b * 11 / 10});
}

std::vector<TOffenerTeilnehmer> LeseOffeneTeilnehmer(const QSqlDatabase &db, int d, bool supercombi)
{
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

TPlatzEdit PlatzBearbeiten(const QSqlDatabase &db, int d, int platz, int alt, const QString &text)
{
    // A typo must not free an occupied place: only an empty field does.
    const QString t = text.trimmed();
    int neu = 0;
    if (!t.isEmpty()) {
        bool ok = true;
        for (QChar c : t)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ok)
            neu = t.toInt(&ok);
        if (!ok || neu <= 0) {
            UserDialogs::showInfo(
                QStringLiteral("\"%1\" ist keine Identnummer; nur ein leeres Feld gibt den Platz frei.").arg(t));
            return TPlatzEdit::Abgelehnt;
        }
    }
    if (neu == alt)
        return TPlatzEdit::Unveraendert;
    const QString nr = StartnrColumns[size_t(d)];
    if (neu != 0) {
        QSqlQuery q = DbExec(db,
                             QStringLiteral("SELECT ") + AktivColumns[size_t(d)] + QStringLiteral(", ") + nr
                                 + QStringLiteral(" FROM tblTeilnehmer WHERE id=?"),
                             {neu});
        if (!DbNext(q)) {
            UserDialogs::showInfo(QStringLiteral("Ein Teilnehmer mit dieser Identnummer existiert nicht."));
            return TPlatzEdit::Abgelehnt;
        }
        if (!VarToBoolNull(q.value(0))) {
            UserDialogs::showInfo(QStringLiteral("Der gewählte Teilnehmer nimmt an dieser Disziplin nicht teil."));
            return TPlatzEdit::Abgelehnt;
        }
        const int bisher = VarToIntNull(q.value(1));
        if (bisher > 0
            && UserDialogs::message(
                   QStringLiteral("Der gewählte Teilnehmer hat bereits die Startnummer %1.\r\nÜberschreiben?")
                       .arg(bisher),
                   UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No)
                != UserDialogs::Yes)
            return TPlatzEdit::Abgelehnt;
    }
    // Both statements in one transaction: the place never loses its holder without the new one.
    QString tag;
    try {
        RunDbChange(
            db, QString(),
            [&] {
                if (alt != 0) {
                    tag = QStringLiteral("Startnr.RemoveParticipant");
                    DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=NULL WHERE id=?"),
                           {alt});
                }
                if (neu != 0) {
                    tag = alt != 0 ? QStringLiteral("Startnr.ChangeParticipant")
                                   : QStringLiteral("Startnr.InsertParticipant");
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
    return RunDbChange(db, QStringLiteral("Startnr.RemoveNotch"), [&] {
        DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=NULL WHERE id=?"), {id});
        DbExec(db,
               QStringLiteral("UPDATE tblTeilnehmer SET ") + nr + QStringLiteral("=") + nr + QStringLiteral("-1 WHERE ")
                   + AktivColumns[size_t(d)] + QStringLiteral(" <> 0 AND ") + nr + QStringLiteral(">=?"),
               {k});
    });
}
