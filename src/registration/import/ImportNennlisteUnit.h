#pragma once
// The entry-list import: the participant member of an entry-list archive (NennlisteUnit.h) into
// the open competition. Each line updates a participant already there or appends one, and enrols
// the person in the current discipline. In the FIS and association types the line is first looked
// up in the points list of the master database, whose data win; the club types take the line's
// own data. Every line is stored as a change of its own, so a line that fails loses only itself
// and an import that stops half-way keeps what it stored.
#include "core/Disziplinen.h"
#include "core/KlassenUtils.h"
#include "registration/import/ImportCommon.h"
#include "registration/import/ListFields.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TBewerb;
class TImportProgress;
class TProgressForm;

// The unpacked participant member is read whole; a larger one is refused.
inline constexpr qint64 NennlisteMaxMemberSize = qint64(32) << 20;
// The archive file is read into memory whole (bytes may stand in front of the zip).
inline constexpr qint64 NennlisteMaxFileSize = qint64(256) << 20;

// The import record of one line.
struct TTeilnehmer {
    int id = 0;
    QString code, sex, nachname, vorname, verein, nation;
    int jahrgang = 0;
    int klasse = 0;
    std::array<bool, DisziplinCount> aktiv{};
    std::array<double, DisziplinCount> punkte{KeinePunkte, KeinePunkte, KeinePunkte,
                                              KeinePunkte, KeinePunkte, KeinePunkte};
    QString strasse, plz, ort;
    double pktesc = KeinePunkte;
};

// The number of leading characters of the member name that must match: 9 in the FIS types, the
// number's length plus 2 in the club and toboggan types (8, 10, 11), 10 otherwise.
int NennlisteVergleichslaenge(int typ, const QString &bewerbsnummer);
// The index of the first name in the listing that fits "T_" + bewerbsnummer + ".txt" (ignoring
// case, over the leading characters above); -1 when none does.
int FindNennlisteMember(const QStringList &memberNames, int typ, const QString &bewerbsnummer);

// The positions of the participant file's columns, from its header line (names compared in lower
// case; split at TAB and at blanks, double quotes group). -1: the column is missing.
struct TNennlisteSpalten {
    int code = -1, nachname = -1, vorname = -1, geschlecht = -1, verein = -1, nvg = -1, jg = -1, punkte = -1,
        adr_str = -1, adr_plz = -1, adr_ort = -1;
};
TNennlisteSpalten ReadNennlisteHeader(QStringView header);

// One entry of the points list.
struct TPunktelisteEintrag {
    QString code, nachname, vorname, verein, geschlecht, strasse, plz, ort, nation;
    int jahrgang = 0;
    double dh = 0, sl = 0, gs = 0, sg = 0, sc = 0;
};

// The points list of the competition type for the run: FIS ladies (0) or men (1), the
// association's general (2, 3) or schoolchildren's list (4 to 7), otherwise the local name list;
// empty for the club and toboggan types (8, 10, 11), which never search it. Only the keys are read
// at Open (the folded code and surname of every entry); an entry is read whole when a line names
// it, so a short entry list against a list of tens of thousands costs little.
class TPunkteliste {
public:
    // Throws EDatabaseError.
    void Open(const QSqlDatabase &stammdat, int typ);
    int Count() const { return m_count; }
    // The first entry in list order whose code equals code (the database's comparison). Throws
    // EDatabaseError.
    const TPunktelisteEintrag *FindCode(const QString &code) const;
    // The first entry in list order whose surname equals nachname, whose first name is exactly
    // vorname (letter case counts) and whose year is jahrgang. Throws EDatabaseError.
    const TPunktelisteEintrag *FindName(const QString &nachname, const QString &vorname, int jahrgang) const;

private:
    using TSchluessel = std::pair<size_t, qint64>; // hash of the folded text, rowid
    struct TGelesen {
        qint64 rowid = 0;
        TPunktelisteEintrag eintrag;
    };
    // The entries whose key hashes as `text` folded, read whole, in list order.
    std::vector<const TGelesen *> Kandidaten(const std::vector<TSchluessel> &index, const QString &text) const;
    const TGelesen &Lesen(qint64 rowid) const;

    QSqlDatabase m_db;
    int m_typ = 0;
    QString m_tabelle;
    int m_count = 0;
    std::vector<TSchluessel> m_byCode, m_byName;              // sorted
    mutable std::map<qint64, TGelesen> m_gelesen;             // by rowid; its nodes stay where they are
    mutable std::optional<ImportCommon::TFastSelect> m_zeile; // an entry by rowid
};

// Who is in the competition already, by names and by code, for the searches of one run. The run
// is its only writer (the main window is blocked), so it follows every stored line.
class TTeilnehmerIndex {
public:
    void Load(const QSqlDatabase &db); // throws EDatabaseError
    // The lowest id of a participant whose surname, first name (NULL as empty, the database's
    // comparison) and year (NULL as 0) equal these and, when code is not empty, who holds code or,
    // failing that, no code at all; 0 when none. Names the line has with "?" where the stored ones
    // have letters a code page lacks are equal names when no others are.
    int Find(const QString &nachname, const QString &vorname, int jahrgang, const QString &code) const;
    // The lowest id whose code (without blanks around it) equals code; 0 when none.
    int FindCode(const QString &code) const;
    // The same of the holders whom a line of these names and year may mean: the surname, or the
    // first name and the year, agree after the collation's folding (letters lost to "?" aside).
    int FindCode(const QString &code, const QString &nachname, const QString &vorname, int jahrgang) const;
    // The same of the holders among ids.
    int FindCode(const QString &code, const QSet<int> &among) const;
    void Stored(int id, const QString &code, const QString &nachname, const QString &vorname, int jahrgang);

private:
    struct TKey {
        QString code, nachname, vorname;
        int jahrgang = 0;
    };
    static QString NameKey(const QString &nachname, const QString &vorname);
    static int Lowest(const QList<int> &ids, const std::function<bool(int, const TKey &)> &fits,
                      const QHash<int, TKey> &byId);
    static bool DieselbePerson(const TKey &k, const QString &nachname, const QString &vorname, int jahrgang);
    int FindCode(const QString &code, const std::function<bool(int, const TKey &)> &fits) const;
    QHash<int, TKey> m_byId;
    QHash<QString, QList<int>> m_byName, m_byCode; // folded texts -> ids
};

// What one run did.
struct TNennlisteImportResult {
    bool memberFound = false; // a participant member fitted
    bool completed = false;   // the loop ended without error (finished or cancelled): closing message shown
    bool cancelled = false;
    int stored = 0;
    int updated = 0; // of the stored, participants already there
    int total = 0;   // lines after the header, empty ones included
    QString error;   // why the run ended early or found nothing to read
    int lost = 0;    // lines stored but lost with a commit that failed
    QString hinweis; // the closing box's note that the letters look like another code page
    TZeilenMeldungen meldungen;
};

// The lines of one import on a competition: the competition's record and file, the master
// database and the discipline. Holds the points list for the run.
class TNennlisteImport {
public:
    TNennlisteImport(const TBewerb &bewerb, const QSqlDatabase &bewerbDb, const QSqlDatabase &stammdat, int d);
    ~TNennlisteImport();

    // Reads the header line; throws EDatabaseError when the points list cannot be read.
    void Begin(QStringView header);
    const TNennlisteSpalten &Spalten() const { return m_spalten; }
    QSqlDatabase Database() const { return m_db; }

    // One line's values: true when it was stored. A line that is not taken or cannot be stored
    // (logged "DB-Error (Participant.Import): ...") gives false; one whose person the points list
    // lacks says so, by the code or the names it was looked up by. A value outside the limits of
    // ListFields.h refuses the line, a name or address too long for its field is cut: each
    // reason is appended to *meldungen, as is the error of a line that could not be stored.
    // Throws EConvertError for points that are no number (the run ends there), EDatabaseError
    // when a search fails or the file itself (full, unwritable, damaged).
    // *updated tells whether a participant already there was updated rather than appended. A code
    // finds a participant only when the line may be that person (TTeilnehmerIndex::FindCode): in
    // the club types, whose codes are a club's member numbers, a line whose code another holds is
    // a new participant, unless an earlier line of the run stored that holder (one list gives a
    // number once), which refuses it; a points-list code held by another refuses the line. A
    // stored text the line brings back with "?" for some of its letters stays, and so does a
    // class that differs from the derived one while category and year are unchanged (noted).
    bool ImportNennlisteLine(const QStringList &values, QStringList *meldungen = nullptr, bool *updated = nullptr);

    bool FindTeilnehmer(const QStringList &values, TTeilnehmer &record) const;
    const TPunktelisteEintrag *FindInPunkteliste(const QStringList &values) const;
    void ApplyPunkteliste(const TPunktelisteEintrag &entry, TTeilnehmer &record) const;
    bool StoreTeilnehmer(TTeilnehmer &record, bool isParticipant, bool inList);

private:
    bool ReadTeilnehmerRow(int id, TTeilnehmer &record) const;
    bool WithinLimits(TTeilnehmer &record, QStringList *meldungen) const;
    // A line whose person the points list lacks: why, to *meldungen; false.
    bool NichtInListe(const QStringList &values, QStringList *meldungen) const;
    // A statement prepared once per run and text, bound and run.
    ImportCommon::TFastInsert &Statement(const QString &sql, const QVariantList &binds) const;
    QString VerbandAbkz(const QString &code) const;
    QVariant KlassenName(int id) const;

    const TBewerb &m_bewerb;
    QSqlDatabase m_db;
    QSqlDatabase m_stammdat;
    int m_d;
    TNennlisteSpalten m_spalten;
    TPunkteliste m_liste;
    mutable QHash<int, QString> m_abkz; // tblVG by id
    TTeilnehmerIndex m_teilnehmer;
    QSet<int> m_gespeichert;                                              // ids this run stored
    mutable std::optional<ImportCommon::TFastSelect> m_readRow, m_nextId; // prepared once per run
    mutable std::map<QString, std::unique_ptr<ImportCommon::TFastInsert>> m_statements;
    mutable QHash<QString, bool> m_kategorien;   // code -> known
    mutable QHash<int, QVariant> m_klassenNamen; // tblKlasse.klname by id, NULL when no such class
    QString m_storeError;                        // why the last line could not be stored
    TKlassenSuche m_klassen;
};

// Every line after the header; the progress bar shows the stored count and cancel stops before the
// next line. Ends with "Anzahl übernommener Datensätze: %d von %d.", how many of them updated a
// participant (when any did) and the lines refused or cut, unless a line or a commit raised, which
// ends the run with a message naming the line, the count committed and the lines lost with a
// failed commit. lines[0] is the header. hinweis (the decoder's note on the letters) follows the
// counts.
TNennlisteImportResult ImportNennlisteText(TNennlisteImport &import, const QStringList &lines,
                                           TImportProgress *progress, const QString &hinweis = QString());

// The whole import of an archive in memory (bytes in front of the zip are skipped, as the
// online fetch stores its "[OK]" line there) on the open competition: Bewerb, CurrentDiscipline,
// DM1. name is the archive's name for messages.
TNennlisteImportResult ImportNennlisteData(const QByteArray &data, const QString &name, TImportProgress *progress);
// The same from a file.
TNennlisteImportResult ImportNennliste(const QString &path, TImportProgress *progress);
// With the progress dialog.
TNennlisteImportResult ImportNennliste(const QString &path, TProgressForm *dialog);
