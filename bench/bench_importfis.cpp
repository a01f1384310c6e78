// A FIS points list of 50,000 athletes imported end to end: the zip is unpacked, its three
// members parsed and the master tables replaced in one transaction. Target: at most 3 times the
// plain SQLite insert of the same rows (texts bound as UTF-8), measured beside it in the same run:
// once as the first import of the process, as the program runs it, and as the median of rounds.
// Also the reading alone (no database), to show where the time goes.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "platform/CodePage.h"
#include "platform/SqliteCollation.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportFISUnit.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

const int kAthletes = BenchSize(50000, 50);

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
    ScriptedAnswerer answers; // the closing message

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
        rows = DbScalar(DM1->cxnStammdat(),
                        QStringLiteral("SELECT (SELECT COUNT(*) FROM tblFISalarl)"
                                       " + (SELECT COUNT(*) FROM tblFISalarm)"))
                   .toLongLong();
        state.ResumeTiming();
    }
    state.counters["athletes"] = double(rows);
    state.counters["zip_MB"] = double(f.zipSize) / 1e6;
    if (rows != kAthletes)
        state.SkipWithError("not every athlete was written");
}
BENCHMARK(BM_ImportFISEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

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
BENCHMARK(BM_ReadFISZipOnly)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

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
        case 1: ImportFISCompetitors(com, QStringLiteral("com.csv"), list, nullptr); break;
        case 2:
            state.PauseTiming();
            ImportFISCompetitors(com, QStringLiteral("com.csv"), list, nullptr);
            state.ResumeTiming();
            ImportFISPoints(pts, QStringLiteral("pts.csv"), list, nullptr);
            break;
        }
    }
}
BENCHMARK(BM_ReadFISSteps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

// Wall and CPU time of one run: on a shared machine the CPU time of the thread is the steadier figure.
struct Times {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = CpuMs();
    }
    Times Elapsed() const { return {double(m_wall.nsecsElapsed()) / 1e6, CpuMs() - m_cpu}; }

private:
    static double CpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The rows the import writes, as UTF-8 texts and numbers ready to bind.
struct RawRow {
    bool ladies = false;
    std::string texts[5 + 2 * FisSlotCount]; // code, surname, first name, nation, status, then pen/active
    double birth = 0;
    bool hasBirth = false;
    double points[FisSlotCount] = {};
    qint32 positions[FisSlotCount] = {};
};

std::string Mark(QChar m) { return m.isNull() ? std::string() : QString(m).toStdString(); }

std::vector<RawRow> RawRows(const QString &zipPath)
{
    Zip::TZipReader zip;
    zip.Open(zipPath);
    TFISList list;
    ImportFISCsv(zip, QStringLiteral("ALFP1224F"), list, nullptr);
    std::vector<RawRow> rows;
    rows.reserve(list.competitors.size());
    for (const TCompetitor &c : list.competitors) {
        RawRow r;
        r.ladies = c.gender == QLatin1Char('L');
        for (int i = 0; i < TCompetitor::TextCount; ++i)
            r.texts[i] = c.Text(TCompetitor::TText(i)).toStdString();
        r.texts[4] = Mark(c.status);
        r.hasBirth = c.birthDate.isValid();
        r.birth = double(DayNumberEpoch().daysTo(c.birthDate));
        for (int d = 0; d < FisSlotCount; ++d) {
            r.texts[5 + 2 * d] = Mark(c.disciplines[size_t(d)].penalty);
            r.texts[6 + 2 * d] = Mark(c.disciplines[size_t(d)].active);
            r.points[d] = c.disciplines[size_t(d)].points;
            r.positions[d] = c.disciplines[size_t(d)].position;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// The baseline: the same rows into the same empty tables, one prepared INSERT per table, one transaction.
Times RawInsertMs(const std::vector<RawRow> &rows)
{
    sqlite3 *h = SqliteCollation::Handle(DM1->cxnStammdat());
    std::string columns = "FISCODE, SURNAME, NAME, NAT, BIRTHDATE, FISSTATUS", marks = "?,?,?,?,?,?";
    for (const char *d : {"DH", "SL", "GS", "SG", "SC"})
        for (const char *stem : {"POINTS", "POS", "PEN", "ACTIVE"}) {
            columns += std::string(", ") + d + stem;
            marks += ",?";
        }
    const Stopwatch t;
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string sql = std::string("INSERT INTO ") + (i ? "tblFISalarl" : "tblFISalarm") + " (" + columns
            + ") VALUES (" + marks + ")";
        sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt[i], nullptr);
    }
    for (const RawRow &r : rows) {
        sqlite3_stmt *s = stmt[r.ladies ? 1 : 0];
        auto text = [&](int index, const std::string &v) {
            sqlite3_bind_text(s, index, v.data(), int(v.size()), SQLITE_STATIC);
        };
        int b = 1;
        for (int i = 0; i < 4; ++i)
            text(b++, r.texts[i]);
        if (r.hasBirth)
            sqlite3_bind_double(s, b++, r.birth);
        else
            sqlite3_bind_null(s, b++);
        text(b++, r.texts[4]);
        for (int d = 0; d < FisSlotCount; ++d) {
            sqlite3_bind_double(s, b++, r.points[d]);
            sqlite3_bind_int(s, b++, r.positions[d]);
            text(b++, r.texts[5 + 2 * d]);
            text(b++, r.texts[6 + 2 * d]);
        }
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    for (sqlite3_stmt *s : stmt)
        sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return t.Elapsed();
}

Times ImportMs(Fixture &f)
{
    TNoProgress progress;
    const Stopwatch t;
    ImportFISPunkteliste(f.zipPath, &progress);
    return t.Elapsed();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Wall and CPU ratio side by side: on a busy machine the wall clock also counts the waits for a
// core, the CPU time only the work.
void PrintFigure(const char *what, const Times &import, const Times &raw)
{
    const double wall = import.wall / raw.wall, cpu = import.cpu / raw.cpu;
    std::printf("%s: FIS import of %d athletes %.0f ms wall / %.0f ms CPU, plain insert of the same rows %.0f ms "
                "wall / %.0f ms CPU: ratio wall %.2f, CPU %.2f (target: both at most 3) %s\n",
                what, kAthletes, import.wall, import.cpu, raw.wall, raw.cpu, wall, cpu,
                wall <= 3 && cpu <= 3 ? "OK" : "SLOWER THAN TARGET");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The first import of the process comes first, before anything has warmed up.
    Fixture &f = TheFixture();
    const std::vector<RawRow> rows = RawRows(f.zipPath);
    f.FreshDatabase();
    const Times firstImport = ImportMs(f);
    f.FreshDatabase();
    const Times firstRaw = RawInsertMs(rows);

    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const int kRounds = BenchSize(7, 1);
    std::vector<double> imports, raws, importsCpu, rawsCpu;
    for (int i = 0; i < kRounds; ++i) {
        f.FreshDatabase();
        const Times raw = RawInsertMs(rows);
        f.FreshDatabase();
        const Times import = ImportMs(f);
        raws.push_back(raw.wall);
        rawsCpu.push_back(raw.cpu);
        imports.push_back(import.wall);
        importsCpu.push_back(import.cpu);
    }
    std::printf("\n");
    PrintFigure("First import of the process", firstImport, firstRaw);
    PrintFigure("Median of 7 rounds", {Median(imports), Median(importsCpu)}, {Median(raws), Median(rawsCpu)});
    return 0;
}
