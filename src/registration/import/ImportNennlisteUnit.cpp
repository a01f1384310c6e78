/*
 * Takes the text member for the current competition number out of a zip and stores its lines as
 * rows of tblTeilnehmer. ImportNennliste reads the file, ImportNennlisteData picks and decodes the
 * member, and ImportNennlisteText drives one TNennlisteImport over the lines. Begin must run
 * before the first line: it maps the header's columns, indexes the participants already stored and
 * opens the points list that belongs to the competition type. Each line is then matched against
 * both, merged into one record, checked against the limits and inserted or updated. The
 * participant index is kept in step after every stored line, so later lines find the riders that
 * earlier ones brought in. TLineBatch groups the lines into transactions, and the counts reported
 * after an error are those of the last commit that held.
 */
#include "registration/import/ImportNennlisteUnit.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportCommon.h"
#include "registration/import/ImportProgress.h"
#include "registration/import/ImportText.h"
#include "registration/TeilnehmerFelder.h"
#include "registration/import/ListFields.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Year of a date kept as a number of days since DayNumberEpoch; 0 stands for no usable date. The
// floor takes a fraction to the day it lies in, also before the epoch: 45.75 is day 45 and -0.5 is
// day -1.
int YearOfDayNumber(const QVariant &v)
{
    if (v.isNull())
        return 0;
    const double day = VarToFloatNull(v);
    // The bound comes before the cast: a NaN, an infinity or a huge number has no defined value as
    // qint64.
    if (!std::isfinite(day) || std::fabs(day) > 3.0e6)
        return 0;
    return DayNumberEpoch().addDays(qint64(std::floor(day))).year();
}

bool SameText(const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) == 0; }

// The line's text differs from the stored one only where the line has "?": a list written in a
// code page that lacks some of the stored letters brings each of them back as one "?".
bool NurFragezeichenAnders(const QString &gespeichert, const QString &zeile)
{
    // Stays false while the texts are the same, so equal names do not count as a difference here.
    // Stored "Müller" against "M?ller" gives true, against "Muller" false at the second letter,
    // and against "M?lle" false at the end because a stored letter is left over.
    bool anders = false;
    qsizetype i = 0;
    for (const QChar c : zeile) {
        if (i >= gespeichert.size())
            return false;
        const QChar g = gespeichert.at(i);
        // A stored character outside the BMP takes two QChars but came back as one "?", so the
        // position in the stored text moves on by two while the line moves by one.
        const qsizetype breite =
            g.isHighSurrogate() && i + 1 < gespeichert.size() && gespeichert.at(i + 1).isLowSurrogate() ? 2 : 1;
        // A "?" that is stored as "?" too is a match and not a lost letter; any other stored
        // character under it makes the difference.
        if (c == QLatin1Char('?'))
            anders = anders || breite == 2 || g != c;
        else if (breite == 2 || g != c)
            return false;
        i += breite;
    }
    return anders && i == gespeichert.size();
}

// A name of the line names the stored one: equal after the collation's folding, or lost letters
// only.
bool GleicherName(const QString &gespeichert, const QString &zeile)
{
    return SqliteCollation::Fold(gespeichert) == SqliteCollation::Fold(zeile)
        || NurFragezeichenAnders(gespeichert, zeile);
}

// "MAIER Hans (1990)": the rider a note names.
QString Fahrer(const TTeilnehmer &t)
{
    QString text = t.nachname;
    if (!t.vorname.isEmpty())
        text += QLatin1Char(' ') + t.vorname;
    // A year of 0 means that none is known, so the brackets are left out.
    if (t.jahrgang != 0)
        text += QStringLiteral(" (") + QString::number(t.jahrgang) + QLatin1Char(')');
    return text;
}

// The widths of a participant's names and club.
constexpr qsizetype kNennNameBreite = 75;

// A name as the participant holds it once stored: without blanks around it and cut to its field,
// so that the next import of the same list finds him again.
QString GespeicherterName(const QString &name) { return name.trimmed().left(kNennNameBreite); }

// The participant's columns as FindTeilnehmer copies them, in this order.
QString TeilnehmerColumns()
{
    QString sql = QStringLiteral("id, code, sex, nachname, vorname, verein, nation, jahrgang, klasse");
    for (int d = 0; d < DisziplinCount; ++d)
        sql += QStringLiteral(", ") + AktivColumns.at(size_t(d));
    for (int d = 0; d < DisziplinCount; ++d)
        sql += QStringLiteral(", ") + PunkteColumns.at(size_t(d));
    return sql + QStringLiteral(", strasse, plz, ort, pktesc");
}

// Fills the record by position alone: the reads must follow the order of TeilnehmerColumns
// exactly. A column added there in the middle shifts every value after it unless it is read at the
// same place here.
void ReadTeilnehmer(const ImportCommon::TFastSelect &q, TTeilnehmer &r)
{
    int i = 0;
    r.id = VarToIntNull(q.Value(i++));
    r.code = VarToStrNull(q.Value(i++));
    r.sex = VarToStrNull(q.Value(i++));
    r.nachname = VarToStrNull(q.Value(i++));
    r.vorname = VarToStrNull(q.Value(i++));
    r.verein = VarToStrNull(q.Value(i++));
    r.nation = VarToStrNull(q.Value(i++));
    r.jahrgang = VarToIntNull(q.Value(i++));
    r.klasse = VarToIntNull(q.Value(i++));
    for (int d = 0; d < DisziplinCount; ++d)
        r.aktiv[size_t(d)] = VarToBoolNull(q.Value(i++));
    for (int d = 0; d < DisziplinCount; ++d)
        r.punkte[size_t(d)] = VarToFloatNull(q.Value(i++));
    r.strasse = VarToStrNull(q.Value(i++));
    r.plz = VarToStrNull(q.Value(i++));
    r.ort = VarToStrNull(q.Value(i++));
    r.pktesc = VarToFloatNull(q.Value(i++));
}

} // namespace

// --- the member and the header ----------------------------------------------------------------

int NennlisteVergleichslaenge(int typ, const QString &bewerbsnummer)
{
    // Number of leading characters by which a member name is compared. For a club type it is "T_"
    // plus the whole number: with "123" that is 5, so the comparison ends after "T_123" and the
    // rest of the member name is free.
    if (IsFISArt(typ))
        return 9;
    if (IsVereinsart(typ))
        return int(bewerbsnummer.size()) + 2;
    return 10;
}

// Index of the first member whose beginning matches, ignoring case, or -1. Both sides are cut to
// the same length: with "1234" and a FIS type "T_1234.txt" is compared as "T_1234.tx". The
// comparison starts at the first character, so a folder in front of the name prevents a match.
int FindNennlisteMember(const QStringList &memberNames, int typ, const QString &bewerbsnummer)
{
    const int n = NennlisteVergleichslaenge(typ, bewerbsnummer);
    const QString wanted = (QStringLiteral("T_") + bewerbsnummer + QStringLiteral(".txt")).left(n);
    for (int i = 0; i < memberNames.size(); ++i) {
        if (memberNames.at(i).left(n).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Splits the header into names and notes the position of each known one. A column whose name does
// not occur keeps the default of TNennlisteSpalten, and unknown names only take up their position.
TNennlisteSpalten ReadNennlisteHeader(QStringView header)
{
    // A TAB always ends a name, so the names keep the positions of the values below them; blanks
    // end a name too, double quotes group.
    QStringList names;
    QString name;
    bool quoted = false;
    // Set once a name has begun, even an empty one: a pair of quotes with nothing between them
    // still takes a position, which the length of the name alone would not show.
    bool pending = false;
    for (const QChar c : header) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            pending = true;
        } else if (c == QLatin1Char('\t') && !quoted) {
            // Added even when empty, because an unnamed column still has values below it: in
            // "code", TAB, TAB, "nachname" the surname is at position 2, not 1.
            names << name;
            name.clear();
            pending = false;
        } else if (c == QLatin1Char(' ') && !quoted) {
            // Only a name that has begun is ended by a blank, so several blanks in a row or one
            // after a TAB add no empty names.
            if (pending || !name.isEmpty()) {
                names << name;
                name.clear();
                pending = false;
            }
        } else {
            name += c;
            pending = true;
        }
    }
    if (pending || !name.isEmpty())
        names << name;

    TNennlisteSpalten s;
    const struct {
        const char *name;
        int TNennlisteSpalten::*column;
    } columns[] = {{"code", &TNennlisteSpalten::code},       {"nachname", &TNennlisteSpalten::nachname},
                   {"vorname", &TNennlisteSpalten::vorname}, {"geschlecht", &TNennlisteSpalten::geschlecht},
                   {"verein", &TNennlisteSpalten::verein},   {"nvg", &TNennlisteSpalten::nvg},
                   {"jg", &TNennlisteSpalten::jg},           {"punkte", &TNennlisteSpalten::punkte},
                   {"adr_str", &TNennlisteSpalten::adr_str}, {"adr_plz", &TNennlisteSpalten::adr_plz},
                   {"adr_ort", &TNennlisteSpalten::adr_ort}};
    // The first occurrence of a name counts, ignoring case; a later column of the same name is not
    // looked at.
    for (const auto &c : columns) {
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).toLower() == QLatin1String(c.name)) {
                s.*c.column = i;
                break;
            }
        }
    }
    return s;
}

// --- the points list --------------------------------------------------------------------------

namespace {

// Table that holds the points list of a type. The last case is the local list; the club types have
// no list, and Open returns for them before it asks.
QString PunktelisteTabelle(int typ)
{
    if (IsFISArt(typ))
        return typ == BaFISDamen ? QStringLiteral("tblFISalarl") : QStringLiteral("tblFISalarm");
    return IsVerbandsart(typ) ? QStringLiteral("tblRKBPunkte") : QStringLiteral("tblVerein");
}

// Hash of the text after the collation's folding, so that spellings the collation treats as equal
// get the same value. Different texts can share a hash too, which is why FindCode and FindName
// compare the texts again. The caller's buffer is reused to spare an allocation per row.
size_t FoldedHash(QByteArrayView utf8, std::u32string &buffer)
{
    buffer.clear();
    SqliteCollation::AppendFolded(utf8, buffer);
    return std::hash<std::u32string_view>()(buffer);
}

// Must follow the failing call directly, as SQLite reports the error of the latest call on the
// connection. The mask reduces an extended result code to its primary one: 2067 (unique
// constraint) becomes 19 (constraint).
[[noreturn]] void ThrowSqlite(sqlite3 *h)
{
    const int code = sqlite3_errcode(h) & 0xFF;
    throw EDatabaseError(SqliteErrorText(code, QString::fromUtf8(sqlite3_errmsg(h))), code);
}

} // namespace

// Reads only rowid, code and surname of every row and keeps hashes of the two texts; Lesen fetches
// a whole row once a search needs it. Opening again drops the rows read so far, and with them the
// entries that FindCode and FindName have handed out.
void TPunkteliste::Open(const QSqlDatabase &stammdat, int typ)
{
    m_byCode.clear();
    m_byName.clear();
    m_gelesen.clear();
    m_zeile.reset();
    m_count = 0;
    m_db = stammdat;
    m_typ = typ;
    // The club types have no points list: both indexes stay empty and the count is 0.
    if (IsVereinsart(typ))
        return;
    m_tabelle = PunktelisteTabelle(typ);
    const bool fis = IsFISArt(typ);
    sqlite3 *h = SqliteCollation::Handle(stammdat);
    if (!h)
        throw EDatabaseError(LoadStr(Msg::StammdatenbankNichtOffen));
    const QByteArray sql =
        (QStringLiteral("SELECT rowid, ")
         + (fis ? QStringLiteral("FISCODE, SURNAME") : QStringLiteral("code, nachname")) + QStringLiteral(" FROM ")
         + m_tabelle + (IsVerbandsart(typ) ? QStringLiteral(" WHERE typ=?") : QString()))
            .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        ThrowSqlite(h);
    // Finalizes the statement on every way out, also when ThrowSqlite leaves the function in the
    // middle of the rows.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, &sqlite3_finalize);
    // Only the query on tblRKBPunkte has a placeholder. The types up to BaAllgemeinOhnePunkte read
    // its rows of typ 0, the ones above those of typ 1.
    if (IsVerbandsart(typ) && sqlite3_bind_int(stmt, 1, typ <= BaAllgemeinOhnePunkte ? 0 : 1) != SQLITE_OK)
        ThrowSqlite(h);
    std::u32string buffer;
    // The view points into SQLite's own memory and holds only until the next step, so it is hashed
    // at once and not kept. NULL gives an empty view.
    const auto text = [&](int column) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return t ? QByteArrayView(t, sqlite3_column_bytes(stmt, column)) : QByteArrayView();
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(stmt, 0);
        // A row without code is left out of the code index and can be found by name only; the name
        // index takes every row.
        if (const QByteArrayView code = text(1); !code.isEmpty())
            m_byCode.emplace_back(FoldedHash(code, buffer), rowid);
        m_byName.emplace_back(FoldedHash(text(2), buffer), rowid);
        ++m_count;
    }
    // The loop ends on an error as well as at the last row. Without this test a list read halfway
    // would pass for the whole one, and riders would be refused as missing from it.
    if (rc != SQLITE_DONE)
        ThrowSqlite(h);
    // Sorted by hash, then rowid: Kandidaten finds the range of one hash by binary search and
    // depends on this order.
    std::sort(m_byCode.begin(), m_byCode.end());
    std::sort(m_byName.begin(), m_byName.end());
}

// The full row behind a rowid, read once and then kept. Kandidaten holds pointers to several
// results while it calls this for more, so m_gelesen has to be a container that leaves its
// elements in place as it grows.
const TPunkteliste::TGelesen &TPunkteliste::Lesen(qint64 rowid) const
{
    const auto it = m_gelesen.find(rowid);
    if (it != m_gelesen.end())
        return it->second;
    // Prepared at the first row wanted after Open, which dropped the statement made for the
    // earlier table.
    if (!m_zeile) {
        QString columns;
        if (IsFISArt(m_typ))
            columns = QStringLiteral("FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, GSPOINTS, SGPOINTS, "
                                     "SCPOINTS");
        else if (IsVerbandsart(m_typ))
            columns = QStringLiteral("code, nachname, vorname, verein, jahrgang, geschlecht, punkte");
        else
            columns =
                QStringLiteral("code, nachname, vorname, verein, jahrgang, geschlecht, punkte, strasse, plz, ort, "
                               "nvg");
        m_zeile.emplace(m_db,
                        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + m_tabelle
                            + QStringLiteral(" WHERE rowid=?"));
    }
    ImportCommon::TFastSelect &q = *m_zeile;
    q.Run({rowid});
    TGelesen g;
    g.rowid = rowid;
    TPunktelisteEintrag &e = g.eintrag;
    // The rowid came from Open, so a missing row means that the list changed during the import.
    // The error names table and rowid instead of passing on an empty entry.
    if (!q.Next())
        throw EDatabaseError(LoadStrFmt(Msg::ZeileFehlt, {m_tabelle, rowid}));
    e.code = VarToStrNull(q.Value(0));
    e.nachname = VarToStrNull(q.Value(1));
    e.vorname = VarToStrNull(q.Value(2));
    // For the FIS lists the fourth column is NAT, so this field then carries the nation code;
    // ApplyPunkteliste moves it to the nation.
    e.verein = VarToStrNull(q.Value(3));
    if (IsFISArt(m_typ)) {
        e.jahrgang = YearOfDayNumber(q.Value(4));
        // The gender follows from the table chosen: ladies and men are in separate ones and the
        // query reads no gender.
        e.geschlecht = m_typ == BaFISDamen ? QStringLiteral("W") : QStringLiteral("M");
        e.dh = VarToFloatNull(q.Value(5));
        e.sl = VarToFloatNull(q.Value(6));
        e.gs = VarToFloatNull(q.Value(7));
        e.sg = VarToFloatNull(q.Value(8));
        e.sc = VarToFloatNull(q.Value(9));
    } else {
        e.jahrgang = VarToIntNull(q.Value(4));
        e.geschlecht = VarToStrNull(q.Value(5));
        // These lists have a single points value per person, which stands for every discipline.
        e.dh = e.sl = e.gs = e.sg = e.sc = VarToFloatNull(q.Value(6));
        if (IsVerbandsart(m_typ)) {
            e.nation = QStringLiteral("GER");
        } else {
            e.strasse = VarToStrNull(q.Value(7));
            e.plz = VarToStrNull(q.Value(8));
            e.ort = VarToStrNull(q.Value(9));
            e.nation = VarToStrNull(q.Value(10));
        }
    }
    q.Finish();
    return m_gelesen.emplace(rowid, std::move(g)).first->second;
}

// All rows whose code or surname has the hash of the text, in the list's order. The order matters
// when a list holds several fitting rows, because the searches take the first. Rows that merely
// share the hash are included, and the caller has to sort them out.
std::vector<const TPunkteliste::TGelesen *> TPunkteliste::Kandidaten(const std::vector<TSchluessel> &index,
                                                                     const QString &text) const
{
    std::vector<const TGelesen *> out;
    if (IsVereinsart(m_typ))
        return out;
    std::u32string buffer;
    const size_t hash = FoldedHash(QByteArrayView(text.toUtf8()), buffer);
    // The key with rowid 0 sorts ahead of the positive rowids of the same hash, so the search
    // lands on the first of them.
    for (auto it = std::lower_bound(index.begin(), index.end(), TSchluessel{hash, 0});
         it != index.end() && it->first == hash; ++it)
        out.push_back(&Lesen(it->second));
    // The list's order: surname and first name (the local list: and club) by the collation, then
    // as stored.
    const bool lokal = m_typ > BaBesterDGOhnePunkte;
    std::sort(out.begin(), out.end(), [lokal](const TGelesen *a, const TGelesen *b) {
        if (const int c = SqliteCollation::Compare(a->eintrag.nachname, b->eintrag.nachname))
            return c < 0;
        if (const int c = SqliteCollation::Compare(a->eintrag.vorname, b->eintrag.vorname))
            return c < 0;
        if (lokal)
            if (const int c = SqliteCollation::Compare(a->eintrag.verein, b->eintrag.verein))
                return c < 0;
        // The rowid settles full ties; std::sort alone would leave their order open, and the same
        // file could pick different rows.
        return a->rowid < b->rowid;
    });
    return out;
}

// First row with this code, or nullptr. The entry belongs to the list and is good until the next
// Open.
const TPunktelisteEintrag *TPunkteliste::FindCode(const QString &code) const
{
    for (const TGelesen *g : Kandidaten(m_byCode, code)) {
        if (SameText(g->eintrag.code, code))
            return &g->eintrag;
    }
    return nullptr;
}

// The surname is compared by the collation, but the first name must agree character for character
// and the year must be equal, 0 included. nullptr when no row fits; the entry is owned as in
// FindCode.
const TPunktelisteEintrag *TPunkteliste::FindName(const QString &nachname, const QString &vorname, int jahrgang) const
{
    for (const TGelesen *g : Kandidaten(m_byName, nachname)) {
        const TPunktelisteEintrag &e = g->eintrag;
        if (SameText(e.nachname, nachname) && e.vorname == vorname && e.jahrgang == jahrgang)
            return &e;
    }
    return nullptr;
}

// --- the participants already there ------------------------------------------------------------

void TTeilnehmerIndex::Load(const QSqlDatabase &db)
{
    // The three maps describe the same participants and are emptied together, since Stored looks
    // up an id's old keys in m_byId before it files the id under new ones.
    m_byId.clear();
    m_byName.clear();
    m_byCode.clear();
    ImportCommon::TFastSelect q(db, QStringLiteral("SELECT id, code, nachname, vorname, jahrgang FROM tblTeilnehmer"));
    q.Run({});
    while (q.Next())
        Stored(VarToIntNull(q.Value(0)), VarToStrNull(q.Value(1)), VarToStrNull(q.Value(2)), VarToStrNull(q.Value(3)),
               VarToIntNull(q.Value(4)));
}

// The separator keeps the boundary between the names: without it "AB" with "C" and "A" with "BC"
// would share one key.
QString TTeilnehmerIndex::NameKey(const QString &nachname, const QString &vorname)
{
    return SqliteCollation::Fold(nachname) + QChar(0x1F) + SqliteCollation::Fold(vorname);
}

// Smallest id that fits, or 0 for none. The id lists are in no particular order, so taking the
// lowest makes the choice among namesakes the same in each run.
int TTeilnehmerIndex::Lowest(const QList<int> &ids, const std::function<bool(int, const TKey &)> &fits,
                             const QHash<int, TKey> &byId)
{
    int lowest = 0;
    for (const int id : ids) {
        if ((lowest == 0 || id < lowest) && fits(id, byId.value(id)))
            lowest = id;
    }
    return lowest;
}

// Whether the holder of a code may be the person of the line. For a stored Maier Hans of 1990,
// "Maier Eva" of 1985 passes by the surname and "Huber Hans" of 1990 by first name and year, while
// "Huber Eva" of 1990 does not. Empty names prove nothing and are not compared.
bool TTeilnehmerIndex::DieselbePerson(const TKey &k, const QString &nachname, const QString &vorname, int jahrgang)
{
    if (!nachname.isEmpty() && GleicherName(k.nachname, nachname))
        return true;
    return !vorname.isEmpty() && k.jahrgang == jahrgang && GleicherName(k.vorname, vorname);
}

// Id of the participant with these names and this year, or 0. With an empty code the holder of any
// code fits; otherwise someone with a different code is passed over, so two namesakes of one year
// stay apart by their codes.
int TTeilnehmerIndex::Find(const QString &nachname, const QString &vorname, int jahrgang, const QString &code) const
{
    // One holding the code before one without a code, who is the same rider when names and year
    // are equal: his code comes with a later list.
    const auto pick = [&](const QList<int> &ids, const std::function<bool(const TKey &)> &names) {
        const auto withCode = [&](int, const TKey &k) { return names(k) && SameText(k.code, code); };
        const auto withoutCode = [&](int, const TKey &k) { return names(k) && k.code.isEmpty(); };
        if (code.isEmpty())
            return Lowest(
                ids, [&](int, const TKey &k) { return names(k); }, m_byId);
        const int id = Lowest(ids, withCode, m_byId);
        return id ? id : Lowest(ids, withoutCode, m_byId);
    };
    const int id = pick(m_byName.value(NameKey(nachname, vorname)), [&](const TKey &k) {
        return k.jahrgang == jahrgang && SameText(k.nachname, nachname) && SameText(k.vorname, vorname);
    });
    // The search below walks through all participants, so it runs only for a line that has a "?"
    // in its names and was not found by key.
    if (id || !(nachname.contains(QLatin1Char('?')) || vorname.contains(QLatin1Char('?'))))
        return id;
    // Names with letters lost to "?" have no key of their own.
    const auto same = [](const QString &stored, const QString &line) {
        return SameText(stored, line) || NurFragezeichenAnders(stored, line);
    };
    return pick(m_byId.keys(), [&](const TKey &k) {
        return k.jahrgang == jahrgang && same(k.nachname, nachname) && same(k.vorname, vorname);
    });
}

// Lowest id that holds the code and meets the caller's condition, or 0. An empty code finds
// nobody, or it would match people who simply have none. The other overloads differ only in the
// condition.
int TTeilnehmerIndex::FindCode(const QString &code, const std::function<bool(int, const TKey &)> &fits) const
{
    if (code.isEmpty())
        return 0;
    const auto it = m_byCode.constFind(SqliteCollation::Fold(code));
    if (it == m_byCode.constEnd())
        return 0;
    return Lowest(
        *it, [&](int id, const TKey &k) { return SameText(k.code, code) && fits(id, k); }, m_byId);
}

int TTeilnehmerIndex::FindCode(const QString &code) const
{
    return FindCode(code, [](int, const TKey &) { return true; });
}

// Counts a holder only if DieselbePerson accepts the names and year given.
int TTeilnehmerIndex::FindCode(const QString &code, const QString &nachname, const QString &vorname, int jahrgang) const
{
    return FindCode(code, [&](int, const TKey &k) { return DieselbePerson(k, nachname, vorname, jahrgang); });
}

// Looks only among the ids given; the import passes those it has stored in the current run.
int TTeilnehmerIndex::FindCode(const QString &code, const QSet<int> &among) const
{
    return FindCode(code, [&](int id, const TKey &) { return among.contains(id); });
}

// Records a participant as he now is in the table, whether new or changed. His old name and code
// keys are removed first, or he would still be listed under a name he no longer has. The entry in
// m_byId is replaced last, because the old keys are built from it.
void TTeilnehmerIndex::Stored(int id, const QString &code, const QString &nachname, const QString &vorname,
                              int jahrgang)
{
    const auto old = m_byId.constFind(id);
    if (old != m_byId.constEnd()) {
        m_byName[NameKey(old->nachname, old->vorname)].removeOne(id);
        if (!old->code.isEmpty())
            m_byCode[SqliteCollation::Fold(old->code)].removeOne(id);
    }
    // A code stored with blanks around it by an older import is the code without them.
    const QString trimmed = code.trimmed();
    m_byId.insert(id, {trimmed, nachname, vorname, jahrgang});
    m_byName[NameKey(nachname, vorname)].append(id);
    if (!trimmed.isEmpty())
        m_byCode[SqliteCollation::Fold(trimmed)].append(id);
}

// --- one import -------------------------------------------------------------------------------

TNennlisteImport::TNennlisteImport(const TBewerb &bewerb, const QSqlDatabase &bewerbDb, const QSqlDatabase &stammdat,
                                   int d)
    : m_bewerb(bewerb), m_db(bewerbDb), m_stammdat(stammdat), m_d(d), m_klassen(bewerbDb, bewerb)
{ }

TNennlisteImport::~TNennlisteImport() = default;

// Prepares one run and has to come before the first line. Clearing m_gespeichert makes the test
// for a code given twice concern this file only, not participants stored by an earlier run.
void TNennlisteImport::Begin(QStringView header)
{
    m_spalten = ReadNennlisteHeader(header);
    m_teilnehmer.Load(m_db);
    m_gespeichert.clear();
    m_liste.Open(m_stammdat, m_bewerb.typ);
    m_abkz.clear();
}

// Runs the SQL with the values bound by position, preparing each distinct text only once. The
// reference stays owned by the cache; the caller uses it to ask for the number of changed rows,
// which has to happen before the same text runs again.
ImportCommon::TFastInsert &TNennlisteImport::Statement(const QString &sql, const QVariantList &binds) const
{
    std::unique_ptr<ImportCommon::TFastInsert> &q = m_statements[sql];
    if (!q)
        q = std::make_unique<ImportCommon::TFastInsert>(m_db, sql);
    for (int i = 0; i < binds.size(); ++i)
        q->Bind(i, binds.at(i));
    q->Exec();
    return *q;
}

// Loads the whole row of an id. Returns false and leaves the record untouched when the row is gone
// or the id is 0, which is what the searches give for nobody; their result can therefore be passed
// in directly.
bool TNennlisteImport::ReadTeilnehmerRow(int id, TTeilnehmer &record) const
{
    if (id <= 0)
        return false;
    if (!m_readRow)
        m_readRow.emplace(
            m_db, QStringLiteral("SELECT ") + TeilnehmerColumns() + QStringLiteral(" FROM tblTeilnehmer WHERE id=?"));
    m_readRow->Run({id});
    const bool found = m_readRow->Next();
    if (found)
        ReadTeilnehmer(*m_readRow, record);
    m_readRow->Finish();
    return found;
}

// Looks for the rider by the names as they are once stored, that is trimmed and cut to the field.
// Code and year count only where the competition uses them; otherwise they go into the search as
// empty and 0.
bool TNennlisteImport::FindTeilnehmer(const QStringList &values, TTeilnehmer &record) const
{
    const QString code = m_bewerb.code_aktiv ? ListValue(values, m_spalten.code) : QString();
    int jahrgang = 0;
    if (m_bewerb.jahrgang_aktiv)
        GetListFieldInt(values, m_spalten.jg, jahrgang);
    // Empty texts are stored as NULL, and a year of 0 may be: both compare as the empty value, or
    // the participant an import stored would not be found again.
    return ReadTeilnehmerRow(m_teilnehmer.Find(GespeicherterName(ListValue(values, m_spalten.nachname)),
                                               GespeicherterName(ListValue(values, m_spalten.vorname)), jahrgang, code),
                             record);
}

// The code is tried first and the names only when it is empty or unknown, so a line with a code
// that is not on the list can still be recognised by name and year. nullptr when neither finds a
// row, and for the club types.
const TPunktelisteEintrag *TNennlisteImport::FindInPunkteliste(const QStringList &values) const
{
    if (IsVereinsart(m_bewerb.typ))
        return nullptr;
    const QString code = m_bewerb.code_aktiv ? ListValue(values, m_spalten.code) : QString();
    int jahrgang = 0;
    if (m_bewerb.jahrgang_aktiv)
        GetListFieldInt(values, m_spalten.jg, jahrgang);
    const TPunktelisteEintrag *entry = nullptr;
    if (!code.isEmpty())
        entry = m_liste.FindCode(code);
    if (!entry)
        entry = m_liste.FindName(ListValue(values, m_spalten.nachname), ListValue(values, m_spalten.vorname), jahrgang);
    return entry;
}

// The first two characters of the code are the id in tblVG: "07123" asks for id 7. A code that
// does not begin with a number gives an empty text, and each answer is kept, an empty one too, so
// that an id is queried once.
QString TNennlisteImport::VerbandAbkz(const QString &code) const
{
    bool ok = false;
    const int id = code.left(2).toInt(&ok);
    if (!ok)
        return QString();
    const auto it = m_abkz.constFind(id);
    if (it != m_abkz.constEnd())
        return *it;
    const QString abkz = VarToStrNull(DbScalar(m_stammdat, QStringLiteral("SELECT abkz FROM tblVG WHERE id=?"), {id}));
    m_abkz.insert(id, abkz);
    return abkz;
}

// Name of a class, or a null value when the id is 0 or the class does not exist. Callers rely on
// null to tell a missing class from one with an empty name, hence the conversion to text only when
// there is a value.
QVariant TNennlisteImport::KlassenName(int id) const
{
    if (id <= 0)
        return QVariant();
    const auto it = m_klassenNamen.constFind(id);
    if (it != m_klassenNamen.constEnd())
        return *it;
    QVariant name = DbScalar(m_db, QStringLiteral("SELECT klname FROM tblKlasse WHERE id=?"), {id});
    if (!name.isNull())
        name = VarToStrNull(name);
    m_klassenNamen.insert(id, name);
    return name;
}

// Overwrites person and points with the list's data, so the list wins over both the stored values
// and the line. Id, address and active marks are left alone, and for the FIS types the club as
// well, since those lists have none.
void TNennlisteImport::ApplyPunkteliste(const TPunktelisteEintrag &entry, TTeilnehmer &record) const
{
    record.code = entry.code;
    record.sex = entry.geschlecht;
    record.nachname = entry.nachname;
    record.vorname = entry.vorname;
    const int typ = m_bewerb.typ;
    if (IsFISArt(typ)) {
        record.nation = entry.verein; // the FIS nation code
    } else if (IsVerbandsart(typ)) {
        record.verein = entry.verein;
        record.nation = VerbandAbkz(entry.code);
    } else {
        record.verein = entry.verein;
        record.nation = entry.nation;
    }
    record.jahrgang = entry.jahrgang;
    record.punkte[DzAbfahrt] = entry.dh;
    record.punkte[DzSuperG] = entry.sg;
    record.punkte[DzRiesenslalom] = entry.gs;
    record.punkte[DzSlalom] = entry.sl;
    record.punkte[DzKOSlalom] = entry.sl; // the knock-out slalom ranks by the slalom points
    record.pktesc = entry.sc;
    // Whatever class was stored is dropped here; ImportNennlisteLine derives it again from the
    // list's gender and year and looks up the former one in its copy.
    record.klasse = 0;
}

// Returns false in every case so that the caller can return it as its own result; the work lies in
// the message. Without a list for messages there is nothing to do.
bool TNennlisteImport::NichtInListe(const QStringList &values, QStringList *meldungen) const
{
    if (!meldungen)
        return false;
    const Msg liste = IsFISArt(m_bewerb.typ)   ? Msg::ListeFIS
        : IsSchuelerOderBesterDG(m_bewerb.typ) ? Msg::ListeRKBSchueler
                                               : Msg::ListeRKBAllgemein;
    // By the code where it was looked up by it, else by the names FindInPunkteliste searched.
    const QString code = ListValue(values, m_spalten.code).trimmed();
    TTeilnehmer person;
    person.nachname = ListValue(values, m_spalten.nachname).left(kNennNameBreite);
    // A line without a surname is named by its code even if the competition does not use codes,
    // because there is nothing else to name it by.
    if (!code.isEmpty() && (m_bewerb.code_aktiv || person.nachname.isEmpty())) {
        meldungen->append(LoadStrFmt(Msg::NennlisteCodeNichtInListe, {code.left(20), LoadStr(liste)}));
        return false;
    }
    person.vorname = ListValue(values, m_spalten.vorname).left(kNennNameBreite);
    if (m_bewerb.jahrgang_aktiv)
        GetListFieldInt(values, m_spalten.jg, person.jahrgang);
    meldungen->append(LoadStrFmt(Msg::NennlisteFahrerNichtInListe, {Fahrer(person), LoadStr(liste)}));
    return false;
}

// Decides whether the record can be stored. An unknown category, a code or nation too long, or a
// year or points out of range refuses the line with the first reason found; names, club and
// address that are too long only leave a note. Must run before the class is derived and the row is
// written.
bool TNennlisteImport::WithinLimits(TTeilnehmer &record, QStringList *meldungen) const
{
    auto refuse = [&](const QString &why) {
        if (meldungen)
            meldungen->append(why);
        return false;
    };
    if (!record.sex.isEmpty()) {
        // Each gender value is checked against tblKategorie once per import object and the answer
        // kept. Only a single character can be known, and an empty gender passes unchecked.
        auto it = m_kategorien.constFind(record.sex);
        if (it == m_kategorien.constEnd()) {
            const bool known = record.sex.size() == 1
                && VarToIntNull(
                       DbScalar(m_db, QStringLiteral("SELECT COUNT(*) FROM tblKategorie WHERE kat=?"), {record.sex}))
                    > 0;
            it = m_kategorien.insert(record.sex, known);
        }
        if (!*it)
            return refuse(LoadStrFmt(Msg::ImportKategorieUnbekannt, {record.sex.left(20)}));
    }
    // Only the club types take the code from the line; the others take the points list's.
    if (IsVereinsart(m_bewerb.typ)) {
        const QString why = TextZuLang(record.code, CodeMaxLength(m_bewerb.typ), "code");
        if (!why.isEmpty())
            return refuse(why);
    }
    // The checks run in sequence and stop at the first reason, so a refused line gets one message
    // and not several.
    QString why = TextZuLang(record.nation, 3, "nvg");
    if (why.isEmpty())
        why = JahrgangAusserhalb(record.jahrgang, YearOf(NowDateTime()));
    for (int d = 0; d < DisziplinCount && why.isEmpty(); ++d)
        why = PunkteAusserhalb(record.punkte[size_t(d)]);
    if (why.isEmpty())
        why = PunkteAusserhalb(record.pktesc);
    if (!why.isEmpty())
        return refuse(why);
    // The widths of the participant's fields.
    const struct {
        QString *value;
        qsizetype width;
        const char *column;
    } texts[] = {{&record.nachname, kNennNameBreite, "nachname"},
                 {&record.vorname, kNennNameBreite, "vorname"},
                 {&record.verein, kNennNameBreite, "verein"},
                 {&record.strasse, 80, "adr_str"},
                 {&record.plz, 15, "adr_plz"},
                 {&record.ort, 80, "adr_ort"}};
    for (const auto &t : texts) {
        const QString cut = TextGekuerzt(*t.value, t.width, t.column);
        if (!cut.isEmpty() && meldungen)
            meldungen->append(cut);
    }
    return true;
}

// Turns one line into a stored participant; true only when the row was written. It finds the
// stored rider and the list entry, settles who owns the code, merges stored data, list and line in
// that order, then checks the limits and derives the class. A refusal normally leaves its reason
// in meldungen; both output pointers may be null.
bool TNennlisteImport::ImportNennlisteLine(const QStringList &line, QStringList *meldungen, bool *updated)
{
    if (updated)
        *updated = false;
    const TBewerb &b = m_bewerb;
    const int typ = b.typ;
    const TNennlisteSpalten &s = m_spalten;
    // Code, names and club are stored without the blanks around them.
    QStringList values = line;
    for (const int i : {s.code, s.nachname, s.vorname, s.verein})
        if (i >= 0 && i < values.size())
            values[i] = values.at(i).trimmed();
    TTeilnehmer record;
    bool isParticipant = FindTeilnehmer(values, record);
    const TPunktelisteEintrag *entry = FindInPunkteliste(values);
    const bool inList = entry != nullptr;

    // In an association competition with points a rider has to be known already or be on the list,
    // as there would be no points for him otherwise.
    if (IsVerbandsartMitPunkten(typ) && !isParticipant && !inList)
        return NichtInListe(values, meldungen);
    // Outside the club types a code in the line must lead to a list entry, by itself or through
    // the names, even when the rider is already stored.
    if (!IsVereinsart(typ) && !ListValue(values, s.code).isEmpty() && !inList)
        return NichtInListe(values, meldungen);

    const QString nachname = GespeicherterName(ListValue(values, s.nachname));
    const QString vorname = GespeicherterName(ListValue(values, s.vorname));
    int jahrgang = 0;
    if (b.jahrgang_aktiv)
        GetListFieldInt(values, s.jg, jahrgang);
    // Refuses the line because the code belongs to someone else, and names the holder if his row
    // can be read.
    auto codeVergeben = [&](const QString &code, int holder) {
        TTeilnehmer other;
        if (meldungen && ReadTeilnehmerRow(holder, other))
            meldungen->append(LoadStrFmt(Msg::NennlisteCodeVergeben, {code.left(20), Fahrer(other)}));
        return false;
    };

    // The club types' codes are a club's member numbers: a rider whose name or year was corrected
    // is found by his, but another club's list repeats them for other people, who are new here.
    // One list gives a number once: a code an earlier line of this run gave to another stays his.
    if (IsVereinsart(typ) && b.code_aktiv) {
        const QString code = ListValue(values, s.code);
        // Nothing to settle when the rider found by name already holds this code.
        if (!code.isEmpty() && !(isParticipant && SameText(record.code.trimmed(), code))) {
            // A rider found by his names is not exchanged for the holder of the code; only when
            // the names led nowhere may the code identify him.
            const int same = isParticipant ? 0 : m_teilnehmer.FindCode(code, nachname, vorname, jahrgang);
            if (same > 0)
                isParticipant = ReadTeilnehmerRow(same, record);
            else if (const int earlier = m_teilnehmer.FindCode(code, m_gespeichert); earlier > 0)
                return codeVergeben(code, earlier);
        }
    }

    // The list's code names the person: a participant stored under the list's names is found by
    // it even when the file spells the names otherwise. The list gives a code to one person, so
    // a holder who is plausibly someone else (typed in with a wrong code) is never overwritten.
    if (inList && !entry->code.isEmpty() && !(isParticipant && SameText(record.code.trimmed(), entry->code))) {
        // Tried first with the names of the points list and then with those of the line, since the
        // holder may be stored under either spelling.
        int holder = m_teilnehmer.FindCode(entry->code, entry->nachname, entry->vorname, entry->jahrgang);
        if (!holder)
            holder = m_teilnehmer.FindCode(entry->code, nachname, vorname, jahrgang);
        // The holder replaces whatever the name search found: the line then updates his row rather
        // than giving the same code to a second one.
        if (holder > 0) {
            TTeilnehmer byCode;
            if (ReadTeilnehmerRow(holder, byCode)) {
                record = byCode;
                isParticipant = true;
            }
        } else if (const int other = m_teilnehmer.FindCode(entry->code); other > 0) {
            return codeVergeben(entry->code, other);
        }
    }
    // Copied after the stored row is finally chosen and before list or line change it. The lost
    // letters and the class chosen by hand are restored from this copy; for a new rider it is
    // empty.
    const TTeilnehmer vorher = record;
    if (inList)
        ApplyPunkteliste(*entry, record);

    auto address = [&] {
        GetListField(values, s.adr_str, record.strasse);
        GetListField(values, s.adr_plz, record.plz);
        GetListField(values, s.adr_ort, record.ort);
    };
    auto person = [&] {
        GetListField(values, s.geschlecht, record.sex);
        GetListField(values, s.nachname, record.nachname);
        GetListField(values, s.vorname, record.vorname);
        if (b.nation_aktiv)
            GetListField(values, s.nvg, record.nation);
        if (b.jahrgang_aktiv)
            GetListFieldInt(values, s.jg, record.jahrgang);
    };
    // The three branches differ in what the line may still set. With a list entry the names,
    // gender, nation and year come from the list; for the club types they come from the line. The
    // address is taken from the line in all cases.
    if (IsFISArt(typ)) {
        if (b.verein_aktiv)
            GetListField(values, s.verein, record.verein);
        address();
        if (!inList)
            person();
    } else if (IsVereinsart(typ)) {
        // The club under the club switch: a club race without clubs keeps none, one with clubs
        // gets them whether or not it asks for birth years.
        if (b.verein_aktiv)
            GetListField(values, s.verein, record.verein);
        address();
        if (b.code_aktiv)
            GetListField(values, s.code, record.code);
        person();
        // In a super combined competition the line's points are the combined points, otherwise
        // those of the discipline being imported.
        if (b.punktewertung)
            GetListFieldFloat(values, s.punkte, b.supercombi ? record.pktesc : record.punkte[size_t(m_d)]);
    } else {
        if (!inList && b.verein_aktiv)
            GetListField(values, s.verein, record.verein);
        address();
        if (!inList)
            person();
    }
    // Nobody to enter without a surname.
    if (record.nachname.trimmed().isEmpty())
        return false;

    // Has to come before the limits and the class: a gender or club damaged to "?" would otherwise
    // be checked and stored in place of the good value. A new rider has nothing to restore from.
    if (isParticipant) {
        // What a list written in a code page without some of his letters brings back.
        for (QString TTeilnehmer::*text :
             {&TTeilnehmer::code, &TTeilnehmer::sex, &TTeilnehmer::nachname, &TTeilnehmer::vorname,
              &TTeilnehmer::verein, &TTeilnehmer::nation, &TTeilnehmer::strasse, &TTeilnehmer::plz, &TTeilnehmer::ort})
            if (NurFragezeichenAnders(vorher.*text, record.*text))
                record.*text = vorher.*text;
    }

    if (!WithinLimits(record, meldungen))
        return false;
    record.klasse = m_klassen.Find(record.sex, KlassenJahrgang(record.jahrgang));
    // A class other than the derived one was chosen by hand (the frame asks first): it stays
    // while what the class derives from stays.
    if (isParticipant && vorher.klasse != 0 && vorher.klasse != record.klasse && SameText(vorher.sex, record.sex)
        && vorher.jahrgang == record.jahrgang) {
        // A class that has since been deleted has no name and is not kept; the derived one then
        // applies.
        const QVariant behalten = KlassenName(vorher.klasse);
        if (!behalten.isNull()) {
            if (meldungen) {
                const QVariant abgeleitet = KlassenName(record.klasse);
                meldungen->append(abgeleitet.isNull()
                                      ? LoadStrFmt(Msg::NennlisteKlasseBehalten, {behalten.toString(), Fahrer(record)})
                                      : LoadStrFmt(Msg::NennlisteKlasseBehaltenStatt,
                                                   {behalten.toString(), Fahrer(record), abgeleitet.toString()}));
            }
            record.klasse = vorher.klasse;
        }
    }
    // updated is set only after the row was written, so the caller's count of updates does not
    // exceed its count of stored lines.
    if (StoreTeilnehmer(record, isParticipant, inList)) {
        if (updated)
            *updated = isParticipant;
        return true;
    }
    if (meldungen && !m_storeError.isEmpty())
        meldungen->append(m_storeError);
    return false;
}

// Writes the record as one change of its own and returns whether it held. A failure of the row is
// logged and left in m_storeError, so the run can go on with the next line, while a file error is
// thrown on to end it. On success the record carries its id.
bool TNennlisteImport::StoreTeilnehmer(TTeilnehmer &record, bool isParticipant, bool inList)
{
    // The line enters the rider for the discipline of this import; his marks for the others stay
    // as they were read.
    record.aktiv[size_t(m_d)] = true;
    DbChangeOptions options;
    // The error has to reach the handlers below, which decide whether the run goes on and keep the
    // text for the closing message.
    options.style = DbErrorStyle::Propagate;
    options.waitCursor = false;
    bool stored = false;
    m_storeError.clear();
    // Reported here, so that the closing message can name the line too.
    try {
        stored = RunDbChange(
            m_db, QStringLiteral("Participant.Import"),
            [&] {
                // Columns and values are two parallel lists matched by position: whatever is added
                // to one must be added to the other at the same place, for the UPDATE as well as
                // the INSERT.
                QStringList columns = {
                    QStringLiteral("zugewiesen"), QStringLiteral("code"),     QStringLiteral("sex"),
                    QStringLiteral("nachname"),   QStringLiteral("vorname"),  QStringLiteral("verein"),
                    QStringLiteral("nation"),     QStringLiteral("jahrgang"), QStringLiteral("klasse")};
                QVariantList binds = {inList ? 1 : 0,
                                      StrToVarNull(record.code),
                                      StrToVarNull(record.sex),
                                      StrToVarNull(record.nachname),
                                      StrToVarNull(record.vorname),
                                      StrToVarNull(record.verein),
                                      StrToVarNull(record.nation),
                                      record.jahrgang,
                                      record.klasse};
                for (int d = 0; d < DisziplinCount; ++d) {
                    columns << PunkteColumns.at(size_t(d));
                    binds << record.punkte[size_t(d)];
                }
                columns << QStringLiteral("pktesc");
                binds << record.pktesc;
                for (int d = 0; d < DisziplinCount; ++d) {
                    columns << AktivColumns.at(size_t(d));
                    binds << (record.aktiv[size_t(d)] ? 1 : 0);
                }
                columns << QStringLiteral("strasse") << QStringLiteral("plz") << QStringLiteral("ort");
                binds << StrToVarNull(record.strasse) << StrToVarNull(record.plz) << StrToVarNull(record.ort);
                // A discipline the person does not ride has no start number.
                QStringList cleared;
                for (int d = 0; d < DisziplinCount; ++d) {
                    if (!record.aktiv[size_t(d)])
                        cleared << StartnrColumns.at(size_t(d)) + QStringLiteral("=NULL");
                }

                int id = record.id;
                if (isParticipant) {
                    QStringList sets;
                    for (const QString &c : std::as_const(columns))
                        sets << c + QStringLiteral("=?");
                    // These parts set NULL directly and have no placeholder, so they can follow
                    // the bound columns without shifting the values; the id remains the last one
                    // bound.
                    sets << cleared;
                    const ImportCommon::TFastInsert &q =
                        Statement(QStringLiteral("UPDATE tblTeilnehmer SET ") + sets.join(QStringLiteral(", "))
                                      + QStringLiteral(" WHERE id=?"),
                                  binds + QVariantList{id});
                    // No row changed means that the participant was deleted after the index was
                    // loaded. The error undoes this change instead of counting a line that stored
                    // nothing.
                    if (q.Changes() != 1)
                        throw EDatabaseError(Format(LoadStr(Msg::TeilnehmerNichtVorhanden), {id}));
                } else {
                    if (!m_nextId)
                        m_nextId.emplace(m_db, QStringLiteral("SELECT MAX(id)+1 FROM tblTeilnehmer"));
                    // Asked anew for each new rider, inside the change, so the riders added just
                    // before are included: with ids 1, 2 and 7 the next is 8. An empty table gives
                    // NULL, and the first id is 1.
                    m_nextId->Run({});
                    const QVariant next = m_nextId->Next() ? m_nextId->Value(0) : QVariant();
                    m_nextId->Finish();
                    id = next.isNull() ? 1 : VarToIntNull(next);
                    columns.prepend(QStringLiteral("id"));
                    binds.prepend(id);
                    columns << QStringLiteral("mannschaft");
                    binds << 0;
                    // One mark for each column, counted after id and mannschaft were added: three
                    // columns give "?,?,?".
                    const QString marks = QStringLiteral("?") + QStringLiteral(",?").repeated(columns.size() - 1);
                    Statement(QStringLiteral("INSERT INTO tblTeilnehmer (") + columns.join(QStringLiteral(", "))
                                  + QStringLiteral(") VALUES (") + marks + QStringLiteral(")"),
                              binds);
                    // The INSERT does not name the start number columns, so a default of the table
                    // could stand there until this sets them to NULL.
                    if (!cleared.isEmpty())
                        Statement(QStringLiteral("UPDATE tblTeilnehmer SET ") + cleared.join(QStringLiteral(", "))
                                      + QStringLiteral(" WHERE id=?"),
                                  {id});
                }
                record.id = id;
            },
            options);
    } catch (const EDatabaseError &e) {
        if (ImportCommon::IsFileError(e))
            throw; // SQLite may have rolled the batch back: the run ends and counts what was committed
        m_storeError = e.message();
        ReportDbError(QStringLiteral("Participant.Import"), m_storeError, DbErrorStyle::LogOnly);
    } catch (const std::exception &e) {
        m_storeError = MessageOf(e);
        ReportDbError(QStringLiteral("Participant.Import"), m_storeError, DbErrorStyle::LogOnly);
    }
    // The index follows only a change that held; after a failed one it still describes the rows as
    // they are in the table.
    if (stored) {
        m_teilnehmer.Stored(record.id, record.code, record.nachname, record.vorname, record.jahrgang);
        m_gespeichert.insert(record.id);
    }
    return stored;
}

// --- the run ----------------------------------------------------------------------------------

namespace {

// Every line is a change of its own (a savepoint, rolled back alone when it fails), but the lines
// are committed together a few times a second: a sync of the disk per line would make a long
// list take many seconds. Whatever ends the run commits what was stored.
class TLineBatch {
public:
    explicit TLineBatch(const QSqlDatabase &db) : m_db(db) { }
    // Opens the transaction at the first line that needs one and starts the clock there, so time
    // spent before that line does not count.
    void Before()
    {
        if (!m_open) {
            m_open = std::make_unique<TDbTransaction>(m_db);
            m_since.start();
        }
    }
    // Called between lines, so a commit does not split one. With lines of 10 ms each the batch
    // closes after about 25; a batch younger than 250 ms stays open for the next line or the final
    // Commit.
    void After(int stored)
    {
        if (m_open && m_since.elapsed() >= 250)
            Commit(stored);
    }
    // A failed commit rolls the open lines back; the count stays at the last commit that held.
    void Commit(int stored)
    {
        // After a failure the error handler calls this again. It must then do nothing, or it would
        // raise the count to lines that were rolled back.
        if (m_failed)
            return;
        if (m_open) {
            // Moved out first, so that the member is empty and the transaction ends with this
            // block whether or not the commit throws.
            const std::unique_ptr<TDbTransaction> t = std::move(m_open);
            try {
                t->Commit();
            } catch (...) {
                m_failed = true;
                throw;
            }
        }
        m_committed = stored;
    }
    int Committed() const { return m_committed; }

private:
    QSqlDatabase m_db;
    std::unique_ptr<TDbTransaction> m_open;
    QElapsedTimer m_since;
    // Number of stored lines as of the last successful commit, not the number of commits.
    int m_committed = 0;
    bool m_failed = false;
};

} // namespace

// Runs the lines of one list, the first being the header, and shows the closing message itself.
// Errors are caught here and end up in the result together with what was committed; a line that is
// merely refused does not stop the run. progress may be null.
TNennlisteImportResult ImportNennlisteText(TNennlisteImport &import, const QStringList &lines,
                                           TImportProgress *progress, const QString &hinweis)
{
    TNoProgress none;
    if (!progress)
        progress = &none;
    TNennlisteImportResult result;
    result.memberFound = true;
    // Lines below the header, empty ones included; for a text without any line the limit keeps
    // this at 0 instead of -1.
    result.total = std::max<int>(0, int(lines.size()) - 1);
    const QString header = lines.value(0);
    // Begins at 1 so that a failure in Begin is reported for the header line.
    int lineNumber = 1;
    TLineBatch batch(import.Database());
    try {
        import.Begin(header);
        // Without a surname or a code column no line could name a rider, so the run ends before
        // the first one instead of refusing each.
        if (import.Spalten().nachname < 0 && import.Spalten().code < 0) {
            result.error = LoadStr(Msg::NennlisteOhneNamen);
            ImportCommon::ShowMessage(result.error, UserDialogs::Icon::Warning);
            return result;
        }
        progress->SetCaption(LoadStr(Msg::ImportLaeuft));
        progress->SetRange(result.total);
        progress->SetPosition(0);
        QStringList values;
        for (int i = 1; i < lines.size(); ++i) {
            // The index counts from 0 and the messages from 1: the first line below the header is
            // number 2. Empty lines are skipped but keep their number, so it agrees with the file
            // as an editor shows it.
            lineNumber = i + 1;
            const QString &line = lines.at(i);
            if (line.isEmpty())
                continue;
            // Asked before the line is begun, so a cancel falls between two lines; those stored so
            // far are committed after the loop.
            if (progress->Poll()) {
                result.cancelled = true;
                break;
            }
            values = ImportText::SplitTabs(line);
            batch.Before();
            QStringList meldungen;
            bool updated = false;
            if (import.ImportNennlisteLine(values, &meldungen, &updated)) {
                ++result.stored;
                if (updated)
                    ++result.updated;
                progress->SetPosition(result.stored);
            }
            // A stored line can have messages as well, such as a text that was cut or a class that
            // was kept, so they are collected whatever the line returned.
            for (const QString &m : std::as_const(meldungen)) {
                LogLine(QStringLiteral("Participant.Import: line %d: %s"), {lineNumber, m});
                result.meldungen.Add(lineNumber, m);
            }
            batch.After(result.stored);
        }
        batch.Commit(result.stored);
    } catch (const std::exception &e) {
        result.error = MessageOf(e);
        try {
            batch.Commit(result.stored); // the lines before stay
        } catch (const std::exception &c) {
            result.error += QStringLiteral("\r\n") + MessageOf(c);
        }
        // Worked out before stored is set back to the committed count: with 120 lines stored and
        // 100 committed, 20 are reported as lost and 100 as stored.
        result.lost = result.stored - batch.Committed();
        result.stored = batch.Committed();
        LogLine(QStringLiteral("Participant.Import: line %d: %s"), {lineNumber, result.error});
        QString text = Format(LoadStr(Msg::NennlisteAbgebrochen), {lineNumber, result.error, result.stored});
        if (result.lost > 0)
            text += QStringLiteral("\r\n") + LoadStrFmt(Msg::NennlisteNichtGespeichert, {result.lost});
        ImportCommon::ShowMessage(text + result.meldungen.Text(), UserDialogs::Icon::Error);
        return result;
    }
    // Reached after a cancel too, so cancelled and completed can both be set; completed means that
    // the run ended without an error.
    result.completed = true;
    QString text = Format(LoadStr(Msg::AnzahlUebernommen), {result.stored, result.total});
    // Splits the stored lines into new and updated riders: 30 stored with 12 updated are shown as
    // 18 and 12.
    if (result.updated > 0)
        text += QStringLiteral("\r\n")
            + LoadStrFmt(Msg::NennlisteAktualisiert, {result.stored - result.updated, result.updated});
    result.hinweis = hinweis;
    if (!hinweis.isEmpty())
        text += QStringLiteral("\r\n") + hinweis;
    ImportCommon::ShowMessage(text + result.meldungen.Text(), UserDialogs::Icon::Information);
    return result;
}

// Takes the zip as bytes; name serves only for the messages. Without an open competition or data
// module it returns an empty result and shows nothing. All other refusals are logged, shown and
// kept in the result's error.
TNennlisteImportResult ImportNennlisteData(const QByteArray &data, const QString &name, TImportProgress *progress)
{
    TNennlisteImportResult result;
    if (!Bewerb || !DM1)
        return result;
    auto refuse = [&](const QString &text, UserDialogs::Icon icon) {
        result.error = text;
        LogLine(QStringLiteral("Nennliste: %s"), {text});
        ImportCommon::ShowMessage(text, icon);
        return result;
    };

    Zip::TZipReader archive;
    if (!archive.OpenData(data, Zip::TLeadingBytes::Tolerate))
        return refuse(Format(LoadStr(Msg::NennlisteUngueltig), {name, archive.ErrorString()}),
                      UserDialogs::Icon::Error);
    // Built in the order of the archive's entries, so the index found among the names is also the
    // index for Size and Read.
    QStringList names;
    for (const Zip::TZipEntry &e : archive.Entries())
        names << e.name;
    const QString nummer = Bewerb->disziplin.at(size_t(CurrentDiscipline)).bewerbsnummer;
    const int index = FindNennlisteMember(names, Bewerb->typ, nummer);
    if (index < 0)
        return refuse(LoadStr(Msg::KeineGeeignetenDaten), UserDialogs::Icon::Information);
    const qint64 size = archive.Size(index);
    // Checked before anything is unpacked, and the same limit goes to Read. The message rounds the
    // size up to whole MiB, so a member one byte over the limit does not appear to be exactly as
    // large as allowed.
    if (size > NennlisteMaxMemberSize)
        return refuse(Format(LoadStr(Msg::NennlisteZuGross),
                             {names.at(index), int((size + (1 << 20) - 1) >> 20), int(NennlisteMaxMemberSize >> 20)}),
                      UserDialogs::Icon::Error);
    QByteArray member;
    if (!archive.Read(index, member, NennlisteMaxMemberSize))
        return refuse(Format(LoadStr(Msg::NennlisteUngueltig), {name, archive.ErrorString()}),
                      UserDialogs::Icon::Error);
    archive.Close();

    QString hinweis;
    const QStringList lines = ImportText::SplitLines(ImportText::DecodeListText(member, &hinweis));
    // The import object is built on the open connections and can throw before ImportNennlisteText
    // has begun; only such errors are turned into a refusal here.
    try {
        TNennlisteImport import(*Bewerb, DM1->cxnBewerb(), DM1->cxnStammdat(), CurrentDiscipline);
        return ImportNennlisteText(import, lines, progress, hinweis);
    } catch (const std::exception &e) {
        // The connections themselves failed; ImportNennlisteText reports its own errors.
        return refuse(Format(LoadStr(Msg::NennlisteUngueltig), {name, MessageOf(e)}), UserDialogs::Icon::Error);
    }
}

// Tests the size of the file before reading it into memory as a whole. A path that is not a file
// skips this test and fails in ReadWholeFile, which supplies the reason for the message.
TNennlisteImportResult ImportNennliste(const QString &path, TImportProgress *progress)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > NennlisteMaxFileSize) {
        TNennlisteImportResult result;
        result.error = Format(LoadStr(Msg::NennlisteZuGross),
                              {path, int((info.size() + (1 << 20) - 1) >> 20), int(NennlisteMaxFileSize >> 20)});
        ImportCommon::ShowMessage(result.error, UserDialogs::Icon::Error);
        return result;
    }
    QByteArray data;
    QString why;
    if (!ImportText::ReadWholeFile(path, data, &why)) {
        TNennlisteImportResult result;
        result.error = Format(LoadStr(Msg::NennlisteUngueltig), {path, why});
        ImportCommon::ShowMessage(result.error, UserDialogs::Icon::Error);
        return result;
    }
    return ImportNennlisteData(data, path, progress);
}

// The adapter lives on the stack for the length of the call, which suffices because the import
// runs to its end before returning.
TNennlisteImportResult ImportNennliste(const QString &path, TProgressForm *dialog)
{
    TProgressFormAdapter progress(dialog);
    return ImportNennliste(path, &progress);
}
