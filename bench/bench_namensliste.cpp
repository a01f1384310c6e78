// The name list of participant entry over a FIS list of 50,000 competitors: the first opening of
// the entry frame (reading and folding the list), opening it again (the list kept), then the
// narrowing after each typed letter and the type-ahead. The floor, in the same run, is the same
// list read the plainest way: the rows through the SQLite C API into plain strings, each name
// folded by the collation's own folding, the rows put in order of the folded names with
// std::sort.
//
// A first opening is measured in a process of its own, once: in this one the heap has grown by
// every list read before and hides what a fresh program pays. Each child opens the files this
// process made, measures one thing once and prints it.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "platform/SqliteCollation.h"
#include "registration/Namensliste.h"
#include "registration/NamenslisteView.h"
#include "registration/TeilnehmerFrame.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const int kRows = BenchSize(50000, 200);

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

// Reading the list anew in this process (nothing kept, the heap grown already).
void BM_NeuLesen(benchmark::State &state)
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

// The floor: the same rows and fields through the C API into plain strings and numbers, the
// surname and first name folded into one key by the collation's own folding, the rows in order
// of that key with std::sort.
struct BodenPerson {
    std::string code, nachname, vorname, nat;
    int jahrgang = 0;
    double punkte[5] = {};
    std::u32string schluessel;
};

std::vector<BodenPerson> BodenLesen(const QSqlDatabase &db)
{
    sqlite3 *h = SqliteCollation::Handle(db);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, GSPOINTS, SGPOINTS, "
                       "SCPOINTS FROM tblFISalarm",
                       -1, &s, nullptr);
    const auto text = [s](int c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
    };
    std::vector<BodenPerson> all;
    while (sqlite3_step(s) == SQLITE_ROW) {
        BodenPerson e;
        e.code = text(0);
        e.nachname = text(1);
        e.vorname = text(2);
        e.nat = text(3);
        if (sqlite3_column_type(s, 4) != SQLITE_NULL)
            e.jahrgang = DayNumberEpoch().addDays(qint64(sqlite3_column_double(s, 4))).year();
        for (int i = 0; i < 5; ++i)
            e.punkte[i] = sqlite3_column_type(s, 5 + i) == SQLITE_NULL ? KeinePunkte : sqlite3_column_double(s, 5 + i);
        SqliteCollation::AppendFolded(QByteArrayView(e.nachname), e.schluessel);
        e.schluessel.push_back(U',');
        SqliteCollation::AppendFolded(QByteArrayView(e.vorname), e.schluessel);
        all.push_back(std::move(e));
    }
    sqlite3_finalize(s);
    std::sort(all.begin(), all.end(), [](const BodenPerson &a, const BodenPerson &b) {
        return std::tie(a.schluessel, a.code) < std::tie(b.schluessel, b.code);
    });
    return all;
}

void BM_Boden(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BodenLesen(F().db->db()).size());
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

BENCHMARK(BM_Boden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_NeuLesen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_WiederOeffnen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Filtern)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TypeAhead)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

// --- the first opening, each in a fresh process ------------------------------------------------

const char *const kKindArg = "--erstes-oeffnen";

// CPU time of the process in ms: on a busy machine the steadier figure beside the wall clock.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TZeiten {
    double wall = -1, cpu = -1;
};

// Run in the child: one measurement on the files in `dir`; -1 when it failed.
TZeiten KindMessen(const QString &was, const QString &dir)
{
    const QString stammdat = QDir(dir).filePath(QStringLiteral("STAMMDAT.db"));
    if (was == QLatin1String("boden") || was == QLatin1String("liste")) {
        TScopedDatabase db(stammdat, true);
        const double cpu = CpuMs();
        QElapsedTimer t;
        t.start();
        if (was == QLatin1String("liste")) {
            TNamenslisteCache cache;
            benchmark::DoNotOptimize(cache.Liste(db.db(), NamenslisteFuer(1, false))->Anzahl());
        } else {
            benchmark::DoNotOptimize(BodenLesen(db.db()).size());
        }
        return {double(t.nsecsElapsed()) / 1e6, CpuMs() - cpu};
    }
    // The frame as participant entry opens it in the program: the main window is up, so the
    // style and fonts are loaded and the databases open.
    ScriptedAnswerer answers; // a message would wait for an answer nobody gives
    QTableView warm;
    QStandardItemModel rows(3, 3);
    warm.setModel(&rows);
    warm.show();
    QCoreApplication::processEvents();
    TDM1 dm;
    DM1 = &dm;
    dm.SetStammdatFile(stammdat);
    dm.OpenBewerb(QDir(dir).filePath(QStringLiteral("bewerb.db")));
    dm.cxnStammdat();
    TBewerb bewerb(false, 1);
    bewerb.code_aktiv = bewerb.nation_aktiv = bewerb.jahrgang_aktiv = true;
    bewerb.disziplin[0].aktiv = true;
    Bewerb = &bewerb;
    CurrentDiscipline = 0;
    TFrameContext c;
    c.bewerb = c.open = &bewerb;
    c.dm = &dm;
    TNamenslisteCache cache;
    const double cpu = CpuMs();
    QElapsedTimer t;
    t.start();
    TZeiten z;
    {
        TFrameTeilnehmer frame(c, &cache);
        z = {double(t.nsecsElapsed()) / 1e6, CpuMs() - cpu};
        if (frame.lvNamen->Modell()->Liste().Gesamt() != kRows || !answers.messages.isEmpty())
            z = {};
    }
    Bewerb = nullptr;
    DM1 = nullptr;
    return z;
}

int Kind(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TZeiten z = KindMessen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::printf("%.3f %.3f\n", z.wall, z.cpu);
    return z.wall < 0 ? 1 : 0;
}

// Every measurement in a child of its own, `n` times each, in turns.
std::map<std::string, std::vector<TZeiten>> ErstesOeffnenInKindern(int n)
{
    const QString dir = F().dir.path();
    CreateBwbTemplate(QDir(dir).filePath(QStringLiteral("bewerb.db")), 0);
    F().db.reset(); // the children read the file alone
    std::map<std::string, std::vector<TZeiten>> out;
    for (int i = 0; i < n; ++i)
        for (const char *was : {"frame", "liste", "boden"}) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {QLatin1String(kKindArg), QLatin1String(was), dir});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                std::printf("child \"%s\" failed: %s\n", was, p.readAllStandardError().constData());
                continue;
            }
            const QList<QByteArray> v = p.readAllStandardOutput().simplified().split(' ');
            if (v.size() == 2)
                out[was].push_back({v[0].toDouble(), v[1].toDouble()});
        }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], kKindArg) == 0)
        return Kind(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) {
        const auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? -1.0 : it->second;
    };
    const double boden = ms("BM_Boden");
    std::printf("\nName list of %d persons, medians of 5 repetitions; floor: C API, folded keys, std::sort\n", kRows);
    PrintAgainstFloor("read anew (this process, its heap grown)", ms("BM_NeuLesen"), boden, 2.0);
    PrintAgainstFloor("opening again", ms("BM_WiederOeffnen"), boden, 1.0);
    std::printf("narrowing:       %8.3f ms a typed key\n", ms("BM_Filtern") / 9);
    std::printf("type-ahead:      %8.3f ms\n", ms("BM_TypeAhead"));
    if (HeapInUse() > 0) {
        const size_t vorher = HeapInUse();
        TNamenslisteCache cache;
        const auto liste = cache.Liste(F().db->db(), NamenslisteFuer(1, false));
        const size_t neu = HeapInUse() - vorher;
        const auto floor = BodenLesen(F().db->db());
        const size_t alt = HeapInUse() - vorher - neu;
        std::printf("memory:          %8.0f bytes a person (floor %.0f bytes)\n", double(neu) / kRows,
                    double(alt) / kRows);
    }
    benchmark::Shutdown();

    const int kKinder = BenchSize(5, 1);
    const auto kinder = ErstesOeffnenInKindern(kKinder);
    std::printf("\nFirst opening, each in a fresh process, %d times:\n", kKinder);
    const struct {
        const char *key, *what;
    } figures[] = {
        {"frame", "participant entry opened with the list (frame built)"},
        {"liste", "the list read and folded alone"},
        {"boden", "floor: the rows through the C API, names folded, std::sort"},
    };
    for (const auto &fig : figures) {
        const auto it = kinder.find(fig.key);
        if (it == kinder.end())
            continue;
        std::vector<double> wall, cpu;
        for (const TZeiten &z : it->second) {
            wall.push_back(z.wall);
            cpu.push_back(z.cpu);
        }
        std::printf("  %s%s\n", fig.what, fig.key == std::string("frame") ? " (target: under 200 ms)" : "");
        for (const auto &[clock, v] : {std::pair{"wall", &wall}, std::pair{"CPU ", &cpu}}) {
            std::printf("    %s median %7.1f ms  (each:", clock, TimeReporter::Median(*v));
            for (double x : *v)
                std::printf(" %.1f", x);
            std::printf(")\n");
        }
    }
    return 0;
}
