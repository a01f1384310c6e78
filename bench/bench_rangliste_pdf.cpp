// The official result list of a two-run giant slalom with 2,000 and with 32,000 entries (one in
// twenty out, the others classified in two categories) printed through the shipped layout to a
// PDF file, as the command prints it: parameters, report choice, rows, layout and PDF. Its floor,
// in the same run: the same rows on as many pages written by a hand-written loop, a QPdfWriter at
// the same resolution and a QPainter drawing each row's texts, formatted as the list has them,
// at their columns under a heading on every page. Goal: the list within 1.2 times its floor.
// Beside them the start list of the same entries and a certificate for every classified entry
// (2,000 only). All run twice: with glibc's own heap thresholds and in a fresh process that tunes
// its heap at start, as the program runs.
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
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    TRanglisteErgebnis rangliste;
    TStartlisteList startliste;
    int zeilen, ausgeschieden;
    int seiten = 0; // pages of the printed result list
    explicit Fixture(int rows) : zeilen(rows), ausgeschieden(rows / 20)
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

        rangliste.options.Gruppierung = TGruppierung::Kategorie;
        for (int i = 0; i < zeilen; ++i) {
            auto e = std::make_unique<TPersonRang>();
            const bool aus = i >= zeilen - ausgeschieden;
            const bool damen = i < (zeilen - ausgeschieden) / 2;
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
            e->status = TRangStatus::AusGepackt(aus ? 23 : 0);
            e->total = aus ? RangKeineZeit : e->lauf[0].netto + e->lauf[1].netto;
            e->rang = e->position = aus ? 0 : i % ((zeilen - ausgeschieden) / 2) + 1;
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

// One competition at a time is the open one.
Fixture &F(int rows = BenchSize(kBenchKlein, 40))
{
    auto &all = BenchFixtures<Fixture>();
    auto &f = all[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    DM1 = f->dm.get();
    Bewerb = f->bewerb.get();
    CurrentDiscipline = 2;
    return *f;
}

void BM_RanglistePdf(benchmark::State &state)
{
    Fixture &f = F(int(state.range(0)));
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = nullptr;
    system.OverridePreview = nullptr;
    system.output.destination = Rpt::Destination::File;
    system.output.format = Rpt::FileFormat::Pdf;
    system.output.fileName = f.pdf("rangliste.pdf");
    for (auto _ : state)
        if (!PrintRangliste(CurrentBefehlsKontext(), f.rangliste))
            state.SkipWithError("not printed");
    state.counters["bytes"] = double(QFile(system.output.fileName).size());
}

// The floor: as many pages as the printed list has (counted once, outside the time), each with a
// heading and its share of the rows, every text formatted from the entry and drawn where its
// column stands, in the list's font.
void BM_Boden(benchmark::State &state)
{
    Fixture &f = F(int(state.range(0)));
    if (f.seiten == 0) {
        Rpt::ReportSystem &system = ReportSystem1();
        system.OverrideSetup = nullptr;
        system.output.destination = Rpt::Destination::Preview;
        system.OverridePreview = [&f](Rpt::ReportSystem &, const Rpt::PageStream &s) { f.seiten = s.pageCount(); };
        PrintRangliste(CurrentBefehlsKontext(), f.rangliste);
        system.OverridePreview = nullptr;
        system.output.destination = Rpt::Destination::File;
        if (f.seiten == 0)
            state.SkipWithError("the list printed no page");
    }
    const int proSeite = std::max(1, int(std::ceil(double(f.zeilen) / std::max(1, f.seiten))));
    const QString file = f.pdf("boden.pdf");
    const int dezimalen = 2;
    const TZeitGenauigkeit genauigkeit = ZeitGenauigkeit(*CurrentBefehlsKontext().settings);
    for (auto _ : state) {
        QPdfWriter w(file);
        w.setResolution(int(Rpt::kMeasureDpi));
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF());
        QPainter p(&w);
        const double dpi = w.resolution();
        QFont normal(QStringLiteral("Arial"));
        normal.setPointSizeF(8);
        QFont fett = normal;
        fett.setBold(true);
        const auto at = [&](double xInch, double yInch, const QString &t) {
            p.drawText(QPointF(xInch * dpi, yInch * dpi), t);
        };
        double y = 0;
        for (int i = 0; i < f.zeilen; ++i) {
            if (i % proSeite == 0) {
                if (i > 0)
                    w.newPage();
                p.setFont(fett);
                at(0.6, 0.6, QStringLiteral("Bezirkscup Riesentorlauf"));
                at(0.6, 0.8, QStringLiteral("Musterdorf"));
                at(0.6, 1.2, QStringLiteral("Rang"));
                at(1.1, 1.2, QStringLiteral("StNr"));
                at(1.5, 1.2, QStringLiteral("Name"));
                at(3.4, 1.2, QStringLiteral("JG"));
                at(3.7, 1.2, QStringLiteral("Verein"));
                at(5.4, 1.2, QStringLiteral("Nat"));
                at(5.8, 1.2, QStringLiteral("1. DG"));
                at(6.4, 1.2, QStringLiteral("2. DG"));
                at(7.0, 1.2, QStringLiteral("Total"));
                at(6.0, 11.2, QStringLiteral("Seite %1").arg(i / proSeite + 1));
                p.setFont(normal);
                y = 1.45;
            }
            const TPersonRang &e = *f.rangliste.liste[size_t(i)];
            at(0.6, y, e.rang > 0 ? QString::number(e.rang) + QLatin1Char('.') : QString());
            at(1.1, y, QString::number(e.startnr));
            at(1.5, y, e.nachname + QLatin1Char(' ') + e.vorname);
            at(3.4, y, QString::number(e.jahrgang));
            at(3.7, y, e.verein);
            at(5.4, y, e.nation);
            at(5.8, y, FormatZeit(e.lauf[0].netto, genauigkeit, 0, 0, dezimalen));
            at(6.4, y,
               e.lauf[1].ergcode == 0 ? FormatZeit(e.lauf[1].netto, genauigkeit, 0, 0, dezimalen)
                                      : e.lauf[1].disqualtext);
            at(7.0, y, e.status.Gepackt() == 0 ? FormatZeit(e.total, genauigkeit, 0, 0, dezimalen) : QString());
            y += 0.14;
        }
        p.end();
    }
}

void BM_StartlistePdf(benchmark::State &state)
{
    TStartlisteParameter p;
    p.disziplin = 2;
    p.durchgang = 1;
    p.durchgaenge = 2;
    Rpt::ReportProject &project = ravReport();
    const QString pdf = F().pdf("startliste.pdf");
    for (auto _ : state) {
        TStartlisteConnection c(F().startliste, p,
                                ZeitDezimalen(p.disziplin, CurrentBefehlsKontext().settings->TimeDecimals),
                                ZeitGenauigkeit(*CurrentBefehlsKontext().settings));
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
    a.gruppierung = TGruppierung::Kategorie;
    a.sortierung = std::nullopt;
    a.anzahl = F().zeilen;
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

BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_RanglistePdf)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_StartlistePdf)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_UrkundenPdf)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // TORVANA_RANGLISTE_PDF_DIR: the result list of 2,000 written there twice, drawn from the
    // shaping its layout made (neu.pdf) and shaped anew for the PDF (anew.pdf), to be compared.
    if (const QString keep = qEnvironmentVariable("TORVANA_RANGLISTE_PDF_DIR"); !keep.isEmpty()) {
        Rpt::ReportSystem &system = ReportSystem1();
        system.OverrideSetup = nullptr;
        system.output.destination = Rpt::Destination::Preview;
        Rpt::PageStream stream;
        system.OverridePreview = [&stream](Rpt::ReportSystem &, const Rpt::PageStream &s) { stream = s; };
        const Fixture &f = F();
        PrintRangliste(CurrentBefehlsKontext(), f.rangliste);
        Rpt::WritePdf(stream, QDir(keep).filePath(QStringLiteral("neu.pdf")));
        Rpt::WritePdf(Rpt::PageStream::load(stream.save()), QDir(keep).filePath(QStringLiteral("anew.pdf")));
        std::printf("%d pages written to %s\n", stream.pageCount(), qPrintable(keep));
        BenchFixtures<Fixture>().clear();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        BenchFixtures<Fixture>().clear();
        return 0;
    }
    std::printf("\nLaid out and written to PDF, median of 3, each against its floor of the same run:\n");
    for (const TimeReporter *r : {&before, &after}) {
        std::printf("%s\n", r == &before ? "untuned heap" : "tuned heap");
        for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
            const std::string arg = "/" + std::to_string(n), what = "result list, " + std::to_string(n) + " entries";
            PrintAgainstFloor(what.c_str(), MsOf(*r, "BM_RanglistePdf" + arg), MsOf(*r, "BM_Boden" + arg), 1.2);
        }
        std::printf("start list, %d entries %.0f ms; certificates %.0f ms\n", F().zeilen, MsOf(*r, "BM_StartlistePdf"),
                    MsOf(*r, "BM_UrkundenPdf"));
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
