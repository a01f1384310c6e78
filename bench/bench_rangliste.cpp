// The overall result list of a giant slalom of 2,000 participants in two runs, women and men:
// totals, order, ranks, F-value race points and the penalty of both categories. Prints the time per
// ranking; target: under 20 ms. A second figure adds reading the rows from a competition file.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "results/ranking/Rangliste.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 2000;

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
    std::vector<TRangZeitZeile> zeiten;
    TRangKontext kontext;
    TRanglisteOptions parameter;

    Eingabe()
    {
        QRandomGenerator rng(2000);
        for (int id = 1; id <= kRows; ++id) {
            TPersonRang e;
            e.id = e.startnr = id;
            e.sex = rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W");
            e.nachname = QStringLiteral("Huber%1").arg(id);
            e.psort = e.sex == QLatin1String("W") ? 1 : 3;
            e.gsort = e.psort;
            e.punkte = rng.bounded(10) == 0 ? KeinePunkte : rng.bounded(20000) / 100.0;
            teilnehmer.push_back(e);
            for (int run = 1; run <= 2; ++run) {
                TRangZeitZeile z;
                z.teilnehmer = id;
                z.durchgang = run;
                z.ergcode = rng.bounded(20) == 0 ? 2 : 0;
                z.netto = (60.0 + rng.bounded(3000) / 100.0) / 86400.0;
                zeiten.push_back(z);
            }
        }
        kontext.typ = 2;
        kontext.disziplin = 2;
        kontext.durchgaenge = 2;
        kontext.punktewertung = true;
        kontext.fWert = 1000;
        kontext.kategorien = {{QStringLiteral("W"), QStringLiteral("Damen")},
                              {QStringLiteral("M"), QStringLiteral("Herren")}};
        parameter.Druckart = 1;
        parameter.Gruppierung = parameter.RennpunkteGruppierung = QStringLiteral("Kategorie");
    }
};

struct Datei {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Datei(const Eingabe &e)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        const QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        QSqlQuery q(d), z(d);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, sex, nachname, gsaktiv, startnrgs, pktegs) "
                                 "VALUES (?, ?, ?, 1, ?, ?)"));
        z.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                 "VALUES (?, 2, ?, ?, ?)"));
        for (const TPersonRang &t : e.teilnehmer) {
            q.addBindValue(t.id);
            q.addBindValue(t.sex);
            q.addBindValue(t.nachname);
            q.addBindValue(t.startnr);
            q.addBindValue(t.punkte);
            DbExec(q);
        }
        for (const TRangZeitZeile &r : e.zeiten) {
            z.addBindValue(r.teilnehmer);
            z.addBindValue(r.durchgang);
            z.addBindValue(r.ergcode);
            z.addBindValue(r.netto);
            DbExec(z);
        }
        tx.Commit();
    }
};

void BM_Rangliste(benchmark::State &state)
{
    static Eingabe e;
    TStille d;
    size_t zuschlaege = 0;
    for (auto _ : state) {
        TRanglisteErgebnis r = RankEntries(e.teilnehmer, e.zeiten, e.kontext, e.parameter, d);
        zuschlaege = r.zuschlaege.size();
        benchmark::DoNotOptimize(r);
    }
    if (zuschlaege != 2)
        state.SkipWithError("no penalty of both categories");
}

void BM_RanglisteMitLaden(benchmark::State &state)
{
    static Eingabe e;
    static Datei f(e);
    TStille d;
    TBewerb b(false, 2);
    b.punktewertung = true;
    b.disziplin[2].durchgaenge = 2;
    for (auto _ : state) {
        TRanglisteDaten daten = LoadRanglisteDaten(f.db->db(), QSqlDatabase(), b, 2, e.parameter, false);
        daten.kontext.fWert = 1000;
        TRanglisteErgebnis r = RankEntries(std::move(daten.teilnehmer), daten.zeiten, daten.kontext, e.parameter, d);
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK(BM_Rangliste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RanglisteMitLaden)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const auto it = reporter.ms.find("BM_Rangliste"); it != reporter.ms.end())
        std::printf("BM_Rangliste: ranking, race points and penalty of %d participants in two runs in %.2f ms "
                    "(target: under 20 ms)\n",
                    kRows, it->second);
    if (const auto it = reporter.ms.find("BM_RanglisteMitLaden"); it != reporter.ms.end())
        std::printf("BM_RanglisteMitLaden: the same read from the competition file in %.2f ms\n", it->second);
    benchmark::Shutdown();
    return 0;
}
