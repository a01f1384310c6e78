// The start list of a second run at 2,000 and 32,000 participants of a giant slalom with their
// run-1 times, read and ordered with the best 30 of each category reversed (BM_SecondRun). Its
// floor, in the same run: the program's columns and the run-1 times read through the SQLite C API
// into plain rows, the failures dropped, std::sort by category, time and start number, the first
// 30 of each category reversed, ties on the border with them (BM_Boden); both lists are checked
// to be the same. Goal: the list within 2 times its floor.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "platform/SqliteCollation.h"
#include "timing/Startliste.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

namespace {

constexpr int kUmkehrung = 30;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    explicit Fixture(int rows)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        QRandomGenerator rng(2000);
        const QSqlDatabase d = db->db();
        TDbTransaction tx(d);
        TDbStatement q(d,
                       QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, "
                                      "jahrgang, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, 'Anna', ?, 'AUT', ?, "
                                      "1, ?, ?)"));
        TDbStatement z(d,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, 1, ?, ?)"));
        for (int id = 1; id <= rows; ++id) {
            q.Run({id, QString::number(50000000 + id), rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"),
                   QStringLiteral("Huber%1").arg(id), QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)),
                   1970 + int(rng.bounded(40)), id, rng.bounded(20000) / 100.0});
            const bool out = rng.bounded(10) == 0;
            z.Run({id, out ? 2 : 0, out ? QVariant() : QVariant((60.0 + rng.bounded(3000) / 100.0) / 86400.0)});
        }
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

TStartlisteParameter Parameter()
{
    TStartlisteParameter p;
    p.gruppierung = TGruppierung::Kategorie;
    p.durchgang = 2;
    p.umkehrung = kUmkehrung;
    p.typ = 2;
    p.disziplin = 2;
    p.durchgaenge = 2;
    return p;
}

void BM_SecondRun(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db->db();
    const TStartlisteParameter p = Parameter();
    size_t n = 0;
    for (auto _ : state) {
        auto list = BuildStartliste(db, p);
        n = list->size();
        benchmark::DoNotOptimize(list);
    }
    if (n == 0 || n >= size_t(rows))
        state.SkipWithError("wrong list size");
    state.counters["rows"] = double(n);
}

// --- the floor --------------------------------------------------------------------------------

struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt(sqlite3 *h, const char *sql)
    {
        if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    ~Stmt() { sqlite3_finalize(s); }
    std::string Text(int c) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
    }
};

struct BodenZeile {
    int startnr = 0, id = 0, sstartnr = 0, jahrgang = 0;
    std::string code, nachname, vorname, sex, nation, verein, grp;
    double punkte = 0, gsort = 0;
    bool hatLauf = false;
    int ergcode = -1;
    long long zeit = 0; // hundred-thousandths of a second
};

std::vector<BodenZeile> BodenStartliste(sqlite3 *h)
{
    std::vector<BodenZeile> zeilen;
    std::vector<int> index; // by id
    {
        Stmt q(h,
               "SELECT t.startnrgs, t.id, t.code, t.nachname, t.vorname, t.sex, t.nation, t.sstartnrgs, "
               "t.verein, t.jahrgang, t.pktegs, CASE WHEN kg.kat IS NULL THEN 'unbek.' ELSE kg.kname END, kg.sortpos "
               "FROM tblTeilnehmer AS t LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id "
               "LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat WHERE t.gsaktiv");
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            BodenZeile z;
            z.startnr = sqlite3_column_int(q.s, 0);
            z.id = sqlite3_column_int(q.s, 1);
            z.code = q.Text(2);
            z.nachname = q.Text(3);
            z.vorname = q.Text(4);
            z.sex = q.Text(5);
            z.nation = q.Text(6);
            z.sstartnr = sqlite3_column_int(q.s, 7);
            z.verein = q.Text(8);
            z.jahrgang = sqlite3_column_int(q.s, 9);
            z.punkte = sqlite3_column_double(q.s, 10);
            z.grp = q.Text(11);
            z.gsort = sqlite3_column_double(q.s, 12);
            if (z.id >= 0 && size_t(z.id) >= index.size())
                index.resize(size_t(z.id) + 1, -1);
            if (z.id >= 0)
                index[size_t(z.id)] = int(zeilen.size());
            zeilen.push_back(std::move(z));
        }
    }
    {
        Stmt q(h, "SELECT teilnehmer, ergcode, netto FROM tblZeit WHERE disziplin = 2 AND durchgang = 1");
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            const int id = sqlite3_column_int(q.s, 0);
            if (id < 0 || size_t(id) >= index.size() || index[size_t(id)] < 0)
                continue;
            BodenZeile &z = zeilen[size_t(index[size_t(id)])];
            z.hatLauf = true;
            z.ergcode = sqlite3_column_int(q.s, 1);
            z.zeit = std::llround(sqlite3_column_double(q.s, 2) * 86400.0 * 1e5);
        }
    }
    // Only those who finished run 1 start in run 2.
    zeilen.erase(std::remove_if(zeilen.begin(), zeilen.end(), [](const BodenZeile &z) { return z.ergcode != 0; }),
                 zeilen.end());
    std::vector<unsigned> folge(zeilen.size());
    for (unsigned i = 0; i < folge.size(); ++i)
        folge[i] = i;
    std::sort(folge.begin(), folge.end(), [&zeilen](unsigned l, unsigned r) {
        const BodenZeile &a = zeilen[l], &b = zeilen[r];
        return std::tuple(a.gsort, a.zeit, -a.startnr, a.id) < std::tuple(b.gsort, b.zeit, -b.startnr, b.id);
    });
    // The first 30 of every category start in reverse.
    for (size_t s = 0; s < folge.size();) {
        size_t e = s;
        while (e < folge.size() && zeilen[folge[e]].gsort == zeilen[folge[s]].gsort)
            ++e;
        // A tie on the border goes with the reversed.
        size_t r = std::min(e, s + kUmkehrung);
        while (r < e && zeilen[folge[r]].zeit == zeilen[folge[r - 1]].zeit)
            ++r;
        std::reverse(folge.begin() + long(s), folge.begin() + long(r));
        s = e;
    }
    std::vector<BodenZeile> liste;
    liste.reserve(folge.size());
    for (unsigned i : folge)
        liste.push_back(std::move(zeilen[i]));
    return liste;
}

void BM_Boden(benchmark::State &state)
{
    const int rows = int(state.range(0));
    sqlite3 *h = SqliteCollation::Handle(F(rows).db->db());
    size_t n = 0;
    for (auto _ : state) {
        std::vector<BodenZeile> liste = BodenStartliste(h);
        n = liste.size();
        benchmark::DoNotOptimize(liste.data());
    }
    // The same list as the program's.
    const auto list = BuildStartliste(F(rows).db->db(), Parameter());
    const std::vector<BodenZeile> liste = BodenStartliste(h);
    bool gleich = list->size() == liste.size();
    for (size_t i = 0; gleich && i < liste.size(); ++i)
        gleich = (*list)[i].id == liste[i].id;
    if (!gleich || n == 0)
        state.SkipWithError("the floor's list differs from the program's");
}

BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_SecondRun)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, against the floor of the same run:\n");
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string zahl = std::to_string(n);
        const std::string arg = std::string("/").append(zahl);
        const std::string what = std::string("start list of run 2, ").append(zahl).append(" participants");
        PrintAgainstFloor(what.c_str(), MsOf(reporter, "BM_SecondRun" + arg), MsOf(reporter, "BM_Boden" + arg), 2.0);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
