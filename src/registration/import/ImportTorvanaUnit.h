#pragma once
// The participants of another competition file replace those of the open competition. The other
// file is never changed: a copy of it is brought to the current schema and read, and its columns
// are matched to the open file's by name, so a file of an older version lands every value in its
// own column. Class, team and take-part switches are those of the open competition.
#include "registration/import/ImportProgress.h"
#include "registration/import/ImportTeilnehmer.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class TBewerb;
class TProgressForm;

// The participants of a competition file as read.
struct TBewerbsdateiTeilnehmer {
    QStringList columns;                 // columns of its tblTeilnehmer, in its order
    QList<QVariantList> rows;            // one list of values per participant, in id order
    QHash<qint64, QString> mannschaften; // team id -> name
};

// Reads the participants and teams of a competition file through an upgraded temporary copy.
// false with the reason in *error (empty when the upgrade already showed it): not a database,
// no competition file, a schema version this program does not know, a failed upgrade, a damaged
// file (quick_check on the upgraded copy, and every read checked to its end).
bool ReadBewerbsdatei(const QString &path, TBewerbsdateiTeilnehmer &quelle, QString *error);

// The id of the team of the open file db with the same name (case ignored) as the source's
// team `id`; NULL when there is none or the id is 0 or unknown.
QVariant MapMannschaft(const QSqlDatabase &db, const TBewerbsdateiTeilnehmer &quelle, const QVariant &id);

// Replaces the participants of db (their run times go with them) by the source's, in the
// caller's transaction: every column both files have, then klasse, mannschaft and the take-part
// columns from the competition's switches. A row that cannot be stored is logged, appended to
// *fehler and skipped. false when the user cancelled. Throws EDatabaseError when the deletion or
// the file itself (a full disk) fails: the caller's transaction must then roll back.
bool CopyBewerbsdateiTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, const TBewerbsdateiTeilnehmer &quelle,
                                int currentYear, TImportProgress *progress, QList<TSatzFehler> *fehler);

// The command on the open competition: refuses its own file, asks before replacing, reads the
// other file, copies in one transaction.
void ImportBewerbsdatei(const QString &path, TImportProgress *progress, int currentYear);
void ImportBewerbsdatei(const QString &path, TImportProgress *progress);
void ImportBewerbsdatei(const QString &path, TProgressForm *dialog);
