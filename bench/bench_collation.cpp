// Cost of the German collation against SQLite's NOCASE: 10,000 participant rows inserted in one
// transaction; then 2,000 and 32,000 rows read back ordered by name. NOCASE is the cheapest
// comparison SQLite has; the floor of the German order is the same rows read through the C API
// and put in order by std::sort over keys folded once by the collation's own folding, checked to
// give the same order. Prints the figures and their ratios.
#include "core/DM1Unit.h"
#include "platform/SqliteCollation.h"

#include "BenchSqlite.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Sizes the insert benchmark alone; the sorted reads take their row count from the benchmark's
// argument.
const int kRows = BenchSize(10000, 50);

struct Participant {
    QString nachname, vorname, verein, nation, code;
    int jahrgang;
    double punkte;
};

// The fixed seed gives the same rows for the same count on every call, so both collations sort
// identical data. The 14 stems with 500 numbers make 7,000 possible surnames, so 10,000 rows must
// repeat some and the comparison moves on to the first name and the club. Umlauts, accents and
// mixed case give the German folding something to do.
QVector<Participant> MakeParticipants(int rows)
{
    static const char *const stems[] = {"Müller", "MEIER",   "Öztürk", "Zangerl", "Abele",  "Ärmel",  "schneider",
                                        "Hofer",  "Überall", "Strauß", "Gruber",  "Éclair", "Wagner", "Ostler"};
    static const char *const first[] = {"Anna", "Jörg", "Lena", "Paul", "Sophie", "Lukas", "Émile", "Zoë"};
    QRandomGenerator rng(20240);
    QVector<Participant> out;
    out.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        Participant p;
        p.nachname = QString::fromUtf8(stems[rng.bounded(int(std::size(stems)))]) + QString::number(rng.bounded(500));
        p.vorname = QString::fromUtf8(first[rng.bounded(int(std::size(first)))]);
        p.verein = QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80));
        p.nation = QStringLiteral("GER");
        p.code = QString::number(100000 + i);
        p.jahrgang = 1960 + int(rng.bounded(50));
        p.punkte = rng.bounded(10000) / 100.0;
        out << p;
    }
    return out;
}

// Built on the first call and kept, so later insert iterations reuse the same rows.
const QVector<Participant> &Participants()
{
    static const QVector<Participant> rows = MakeParticipants(kRows);
    return rows;
}

// The collation sits on the three name columns, so an ORDER BY on them uses it without a COLLATE
// clause. Dropping the table first lets each run start empty under the same name.
void CreateTable(const QSqlDatabase &db, const QString &table, const QString &collation)
{
    DbExec(db, QStringLiteral("DROP TABLE IF EXISTS ") + table);
    DbExec(
        db,
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, code TEXT, nachname TEXT COLLATE %2,"
                       " vorname TEXT COLLATE %2, verein TEXT COLLATE %2, nation TEXT, jahrgang INTEGER, pktedh REAL)")
            .arg(table, collation));
}

// One prepared statement serves all rows, and one transaction spares a commit for each row. The
// values are bound by position, so their order must stay that of the column list.
void InsertRows(const QSqlDatabase &db, const QString &table, const QVector<Participant> &rows)
{
    TDbTransaction tx(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (id, code, nachname, vorname, verein, nation, jahrgang, pktedh)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(table));
    int id = 0;
    for (const Participant &p : rows) {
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

struct Fixture {
    // Declared before the connection and therefore destroyed after it: the database is closed
    // before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        CreateDatabaseFile(path);
        db = std::make_unique<TScopedDatabase>(path, false);
    }
    // The same rows in a table of each collation.
    explicit Fixture(int rows) : Fixture()
    {
        const QVector<Participant> all = MakeParticipants(rows);
        // The tables become tblGERMAN and tblNOCASE; the queries build the same names from the
        // collation, so both places must agree.
        for (const char *collation : {"GERMAN", "NOCASE"}) {
            const QString table = QStringLiteral("tbl") + QLatin1String(collation);
            CreateTable(db->db(), table, QLatin1String(collation));
            InsertRows(db->db(), table, all);
        }
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

Fixture &F(int rows)
{
    // An empty slot is filled on first use. The library may call a benchmark function several
    // times to settle its iteration count, and the rows are then not inserted again.
    auto &f = BenchFixtures<Fixture>()[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    return *f;
}

void BM_Insert(benchmark::State &state, const char *collation)
{
    const QSqlDatabase db = F().db->db();
    for (auto _ : state) {
        // Dropping and creating the table stays out of the measurement; what is timed runs from
        // the start of the transaction to its commit.
        state.PauseTiming();
        CreateTable(db, QStringLiteral("tblTeilnehmer"), QLatin1String(collation));
        state.ResumeTiming();
        InsertRows(db, QStringLiteral("tblTeilnehmer"), Participants());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The table has no index on the names, so the database has to sort the rows for each query.
// Preparing the statement and stepping through the whole result are part of the time.
void BM_Sort(benchmark::State &state, const char *collation)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db->db();
    const QString sql = QStringLiteral("SELECT id, nachname, vorname, verein FROM tbl") + QLatin1String(collation)
        + QStringLiteral(" ORDER BY nachname, vorname, verein");
    for (auto _ : state) {
        QSqlQuery q = DbExec(db, sql);
        int n = 0;
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The captured name becomes part of the benchmark's name, BM_Insert/german, under which main looks
// up its figure. Sized benchmarks also carry the row count, as in BM_Sort/german/2000.
BENCHMARK_CAPTURE(BM_Insert, german, "GERMAN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Insert, nocase, "NOCASE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, german, "GERMAN")->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, nocase, "NOCASE")->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);

// --- the same read through the C API, and the floor -------------------------------------------

struct Zeile {
    int id = 0;
    std::string nachname, vorname, verein;
    std::u32string key; // the three names' sort keys one after the other
    // Ends of the first and second name's part within key. With parts of 6, 4 and 14 elements cut1
    // is 6 and cut2 is 10, and the third part runs from 10 to the end.
    unsigned cut1 = 0, cut2 = 0;
};

// The rows of `sql`, read into plain rows.
std::vector<Zeile> Lesen(sqlite3 *h, const std::string &sql)
{
    std::vector<Zeile> out;
    BenchStmt q(h, sql);
    // Any result other than a row ends the loop, an error as well as the regular end; the row
    // counts checked in the two C API benchmarks reveal a short read.
    while (sqlite3_step(q.s) == SQLITE_ROW) {
        Zeile z;
        z.id = sqlite3_column_int(q.s, 0);
        z.nachname = q.Text(1);
        z.vorname = q.Text(2);
        z.verein = q.Text(3);
        out.push_back(std::move(z));
    }
    return out;
}

std::string Sql(const char *collation, bool ordered)
{
    // Appended: GCC 12 takes the sum of a literal and a text for an out-of-bounds copy.
    std::string sql = "SELECT id, nachname, vorname, verein FROM tbl";
    sql += collation;
    if (ordered)
        sql += " ORDER BY nachname, vorname, verein";
    return sql;
}

// The floor: read unordered, each row's keys built once, std::sort over them.
std::vector<Zeile> Boden(sqlite3 *h)
{
    std::vector<Zeile> rows = Lesen(h, Sql("GERMAN", false));
    // Returns the key's length after appending, which is where that name's part ends.
    auto append = [](std::u32string &key, const std::string &text) {
        SqliteCollation::AppendSortKey(QByteArrayView(text.data(), qsizetype(text.size())), key);
        return unsigned(key.size());
    };
    for (Zeile &z : rows) {
        // Capacity for the whole key at once, to save regrowing: names of 6, 4 and 15 bytes
        // reserve 2 * 25 + 3 = 53 elements. A longer key would still fit, at the price of a
        // reallocation.
        z.key.reserve(2 * (z.nachname.size() + z.vorname.size() + z.verein.size()) + 3);
        z.cut1 = append(z.key, z.nachname);
        z.cut2 = append(z.key, z.vorname);
        append(z.key, z.verein);
    }
    // The parts are compared one by one because the joined key would let one name run into the
    // next. "Ost" followed by "Zoë" must stand before "Ostler" followed by "Anna", but joined, the
    // z would be compared with the l and put it behind. Rows equal in all three parts yield false,
    // as std::sort requires.
    std::sort(rows.begin(), rows.end(), [](const Zeile &a, const Zeile &b) {
        const std::u32string_view x(a.key), y(b.key);
        if (const int c = x.substr(0, a.cut1).compare(y.substr(0, b.cut1)))
            return c < 0;
        if (const int c = x.substr(a.cut1, a.cut2 - a.cut1).compare(y.substr(b.cut1, b.cut2 - b.cut1)))
            return c < 0;
        return x.substr(a.cut2) < y.substr(b.cut2);
    });
    return rows;
}

// Equal by the collation, not byte for byte: spellings it ranks the same may swap places in the
// two results without counting as a difference.
bool SameName(const std::string &a, const std::string &b)
{
    return SqliteCollation::Compare(QByteArrayView(a.data(), qsizetype(a.size())),
                                    QByteArrayView(b.data(), qsizetype(b.size())))
        == 0;
}

// Uses the same connection as the Qt benchmark through its SQLite handle. Copying the three names
// into plain rows is timed here just as it is in the floor; the sort keys stay empty.
void BM_SortCApi(benchmark::State &state)
{
    const int rows = int(state.range(0));
    sqlite3 *h = SqliteCollation::Handle(F(rows).db->db());
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<Zeile> sorted = Lesen(h, Sql("GERMAN", true));
        n = sorted.size();
        benchmark::DoNotOptimize(sorted.data());
    }
    if (n != size_t(rows))
        state.SkipWithError("not every row was read");
}

void BM_Boden(benchmark::State &state)
{
    const int rows = int(state.range(0));
    sqlite3 *h = SqliteCollation::Handle(F(rows).db->db());
    // The same order as the database's: rows equal in all three names may stand either way.
    const std::vector<Zeile> sql = Lesen(h, Sql("GERMAN", true)), boden = Boden(h);
    // The sizes are compared first, so the loop can index both results by the same i; it stops at
    // the first difference.
    bool same = sql.size() == boden.size() && sql.size() == size_t(rows);
    for (size_t i = 0; same && i < sql.size(); ++i)
        same = SameName(sql[i].nachname, boden[i].nachname) && SameName(sql[i].vorname, boden[i].vorname)
            && SameName(sql[i].verein, boden[i].verein);
    if (!same) {
        // Returning before the timing loop keeps a floor with a different order from producing a
        // figure.
        state.SkipWithError("the floor's order differs from the collation's");
        return;
    }
    for (auto _ : state) {
        // Every iteration reads, folds and sorts anew, so the floor includes the cost of the read
        // and of building the keys.
        const std::vector<Zeile> sorted = Boden(h);
        benchmark::DoNotOptimize(sorted.data());
    }
}

BENCHMARK(BM_SortCApi)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    // Qt's SQL drivers are plugins and need the application object, so it is created before any
    // benchmark opens a database.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double insG = MsOf(reporter, "BM_Insert/german"), insN = MsOf(reporter, "BM_Insert/nocase");
    // Printed only when both figures are above zero, which also keeps the division defined.
    if (insG > 0 && insN > 0)
        std::printf("\nInsert %d rows: GERMAN %.1f ms, NOCASE %.1f ms, ratio %.2f (target: under 100 ms)\n", kRows,
                    insG, insN, insG / insN);
    for (const int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        // The suffix that the size argument adds to a benchmark's name, such as "/2000".
        const std::string arg = "/" + std::to_string(n);
        const std::string nocase = "sorted read of " + std::to_string(n) + ", GERMAN against NOCASE";
        const std::string boden = "the same through the C API against the floor";
        PrintAgainstFloor(nocase.c_str(), MsOf(reporter, "BM_Sort/german" + arg),
                          MsOf(reporter, "BM_Sort/nocase" + arg), 3.0);
        PrintAgainstFloor(boden.c_str(), MsOf(reporter, "BM_SortCApi" + arg), MsOf(reporter, "BM_Boden" + arg), 2.0);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    // Closes the cached databases and removes their directories while the application object still
    // exists, rather than during static destruction.
    BenchFixtures<Fixture>().clear();
    return 0;
}
