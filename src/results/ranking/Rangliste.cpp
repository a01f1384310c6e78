/*
 * Reads one discipline's participants and times from the competition database, has them ranked,
 * and can store the resulting race points. BuildRangliste runs the whole path: settle the F-value,
 * load with LoadRanglisteDaten, rank with RankEntries, write with WriteRennpunkte. Loading is
 * separate from ranking so that the team ranking can load once and rank several times. The loader
 * works out the group and sort keys of each row, which means that a change of grouping needs a new
 * load. LoadSkalenPunkte is a query of its own beside this path.
 */
#include "results/ranking/Rangliste.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbRohAbfrage.h"
#include "core/DbValues.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "core/WertListe.h"
#include "results/ranking/MaxPunkte.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace {

// Positions in the SELECT list of RanglisteTeilnehmerQuery. The two must change together: a column
// added to one alone shifts every field after it.
enum RangSpalte {
    cId,
    cStartnr,
    cCode,
    cNachname,
    cVorname,
    cSex,
    cNation,
    cVerein,
    cJahrgang,
    cPunkte,
    cRPunkte,
    cKlasse,
    cKlname,
    cKlsort,
    cKgruppe,
    cGrpname,
    cGrpsort,
    cKname,
    cKatsort,
    cMannschaft,
    cMname,
    cMsort,
    cMgname,
    cMgsort
};

// At least as many as tblTeilnehmer has rows: the span of its distinct row ids, found at the two
// ends of the table where a count reads all of it. Ids spread far apart are counted instead, lest
// a handful of rows reserve room for a huge field.
size_t TeilnehmerObergrenze(const QSqlDatabase &db)
{
    // Spans up to 262144 are taken as they are; beyond that the rows are counted.
    constexpr double kHoechstens = 1 << 18;
    // Two sub-selects and not one, because SQLite jumps straight to the end of a table for a query
    // with a single min or max. Ids from 5 to 104 give 100. The span is held as a double, as ids
    // may lie further apart than an int can hold.
    const double spanne = DbScalar(db,
                                   QStringLiteral("SELECT (SELECT max(rowid) FROM tblTeilnehmer) - "
                                                  "(SELECT min(rowid) FROM tblTeilnehmer) + 1"))
                              .toDouble();
    if (spanne <= kHoechstens)
        return size_t(std::max(0.0, spanne));
    return size_t(std::max(0, DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt()));
}

} // namespace

// Gives the F-value and the maximum points from the FIS or the RKB settings, depending on the
// competition type. An F-value of 0 is passed on unchanged and means "not set" to the callers,
// while a maximum of 0 becomes KeinePunkte.
std::pair<int, double> FWertAusSettings(const TSettings &s, int typ, int disziplin)
{
    // An index outside 0 to 5 is pulled to the nearest end, so the arrays are not read out of
    // bounds.
    const size_t d = size_t(std::clamp(disziplin, 0, 5));
    const int f = !IsFISArt(typ) ? s.FWertRKB[d] : s.FWertFIS[d];
    const int m = !IsFISArt(typ) ? s.MaxPunkteRKB[d] : s.MaxPunkteFIS[d];
    return {f, MaxPunkteAusEinstellung(m)};
}

QString RanglisteTeilnehmerQuery(const TBewerb &b, int d)
{
    // A super combined competition takes its list points from one column of its own, whatever the
    // discipline.
    const QString punkte = b.supercombi ? QStringLiteral("pktesc") : PunkteColumns[size_t(d)];
    // The joins are LEFT JOINs so that a participant without class, group, category or team still
    // gets a row, with NULL in those columns. Column names cannot be bound as parameters and are
    // put into the text from the per-discipline tables. The column order is the one RangSpalte
    // counts on.
    return QStringLiteral("SELECT t.id, t.%1, t.code, t.nachname, t.vorname, t.sex, t.nation, t.verein, t.jahrgang, "
                          "t.%2, t.%3, t.klasse, k.klname, k.sortpos, k.gruppe, g.grpname, g.sortpos, kg.kname, "
                          "kg.sortpos, t.mannschaft, m.mname, m.sortpos, mg.grpname, mg.sortpos "
                          "FROM tblTeilnehmer AS t LEFT JOIN tblKlasse AS k ON t.klasse = k.id "
                          "LEFT JOIN tblGruppe AS g ON k.gruppe = g.id LEFT JOIN tblKategorie AS kg ON t.sex = kg.kat "
                          "LEFT JOIN tblMannschaft AS m ON t.mannschaft = m.id "
                          "LEFT JOIN tblGrpMannschaft AS mg ON m.gruppe = mg.id WHERE t.%4 <> 0 ORDER BY t.id")
        .arg(StartnrColumns[size_t(d)], punkte, RPunkteColumns[size_t(d)], AktivColumns[size_t(d)]);
}

// Fills everything the ranking needs except the F-value and maximum points, which the callers add
// to the context afterwards. `stammdatDb` is used for the points table alone and may be an
// unconnected handle when the options do not ask for it.
TRanglisteDaten LoadRanglisteDaten(const QSqlDatabase &bewerbDb, const QSqlDatabase &stammdatDb, const TBewerb &b,
                                   int disziplin, const TRanglisteOptions &p, bool austrian)
{
    const int d = DisziplinIndex(disziplin);
    const TDisziplin &dz = b.disziplin[size_t(d)];
    TRanglisteDaten out;
    TRangKontext &k = out.kontext;
    k.typ = b.typ;
    k.disziplin = d;
    // A discipline set to 0 runs is handled as one with a single run, and more than three are cut
    // to three.
    k.durchgaenge = std::clamp(int(dz.durchgaenge), 1, 3);
    k.punktewertung = b.punktewertung;
    k.austrian = austrian;
    k.zeitDezimalen = ZeitDezimalen(d);
    k.seitenwechsel15 = b.GetSeitenwechsel15();
    k.skalaDamen = dz.listenkopf[LkSkalaDamen].trimmed().toInt();
    k.skalaHerren = dz.listenkopf[LkSkalaHerren].trimmed().toInt();

    {
        QSqlQuery q = DbExec(bewerbDb, QStringLiteral("SELECT kat, kname FROM tblKategorie"));
        // Keys are put in upper case, so a lookup has to use upper case too.
        while (DbNext(q))
            k.kategorien[VarToStrNull(q.value(0)).toUpper()] = VarToStrNull(q.value(1));
    }
    // The table gives points for the ranking of the whole race, hence the test for Durchgang 0.
    if (p.Durchgang == 0 && p.Druckart == 1 && p.Berechnungsschema == 1) {
        try {
            QSqlQuery q = DbExec(stammdatDb, QStringLiteral("SELECT rang, punkte FROM tblPunkte ORDER BY rang"));
            while (DbNext(q))
                k.punktetabelle.emplace(VarToIntNull(q.value(0)), VarToFloatNull(q.value(1)));
        } catch (const std::exception &) {
            // A table that cannot be read gives no points, as a missing rank does.
            k.punktetabelle.clear();
            // The flag tells a table that could not be read from one that is merely empty.
            k.punktetabelleFehler = true;
        }
    }

    const QString sql = RanglisteTeilnehmerQuery(b, d);

    const TGruppierung gr = p.Gruppierung;
    const QString ns = LoadStr(Msg::OhneAngabe);
    // Clubs and nations are plain text without a sort position in the database, so these two
    // groupings get theirs from a value list; in the others the pointer stays null.
    std::unique_ptr<TWertListe> werte;
    if (gr == TGruppierung::Verein)
        werte = std::make_unique<TWertListe>(bewerbDb, QStringLiteral("verein"));
    else if (gr == TGruppierung::VerbandNation)
        werte = std::make_unique<TWertListe>(bewerbDb, QStringLiteral("nation"));

    // Read on the handle itself: the command reads the whole field every time it runs. Rows are
    // large, so the vector is sized once from an upper bound of the table's rows.
    out.teilnehmer.reserve(TeilnehmerObergrenze(bewerbDb));
    TDbRohAbfrage q(bewerbDb, sql);
    while (q.Weiter()) {
        // The three readers take the current row of `q`, so they must be called before the next
        // Weiter.
        const auto s = [&](RangSpalte c) { return q.Text(int(c)); };
        const auto i = [&](RangSpalte c) { return q.Ganzzahl(int(c)); };
        const auto f = [&](RangSpalte c) { return q.Zahl(int(c)); };
        TPersonRang e;
        e.id = i(cId);
        e.startnr = i(cStartnr);
        e.code = s(cCode);
        e.nachname = s(cNachname);
        e.vorname = s(cVorname);
        e.sex = s(cSex);
        e.nation = s(cNation);
        e.verein = s(cVerein);
        e.jahrgang = i(cJahrgang);
        // NULL is asked for first, so that missing points become the marker KeinePunkte and are
        // not taken for a number.
        e.punkte = q.Null(cPunkte) ? KeinePunkte : f(cPunkte);
        e.rpunkte = q.Null(cRPunkte) ? KeinePunkte : f(cRPunkte);
        // Class and team ids above 0 count as assigned; NULL, 0 or less puts the entry under the
        // heading for no entry.
        const bool klasse = i(cKlasse) > 0;
        const bool team = i(cMannschaft) > 0;
        switch (gr) {
        case TGruppierung::Gruppe:
            // The group hangs on the class, so an entry needs both to get a group name.
            e.grp = klasse && i(cKgruppe) > 0 ? s(cGrpname) : ns;
            e.gsort = f(cGrpsort);
            break;
        case TGruppierung::Klasse:
            e.grp = klasse ? s(cKlname) : ns;
            e.gsort = f(cKlsort);
            break;
        case TGruppierung::Mannschaftsgruppe: {
            const QString tg = s(cMgname);
            // The heading reads "team group / team", or just the team when it has no group.
            e.grp = team ? (tg.isEmpty() ? QString() : tg + QStringLiteral(" / ")) + s(cMname) : ns;
            e.tgsort = f(cMgsort);
            e.gsort = f(cMsort); // made one key with the team group below
            break;
        }
        case TGruppierung::Mannschaft:
            e.grp = team ? s(cMname) : ns;
            e.tgsort = f(cMgsort);
            e.gsort = f(cMsort);
            break;
        case TGruppierung::Kategorie:
            e.grp = q.Null(cKname) ? QStringLiteral("unbek.") : s(cKname);
            e.gsort = f(cKatsort);
            break;
        case TGruppierung::Verein:
        case TGruppierung::VerbandNation: {
            const QString v = gr == TGruppierung::Verein ? e.verein : e.nation;
            // The position in the value list is the sort key, and a negative one means that the
            // value has no place there.
            const int pos = werte->Position(v);
            e.gsort = pos;
            // One heading per group, whichever spelling its rows carry.
            e.grp = pos < 0 ? ns : werte->Text(pos);
            break;
        }
        case TGruppierung::Keine:
            // The overview orders by category without a heading.
            if (p.ModusUebersicht)
                e.gsort = f(cKatsort);
            break;
        }
        // Race points have a grouping of their own, independent of the headings: a list by club
        // can still take its points per class.
        switch (p.RennpunkteGruppierung) {
        case TGruppierung::Gruppe: e.psort = f(cGrpsort); break;
        case TGruppierung::Klasse: e.psort = f(cKlsort); break;
        case TGruppierung::Kategorie: e.psort = f(cKatsort); break;
        // Here each entry of the competition gets the same key, so the whole field forms one group
        // for the race points.
        case TGruppierung::Keine:
        case TGruppierung::Mannschaftsgruppe:
        case TGruppierung::Mannschaft:
        case TGruppierung::Verein:
        case TGruppierung::VerbandNation: e.psort = b.typ == BaFISHerren ? 1 : 0; break;
        }
        if (p.ModusUebersicht) {
            // The overview shows teams and classes only as far as the competition ranks them;
            // otherwise the fields stay at their empty values.
            e.ovwteam = team && b.mannschaftswertung ? s(cMname) : QString();
            if (b.klassenwertung) {
                e.ovwklasse = klasse ? s(cKlname) : QString();
                e.ovwgruppe = klasse && i(cKgruppe) > 0 ? s(cGrpname) : QString();
                e.ovwklsort = klasse ? f(cKlsort) : 0;
                e.ovwgrsort = klasse && i(cKgruppe) > 0 ? f(cGrpsort) : 0;
            }
        }
        out.teilnehmer.push_back(std::move(e));
    }
    // The ranking keeps the vector while its list lives: a discipline of a few in a large field
    // gives back the rest.
    if (out.teilnehmer.capacity() > 2 * out.teilnehmer.size() + 64)
        out.teilnehmer.shrink_to_fit();
    // Has to run once the loop is done, as it folds the team group into gsort for the field as a
    // whole. Code such as BuildMannschaftAuswahl compares gsort alone to tell teams apart.
    if (gr == TGruppierung::Mannschaftsgruppe || gr == TGruppierung::Mannschaft)
        TeamSchluessel(out.teilnehmer);

    // Sorted by participant and then run, the same id order as the participants above. Runs beyond
    // the configured number are left out, even if times for them are stored. There is no filter on
    // active participants, so rows of others can be among them.
    TDbRohAbfrage z(bewerbDb,
                    QStringLiteral("SELECT teilnehmer, durchgang, start, zwischen1, zwischen2, netto, ergcode, "
                                   "disqualtext FROM tblZeit WHERE disziplin = ? AND durchgang <= ? "
                                   "ORDER BY teilnehmer, durchgang"),
                    {d, k.durchgaenge});
    // An estimate of one row per participant and run, 240 for 120 participants and two runs; the
    // vector grows if there are more.
    out.zeiten.reserve(out.teilnehmer.size() * size_t(k.durchgaenge));
    while (z.Weiter()) {
        TRangZeitZeile r;
        r.teilnehmer = z.Ganzzahl(0);
        r.durchgang = z.Ganzzahl(1);
        r.start = z.Zahl(2);
        r.zwischen1 = z.Zahl(3);
        r.zwischen2 = z.Zahl(4);
        r.netto = z.Zahl(5);
        // A stored row without a result code is treated as having no result yet.
        r.ergcode = z.Null(6) ? ErgKeinErgebnis : z.Ganzzahl(6);
        r.disqualtext = z.Text(7);
        out.zeiten.push_back(std::move(r));
    }
    return out;
}

// Updates the participants in the ranked list and leaves the stored points of all others
// untouched.
void WriteRennpunkte(const QSqlDatabase &db, const TRanglisteErgebnis &r)
{
    const int d = DisziplinIndex(r.disziplin);
    // One transaction around the loop makes the points of a ranking appear together, and saves
    // SQLite a commit for each row.
    TDbTransaction tr(db);
    TDbStatement update(db,
                        QStringLiteral("UPDATE tblTeilnehmer SET %1 = ? WHERE id = ?").arg(RPunkteColumns[size_t(d)]));
    for (const auto &e : r.liste)
        update.Run({RennpunkteWert(*e, r.schuelerSkalenwert), e->id});
    tr.Commit();
}

// Lists the points of the starters of the first run, by sex and then from high to low. Missing
// points count as 0 and so come last among positive values: 35.2, none and 12 are returned as
// 35.2, 12 and 0.
std::vector<TPunkteZeile> LoadSkalenPunkte(const QSqlDatabase &bewerbDb, const TBewerb &b, int disziplin)
{
    const int d = DisziplinIndex(disziplin);
    const QString punkte = b.supercombi ? QStringLiteral("pktesc") : PunkteColumns[size_t(d)];
    // The comparison with the result code also leaves out participants who have no row for the
    // first run or no code in it, since in SQL a comparison with NULL is not true.
    QSqlQuery q = DbExec(
        bewerbDb,
        QStringLiteral("SELECT ident, sex, CASE WHEN %3 THEN 0 ELSE pkt END AS punkte FROM "
                       "(SELECT t.id AS ident, t.sex AS sex, t.%1 AS pkt FROM tblTeilnehmer AS t WHERE t.%2 <> 0 "
                       "AND (SELECT z.ergcode FROM tblZeit AS z WHERE z.disziplin = ? AND z.durchgang = 1 "
                       "AND z.teilnehmer = t.id LIMIT 1) <> ?) ORDER BY sex, punkte DESC")
            .arg(punkte, AktivColumns[size_t(d)], IstKeinePunkteSql(QStringLiteral("pkt"))),
        {d, int(ErgNichtAmStart)});
    std::vector<TPunkteZeile> rows;
    while (DbNext(q))
        rows.push_back({VarToIntNull(q.value(0)), VarToStrNull(q.value(1)), VarToFloatNull(q.value(2))});
    return rows;
}

// May ask for the F-value, and returns an empty result marked abgebrochen if that is refused. Race
// points are stored when the options call for it, the ranking has computed them and the file can
// be written to.
TRanglisteErgebnis BuildRangliste(const TBefehlsKontext &c, const TRanglisteOptions &p, TRanglisteDialoge &dialoge)
{
    if (!c.bewerb || !c.dm || !c.settings)
        throw EDatabaseError(LoadStr(Msg::KeinBewerbOffen));
    const TBewerb &b = *c.bewerb;
    const int disziplin = c.disziplin;
    int fWert = 0;
    double maxPunkte = KeinePunkte;
    if (p.Druckart == 1 && p.Durchgang == 0 && p.Berechnungsschema == 0) {
        // Each round reads the settings again, so a value entered in the dialog is picked up. With
        // OhneRennpunkte set the loop ends at once, even with an F-value of 0; such callers use
        // EnsureFWert beforehand.
        for (;;) {
            std::tie(fWert, maxPunkte) = FWertAusSettings(*c.settings, b.typ, disziplin);
            if (p.OhneRennpunkte || fWert != 0)
                break;
            if (!dialoge.FWertMaxPunkte(!IsFISArt(b.typ))) {
                // Going on with F = 0 would store 0.00 race points for everybody.
                TRanglisteErgebnis r;
                r.options = p;
                r.abgebrochen = true;
                return r;
            }
        }
    }
    const bool tabelle = p.Druckart == 1 && p.Durchgang == 0 && p.Berechnungsschema == 1;
    // Loaded after the prompt, so a cancelled one costs no read of the field.
    TRanglisteDaten daten = LoadRanglisteDaten(c.dm->cxnBewerb(), tabelle ? c.dm->cxnStammdat() : QSqlDatabase(), b,
                                               disziplin, p, c.austrian);
    // The loader leaves these two unset; they must be in the context before RankEntries runs.
    daten.kontext.fWert = fWert;
    daten.kontext.maxPunkte = maxPunkte;
    // The rows are used for this one ranking, so they can be moved instead of kept.
    TRanglisteErgebnis r = RankEntries(std::move(daten.teilnehmer), daten.zeiten, daten.kontext, p, dialoge);
    // A read-only file prints and exports them from the ranking alone.
    if (SchreibtRennpunkte(p) && r.rennpunkteBerechnet && !c.NurLesen())
        WriteRennpunkte(c.dm->cxnBewerb(), r);
    return r;
}
