#include "results/ranking/RanglisteCore.h"

#include "core/Bewerbsart.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "results/ranking/FisZuschlag.h"
#include "results/ranking/MaxPunkte.h"
#include "results/ranking/Rangliste.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>

namespace {

constexpr double Tag = 86400;

// Times and points become integer keys before they are compared, so that every sort sees a
// strict weak order: two totals within a tick are the same key.
std::int64_t ZeitKey(double t) { return RangZeitKey(t); }

std::int64_t PunkteKey(double p)
{
    if (!(std::fabs(p) < 1e12))
        return p < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return std::llround(p * 1000);
}

template<typename T>
int RangCmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool RangGleich(double a, double b) { return RangZeitGleich(a, b); }

// A double as an integer of the same order (0 and -0 alike), for a key's slot.
std::int64_t ZahlKey(double d)
{
    const auto bits = std::bit_cast<std::int64_t>(d == 0 ? 0.0 : d);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// A sorted list lies scattered over its rows: a walk over it asks for the rows some places ahead
// while it works on one, or every step waits for its row.
constexpr size_t kVoraus = 16;

// Asks for the first line of the row kVoraus places after i: the keys most orders read.
void VorLaden(const TRangListe &l, size_t i)
{
#if defined(__GNUC__)
    if (i + kVoraus < l.size())
        __builtin_prefetch(l[i + kVoraus].get());
#else
    (void)l;
    (void)i;
#endif
}

// The sex letter of an entry, as the rows hold it.
bool Geschlecht(const QString &sex, char16_t letter) { return sex.size() == 1 && sex.front() == letter; }

// An entry's key in an order: times and points as the whole ticks they compare in, compared slot
// by slot.
using TRangSchluessel = std::array<std::int64_t, 8>;

// A key filled slot by slot; the slots left stay 0.
struct TSchluessel {
    TRangSchluessel k{};
    size_t n = 0;
    void Dazu(std::int64_t v) { k[n++] = v; }
    // The slots from `von` on in the reverse order.
    void Umkehren(size_t von)
    {
        for (size_t i = von; i < n; ++i)
            k[i] = ~k[i];
    }
};

// Equal values: the higher start number first. By time this is the running ranking's order too.
void Basis(TSchluessel &s, const TPersonRang &e, bool byPoints)
{
    s.Dazu(byPoints ? PunkteKey(e.rpunkte) : ZeitKey(e.total));
    s.Dazu(-std::int64_t(e.startnr));
}

// Unclassified entries go by status, equal failures by start number, and nothing else.
bool Klassiert(TSchluessel &s, const TPersonRang &e)
{
    // Both in one slot: the status above, the start number below.
    const std::int64_t startnr = e.status.IsKlassiert() ? 0 : e.startnr;
    s.Dazu(std::int64_t(e.status.Gepackt()) * (std::int64_t(1) << 32) + (startnr - std::numeric_limits<int>::min()));
    return e.status.IsKlassiert();
}

const std::array<double, 50> SkalenFaktoren = {
    1.0,  0.8,   0.6,   0.5,   0.45,  0.4,   0.36, 0.32,  0.29,  0.26,  0.24,  0.22,  0.2,   0.18,  0.16,  0.15,  0.14,
    0.13, 0.12,  0.11,  0.1,   0.09,  0.08,  0.07, 0.06,  0.05,  0.045, 0.04,  0.036, 0.032, 0.028, 0.026, 0.024, 0.022,
    0.02, 0.018, 0.016, 0.014, 0.012, 0.011, 0.01, 0.009, 0.008, 0.007, 0.006, 0.005, 0.004, 0.003, 0.002, 0.001};

QString RangKategorieText(const TRangKontext &k, const QString &sex)
{
    const auto it = k.kategorien.find(sex.toUpper());
    return it != k.kategorien.end() ? it->second : QStringLiteral("???");
}

bool SchemaFWert(const TRanglisteOptions &p) { return p.Berechnungsschema == 0; }

} // namespace

TRangRegeln TRangRegeln::Aus(const TRanglisteErgebnis &r)
{
    TRangRegeln g;
    g.typ = r.typ;
    g.disziplin = r.disziplin;
    g.durchgaenge = r.durchgaenge;
    g.durchgang = r.options.Durchgang;
    g.druckart = r.options.Druckart;
    g.schema = r.options.Berechnungsschema;
    g.austrian = r.austrian;
    g.team = r.options.ModusMannschaftswertung;
    return g;
}

int CodeOrder(int code)
{
    switch (code) {
    case ErgGueltig: return 0;
    case ErgNichtAmStart: return 2;
    case ErgNichtImZiel: return 3;
    case ErgDisqualifiziert: return 4;
    case ErgNichtQualifiziert: return 5;
    case 5: return 1;
    default: return code;
    }
}

double AverageBestFivePoints(const std::vector<TPunkteZeile> &rows, const QString &sex)
{
    double sum = 0;
    int n = 0;
    for (const TPunkteZeile &z : rows) {
        if (n >= 5)
            break;
        if (z.sex == sex && z.punkte != 0) {
            sum += z.punkte;
            ++n;
        }
    }
    return sum / 5;
}

int ScaleValueFromPoints(double x)
{
    static const std::pair<double, int> stufen[] = {
        {476, 500}, {426, 450}, {381, 400}, {341, 360}, {306, 320}, {276, 290}, {251, 260}, {231, 240}, {211, 220},
        {191, 200}, {171, 180}, {156, 160}, {146, 150}, {136, 140}, {126, 130}, {116, 120}, {106, 110}};
    const double y = x + 0.00001;
    for (const auto &[ab, wert] : stufen) {
        if (y >= ab)
            return wert;
    }
    return 100;
}

int GueltigeLaeufe(const TPersonRang &e, const TRangRegeln &g)
{
    int n = 0;
    for (int r = 0; r < g.Laeufe(); ++r)
        n += e.lauf[size_t(r)].ergcode == ErgGueltig;
    return n;
}

int VorhandeneLaeufe(const TPersonRang &e, const TRangRegeln &g)
{
    int n = 0;
    for (int r = 0; r < g.Laeufe(); ++r)
        n += e.lauf[size_t(r)].ergcode != ErgKeinErgebnis;
    return n;
}

namespace {

// Within a group: the schoolchildren and toboggan lists rank more valid runs first, then more
// runs present; entries without a valid run by the code of their last run.
void InnerhalbGruppe(TSchluessel &s, const TPersonRang &e, bool byPoints, const TRangRegeln &g)
{
    if (!g.Variante()) {
        Basis(s, e, byPoints);
        return;
    }
    const int gueltig = GueltigeLaeufe(e, g), vorhanden = VorhandeneLaeufe(e, g);
    s.Dazu(-gueltig);
    s.Dazu(-vorhanden);
    if (gueltig >= 1) {
        const size_t von = s.n;
        Basis(s, e, byPoints);
        if (g.Schueler() && byPoints)
            s.Umkehren(von);
        return;
    }
    s.Dazu(-CodeOrder(vorhanden >= 1 ? e.lauf[size_t(vorhanden - 1)].ergcode : int(ErgKeinErgebnis)));
    s.Dazu(e.startnr);
}

// `teamPlatz`: the place of the entry's team total in the team order (TeamPlaetze).
TRangSchluessel Schluessel(const TPersonRang &e, TRangOrdnung o, const TRangRegeln &g, std::int64_t teamPlatz)
{
    TSchluessel s;
    if (!Klassiert(s, e))
        return s.k;
    switch (o) {
    case TRangOrdnung::Zeit:
        s.Dazu(ZahlKey(e.gsort));
        InnerhalbGruppe(s, e, false, g);
        break;
    case TRangOrdnung::Rennpunkte:
        s.Dazu(ZahlKey(e.gsort));
        InnerhalbGruppe(s, e, !(g.Schueler() || g.schema == 1 || g.Rodel()), g);
        break;
    case TRangOrdnung::Sortierschluessel:
        s.Dazu(ZahlKey(e.sortkey));
        s.Dazu(ZahlKey(e.gsort));
        InnerhalbGruppe(s, e, false, g);
        break;
    case TRangOrdnung::Umgekehrt: {
        s.Dazu(ZahlKey(e.gsort));
        // More points first, and no points are not the most.
        s.Dazu(IstKeinePunkte(e.total) ? 1 : 0);
        const size_t von = s.n;
        InnerhalbGruppe(s, e, false, g);
        s.Umkehren(von);
        break;
    }
    case TRangOrdnung::Mannschaft:
        s.Dazu(ZahlKey(e.tgsort));
        s.Dazu(teamPlatz);
        s.Dazu(ZahlKey(e.gsort));
        InnerhalbGruppe(s, e, g.druckart == 1, g);
        break;
    case TRangOrdnung::Punktegruppe:
        s.Dazu(ZahlKey(e.psort));
        InnerhalbGruppe(s, e, false, g);
        break;
    }
    return s.k;
}

// The place of every entry's team total within its team group, the lowest first (the most
// points first when a points table ranks): totals within the tolerance of the next lower one
// share its place, so that the teams they tie go by the team order.
std::vector<std::int64_t> TeamPlaetze(const TRangListe &l, const TRangRegeln &g)
{
    // A team's members stand together: each run of equal values is placed once.
    struct TWert {
        double gruppe, total;
        size_t folge; // of the runs
    };
    std::vector<TWert> werte;
    std::vector<size_t> folgeVon(l.size());
    for (size_t i = 0; i < l.size(); ++i) {
        VorLaden(l, i);
        const TPersonRang &e = *l[i];
        if (werte.empty() || werte.back().gruppe != e.tgsort || werte.back().total != e.teamtotal)
            werte.push_back({e.tgsort, e.teamtotal, werte.size()});
        folgeVon[i] = werte.size() - 1;
    }
    std::sort(werte.begin(), werte.end(),
              [](const TWert &a, const TWert &b) { return std::tie(a.gruppe, a.total) < std::tie(b.gruppe, b.total); });
    const bool meisteZuerst = g.schema == 1 && g.druckart == 1;
    std::vector<std::int64_t> platzDerFolge(werte.size());
    std::int64_t platz = 0;
    for (size_t j = 0; j < werte.size(); ++j) {
        if (j > 0 && (werte[j].gruppe != werte[j - 1].gruppe || werte[j].total - werte[j - 1].total > RangTieTeam))
            ++platz;
        platzDerFolge[werte[j].folge] = meisteZuerst ? -platz : platz;
    }
    std::vector<std::int64_t> out(l.size());
    for (size_t i = 0; i < l.size(); ++i)
        out[i] = platzDerFolge[folgeVon[i]];
    return out;
}

} // namespace

int CompareListPoints(const TPersonRang &a, const TPersonRang &b)
{
    if (const int c = RangCmp(PunkteKey(a.punkte), PunkteKey(b.punkte)))
        return c;
    if (const int c = RangCmp(ZeitKey(a.total), ZeitKey(b.total)))
        return c;
    return RangCmp(b.startnr, a.startnr);
}

void SortRangliste(TRangListe &liste, TRangOrdnung o, const TRangRegeln &g)
{
    // The keys are made once and sorted in one block: a comparison reads two keys, not two rows.
    struct TEintrag {
        TRangSchluessel k;
        std::int64_t folge; // the id, then the place in the list
    };
    const std::vector<std::int64_t> team =
        o == TRangOrdnung::Mannschaft ? TeamPlaetze(liste, g) : std::vector<std::int64_t>();
    std::vector<TEintrag> s;
    s.reserve(liste.size());
    for (size_t i = 0; i < liste.size(); ++i) {
        VorLaden(liste, i);
        s.push_back({Schluessel(*liste[i], o, g, team.empty() ? 0 : team[i]),
                     std::int64_t(liste[i]->id) * (std::int64_t(1) << 32) + std::int64_t(i)});
    }
    const auto vor = [](const TEintrag &a, const TEintrag &b) {
        for (size_t i = 0; i < a.k.size(); ++i)
            if (a.k[i] != b.k[i])
                return a.k[i] < b.k[i];
        return a.folge < b.folge;
    };
    // A run often sorts by a second order that the first already gave (one group, one points
    // group): one look at neighbours then spares a whole sort.
    if (std::is_sorted(s.begin(), s.end(), vor))
        return;
    std::sort(s.begin(), s.end(), vor);
    TRangListe sortiert;
    sortiert.reserve(liste.size());
    for (const TEintrag &e : s)
        sortiert.push_back(std::move(liste[size_t(e.folge & 0xFFFFFFFF)]));
    liste = std::move(sortiert);
}

void AddRunRow(TPersonRang &e, const TRangZeitZeile &z, const TRangRegeln &g)
{
    // A row without a result code is a run not yet decided, never a valid run of time 0.
    if (z.ergcode == ErgKeinErgebnis)
        return;
    const int r = z.durchgang;
    const int c = z.ergcode;
    const double t = c == ErgGueltig ? z.netto : RangKeineZeit;
    if (g.durchgang == 0 && !g.BesterLauf()) {
        if (e.status.IsUngelesen() || (e.status.IsKlassiert() && c != ErgGueltig)) {
            e.total = t;
            e.status = TRangStatus::AusLauf(c, r);
        } else if (g.disziplin == 4 && r == g.durchgaenge) {
            e.total = t;
        } else {
            e.total = e.total + t;
        }
    } else if (g.durchgang == 0) {
        e.total = std::min(e.total, t);
        // The best run counts: the worst code stays only while no run is valid.
        if (e.status.IsUngelesen() || (!e.status.IsKlassiert() && (c == ErgGueltig || c > e.status.Code())))
            e.status = TRangStatus::AusLauf(c, 0);
    } else if (r == g.durchgang) {
        e.total = t;
        e.status = TRangStatus::AusLauf(c, r);
    }
    if (r >= 1 && r <= 3) {
        TRangLauf &l = e.lauf[size_t(r - 1)];
        l.ergcode = c;
        l.zwischen1 = std::max(z.zwischen1 - z.start, 0.0);
        l.zwischen2 = std::max(z.zwischen2 - z.start, 0.0);
        l.netto = t;
        l.disqualtext = z.disqualtext;
    }
}

void FinishRuns(TPersonRang &e, const TRangRegeln &g)
{
    // A classified sum with a run missing would rank a part of the race among complete ones: the
    // entry goes among the unclassified under "???" of the first run it lacks.
    if (g.durchgang != 0 || g.BesterLauf() || !e.status.IsKlassiert())
        return;
    for (int r = 1; r <= std::min(g.durchgaenge, 3); ++r) {
        if (e.lauf[size_t(r - 1)].ergcode == ErgKeinErgebnis) {
            e.status = TRangStatus::LaufFehlt(r);
            e.total = RangKeineZeit;
            return;
        }
    }
}

void RankGroups(TRanglisteErgebnis &r, int mode)
{
    const TRangRegeln g = TRangRegeln::Aus(r);
    const TRanglisteOptions &p = r.options;
    TRangListe &l = r.liste;
    const int n = int(l.size());
    int i = 0;
    while (i < n && l[size_t(i)]->status.IsKlassiert()) {
        int j = i;
        while (j < n && l[size_t(j)]->status.IsKlassiert() && l[size_t(j)]->gsort == l[size_t(i)]->gsort) {
            VorLaden(l, size_t(j));
            ++j;
        }
        TPersonRang &first = *l[size_t(i)];
        double sum = 0;
        double sumTotals = 0;
        for (int k = 0; k < j - i; ++k) {
            TPersonRang &e = *l[size_t(i + k)];
            const bool counts = !g.team || !p.IsGewertet || p.IsGewertet(e);
            const int valid = g.Variante() ? GueltigeLaeufe(e, g) : g.Laeufe(); // only the variants count
            // A part of the runs is no best time, nor is a deviation from the average.
            const bool complete = !g.Variante() || valid == g.Laeufe();
            if (complete && e.total < 1e99 && p.Berechnungsmodus == 0) {
                if (Geschlecht(e.sex, u'W'))
                    r.bestzeitDamen = r.bestzeitDamen == 0 ? e.total : std::min(r.bestzeitDamen, e.total);
                else if (Geschlecht(e.sex, u'M'))
                    r.bestzeitHerren = r.bestzeitHerren == 0 ? e.total : std::min(r.bestzeitHerren, e.total);
            }
            if (k == 0)
                e.rang = 1;
            else
                e.rang = RangGleich(e.total, l[size_t(i + k - 1)]->total) ? 0 : k + 1;
            e.position = k + 1;
            e.rueckstand = e.total - first.total;
            if (g.team && g.druckart == 1 && p.GetRennpunkte) {
                const double rp = p.GetRennpunkte(e.id);
                if (rp != -10000)
                    e.rpunkte = rp;
            }
            bool adds = true;
            if (g.Variante() && valid < g.Laeufe()) {
                adds = false;
                if (g.Rodel() || valid == 0)
                    e.rang = e.position = 0;
            }
            if (adds && counts)
                sum += g.druckart != 0 ? e.rpunkte : e.total;
            sumTotals += e.total;
        }
        if (g.team) {
            for (int k = i; k < j; ++k)
                l[size_t(k)]->teamtotal = sum;
        }
        if (mode == 1) {
            const double avg = RoundTo(r.zeitDezimalen, sumTotals / (j - i) * Tag) / Tag;
            for (int k = i; k < j; ++k) {
                TPersonRang &e = *l[size_t(k)];
                const double w = RoundTo(r.zeitDezimalen, (e.total - avg) * Tag);
                e.vorzeichen = w > 0 ? QStringLiteral("+") : (w < 0 ? QStringLiteral("-") : QString());
                e.total = std::fabs(e.total - avg);
                if (!g.team)
                    e.teamtotal = avg;
            }
        } else if (mode == 2) {
            for (int k = i; k < j; ++k) {
                TPersonRang &e = *l[size_t(k)];
                double d = 0;
                for (int run = 2; run <= std::min(g.durchgaenge, 3); ++run)
                    d += std::fabs(e.lauf[size_t(run - 1)].netto - e.lauf[size_t(run - 2)].netto);
                e.total = d;
            }
        }
        i = j;
    }
    if (!g.team)
        return;
    SortRangliste(l, TRangOrdnung::Mannschaft, g);
    int c = 1;
    std::optional<double> lastTotal; // of the team group's last ranked team
    std::optional<double> lastKey;
    std::optional<double> lastTG;
    for (size_t k = 0; k < l.size(); ++k) {
        VorLaden(l, k);
        TPersonRang &e = *l[k];
        if (e.tgsort != lastTG) {
            c = 1;
            if (k != 0)
                e.forcepage = 1;
            lastTG = e.tgsort;
            lastTotal.reset();
        }
        if (e.gsort != lastKey) {
            if (g.Variante() && GueltigeLaeufe(e, g) < g.durchgaenge) {
                e.rang = 0;
                continue;
            }
            if (lastTotal && std::fabs(e.teamtotal - *lastTotal) <= RangTieTeam) {
                e.rang = 0;
            } else {
                lastTotal = e.teamtotal;
                e.rang = c;
            }
            lastKey = e.gsort;
            ++c;
        } else {
            e.rang = 0;
        }
    }
}

std::vector<TPersonRang *> SelectBestStarters(const TRanglisteErgebnis &r, double psort)
{
    const TRangRegeln g = TRangRegeln::Aus(r);
    std::vector<TPersonRang *> s;
    for (const auto &e : r.liste) {
        if (e->psort != psort)
            continue;
        const bool nichtGestartet = g.BesterLauf()
            ? (e->status.Code() == ErgNichtAmStart && e->lauf[0].ergcode == ErgNichtAmStart)
            : e->status == TRangStatus::AusLauf(ErgNichtAmStart, 1);
        if (!nichtGestartet)
            s.push_back(e.get());
    }
    std::stable_sort(s.begin(), s.end(), [](const TPersonRang *a, const TPersonRang *b) {
        const int c = CompareListPoints(*a, *b);
        return c != 0 ? c < 0 : a->id < b->id;
    });
    if (s.size() < 5)
        return {};
    s.resize(5);
    return s;
}

int PickBestListPoints(int previous, const std::vector<TPersonRang *> &top)
{
    const double floor = previous == -1 ? 10000 : top[size_t(previous)]->zListenpunkte;
    int best = -1;
    for (int i = 0; i < int(top.size()); ++i) {
        const TPersonRang &e = *top[size_t(i)];
        if (i == previous || e.zListenpunkte != -1 || IstKeinePunkte(e.punkte))
            continue;
        if (previous != -1 && e.punkte < floor)
            continue;
        if (best == -1 || e.punkte < top[size_t(best)]->punkte
            || (e.punkte == top[size_t(best)]->punkte && e.rpunkte > top[size_t(best)]->rpunkte))
            best = i;
    }
    if (best != -1)
        return best;
    for (int i = int(top.size()) - 1; i >= 0; --i) {
        if (top[size_t(i)]->zListenpunkte == -1)
            return i;
    }
    return -1;
}

namespace {

// Race points of one points group, the classified entries f to last: from the points table, the
// schoolchildren's scale value or the F-value formula.
void ComputeGruppenRennpunkte(TRangListe &l, int f, int last, const TRangKontext &k, const TRangRegeln &g, bool tabelle,
                              bool ohneFWert)
{
    const bool schueler = g.Schueler();
    double t0 = l[size_t(f)]->total;
    if (t0 == 0)
        t0 = 0.000001;
    const int s = Geschlecht(l[size_t(f)]->sex, u'W') ? k.skalaDamen : k.skalaHerren;
    int m = f;
    for (int i = f; i <= last; ++i) {
        VorLaden(l, size_t(i));
        TPersonRang &e = *l[size_t(i)];
        if (std::fabs(e.total * Tag - l[size_t(m)]->total * Tag) > RangTieRangSek)
            m = i;
        const int rank = m - f + 1;
        if (tabelle) {
            if (schueler && e.lauf[0].ergcode != ErgGueltig)
                continue;
            const auto it = k.punktetabelleFehler ? k.punktetabelle.end() : k.punktetabelle.find(rank);
            if (it != k.punktetabelle.end())
                e.rpunkte = it->second;
            else
                e.rpunkte = schueler || g.team ? 0 : RangKeineTabellenpunkte;
        } else if (schueler) {
            if (e.lauf[0].ergcode != ErgGueltig || m - f >= 50)
                continue;
            e.rpunkte = RoundTo(2, s * SkalenFaktoren[size_t(m - f)]);
        } else if (ohneFWert) {
            e.rpunkte = RangKeineTabellenpunkte;
        } else {
            // A best time of 0 would give the others more than the maximum and itself -F.
            e.rpunkte = RoundTo(2, std::clamp(k.fWert * e.total / t0 - k.fWert, 0.0, KeinePunkte));
        }
    }
}

// A penalty sum: each value to the hundredth first, so that the sum is the one printed.
double SumZuschlagWerte(const std::vector<double> &werte)
{
    double s100 = 0;
    for (double w : werte)
        s100 += RoundTo(0, w * 100);
    return RoundTo(2, s100 / 100);
}

// The counted entries, each once, whose missing list points no maximum caps.
int CountOhneListenpunkte(const std::vector<TPersonRang *> &picked, const std::vector<TPersonRang *> &starters,
                          double maxPunkte)
{
    std::vector<const TPersonRang *> ohne;
    for (const std::vector<TPersonRang *> *liste : {&picked, &starters})
        for (const TPersonRang *e : *liste)
            if (ZaehltOhneMaximum(e->punkte, maxPunkte) && std::find(ohne.begin(), ohne.end(), e) == ohne.end())
                ohne.push_back(e);
    return int(ohne.size());
}

// The penalty of the points group f to last: its top ten and best five, sums A, B and C, and the
// value the dialog confirms. A group with fewer than five starters or three list points has none.
void ComputeGruppenZuschlag(TRanglisteErgebnis &r, int f, int last, const TRangKontext &k, const TRangRegeln &g,
                            TRanglisteDialoge &dialoge)
{
    const TRangListe &l = r.liste;
    const int size = last - f + 1;
    const int nTop = std::min(size, 10);
    std::vector<TPersonRang *> starters = SelectBestStarters(r, l[size_t(f)]->psort);
    if (starters.empty())
        return;
    std::vector<TPersonRang *> top;
    for (int i = f; i < f + nTop - 1; ++i)
        top.push_back(l[size_t(i)].get());
    const double zehnter = l[size_t(f + nTop - 1)]->total;
    for (int i = f + nTop - 1; i <= last && l[size_t(i)]->total < zehnter + RangTieZeit; ++i)
        top.push_back(l[size_t(i)].get());
    for (TPersonRang *e : top)
        e->zRennpunkte = ZuschlagPunkte(e->rpunkte, r.maxPunkte);
    std::vector<TPersonRang *> picked;
    int pick = -1;
    for (int x = 0; x < 5; ++x) {
        pick = PickBestListPoints(pick, top);
        if (pick == -1)
            break;
        top[size_t(pick)]->zListenpunkte = ZuschlagPunkte(top[size_t(pick)]->punkte, r.maxPunkte);
        picked.push_back(top[size_t(pick)]);
    }
    // Counted on the list points themselves: a fallback pick capped at the maximum is no list point.
    const auto mitPunkten =
        std::count_if(picked.begin(), picked.end(), [](const TPersonRang *e) { return !IstKeinePunkte(e->punkte); });
    if (mitPunkten < 3)
        return;
    std::vector<double> a, b, c;
    for (const TPersonRang *e : picked) {
        a.push_back(e->zListenpunkte);
        c.push_back(e->zRennpunkte);
    }
    for (const TPersonRang *e : starters)
        b.push_back(ZuschlagPunkte(e->punkte, r.maxPunkte));
    TZuschlagsBerechnung z;
    z.gruppe = RangKategorieText(k, l[size_t(last)]->sex);
    z.sumA = SumZuschlagWerte(a);
    z.sumB = SumZuschlagWerte(b);
    z.sumC = SumZuschlagWerte(c);
    z.ohneListenpunkte = CountOhneListenpunkte(picked, starters, r.maxPunkte);
    if (z.ohneListenpunkte > 0) {
        z.berechnet = 0;
        z.angewandt =
            dialoge.Zuschlag(z.gruppe, 0, 0, IsFISArt(g.typ), ZuschlagOhneMaximumHinweis(z.ohneListenpunkte)).second;
    } else if (!IsFISArt(g.typ)) {
        z.zuschlagRoh = RoundTo(3, (z.sumA + z.sumB - z.sumC) / 10);
        z.berechnet = RoundTo(2, z.zuschlagRoh);
        z.angewandt = z.berechnet;
        z.angewandt = dialoge.Zuschlag(z.gruppe, z.berechnet, z.angewandt, false, QString()).second;
    } else {
        z.zuschlagRoh = RoundTo(3, (z.sumA + z.sumB - z.sumC) / 10);
        const double basis = RoundTo(2, z.zuschlagRoh);
        const auto [adder, zvalue] = dialoge.ZuschlagAdder(z.gruppe, basis);
        z.katadder = adder;
        z.zvalue = zvalue;
        z.berechnet = FisZuschlag(basis, z.katadder, z.zvalue);
        z.angewandt = z.berechnet;
        z.angewandt = dialoge.Zuschlag(z.gruppe, z.berechnet, z.angewandt, true, QString()).second;
    }
    r.zuschlagBerechnet = true;
    r.zuschlaege.push_back(z);
    r.topTen.push_back(std::move(top));
    r.bestFive.push_back(std::move(starters));
}

} // namespace

namespace {

// Without an F-value the formula would give every entry 0.00: no race points instead.
bool OhneFWert(const TRanglisteOptions &p, const TRangRegeln &g, const TRangKontext &k)
{
    return p.Berechnungsschema != 1 && !g.Schueler() && k.fWert == 0;
}

} // namespace

void ComputeRacePoints(TRanglisteErgebnis &r, const TRangKontext &k, TRanglisteDialoge &dialoge)
{
    const TRangRegeln g = TRangRegeln::Aus(r);
    const TRanglisteOptions &p = r.options;
    TRangListe &l = r.liste;
    SortRangliste(l, TRangOrdnung::Punktegruppe, g);
    const bool tabelle = p.Berechnungsschema == 1;
    const bool ohneFWert = OhneFWert(p, g, k);
    r.rennpunkteBerechnet = !ohneFWert;
    const int n = int(l.size());
    int f = 0;
    while (f < n && l[size_t(f)]->status.IsKlassiert()) {
        int last = f;
        while (last + 1 < n && l[size_t(last + 1)]->status.IsKlassiert()
               && l[size_t(last + 1)]->psort == l[size_t(f)]->psort) {
            VorLaden(l, size_t(last));
            ++last;
        }
        ComputeGruppenRennpunkte(l, f, last, k, g, tabelle, ohneFWert);
        const int size = last - f + 1;
        const bool penalty = !p.OhneRennpunkte && SchemaFWert(p) && !ohneFWert && size >= 5 && k.punktewertung
            && (p.RennpunkteGruppierung == TGruppierung::Kategorie || IsFISArt(g.typ));
        if (penalty)
            ComputeGruppenZuschlag(r, f, last, k, g, dialoge);
        f = last + 1;
    }
    for (const TZuschlagsBerechnung &z : r.zuschlaege) {
        if (z.gruppe == RangKategorieText(k, QStringLiteral("W")))
            r.zuschlagDamen = z.angewandt;
        if (z.gruppe == RangKategorieText(k, QStringLiteral("M")))
            r.zuschlagHerren = z.angewandt;
    }
}

QString ZuschlagOhneMaximumHinweis(int anzahl) { return LoadStrFmt(Msg::ZuschlagOhneMaximum, {anzahl}); }

bool SchreibtRennpunkte(const TRanglisteOptions &p)
{
    return p.Durchgang == 0 && p.Druckart == 1 && !p.ModusKlassenliste && !p.ModusTeilliste && !p.ModusJahrgangsliste
        && !p.ModusMannschaftswertung && !p.ModusKombination && !p.ModusUebersicht;
}

double RennpunkteWert(const TPersonRang &e, bool schueler)
{
    const double keine = schueler ? 0 : RangKeineTabellenpunkte;
    if (!e.status.IsKlassiert() || e.rpunkte == keine)
        return KeinePunkte;
    return std::clamp(e.rpunkte, 0.0, KeinePunkte);
}

struct TRangBlock {
    std::vector<TPersonRang> zeilen;
    std::atomic<size_t> gelistet{0};
};

void TRangZeileFrei::operator()(TPersonRang *e) const
{
    if (!block)
        delete e;
    else if (block->gelistet.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
}

namespace {

TRanglisteErgebnis ErgebnisKopf(const TRangKontext &k, const TRanglisteOptions &p)
{
    TRanglisteErgebnis r;
    r.options = p;
    r.typ = k.typ;
    r.disziplin = k.disziplin;
    r.durchgaenge = k.durchgaenge;
    r.austrian = k.austrian;
    r.zeitDezimalen = k.zeitDezimalen;
    r.schuelerSkalenwert = k.austrian && IsSchuelerart(k.typ);
    r.skalaDamen = r.schuelerSkalenwert ? k.skalaDamen : 0;
    r.skalaHerren = r.schuelerSkalenwert ? k.skalaHerren : 0;
    r.fWert = k.fWert;
    r.maxPunkte = k.maxPunkte;
    return r;
}

// The rows of the discipline's runs by participant, in run order (best-run totals do not depend on it).
std::vector<const TRangZeitZeile *> LaufZeilenNachTeilnehmer(const std::vector<TRangZeitZeile> &zeiten, int durchgaenge)
{
    std::vector<const TRangZeitZeile *> rows;
    rows.reserve(zeiten.size());
    for (const TRangZeitZeile &z : zeiten) {
        if (z.durchgang >= 1 && z.durchgang <= durchgaenge)
            rows.push_back(&z);
    }
    const auto vor = [](const TRangZeitZeile *a, const TRangZeitZeile *b) {
        return a->teilnehmer != b->teilnehmer ? a->teilnehmer < b->teilnehmer : a->durchgang < b->durchgang;
    };
    // The file's read gives them in this order already.
    if (!std::is_sorted(rows.begin(), rows.end(), vor))
        std::stable_sort(rows.begin(), rows.end(), vor);
    return rows;
}

// What a ranking run computes anew, whatever an earlier run of the same rows left.
void Zuruecksetzen(TPersonRang &e, const TRanglisteOptions &p)
{
    e.rang = 0;
    e.zListenpunkte = -1;
    e.position = 0;
    e.forcepage = 0;
    e.teamtotal = 0;
    e.sortkey = -1;
    e.lauf = {};
    e.status = TRangStatus();
    e.total = RangKeineZeit;
    // The overview shows the stored race points.
    if (!p.ModusUebersicht)
        e.rpunkte = 0;
}

void AddRuns(TPersonRang &e, const std::vector<const TRangZeitZeile *> &rows, const TRangRegeln &g)
{
    auto it = std::lower_bound(rows.begin(), rows.end(), e.id,
                               [](const TRangZeitZeile *z, int id) { return z->teilnehmer < id; });
    for (; it != rows.end() && (*it)->teilnehmer == e.id; ++it)
        AddRunRow(e, **it, g);
    FinishRuns(e, g);
}

// The schoolchildren and toboggan lists rank an entry out of a run among the others by its valid
// runs, unless the list leaves out those who did not start at all.
void VarianteKlassiert(TPersonRang &e, const TRangKontext &k, const TRanglisteOptions &p, const TRangRegeln &g)
{
    if (!g.Variante() || e.status.IsKlassiert() || e.status.IsUngelesen())
        return;
    const auto ns = [&](int run) { return e.lauf[size_t(run - 1)].ergcode == ErgNichtAmStart; };
    if (p.KeineNAS && ns(1) && (p.Durchgang < 2 || ns(2)) && (p.Durchgang < 3 || ns(3)))
        return;
    e.status = TRangStatus::Klassiert();
    if (p.Durchgang != 0)
        return;
    double sum = 0;
    for (int run = 1; run <= std::min(k.durchgaenge, 3); ++run) {
        if (e.lauf[size_t(run - 1)].ergcode == ErgGueltig)
            sum += e.lauf[size_t(run - 1)].netto;
    }
    e.total = sum == 0 ? RangKeineZeit : sum;
}

// Which entries a list leaves out, one row per rule: whether the rule applies to the list, and
// whether it drops the entry.
struct TListenFilter {
    bool (*gilt)(const TRanglisteOptions &);
    bool (*faellt)(const TPersonRang &, const TRanglisteOptions &, const QString &ohneAngabe);
    // The entry still counts for the race points of the others and leaves once they are computed.
    bool nachRennpunkten = false;
};

const TListenFilter ListenFilter[] = {
    // Nobody without a run row, but in the overview, which shows the whole field.
    {[](const TRanglisteOptions &p) { return !p.ModusUebersicht; },
     [](const TPersonRang &e, const TRanglisteOptions &, const QString &) { return e.status.IsUngelesen(); }},
    {[](const TRanglisteOptions &p) {
         return p.ModusKlassenliste && !p.ModusTeilliste && p.TeillisteWert != QLatin1String("(alle)");
     },
     [](const TPersonRang &e, const TRanglisteOptions &p, const QString &) { return e.grp != p.TeillisteWert; }},
    {[](const TRanglisteOptions &p) { return p.ModusTeilliste && bool(p.ContainsTeilnehmer); },
     [](const TPersonRang &e, const TRanglisteOptions &p, const QString &) { return !p.ContainsTeilnehmer(e.id); }},
    {[](const TRanglisteOptions &p) { return p.ModusJahrgangsliste; },
     [](const TPersonRang &e, const TRanglisteOptions &p, const QString &) {
         return e.jahrgang < p.VonJahrgang || e.jahrgang > p.BisJahrgang;
     }},
    // A team ranking: classified team members; of the unticked only those of ticked teams when all are printed.
    {[](const TRanglisteOptions &p) { return p.ModusMannschaftswertung; },
     [](const TPersonRang &e, const TRanglisteOptions &p, const QString &ohneAngabe) {
         if (!e.status.IsKlassiert() || e.grp == ohneAngabe)
             return true;
         return p.IsGewertet && !p.IsGewertet(e)
             && (!p.AlleAusgeben || (p.IsMannschaftChecked && !p.IsMannschaftChecked(e)));
     },
     true},
    {[](const TRanglisteOptions &p) { return p.ModusKombination; },
     [](const TPersonRang &e, const TRanglisteOptions &, const QString &) { return !e.status.IsKlassiert(); }},
    {[](const TRanglisteOptions &p) { return p.KeineNAS; },
     [](const TPersonRang &e, const TRanglisteOptions &, const QString &) {
         return !e.status.IsUngelesen() && e.status.Code() == ErgNichtAmStart;
     }},
};

enum class TFilterStufe { Alle, VorRennpunkten, NachRennpunkten };

bool BleibtInListe(const TPersonRang &e, const TRanglisteOptions &p, const QString &ohneAngabe, TFilterStufe stufe)
{
    for (const TListenFilter &f : ListenFilter) {
        if (stufe != TFilterStufe::Alle && f.nachRennpunkten != (stufe == TFilterStufe::NachRennpunkten))
            continue;
        if (f.gilt(p) && f.faellt(e, p, ohneAngabe))
            return false;
    }
    return true;
}

// A team list by race points gives each member the race points of the whole classified field of
// his points group, as the result list has them: those without a team, or who do not count, leave
// only after them. (The deviation lists rank their groups first and keep the old order.)
TFilterStufe ErsteFilterStufe(const TRanglisteOptions &p)
{
    return p.ModusMannschaftswertung && p.Durchgang == 0 && p.Druckart == 1 && p.Berechnungsmodus == 0
        ? TFilterStufe::VorRennpunkten
        : TFilterStufe::Alle;
}

void NachRennpunktenFiltern(TRanglisteErgebnis &r, const QString &ohneAngabe)
{
    TRangListe &l = r.liste;
    l.erase(std::remove_if(l.begin(), l.end(),
                           [&](const TRangZeiger &e) {
                               return !BleibtInListe(*e, r.options, ohneAngabe, TFilterStufe::NachRennpunkten);
                           }),
            l.end());
}

// The best run times of the header file, taken before a list that ranks deviations replaces them.
void BestzeitenDerLaufzeiten(TRanglisteErgebnis &r, const TRangRegeln &g)
{
    for (const auto &e : r.liste) {
        const bool complete = !g.Variante() || GueltigeLaeufe(*e, g) == g.Laeufe();
        if (!e->status.IsKlassiert() || !complete || !(e->total < 1e99))
            continue;
        double &best = Geschlecht(e->sex, u'W') ? r.bestzeitDamen : r.bestzeitHerren;
        if (Geschlecht(e->sex, u'W') || Geschlecht(e->sex, u'M'))
            best = best == 0 ? e->total : std::min(best, e->total);
    }
}

// A FIS list starts a new page after the 15th, or after the last tied with it.
void FisSeitenwechsel(TRanglisteErgebnis &r, const TRangKontext &k)
{
    const TRanglisteOptions &p = r.options;
    if (!IsFISArt(k.typ) || p.ModusKlassenliste || p.ModusTeilliste || p.ModusJahrgangsliste)
        return;
    const TRangListe &l = r.liste;
    const int count = int(l.size());
    int i = 15;
    while (i < count && l[size_t(i)]->status.IsKlassiert()
           && std::fabs(l[size_t(i)]->total - l[14]->total) < RangTieZeit)
        ++i;
    if (k.seitenwechsel15 && count > 15 && i < count && l[size_t(i)]->status.IsKlassiert())
        l[size_t(i)]->forcepage = 1;
}

// A team ranking's later pass lists members of the first and shows the race points the first
// gave them: when every member it keeps has them, they need not be computed again.
bool RennpunkteDesErstenLaufs(TRanglisteErgebnis &r, const TRangKontext &k, const QString &ohneAngabe)
{
    const TRanglisteOptions &p = r.options;
    if (!p.ModusMannschaftswertung || !p.GetRennpunkte || !p.OhneRennpunkte)
        return false;
    std::vector<double> punkte;
    punkte.reserve(r.liste.size());
    for (size_t i = 0; i < r.liste.size(); ++i) {
        VorLaden(r.liste, i);
        const TPersonRang &e = *r.liste[i];
        // Who leaves the list needs none.
        const bool bleibt = BleibtInListe(e, p, ohneAngabe, TFilterStufe::NachRennpunkten);
        punkte.push_back(bleibt ? p.GetRennpunkte(e.id) : e.rpunkte);
        if (punkte.back() == -10000)
            return false;
    }
    for (size_t i = 0; i < r.liste.size(); ++i)
        r.liste[i]->rpunkte = punkte[i];
    r.rennpunkteBerechnet = !OhneFWert(p, TRangRegeln::Aus(r), k);
    return true;
}

} // namespace

TRanglisteErgebnis RankEntries(std::vector<TPersonRang> teilnehmer, const std::vector<TRangZeitZeile> &zeiten,
                               const TRangKontext &k, const TRanglisteOptions &p, TRanglisteDialoge &dialoge)
{
    TRanglisteErgebnis r = ErgebnisKopf(k, p);
    const TRangRegeln g = TRangRegeln::Aus(r);
    const std::vector<const TRangZeitZeile *> rows = LaufZeilenNachTeilnehmer(zeiten, k.durchgaenge);

    // The rows are ranked where they were read; the list points into them.
    auto block = std::make_unique<TRangBlock>();
    block->zeilen = std::move(teilnehmer);
    const QString ohneAngabe = LoadStr(Msg::OhneAngabe);
    const TFilterStufe stufe = ErsteFilterStufe(p);
    std::vector<TPersonRang *> bleiben;
    bleiben.reserve(block->zeilen.size());
    for (TPersonRang &e : block->zeilen) {
        Zuruecksetzen(e, p);
        AddRuns(e, rows, g);
        VarianteKlassiert(e, k, p, g);
        if (BleibtInListe(e, p, ohneAngabe, stufe))
            bleiben.push_back(&e);
    }
    r.liste.reserve(bleiben.size());
    if (!bleiben.empty()) {
        block->gelistet = bleiben.size();
        TRangBlock *b = block.release();
        for (TPersonRang *e : bleiben)
            r.liste.emplace_back(e, TRangZeileFrei(b));
    }

    if (p.Berechnungsmodus == 1 || p.Berechnungsmodus == 2) {
        BestzeitenDerLaufzeiten(r, g);
        SortRangliste(r.liste, TRangOrdnung::Zeit, g);
        RankGroups(r, p.Berechnungsmodus);
    }
    r.zuschlagBerechnet = false;
    r.zuschlagDamen = r.zuschlagHerren = 0;
    if (p.Durchgang == 0 && p.Druckart == 1 && !RennpunkteDesErstenLaufs(r, k, ohneAngabe))
        ComputeRacePoints(r, k, dialoge);
    if (stufe == TFilterStufe::VorRennpunkten)
        NachRennpunktenFiltern(r, ohneAngabe);
    SortRangliste(r.liste, TRangOrdnung::Zeit, g);
    RankGroups(r, 0);
    FisSeitenwechsel(r, k);
    return r;
}

TRanglisteErgebnis TakeRangliste(TRanglisteErgebnis &r)
{
    TRanglisteErgebnis out = std::move(r);
    r = TRanglisteErgebnis();
    return out;
}

const TRangListe &CurrentRangliste(const TRanglisteErgebnis &r) { return r.liste; }

std::vector<double> TeamPositionen(const std::vector<std::pair<double, double>> &paare)
{
    // A team's members mostly stand together: a pair like the one before is looked up once.
    std::vector<std::pair<double, double>> folge;
    for (size_t i = 0; i < paare.size(); ++i)
        if (i == 0 || paare[i] != paare[i - 1])
            folge.push_back(paare[i]);
    std::sort(folge.begin(), folge.end());
    folge.erase(std::unique(folge.begin(), folge.end()), folge.end());
    std::vector<double> out;
    out.reserve(paare.size());
    for (size_t i = 0; i < paare.size(); ++i)
        out.push_back(i > 0 && paare[i] == paare[i - 1]
                          ? out.back()
                          : double(std::lower_bound(folge.begin(), folge.end(), paare[i]) - folge.begin()));
    return out;
}

void TeamSchluessel(std::vector<TPersonRang> &teilnehmer)
{
    std::vector<std::pair<double, double>> paare;
    paare.reserve(teilnehmer.size());
    for (const TPersonRang &e : teilnehmer)
        paare.emplace_back(e.tgsort, e.gsort);
    const std::vector<double> positionen = TeamPositionen(paare);
    for (size_t i = 0; i < teilnehmer.size(); ++i)
        teilnehmer[i].gsort = positionen[i];
}

void SetRangliste(TRanglisteErgebnis &r, TRangListe liste, bool reverse)
{
    // The penalty lists point into the list they were made from.
    r.topTen.clear();
    r.bestFive.clear();
    r.liste = std::move(liste);
    r.bestzeitDamen = r.bestzeitHerren = 0;
    const TRangRegeln g = TRangRegeln::Aus(r);
    SortRangliste(r.liste, reverse ? TRangOrdnung::Umgekehrt : TRangOrdnung::Zeit, g);
    RankGroups(r, 0);
}

void SortRanglisteByList(TRanglisteErgebnis &r, const TRangListe &other)
{
    std::map<int, double> keys;
    for (const auto &e : other)
        keys.emplace(e->id, e->gsort);
    for (auto &e : r.liste) {
        const auto it = keys.find(e->id);
        e->sortkey = it != keys.end() ? it->second : -1;
    }
    SortRangliste(r.liste, TRangOrdnung::Sortierschluessel, TRangRegeln::Aus(r));
}

void FreeRangliste(TRanglisteErgebnis &r) { r = TRanglisteErgebnis(); }
