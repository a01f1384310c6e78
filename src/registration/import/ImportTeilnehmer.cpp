/*
 * Asks before participants are replaced, deletes them with their times, and reports records that
 * could not be stored. An import calls the question first, then deletes inside its own
 * transaction, logs a failed record as it occurs and shows the collected list once at the end. The
 * question counts the same three time tables that the deletion empties, so a table added to one
 * belongs in the other.
 */
#include "registration/import/ImportTeilnehmer.h"

#include "core/DM1Unit.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "registration/import/ImportCommon.h"

#include <QStringList>

namespace {
constexpr int kShownErrors = 10;
}

bool ConfirmTeilnehmerErsetzen(const QSqlDatabase &db, bool askWhenParticipants)
{
    const int teilnehmer = DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt();
    // The three counts come as one sum: two rows in tblSZEZiel and nothing else give 2, enough to
    // force the question even when askWhenParticipants is false.
    const int zeiten = DbScalar(db,
                                QStringLiteral("SELECT (SELECT COUNT(*) FROM tblZeit) + "
                                               "(SELECT COUNT(*) FROM tblSZEStart) + "
                                               "(SELECT COUNT(*) FROM tblSZEZiel)"))
                           .toInt();
    // Silence needs zero times; participants alone raise the question only if the caller wants it.
    if (zeiten == 0 && (teilnehmer == 0 || !askWhenParticipants))
        return true;
    QString text = LoadStr(Msg::TeilnehmerWirklichImportieren);
    if (zeiten > 0)
        text += QStringLiteral("\r\n") + LoadStr(Msg::ImportLoeschtZeiten);
    ImportCommon::TNormalCursor normal;
    return UserDialogs::message(text, UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No, UserDialogs::No,
                                UserDialogs::productCaption())
        == UserDialogs::Yes;
}

void DeleteTeilnehmerUndZeiten(const QSqlDatabase &db)
{
    DbExec(db, QStringLiteral("DELETE FROM tblZeit"));
    DbExec(db, QStringLiteral("DELETE FROM tblSZEStart"));
    DbExec(db, QStringLiteral("DELETE FROM tblSZEZiel"));
    DbExec(db, QStringLiteral("DELETE FROM tblTeilnehmer"));
}

void LogSatzFehler(const QString &tag, const TSatzFehler &fehler)
{
    LogLine(QStringLiteral("DB-Error (") + tag + QStringLiteral("): ") + fehler.text + QStringLiteral(", [#")
            + QString::number(fehler.nummer) + QStringLiteral("]"));
}

void ShowSatzFehler(const QString &tag, const QList<TSatzFehler> &fehler)
{
    if (fehler.isEmpty())
        return;
    QStringList lines;
    for (int i = 0; i < fehler.size() && i < kShownErrors; ++i)
        lines << FormatArgs(LoadStr(Msg::DBFehler), tag,
                            fehler.at(i).text + QStringLiteral(" (#") + QString::number(fehler.at(i).nummer)
                                + QStringLiteral(")"));
    // With 13 errors the loop writes ten lines and this one reports the other 3.
    if (fehler.size() > kShownErrors)
        lines << Format(LoadStr(Msg::ImportWeitereMeldungen), {int(fehler.size() - kShownErrors)});
    ImportCommon::TNormalCursor normal;
    UserDialogs::message(lines.join(QStringLiteral("\r\n")), UserDialogs::Icon::Error, UserDialogs::Ok,
                         UserDialogs::NoButton, LoadStr(Msg::DBFehlerCaption));
}
