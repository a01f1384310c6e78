// The automatic start-number draw at 2,000 and 32,000 participants with points in 20 classes, a
// draw block of 15 in each. BM_Draw is the numbering alone. BM_DrawAndStore is the draw as the
// frame makes it: the candidates read from the competition file, then group after group numbered
// on a copy of the program's seeded generator and stored in a transaction of its own. Its floor
// (BM_DrawAndStoreBoden) does the same work the plainest way in the same run: the program's
// candidate SELECT through the SQLite C API into plain rows, the same numbering with the same
// generator, and per group one transaction with a prepared UPDATE per row; it is checked to store
// the very numbers the draw stores before it is measured. Goal: within 2 times the floor. Each
// group's commit waits for the disk (synchronous=FULL): BM_CommitFloor is those commits alone.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "platform/SqliteCollation.h"
#include "registration/StartnrAuto.h"

#include "BenchSqlite.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kGroups = BenchSize(20, 3);
constexpr int kBlock = 15;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    explicit Fixture(int rows)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        const QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        TDbStatement klasse(d, QStringLiteral("INSERT INTO tblKlasse (id, klname, sortpos) VALUES (?, ?, ?)"));
        for (int k = 1; k <= kGroups; ++k)
            klasse.Run({k, QStringLiteral("Klasse %1").arg(k, 2, 10, QLatin1Char('0')), k});
        QRandomGenerator rng(1000);
        TDbStatement q(d,
                       QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, klasse, gsaktiv, pktegs) "
                                      "VALUES (?, ?, 'Vorname', ?, ?, 1, ?)"));
        for (int id = 1; id <= rows; ++id)
            q.Run({id, QStringLiteral("NAME%1").arg(id), rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"),
                   1 + id % kGroups, rng.bounded(10) ? rng.bounded(20000) / 100.0 : KeinePunkte});
        tx.Commit();
    }
};

Fixture &F(int rows)
{
    auto &f = BenchFixtures<Fixture>()[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    return *f;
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
    p.verlosungsanzahl = kBlock;
    p.punktewertung = true;
    return p;
}

void Zuruecksetzen(const QSqlDatabase &db) { DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET startnrgs=NULL")); }

// What the file holds after a draw: every participant's start number, by id.
std::vector<int> Gespeichert(const QSqlDatabase &db)
{
    std::vector<int> nummern;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT id, COALESCE(startnrgs, 0) FROM tblTeilnehmer ORDER BY id"));
    while (DbNext(q))
        nummern.push_back(q.value(1).toInt());
    return nummern;
}

void BM_Draw(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TAuslosung a;
    a.kandidaten = LeseKandidaten(F(rows).db->db(), Abfrage());
    a.parameter = Parameter();
    int groups = 0;
    for (auto _ : state) {
        ++a.seed;
        const TAuslosungsErgebnis r = Auslosen(a);
        groups = r.gruppen;
        benchmark::DoNotOptimize(r.nummern.data());
    }
    if (groups != kGroups || a.kandidaten.size() != size_t(rows))
        state.SkipWithError("wrong field");
}

// As the frame's button does it, group after group; the generator moves on once a group is stored.
void DrawAndStore(const QSqlDatabase &db, quint32 seed)
{
    const std::vector<TStartnrKandidat> k = LeseKandidaten(db, Abfrage());
    TRandomGenerator rng(seed);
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

void BM_DrawAndStore(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db->db();
    quint32 seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Zuruecksetzen(db);
        state.ResumeTiming();
        DrawAndStore(db, ++seed);
    }
    if (VarToIntNull(DbScalar(db, QStringLiteral("SELECT COUNT(startnrgs) FROM tblTeilnehmer"))) != rows)
        state.SkipWithError("not every participant numbered");
}

// --- the floor --------------------------------------------------------------------------------

struct BodenKandidat {
    int id = 0;
    double punkte = 0;
    std::string grpkrit;
    int mannschaft = 0;
    int jahrgang = 0;
};

std::vector<BodenKandidat> BodenKandidaten(sqlite3 *h)
{
    std::vector<BodenKandidat> k;
    BenchStmt q(h, KandidatenSql(Abfrage()));
    while (sqlite3_step(q.s) == SQLITE_ROW) {
        BodenKandidat c;
        c.id = sqlite3_column_int(q.s, 0);
        c.punkte = sqlite3_column_double(q.s, 1);
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(q.s, 2));
        c.grpkrit.assign(t ? t : "", size_t(sqlite3_column_bytes(q.s, 2)));
        c.mannschaft = sqlite3_column_int(q.s, 3);
        c.jahrgang = sqlite3_column_int(q.s, 4);
        k.push_back(std::move(c));
    }
    return k;
}

// The candidates von to bis, drawn: each pick takes one of those left.
void Ziehen(const std::vector<BodenKandidat> &k, size_t von, size_t bis, int &next, TRandomGenerator &rng,
            std::vector<std::pair<int, int>> &out)
{
    std::vector<int> ids;
    for (size_t i = von; i < bis; ++i)
        ids.push_back(k[i].id);
    while (!ids.empty()) {
        const int i = rng.Random(int(ids.size()));
        out.emplace_back(ids[size_t(i)], next++);
        ids.erase(ids.begin() + i);
    }
}

// One group: its first N and every tie with the last of them drawn (those with points apart from
// those without), after them each run of equal points drawn among itself, the rest in order.
void BodenGruppe(const std::vector<BodenKandidat> &k, size_t von, size_t bis, int &next, TRandomGenerator &rng,
                 std::vector<std::pair<int, int>> &out)
{
    size_t block = std::min(von + size_t(kBlock), bis);
    while (block > von && block < bis && k[block].punkte == k[block - 1].punkte)
        ++block;
    for (size_t s = von, i = von; i < block; ++i)
        if (i + 1 == block || (!IstKeinePunkte(k[i].punkte) && IstKeinePunkte(k[i + 1].punkte))) {
            Ziehen(k, s, i + 1, next, rng, out);
            s = i + 1;
        }
    for (size_t i = block; i < bis;) {
        size_t e = i + 1;
        while (e < bis && k[e].punkte == k[i].punkte)
            ++e;
        if (e - i > 1)
            Ziehen(k, i, e, next, rng, out);
        else
            out.emplace_back(k[i].id, next++);
        i = e;
    }
}

void DrawAndStoreBoden(sqlite3 *h, quint32 seed)
{
    const std::vector<BodenKandidat> k = BodenKandidaten(h);
    TRandomGenerator rng(seed);
    BenchStmt u(h, QStringLiteral("UPDATE tblTeilnehmer SET startnrgs=? WHERE id=?"));
    std::vector<std::pair<int, int>> nummern;
    int next = 1;
    for (size_t von = 0; von < k.size();) {
        size_t bis = von;
        while (bis < k.size() && k[bis].grpkrit == k[von].grpkrit)
            ++bis;
        nummern.clear();
        BodenGruppe(k, von, bis, next, rng, nummern);
        BenchSqlExec(h, "BEGIN");
        for (const auto &[id, nr] : nummern) {
            sqlite3_bind_int(u.s, 1, nr);
            sqlite3_bind_int(u.s, 2, id);
            u.Run();
        }
        BenchSqlExec(h, "COMMIT");
        von = bis;
    }
}

void BM_DrawAndStoreBoden(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db->db();
    sqlite3 *h = SqliteCollation::Handle(db);
    // The same seed stores the same numbers.
    Zuruecksetzen(db);
    DrawAndStore(db, 7);
    const std::vector<int> befehl = Gespeichert(db);
    Zuruecksetzen(db);
    DrawAndStoreBoden(h, 7);
    if (Gespeichert(db) != befehl || befehl.size() != size_t(rows)
        || std::count(befehl.begin(), befehl.end(), 0) != 0) {
        state.SkipWithError("the floor stores other numbers than the draw");
        return;
    }
    quint32 seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Zuruecksetzen(db);
        state.ResumeTiming();
        DrawAndStoreBoden(h, ++seed);
    }
}

// What the disk alone costs: one committed transaction per group, each changing one row.
void BM_CommitFloor(benchmark::State &state)
{
    const QSqlDatabase db = F(int(state.range(0))).db->db();
    int n = 0;
    for (auto _ : state)
        for (int g = 0; g < kGroups; ++g) {
            TDbTransaction tx(db);
            DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=? WHERE id=1"), {++n});
            tx.Commit();
        }
}

BENCHMARK(BM_Draw)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitFloor)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_DrawAndStoreBoden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_DrawAndStore)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated, for the draw and its
    // floor alike.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, against the floor of the same run:\n");
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string arg = std::string("/").append(std::to_string(n));
        char what[64];
        std::snprintf(what, sizeof what, "draw and store, %d participants", n);
        PrintAgainstFloor(what, MsOf(reporter, "BM_DrawAndStore" + arg), MsOf(reporter, "BM_DrawAndStoreBoden" + arg),
                          2.0);
        std::printf("  of which the disk's %d commits alone: %.2f ms; the numbering alone: %.2f ms\n", kGroups,
                    MsOf(reporter, "BM_CommitFloor" + arg), MsOf(reporter, "BM_Draw" + arg));
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
