#pragma once
// The parameters of one competition file in memory: the row of tblBewerb, its six disciplines
// and their list headers; and the per-discipline name tables from which all SQL names the
// columns of tblTeilnehmer.
#include "core/Disziplinen.h"
#include "platform/PresenceNote.h"

#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <array>
#include <exception>
#include <memory>
#include <vector>

class QSqlDatabase;

// List-header items 0..99 of a discipline; item 100 is its free list header.
inline constexpr int ListenkopfCount = 100;
inline constexpr int LkFreierListenkopf = 100;
// Items with a fixed use.
inline constexpr int LkSeitenwechsel15 = 88;    // discipline 0: "1"/"0" page break after the first 15
inline constexpr int LkFussLogo = 92;           // discipline 0: "<flag>,<height mm>" footer logo
inline constexpr int LkTeilranglisteTitel = 93; // title of the partial result list
inline constexpr int LkDisziplinName = 94;      // display name of the discipline
inline constexpr int LkSZEGruppierung = 95;     // grouping code of special timing
inline constexpr int LkSkalaDamen = 96;
inline constexpr int LkSkalaHerren = 97;

inline constexpr int FussLogoMinHoehe = 10; // mm

struct TDisziplin {
    bool aktiv = false;
    quint8 durchgaenge = 0;
    QString bewerbsnummer;
    QString bewerbsbezeichnung; // one or two lines joined by CR LF
    qint16 finalisten = 0;
    double datum_startliste = 0; // day number; 0 = none
    double datum_rangliste = 0;
    std::array<QString, ListenkopfCount> listenkopf;
    QString freier_listenkopf;

    // Item n as the list-header dialogs address it (100 = freier_listenkopf); empty text and no
    // change outside 0..100.
    QString ListenkopfItem(int n) const;
    void SetListenkopfItem(int n, const QString &text);

    // A FIS competition number "GER5123.123" carries the FIS number of the TD after its dot; the
    // FIS files take it from there. "000" or blanks, as the number's mask leaves them, are none.
    QString FISTdNummer() const { return bewerbsnummer.mid(8, 3); }
    bool HatFISTdNummer() const;
};

// A competition's name where one line is all there is (certificates, labels, file names, the entry
// list's head): its two lines joined by a blank.
QString EinzeiligeBezeichnung(const QString &bewerbsbezeichnung);

struct TBefehlsKontext;

class TBewerb {
public:
    // A new, unsaved record with the defaults of the type.
    TBewerb(bool nennliste, quint8 typ);
    ~TBewerb() = default;

    // A copy made by Assign; it belongs to the caller.
    static std::unique_ptr<TBewerb> CreateCopy(const TBewerb &source);

    // The record of an existing competition file: upgrades the file's schema, points the
    // competition connection at it and loads it. Throws the upgrade's or the load's error (both
    // have been shown to the user by then).
    //
    // Loading and storing go through the data module of `c`; when another record's file fails,
    // the module goes back to the file of the context's competition.
    static std::unique_ptr<TBewerb> CreateFromFile(const QString &path, const TBefehlsKontext &c);

    // Loads the record from its file. Any error is logged, shown and thrown on; the record then
    // stays as it was.
    void RefreshData(const TBefehlsKontext &c);
    // The same after another program committed to the file, which it does every second while it
    // times: a list-header item without its row is empty (that program emptied it), and the read
    // is logged only when the record itself changed. True when it did.
    bool RefreshDataFromElsewhere(const TBefehlsKontext &c);
    // Stores the record in its file, first making the file from its type's template when `neu`.
    // Template and upgrade errors are thrown as they are; an error while writing is rolled back,
    // logged, shown and thrown on, and leaves geladen and neu as they were.
    // A stored record writes only the fields that differ from what it last read or wrote, so the
    // changes another program made meanwhile stay; a field that program changed as well, to
    // another value, is asked about first (a print's date is not: this one wins). The record then
    // holds the file's whole state.
    void WriteData(const TBefehlsKontext &c);
    // DataDir/<FIS|RKB|VEREIN>/<bname>.db; empty without a name or for an unknown type.
    QString DefaultFileName() const;

    // Copies every field and makes item 88 of discipline 0 hold "0" or "1". Use this rather than
    // a plain copy, which the class does not offer for that reason.
    void Assign(const TBewerb &source);
    TBewerb(const TBewerb &) = delete;
    TBewerb &operator=(const TBewerb &) = delete;

    // Equal in everything the user can change; datei and verbindung are not compared and the
    // list dates only by their day.
    bool IsEqual(const TBewerb &other) const;

    bool GetFussLogo(int &hoeheMm) const;
    void SetFussLogo(bool on, int hoeheMm);
    bool GetSeitenwechsel15() const;
    void SetSeitenwechsel15(bool on);

    QString verbindung;   // "Data Source=" + datei
    QString datei;        // full path of the competition file; empty until known
    bool geladen = false; // read from or written to its file
    bool neu = false;     // the file does not exist yet
    QString bname;
    bool nennliste = false;
    quint8 typ = 0;
    QString ort;
    QString nation;
    qint16 saison = 0;
    bool klassenwertung = false;
    bool mannschaftswertung = false;
    bool zwischenzeiterfassung = false;
    bool jahrgang_aktiv = false;
    bool verein_aktiv = false;
    bool nation_aktiv = false;
    bool code_aktiv = false;
    bool punktewertung = false;
    std::array<TDisziplin, DisziplinCount> disziplin;
    qint64 nenngeld = 0; // ten-thousandths of the currency unit
    bool freien_lk_benutzen = false;
    bool supercombi = false;

    // The note beside its file while it is the open competition; never copied.
    std::unique_ptr<TPresenceNote> notiz;

private:
    TBewerb() = default; // no defaults: filled by the caller
    void CopyFields(const TBewerb &source);
    void ReadFields(const QSqlDatabase &db);
    bool Refresh(const TBefehlsKontext &c, bool logAlways);
    void TakeRead(const TBewerb &read, bool defaultNames);
    // The file's record into r, and its values in the order of the fields WriteInto settles.
    void ReadFile(const QSqlDatabase &db, TBewerb &r) const;
    QVariantList FileValues(const QSqlDatabase &db) const;
    void WriteInto(const QSqlDatabase &db, bool created, const TBefehlsKontext &c);
    void WriteFelder(const QSqlDatabase &db, bool created, const std::vector<size_t> &schreiben,
                     const QVariantList &werte) const;
    void WriteNewFile(const TBefehlsKontext &c);

    // The fields as last read from or written to the file; none for a record never stored.
    std::shared_ptr<const TBewerb> m_stand;
};

// Competition types 0..8, 10 and 11; 9 is never used.
bool IsKnownBewerbsart(int typ);
// The folder below DataDir that holds files of the type ("FIS", "RKB", "VEREIN"), empty when none.
QString BewerbsartOrdner(int typ);

// Per discipline index 0..5.
extern const std::array<QString, DisziplinCount> DisziplinKuerzel;      // "DH" ... "PS"
extern const std::array<QString, DisziplinCount> AktivColumns;          // tblTeilnehmer: takes part
extern const std::array<QString, DisziplinCount> StartnrColumns;        // start number
extern const std::array<QString, DisziplinCount> PunkteColumns;         // list points
extern const std::array<QString, DisziplinCount> RPunkteColumns;        // race points
extern const std::array<QString, DisziplinCount> SStartnrColumns;       // starred-rider order
extern const std::array<QString, DisziplinCount> NummerSuffixAllgemein; // default number, type 2
extern const std::array<QString, DisziplinCount> NummerSuffixSchueler;  // default number, types 4 and 6
// Column heads of lists; from the message table (LoadDisziplinTexts), German until then.
extern std::array<QString, DisziplinCount> DisziplinSpaltenKopf;
extern std::array<QString, DisziplinCount> DisziplinPunkteKopf;

// Takes DisziplinSpaltenKopf and DisziplinPunkteKopf from the message table of the language in
// use; start-up calls it once the language file is loaded.
void LoadDisziplinTexts();
