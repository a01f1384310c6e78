// The printed lists of a 3,000-participant competition, each laid out and written to PDF through
// the shipped Torvana.rav: address list, group/class list, quota list, labels, start cards and
// entry-fee confirmations, and the participant list by club. Each runs twice: with glibc's own
// heap thresholds (the baseline) and in a fresh process that tunes its heap at start, as the
// program runs. Target: each under 1.5 s. TORVANA_LISTS_ROWS sets another number of
// participants, TORVANA_LISTS_PDF_DIR keeps each list's PDF there to be looked at.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/TimeUtils.h"
#include "results/output/PrintEtiketten.h"
#include "results/output/PrintGruppenKlassen.h"
#include "results/output/PrintNenngeld.h"
#include "results/output/PrintQuotenliste.h"
#include "results/output/PrintTeilnehmerliste.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const int kRows = qEnvironmentVariableIsSet("TORVANA_LISTS_ROWS") ? qEnvironmentVariableIntValue("TORVANA_LISTS_ROWS")
                                                                  : BenchSize(3000, 30);

struct Fixture {
    TempProgramDir prog;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    Rpt::ReportProject project;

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
        b.ort = QStringLiteral("Musterdorf");
        b.nation = QStringLiteral("GER");
        b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.klassenwertung = b.punktewertung = true;
        b.nenngeld = 150000;
        TDisziplin &d = b.disziplin[2];
        d.aktiv = true;
        d.durchgaenge = 2;
        d.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf");
        d.datum_startliste = DateToDateTime(QDate(2026, 12, 14));
        d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;

        const QSqlDatabase db = dm->cxnBewerb();
        TDbTransaction tx(db);
        for (int g = 1; g <= 6; ++g)
            DbExec(db, QStringLiteral("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (?, ?, ?)"),
                   {g, QStringLiteral("Gruppe %1").arg(g), g});
        for (int k = 1; k <= 24; ++k)
            DbExec(db,
                   QStringLiteral("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, gruppe, sortpos,"
                                  " nenngeld) VALUES (?, ?, ?, ?, ?, ?, 12.5)"),
                   {k, QStringLiteral("Klasse %1").arg(k), k % 2 ? "W" : "M", 1960 + k * 2, 1 + k % 6, k});
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, "
                                 "strasse, plz, ort, jahrgang, klasse, gsaktiv, startnrgs, pktegs) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, '83700', 'Musterdorf', ?, ?, 1, ?, ?)"));
        QRandomGenerator rng(3000);
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QString::number(10000000 + id));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            q.addBindValue(QStringLiteral("LÄUFER%1").arg(rng.bounded(5000)));
            q.addBindValue(QStringLiteral("Anna"));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(120)));
            q.addBindValue(QStringLiteral("NV%1").arg(rng.bounded(9)));
            q.addBindValue(QStringLiteral("Hauptstraße %1").arg(id));
            q.addBindValue(1960 + int(rng.bounded(55)));
            q.addBindValue(1 + int(rng.bounded(24)));
            q.addBindValue(id);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
        }
        tx.Commit();
        project.setProjectFile(QStringLiteral(TORVANA_RESOURCES "/Torvana.rav"));
        project.system()->output.destination = Rpt::Destination::File;
        project.system()->output.format = Rpt::FileFormat::Pdf;
        project.system()->output.fileName = prog.file(QStringLiteral("TEMP/bench.pdf"));
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

void Run(benchmark::State &state, const char *name, const std::function<bool(Rpt::ReportProject &)> &print)
{
    Fixture &f = F();
    for (auto _ : state)
        if (!print(f.project))
            state.SkipWithError("nothing printed");
    const QString keep = qEnvironmentVariable("TORVANA_LISTS_PDF_DIR");
    if (!keep.isEmpty()) {
        const QString target = QDir(keep).filePath(QLatin1String(name) + QStringLiteral(".pdf"));
        QFile::remove(target);
        QFile::copy(f.project.system()->output.fileName, target);
    }
}

void BM_Teilnehmerliste(benchmark::State &s)
{
    Run(s, "Teilnehmerliste", [](Rpt::ReportProject &p) {
        return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::MeldelisteNachVereinen, p);
    });
}
void BM_Adressliste(benchmark::State &s)
{
    Run(s, "Adressliste", [](Rpt::ReportProject &p) {
        return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Adressliste, p);
    });
}
void BM_GruppenKlassen(benchmark::State &s)
{
    Run(s, "GruppenKlassen",
        [](Rpt::ReportProject &p) { return PrintGruppenKlassen(CurrentBefehlsKontext(), true, p); });
}
void BM_Quotenliste(benchmark::State &s)
{
    Run(s, "Quotenliste", [](Rpt::ReportProject &p) { return PrintQuotenliste(CurrentBefehlsKontext(), p); });
}
void BM_Etiketten(benchmark::State &s)
{
    Run(s, "Etiketten", [](Rpt::ReportProject &p) {
        return PrintEtiketten(CurrentBefehlsKontext(), false, TGruppierung::Klasse, {}, p);
    });
}
void BM_Startkarten(benchmark::State &s)
{
    Run(s, "Startkarten", [](Rpt::ReportProject &p) {
        return PrintEtiketten(CurrentBefehlsKontext(), true, TGruppierung::Keine, {}, p);
    });
}
void BM_Nenngeld(benchmark::State &s)
{
    Run(s, "Nenngeld", [](Rpt::ReportProject &p) {
        std::vector<TNenngeldGruppe> g = LadeNenngeldGruppen(DM1->cxnBewerb(), 2, TNenngeldArt::Verein);
        std::vector<int> alle(g.size());
        for (size_t i = 0; i < alle.size(); ++i)
            alle[i] = int(i);
        return PrintNenngeld(CurrentBefehlsKontext(), TNenngeldArt::Verein, std::move(g), alle, p);
    });
}

BENCHMARK(BM_Teilnehmerliste)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Adressliste)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_GruppenKlassen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Quotenliste)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Etiketten)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Startkarten)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Nenngeld)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        return 0;
    }
    std::printf("\n%d participants, each list laid out and written to PDF (median of 3; target: under 1500 ms "
                "each)\n%-18s %12s %12s\n",
                kRows, "", "untuned heap", "tuned heap");
    for (const char *n : {"BM_Teilnehmerliste", "BM_Adressliste", "BM_GruppenKlassen", "BM_Quotenliste", "BM_Etiketten",
                          "BM_Startkarten", "BM_Nenngeld"})
        std::printf("%-18s %9.0f ms %9.0f ms\n", n + 3, MsOf(before, n), MsOf(after, n));
    benchmark::Shutdown();
    return 0;
}
