#pragma once
// What the two participant-replacing imports (the DOS program's file, another competition file)
// share: the question before participants and their run times are replaced, the deletion, and
// the report of the records that could not be stored.
#include <QList>
#include <QSqlDatabase>
#include <QString>

// A record that was logged and skipped: its number and the error text.
struct TSatzFehler {
    int nummer = 0;
    QString text;
};

// Asks before the participants of db are replaced. With `askWhenParticipants` the question
// "Wirklich Teilnehmer importieren? ..." comes whenever there is a participant; in any case it
// comes, naming the run times, when the competition holds run times or special-timing records,
// since those go with the participants. True when the import may go on (also when nobody was
// asked). Throws EDatabaseError when the counts cannot be read.
bool ConfirmTeilnehmerErsetzen(const QSqlDatabase &db, bool askWhenParticipants);

// Deletes every participant with the run times and special-timing records that belong to them,
// in the caller's transaction: run times keyed by a participant id would otherwise attach to the
// new participant that gets the same id. Throws EDatabaseError.
void DeleteTeilnehmerUndZeiten(const QSqlDatabase &db);

// The log line "DB-Error (tag): text, [#n]" for one skipped record.
void LogSatzFehler(const QString &tag, const TSatzFehler &fehler);
// One "DB-Fehler" box listing the skipped records ("DB-Fehler [tag]: text (#n)", the first ten
// and how many more); nothing when the list is empty. Shown after the commit, never while the
// import holds its transaction.
void ShowSatzFehler(const QString &tag, const QList<TSatzFehler> &fehler);
