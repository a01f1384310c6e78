/*
 * Reads a name or points list from the master database into memory, narrows it while the user
 * types, and copies a chosen person into a participant record. Rows come through raw SQLite
 * statements into an append-only TNamenslisteDaten, whose Geordnet then makes the sorted copy that
 * is shared as const from there on. TNamenslisteCache keeps one such list per source and reads it
 * again when the state of the database differs. A TNamensliste holds the shared list plus the row
 * indexes left by Filtern, so Filtern has to run after each Laden or Setzen before the searches
 * can find a row. Texts and names typed by the user pass through the same folding, which reduces
 * narrowing and type-ahead to comparisons of stored keys.
 */
#include "registration/Namensliste.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The query of a source, every one with the same columns (`zaehlen`: its number of rows). Unordered:
// the list is put in order in memory on the keys folded anyway, which costs a fraction of SQLite
// calling the collation for every comparison of its sort.
QString ListenAbfrage(TNamenslisteQuelle quelle, bool zaehlen = false)
{
    // Counting replaces only the column list. The table and its WHERE stay, so a query with a
    // parameter needs the same binding in both forms.
    const auto select = [zaehlen](const char *spalten, const QString &rest) {
        return (zaehlen ? QStringLiteral("SELECT COUNT(*)") : QStringLiteral("SELECT ") + QLatin1String(spalten))
            + QStringLiteral(" FROM ") + rest;
    };
    // The columns are read by position: 0 to 9 are code, surname, first name, club or nation,
    // birth, sex, street, postcode, town and nation, 10 to 14 the points in the order dh, sl, gs,
    // sg, sc. A source without a field selects NULL in its place, since dropping the column would
    // shift all that follow.
    switch (quelle) {
    case TNamenslisteQuelle::FISDamen:
    case TNamenslisteQuelle::FISHerren:
        return select("FISCODE, SURNAME, NAME, NAT, BIRTHDATE, NULL, NULL, NULL, NULL, NULL, "
                      "DHPOINTS, SLPOINTS, GSPOINTS, SGPOINTS, SCPOINTS",
                      quelle == TNamenslisteQuelle::FISDamen ? QStringLiteral("tblFISalarl")
                                                             : QStringLiteral("tblFISalarm"));
    // Both association lists lie in one table. The caller binds the parameter, 0 for the general
    // and 1 for the schoolchildren list, before the first step.
    case TNamenslisteQuelle::RKBAllgemein:
    case TNamenslisteQuelle::RKBSchueler:
        return select("code, nachname, vorname, verein, jahrgang, geschlecht, NULL, NULL, NULL, 'GER', "
                      "punkte, punkte, punkte, punkte, punkte",
                      QStringLiteral("tblRKBPunkte WHERE typ=?"));
    case TNamenslisteQuelle::Alternativ:
        // The regional association is looked up in memory: a code whose first two characters are
        // no number must not spoil the whole list.
        return select("code, nachname, vorname, verein, jahrgang, geschlecht, NULL, NULL, NULL, NULL, "
                      "punkte, punkte, punkte, punkte, punkte",
                      QStringLiteral("tblAlternativPunkte WHERE typ=2"));
    case TNamenslisteQuelle::Lokal:
        return select("code, nachname, vorname, verein, jahrgang, geschlecht, strasse, plz, ort, nvg, "
                      "punkte, punkte, punkte, punkte, punkte",
                      QStringLiteral("tblVerein"));
    }
    return QString();
}

bool IstFIS(TNamenslisteQuelle q) { return q == TNamenslisteQuelle::FISDamen || q == TNamenslisteQuelle::FISHerren; }

// The id that a code's first `stellen` characters name, or -1.
int VerbandsId(const QString &code, int stellen)
{
    // With two places "07123" gives 7 and "A1234" gives -1. An empty code is no number either and
    // gives -1.
    bool ok = false;
    const int id = code.left(stellen).trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

TNamenslisteArt NamenslisteFuer(int typ, bool alternativListe)
{
    // The three values are the source, the row in tblListenVersion and whether the second column
    // shows the nation. The version rows 3 and 4 of the association lists are not the typ values 0
    // and 1 that select their persons. `alternativListe` counts only for types without a case of
    // their own.
    TNamenslisteArt a;
    switch (typ) {
    case BaFISDamen: a = {TNamenslisteQuelle::FISDamen, 0, true}; break;
    case BaFISHerren: a = {TNamenslisteQuelle::FISHerren, 1, true}; break;
    case BaAllgemeinMitPunkten:
    case BaAllgemeinOhnePunkte: a = {TNamenslisteQuelle::RKBAllgemein, 3, false}; break;
    case BaSchuelerMitPunkten:
    case BaSchuelerOhnePunkte:
    case BaBesterDGMitPunkten:
    case BaBesterDGOhnePunkte: a = {TNamenslisteQuelle::RKBSchueler, 4, false}; break;
    default:
        a = alternativListe ? TNamenslisteArt{TNamenslisteQuelle::Alternativ, 8, false}
                            : TNamenslisteArt{TNamenslisteQuelle::Lokal, -1, false};
        break;
    }
    return a;
}

QString NamenslisteLeerText(const TNamenslisteArt &art)
{
    // The local list leaves the switch and takes the text after it, which also serves as the
    // answer for a value outside the enum.
    switch (art.quelle) {
    case TNamenslisteQuelle::FISDamen:
    case TNamenslisteQuelle::FISHerren: return LoadStr(Msg::KeineFISPunkteliste);
    case TNamenslisteQuelle::RKBAllgemein: return LoadStr(Msg::KeineAllgemeinePunkteliste);
    case TNamenslisteQuelle::RKBSchueler: return LoadStr(Msg::KeineSchuelerPunkteliste);
    case TNamenslisteQuelle::Alternativ: return LoadStr(Msg::KeineAlternativePunkteliste);
    case TNamenslisteQuelle::Lokal: break;
    }
    return LoadStr(Msg::LokaleNamenslisteLeer);
}

QString NamenslisteTitel(const QSqlDatabase &stammdat, const TNamenslisteArt &art)
{
    if (art.quelle == TNamenslisteQuelle::Lokal)
        return LoadStr(Msg::NamenslisteLokal);
    // Only lists with a version row get here; the local one, whose versionTyp is -1, has already
    // returned.
    const QVariant version =
        DbScalar(stammdat, QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=?"), {art.versionTyp});
    if (version.isNull())
        return LoadStr(Msg::TabNamensliste);
    return Format(LoadStr(Msg::NamenslisteVersion), {version.toString()});
}

QString TNamenPerson::Caption() const { return nachname + QStringLiteral(", ") + vorname; }

// ---- reading ---------------------------------------------------------------------------------------

namespace {

// One statement on the connection's own handle: the rows come as UTF-8 straight into the list's
// buffers, without a QVariant or a QString per field.
class TRohAbfrage {
public:
    // When preparing fails the constructor throws and the destructor does not run. Nothing leaks,
    // because SQLite sets the statement pointer to null on an error.
    TRohAbfrage(const QSqlDatabase &db, const QString &sql) : m_db(SqliteCollation::Handle(db))
    {
        if (!m_db)
            throw EDatabaseError(LoadStr(Msg::StammdatenbankNichtOffen));
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            Fehler();
    }
    // Finalizing a null statement does nothing. Copying is deleted below because two objects would
    // finalize the same statement.
    ~TRohAbfrage() { sqlite3_finalize(m_stmt); }
    TRohAbfrage(const TRohAbfrage &) = delete;
    TRohAbfrage &operator=(const TRohAbfrage &) = delete;

    // Parameters count from 1, while the columns of the readers below count from 0. SQLite refuses
    // a binding once stepping has begun, so bind before the first Weiter.
    void Binden(int pos, int wert)
    {
        if (sqlite3_bind_int(m_stmt, pos, wert) != SQLITE_OK)
            Fehler();
    }
    // Moves to the next row; false means the end of the rows. Any other result throws, so a read
    // that breaks off is not mistaken for a shorter list.
    bool Weiter()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fehler();
        return false;
    }
    // Ask this before reading the same column as text or number: SQLite leaves the type undefined
    // after a conversion.
    bool Null(int spalte) const { return sqlite3_column_type(m_stmt, spalte) == SQLITE_NULL; }
    // The view points into SQLite's own memory and holds only until the next Weiter or the end of
    // the statement, so copy what has to last. The text is fetched before its length because the
    // fetch may convert the value. NULL gives an empty view.
    QByteArrayView Text(int spalte) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, spalte));
        return t ? QByteArrayView(t, sqlite3_column_bytes(m_stmt, spalte)) : QByteArrayView();
    }
    // NULL reads as 0 here and in Ganzzahl, so a caller that has to tell the two apart asks Null
    // first.
    double Zahl(int spalte) const { return sqlite3_column_double(m_stmt, spalte); }
    int Ganzzahl(int spalte) const { return sqlite3_column_int(m_stmt, spalte); }

private:
    [[noreturn]] void Fehler() const
    {
        // The low byte is the primary result code: an extended code such as 517 becomes 5 (busy),
        // so callers can compare with the plain codes.
        const int code = sqlite3_errcode(m_db) & 0xFF;
        throw EDatabaseError(SqliteErrorText(code, QString::fromUtf8(sqlite3_errmsg(m_db))), code);
    }

    // Borrowed from the Qt connection and not closed here; the connection has to stay open as long
    // as this object lives.
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Rounds down to whole days before counting from the epoch: 100.75 is day 100, and -0.5 is day -1,
// where plain truncation would give day 0.
int JahrAusTagesnummer(double tag) { return DayNumberEpoch().addDays(qint64(std::floor(tag))).year(); }

} // namespace

std::shared_ptr<const TNamenslisteDaten> LeseNamenslisteDaten(const QSqlDatabase &stammdat, const TNamenslisteArt &art)
{
    // Association id to abbreviation in UTF-8, filled for the alternative list only. The rows
    // below hold views into these byte arrays, so the map must outlive the loop and stay unchanged
    // in it.
    std::map<int, QByteArray> verbaende;
    if (art.quelle == TNamenslisteQuelle::Alternativ) {
        QSqlQuery vg = DbExec(stammdat, QStringLiteral("SELECT id, abkz FROM tblVG"));
        while (DbNext(vg))
            verbaende[VarToIntNull(vg.value(0))] = VarToStrNull(vg.value(1)).toUtf8();
    }
    const bool fis = IstFIS(art.quelle);
    // A FIS table has no column for the sex; the table itself tells it. For other sources this
    // value is not used.
    const QByteArrayView geschlecht = art.quelle == TNamenslisteQuelle::FISDamen ? "W" : "M";

    auto daten = std::make_unique<TNamenslisteDaten>();
    TRohAbfrage q(stammdat, ListenAbfrage(art.quelle));
    const bool rkb = art.quelle == TNamenslisteQuelle::RKBAllgemein || art.quelle == TNamenslisteQuelle::RKBSchueler;
    if (rkb)
        q.Binden(1, art.quelle == TNamenslisteQuelle::RKBAllgemein ? 0 : 1);
    {
        // The buffers made to size at once: growing them copies everything each time, and a new
        // program pays each copy in fresh pages.
        TRohAbfrage n(stammdat, ListenAbfrage(art.quelle, true));
        if (rkb)
            n.Binden(1, art.quelle == TNamenslisteQuelle::RKBAllgemein ? 0 : 1);
        // The count only sizes the buffers. The persons come from `q`, so a count that no longer
        // fits costs time but loses no row.
        if (n.Weiter())
            daten->Reservieren(size_t(std::max(0, n.Ganzzahl(0))));
    }

    // Reused for every row. The views become stale with the next step, which is why Anfuegen
    // copies the texts within the same pass.
    QByteArrayView texte[TNamenslisteDaten::FeldAnzahl];
    double punkte[5];
    while (q.Weiter()) {
        using D = TNamenslisteDaten;
        texte[D::Code] = q.Text(0);
        texte[D::Nachname] = q.Text(1);
        texte[D::Vorname] = q.Text(2);
        texte[D::Verein] = q.Text(3);
        // FIS tables store the birth date as a day number, from which the year is taken; the
        // others store the year itself. NULL becomes 0, no birth year.
        const int jahrgang = q.Null(4) ? 0 : fis ? JahrAusTagesnummer(q.Zahl(4)) : q.Ganzzahl(4);
        texte[D::Geschlecht] = fis ? geschlecht : q.Text(5);
        texte[D::Strasse] = q.Text(6);
        texte[D::Plz] = q.Text(7);
        texte[D::Ort] = q.Text(8);
        if (art.quelle == TNamenslisteQuelle::Alternativ) {
            // A code starting with "05" looks up id 5. A code without a number gives -1, and an id
            // that is not in the map leaves the nation empty.
            const auto it = verbaende.find(VerbandsId(QString::fromUtf8(texte[D::Code]), 2));
            texte[D::Nation] = it != verbaende.end() ? QByteArrayView(it->second) : QByteArrayView();
        } else {
            // For the association lists this is the constant GER, for the local list its own
            // column, and for FIS NULL and therefore empty.
            texte[D::Nation] = q.Text(9);
        }
        // A missing value is no points, never 0.00 (the best there is).
        for (int i = 0; i < 5; ++i)
            punkte[i] = q.Null(10 + i) ? KeinePunkte : q.Zahl(10 + i);
        daten->Anfuegen(texte, jahrgang, punkte);
    }
    // Rows were appended in the order SQLite gave them; the sorted copy replaces them, and the
    // unsorted buffers are freed on return. The club takes part in the order only for the local
    // list.
    return std::make_shared<const TNamenslisteDaten>(daten->Geordnet(art.quelle == TNamenslisteQuelle::Lokal));
}

// ---- the persons in memory ------------------------------------------------------------------------

void TNamenslisteDaten::Reservieren(size_t personen)
{
    // The extra position is the leading 0 that both position vectors start with: 50,000 persons
    // need 450,001 text positions and 150,001 key positions. The 40 and 32 characters per person
    // are estimates, and the buffers grow when texts are longer.
    m_zahlen.reserve(personen);
    m_textPos.reserve(personen * FeldAnzahl + 1);
    m_schluesselPos.reserve(personen * 3 + 1);
    m_text.reserve(personen * 40);
    m_schluessel.reserve(personen * 32);
}

// Each person adds nine end positions, three key ends and one entry of numbers, and Text and
// Schluessel rely on these fixed strides. The first name (field 2) of person 2 lies between
// positions 20 and 21, since 2 * 9 + 2 = 20. Texts must arrive in the order of Feld.
void TNamenslisteDaten::Anfuegen(const QByteArrayView (&texte)[FeldAnzahl], int jahrgang, const double (&punkte)[5])
{
    for (const QByteArrayView &t : texte) {
        // Names are mostly ASCII; anything else goes through the decoder.
        bool ascii = true;
        for (char c : t)
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        // Each ASCII byte is one UTF-16 unit and is just widened. Done to a multi-byte character
        // this would give one wrong character per byte: "Ü" is two bytes in UTF-8.
        if (ascii)
            m_text.append(t.begin(), t.end());
        else {
            const QString u = QString::fromUtf8(t);
            m_text.append(reinterpret_cast<const char16_t *>(u.utf16()), size_t(u.size()));
        }
        // An empty text adds its end too, equal to the one before, which keeps the stride intact.
        // Positions have 32 bits, so the whole buffer must stay below 2^32 units.
        m_textPos.push_back(quint32(m_text.size()));
    }
    // This order fixes the key numbers: 0 is the code, 1 the surname, 2 the first name.
    for (Feld f : {Code, Nachname, Vorname}) {
        SqliteCollation::AppendFolded(texte[f], m_schluessel);
        m_schluesselPos.push_back(quint32(m_schluessel.size()));
    }
    m_zahlen.push_back({jahrgang, punkte[0], punkte[1], punkte[2], punkte[3], punkte[4]});
}

void TNamenslisteDaten::Anfuegen(const TNamenPerson &p)
{
    // Owns the bytes that the views in `texte` point to, so it has to live until the call below
    // returns. The order is that of Feld.
    QByteArray utf8[FeldAnzahl] = {p.code.toUtf8(),   p.nachname.toUtf8(),   p.vorname.toUtf8(),
                                   p.verein.toUtf8(), p.geschlecht.toUtf8(), p.strasse.toUtf8(),
                                   p.plz.toUtf8(),    p.ort.toUtf8(),        p.nation.toUtf8()};
    QByteArrayView texte[FeldAnzahl];
    for (int i = 0; i < FeldAnzahl; ++i)
        texte[i] = utf8[i];
    Anfuegen(texte, p.jahrgang, {p.dh, p.sl, p.gs, p.sg, p.sc});
}

namespace {

// The first eighteen folded units of a key, seven bits each in two words, in an order that agrees
// with the keys' own: the end sorts first, and a unit of 127 or above stands for every such unit
// and ends the prefix. Keys whose prefixes differ are ordered by them alone.
std::pair<quint64, quint64> Praefix(std::u32string_view key)
{
    // Each word takes nine codes of seven bits, 63 in all, the first code in the highest place.
    // The code 0 after the end of a key puts the shorter one first: "MAIER" and "MAIERHOFER" agree
    // in five codes, then 0 stands against the code of the sixth letter.
    quint64 w[2] = {0, 0};
    bool zuEnde = false;
    for (int i = 0; i < 18; ++i) {
        quint64 code = 0;
        if (!zuEnde && size_t(i) < key.size()) {
            const char32_t u = key[size_t(i)];
            code = u < 127 ? quint64(u) + 1 : 127;
            zuEnde = u >= 127;
        } else {
            zuEnde = true;
        }
        w[i / 9] = (w[i / 9] << 7) | code;
    }
    return {w[0], w[1]};
}

} // namespace

TNamenslisteDaten TNamenslisteDaten::Geordnet(bool mitVerein) const
{
    using SqliteCollation::Compare;
    // The order of the collation GERMAN: the folded keys first, the accents only between texts
    // that fold alike.
    const auto vorher = [&](int a, int b) {
        // The surname is settled completely, accents included, before the first name is looked at.
        // Texts that differ but compare as equal fall through to the next field.
        for (const Feld f : {Nachname, Vorname}) {
            const int k = f == Nachname ? 1 : 2;
            if (const int c = Schluessel(a, k).compare(Schluessel(b, k)))
                return c < 0;
            const QStringView ta = Text(a, f), tb = Text(b, f);
            if (ta != tb)
                if (const int c = Compare(ta, tb))
                    return c < 0;
        }
        if (mitVerein) {
            // No folded key is kept for the club, so the collation compares the texts directly.
            const QStringView ta = Text(a, Verein), tb = Text(b, Verein);
            if (ta != tb)
                return Compare(ta, tb) < 0;
        }
        // Equal persons must answer false in both directions, as the sort requires.
        return false;
    };
    // Sorted on the surname's prefix kept beside the index; only equal prefixes look further,
    // so most comparisons touch no person.
    struct TSortKey {
        std::pair<quint64, quint64> praefix;
        int index;
    };
    std::vector<TSortKey> folge(static_cast<size_t>(Anzahl()));
    for (int i = 0; i < Anzahl(); ++i)
        folge[size_t(i)] = {Praefix(Schluessel(i, 1)), i};
    // Stable, so persons that compare as equal keep the order in which they were appended. What
    // gets sorted is the small key with its index; the persons are copied once, afterwards.
    std::stable_sort(folge.begin(), folge.end(), [&](const TSortKey &a, const TSortKey &b) {
        if (a.praefix != b.praefix)
            return a.praefix < b.praefix;
        return vorher(a.index, b.index);
    });

    TNamenslisteDaten d;
    d.m_text.reserve(m_text.size());
    d.m_textPos.reserve(m_textPos.size());
    d.m_schluessel.reserve(m_schluessel.size());
    d.m_schluesselPos.reserve(m_schluesselPos.size());
    d.m_zahlen.reserve(m_zahlen.size());
    for (const TSortKey &s : folge) {
        const int i = s.index;
        const size_t k = size_t(i) * FeldAnzahl;
        // The nine texts of a person lie side by side and are copied as one block; only their
        // positions need adjusting.
        d.m_text.append(m_text.data() + m_textPos[k], m_textPos[k + FeldAnzahl] - m_textPos[k]);
        // The distance between new and old place, in unsigned arithmetic that may wrap. A person
        // at 100 to 130 copied to 20 to 50 has the shift 50 - 130, that is -80 modulo 2^32; a
        // field end at 110 becomes 30, as the addition wraps back.
        const quint32 verschoben = quint32(d.m_text.size()) - m_textPos[k + FeldAnzahl];
        for (int f = 1; f <= FeldAnzahl; ++f)
            d.m_textPos.push_back(m_textPos[k + size_t(f)] + verschoben);
        // The same move for the block of three folded keys, which spares folding them again.
        const size_t ks = size_t(i) * 3;
        d.m_schluessel.append(m_schluessel.data() + m_schluesselPos[ks], m_schluesselPos[ks + 3] - m_schluesselPos[ks]);
        const quint32 verschobenK = quint32(d.m_schluessel.size()) - m_schluesselPos[ks + 3];
        for (int f = 1; f <= 3; ++f)
            d.m_schluesselPos.push_back(m_schluesselPos[ks + size_t(f)] + verschobenK);
        d.m_zahlen.push_back(m_zahlen[size_t(i)]);
    }
    return d;
}

TNamenPerson TNamenslisteDaten::Person(int i) const
{
    // The texts are copied, so the person outlives the list. `i` must lie between 0 and Anzahl() -
    // 1.
    TNamenPerson p;
    p.code = Text(i, Code).toString();
    p.nachname = Text(i, Nachname).toString();
    p.vorname = Text(i, Vorname).toString();
    p.verein = Text(i, Verein).toString();
    p.geschlecht = Text(i, Geschlecht).toString();
    p.strasse = Text(i, Strasse).toString();
    p.plz = Text(i, Plz).toString();
    p.ort = Text(i, Ort).toString();
    p.nation = Text(i, Nation).toString();
    const TZahlen &z = m_zahlen.at(size_t(i));
    p.jahrgang = z.jahrgang;
    p.dh = z.dh;
    p.sl = z.sl;
    p.gs = z.gs;
    p.sg = z.sg;
    p.sc = z.sc;
    return p;
}

// ---- the cache -------------------------------------------------------------------------------------

TNamenslisteCache::TStand TNamenslisteCache::StandVon(const QSqlDatabase &stammdat, const TNamenslisteArt &art)
{
    TStand s;
    // Changes through another connection move data_version, those through this one
    // total_changes(); the file's size and time catch a file replaced under a new connection.
    s.datei = stammdat.databaseName();
    // data_version and total_changes have meaning only when compared on the same connection, so
    // the handle belongs to the state. It is compared and not dereferenced.
    s.handle = SqliteCollation::Handle(stammdat);
    s.dataVersion = DbScalar(stammdat, QStringLiteral("PRAGMA data_version")).toLongLong();
    s.changes = DbScalar(stammdat, QStringLiteral("SELECT total_changes()")).toLongLong();
    const QFileInfo fi(s.datei);
    s.groesse = fi.size();
    s.geaendert = fi.lastModified().toMSecsSinceEpoch();
    // Without a version row the value stays an invalid QVariant, which equals that of the next
    // state and so forces no new reading.
    if (art.versionTyp >= 0)
        s.version =
            DbScalar(stammdat, QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=?"), {art.versionTyp});
    return s;
}

std::shared_ptr<const TNamenslisteDaten> TNamenslisteCache::Liste(const QSqlDatabase &stammdat,
                                                                  const TNamenslisteArt &art)
{
    // Taken before the reading: a change committed in between leaves the kept state older than the
    // file, and the next request reads again. Taken afterwards, it could pass off old persons as
    // current.
    const TStand stand = StandVon(stammdat, art);
    const int key = int(art.quelle);
    const auto it = m_listen.find(key);
    if (it != m_listen.end() && it->second.stand == stand)
        return it->second.daten;
    // Dropped before the reading, so a read that throws leaves no entry behind. Frames still
    // showing the old list keep it alive through their own pointer.
    m_listen.erase(key);
    auto daten = LeseNamenslisteDaten(stammdat, art);
    m_listen[key] = {stand, daten};
    return daten;
}

TNamenslisteCache *TNamenslisteCache::Von(QObject *owner)
{
    if (!owner)
        return nullptr;
    // Only direct children count, so a cache belonging to a nested window is not picked up. A new
    // cache gets the owner as its parent and is deleted with it.
    if (auto *c = owner->findChild<TNamenslisteCache *>(QString(), Qt::FindDirectChildrenOnly))
        return c;
    return new TNamenslisteCache(owner);
}

// The result is meant as `codeLaenge` for Filtern. Seven typed characters must match whole in a
// FIS list but are still a prefix where the length is 8 or 9.
int NamenslisteCodeLaenge(int typ)
{
    if (IsFISArt(typ))
        return 7;
    if (IsVerbandsart(typ))
        return 8;
    return 9;
}

// ---- the list in memory ---------------------------------------------------------------------------

void TNamensliste::Laden(const QSqlDatabase &stammdat, const TNamenslisteArt &art, TNamenslisteCache *cache)
{
    // Emptied first, so a read that throws leaves no persons of the previous list. The kind is set
    // before the reading as well, and Art() names the requested list even after a failure.
    Leeren();
    m_art = art;
    Setzen(cache ? cache->Liste(stammdat, art) : LeseNamenslisteDaten(stammdat, art), art);
}

void TNamensliste::Setzen(std::vector<TNamenPerson> personen, const TNamenslisteArt &art)
{
    // Keeps the persons in the order given and does not sort them; the first hit of SucheCaption
    // depends on that order.
    auto daten = std::make_shared<TNamenslisteDaten>();
    daten->Reservieren(personen.size());
    for (const TNamenPerson &p : personen)
        daten->Anfuegen(p);
    Setzen(std::move(daten), art);
}

void TNamensliste::Setzen(std::shared_ptr<const TNamenslisteDaten> daten, const TNamenslisteArt &art)
{
    m_art = art;
    m_daten = std::move(daten);
    // The rows are indexes into the previous persons and would point at wrong ones, or past the
    // end, in the new list.
    m_zeilen.clear();
}

void TNamensliste::Leeren()
{
    // The kind of list stays, so Art() still answers for an emptied list.
    m_daten.reset();
    m_zeilen.clear();
}

namespace {

std::u32string Gefaltet(const QString &text)
{
    std::u32string out;
    // The temporary UTF-8 bytes live until the end of this statement, long enough for the view. It
    // is the folding Anfuegen uses for the stored keys; with another one the comparisons would
    // miss.
    SqliteCollation::AppendFolded(QByteArrayView(text.toUtf8()), out);
    return out;
}

} // namespace

void TNamensliste::Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge)
{
    const QString c = code.trimmed();
    // For a length of 7, "123456" finds every code that begins so, while "1234567" finds only
    // itself. The length is measured on the trimmed text before folding.
    const bool codeGanz = !c.isEmpty() && c.size() == codeLaenge;
    const std::u32string fc = Gefaltet(c), fn = Gefaltet(nachname.trimmed()), fv = Gefaltet(vorname.trimmed());

    // Cleared before the check for a list, so no rows remain when there are no persons.
    m_zeilen.clear();
    if (!m_daten)
        return;
    const TNamenslisteDaten &d = *m_daten;
    for (int i = 0, n = d.Anzahl(); i < n; ++i) {
        const std::u32string_view kc = d.Schluessel(i, 0);
        // Every key starts with an empty text, so an empty field excludes nobody and needs no case
        // of its own.
        if (codeGanz ? kc != fc : !kc.starts_with(fc))
            continue;
        if (!d.Schluessel(i, 1).starts_with(fn) || !d.Schluessel(i, 2).starts_with(fv))
            continue;
        // Indexes are added in ascending order, so the rows keep the order of the list.
        m_zeilen.push_back(i);
    }
}

int TNamensliste::SucheCaption(const QString &text) const
{
    if (text.isEmpty() || !m_daten)
        return -1;
    // The text is not trimmed here: a space typed at the end has to match as well.
    const std::u32string f = Gefaltet(text);
    const std::u32string_view trenner = U", ";
    // The caption's key is the surname's, ", " and the first name's: folding goes character by
    // character. A linear scan: the first row in list order, whether or not the database's order
    // agrees with the folded captions at every comma.
    for (size_t i = 0; i < m_zeilen.size(); ++i) {
        const std::u32string_view n = m_daten->Schluessel(m_zeilen[i], 1);
        std::u32string_view rest(f);
        // As long as the typed text is no longer than the surname, the surname alone decides.
        // "maier, h" has 8 characters, so it is tested against "MAIERHOFER" here and fails at the
        // comma.
        if (rest.size() <= n.size()) {
            if (n.starts_with(rest))
                return int(i);
            continue;
        }
        if (!rest.starts_with(n))
            continue;
        rest.remove_prefix(n.size());
        // What follows the surname may be part of the separator or go beyond it. For "maier, h"
        // and the surname "MAIER" the rest is ", h": the separator fits, and the first name has to
        // begin with "h". For "maier," the comma alone is enough.
        if (rest.size() <= trenner.size() ? trenner.starts_with(rest)
                                          : rest.starts_with(trenner)
                    && m_daten->Schluessel(m_zeilen[i], 2).starts_with(rest.substr(trenner.size())))
            return int(i);
    }
    return -1;
}

int TNamensliste::EinzigeGenaue(const QString &nachname, const QString &vorname) const
{
    const std::u32string fn = Gefaltet(nachname.trimmed()), fv = Gefaltet(vorname.trimmed());
    // An empty name would equal the empty key of a person lacking that name, so it is refused
    // beforehand.
    if (fn.empty() || fv.empty() || !m_daten)
        return -1;
    int gefunden = -1;
    for (size_t i = 0; i < m_zeilen.size(); ++i) {
        if (m_daten->Schluessel(m_zeilen[i], 1) != fn || m_daten->Schluessel(m_zeilen[i], 2) != fv)
            continue;
        // A second person of the same name makes the choice ambiguous. Only the rows left by
        // Filtern are compared, so a typed code can still separate the two.
        if (gefunden >= 0)
            return -1;
        gefunden = int(i);
    }
    return gefunden;
}

int TNamensliste::UebernahmeZeile(int ausgewaehlt) const
{
    // A selection outside the current rows, such as one left from before a narrowing, counts as
    // none; then a single remaining row is taken.
    if (ausgewaehlt >= 0 && ausgewaehlt < Anzahl())
        return ausgewaehlt;
    return Anzahl() == 1 ? 0 : -1;
}

// ---- take-over ------------------------------------------------------------------------------------

QString VerbandAusCode(const QSqlDatabase &stammdat, const QString &code, bool austrian)
{
    // "51234" names association 5 in the Austrian variant and 51 otherwise. A code without a
    // number returns before the database is asked.
    const int id = VerbandsId(code, austrian ? 1 : 2);
    if (id < 0)
        return QString();
    return VarToStrNull(DbScalar(stammdat, QStringLiteral("SELECT abkz FROM tblVG WHERE id=?"), {id}));
}

int KlasseFuerPerson(const QSqlDatabase &bewerbDb, const TBewerb &bewerb, const QString &kategorie, int jahrgang)
{
    // Class 0 stands for no class, and the competition's file is not asked for it.
    if (!bewerb.klassenwertung || !bewerb.jahrgang_aktiv)
        return 0;
    return FindKlasse(bewerbDb, bewerb, kategorie, KlassenJahrgang(jahrgang));
}

void UebernimmPerson(const TNamenPerson &person, const TBewerb &bewerb, const QSqlDatabase &bewerbDb,
                     const QSqlDatabase &stammdat, bool austrian, TTeilnehmerDaten &rec)
{
    // Filled apart and put in at the end: a failed lookup leaves the entry as it was.
    TTeilnehmerDaten neu = rec;
    // Fields not assigned below, such as the start number, keep the values copied from `rec`.
    neu.code = person.code;
    neu.sex = person.geschlecht;
    neu.nachname = person.nachname;
    neu.vorname = person.vorname;
    if (IsFISArt(bewerb.typ)) {
        // FIS persons carry the nation in `verein`, so it goes to the nation and the club already
        // in the record stays.
        neu.nation = person.verein;
    } else if (IsVerbandsart(bewerb.typ)) {
        neu.verein = person.verein;
        neu.nation = VerbandAusCode(stammdat, person.code, austrian);
    } else {
        neu.verein = person.verein;
        neu.nation = person.nation;
    }
    neu.jahrgang = person.jahrgang;

    // Per discipline index (DisziplinKuerzel): the slalom value serves both slaloms and the
    // sixth discipline.
    neu.punkte = {person.dh, person.sg, person.gs, person.sl, person.sl, person.sl};
    neu.pktesc = person.sc;

    neu.strasse = person.strasse;
    neu.plz = person.plz;
    neu.ort = person.ort;
    // Comes after sex and birth year are set, because the class is looked up by the new values and
    // not by those of the previous entry.
    neu.klasse = KlasseFuerPerson(bewerbDb, bewerb, neu.sex, neu.jahrgang);
    // The only write to `rec`, after the last lookup that may throw.
    rec = std::move(neu);
}

bool VereinFreiNachUebernahme(const TBewerb &bewerb)
{
    return bewerb.verein_aktiv && !IsVerbandsartMitPunkten(bewerb.typ);
}
