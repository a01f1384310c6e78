#pragma once
// Manual start numbers without a widget: how many places the list offers, the participants still
// without a number, putting a participant on a place, and inserting or removing a place. Each
// change runs in one transaction and reports its own database error.
#include "platform/UserDialogs.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// Rows of the place list: never fewer than now, two free places behind the larger of the active
// participants and the highest number held, or a tenth more when that is more.
int PlatzZeilen(int aktuell, int aktive, int hoechste);

struct TOffenerTeilnehmer {
    int id = 0;
    QString name;
    bool ohnePunkte = false; // IstKeinePunkte
};
// Active in discipline d, without a number, by name. Throws EDatabaseError.
std::vector<TOffenerTeilnehmer> LeseOffeneTeilnehmer(const QSqlDatabase &db, int d, bool supercombi);

enum class TPlatzEdit {
    Unveraendert, // nothing to do
    Abgelehnt,    // refused with a message or by the user's No; nothing written
    Fehler,       // a database error, reported and rolled back
    Geschrieben,
};
// The text typed on place `platz`: an id puts that participant there (asking when it holds
// another number), an empty text frees the place, and anything else is refused with a message.
// Whoever holds the number in the file loses it in the same transaction, whatever a list on the
// screen still shows: a number is never held twice. `nichtGenommen` hears of the keys typed while
// one of its messages stood that the message did not take.
TPlatzEdit PlatzBearbeiten(const QSqlDatabase &db, int d, int platz, const QString &text,
                           const UserDialogs::KeyNotTaken &nichtGenommen = {});
// The ids in keys a message did not take, an Enter ending each ("30\r3\r": 30 and 3).
QStringList VerloreneIds(const QString &tasten);

// Place k becomes free: every active participant from k on moves up by one.
bool PlatzEinfuegen(const QSqlDatabase &db, int d, int k);
// Participant `id` on place k loses its number, every active one behind it moves down by one.
bool PlatzEntfernen(const QSqlDatabase &db, int d, int k, int id);
