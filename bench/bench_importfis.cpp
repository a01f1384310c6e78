// A FIS points list of 50,000 athletes imported end to end: the zip is unpacked, its three
// members parsed and the master tables replaced in one transaction. Target: under one second.
// Also the reading alone (no database), to show where the time goes.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportFISUnit.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kAthletes = 50000;

QByteArray Cp1252(const QString &s) { return CodePage::FromUnicode(s, CodePage::TEncoding::Windows1252); }

// Members in the shape of a real list: every athlete with a points line in each discipline.
QByteArray MakeList(const QString &path)
{
    static const char *const surnames[] = {"MÜLLER", "HUBER", "BJØRNSTAD", "GRUBER", "ŠTUHEC", "O'BRIEN", "DUPONT"};
    static const char *const nations[] = {"GER", "AUT", "SUI", "NOR", "SLO", "ITA", "FRA", "USA", "CAN", "SWE"};
    static const char *const dis[] = {"DH", "SL", "GS", "SG", "SC"};
    QRandomGenerator rng(2024);
    QString com = QStringLiteral("listid\tcompetitorid\tfiscode\tlastname\tfirstname\tnationcode\tgender\tbirthdate\t"
                                 "skiclub\tnationalcode\tstatus\r\n");
    QString pts = QStringLiteral("listid\tcompetitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\r\n");
    com.reserve(kAthletes * 90);
    pts.reserve(kAthletes * 5 * 30);
    for (int i = 0; i < kAthletes; ++i) {
        const int id = 100000 + int(rng.bounded(1000000)) * 10 + i % 10;
        com += QStringLiteral("288\t%1\t%2\t%3%4\tVorname\t%5\t%6\t19%7-0%8-1%9\tSki Club %10\t\t%11\r\n")
                   .arg(id)
                   .arg(200000 + i)
                   .arg(QString::fromUtf8(surnames[i % 7]))
                   .arg(i)
                   .arg(QLatin1String(nations[rng.bounded(10)]))
                   .arg(i % 2 ? QLatin1Char('M') : QLatin1Char('L'))
                   .arg(60 + rng.bounded(40))
                   .arg(1 + rng.bounded(9))
                   .arg(rng.bounded(10))
                   .arg(rng.bounded(500))
                   .arg(i % 50 ? QLatin1Char('O') : QLatin1Char('C'));
        for (const char *d : dis)
            pts += QStringLiteral("288\t%1\t%2\t%3\t%4\t\tY\r\n")
                       .arg(id)
                       .arg(QLatin1String(d))
                       .arg(rng.bounded(99999) / 100.0, 0, 'f', 2)
                       .arg(1 + rng.bounded(5000));
    }
    Zip::TZipWriter zip;
    zip.Open(path);
    zip.AddData(QStringLiteral("ALFP1224Fhdr.csv"),
                "listid\tlistnumber\tlistname\tseasoncode\tvalidfrom\tvalidto\r\n"
                "288\t1224\t12th FIS points list 2024/25\t2025\t2025-04-01\t2025-05-15\r\n");
    zip.AddData(QStringLiteral("ALFP1224Fcom.csv"), Cp1252(com));
    zip.AddData(QStringLiteral("ALFP1224Fpts.csv"), Cp1252(pts));
    zip.Commit();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct Fixture {
    TempProgramDir dir;
    QString zipPath = dir.file(QStringLiteral("ALFP1224F.zip"));
    QString emptyStammdat = dir.file(QStringLiteral("empty.db"));
    QString stammdat = dir.file(QStringLiteral("STAMMDAT.db"));
    qint64 zipSize = 0;
    TDM1 dm;

    Fixture()
    {
        zipSize = MakeList(zipPath).size();
        CreateStammdatIfMissing(emptyStammdat);
        QFile countries(dir.file(QStringLiteral("countries.txt")));
        countries.open(QIODevice::WriteOnly);
        countries.write("AUT Österreich\r\nGER Deutschland\r\nSUI Schweiz\r\n");
        DM1 = &dm;
    }
    ~Fixture() { DM1 = nullptr; }

    void FreshDatabase()
    {
        dm.CloseStammdat();
        QFile::remove(stammdat);
        QFile::copy(emptyStammdat, stammdat);
        dm.SetStammdatFile(stammdat);
        dm.cxnStammdat();
    }
};

Fixture &TheFixture()
{
    static Fixture f;
    return f;
}

void BM_ImportFISEndToEnd(benchmark::State &state)
{
    Fixture &f = TheFixture();
    TNoProgress progress;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshDatabase();
        state.ResumeTiming();
        ImportFISPunkteliste(f.zipPath, &progress);
        state.PauseTiming();
        rows = DbScalar(DM1->cxnStammdat(), QStringLiteral("SELECT (SELECT COUNT(*) FROM tblFISalarl)"
                                                          " + (SELECT COUNT(*) FROM tblFISalarm)"))
                   .toLongLong();
        state.ResumeTiming();
    }
    state.counters["athletes"] = double(rows);
    state.counters["zip_MB"] = double(f.zipSize) / 1e6;
    if (rows != kAthletes)
        state.SkipWithError("not every athlete was written");
}
BENCHMARK(BM_ImportFISEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadFISZipOnly(benchmark::State &state)
{
    Fixture &f = TheFixture();
    for (auto _ : state) {
        Zip::TZipReader zip;
        zip.Open(f.zipPath);
        TFISList list;
        ImportFISCsv(zip, QStringLiteral("ALFP1224F"), list, nullptr);
        benchmark::DoNotOptimize(list.competitors.size());
    }
}
BENCHMARK(BM_ReadFISZipOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The steps of the reading one by one.
void BM_ReadFISSteps(benchmark::State &state)
{
    Fixture &f = TheFixture();
    Zip::TZipReader zip;
    zip.Open(f.zipPath);
    QByteArray com, pts;
    zip.Read(QStringLiteral("ALFP1224Fcom.csv"), com);
    zip.Read(QStringLiteral("ALFP1224Fpts.csv"), pts);
    std::vector<TCompetitor> list;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: {
            QByteArray a, b;
            zip.Read(QStringLiteral("ALFP1224Fcom.csv"), a);
            zip.Read(QStringLiteral("ALFP1224Fpts.csv"), b);
            break;
        }
        case 1:
            ImportFISCompetitors(com, QStringLiteral("com.csv"), list, nullptr);
            break;
        case 2:
            state.PauseTiming();
            ImportFISCompetitors(com, QStringLiteral("com.csv"), list, nullptr);
            state.ResumeTiming();
            ImportFISPoints(pts, QStringLiteral("pts.csv"), list, nullptr);
            break;
        }
    }
}
BENCHMARK(BM_ReadFISSteps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // One plain figure against the target, measured once more outside the framework.
    Fixture &f = TheFixture();
    f.FreshDatabase();
    TNoProgress progress;
    QElapsedTimer t;
    t.start();
    ImportFISPunkteliste(f.zipPath, &progress);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("FIS import of %d athletes end to end: %.0f ms (target: under 1000 ms) %s\n", kAthletes, ms,
                ms < 1000 ? "OK" : "SLOWER THAN TARGET");
    return 0;
}
