// The ranking command of a giant slalom in two runs, women and men, at 2,000 and 32,000
// participants, as the office meets it: the participants and their runs read from the
// competition file, totals, order, ranks, F-value race points and the penalty of both categories,
// and the race points written back in one transaction (BM_Befehl). The floor does the same work
// the plainest way, in the same run: the program's own SELECT and the runs read through the
// SQLite C API, std::sort, the points computed and written with one prepared UPDATE in one
// transaction (BM_Boden); before anything is measured, the floor's race points are checked to be
// the command's. Goal: the command within 2 times its floor. Beside them the write-back
// alone, against the floor's own writing. Both run with the heap tuned at start, as the program
// runs.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "platform/SqliteCollation.h"
#include "results/ranking/Rangliste.h"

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
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>

namespace {

constexpr int kDisziplin = 2; // giant slalom
constexpr int kFWert = 1000;

class TStille : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool) override { return false; }
    std::pair<double, double> Zuschlag(const QString &, double a, double b, bool, const QString &) override
    {
        return {a, b};
    }
};

// A competition file of n participants, each with two runs (one in twenty of them out), and the
// program's data module and context on it.
struct Datei {
    QTemporaryDir dir;
    TDM1 dm;
    TBewerb bewerb{false, 2};
    TSettings settings = DefaultSettings();
    TBefehlsKontext kontext;
    TRanglisteOptions optionen;

    explicit Datei(int n)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        dm.OpenBewerb(path);
        const QSqlDatabase d = dm.cxnBewerb();
        QRandomGenerator rng(2000);
        TDbTransaction tx(d);
        TDbStatement teilnehmer(d,
                                QStringLiteral("INSERT INTO tblTeilnehmer (id, sex, nachname, vorname, verein, "
                                               "gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"));
        TDbStatement zeit(d,
                          QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                         "VALUES (?, 2, ?, ?, ?)"));
        for (int id = 1; id <= n; ++id) {
            const QVariant punkte = rng.bounded(10) == 0 ? QVariant(KeinePunkte) : QVariant(rng.bounded(20000) / 100.0);
            teilnehmer.Run({id, rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"),
                            QStringLiteral("Huber%1").arg(id), QStringLiteral("Anna"),
                            QStringLiteral("SC Verein %1").arg(id % 300), id, punkte});
            for (int run = 1; run <= 2; ++run)
                zeit.Run({id, run, rng.bounded(20) == 0 ? 2 : 0, (60.0 + rng.bounded(3000) / 100.0) / 86400.0});
        }
        tx.Commit();
        bewerb.punktewertung = true;
        bewerb.disziplin[kDisziplin].durchgaenge = 2;
        settings.FWertFIS[kDisziplin] = settings.FWertRKB[kDisziplin] = kFWert;
        kontext.bewerb = &bewerb;
        kontext.dm = &dm;
        kontext.disziplin = kDisziplin;
        kontext.settings = &settings;
        optionen.Druckart = 1;
        optionen.Gruppierung = optionen.RennpunkteGruppierung = TGruppierung::Kategorie;
    }
};

Datei &DateiMit(int n)
{
    auto &dateien = BenchFixtures<Datei>();
    auto &d = dateien[n];
    if (!d)
        d = std::make_unique<Datei>(n);
    DM1 = &d->dm;
    return *d;
}

void BM_Befehl(benchmark::State &state)
{
    Datei &f = DateiMit(int(state.range(0)));
    TStille d;
    size_t zuschlaege = 0;
    for (auto _ : state) {
        TRanglisteErgebnis r = BuildRangliste(f.kontext, f.optionen, d);
        zuschlaege = r.zuschlaege.size();
        benchmark::DoNotOptimize(r);
    }
    if (zuschlaege != 2)
        state.SkipWithError("no penalty of both categories");
}

void BM_Zurueckschreiben(benchmark::State &state)
{
    Datei &f = DateiMit(int(state.range(0)));
    TStille d;
    const TRanglisteErgebnis r = BuildRangliste(f.kontext, f.optionen, d);
    for (auto _ : state)
        WriteRennpunkte(f.dm.cxnBewerb(), r);
}

// --- the floor --------------------------------------------------------------------------------

struct BodenZeile {
    int id = 0;
    std::string startnr, code, nachname, vorname, sex, nation, verein, klname, grpname, kname, mname, mgname;
    double punkte = 0, rpunkte = 0, katsort = 0;
    double total = 0;
    int laeufe = 0;
    bool aus = false;
    double rennpunkte = KeinePunkte;
};

// The rows as read, and their ranking order.
struct Boden {
    std::vector<BodenZeile> zeilen;
    std::vector<unsigned> reihenfolge;
};

void BodenSchreiben(sqlite3 *h, const Boden &b)
{
    BenchSqlExec(h, "BEGIN");
    {
        BenchStmt u(h, QStringLiteral("UPDATE tblTeilnehmer SET rpktegs = ? WHERE id = ?"));
        for (const unsigned i : b.reihenfolge) {
            const BodenZeile &z = b.zeilen[i];
            sqlite3_bind_double(u.s, 1, z.rennpunkte);
            sqlite3_bind_int(u.s, 2, z.id);
            u.Run();
        }
    }
    BenchSqlExec(h, "COMMIT");
}

Boden BodenRangliste(sqlite3 *h, const TBewerb &bewerb)
{
    std::vector<BodenZeile> zeilen;
    std::vector<int> index; // by id
    {
        BenchStmt q(h, RanglisteTeilnehmerQuery(bewerb, kDisziplin));
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            BodenZeile z;
            z.id = sqlite3_column_int(q.s, 0);
            z.startnr = q.Text(1);
            z.code = q.Text(2);
            z.nachname = q.Text(3);
            z.vorname = q.Text(4);
            z.sex = q.Text(5);
            z.nation = q.Text(6);
            z.verein = q.Text(7);
            z.punkte = sqlite3_column_double(q.s, 9);
            z.rpunkte = sqlite3_column_double(q.s, 10);
            z.klname = q.Text(12);
            z.grpname = q.Text(15);
            z.kname = q.Text(17);
            z.katsort = sqlite3_column_double(q.s, 18);
            z.mname = q.Text(20);
            z.mgname = q.Text(22);
            if (size_t(z.id) >= index.size())
                index.resize(size_t(z.id) + 1, -1);
            index[size_t(z.id)] = int(zeilen.size());
            zeilen.push_back(std::move(z));
        }
    }
    {
        BenchStmt q(h,
                    QStringLiteral("SELECT teilnehmer, durchgang, netto, ergcode FROM tblZeit "
                                   "WHERE disziplin = ? AND durchgang <= ? ORDER BY teilnehmer, durchgang"));
        sqlite3_bind_int(q.s, 1, kDisziplin);
        sqlite3_bind_int(q.s, 2, 2);
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            const int id = sqlite3_column_int(q.s, 0);
            if (id < 0 || size_t(id) >= index.size() || index[size_t(id)] < 0)
                continue;
            BodenZeile &z = zeilen[size_t(index[size_t(id)])];
            ++z.laeufe;
            if (sqlite3_column_int(q.s, 3) != 0)
                z.aus = true;
            z.total += sqlite3_column_double(q.s, 2);
        }
    }
    for (BodenZeile &z : zeilen)
        z.aus = z.aus || z.laeufe < 2;
    // The rows stay where they were read; their order is sorted.
    Boden b;
    b.reihenfolge.resize(zeilen.size());
    std::iota(b.reihenfolge.begin(), b.reihenfolge.end(), 0U);
    std::sort(b.reihenfolge.begin(), b.reihenfolge.end(), [&zeilen](unsigned l, unsigned r) {
        const BodenZeile &a = zeilen[l], &c = zeilen[r];
        return std::tie(a.sex, a.aus, a.total, a.id) < std::tie(c.sex, c.aus, c.total, c.id);
    });
    double best = 0;
    for (size_t i = 0; i < b.reihenfolge.size(); ++i) {
        BodenZeile &z = zeilen[b.reihenfolge[i]];
        if (i == 0 || z.sex != zeilen[b.reihenfolge[i - 1]].sex)
            best = z.aus ? 0 : z.total;
        if (!z.aus && best > 0)
            z.rennpunkte = std::round((kFWert * z.total / best - kFWert) * 100) / 100;
    }
    b.zeilen = std::move(zeilen);
    return b;
}

void BM_Boden(benchmark::State &state)
{
    Datei &f = DateiMit(int(state.range(0)));
    sqlite3 *h = SqliteCollation::Handle(f.dm.cxnBewerb());
    for (auto _ : state) {
        Boden b = BodenRangliste(h, f.bewerb);
        BodenSchreiben(h, b);
        benchmark::DoNotOptimize(b.zeilen.data());
    }
}

void BM_BodenSchreiben(benchmark::State &state)
{
    Datei &f = DateiMit(int(state.range(0)));
    sqlite3 *h = SqliteCollation::Handle(f.dm.cxnBewerb());
    const Boden b = BodenRangliste(h, f.bewerb);
    for (auto _ : state)
        BodenSchreiben(h, b);
}

// The floor is only a floor when it gives the command's result: the same participants
// classified, each with the same race points. Empty when it does, else the first difference.
std::string BodenAbweichung(int n)
{
    Datei &f = DateiMit(n);
    TStille d;
    const TRanglisteErgebnis r = BuildRangliste(f.kontext, f.optionen, d);
    const Boden b = BodenRangliste(SqliteCollation::Handle(f.dm.cxnBewerb()), f.bewerb);
    std::map<int, double> boden;
    for (const BodenZeile &z : b.zeilen)
        if (!z.aus)
            boden[z.id] = z.rennpunkte;
    const int klassiert = r.Klassierte();
    if (size_t(klassiert) != boden.size())
        return "classified: " + std::to_string(klassiert) + " against " + std::to_string(boden.size());
    for (int i = 0; i < klassiert; ++i) {
        const TPersonRang &p = *r.liste[size_t(i)];
        const auto it = boden.find(p.id);
        if (it == boden.end())
            return "id " + std::to_string(p.id) + " is not classified by the floor";
        if (std::abs(it->second - p.rpunkte) > 1e-6)
            return "id " + std::to_string(p.id) + ": race points " + std::to_string(p.rpunkte) + " against "
                + std::to_string(it->second);
    }
    return std::string();
}

BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Befehl)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_BodenSchreiben)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Zurueckschreiben)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated, for the command and its
    // floor alike (untuned, both pay page faults for every large vector).
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string abweichung = BodenAbweichung(n);
        if (!abweichung.empty()) {
            std::fprintf(stderr, "The floor does not give the ranking of %d: %s\n", n, abweichung.c_str());
            BenchFixtures<Datei>().clear();
            return 1;
        }
    }
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, each against its floor of the same run:\n");
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string arg = BenchArg(n);
        const std::string befehl = "ranking command, " + std::to_string(n) + " participants";
        const std::string schreiben = "  its write-back alone";
        PrintAgainstFloor(befehl.c_str(), MsOf(reporter, "BM_Befehl" + arg), MsOf(reporter, "BM_Boden" + arg), 2.0);
        PrintAgainstFloor(schreiben.c_str(), MsOf(reporter, "BM_Zurueckschreiben" + arg),
                          MsOf(reporter, "BM_BodenSchreiben" + arg), 2.0);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    BenchFixtures<Datei>().clear();
    return 0;
}
