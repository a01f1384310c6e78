// Cost of the German collation against SQLite's NOCASE: 10,000 participant rows inserted in
// one transaction, then read back ordered by name. Prints both figures and their ratio.
#include "core/DM1Unit.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kRows = BenchSize(10000, 50);

struct Participant {
    QString nachname, vorname, verein, nation, code;
    int jahrgang;
    double punkte;
};

const QVector<Participant> &Participants()
{
    static const QVector<Participant> rows = [] {
        static const char *const stems[] = {"Müller", "MEIER",   "Öztürk", "Zangerl", "Abele",  "Ärmel",  "schneider",
                                            "Hofer",  "Überall", "Strauß", "Gruber",  "Éclair", "Wagner", "Ostler"};
        static const char *const first[] = {"Anna", "Jörg", "Lena", "Paul", "Sophie", "Lukas", "Émile", "Zoë"};
        QRandomGenerator rng(20240);
        QVector<Participant> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            Participant p;
            p.nachname =
                QString::fromUtf8(stems[rng.bounded(int(std::size(stems)))]) + QString::number(rng.bounded(500));
            p.vorname = QString::fromUtf8(first[rng.bounded(int(std::size(first)))]);
            p.verein = QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80));
            p.nation = QStringLiteral("GER");
            p.code = QString::number(100000 + i);
            p.jahrgang = 1960 + int(rng.bounded(50));
            p.punkte = rng.bounded(10000) / 100.0;
            out << p;
        }
        return out;
    }();
    return rows;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        CreateDatabaseFile(path);
        db = std::make_unique<TScopedDatabase>(path, false);
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

void CreateTable(const QString &collation)
{
    QSqlDatabase db = F().db->db();
    DbExec(db, QStringLiteral("DROP TABLE IF EXISTS tblTeilnehmer"));
    DbExec(
        db,
        QStringLiteral("CREATE TABLE tblTeilnehmer (id INTEGER PRIMARY KEY, code TEXT, nachname TEXT COLLATE %1,"
                       " vorname TEXT COLLATE %1, verein TEXT COLLATE %1, nation TEXT, jahrgang INTEGER, pktedh REAL)")
            .arg(collation));
}

void InsertRows()
{
    QSqlDatabase db = F().db->db();
    TDbTransaction tx(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, pktedh)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    int id = 0;
    for (const Participant &p : Participants()) {
        q.addBindValue(++id);
        q.addBindValue(p.code);
        q.addBindValue(p.nachname);
        q.addBindValue(p.vorname);
        q.addBindValue(p.verein);
        q.addBindValue(p.nation);
        q.addBindValue(p.jahrgang);
        q.addBindValue(p.punkte);
        DbExec(q);
    }
    tx.Commit();
}

void BM_Insert(benchmark::State &state, const char *collation)
{
    for (auto _ : state) {
        state.PauseTiming();
        CreateTable(QLatin1String(collation));
        state.ResumeTiming();
        InsertRows();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Sort(benchmark::State &state, const char *collation)
{
    CreateTable(QLatin1String(collation));
    InsertRows();
    QSqlDatabase db = F().db->db();
    for (auto _ : state) {
        QSqlQuery q =
            DbExec(db,
                   QStringLiteral(
                       "SELECT id, nachname, vorname, verein FROM tblTeilnehmer ORDER BY nachname, vorname, verein"));
        int n = 0;
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK_CAPTURE(BM_Insert, german, "GERMAN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Insert, nocase, "NOCASE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, german, "GERMAN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, nocase, "NOCASE")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto value = [&](const char *name) {
        const auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? -1.0 : it->second;
    };
    const double insG = value("BM_Insert/german"), insN = value("BM_Insert/nocase");
    const double sortG = value("BM_Sort/german"), sortN = value("BM_Sort/nocase");
    if (insG > 0 && insN > 0)
        std::printf("\nInsert %d rows: GERMAN %.1f ms, NOCASE %.1f ms, ratio %.2f (target: under 100 ms)\n", kRows,
                    insG, insN, insG / insN);
    if (sortG > 0 && sortN > 0)
        std::printf("Sorted read of %d rows: GERMAN %.1f ms, NOCASE %.1f ms, ratio %.2f (target: at most 3)\n", kRows,
                    sortG, sortN, sortG / sortN);
    benchmark::Shutdown();
    return 0;
}
