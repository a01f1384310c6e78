/*
 * Builds one ranking out of several by running the engine for each ticked discipline and adding up
 * the results per participant. BuildKombinationswertung drives it: it makes sure an F-value is
 * there, runs the discipline, hands the list to MergeKombination, and after the last one lets
 * KeepCompleteKombination drop the gaps before SetRangliste takes the list over. The list of the
 * first discipline becomes the combination itself, and kombiFunde on its entries links the merging
 * to the final filter. The title, number and completeness functions stand apart from that path.
 */
#include "results/ranking/Kombinationswertung.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ResourceStrings.h"
#include "results/ranking/RanglisteCore.h"
#include "timing/TimingStore.h"

#include <algorithm>
#include <unordered_map>

// The first call turns the discipline's own entries into the combination; later calls add to
// entries found there by id and insert no new ones. Both the order of the calls and the state of
// `kombi` therefore decide which run block is filled.
void MergeKombination(std::optional<TRangListe> &kombi, TRangListe disziplin, const TRanglisteOptions &p)
{
    const bool punkte = p.Druckart != 0;
    const bool tabelle = punkte && p.Berechnungsschema != 0;
    const double cap = tabelle ? KombiMaxPunkteTabelle : KombiMaxPunkteFWert;
    if (!kombi) {
        kombi.emplace();
        kombi->reserve(disziplin.size());
        // Walked from the back, so the new list holds the first discipline's ranking reversed
        // until it is ranked again.
        for (auto it = disziplin.rbegin(); it != disziplin.rend(); ++it) {
            // The reference outlives the move below: moving the owner into `kombi` leaves the
            // entry itself where it is.
            TPersonRang &e = **it;
            const double wert = punkte ? e.rpunkte : e.total;
            e.lauf[0].netto = wert;
            // Blocks 1 and 2 stay marked as without a time until a later discipline fills them.
            e.lauf[1].netto = RangKeineZeit;
            e.lauf[2].netto = RangKeineZeit;
            e.total = wert;
            e.status = TRangStatus::Klassiert();
            e.kombiFunde = 0;
            kombi->push_back(std::move(*it));
        }
        return;
    }
    // Plain pointers are enough here, since `kombi` neither grows nor shrinks during this call.
    std::unordered_map<int, TPersonRang *> nachId;
    nachId.reserve(kombi->size());
    for (auto &e : *kombi)
        nachId.emplace(e->id, e.get());
    for (auto it = disziplin.rbegin(); it != disziplin.rend(); ++it) {
        const TPersonRang &d = **it;
        const auto f = nachId.find(d.id);
        // Somebody missing from the first discipline cannot become complete any more, so the row
        // is ignored.
        if (f == nachId.end())
            continue;
        TPersonRang &e = *f->second;
        // Counted before the block is chosen: the second discipline raises it to 1 and writes
        // lauf[1], the third raises it to 2 and writes lauf[2].
        ++e.kombiFunde;
        // A fourth discipline has no block; the entry is dropped as incomplete anyway.
        if (e.kombiFunde > 2)
            continue;
        // Under the F-value scheme 9990 and 20 points give 9999, not 10010. By the table an entry
        // without points that now gets 80 has a total of 80, because the marker for no points is
        // replaced and not added to.
        if (punkte) {
            e.lauf[size_t(e.kombiFunde)].netto = d.rpunkte;
            // More points rank first by the table: a rank beyond it adds nothing, and an entry
            // keeps "no points" only while none of its disciplines has any.
            if (!tabelle)
                e.total = std::min(e.total + d.rpunkte, cap);
            else if (!IstKeinePunkte(d.rpunkte))
                e.total = IstKeinePunkte(e.total) ? d.rpunkte : std::min(e.total + d.rpunkte, cap);
        } else {
            // Times are summed as they are; the cap is for points.
            e.lauf[size_t(e.kombiFunde)].netto = d.total;
            e.total += d.total;
        }
    }
}

void KeepCompleteKombination(TRangListe &kombi, int disziplinen)
{
    // kombiFunde leaves out the discipline that created the entry, hence the + 1: with three
    // disciplines an entry needs a count of 2 to stay.
    std::erase_if(kombi, [disziplinen](const auto &e) { return e->kombiFunde + 1 != disziplinen; });
    for (auto &e : kombi)
        e->status = TRangStatus::Klassiert();
}

int KombiAnzahl(const TKombiDisziplinen &d) { return int(std::count(d.begin(), d.end(), true)); }

QString KombinationTitel(const TBewerb &b, const TKombiDisziplinen &d)
{
    QStringList namen;
    for (int i = 0; i < DisziplinCount; ++i)
        if (d[size_t(i)])
            namen << b.disziplin[size_t(i)].ListenkopfItem(LkDisziplinName);
    return LoadStr(Msg::KombinationTitel) + namen.join(QStringLiteral(", "));
}

QString KombinationNummern(const TBewerb &b, const TKombiDisziplinen &d)
{
    QStringList nummern;
    // Blank numbers are skipped, so the joined text gets no empty place between two commas.
    for (int i = 0; i < DisziplinCount; ++i)
        if (d[size_t(i)] && !b.disziplin[size_t(i)].bewerbsnummer.trimmed().isEmpty())
            nummern << b.disziplin[size_t(i)].bewerbsnummer.trimmed();
    return nummern.isEmpty() ? QString() : LoadStrFmt(Msg::BewerbsnummerFormat, {nummern.join(QStringLiteral(", "))});
}

// The checks run from cheap to costly: the settings in memory first, then two counts, then the
// finished runs.
bool IsDisziplinKomplett(const QSqlDatabase &db, const TBewerb &b, int d)
{
    if (d < 0 || d >= DisziplinCount)
        return false;
    const TDisziplin &dz = b.disziplin[size_t(d)];
    if (!dz.aktiv || dz.durchgaenge < 1)
        return false;
    const QString aktiv = AktivColumns[size_t(d)];
    // Column names come from the fixed per-discipline tables.
    const int ohneNummer = DbScalar(db,
                                    QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE %1 <> 0 AND %2 IS NULL")
                                        .arg(aktiv, StartnrColumns[size_t(d)]))
                               .toInt();
    if (ohneNummer > 0)
        return false;
    // An empty field has nobody without a start number and would pass the check above, so it is
    // turned down here.
    if (DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE %1 <> 0").arg(aktiv)).toInt() == 0)
        return false;
    TLaufZaehlung z;
    z.typ = b.typ;
    z.disziplin = d;
    z.durchgaenge = dz.durchgaenge;
    z.aktivColumn = aktiv;
    return CompletedRuns(db, z) >= dz.durchgaenge;
}

// An empty selection gives a result with an empty list, and a cancelled prompt or run gives one
// with abgebrochen set; lists merged up to then are discarded.
TKombinationErgebnis BuildKombinationswertung(const TBefehlsKontext &c, TRanglisteOptions p,
                                              const TKombiDisziplinen &disziplinen, const TRanglisteLauf &lauf,
                                              TRanglisteDialoge &dialoge)
{
    TKombinationErgebnis out;
    // `p` is a copy, so these settings reach the runs but not the caller. They are set before
    // EnsureFWert, which asks for an F-value only when Durchgang is 0.
    p.ModusKombination = true;
    p.OhneRennpunkte = true;
    p.Durchgang = 0;
    std::optional<TRangListe> kombi;
    TRanglisteErgebnis erste;
    for (int d = 0; d < DisziplinCount; ++d) {
        if (!disziplinen[size_t(d)])
            continue;
        if (!EnsureFWert(c, d, p, dialoge)) {
            out.abgebrochen = true;
            return out;
        }
        // The engine takes the discipline from its context, so each run gets a copy with its own
        // index.
        TBefehlsKontext dc = c;
        dc.disziplin = d;
        TRanglisteErgebnis r = lauf(dc, p);
        if (r.abgebrochen) {
            out.abgebrochen = true;
            return out;
        }
        // The list is taken out before `r` is moved, which leaves `erste` with the head data
        // alone. The test of `kombi` has to come before the merge, because the merge creates it.
        TRangListe liste = std::move(r.liste);
        if (!kombi)
            erste = std::move(r);
        MergeKombination(kombi, std::move(liste), p);
    }
    TRanglisteErgebnis &k = out.rangliste;
    k.options = p;
    k.typ = erste.typ;
    // The discipline is that of the caller's context, while type, runs and decimals come from the
    // first discipline that was run.
    k.disziplin = c.disziplin;
    k.durchgaenge = erste.durchgaenge;
    k.austrian = erste.austrian;
    k.zeitDezimalen = erste.zeitDezimalen;
    k.rennpunkteBerechnet = erste.rennpunkteBerechnet;
    if (!kombi)
        return out;
    KeepCompleteKombination(*kombi, KombiAnzahl(disziplinen));
    // The last argument is true for the points table, the case in which the higher sum ranks
    // first.
    SetRangliste(k, std::move(*kombi), p.Druckart != 0 && p.Berechnungsschema != 0);
    return out;
}
