// An entry list of 1,000 lines imported into a FIS men's competition while the FIS list holds
// 50,000 athletes: the archive unpacked, every line looked up in the list and in the competition
// and stored in a transaction of its own. Goal: under one second, as a new list (1,000 appended)
// and as the same list again (1,000 found and updated). Also the writing of the archive.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportNennlisteUnit.h"
#include "registration/import/ImportProgress.h"
#include "registration/import/NennlisteUnit.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const int kAthletes = BenchSize(50000, 200);
const int kLines = BenchSize(1000, 20);

const char *const kSurnames[] = {"MÜLLER", "HUBER", "BJØRNSTAD", "GRUBER", "ŠTUHEC", "O'BRIEN", "DUPONT"};

struct Fixture {
    TempProgramDir dir;
    QString stammdat = dir.file(QStringLiteral("STAMMDAT.db"));
    QString emptyBewerb = dir.file(QStringLiteral("empty.db"));
    QString bewerbFile = dir.file(QStringLiteral("bewerb.db"));
    TLogFile log{dir.file(QStringLiteral("LOGS/LOG01.txt"))};
    TDM1 dm;
    TBewerb bewerb{false, 1};
    ScriptedAnswerer answers; // the closing messages
    QByteArray zip;

    Fixture()
    {
        AppLog = &log;
        DM1 = &dm;
        CreateStammdatIfMissing(stammdat);
        dm.SetStammdatFile(stammdat);
        FillList();
        CreateBwbTemplate(emptyBewerb, 1);
        bewerb.code_aktiv = bewerb.verein_aktiv = bewerb.nation_aktiv = bewerb.jahrgang_aktiv = true;
        bewerb.disziplin[DzRiesenslalom].aktiv = true;
        bewerb.disziplin[DzRiesenslalom].bewerbsnummer = QStringLiteral("GER0123.001");
        Bewerb = &bewerb;
        CurrentDiscipline = DzRiesenslalom;
        zip = EntryList();
    }
    ~Fixture()
    {
        Bewerb = nullptr;
        DM1 = nullptr;
        AppLog = nullptr;
    }

    static QString Surname(int i) { return QString::fromUtf8(kSurnames[i % 7]) + QString::number(i); }
    static int Year(int i) { return 1960 + i % 45; }

    // Half ladies, half men, as the FIS import leaves them.
    void FillList()
    {
        const QSqlDatabase db = dm.cxnStammdat();
        TDbTransaction t(db);
        QSqlQuery q(db);
        for (const char *table : {"tblFISalarl", "tblFISalarm"}) {
            q.prepare(QStringLiteral("INSERT INTO %1 (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, "
                                     "GSPOINTS, SGPOINTS, SCPOINTS) VALUES (?,?,?,?,?,?,?,?,?,?)")
                          .arg(QLatin1String(table)));
            const bool men = table[10] == 'm';
            for (int i = men ? 1 : 0; i < kAthletes; i += 2) {
                q.addBindValue(QString::number(200000 + i));
                q.addBindValue(Surname(i));
                q.addBindValue(QStringLiteral("Vorname"));
                q.addBindValue(QStringLiteral("GER"));
                q.addBindValue(double(DayNumberEpoch().daysTo(QDate(Year(i), 6, 1))));
                for (int d = 0; d < 5; ++d)
                    q.addBindValue(double(i % 9999) / 10.0);
                DbExec(q);
            }
        }
        t.Commit();
    }

    // 700 lines by FIS code, 200 by names and year, 100 riders not in the list.
    QByteArray EntryList() const
    {
        QString text = QStringLiteral(
            "code\tnachname\tvorname\tgeschlecht\tverein\tnvg\tjg\tpunkte\tadr_str\tadr_plz\tadr_ort\r\n");
        QRandomGenerator rng(16);
        for (int n = 0; n < kLines; ++n) {
            const int i = 2 * int(rng.bounded(kAthletes / 2)) + 1; // a man
            if (n < 700)
                text += QStringLiteral("%1\t%2\tVorname\tM\tSC Test\tGER\t%3\t0012.50\tWeg %4\t83000\tOrt\r\n")
                            .arg(200000 + i)
                            .arg(Surname(i))
                            .arg(Year(i))
                            .arg(n);
            else if (n < 900)
                text += QStringLiteral("\t%1\tVorname\tM\tSC Test\tGER\t%2\t\t\t\t\r\n").arg(Surname(i)).arg(Year(i));
            else
                text += QStringLiteral("\tNEU%1\tNina\tM\tSC Neu\tITA\t2001\t\t\t\t\r\n").arg(n);
        }
        QByteArray out;
        Zip::PackMembers(
            {{QStringLiteral("T_GER0123.txt"), CodePage::FromUnicode(text, CodePage::TEncoding::Windows1252)}}, out);
        return out;
    }

    void FreshCompetition()
    {
        dm.CloseBewerb();
        QFile::remove(bewerbFile);
        QFile::copy(emptyBewerb, bewerbFile);
        QFile::setPermissions(bewerbFile, QFile::ReadOwner | QFile::WriteOwner);
        dm.OpenBewerb(bewerbFile);
    }

    int Participants()
    {
        return DbScalar(dm.cxnBewerb(), QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt();
    }
};

Fixture &TheFixture()
{
    static Fixture f;
    return f;
}

void BM_ImportNennlisteNew(benchmark::State &state)
{
    Fixture &f = TheFixture();
    TNoProgress progress;
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshCompetition();
        state.ResumeTiming();
        stored = ImportNennlisteData(f.zip, QStringLiteral("GER0123.zip"), &progress).stored;
    }
    state.counters["stored"] = stored;
    state.counters["participants"] = f.Participants();
    if (stored != kLines)
        state.SkipWithError("not every line was stored");
}
BENCHMARK(BM_ImportNennlisteNew)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

void BM_ImportNennlisteAgain(benchmark::State &state)
{
    Fixture &f = TheFixture();
    TNoProgress progress;
    f.FreshCompetition();
    ImportNennlisteData(f.zip, QStringLiteral("GER0123.zip"), &progress);
    const int before = f.Participants();
    int stored = 0;
    for (auto _ : state)
        stored = ImportNennlisteData(f.zip, QStringLiteral("GER0123.zip"), &progress).stored;
    state.counters["stored"] = stored;
    state.counters["appended"] = f.Participants() - before;
    if (f.Participants() != before)
        state.SkipWithError("the second import appended participants");
}
BENCHMARK(BM_ImportNennlisteAgain)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

// The points list read for the run, alone: where the time of a short list goes.
void BM_OpenPunkteliste(benchmark::State &state)
{
    Fixture &f = TheFixture();
    TPunkteliste liste;
    for (auto _ : state)
        liste.Open(f.dm.cxnStammdat(), 1);
    state.counters["entries"] = liste.Count();
}
BENCHMARK(BM_OpenPunkteliste)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

void BM_CreateNennliste(benchmark::State &state)
{
    Fixture &f = TheFixture();
    TNoProgress progress;
    f.FreshCompetition();
    ImportNennlisteData(f.zip, QStringLiteral("GER0123.zip"), &progress);
    QByteArray archive;
    for (auto _ : state)
        CreateNennliste(f.dm.cxnBewerb(), f.bewerb, DzRiesenslalom, {QStringLiteral("SC Bench"), QString()}, archive);
    state.counters["zip_kB"] = double(archive.size()) / 1e3;
}
BENCHMARK(BM_CreateNennliste)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The figure the goal is about: the first import of a fresh process, as the program runs it.
    {
        Fixture &f = TheFixture();
        f.FreshCompetition();
        TNoProgress progress;
        QElapsedTimer t;
        t.start();
        const TNennlisteImportResult r = ImportNennlisteData(f.zip, QStringLiteral("GER0123.zip"), &progress);
        std::printf("First import of %d lines against %d athletes: %.0f ms (goal: under 1000 ms), %d stored\n", kLines,
                    kAthletes, double(t.nsecsElapsed()) / 1e6, r.stored);
    }
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
