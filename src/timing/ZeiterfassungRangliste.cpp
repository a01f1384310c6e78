/*
 * Builds the running ranking of one discipline up to a given run and turns it into texts for the
 * list and the scoreboard. The competition is first reduced to a plain query description. A single
 * statement then reads one row per runner and run, and the code folds these rows by runner,
 * decides who is classified and sorts. Rank numbers are not stored: they follow from a row's
 * position and from comparing its total with the row above. The text functions therefore need the
 * whole list, in the order the loader returned it. The board block is in turn built from these
 * texts, not from the times.
 */
#include "timing/ZeiterfassungRangliste.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErgCode.h"
#include "core/KlassenUtils.h"
#include "core/RangFolge.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"

#include "platform/SqliteCollation.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace {

const QString RangUnbekannt = QStringLiteral("unbek.");
// The alias m is what the team name in the ranking and the team-group join refer to, so a
// statement may contain this join once only.
const QString MannschaftJoin = QStringLiteral(" LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id");

// Sizes the per-run arrays of an entry and is the upper limit for the requested run; the two must
// stay the same number.
constexpr int MaxLaeufe = 3;

// SQL text and its positional values built side by side, so a value can never drift away from
// its "?".
struct TSqlBuilder {
    QString sql;
    QVariantList binds;
    TSqlBuilder &add(const QString &text, const QVariantList &values = {})
    {
        sql += text;
        binds += values;
        return *this;
    }
};

// One statement on the connection's own handle: the ranking is read on every stored finish, and
// a QVariant per field costs most of its time.
class TRohAbfrage {
public:
    // Prepares and binds in one go, so a constructed object is ready for its first Weiter().
    // Integers are bound as integers and any other type as its UTF-8 text. SQLite numbers
    // parameters from 1, hence i + 1.
    TRohAbfrage(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
        : m_db(SqliteCollation::Handle(db))
    {
        if (!m_db)
            throw EDatabaseError(LoadStr(Msg::DatenbankverbindungNichtOffen));
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            Fehler();
        for (int i = 0; i < int(binds.size()); ++i) {
            const QVariant &v = binds[i];
            int rc;
            if (v.typeId() == QMetaType::Int) {
                rc = sqlite3_bind_int(m_stmt, i + 1, v.toInt());
            } else {
                const QByteArray t = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy: t is gone at the end of this
                // block, long before the first step reads the value.
                rc = sqlite3_bind_text(m_stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) {
                // No destructor runs for a constructor that throws.
                const EDatabaseError e = Fehlertext();
                // Comes after the error text is taken, because sqlite3_errmsg describes the
                // connection's latest call and a further call may replace it.
                sqlite3_finalize(m_stmt);
                throw e;
            }
        }
    }
    ~TRohAbfrage() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement a second time.
    TRohAbfrage(const TRohAbfrage &) = delete;
    TRohAbfrage &operator=(const TRohAbfrage &) = delete;

    // A step that fails is an error, not the end of the rows.
    bool Weiter()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fehler();
        return false;
    }
    // To be asked before the column is read as another type: SQLite leaves the reported type
    // undefined once a value has been converted.
    bool Null(int spalte) const { return sqlite3_column_type(m_stmt, spalte) == SQLITE_NULL; }
    // The text, or `alt` where it reads the same.
    QString Text(int spalte, const QString *alt = nullptr) const
    {
        // The text has to be fetched before its length: sqlite3_column_bytes then counts the bytes
        // of this UTF-8 form. The pointer holds only until the next step, so the value leaves here
        // as a QString.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, spalte));
        const QUtf8StringView v(t, t ? sqlite3_column_bytes(m_stmt, spalte) : 0);
        // Returning `alt` shares its string data instead of decoding and allocating anew, which
        // pays off because most reloads can reuse names already held. NULL and an empty text count
        // as different, so a null string stays null.
        if (alt && alt->isNull() == !t && QAnyStringView::equal(v, *alt))
            return *alt;
        return t ? v.toString() : QString();
    }
    double Zahl(int spalte) const { return sqlite3_column_double(m_stmt, spalte); }
    int Ganzzahl(int spalte) const { return sqlite3_column_int(m_stmt, spalte); }

private:
    EDatabaseError Fehlertext() const
    {
        // The low byte is the primary result code; an extended code such as 517
        // (SQLITE_BUSY_SNAPSHOT) becomes 5 (SQLITE_BUSY).
        const int code = sqlite3_errcode(m_db) & 0xFF;
        return EDatabaseError(SqliteErrorText(code, QString::fromUtf8(sqlite3_errmsg(m_db))), code);
    }
    [[noreturn]] void Fehler() const { throw Fehlertext(); }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

// Gives the joins and the expression that yields a runner's group value, to be placed in a
// statement that calls tblTeilnehmer t. The expression carries its own "?", so grpBinds must be
// added each time the expression is written into a statement, at that very place.
TZeitGruppenSql ZeitGruppenSql(TGruppierung gruppierung, bool fuerManuell, bool mitMannschaft)
{
    PruefeGruppierung(ZeiterfassungGruppierungen, gruppierung, "Zeiterfassung");
    const QString kJoin = QStringLiteral(" LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id");
    // Stays as it is for choices without a group value here: the expression is then an empty text
    // for every row and needs no bind.
    TZeitGruppenSql s{QString(), QStringLiteral("''"), {}};
    switch (gruppierung) {
    case TGruppierung::Gruppe:
        s = {kJoin + QStringLiteral(" LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id"),
             QStringLiteral("CASE WHEN k.gruppe > 0 THEN g.grpname ELSE ? END"),
             {LoadStr(Msg::OhneAngabe)}};
        break;
    case TGruppierung::Klasse:
        s = {kJoin, QStringLiteral("CASE WHEN t.klasse > 0 THEN k.klname ELSE ? END"), {LoadStr(Msg::OhneAngabe)}};
        break;
    case TGruppierung::Kategorie:
        s = {QStringLiteral(" LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat"),
             QStringLiteral("CASE WHEN kg.kname IS NULL THEN ? ELSE kg.kname END"),
             {RangUnbekannt}};
        break;
    case TGruppierung::Mannschaftsgruppe:
        // The manual variant has no team groups and falls back to the ungrouped expression; the
        // team join is then still added below if asked for.
        if (fuerManuell)
            break;
        s = {MannschaftJoin + QStringLiteral(" LEFT OUTER JOIN tblGrpMannschaft AS gm ON m.gruppe = gm.id"),
             QStringLiteral("CASE WHEN m.gruppe > 0 THEN gm.grpname ELSE ? END"),
             {LoadStr(Msg::OhneAngabe)}};
        // Returns early because the team join is already part of these joins; adding it below
        // would bring in the alias m twice.
        return s;
    case TGruppierung::Keine:
    case TGruppierung::Mannschaft:
    case TGruppierung::Verein:
    case TGruppierung::VerbandNation: break;
    }
    if (mitMannschaft)
        s.joins += MannschaftJoin;
    return s;
}

TZeitRanglisteAbfrage TZeitRanglisteAbfrage::Of(const TBewerb &bewerb, int disziplin, int durchgang,
                                                TGruppierung gruppierung, const QString &gruppenwert)
{
    TZeitRanglisteAbfrage a;
    a.typ = bewerb.typ;
    a.disziplin = disziplin;
    a.durchgang = durchgang;
    a.gruppierung = gruppierung;
    a.gruppenwert = gruppenwert;
    // The team replaces the club only if teams are scored, the club is not active and the type is
    // not a FIS one; FIS types show the nation instead.
    a.mannschaftStattVerein = bewerb.mannschaftswertung && !bewerb.verein_aktiv && !IsFISArt(bewerb.typ);
    a.austrian = IsAustrian();
    return a;
}

// Reads the times, folds them into one entry per runner, drops the unclassified and sorts the
// rest. `vorher` is the list shown before and serves only as a source of strings to share and as a
// size estimate; it has no influence on who is ranked or where.
std::vector<TZeitRangZeile> LoadZeitRangliste(const QSqlDatabase &db, const TZeitRanglisteAbfrage &a,
                                              const std::vector<TZeitRangZeile> &vorher)
{
    const int c = a.disziplin;
    // Keeps the run within the per-run arrays: a run 0 is read as 1, a run 5 as 3.
    const int r = std::clamp(a.durchgang, 1, MaxLaeufe);
    // The team stands in the club's place wherever the heading says "Mannschaft", not only in the
    // team-group grouping.
    const TZeitGruppenSql g = ZeitGruppenSql(a.gruppierung, false, a.mannschaftStattVerein);
    const QString nat = a.mannschaftStattVerein ? QStringLiteral("m.mname")
        : !IsFISArt(a.typ)                      ? QStringLiteral("t.verein")
                                                : QStringLiteral("t.nation");
    const QString aktiv = QStringLiteral("t.") + AktivColumns[DisziplinSlot(c)];
    const QString startnr = QStringLiteral("t.") + StartnrColumns[DisziplinSlot(c)];
    const bool best = IsBesterDGArt(a.typ);
    // The knock-out slalom ranks this run alone, as the list of the run does.
    const bool ko = c == DzKOSlalom && !best;

    // One scan of the discipline's rows; totals, eliminations and the order are worked out below,
    // by the rules of the printed list.
    TSqlBuilder q;
    // The loop below reads by position: 0 runner, 1 run, 2 result code, 3 net time, 4 start
    // number, 5 and 6 names, 7 club, team or nation, 8 group value. A column put in between shifts
    // all that follow.
    q.add(QStringLiteral("SELECT z.teilnehmer, z.durchgang, z.ergcode, z.netto, ") + startnr
          + QStringLiteral(", t.nachname, t.vorname, ") + nat + QStringLiteral(", "));
    q.add(g.grp, g.grpBinds);
    q.add(QStringLiteral(" FROM tblZeit AS z INNER JOIN tblTeilnehmer AS t ON z.teilnehmer = t.id") + g.joins
              + QStringLiteral(" WHERE z.disziplin = ? AND ")
              + (ko ? QStringLiteral("z.durchgang = ?") : QStringLiteral("z.durchgang BETWEEN 1 AND ?"))
              + QStringLiteral(" AND ") + aktiv,
          {c, r});
    // The value the user picked is bound, never spliced into the SQL.
    if (a.gruppenwert != GruppenwertAlle) {
        // The group expression is written out a second time, so its binds are due again. Grouped
        // by class with a value chosen, the order is: text for no class, discipline, run, text for
        // no class, chosen value.
        q.add(QStringLiteral(" AND (") + g.grp, g.grpBinds);
        q.add(QStringLiteral(") = ?"), {a.gruppenwert});
    }

    // A runner while the rows come in. A run without a row keeps ErgKeinErgebnis and so counts
    // neither as valid nor as present.
    struct Eintrag {
        TZeitRangZeile z;
        std::array<int, MaxLaeufe> code{ErgKeinErgebnis, ErgKeinErgebnis, ErgKeinErgebnis};
        std::array<double, MaxLaeufe> netto{};
    };
    std::vector<Eintrag> eintraege;
    std::unordered_map<int, size_t> index;
    // Points into `vorher`, which must stay unchanged until the rows are read.
    std::unordered_map<int, const TZeitRangZeile *> alt;
    alt.reserve(vorher.size());
    for (const TZeitRangZeile &z : vorher)
        alt.emplace(z.teilnehmer, &z);
    TRohAbfrage query(db, q.sql, q.binds);
    eintraege.reserve(std::max<size_t>(vorher.size() + 1, 64));
    index.reserve(std::max<size_t>(vorher.size() + 1, 64));
    while (query.Weiter()) {
        const int id = query.Ganzzahl(0);
        const int lauf = query.Ganzzahl(1);
        // `lauf` becomes an array index below, so the range is checked here as well as in the SQL.
        if (lauf < 1 || lauf > r)
            continue;
        // Stores the position the new entry is about to get, so the push_back must follow before
        // the next row. A position stays good when the vector grows, a pointer would not.
        auto [it, neu] = index.try_emplace(id, eintraege.size());
        if (neu) {
            Eintrag e;
            e.z.teilnehmer = id;
            const auto w = alt.find(id);
            const TZeitRangZeile *v = w != alt.end() ? w->second : nullptr;
            e.z.startnr = query.Ganzzahl(4);
            e.z.nachname = query.Text(5, v ? &v->nachname : nullptr);
            e.z.vorname = query.Text(6, v ? &v->vorname : nullptr);
            e.z.nat = query.Text(7, v ? &v->nat : nullptr);
            e.z.grp = query.Text(8, v ? &v->grp : nullptr);
            eintraege.push_back(std::move(e));
        }
        Eintrag &e = eintraege[it->second];
        // A row without a result code is a run not yet decided, never a valid run of time 0.
        e.code[size_t(lauf - 1)] = query.Null(2) ? int(ErgKeinErgebnis) : query.Ganzzahl(2);
        e.netto[size_t(lauf - 1)] = query.Zahl(3);
    }

    const bool variante = a.austrian && (IsSchuelerart(a.typ) || IsRodelart(a.typ));
    const bool rodel = a.austrian && IsRodelart(a.typ);
    // Light sort record: sorting moves these instead of whole entries with their strings, and `i`
    // leads back to the entry.
    struct Rang {
        size_t i;
        int gueltig;
        int vorhanden;
        std::int64_t key;
    };
    std::vector<Rang> rang;
    rang.reserve(eintraege.size());
    for (size_t i = 0; i < eintraege.size(); ++i) {
        Eintrag &e = eintraege[i];
        // The knock-out slalom looks at the one run only, so a single valid result is enough
        // there; otherwise run 3 needs runs 1 to 3.
        const int von = ko ? r : 1;
        int gueltig = 0, vorhanden = 0;
        double summe = 0, bester = std::numeric_limits<double>::infinity();
        for (int l = von; l <= r; ++l) {
            const int code = e.code[size_t(l - 1)];
            // Counts any decided run, a failed one too, which separates it from `gueltig`.
            vorhanden += code != ErgKeinErgebnis;
            if (code == ErgGueltig) {
                ++gueltig;
                // In run order, as the printed list adds them.
                summe += e.netto[size_t(l - 1)];
                bester = std::min(bester, e.netto[size_t(l - 1)]);
            }
        }
        const bool laufGueltig = e.code[size_t(r - 1)] == ErgGueltig;
        // Example for run 3 with 50, failed, 48: by best run the runner is classified with 48. In
        // the Austrian variants he stays with 98, since run 3 is valid. Under the general rule he
        // drops out, having 2 valid runs of 3. The best-run rule is asked first and so wins over
        // the variants.
        bool klassiert;
        if (best)
            klassiert = gueltig > 0;
        else if (variante)
            // The variants rank a failed run behind; the board shows who finished this run.
            klassiert = laufGueltig;
        else
            klassiert = gueltig == r - von + 1;
        if (!klassiert)
            continue;
        // Zero occurs only in best-run types, where an earlier run can classify a runner whose
        // current run is not valid; the other rules require this run.
        e.z.netto = laufGueltig ? e.netto[size_t(r - 1)] : 0;
        e.z.total = best ? bester : summe;
        // Such a runner is listed without a rank. The sort puts more valid runs first, so these
        // rows stand below all ranked ones and no rank number is skipped because of them.
        e.z.ohneRang = rodel && !best && gueltig < r - von + 1;
        rang.push_back({i, gueltig, vorhanden, RangZeitKey(e.z.total)});
    }
    // In the variants a runner with 3 valid runs stands before one with 2, even with the larger
    // total. The participant id at the end settles what is still equal; std::sort is not stable,
    // and rows could otherwise swap places between two loads.
    std::sort(rang.begin(), rang.end(), [&](const Rang &x, const Rang &y) {
        if (variante) {
            if (x.gueltig != y.gueltig)
                return x.gueltig > y.gueltig;
            if (x.vorhanden != y.vorhanden)
                return x.vorhanden > y.vorhanden;
        }
        const TZeitRangZeile &zx = eintraege[x.i].z, &zy = eintraege[y.i].z;
        if (const int cmp = CompareRangZeitKey(x.key, zx.startnr, y.key, zy.startnr))
            return cmp < 0;
        return zx.teilnehmer < zy.teilnehmer;
    });
    std::vector<TZeitRangZeile> rows;
    rows.reserve(rang.size());
    // Each entry is moved out exactly once; the comparisons above still needed them whole.
    for (const Rang &x : rang)
        rows.push_back(std::move(eintraege[x.i].z));
    return rows;
}

QStringList LoadZeitGruppenwerte(const QSqlDatabase &db, const TZeitRanglisteAbfrage &a)
{
    // The team join stays off even where the ranking uses it: no column of it is needed, and it
    // would make an ungrouped query look grouped to the test below.
    const TZeitGruppenSql g = ZeitGruppenSql(a.gruppierung, false, false);
    // Without a grouping every value is empty, and an empty value is never offered.
    if (g.grpBinds.isEmpty() && g.joins.isEmpty())
        return {};
    TSqlBuilder q;
    // The inner SELECT names the expression, so the outer GROUP BY can use that name and the binds
    // are needed only once.
    q.add(QStringLiteral("SELECT grp FROM (SELECT ") + g.grp, g.grpBinds);
    q.add(QStringLiteral(" AS grp FROM tblZeit AS z INNER JOIN tblTeilnehmer AS t ON z.teilnehmer = t.id") + g.joins
              + QStringLiteral(" WHERE z.disziplin = ? AND z.durchgang = ? AND z.ergcode = ?) GROUP BY grp"),
          {a.disziplin, a.durchgang, int(ErgGueltig)});
    QStringList out;
    QSqlQuery query = DbExec(db, q.sql, q.binds);
    while (DbNext(query)) {
        const QString v = VarToStrNull(query.value(0));
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QString ZeitRangZeit(double t, int dezimalen, TZeitGenauigkeit genauigkeit)
{
    return FormatZeit(t, genauigkeit, dezimalen + 8, 0, dezimalen);
}

// Needs i < rows.size(). Besides its own row it reads the first one for the difference and the one
// above for the tie, so a change there can alter this row's texts.
TZeitRangText ZeitRangTextFuer(const std::vector<TZeitRangZeile> &rows, size_t i, int dezimalen,
                               TZeitGenauigkeit genauigkeit)
{
    const TZeitRangZeile &z = rows[i];
    TZeitRangText t;
    t.startnr = QString::number(z.startnr);
    t.name = z.nachname + QStringLiteral(", ") + z.vorname;
    t.nat = z.nat;
    t.zeit = ZeitRangZeit(z.netto, dezimalen, genauigkeit);
    t.total = ZeitRangZeit(z.total, dezimalen, genauigkeit);
    t.diff = ZeitRangZeit(z.total - rows.front().total, dezimalen, genauigkeit);
    t.ohneRang = z.ohneRang;
    // A tie shares the rank of the row above, as the result list prints it.
    if (!z.ohneRang && (i == 0 || !RangZeitGleich(z.total, rows[i - 1].total)))
        t.rang = FormatZahl(int(i) + 1);
    return t;
}

std::vector<TZeitRangText> ZeitRangTexte(const std::vector<TZeitRangZeile> &rows, int dezimalen,
                                         TZeitGenauigkeit genauigkeit)
{
    std::vector<TZeitRangText> out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back(ZeitRangTextFuer(rows, i, dezimalen, genauigkeit));
    return out;
}

// The rank as a number, also for a row whose rank text is blank: it climbs to the first row of the
// tie. With totals 60, 61, 61, 62 the third row gives 2 and the fourth 4; a row without rank gives
// 0. Needs i < rows.size().
int ZeitRangNummer(const std::vector<TZeitRangZeile> &rows, size_t i)
{
    if (rows[i].ohneRang)
        return 0;
    while (i > 0 && RangZeitGleich(rows[i].total, rows[i - 1].total))
        --i;
    return int(i) + 1;
}

QByteArray GazTotalFeld(const QString &totalText)
{
    QString s = totalText;
    int p = int(s.indexOf(TimeDecimalSeparator));
    if (p >= 0) {
        s[p] = u'.';
        while (s.size() - p - 1 < 3)
            s += u' ';
    } else {
        p = int(s.size());
        s += QStringLiteral(".   ");
    }
    // p counts from 0 here: the "." goes to the field's ninth character.
    s.prepend(QStringLiteral("  :  :  ").left(std::max(0, 8 - p)));
    return s.left(12).toLatin1();
}

QByteArray GazBlock(const std::vector<TZeitRangText> &rows)
{
    // Ten lines of 24 bytes, whatever the number of rows: letter, 3 digits and 5 blanks, 12
    // characters of total, 2 of rank, carriage return. A missing row is filled with 22 blanks, so
    // the block keeps its 240 bytes.
    QByteArray block;
    int rank = 0;
    for (int i = 0; i < 10; ++i) {
        const char letter = char('A' + i);
        block += letter;
        if (size_t(i) < rows.size()) {
            const TZeitRangText &t = rows[size_t(i)];
            QString caption = t.rang.simplified();
            // A blank rank keeps the number of the row before, so both runners of a tie show it. A
            // text that is no number counts on by one.
            if (!caption.isEmpty()) {
                bool ok = false;
                const int n = caption.remove(u' ').toInt(&ok);
                rank = ok ? n : rank + 1;
            }
            // The remainders keep the columns at their width: start number 1234 is sent as 234,
            // rank 100 as 0.
            block += QString::asprintf("%3d     ", StartnrAusText(t.startnr) % 1000).toLatin1();
            block += GazTotalFeld(t.total);
            // A row without rank is no tie: it does not take the rank above.
            block += t.ohneRang ? QByteArray("  ") : QString::asprintf("%2d", rank % 100).toLatin1();
        } else {
            block += QByteArray(22, ' ');
        }
        block += '\r';
    }
    return block;
}

QString ZielanzSpeedText(int distanceMetres, double netto)
{
    // Written as !(netto > 0) so that NaN is caught as well as zero and negative times.
    if (distanceMetres <= 0 || !(netto > 0))
        return {};
    // With netto as a fraction of a day this is km/h: 1000 m in 0.0005 gives 1000 / 12 = 83.3.
    return QString::asprintf("%.1f", double(distanceMetres) / (netto * 24000.0));
}

// Looks upwards for the rank a tied row shares: with "1", "2", blank, row 2 gives "2". A position
// past the end is taken as the last row; a negative one or an empty list gives an empty text.
QString RangFuerZeile(const std::vector<TZeitRangText> &rows, int p)
{
    if (p >= 0 && size_t(p) < rows.size() && rows[size_t(p)].ohneRang)
        return {};
    for (int i = std::min(p, int(rows.size()) - 1); i >= 0; --i)
        if (!rows[size_t(i)].rang.trimmed().isEmpty())
            return rows[size_t(i)].rang;
    return {};
}

// Zero stands for no start number: text that is empty, not a number, too large for int or not
// positive ends there.
int StartnrAusText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}
