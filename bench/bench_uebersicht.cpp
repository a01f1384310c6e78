// The participant overview of a 3,000-participant giant slalom in two runs, every field and class
// evaluation on: opening the window (the ranking run read from the competition file, the columns,
// the saved settings, the grid) and re-sorting it by name (also the model's sort alone, without
// the repaint), by club then name, and by total. The ranking run alone is printed beside them as
// the baseline. Each runs twice: with glibc's own heap thresholds and in a fresh process that
// tunes its heap at start, as the program runs. Targets: opening under 150 ms, a re-sort under 50 ms.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "results/output/UebersichtForm.h"
#include "results/ranking/Rangliste.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 3000;

struct Fixture {
    TempProgramDir prog;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;

    Fixture()
    {
        QDir().mkpath(prog.file(QStringLiteral("DATA/RKB")));
        const QString file = prog.file(QStringLiteral("DATA/RKB/bench.db"));
        CreateBwbTemplate(file, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = true;
        b.klassenwertung = b.punktewertung = b.mannschaftswertung = true;
        b.disziplin[2].aktiv = true;
        b.disziplin[2].durchgaenge = 2;
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;

        const QSqlDatabase db = dm->cxnBewerb();
        QRandomGenerator rng(3000);
        TDbTransaction tx(db);
        QSqlQuery q(db), z(db);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, verein, "
                                 "nation, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
        z.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                 "VALUES (?, 2, ?, ?, ?)"));
        const QStringList namen{"Huber", "Müller", "Gruber", "Öhler", "Wagner", "Bauer", "Schütz", "Egger"};
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QString::number(500000 + id));
            q.addBindValue(namen[int(rng.bounded(namen.size()))] + QString::number(rng.bounded(400)));
            q.addBindValue(QStringLiteral("Vorname%1").arg(rng.bounded(50)));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            q.addBindValue(1990 + int(rng.bounded(20)));
            q.addBindValue(QStringLiteral("SC Verein %1").arg(rng.bounded(120)));
            q.addBindValue(QStringLiteral("AUT"));
            q.addBindValue(id);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
            for (int run = 1; run <= 2; ++run) {
                // Some runners are still on the course in run 2.
                if (run == 2 && rng.bounded(10) == 0)
                    continue;
                z.addBindValue(id);
                z.addBindValue(run);
                z.addBindValue(rng.bounded(20) == 0 ? 2 : 0);
                z.addBindValue((60.0 + rng.bounded(3000) / 100.0) / 86400.0);
                DbExec(z);
            }
        }
        tx.Commit();
    }

    TUebersichtAufruf Aufruf() const
    {
        TUebersichtAufruf a;
        a.befehl = {bewerb.get(), dm.get(), 2, &Settings};
        a.iniFile = prog.file(QStringLiteral("Torvana.ini"));
        a.dataDir = prog.path();
        return a;
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

class TStille : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool) override { return false; }
    std::pair<double, double> Zuschlag(const QString &, double a, double b, bool, const QString &) override
    {
        return {a, b};
    }
};

void BM_Rangliste(benchmark::State &state)
{
    const TUebersichtAufruf a = F().Aufruf();
    TRanglisteOptions p;
    p.ModusUebersicht = p.OhneRennpunkte = true;
    p.Gruppierung = QStringLiteral("UEBERSICHT");
    TStille d;
    for (auto _ : state) {
        TRanglisteErgebnis r = BuildRangliste(a.befehl, p, d);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Oeffnen(benchmark::State &state)
{
    const TUebersichtAufruf a = F().Aufruf();
    for (auto _ : state) {
        TUebersicht form(a);
        form.show();
        QApplication::processEvents();
        if (form.Model().Eintraege() != kRows)
            state.SkipWithError("rows missing");
    }
}

// One sort per iteration, the keys alternating so that each starts from another order.
void Sortieren(benchmark::State &state, std::vector<int> ids)
{
    const TUebersichtAufruf a = F().Aufruf();
    TUebersicht form(a);
    form.show();
    QApplication::processEvents();
    TUebersichtModel &m = form.Model();
    bool ab = false;
    for (auto _ : state) {
        m.ClearSort();
        for (int id : ids) {
            m.ToggleSortFeld(m.ColumnOfId(id));
            if (ab)
                m.ToggleSortFeld(m.ColumnOfId(id));
        }
        ab = !ab;
        m.ApplySort();
        QApplication::processEvents();
    }
}

void BM_SortName(benchmark::State &state) { Sortieren(state, {3}); }

// The model's sort alone, without the grid's repaint.
void BM_SortNameModell(benchmark::State &state)
{
    const TUebersichtAufruf a = F().Aufruf();
    TUebersicht form(a);
    TUebersichtModel &m = form.Model();
    bool ab = false;
    for (auto _ : state) {
        m.ClearSort();
        m.ToggleSortFeld(m.ColumnOfId(3));
        if (ab)
            m.ToggleSortFeld(m.ColumnOfId(3));
        ab = !ab;
        m.ApplySort();
    }
}
void BM_SortVereinName(benchmark::State &state) { Sortieren(state, {7, 3}); }
void BM_SortTotal(benchmark::State &state) { Sortieren(state, {9}); }

BENCHMARK(BM_Rangliste)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Oeffnen)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SortName)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SortNameModell)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SortVereinName)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SortTotal)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    F();
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        return 0;
    }
    std::printf("\nOverview of %d participants in two runs (median of 3; targets: opening under 150 ms, a re-sort "
                "under 50 ms)\n%-26s %12s %12s\n",
                kRows, "", "untuned heap", "tuned heap");
    for (const char *n :
         {"BM_Rangliste", "BM_Oeffnen", "BM_SortName", "BM_SortNameModell", "BM_SortVereinName", "BM_SortTotal"})
        std::printf("%-26s %9.1f ms %9.1f ms\n", n + 3, MsOf(before, n), MsOf(after, n));
    benchmark::Shutdown();
    return 0;
}
