// The name list of participant entry over a FIS list of 50,000 competitors: the first opening of
// the entry frame (reading and folding the list), opening it again (the list kept), then the
// narrowing after each typed letter and the type-ahead. The baseline is the list read the plain
// way: sorted by SQLite with the collation, a QVariant and a QString for every field, each name
// folded on its own.
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "platform/SqliteCollation.h"
#include "registration/Namensliste.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
        static const char *const stems[] = {"MÜLLER", "MEIER",   "ÖZTÜRK", "ZANGERL", "ABELE",  "ÄRMEL",  "SCHNEIDER",
                                            "HOFER",  "ÜBERALL", "STRAUß", "GRUBER",  "ÉCLAIR", "WAGNER", "OSTLER"};
        static const char *const first[] = {"Anna", "Jörg", "Lena", "Paul", "Sophie", "Lukas", "Émile", "Zoë"};
        QRandomGenerator rng(2103);
        QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, "
                                 "GSPOINTS, SGPOINTS, SCPOINTS) VALUES (?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kRows; ++i) {
            q.addBindValue(QString::number(6000000 + i));
            q.addBindValue(QString::fromUtf8(stems[rng.bounded(int(std::size(stems)))])
                           + QString::number(rng.bounded(3000)));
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

// The frame's first opening: nothing kept yet.
void BM_ErstesOeffnen(benchmark::State &state)
{
    const TNamenslisteArt art = NamenslisteFuer(1, false);
    for (auto _ : state) {
        TNamenslisteCache cache;
        TNamensliste l;
        l.Laden(F().db->db(), art, &cache);
        benchmark::DoNotOptimize(l.Gesamt());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Opening again: the master database has not changed.
void BM_WiederOeffnen(benchmark::State &state)
{
    const TNamenslisteArt art = NamenslisteFuer(1, false);
    TNamenslisteCache cache;
    cache.Liste(F().db->db(), art);
    for (auto _ : state) {
        TNamensliste l;
        l.Laden(F().db->db(), art, &cache);
        benchmark::DoNotOptimize(l.Gesamt());
    }
}

// Baseline: the list read as a plain reader would, sorted by SQLite with the collation, every
// field a QVariant and a QString, each name folded on its own into QStrings.
struct BaselinePerson {
    TNamenPerson p;
    QString kc, kn, kv, caption;
};

std::vector<BaselinePerson> BaselineLesen()
{
    using P = BaselinePerson;
    std::vector<P> all;
    QSqlQuery q = DbExec(F().db->db(),
                         QStringLiteral("SELECT FISCODE, SURNAME, NAME, NAT, BIRTHDATE, NULL, NULL, NULL, NULL, NULL, "
                                        "DHPOINTS, SLPOINTS, GSPOINTS, SGPOINTS, SCPOINTS FROM tblFISalarm "
                                        "ORDER BY SURNAME COLLATE GERMAN, NAME COLLATE GERMAN"));
    while (q.next()) {
        P e;
        e.p.code = VarToStrNull(q.value(0));
        e.p.nachname = VarToStrNull(q.value(1));
        e.p.vorname = VarToStrNull(q.value(2));
        e.p.verein = VarToStrNull(q.value(3));
        e.p.jahrgang = q.value(4).isNull() ? 0 : DayNumberEpoch().addDays(qint64(VarToFloatNull(q.value(4)))).year();
        e.p.geschlecht = QStringLiteral("M");
        e.p.strasse = VarToStrNull(q.value(6));
        e.p.plz = VarToStrNull(q.value(7));
        e.p.ort = VarToStrNull(q.value(8));
        e.p.nation = VarToStrNull(q.value(9));
        double *punkte[] = {&e.p.dh, &e.p.sl, &e.p.gs, &e.p.sg, &e.p.sc};
        for (int i = 0; i < 5; ++i)
            *punkte[i] = q.value(10 + i).isNull() ? KeinePunkte : VarToFloatNull(q.value(10 + i));
        e.kc = SqliteCollation::Fold(e.p.code);
        e.kn = SqliteCollation::Fold(e.p.nachname);
        e.kv = SqliteCollation::Fold(e.p.vorname);
        e.caption = e.kn + QStringLiteral(", ") + e.kv;
        all.push_back(std::move(e));
    }
    return all;
}

void BM_Baseline(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineLesen().size());
}

// Heap bytes in use (glibc), for the memory a list takes per person.
size_t HeapInUse()
{
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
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

BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ErstesOeffnen)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_WiederOeffnen)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Filtern)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_TypeAhead)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) {
        const auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? -1.0 : it->second;
    };
    const double base = ms("BM_Baseline");
    std::printf("\nName list of %d persons, medians of 5 repetitions; baseline: sorted by SQLite, a QString a field\n",
                kRows);
    std::printf("first opening:   %8.2f ms  (baseline %.1f ms, target: under 200 ms)\n", ms("BM_ErstesOeffnen"), base);
    std::printf("opening again:   %8.3f ms  (baseline %.1f ms)\n", ms("BM_WiederOeffnen"), base);
    std::printf("narrowing:       %8.3f ms a typed key\n", ms("BM_Filtern") / 9);
    std::printf("type-ahead:      %8.3f ms\n", ms("BM_TypeAhead"));
    if (HeapInUse() > 0) {
        const size_t vorher = HeapInUse();
        TNamenslisteCache cache;
        const auto liste = cache.Liste(F().db->db(), NamenslisteFuer(1, false));
        const size_t neu = HeapInUse() - vorher;
        const auto baseline = BaselineLesen();
        const size_t alt = HeapInUse() - vorher - neu;
        std::printf("memory:          %8.0f bytes a person (baseline %.0f bytes)\n", double(neu) / kRows,
                    double(alt) / kRows);
    }
    benchmark::Shutdown();
    return 0;
}
