#pragma once
// The commands of the menu "&Datei" on whole competition files: new, open, copy, save under
// another name, delete, close, and compact and repair of any database file. They work on the
// open competition (Bewerb) and the data module; core/ui/BewerbFileMenu.h adds the file dialogs,
// the mode and the caption of the main window.
#include "platform/UserDialogs.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QString>

class TBewerb;

namespace BewerbFileCommands {

// The file dialogs; all start in DataDir.
UserDialogs::FileRequest OpenRequest();
UserDialogs::FileRequest SaveRequest(const QString &proposed);
UserDialogs::FileRequest CopyRequest(const QString &proposed);
UserDialogs::FileRequest DeleteRequest();
UserDialogs::FileRequest CompactRequest();

// DataDir/<bname>.db, proposed by copy and save-as.
QString ProposedFileName(const TBewerb &bewerb);
// The name with ".db" appended when it has no extension.
QString WithDefaultSuffix(const QString &fileName);

// The master database or a template of the program directory; never replaced or deleted here.
bool IsProgramFile(const QString &path);
// Same file (another spelling, a link, or other letter case).
bool SameFileIgnoringCase(const QString &a, const QString &b);

// Opens the file (its schema upgraded) as the competition, for writing, and writes the note
// beside it. Where other programs have it open as well (their live notes), an information box
// names them; an older file that needs the upgrade is refused then. On failure the competition
// open before (or none) stays, with the connection on its own file; the error has been shown.
bool OpenFile(const QString &path);

// Warns of the stale notes of other programs beside the file and removes them; returns the
// refusal that names the PCs whose programs have it open (live notes) and how to go on, empty
// when none has. For what must not be done to a file another program works on: compact, delete,
// replace.
QString OtherHolderRefusal(const QString &path);

// A copy of the open competition, read through its open connection (its file may be gone); the
// open competition stays what it was. Asks before replacing another file; refuses one another
// program has open. False when refused, cancelled or failed (shown).
bool CopyTo(const QString &target);

// The open competition stored under a new file and name; the old file is left as it was.
// False when refused, cancelled or failed (shown); the competition then stays on its old file.
bool SaveAs(const QString &target);

// Asks, then deletes the file; the open competition's file, one another program has open and the
// program's files are refused. False when nothing was deleted.
bool DeleteCompetitionFile(const QString &path);

// Writes the note beside the competition's file for the record that becomes the open one (a new
// competition just stored), or hands it the open competition's note of that file.
void TakePresenceNote(TBewerb &bewerb);

// Drops the open competition and closes its connection.
void CloseCompetition();

// What PRAGMA integrity_check reports (quick_check, which finds damaged pages without comparing
// the indexes to their tables, where `quick`); empty for a sound file. Throws EDatabaseError,
// with SQLITE_CORRUPT for a page so damaged that the check itself breaks off.
QStringList IntegrityFindings(const QSqlDatabase &db, bool quick = false);
// The first five findings, one a line, for a message.
QString FirstFindings(const QStringList &findings);

// Compacts the database file into a copy beside it that passes PRAGMA integrity_check and then
// replaces the file in one step. A file another program has open, a damaged file, a failed copy
// or a failed replacement throws EDatabaseError and leaves the file as it was; for a damaged file the error also says what
// RecoverDatabase saved and where.
void CompactDatabase(const QString &path);

struct TRecoveredTable {
    QString name;
    qint64 saved = 0;
    qint64 unreadable = 0;  // rows lost in damaged pages, as far as their keys tell
    bool countKnown = true; // false: how many rows were lost cannot be told
};
struct TRecovery {
    enum Kind { Competition, Master, Other };
    QString copy; // "<name> (gerettet).<suffix>" beside the file
    Kind kind = Other;
    bool typKnown = true; // false: the competition's type could not be read, or only its family
    int typ = 0;          // the copy's type: the one read, the family's first, else FIS Damen
    QList<TRecoveredTable> tables;
    // Nothing of the table could be read: the copy holds the template's rows.
    bool lostWhole(const QString &table) const;
};
// Every row of the file that can still be read, table by table, into a fresh file beside it: a
// competition file or the master database gets the current schema (the template's rows stay in
// a table of which nothing could be read; an old competition file's rows go through the
// upgrade), any other file its own. Damaged pages are skipped; the file itself is only read. Throws EDatabaseError when not even its list of tables can be
// read or the copy cannot be made.
TRecovery RecoverDatabase(const QString &path);
// "Was noch lesbar war, steht in der Kopie ...", then per table its rows saved and lost, what
// must be entered again and what to do with the copy.
QString RecoveryReport(const TRecovery &r);

} // namespace BewerbFileCommands
