#pragma once
// The FIS points-list import into the master database: the ALFP zip (three TAB-separated members
// "...hdr.csv", "...com.csv", "...pts.csv"), the older ALFIA dBase files (alarl, alarm, alina;
// zipped or one file alone) and the nation list "countries.txt".
//
// Reading (archive or file -> records) is free of the database; writing replaces the lists in
// the caller's transaction. ImportFISPunkteliste ties both together with the messages, and a
// cancelled or failed import leaves lists and versions exactly as they were.
#include "core/Disziplinen.h"
#include "registration/import/ImportProgress.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Zip {
class TZipReader;
}
class TProgressForm;

// One discipline slot of a competitor.
struct TDisTyp {
    double points = KeinePunkte;
    qint32 position = 99999; // 99999: none
    QChar penalty;           // the marks hold one character; null: empty
    QChar active;
};

// Slots in the order of the discipline codes "dh", "sl", "gs", "sg", "sc".
enum TFISSlot { FisDH, FisSL, FisGS, FisSG, FisSC, FisSlotCount };

// One line of com.csv with its points. Tens of thousands are held at once: the texts are kept
// in one string, as the UTF-8 the database stores, instead of a heap string each.
struct TCompetitor {
    qint32 competitorId = 0;
    QChar gender;    // null when the value was empty
    QChar status;    // null: empty
    QDate birthDate; // invalid: none
    std::array<TDisTyp, FisSlotCount> disciplines;

    // The FIS code, surname, first name and nation code, in that order.
    enum TText { FisCode, Surname, FirstName, NationCode, TextCount };
    void SetTexts(QStringView fisCode, QStringView surname, QStringView firstName, QStringView nationCode);
    std::string_view Utf8(TText t) const
    {
        size_t at = 0;
        for (int i = 0; i < t; ++i)
            at += m_sizes[size_t(i)];
        return std::string_view(m_texts).substr(at, m_sizes[size_t(t)]);
    }
    QString Text(TText t) const;

private:
    std::string m_texts;
    std::array<quint16, TextCount> m_sizes{}; // bytes; the reading caps every text far below that
};

// One used line of hdr.csv, texts as in the file.
struct TFISHeaderRow {
    QString listNumber;
    QString seasonCode;
    QString validFrom;
    QString validTo;
};

// A line that could not be taken, and why (member name, 1-based line number in the member).
struct TFISLineError {
    QString member;
    int line = 0;
    QString message;
    QString Text() const; // "message (member, Zeile n)"
};

// Lines the reading left out and values it cut to their column or dropped: all counted, the first
// few kept whole for the closing message. Empty lines are not counted.
struct TFISLineNotes {
    static constexpr int kKept = 5;
    int skippedLines = 0;
    int changedValues = 0;
    QList<TFISLineError> first;      // in reading order
    QSet<qint32> skippedCompetitors; // their points lines are left out without a note
    // The first com line with too few values per id it begins with (0: none readable): a points
    // line of a competitor missing from the list names it rather than blaming the list type.
    QHash<qint32, TFISLineError> damagedCompetitors;

    void Skipped(const TFISLineError &e);
    void Changed(const TFISLineError &e);
};

// A whole list as read from an ALFP archive.
struct TFISList {
    QString version; // the list's prefix, without folder
    QList<TFISHeaderRow> header;
    QList<TFISLineError> headerErrors;    // hdr lines that failed: reported, then skipped
    std::vector<TCompetitor> competitors; // sorted by gender, then FIS code ignoring case
    TFISLineNotes notes;
};

// What an import did, for its closing message (both forms).
struct TFISImportResult {
    bool imported = false; // the list was written and committed
    QString version;
    int ladies = 0;
    int men = 0;
    TFISLineNotes notes;

    // "FIS-Punkteliste ... importiert: ..." with the first skipped or changed lines.
    QString Message() const;
};

enum class TFISRead {
    Ok,
    Cancelled,     // the user cancelled
    LineFailed,    // a com or pts line could not be read (error holds it)
    Incomplete,    // a points line names a competitor missing from com.csv
    DamagedLine,   // the same, and a com line is damaged (error names it)
    NoCompetitors, // the first data line of com.csv gave no competitor
    ArchiveFailed, // a member could not be read from the archive
};

struct TFISReadResult {
    TFISRead status = TFISRead::Ok;
    TFISLineError error;
    bool ok() const { return status == TFISRead::Ok; }
};

// --- names of members and files --------------------------------------------------------------

// True when name begins with prefix and ends with extension, both ignoring case.
bool MatchFileName(const QString &name, const QString &prefix, const QString &extension);

// The ALFP members present: true when members ending in "hdr.csv", "com.csv" and "pts.csv" exist
// with one and the same prefix (the last such hdr member in the listing decides). *mismatch is
// set when all three endings occur but never with a common prefix: members of different lists.
bool FindFISCsvPrefix(const QStringList &memberNames, QString &prefix, bool *mismatch = nullptr);

// --- reading the ALFP members (no database) --------------------------------------------------

// Each takes the bytes of one member; `progress` and `notes` may be null. Values beyond what the
// columns hold are refused: a FIS code over 11 or a nation code over 3 characters, or points
// outside 0 to KeinePunkte, skip the line; longer names (30), status, penalty and active texts (1)
// are cut; a position outside 0 to 99999 counts as none.
void ImportFISHeader(const QByteArray &member, const QString &memberName, TFISList &list);
TFISReadResult ImportFISCompetitors(const QByteArray &member, const QString &memberName,
                                    std::vector<TCompetitor> &competitors, TImportProgress *progress,
                                    TFISLineNotes *notes = nullptr);
TFISReadResult ImportFISPoints(const QByteArray &member, const QString &memberName,
                               std::vector<TCompetitor> &competitors, TImportProgress *progress,
                               TFISLineNotes *notes = nullptr);

// Search of a list sorted by competitor id; nullptr when absent.
TCompetitor *FindCompetitor(std::vector<TCompetitor> &competitors, qint32 competitorId);

// The three passes over the archive (hdr, com, pts) for the members of that prefix.
// *memberCount gets the number of members read.
TFISReadResult ImportFISCsv(Zip::TZipReader &archive, const QString &prefix, TFISList &list, TImportProgress *progress,
                            int *memberCount = nullptr);

// --- writing (inside the caller's transaction) ------------------------------------------------

// Refused: a dBase file is cut short or damaged; *error says what is wrong, for the caller to
// show with the name of the file once it has rolled back.
enum class TFISWrite { Ok, Cancelled, Failed, Refused };

// Empties tblFISalina, tblFISalarl and tblFISalarm, sets the versions of list types 0, 1 and 2,
// writes the header rows (a failing one is reported and skipped, unless the file failed: then
// Failed as below) and the competitors ("L" to the
// ladies, "M" to the men, any other gender not at all). A failing competitor row ends the writing
// with Failed and its message in *error, for the caller to show once it has rolled back. Throws
// EDatabaseError when the tables cannot be emptied or the versions set. *counts gets the version,
// the rows written per table and the list's notes.
TFISWrite WriteFISTables(const QSqlDatabase &db, const TFISList &list, TImportProgress *progress,
                         QString *error = nullptr, TFISImportResult *counts = nullptr);

// Adds the nation codes of the tables that countries.txt does not know yet, then sorts the file.
// The file keeps its encoding (UTF-8 or Windows-1252). Untouched when nothing is new. Returns
// the codes added. Throws EDatabaseError (query) or EFileError (file).
QStringList UpdateCountryFile(const QSqlDatabase &db, const QStringList &tables, const QString &countryFile);
// The same for the nation codes given (as the list written holds them, in any order and repeated).
// Throws EFileError.
QStringList UpdateCountryFile(const QStringList &codes, const QString &countryFile);

// --- the older dBase form -------------------------------------------------------------------

// The list kind a dBase file name stands for: 0 "alarl...", 1 "alarm...", 2 "alina..."
// (with ".dbf"), -1 for any other name.
int FISDbfKind(const QString &fileName);

// Copies one dBase file into its table in the caller's transaction: deletes the table's rows,
// sets the version of its kind to the file name without extension, copies the columns by name
// (rows without key skipped, empty NAME as "(?)"; a failing row is reported and dropped, but a
// full disk or a lost transaction ends the copy with Failed and its message in *error), then
// updates countries.txt from a ladies' or men's table. Ok also for a name of no kind (nothing
// done). Failed with the reason in *error when the file cannot be read, Refused when it is cut
// short or damaged (also when that shows only while copying); throws EDatabaseError on failing
// deletes or version update. *counts, when given, adds the rows written to the ladies or men and
// the records left out (no key, or a failing row); its empty version becomes this file's.
TFISWrite ImportFISDbfFile(const QSqlDatabase &db, const QString &path, TImportProgress *progress,
                           QString *error = nullptr, TFISImportResult *counts = nullptr);

// --- the command ------------------------------------------------------------------------------

// The whole import with its messages; the file is a zip or, for any other extension, one dBase
// file. Runs in one transaction on DM1's master database. A list that went in, in either form,
// closes with the result's message, which is also returned.
TFISImportResult ImportFISPunkteliste(const QString &path, TImportProgress *progress);
TFISImportResult ImportFISPunkteliste(const QString &path, TProgressForm *dialog);
// One dBase file alone, in a transaction of its own; closes like ImportFISPunkteliste.
TFISImportResult ImportFISDbf(const QString &path, TImportProgress *progress);

// The file that UpdateCountryFile extends: countries.txt in the program directory.
QString CountryFileName();
