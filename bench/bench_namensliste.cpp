// The name list of participant entry over a FIS list of 50,000 competitors: reading and folding
// it once when the entry frame opens, then the narrowing after each typed letter and the
// type-ahead. Prints the time per step.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "registration/Namensliste.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 50000;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("STAMMDAT.db"));
        CreateStammdatIfMissing(path);
        db = std::make_unique<TScopedDatabase>(path, false);
        static const char *const stems[] = {"MÜLLER", "MEIER", "ÖZTÜRK", "ZANGERL", "ABELE", "ÄRMEL", "SCHNEIDER",
                                            "HOFER", "ÜBERALL", "STRAUß", "GRUBER", "ÉCLAIR", "WAGNER", "OSTLER"};
        static const char *const first[] = {"Anna", "Jörg", "Lena", "Paul", "Sophie", "Lukas", "Émile", "Zoë"};
        QRandomGenerator rng(2103);
        QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, "
                                 "GSPOINTS, SGPOINTS, SCPOINTS) VALUES (?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kRows; ++i) {
            q.addBindValue(QString::number(6000000 + i));
            q.addBindValue(QString::fromUtf8(stems[rng.bounded(int(std::size(stems)))]) + QString::number(rng.bounded(3000)));
            q.addBindValue(QString::fromUtf8(first[rng.bounded(int(std::size(first)))]));
            q.addBindValue(QStringLiteral("GER"));
            q.addBindValue(30000.0 + rng.bounded(15000));
            for (int p = 0; p < 5; ++p)
                q.addBindValue(rng.bounded(100000) / 100.0);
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

void BM_Laden(benchmark::State &state)
{
    const TNamenslisteArt art = NamenslisteFuer(1, false);
    for (auto _ : state) {
        TNamensliste l;
        l.Laden(F().db->db(), art);
        benchmark::DoNotOptimize(l.Gesamt());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One typed letter after the other, as the frame's timer sees them.
void BM_Filtern(benchmark::State &state)
{
    TNamensliste l;
    l.Laden(F().db->db(), NamenslisteFuer(1, false));
    const QString typed = QStringLiteral("müller12");
    for (auto _ : state) {
        for (qsizetype n = 0; n <= typed.size(); ++n)
            l.Filtern(QString(), typed.left(n), QString(), 7);
        benchmark::DoNotOptimize(l.Anzahl());
    }
    state.counters["keys"] = double(typed.size() + 1);
}

void BM_TypeAhead(benchmark::State &state)
{
    TNamensliste l;
    l.Laden(F().db->db(), NamenslisteFuer(1, false));
    l.Filtern(QString(), QString(), QString(), 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(l.SucheCaption(QStringLiteral("zangerl2999, z")));
}

BENCHMARK(BM_Laden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filtern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAhead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
