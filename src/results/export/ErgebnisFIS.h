#pragma once
// The FIS XML result file of one discipline, written from a finished ranking of all its runs.
//
// The text is built by QXmlStreamWriter, so no name or value can break the document: one tag or
// text element per line, CR LF, no indentation, the declaration naming ISO-8859-1. Characters
// beyond ISO-8859-1 are written as numeric character references (a reader gets the letter the
// user typed, never a byte it reads as another one); control characters in stored texts become
// blanks.
#include "core/TimeUtils.h"
#include "results/ranking/RanglisteTypes.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class TBewerb;
struct TBefehlsKontext;

// Everything the document is made of besides the ranking.
struct TErgebnisFISKontext {
    const TBewerb *bewerb = nullptr;
    int disziplin = 0;
    bool masters = false;
    int dezimalen = 2;   // decimals of times: the smaller of ZeitDezimalen and TimeDecimals
    int usedFisList = 0; // the points list's number (UsedFisListe)
    QDate heute;         // stands in for a result-list date of 0
    QString dataProcessingBy;
    TZeitGenauigkeit genauigkeit;
};

// The whole file, declaration included. Ties (rank 0) take the rank of the entry before them.
QByteArray ErgebnisFISDokument(const TRanglisteErgebnis &r, const TErgebnisFISKontext &k);

// A person item "V.Nachname" split at its first dot: the surname after it, the initial with its
// dot; both upper case and trimmed. An item without a dot is all surname.
struct TFISName {
    QString nachname;
    QString vorname;
};
TFISName SplitFISName(const QString &item);

// The number of the points list of a version text ("FIS-Liste 1226" -> 12): its non-digits
// become blanks, the trimmed rest read as an integer and divided by 100; 0 when that fails.
int UsedFisListAusVersion(const QString &version);
// UsedFisListAusVersion of the version stored for the list of the competition type (0 ladies,
// 1 men); 0 without a row. Database errors are thrown.
int UsedFisListe(const QSqlDatabase &stammdat, int typ);

// What keeps a ranking from becoming a file the federation can read, as German sentences for
// the user: no entries, no F-value, missing race points, an entry without a result. Empty when
// the file can be written.
QStringList ErgebnisFISFehler(const TRanglisteErgebnis &r);
// The entries (start number and name) whose code, names or nation hold characters beyond
// ISO-8859-1; they are written as character references.
QStringList ErgebnisFISZeichenreferenzen(const TRanglisteErgebnis &r);

// Writes the file of the context's competition and discipline (the file is replaced, through a
// temporary file, so a failed write leaves the old one). Reads the points-list version from the
// context's master database and the time decimals of its settings. Throws EFileError or
// EDatabaseError.
void WriteErgebnisFIS(const QString &fileName, const TRanglisteErgebnis &r, const TBefehlsKontext &c, bool masters);

// The ranking's hand-over to the file: the checks of ErgebnisFISFehler, thrown as EFileError
// with their text, then WriteErgebnisFIS.
void ExportRanglisteFIS(const QString &fileName, const TRanglisteErgebnis &r, const TBefehlsKontext &c, bool masters);
