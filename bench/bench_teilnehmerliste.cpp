// The participant list of the entry frame: 3,000 participants of a competition file loaded into
// the list model, in entry order and sorted by name (what F9 and the name search do). Prints the
// time per load; target: under 100 ms.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "registration/TeilnehmerModel.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kRows = BenchSize(3000, 50);

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Fixture()
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        static const char *const stems[] = {"Müller", "MEIER",   "Öztürk", "Zangerl", "Abele",  "Ärmel",  "SCHNEIDER",
                                            "Hofer",  "Überall", "Strauß", "Gruber",  "Wagner", "Ostler", "Huber"};
        static const char *const first[] = {"Anna", "Jörg", "Lena", "Paul", "Sophie", "Lukas", "Emil", "Zoë"};
        QRandomGenerator rng(3000);
        const QSqlDatabase d = db->db();
        DbExec(d,
               QStringLiteral("INSERT INTO tblMannschaft (mname, sortpos) VALUES ('Team Nord', 1), ('Team Süd', 2)"));
        TDbTransaction tx(d);
        QSqlQuery q(d);
        q.prepare(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, jahrgang, "
                           "mannschaft, dhaktiv, gsaktiv, slaktiv, startnrgs, pktegs, pktesl) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'BY', ?, ?, 1, 1, 1, ?, ?, ?)"));
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QString::number(10000000 + id));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            q.addBindValue(QString::fromUtf8(stems[rng.bounded(int(std::size(stems)))]).toUpper()
                           + QString::number(rng.bounded(400)));
            q.addBindValue(QString::fromUtf8(first[rng.bounded(int(std::size(first)))]));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)));
            q.addBindValue(1960 + int(rng.bounded(55)));
            q.addBindValue(1 + int(rng.bounded(2)));
            q.addBindValue(id);
            q.addBindValue(rng.bounded(20000) / 100.0);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
        }
        tx.Commit();
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

void BM_LoadList(benchmark::State &state, bool byEntry)
{
    const QSqlDatabase db = F().db->db();
    TTeilnehmerListModel model;
    for (auto _ : state) {
        model.Load(db, 2, byEntry, TZweiteSpalte::Verein);
        benchmark::DoNotOptimize(model.rowCount());
    }
    if (model.rowCount() != kRows)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK_CAPTURE(BM_LoadList, entry_order, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadList, by_name, false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_LoadList/entry_order", "BM_LoadList/by_name"}) {
        const auto it = reporter.ms.find(name);
        if (it != reporter.ms.end())
            std::printf("%s: %d participants loaded in %.1f ms per load (target: under 100 ms)\n", name, kRows,
                        it->second);
    }
    benchmark::Shutdown();
    return 0;
}
