// The team ranking and the combination ranking of 2,000 participants: 400 teams of five, three
// counting, in a giant slalom of two runs (first pass, selection, second pass); and a giant slalom
// and a slalom folded into one combination. Each also read from a competition file (the team
// ranking both with a read per pass and read once, as its command runs). The plain overall list
// of the same field, without and with reading, is the baseline. Target: under 50 ms each.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "results/ranking/Kombinationswertung.h"
#include "results/ranking/Mannschaftswertung.h"
#include "results/ranking/Rangliste.h"
#include "results/ranking/RanglisteCore.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const int kRows = BenchSize(2000, 50);
constexpr int kProTeam = 5;

class TStille : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool) override { return false; }
    std::pair<double, double> Zuschlag(const QString &, double a, double b, bool, const QString &) override
    {
        return {a, b};
    }
};

struct Eingabe {
    std::vector<TPersonRang> teilnehmer;
    std::array<std::vector<TRangZeitZeile>, 2> zeiten; // giant slalom, slalom
    TRangKontext kontext;

    Eingabe()
    {
        QRandomGenerator rng(2000);
        for (int id = 1; id <= kRows; ++id) {
            TPersonRang e;
            e.id = e.startnr = id;
            e.sex = QStringLiteral("M");
            e.nachname = QStringLiteral("Huber%1").arg(id);
            const int team = (id - 1) / kProTeam + 1;
            e.grp = QStringLiteral("SC Team %1").arg(team);
            e.gsort = team;
            teilnehmer.push_back(e);
            for (int d = 0; d < 2; ++d)
                for (int run = 1; run <= 2; ++run) {
                    TRangZeitZeile z;
                    z.teilnehmer = id;
                    z.durchgang = run;
                    z.ergcode = rng.bounded(20) == 0 ? 2 : 0;
                    z.netto = (60.0 + rng.bounded(3000) / 100.0) / 86400.0;
                    zeiten[size_t(d)].push_back(z);
                }
        }
        kontext.typ = 2;
        kontext.disziplin = 2;
        kontext.durchgaenge = 2;
        kontext.punktewertung = true;
        kontext.fWert = 1000;
        kontext.kategorien = {{QStringLiteral("M"), QStringLiteral("Herren")}};
    }
};

TRanglisteOptions Optionen()
{
    TRanglisteOptions p;
    p.Druckart = 1;
    p.Gruppierung = TGruppierung::Mannschaft;
    return p;
}

struct Datei {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    explicit Datei(const Eingabe &e)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        const QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        QSqlQuery m(d), q(d), z(d);
        m.prepare(QStringLiteral("INSERT INTO tblMannschaft (id, mname, sortpos) VALUES (?, ?, ?)"));
        for (int t = 1; t <= kRows / kProTeam; ++t) {
            m.addBindValue(t);
            m.addBindValue(QStringLiteral("SC Team %1").arg(t));
            m.addBindValue(t);
            DbExec(m);
        }
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, sex, nachname, mannschaft, gsaktiv, startnrgs, "
                                 "slaktiv, startnrsl) VALUES (?, ?, ?, ?, 1, ?, 1, ?)"));
        z.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (const TPersonRang &t : e.teilnehmer) {
            q.addBindValue(t.id);
            q.addBindValue(t.sex);
            q.addBindValue(t.nachname);
            q.addBindValue(int(t.gsort));
            q.addBindValue(t.startnr);
            q.addBindValue(t.startnr);
            DbExec(q);
        }
        for (int d = 0; d < 2; ++d)
            for (const TRangZeitZeile &r : e.zeiten[size_t(d)]) {
                z.addBindValue(r.teilnehmer);
                z.addBindValue(d == 0 ? 2 : 3);
                z.addBindValue(r.durchgang);
                z.addBindValue(r.ergcode);
                z.addBindValue(r.netto);
                DbExec(z);
            }
        tx.Commit();
    }
};

std::unique_ptr<TBewerb> BenchBewerb()
{
    auto b = std::make_unique<TBewerb>(false, 2);
    b->punktewertung = true;
    b->disziplin[2].durchgaenge = 2;
    b->disziplin[3].durchgaenge = 2;
    return b;
}

// Both passes of the team ranking over loaded rows; `laden` reads each pass's rows.
template<typename Laden>
size_t Mannschaft(Laden laden, TStille &d)
{
    const TRanglisteOptions p = MannschaftErsterLauf(Optionen());
    TRanglisteErgebnis erster = laden(p, d);
    TMannschaftAuswahl a = BuildMannschaftAuswahl(erster, 2, TZeitGenauigkeit{});
    a.SelectFirst(3);
    TRanglisteErgebnis r = laden(MannschaftZweiterLauf(p, a, true), d);
    return r.liste.size();
}

void BM_Gesamtliste(benchmark::State &state)
{
    static Eingabe e;
    TStille d;
    TRanglisteOptions p = Optionen();
    p.Gruppierung = TGruppierung::Keine;
    for (auto _ : state) {
        TRanglisteErgebnis r = RankEntries(e.teilnehmer, e.zeiten[0], e.kontext, p, d);
        benchmark::DoNotOptimize(r);
    }
}

void BM_GesamtlisteMitLaden(benchmark::State &state)
{
    static Eingabe e;
    static Datei f(e);
    const auto bewerb = BenchBewerb();
    TStille d;
    TRanglisteOptions p = Optionen();
    p.Gruppierung = TGruppierung::Keine;
    for (auto _ : state) {
        TRanglisteDaten daten = LoadRanglisteDaten(f.db->db(), QSqlDatabase(), *bewerb, 2, p, false);
        daten.kontext.fWert = 1000;
        TRanglisteErgebnis r = RankEntries(std::move(daten.teilnehmer), daten.zeiten, daten.kontext, p, d);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Mannschaftswertung(benchmark::State &state)
{
    static Eingabe e;
    TStille d;
    size_t n = 0;
    for (auto _ : state)
        n = Mannschaft([&](const TRanglisteOptions &p,
                           TStille &s) { return RankEntries(e.teilnehmer, e.zeiten[0], e.kontext, p, s); },
                       d);
    if (n < size_t(kRows / 2))
        state.SkipWithError("the team list lost its members");
}

void BM_MannschaftswertungMitLaden(benchmark::State &state)
{
    static Eingabe e;
    static Datei f(e);
    const auto bewerb = BenchBewerb();
    const TBewerb &b = *bewerb;
    TStille d;
    for (auto _ : state) {
        const size_t n = Mannschaft(
            [&](const TRanglisteOptions &p, TStille &s) {
                TRanglisteDaten daten = LoadRanglisteDaten(f.db->db(), QSqlDatabase(), b, 2, p, false);
                daten.kontext.fWert = 1000;
                return RankEntries(std::move(daten.teilnehmer), daten.zeiten, daten.kontext, p, s);
            },
            d);
        benchmark::DoNotOptimize(n);
    }
}

// As the command runs it: the file read by the first pass, the second ranks the same rows.
void BM_MannschaftswertungEinmalGelesen(benchmark::State &state)
{
    static Eingabe e;
    static Datei f(e);
    const auto bewerb = BenchBewerb();
    TStille d;
    for (auto _ : state) {
        std::optional<TRanglisteDaten> daten;
        const size_t n = Mannschaft(
            [&](const TRanglisteOptions &p, TStille &s) {
                if (!daten) {
                    daten = LoadRanglisteDaten(f.db->db(), QSqlDatabase(), *bewerb, 2, p, false);
                    daten->kontext.fWert = 1000;
                }
                return RankEntries(daten->teilnehmer, daten->zeiten, daten->kontext, p, s);
            },
            d);
        benchmark::DoNotOptimize(n);
    }
}

template<typename Laden>
size_t Kombination(Laden laden)
{
    TRanglisteOptions p = Optionen();
    p.Gruppierung = TGruppierung::Keine;
    p.ModusKombination = p.OhneRennpunkte = true;
    std::optional<TRangListe> kombi;
    TRanglisteErgebnis r;
    for (int d = 0; d < 2; ++d) {
        TRanglisteErgebnis x = laden(d, p);
        TRangListe l = std::move(x.liste);
        if (d == 0)
            r = std::move(x);
        MergeKombination(kombi, std::move(l), p);
    }
    KeepCompleteKombination(*kombi, 2);
    SetRangliste(r, std::move(*kombi), false);
    return r.liste.size();
}

void BM_Kombinationswertung(benchmark::State &state)
{
    static Eingabe e;
    TStille d;
    size_t n = 0;
    for (auto _ : state)
        n = Kombination([&](int dz, const TRanglisteOptions &p) {
            TRangKontext k = e.kontext;
            k.disziplin = dz == 0 ? 2 : 3;
            return RankEntries(e.teilnehmer, e.zeiten[size_t(dz)], k, p, d);
        });
    if (n < size_t(kRows / 2))
        state.SkipWithError("the combination lost its participants");
}

void BM_KombinationswertungMitLaden(benchmark::State &state)
{
    static Eingabe e;
    static Datei f(e);
    const auto bewerb = BenchBewerb();
    const TBewerb &b = *bewerb;
    TStille d;
    for (auto _ : state) {
        const size_t n = Kombination([&](int dz, const TRanglisteOptions &p) {
            TRanglisteDaten daten = LoadRanglisteDaten(f.db->db(), QSqlDatabase(), b, dz == 0 ? 2 : 3, p, false);
            daten.kontext.fWert = 1000;
            return RankEntries(std::move(daten.teilnehmer), daten.zeiten, daten.kontext, p, d);
        });
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_Gesamtliste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GesamtlisteMitLaden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mannschaftswertung)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MannschaftswertungMitLaden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MannschaftswertungEinmalGelesen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kombinationswertung)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KombinationswertungMitLaden)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto zeige = [&](const char *name, const char *was) {
        if (const auto it = reporter.ms.find(name); it != reporter.ms.end())
            std::printf("%s: %s of %d participants in %.2f ms (target: under 50 ms)\n", name, was, kRows, it->second);
    };
    zeige("BM_Gesamtliste", "baseline, the plain overall list with race points");
    zeige("BM_GesamtlisteMitLaden", "baseline, the same read from the competition file");
    zeige("BM_Mannschaftswertung", "team ranking, both passes and the selection");
    zeige("BM_MannschaftswertungMitLaden", "the same, each pass read from the competition file");
    zeige("BM_MannschaftswertungEinmalGelesen", "the same as the command runs it, the file read once");
    zeige("BM_Kombinationswertung", "combination of two disciplines");
    zeige("BM_KombinationswertungMitLaden", "the same, each discipline read from the competition file");
    benchmark::Shutdown();
    return 0;
}
