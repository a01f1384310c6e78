// The automatic start-number draw: 1,000 participants with points in 20 classes, a draw block of
// 15 in each. "draw" is the numbering alone; "draw_and_store" reads the candidates from a
// competition file and writes every group in its own transaction, as the frame does. Target: the
// whole draw under 200 ms.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "registration/StartnrAuto.h"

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

const int kRows = BenchSize(1000, 60);
const int kGroups = BenchSize(20, 3);

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Fixture()
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        const QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        for (int k = 1; k <= kGroups; ++k)
            DbExec(d, QStringLiteral("INSERT INTO tblKlasse (id, klname, sortpos) VALUES (?, ?, ?)"),
                   {k, QStringLiteral("Klasse %1").arg(k, 2, 10, QLatin1Char('0')), k});
        QRandomGenerator rng(1000);
        QSqlQuery q(d);
        for (int id = 1; id <= kRows; ++id)
            DbExec(q,
                   QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, klasse, gsaktiv, pktegs) "
                                  "VALUES (?, ?, 'Vorname', ?, ?, 1, ?)"),
                   {id, QStringLiteral("NAME%1").arg(id), rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"),
                    1 + id % kGroups, rng.bounded(10) ? rng.bounded(20000) / 100.0 : KeinePunkte});
        tx.Commit();
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

TKandidatenAbfrage Abfrage()
{
    TKandidatenAbfrage a;
    a.disziplin = 2;
    a.gruppierung = TGruppierung::Klasse;
    return a;
}

TGruppenParameter Parameter()
{
    TGruppenParameter p;
    p.verlosungsanzahl = 15;
    p.punktewertung = true;
    return p;
}

void BM_Draw(benchmark::State &state)
{
    TAuslosung a;
    a.kandidaten = LeseKandidaten(F().db->db(), Abfrage());
    a.parameter = Parameter();
    int groups = 0;
    for (auto _ : state) {
        ++a.seed;
        const TAuslosungsErgebnis r = Auslosen(a);
        groups = r.gruppen;
        benchmark::DoNotOptimize(r.nummern.data());
    }
    if (groups != kGroups || a.kandidaten.size() != size_t(kRows))
        state.SkipWithError("wrong field");
}

void BM_DrawAndStore(benchmark::State &state)
{
    const QSqlDatabase db = F().db->db();
    quint32 seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET startnrgs=NULL"));
        state.ResumeTiming();
        const std::vector<TStartnrKandidat> k = LeseKandidaten(db, Abfrage());
        TRandomGenerator rng(++seed);
        TGruppenParameter p = Parameter();
        size_t cursor = 0;
        while (cursor < k.size()) {
            TRandomGenerator next = rng;
            const TGruppenErgebnis r = VergabeGruppe(k, cursor, p, next);
            DbChangeOptions o;
            o.style = DbErrorStyle::Propagate;
            o.waitCursor = false;
            RunDbChange(
                db, QStringLiteral("StartnrAuto.Generate"), [&] { SchreibeStartnummern(db, 2, r.nummern); }, o);
            rng = next;
            cursor = r.cursor;
            p.abStartnummer = r.naechsteNummer;
        }
    }
    if (VarToIntNull(DbScalar(db, QStringLiteral("SELECT COUNT(startnrgs) FROM tblTeilnehmer"))) != kRows)
        state.SkipWithError("not every participant numbered");
}

// The floor the disk sets: one committed transaction per group, each changing one row. A commit
// waits for the file to reach the disk (synchronous=FULL).
void BM_CommitFloor(benchmark::State &state)
{
    const QSqlDatabase db = F().db->db();
    int n = 0;
    for (auto _ : state)
        for (int g = 0; g < kGroups; ++g) {
            TDbTransaction tx(db);
            DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=? WHERE id=1"), {++n});
            tx.Commit();
        }
}

BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAndStore)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_Draw", "BM_DrawAndStore"}) {
        const auto it = reporter.ms.find(name);
        if (it != reporter.ms.end())
            std::printf("%s: %d participants in %d groups in %.2f ms (target: under 200 ms)\n", name, kRows, kGroups,
                        it->second);
    }
    if (const auto it = reporter.ms.find("BM_CommitFloor"); it != reporter.ms.end())
        std::printf("BM_CommitFloor: %d one-row commits in %.1f ms (baseline: what the disk alone costs)\n", kGroups,
                    it->second);
    benchmark::Shutdown();
    return 0;
}
