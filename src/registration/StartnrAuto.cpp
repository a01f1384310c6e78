/*
 * Reads the participants of a discipline in draw order and hands out start numbers group by group.
 * KandidatenAbfrage turns the competition's rules into sort options, KandidatenSql into a query,
 * and LeseKandidaten into a flat list in which each group is one consecutive run. VergabeGruppe
 * numbers the run at a cursor and returns the next cursor and number; Auslosen repeats that to the
 * end of the list. SchreibeStartnummern stores the resulting pairs separately.
 */
#include "registration/StartnrAuto.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"

#include <QSqlQuery>

#include <algorithm>

#include <cmath>

TKandidatenAbfrage KandidatenAbfrage(const TBewerb &bewerb, int disziplin, TGruppierung gruppierung, bool umkehren,
                                     bool austrian)
{
    TKandidatenAbfrage a;
    a.disziplin = disziplin;
    a.gruppierung = gruppierung;
    a.supercombi = bewerb.supercombi;
    const bool schueler = austrian && IsSchuelerart(bewerb.typ);
    // For the Austrian schoolchildren points sort downwards with or without umkehren. The flag
    // only removes the extra key that puts participants without points last.
    a.absteigend = umkehren || schueler;
    a.ohnePunkteZuletzt = schueler && !umkehren;
    a.jahrgangAktiv = bewerb.jahrgang_aktiv;
    return a;
}

// The grouping's keys come first in ORDER BY because the numbering ends a group at the first
// different grpkrit; a group split by the sorting would be numbered as two. disziplin indexes the
// column tables directly and must be a valid discipline.
QString KandidatenSql(const TKandidatenAbfrage &a)
{
    const size_t d = size_t(a.disziplin);
    const QString punkte = a.supercombi ? QStringLiteral("t.pktesc") : QStringLiteral("t.") + PunkteColumns[d];
    QString grp;
    QString keys;
    switch (a.gruppierung) {
    case TGruppierung::Kategorie:
        grp = QStringLiteral("COALESCE(k.kname, '%1')").arg(GrpUnbekannt);
        // The text keeps two categories of one sort position apart.
        keys = QStringLiteral("k.sortpos, grpkrit COLLATE GERMAN, ");
        break;
    case TGruppierung::Gruppe:
        grp = QStringLiteral("COALESCE(g.grpname, '%1')").arg(GrpOhneAngabe);
        keys = QStringLiteral("g.sortpos, grpkrit COLLATE GERMAN, k.sortpos, ");
        break;
    case TGruppierung::Klasse:
        grp = QStringLiteral("COALESCE(kl.klname, '%1')").arg(GrpOhneAngabe);
        keys = QStringLiteral("kl.sortpos, grpkrit COLLATE GERMAN, k.sortpos, ");
        break;
    case TGruppierung::Mannschaftsgruppe:
        grp = QStringLiteral("COALESCE(gm.grpname, '%1')").arg(GrpOhneAngabe);
        // Team ids after the sort positions: two teams of one position must not interleave.
        keys = QStringLiteral("gm.sortpos, grpkrit COLLATE GERMAN, m.sortpos, m.id, ");
        if (a.jahrgangAktiv)
            keys += QStringLiteral("t.jahrgang DESC, ");
        break;
    case TGruppierung::Keine: grp = QStringLiteral("'%1'").arg(GrpGesamt); break;
    case TGruppierung::Mannschaft:
    case TGruppierung::Verein:
    // These groupings have no draw order, and the check throws for them. Without the throw grp
    // would stay empty and the SELECT would lack an expression before its alias.
    case TGruppierung::VerbandNation: PruefeGruppierung(StartnrGruppierungen, a.gruppierung, "Startnummernvergabe");
    }
    if (a.ohnePunkteZuletzt)
        keys += QStringLiteral("CASE WHEN ") + IstKeinePunkteSql(QStringLiteral("punkte"))
            + QStringLiteral(" THEN 1 ELSE 0 END, ");
    keys += QStringLiteral("punkte") + (a.absteigend ? QStringLiteral(" DESC") : QString());
    // Equal points are drawn among themselves; the id only makes a seeded draw repeatable.
    keys += QStringLiteral(", t.id");
    // Missing points are replaced by the no-points value inside the aliased column, so sorting and
    // the CASE key see the same value as the reader. The LEFT JOINs keep participants without
    // category, class or team; they land in the group with the substitute text.
    return QStringLiteral("SELECT t.id, COALESCE(") + punkte + QStringLiteral(", ") + KeinePunkteText()
        + QStringLiteral(") AS punkte, ") + grp
        + QStringLiteral(" AS grpkrit, COALESCE(t.mannschaft, 0), COALESCE(t.jahrgang, 0) "
                         "FROM tblTeilnehmer t "
                         "LEFT JOIN tblKategorie k ON k.kat = t.sex "
                         "LEFT JOIN tblKlasse kl ON kl.id = t.klasse "
                         "LEFT JOIN tblGruppe g ON g.id = kl.gruppe "
                         "LEFT JOIN tblMannschaft m ON m.id = t.mannschaft "
                         "LEFT JOIN tblGrpMannschaft gm ON gm.id = m.gruppe "
                         "WHERE t.")
        + AktivColumns[d] + QStringLiteral(" <> 0 ORDER BY ") + keys;
}

std::vector<TStartnrKandidat> LeseKandidaten(const QSqlDatabase &db, const TKandidatenAbfrage &abfrage)
{
    std::vector<TStartnrKandidat> out;
    QSqlQuery q = DbExec(db, KandidatenSql(abfrage));
    while (DbNext(q)) {
        TStartnrKandidat k;
        // Read by position, so the order here has to match the SELECT list in KandidatenSql.
        k.id = VarToIntNull(q.value(0));
        k.punkte = VarToFloatNull(q.value(1));
        k.grpkrit = VarToStrNull(q.value(2));
        k.mannschaft = VarToIntNull(q.value(3));
        k.jahrgang = VarToIntNull(q.value(4));
        out.push_back(std::move(k));
    }
    return out;
}

namespace {

struct TPlatz {
    int id = 0;
    int wert = 0; // birth year in team rounds
    bool gelost = false;
};

// Numbers the collected run and empties it. The last place decides for the whole run: the first of
// several equal points is collected before the tie is known and carries gelost false, while those
// after it carry true. A run marked false, true is therefore drawn as a whole.
void NummeriereLauf(std::vector<TPlatz> &lauf, int &next, TRandomGenerator &rng, std::vector<std::pair<int, int>> &out)
{
    if (lauf.empty())
        return;
    if (lauf.back().gelost) {
        while (!lauf.empty()) {
            const int k = rng.Random(int(lauf.size()));
            out.emplace_back(lauf[size_t(k)].id, next++);
            lauf.erase(lauf.begin() + k);
        }
    } else {
        for (const TPlatz &p : lauf)
            out.emplace_back(p.id, next++);
        lauf.clear();
    }
}

// Walks the group once, looking one candidate ahead. With N = 2 and points 10, 20, 20, 30, 30, 40
// from number 1, the tie stretches the block to three places: 1 to 3 are drawn, 4 and 5 are drawn
// between the two 30s, and 6 goes to the last. With hand draw the first three get no number, and
// the rest still receive 4 to 6.
void VergabeNormal(const std::vector<TStartnrKandidat> &k, size_t &cur, const QString &g, const TGruppenParameter &par,
                   int &next, TRandomGenerator &rng, std::vector<std::pair<int, int>> &out)
{
    const auto ended = [&](size_t i) { return i >= k.size() || k[i].grpkrit != g; };
    const bool p_ = par.punktewertung;
    // Without points there is no block to leave free: the whole group is one draw.
    const bool h = par.handverlosung && p_;
    int n = par.verlosungsanzahl;
    std::vector<TPlatz> lauf;
    double p = k[cur].punkte;
    bool inBlock = n > 0 || !p_;
    // The draw block: the first N, grown by every tie with its last. With hand draw all of its
    // places stay free, the ties included, as the block is drawn by hand whole.
    bool block = n > 0;
    bool gap = h && (block || IstKeinePunkte(p));
    while (!ended(cur)) {
        TPlatz platz{k[cur].id, 0, inBlock};
        // A free place uses up its number but yields no pair, so the caller sees the gap only as a
        // jump in the numbers.
        if (gap)
            ++next;
        else
            lauf.push_back(platz);
        const double prev = p;
        ++cur;
        // At the end of the group p keeps the last value; k[cur] would belong to the next group or
        // lie past the end.
        if (!ended(cur))
            p = k[cur].punkte;
        if (!p_)
            p = -1;
        --n;
        inBlock = n > 0 || p == prev || !p_;
        block = block && (n > 0 || p == prev);
        // With hand draw, places without points stay free even behind the block.
        gap = h && (block || IstKeinePunkte(p));
        // The last condition splits a block that reaches into the participants without points.
        // With N = 5, two with points and two without, the first two draw 1 and 2 among
        // themselves, then the others 3 and 4.
        if (ended(cur) || !inBlock || (!IstKeinePunkte(prev) && IstKeinePunkte(p) && !gap))
            NummeriereLauf(lauf, next, rng, out);
    }
}

// Each round takes one member from every team that still has some, with the teams in drawn order.
// Within a team the pick is among the leading members of equal birth year: for 2008, 2008, 2006
// the first two rounds draw between the 2008s and the third takes 2006. The list must arrive with
// each team's members side by side.
void VergabeMannschaften(const std::vector<TStartnrKandidat> &k, size_t &cur, const QString &g, int &next,
                         TRandomGenerator &rng, std::vector<std::pair<int, int>> &out)
{
    std::vector<std::vector<TPlatz>> teams;
    for (bool first = true; cur < k.size() && k[cur].grpkrit == g; ++cur, first = false) {
        // Testing first keeps k[cur - 1] from being read at index 0 and from comparing with the
        // previous group's last candidate.
        if (first || k[cur].mannschaft != k[cur - 1].mannschaft)
            teams.emplace_back();
        teams.back().push_back({k[cur].id, k[cur].jahrgang, false});
    }
    int numbered = 0;
    do {
        numbered = 0;
        std::vector<size_t> round;
        // The order of this list and the pick made for teams already empty both influence the
        // sequence of random numbers. Changing either gives different results for the same seed.
        for (size_t i = teams.size(); i-- > 0;)
            round.push_back(i);
        while (!round.empty()) {
            const int t = rng.Random(int(round.size()));
            std::vector<TPlatz> &team = teams[round[size_t(t)]];
            size_t run = 0;
            while (run < team.size() && team[run].wert == team.front().wert)
                ++run;
            if (run > 0) {
                const int m = rng.Random(int(run));
                out.emplace_back(team[size_t(m)].id, next++);
                team.erase(team.begin() + m);
                ++numbered;
            }
            // Removed whether or not it had a member left, so each team comes up once per round
            // and the inner loop ends. A round that numbers nobody ends the draw.
            round.erase(round.begin() + t);
        }
    } while (numbered > 0);
}

} // namespace

// Can lie below naechsteNummer - 1, since places left free at the end advance the counter without
// giving a number. A group left entirely to the hand draw yields 0.
int TGruppenErgebnis::HoechsteNummer() const
{
    int h = 0;
    for (const auto &n : nummern)
        h = std::max(h, n.second);
    return h;
}

TGruppenErgebnis VergabeGruppe(const std::vector<TStartnrKandidat> &kandidaten, size_t cursor,
                               const TGruppenParameter &parameter, TRandomGenerator &rng)
{
    TGruppenErgebnis r;
    r.cursor = cursor;
    r.naechsteNummer = parameter.abStartnummer;
    // A cursor at the end gives an empty result with the next number unchanged. Otherwise at least
    // one candidate is consumed, which is what lets the loop in Auslosen finish.
    if (cursor < kandidaten.size()) {
        const QString g = kandidaten[cursor].grpkrit;
        if (parameter.mannschaftsrunden)
            VergabeMannschaften(kandidaten, r.cursor, g, r.naechsteNummer, rng, r.nummern);
        else
            VergabeNormal(kandidaten, r.cursor, g, parameter, r.naechsteNummer, rng, r.nummern);
    }
    r.naechsteGruppe = r.cursor < kandidaten.size() ? kandidaten[r.cursor].grpkrit : GrpKeineWeiteren;
    return r;
}

TAuslosungsErgebnis Auslosen(const TAuslosung &a)
{
    TAuslosungsErgebnis r;
    // One generator serves all groups, so each group's draw depends on the picks before it. The
    // same seed repeats the result only with the same candidates in the same order and the same
    // parameters.
    TRandomGenerator rng(a.seed);
    TGruppenParameter par = a.parameter;
    size_t cursor = 0;
    while (cursor < a.kandidaten.size()) {
        TGruppenErgebnis g = VergabeGruppe(a.kandidaten, cursor, par, rng);
        r.nummern.insert(r.nummern.end(), g.nummern.begin(), g.nummern.end());
        cursor = g.cursor;
        // Carries on behind free places too, so numbers kept for a hand draw in one group are not
        // given to the next.
        par.abStartnummer = g.naechsteNummer;
        ++r.gruppen;
    }
    r.naechsteNummer = par.abStartnummer;
    return r;
}

void SchreibeStartnummern(const QSqlDatabase &db, int disziplin, const std::vector<std::pair<int, int>> &nummern)
{
    if (nummern.empty())
        return;
    // The column name cannot be a bound parameter, so it comes from the fixed table by discipline;
    // number and id are bound.
    TDbStatement update(db,
                        QStringLiteral("UPDATE tblTeilnehmer SET ") + StartnrColumns[size_t(disziplin)]
                            + QStringLiteral("=? WHERE id=?"));
    for (const auto &[id, nr] : nummern)
        update.Run({nr, id});
}
