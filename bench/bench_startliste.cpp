// The start list of a second run: 2,000 participants of a giant slalom with their run-1 times,
// read and ordered with the best 30 of each category reversed. Prints the time per build; target:
// under 50 ms.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "timing/Startliste.h"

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

const int kRows = BenchSize(2000, 50);

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Fixture()
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        QRandomGenerator rng(2000);
        const QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        QSqlQuery q(d), z(d);
        q.prepare(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, "
                           "jahrgang, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, 'Anna', ?, 'AUT', ?, 1, ?, ?)"));
        z.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                 "VALUES (?, 2, 1, ?, ?)"));
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QString::number(50000000 + id));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            q.addBindValue(QStringLiteral("Huber%1").arg(id));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)));
            q.addBindValue(1970 + int(rng.bounded(40)));
            q.addBindValue(id);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
            const bool out = rng.bounded(10) == 0;
            z.addBindValue(id);
            z.addBindValue(out ? 2 : 0);
            z.addBindValue(out ? QVariant() : QVariant((60.0 + rng.bounded(3000) / 100.0) / 86400.0));
            DbExec(z);
        }
        tx.Commit();
    }
};

void BM_SecondRun(benchmark::State &state)
{
    static Fixture f;
    TStartlisteParameter p;
    p.gruppierung = TGruppierung::Kategorie;
    p.durchgang = 2;
    p.umkehrung = 30;
    p.typ = 2;
    p.disziplin = 2;
    p.durchgaenge = 2;
    size_t n = 0;
    for (auto _ : state) {
        auto list = BuildStartliste(f.db->db(), p);
        n = list->size();
        benchmark::DoNotOptimize(list);
    }
    if (n == 0 || n >= size_t(kRows))
        state.SkipWithError("wrong list size");
}

BENCHMARK(BM_SecondRun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto it = reporter.ms.find("BM_SecondRun");
    if (it != reporter.ms.end())
        std::printf(
            "BM_SecondRun: start list of run 2 for %d participants in %.1f ms per build (target: under 50 ms)\n", kRows,
            it->second);
    benchmark::Shutdown();
    return 0;
}
