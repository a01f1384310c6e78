// The official result list of a two-run giant slalom with 3,000 entries (2,850 classified in two
// categories, 150 out) printed through the shipped layout to a PDF file, as the command prints it:
// parameters, report choice, rows, layout and PDF; beside it the start list of the same entries
// and a certificate for every classified entry, each laid out and written to PDF. All run twice:
// with glibc's own heap thresholds (the baseline) and in a fresh process that tunes its heap at
// start, as the program runs. Target: each under 1.5 s.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/TimeUtils.h"
#include "platform/report/ReportRender.h"
#include "results/output/PrintRangliste.h"
#include "results/output/PrintStartliste.h"
#include "results/output/PrintUrkunden.h"

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 3000;
constexpr int kAus = 150;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    TRanglisteErgebnis rangliste;
    TStartlisteList startliste;
    Fixture()
    {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("GS.db"));
        CreateBwbTemplate(file, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.neu = false;
        b.ort = QStringLiteral("Musterdorf");
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = true;
        TDisziplin &d = b.disziplin[2];
        d.aktiv = true;
        d.durchgaenge = 2;
        d.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf");
        d.SetListenkopfItem(3, QStringLiteral("K.Leiter"));
        d.SetListenkopfItem(94, QStringLiteral("Riesentorlauf"));
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;
        b.WriteData();
        ReportProjectFile = QStringLiteral(TORVANA_RESOURCES "/Torvana.rav");

        rangliste.options.Gruppierung = QStringLiteral("Kategorie");
        for (int i = 0; i < kRows; ++i) {
            auto e = std::make_unique<TPersonRang>();
            const bool aus = i >= kRows - kAus;
            const bool damen = i < (kRows - kAus) / 2;
            e->startnr = i + 1;
            e->code = QString::number(50001000 + i);
            e->nachname = QStringLiteral("MUSTERMANN%1").arg(i);
            e->vorname = damen ? QStringLiteral("Anna") : QStringLiteral("Jörg");
            e->jahrgang = 1970 + i % 40;
            e->verein = QStringLiteral("SC Musterdorf %1").arg(i % 80);
            e->nation = QStringLiteral("AUT");
            e->grp = aus ? QString() : damen ? QStringLiteral("Damen") : QStringLiteral("Herren");
            e->lauf[0] = {0, 0, 0, (60.0 + i / 100.0) / 86400.0, {}};
            e->lauf[1] = {aus ? 3 : 0, 0, 0, aus ? RangKeineZeit : (61.0 + i / 100.0) / 86400.0,
                          aus ? QStringLiteral("Tor 7") : QString()};
            e->status = aus ? 23 : 0;
            e->total = aus ? RangKeineZeit : e->lauf[0].netto + e->lauf[1].netto;
            e->rang = e->position = aus ? 0 : i % ((kRows - kAus) / 2) + 1;
            rangliste.liste.push_back(std::move(e));
        }
        for (const auto &e : rangliste.liste) {
            TStartlistePerson p;
            p.startnr = e->startnr;
            p.code = e->code;
            p.nachname = e->nachname;
            p.vorname = e->vorname;
            p.jahrgang = e->jahrgang;
            p.verein = e->verein;
            p.nation = e->nation;
            p.grp = e->grp;
            startliste.push_back(p);
        }
    }
    QString pdf(const char *name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

void BM_RanglistePdf(benchmark::State &state)
{
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = nullptr;
    system.OverridePreview = nullptr;
    system.output.destination = Rpt::Destination::File;
    system.output.format = Rpt::FileFormat::Pdf;
    system.output.fileName = F().pdf("rangliste.pdf");
    for (auto _ : state)
        if (!PrintRangliste(CurrentBefehlsKontext(), F().rangliste))
            state.SkipWithError("not printed");
    state.counters["bytes"] = double(QFile(system.output.fileName).size());
}

void BM_BaselineStartlistePdf(benchmark::State &state)
{
    TStartlisteParameter p;
    p.disziplin = 2;
    p.durchgang = 1;
    p.durchgaenge = 2;
    Rpt::ReportProject &project = ravReport();
    const QString pdf = F().pdf("startliste.pdf");
    for (auto _ : state) {
        TStartlisteConnection c(F().startliste, p,
                                ZeitDezimalen(p.disziplin, CurrentBefehlsKontext().settings->TimeDecimals));
        TReportRun run(QStringLiteral("rptStartliste"), project);
        run.addConnection(&c);
        run.preparePages(CurrentBefehlsKontext());
        Rpt::WritePdf(project.execute(QStringLiteral("rptStartliste")), pdf);
    }
}

// One page for each of the 2,850 classified, as the certificate command prints them.
void BM_UrkundenPdf(benchmark::State &state)
{
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = nullptr;
    system.OverridePreview = nullptr;
    system.output.destination = Rpt::Destination::File;
    system.output.format = Rpt::FileFormat::Pdf;
    system.output.fileName = F().pdf("urkunden.pdf");
    TUrkundenAuswahl a;
    a.gruppierung = QStringLiteral("Kategorie");
    a.sortierung = WieGruppierungText;
    a.anzahl = kRows;
    const TRanglisteBuilder copy = [](const TBefehlsKontext &, const TRanglisteOptions &p) {
        TRanglisteErgebnis r;
        r.options = p;
        for (const auto &e : F().rangliste.liste)
            r.liste.push_back(std::make_unique<TPersonRang>(*e));
        return r;
    };
    for (auto _ : state)
        if (!PrintUrkunden(CurrentBefehlsKontext(), a, copy))
            state.SkipWithError("not printed");
}

BENCHMARK(BM_RanglistePdf)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BaselineStartlistePdf)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_UrkundenPdf)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        return 0;
    }
    std::printf("\n%d rows, laid out and written to PDF (median of 3; target: under 1500 ms each)\n"
                "result list  %6.0f ms untuned heap, %6.0f ms tuned\nstart list   %6.0f ms untuned heap, %6.0f ms "
                "tuned\ncertificates %6.0f ms untuned heap, %6.0f ms tuned\n",
                kRows, MsOf(before, "BM_RanglistePdf"), MsOf(after, "BM_RanglistePdf"),
                MsOf(before, "BM_BaselineStartlistePdf"), MsOf(after, "BM_BaselineStartlistePdf"),
                MsOf(before, "BM_UrkundenPdf"), MsOf(after, "BM_UrkundenPdf"));
    benchmark::Shutdown();
    return 0;
}
