#pragma once
// Moving persons into and out of the local name list: the exchange file (a zip holding one
// TAB-separated Windows-1252 text "TorvanaNamensliste.txt", header line first, CR LF line ends),
// its import, and the merge of the open competition's participants.
//
// Import and merge find a person by code, else by names and birth year, else by names alone (the
// person then takes the file's birth year); the person found is updated, otherwise a new one
// appended. Names and clubs are stored without blanks around them. A line or participant that
// fails is left out and the run goes on; a run is one transaction, so a cancel keeps what was
// stored before it and a full disk leaves the list as it was.
#include "registration/Vereinsliste.h"
#include "registration/import/ListFields.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TBewerb;
class TImportProgress;

// The member written, and the name the file dialogs propose.
inline constexpr const char *NamenslisteMember = "TorvanaNamensliste.txt";
inline constexpr const char *NamenslisteZip = "TorvanaNamensliste.zip";

// The exchange text of the persons in their order: the header "code<TAB>geschlecht<TAB>...<TAB>ort",
// then one line per person; birth year as a number ("0" for none), points "%7.2f" with the decimal
// comma. Windows-1252; a character it lacks becomes "?".
QByteArray NamenslisteText(const std::vector<TVereinPerson> &personen);

// "Nachname Vorname" of every person whose line holds a character Windows-1252 lacks.
QStringList NamenslisteFremdzeichen(const std::vector<TVereinPerson> &personen);

// Writes the whole list (in list order) into the zip, replacing the file. Throws EDatabaseError,
// or EFileError when the archive cannot be written (an old file is then left as it was).
void ExportNamensliste(const QSqlDatabase &stammdat, const QString &zipPath);
void ExportNamensliste(const std::vector<TVereinPerson> &personen, const QString &zipPath);

// The text of the first member whose name ends in ".txt" (ignoring case), with the decoder's note
// when its letters look like another code page (ImportText::DecodeListText). False when the file
// is no zip or has no such member; *error then says which.
bool LeseNamenslisteZip(const QString &zipPath, QString &text, QString *error = nullptr, QString *hinweis = nullptr);

// The header names: lower case, split at TAB and blanks, double quotes grouping.
QStringList NamenslisteKopf(const QString &headerLine);

// How FindPerson found a person.
enum class TPersonFund { Keiner, Code, NamenUndJahrgang, NurNamen };

struct TNamenslisteErgebnis {
    bool daten = false;  // false: nothing that reads as a name list (empty, another format)
    QChar trennzeichen;  // with no data: the separator the header uses instead of TAB, if any
    int uebernommen = 0; // 0 after an error
    int nurNamen = 0;    // of those, found by their names alone
    int gesamt = 0;      // lines after the header, empty ones included (not those after the last)
    bool abgebrochen = false;
    QString fehler;  // why the run stopped (a full disk): nothing of it was stored
    QString hinweis; // on the letters of the file (LeseNamenslisteZip), said after the counts
    TZeilenMeldungen meldungen;
};

// The closing message of an import or merge: the count, how many were found by names alone and
// the refused lines, or why it stopped; empty when nothing read as a name list.
QString NamenslisteMeldung(const TNamenslisteErgebnis &r);
// What to say when nothing read as a name list: which separator the file must use when its
// header uses another, else that there were no data.
QString NamenslisteOhneDatenMeldung(const TNamenslisteErgebnis &r);

// Imports a whole exchange text. A header that names neither "nachname" nor "code" is no name
// list: nothing is read and `daten` stays false. Values may be quoted as a spreadsheet saves
// them (ImportText::SplitQuotedTabs). The line's own errors leave it out; an error of
// the file itself (a full disk) ends the run with `fehler` set and nothing of it stored.
TNamenslisteErgebnis ImportNamelistText(const QSqlDatabase &stammdat, const QString &text, TImportProgress &progress);

// Stores one line: true when stored, with *fund telling how its person was found. Only the known
// columns of tblVerein are written; a line with more values than names, a value under an unknown
// name, points that are no number, a value outside the limits of ListFields.h or a database error
// leave the list as it was. Names and address too long for their column are cut. Each reason goes
// to *meldungen. Throws EDatabaseError when the file itself fails (full, unwritable, damaged): no
// later line can go in.
bool ImportNamelistLine(const QSqlDatabase &stammdat, const QStringList &kopf, const QStringList &werte,
                        QStringList *meldungen = nullptr, TPersonFund *fund = nullptr);

// The id of the person found (0 when none), and how; see the head of this file.
int FindPerson(const QSqlDatabase &stammdat, const QString &code, const QString &nachname, const QString &vorname,
               int jahrgang, TPersonFund *fund = nullptr);

// The points column a merge takes: "pktesc" in a super-combination competition, else the
// discipline's.
QString MergePunkteSpalte(const TBewerb &bewerb, int disziplin);

// Copies every participant of the competition file into the list. A participant that fails is
// left out; a full disk ends the run with `fehler` set and nothing of it stored. Throws
// EDatabaseError when the participants cannot be read.
TNamenslisteErgebnis MergeTeilnehmer(const QSqlDatabase &stammdat, const QSqlDatabase &bewerbDb, const TBewerb &bewerb,
                                     int disziplin, TImportProgress &progress);
