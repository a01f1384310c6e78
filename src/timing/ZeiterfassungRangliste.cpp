#include "timing/ZeiterfassungRangliste.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

const QString Unbekannt = QStringLiteral("unbek.");
const QString MannschaftJoin = QStringLiteral(" LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id");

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

// Each runner's total over the runs so far, grouped once over the discipline's rows: `what` is
// SUM(netto) or MIN(netto).
QString totalJoin(const QString &what)
{
    return QStringLiteral(" LEFT OUTER JOIN (SELECT teilnehmer, %1 AS total FROM tblZeit WHERE disziplin = ? AND "
                          "durchgang <= ? AND ergcode = 0 GROUP BY teilnehmer) AS s ON s.teilnehmer = t.id")
        .arg(what);
}

} // namespace

TZeitGruppenSql ZeitGruppenSql(const QString &gruppierung, bool fuerManuell, bool mitMannschaft)
{
    const QString kJoin = QStringLiteral(" LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id");
    TZeitGruppenSql s;
    if (gruppierung == GruppierungGruppe) {
        s = {kJoin + QStringLiteral(" LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id"),
             QStringLiteral("CASE WHEN k.gruppe > 0 THEN g.grpname ELSE ? END"),
             {LoadStr(Msg::OhneAngabe)}};
    } else if (gruppierung == GruppierungKlasse) {
        s = {kJoin, QStringLiteral("CASE WHEN t.klasse > 0 THEN k.klname ELSE ? END"), {LoadStr(Msg::OhneAngabe)}};
    } else if (gruppierung == GruppierungKategorie) {
        s = {QStringLiteral(" LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat"),
             QStringLiteral("CASE WHEN kg.kname IS NULL THEN ? ELSE kg.kname END"),
             {Unbekannt}};
    } else if (gruppierung == GruppierungMannschaftsgruppe && !fuerManuell) {
        s = {MannschaftJoin + QStringLiteral(" LEFT OUTER JOIN tblGrpMannschaft AS gm ON m.gruppe = gm.id"),
             QStringLiteral("CASE WHEN m.gruppe > 0 THEN gm.grpname ELSE ? END"),
             {LoadStr(Msg::OhneAngabe)}};
        return s;
    } else {
        s = {QString(), QStringLiteral("''"), {}};
    }
    if (mitMannschaft)
        s.joins += MannschaftJoin;
    return s;
}

TZeitRanglisteAbfrage TZeitRanglisteAbfrage::Of(const TBewerb &bewerb, int disziplin, int durchgang,
                                                const QString &gruppierung, const QString &gruppenwert)
{
    TZeitRanglisteAbfrage a;
    a.typ = bewerb.typ;
    a.disziplin = disziplin;
    a.durchgang = durchgang;
    a.gruppierung = gruppierung;
    a.gruppenwert = gruppenwert;
    a.mannschaftStattVerein = bewerb.mannschaftswertung && !bewerb.verein_aktiv && !IsFISArt(bewerb.typ);
    return a;
}

std::vector<TZeitRangZeile> LoadZeitRangliste(const QSqlDatabase &db, const TZeitRanglisteAbfrage &a)
{
    const int c = a.disziplin;
    const int r = a.durchgang;
    // The team stands in the club's place wherever the heading says "Mannschaft", not only in the
    // team-group grouping.
    const TZeitGruppenSql g = ZeitGruppenSql(a.gruppierung, false, a.mannschaftStattVerein);
    const QString nat = a.mannschaftStattVerein ? QStringLiteral("m.mname")
        : !IsFISArt(a.typ)                      ? QStringLiteral("t.verein")
                                                : QStringLiteral("t.nation");
    const QString aktiv = QStringLiteral("t.") + AktivColumns[DisziplinSlot(c)];
    const QString startnr = QStringLiteral("t.") + StartnrColumns[DisziplinSlot(c)];

    // The file holds one row per runner, discipline and run, so the run's own row gives the run
    // time and one grouping over the runs so far the totals.
    const bool best = IsBesterDGArt(a.typ);
    TSqlBuilder q;
    q.add(QStringLiteral("SELECT ") + startnr + QStringLiteral(" AS startnr, t.nachname, t.vorname, ") + nat
          + QStringLiteral(" AS nat, "));
    q.add(g.grp + QStringLiteral(" AS grp, "), g.grpBinds);
    q.add(QStringLiteral("CASE WHEN z.ergcode = 0 THEN z.netto END AS netto, "));
    q.add(c == DzKOSlalom && !best ? QStringLiteral("CASE WHEN z.ergcode = 0 THEN z.netto END")
                                   : QStringLiteral("s.total"));
    q.add(QStringLiteral(" AS total "));
    if (best) {
        q.add(QStringLiteral("FROM tblTeilnehmer AS t") + g.joins);
        q.add(totalJoin(QStringLiteral("MIN(netto)")), {c, r});
        q.add(QStringLiteral(" LEFT OUTER JOIN tblZeit AS z ON z.teilnehmer = t.id AND z.disziplin = ? AND "
                             "z.durchgang = ? WHERE ")
                  + aktiv + QStringLiteral(" AND s.total > 0"),
              {c, r});
    } else {
        q.add(QStringLiteral("FROM tblZeit AS z INNER JOIN tblTeilnehmer AS t ON z.teilnehmer = t.id") + g.joins);
        if (c != DzKOSlalom)
            q.add(totalJoin(QStringLiteral("SUM(netto)")), {c, r});
        q.add(QStringLiteral(" WHERE ") + aktiv
                  + QStringLiteral(" AND z.disziplin = ? AND z.durchgang = ? AND NOT (z.ergcode > 0)"),
              {c, r});
    }
    // The value the user picked is bound, never spliced into the SQL.
    if (a.gruppenwert != GruppenwertAlle) {
        q.add(QStringLiteral(" AND (") + g.grp, g.grpBinds);
        q.add(QStringLiteral(") = ?"), {a.gruppenwert});
    }
    q.add(QStringLiteral(" ORDER BY total, startnr DESC"));

    std::vector<TZeitRangZeile> rows;
    QSqlQuery query = DbExec(db, q.sql, q.binds);
    while (query.next()) {
        TZeitRangZeile z;
        z.startnr = VarToIntNull(query.value(0));
        z.nachname = VarToStrNull(query.value(1));
        z.vorname = VarToStrNull(query.value(2));
        z.nat = VarToStrNull(query.value(3));
        z.grp = VarToStrNull(query.value(4));
        z.netto = VarToFloatNull(query.value(5));
        z.total = VarToFloatNull(query.value(6));
        rows.push_back(std::move(z));
    }
    return rows;
}

QStringList LoadZeitGruppenwerte(const QSqlDatabase &db, const TZeitRanglisteAbfrage &a)
{
    const TZeitGruppenSql g = ZeitGruppenSql(a.gruppierung, false, false);
    TSqlBuilder q;
    q.add(QStringLiteral("SELECT grp FROM (SELECT ") + g.grp, g.grpBinds);
    q.add(QStringLiteral(" AS grp FROM tblZeit AS z INNER JOIN tblTeilnehmer AS t ON z.teilnehmer = t.id") + g.joins
              + QStringLiteral(" WHERE z.disziplin = ? AND z.durchgang = ? AND z.ergcode = 0) GROUP BY grp"),
          {a.disziplin, a.durchgang});
    QStringList out;
    QSqlQuery query = DbExec(db, q.sql, q.binds);
    while (query.next()) {
        const QString v = VarToStrNull(query.value(0));
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QString ZeitRangZeit(double t, int dezimalen) { return FormatZeit(t, dezimalen + 8, 0, dezimalen); }

std::vector<TZeitRangText> ZeitRangTexte(const std::vector<TZeitRangZeile> &rows, int dezimalen)
{
    std::vector<TZeitRangText> out;
    out.reserve(rows.size());
    const double leader = rows.empty() ? 0 : rows.front().total;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TZeitRangZeile &z = rows[i];
        TZeitRangText t;
        t.startnr = QString::number(z.startnr);
        t.name = z.nachname + QStringLiteral(", ") + z.vorname;
        t.nat = z.nat;
        t.zeit = ZeitRangZeit(z.netto, dezimalen);
        t.total = ZeitRangZeit(z.total, dezimalen);
        t.diff = ZeitRangZeit(z.total - leader, dezimalen);
        // Equal as shown is equal: a tie shares the rank of the row above.
        if (i == 0 || t.total != out.back().total)
            t.rang = FormatZahl(int(i) + 1);
        out.push_back(std::move(t));
    }
    return out;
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
    QByteArray block;
    int rank = 0;
    for (int i = 0; i < 10; ++i) {
        const char letter = char('A' + i);
        block += letter;
        if (size_t(i) < rows.size()) {
            const TZeitRangText &t = rows[size_t(i)];
            QString caption = t.rang.simplified();
            if (!caption.isEmpty()) {
                bool ok = false;
                const int n = caption.remove(u' ').toInt(&ok);
                rank = ok ? n : rank + 1;
            }
            block += QString::asprintf("%3d     ", StartnrAusText(t.startnr) % 1000).toLatin1();
            block += GazTotalFeld(t.total);
            block += QString::asprintf("%2d", rank % 100).toLatin1();
        } else {
            block += QByteArray(22, ' ');
        }
        block += '\r';
    }
    return block;
}

QString ZielanzSpeedText(int distanceMetres, double netto)
{
    if (distanceMetres <= 0 || !(netto > 0))
        return {};
    return QString::asprintf("%.1f", double(distanceMetres) / (netto * 24000.0));
}

QString RangFuerZeile(const std::vector<TZeitRangText> &rows, int p)
{
    for (int i = std::min(p, int(rows.size()) - 1); i >= 0; --i)
        if (!rows[size_t(i)].rang.trimmed().isEmpty())
            return rows[size_t(i)].rang;
    return {};
}

int StartnrAusText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}
