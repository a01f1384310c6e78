#pragma once
// The name or points list of participant entry: which master list fits a competition, its
// persons read once into memory, the narrowing that follows the code and names as they are
// typed, and the take-over of a person into the participant being entered.
//
// A list may hold tens of thousands of persons (a FIS list). They are read once and folded once
// (case and accents, the rule of the collation GERMAN), so that narrowing and type-ahead are
// plain prefix tests in memory: no SQL per key, and no typed character is a wildcard. The lists
// read are kept (TNamenslisteCache) until the master database changes.
#include "registration/TeilnehmerDaten.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBewerb;

enum class TNamenslisteQuelle {
    FISDamen,     // tblFISalarl
    FISHerren,    // tblFISalarm
    RKBAllgemein, // tblRKBPunkte, typ 0
    RKBSchueler,  // tblRKBPunkte, typ 1
    Alternativ,   // tblAlternativPunkte, typ 2
    Lokal,        // tblVerein
};

struct TNamenslisteArt {
    TNamenslisteQuelle quelle = TNamenslisteQuelle::Lokal;
    int versionTyp = -1;       // row of tblListenVersion; -1: the list has no version
    bool nationSpalte = false; // the second column holds the nation (FIS), not the club
};

// The list for a competition type: FIS ladies or men for 0 and 1, the association's general list
// for 2 and 3, its schoolchildren list for 4 to 7, and for the club and toboggan types the
// alternative list when `alternativListe` (DisplayAlternativeList), else the local name list.
TNamenslisteArt NamenslisteFuer(int typ, bool alternativListe);

// What an empty list lacks: "Keine Schüler-Punkteliste importiert" and the like.
QString NamenslisteLeerText(const TNamenslisteArt &art);

// Caption of the list's tab: "&Namensliste (<version>)" when the list's version row holds a
// version, else "&Namensliste"; "Lokale &Namensliste" for the local name list. Throws
// EDatabaseError.
QString NamenslisteTitel(const QSqlDatabase &stammdat, const TNamenslisteArt &art);

// One person of a list, in the same fields whatever the source. FIS persons carry their nation
// in `verein` and no `nation`; the association lists carry "GER"; one points value of the
// association, alternative and local lists stands for every discipline. Missing points read as
// KeinePunkte.
struct TNamenPerson {
    QString code;
    QString nachname;
    QString vorname;
    QString verein;
    QString geschlecht;
    QString strasse;
    QString plz;
    QString ort;
    QString nation;
    int jahrgang = 0; // 0 none
    double dh = KeinePunkte;
    double sl = KeinePunkte;
    double gs = KeinePunkte;
    double sg = KeinePunkte;
    double sc = KeinePunkte;

    // "NACHNAME, Vorname", as the list shows it.
    QString Caption() const;
};

// The persons of one list as read, unchanged once made and shared by every frame that shows
// the list. Texts lie in one buffer and the folded keys (case and accents, the rule of the
// collation GERMAN) in another, so a list of 50,000 persons is a few allocations, not a few for
// each person.
class TNamenslisteDaten {
public:
    enum Feld { Code, Nachname, Vorname, Verein, Geschlecht, Strasse, Plz, Ort, Nation, FeldAnzahl };

    int Anzahl() const { return int(m_zahlen.size()); }
    QStringView Text(int i, Feld f) const
    {
        const size_t k = size_t(i) * FeldAnzahl + size_t(f);
        return QStringView(m_text.data() + m_textPos[k], qsizetype(m_textPos[k + 1] - m_textPos[k]));
    }
    TNamenPerson Person(int i) const;

    // Folded code, surname and first name.
    std::u32string_view Schluessel(int i, int feld) const
    {
        const size_t k = size_t(i) * 3 + size_t(feld);
        return std::u32string_view(m_schluessel.data() + m_schluesselPos[k],
                                   m_schluesselPos[k + 1] - m_schluesselPos[k]);
    }

    // Building: one person's texts in field order as UTF-8, or a person already read.
    void Anfuegen(const QByteArrayView (&texte)[FeldAnzahl], int jahrgang, const double (&punkte)[5]);
    void Anfuegen(const TNamenPerson &p);
    void Reservieren(size_t personen);
    // The persons in list order: by surname and first name (`mitVerein`: and club) with the
    // collation GERMAN.
    TNamenslisteDaten Geordnet(bool mitVerein) const;

private:
    std::u16string m_text;
    std::vector<quint32> m_textPos{0};
    std::u32string m_schluessel;
    std::vector<quint32> m_schluesselPos{0};
    struct TZahlen {
        int jahrgang;
        double dh, sl, gs, sg, sc;
    };
    std::vector<TZahlen> m_zahlen;
};

// Every person of the list, ordered by surname and first name (local list: and club) with the
// collation GERMAN. Throws EDatabaseError.
std::shared_ptr<const TNamenslisteDaten> LeseNamenslisteDaten(const QSqlDatabase &stammdat, const TNamenslisteArt &art);

// The lists participant entry has read, kept while the master database stays as it was: a frame
// opened again takes its list from here. Any committed change of the master database (a re-import,
// an edit of the local name list, through this or another connection) or another list version
// makes the next request read the list anew. The owner (the main window) hands it to the frames.
class TNamenslisteCache : public QObject {
    Q_OBJECT
public:
    explicit TNamenslisteCache(QObject *parent = nullptr) : QObject(parent) { }

    // The list, read only when it is not kept or the database changed since. Throws EDatabaseError.
    std::shared_ptr<const TNamenslisteDaten> Liste(const QSqlDatabase &stammdat, const TNamenslisteArt &art);

    // The cache a window owns, made on first use.
    static TNamenslisteCache *Von(QObject *owner);

private:
    struct TStand {
        QString datei;
        const void *handle = nullptr;
        qint64 dataVersion = 0, changes = 0, groesse = 0, geaendert = 0;
        QVariant version;
        bool operator==(const TStand &) const = default;
    };
    static TStand StandVon(const QSqlDatabase &stammdat, const TNamenslisteArt &art);
    struct TEintrag {
        TStand stand;
        std::shared_ptr<const TNamenslisteDaten> daten;
    };
    std::map<int, TEintrag> m_listen;
};

// The maximum length of the code field by competition type: a code typed to this length is
// compared whole, a shorter one as a prefix.
int NamenslisteCodeLaenge(int typ);

// A list in memory with its current narrowing. Rows are the persons left by the last Filtern;
// until the first Filtern there are none.
class TNamensliste {
public:
    // Reads the list anew, or takes it from `cache`; throws EDatabaseError and is empty then.
    void Laden(const QSqlDatabase &stammdat, const TNamenslisteArt &art, TNamenslisteCache *cache = nullptr);
    // Takes persons already read (in list order).
    void Setzen(std::vector<TNamenPerson> personen, const TNamenslisteArt &art);
    void Setzen(std::shared_ptr<const TNamenslisteDaten> daten, const TNamenslisteArt &art);
    void Leeren();

    // Narrows to the persons whose code, surname and first name begin with the trimmed texts,
    // ignoring case and accents ("mü" finds "MÜLLER"); a code as long as `codeLaenge` must match
    // whole. Empty texts do not narrow; all three empty leave every person.
    void Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge);

    int Anzahl() const { return int(m_zeilen.size()); }
    int Gesamt() const { return m_daten ? m_daten->Anzahl() : 0; }
    TNamenPerson Person(int zeile) const { return m_daten->Person(m_zeilen.at(size_t(zeile))); }
    QStringView Text(int zeile, TNamenslisteDaten::Feld f) const
    {
        return m_daten->Text(m_zeilen.at(size_t(zeile)), f);
    }
    const TNamenslisteArt &Art() const { return m_art; }
    const std::shared_ptr<const TNamenslisteDaten> &Daten() const { return m_daten; }

    // Type-ahead: the first row whose caption begins with `text`, ignoring case and accents;
    // -1 when none (or for empty text).
    int SucheCaption(const QString &text) const;

    // The one row whose surname and first name are the typed ones in full (ignoring case and
    // accents), where others only begin so ("MAIER Hans" beside "MAIERHOFER Hans"); -1 when no
    // row or several are, or a name is empty.
    int EinzigeGenaue(const QString &nachname, const QString &vorname) const;

    // The row a take-over uses: the selected one, else the only one; -1 when there is neither
    // (several rows and none selected, or no row).
    int UebernahmeZeile(int ausgewaehlt) const;

private:
    TNamenslisteArt m_art;
    std::shared_ptr<const TNamenslisteDaten> m_daten;
    std::vector<int> m_zeilen;
};

// The abbreviation of the regional association that an association code names: its first two
// characters (the first one in the Austrian variant) are the id in tblVG. Empty when they are no
// number or there is no such association. Throws EDatabaseError.
QString VerbandAusCode(const QSqlDatabase &stammdat, const QString &code, bool austrian);

// The class a taken-over person gets in the competition (its file `bewerbDb`): by category and
// birth year (FindKlasse) when the competition ranks classes and records birth years, else 0.
int KlasseFuerPerson(const QSqlDatabase &bewerbDb, const TBewerb &bewerb, const QString &kategorie, int jahrgang);

// Puts a list person into the working record: code, category, names, birth year, the points
// (slalom also as knock-out slalom and sixth discipline, SuperCombi into pktesc), the address,
// the club and the nation as the competition type wants them (FIS: the nation from the list and
// the club left alone; association types: the regional association from the code; the others:
// the list's own). The class is chosen anew (KlasseFuerPerson). Id, start number, takes-part
// flags and team stay. The caller marks the participant as taken from a list (zugewiesen).
// Throws EDatabaseError (the association lookup) and leaves the record unchanged then.
void UebernimmPerson(const TNamenPerson &person, const TBewerb &bewerb, const QSqlDatabase &bewerbDb,
                     const QSqlDatabase &stammdat, bool austrian, TTeilnehmerDaten &rec);

// After a take-over the club stays editable only where the competition records clubs and the
// list does not own them (not in the association types with points 2, 4, 6).
bool VereinFreiNachUebernahme(const TBewerb &bewerb);
