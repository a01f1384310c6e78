// The report engine alone on the program's participant list ("rptTeilnehmer" of the shipped
// Torvana.rav: logo, header block, column heads, club headings repeated on continued pages, page
// footer), its rows given from memory, 20 participants to a club, at 2,000 and at 32,000: laid
// out, and laid out and written to PDF. The list as its command prints it from the database is
// measured in bench_lists (the participant list by club); this one leaves the database out.
// Its floor, in the same run (bench/PdfBoden.h): the same rows formatted into plain structs and
// the list's pages written by a hand-written QPdfWriter/QPainter loop, checked against the
// list's pages before it is measured. The floor takes the pages from one run of the list outside
// the timing, so it leaves out the placement of each row's texts: it is a lower bound. Goal: the
// list within 1.2 times its floor.
#include "platform/report/ReportEngine.h"

#include "BenchSupport.h"
#include "PdfBoden.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// One row as the list is fed it.
struct Zeile {
    QString grpkrit, startnr, code, nachname, vorname, jg, verein, nation, klname, pkte;
};

Zeile ZeileNr(int r, int teilnehmer, int vereine)
{
    const int verein = int(qint64(r) * vereine / teilnehmer); // ordered by club
    return {QStringLiteral("SC Musterdorf-Beispielstadt %1 ...").arg(verein, 2, 10, QLatin1Char('0')),
            QString::number(r + 1),
            QString::number(50001000 + r),
            QStringLiteral("MUSTERMANN%1").arg(r),
            r % 2 ? QStringLiteral("Anna") : QStringLiteral("Jörg"),
            QStringLiteral("%1").arg(r % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("SC Musterdorf-Beispielstadt %1").arg(verein, 2, 10, QLatin1Char('0')),
            QStringLiteral("GER"),
            r % 2 ? QStringLiteral("Schüler U14") : QStringLiteral("Jugend"),
            QStringLiteral("%1,%2").arg(10 + r % 90).arg(r % 100, 2, 10, QLatin1Char('0'))};
}

// The shipped project with the participants' connection as the list feeds it.
struct Teilnehmerliste {
    QTemporaryDir dir;
    Rpt::ReportProject project;
    Rpt::ReportConnection cxn{QStringLiteral("rvcxnTeilnehmer")};
    QImage logo{QStringLiteral(TORVANA_RESOURCES "/RKB_JPG.jpg")};
    int teilnehmer, vereine;
    int row = 0;
    std::optional<PdfBoden::Seiten> boden; // the list's pages, once checked

    explicit Teilnehmerliste(int n) : teilnehmer(n), vereine(std::max(1, n / 20))
    {
        project.setProjectFile(QStringLiteral(TORVANA_RESOURCES "/Torvana.rav"));
        cxn.OnGetCols = [](Rpt::ColumnWriter &w) {
            for (const char *c :
                 {"grpkrit", "startnr", "code", "nachname", "vorname", "jg", "verein", "nation", "klname", "pkte"})
                w.writeField(QLatin1String(c), Rpt::ColumnType::Text);
        };
        cxn.OnFirst = [this] { row = 0; };
        cxn.OnEOF = [this] { return row >= teilnehmer; };
        cxn.OnNext = [this] { ++row; };
        cxn.OnGetRow = [this](Rpt::RowWriter &w) {
            const Zeile z = ZeileNr(row, teilnehmer, vereine);
            for (const QString *t : {&z.grpkrit, &z.startnr, &z.code, &z.nachname, &z.vorname, &z.jg, &z.verein,
                                     &z.nation, &z.klname, &z.pkte})
                w.writeText(*t);
        };
        project.addConnection(&cxn);
    }
    Rpt::PageStream Layout()
    {
        project.open();
        const std::pair<const char *, const char *> params[] = {
            {"BEWERBSBEZEICHNUNG", "Bezirkscup Riesentorlauf\r\nKinder und Schüler"},
            {"DISZIPLIN", "Riesentorlauf"},
            {"BEWERBSNUMMER", "Bewerbsnummer 4711, "},
            {"DATUMORT", " 14-12-2026 / Musterdorf (GER)"},
            {"SORTKRITERIUM", "Vereinen"},
            {"VBNATHEADER", "VB"},
            {"PKTEHEADER", "RSL-Pkt"},
            {"BEDIENER", "M. Auswerter"},
            {"ZEITMESSUNG", "Zeitmessung Muster"},
            {"DRUCKZEIT", "14-12-2026 / 09:05"},
            {"COPYRIGHT", "Torvana 1.0.0"},
        };
        for (const auto &[name, value] : params)
            project.setParam(QLatin1String(name), QString::fromUtf8(value));
        if (Rpt::Component *b = project.findComponent(QStringLiteral("rptTeilnehmer.Page1.Bitmap1")))
            b->image = logo;
        Rpt::PageStream s = project.execute(QStringLiteral("rptTeilnehmer"));
        project.close();
        return s;
    }
    std::vector<Zeile> Zeilen() const
    {
        std::vector<Zeile> out;
        out.reserve(size_t(teilnehmer));
        for (int r = 0; r < teilnehmer; ++r)
            out.push_back(ZeileNr(r, teilnehmer, vereine));
        return out;
    }
    QString pdf(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

Teilnehmerliste &T(int n)
{
    auto &all = BenchFixtures<Teilnehmerliste>();
    auto &t = all[n];
    if (!t)
        t = std::make_unique<Teilnehmerliste>(n);
    return *t;
}

void BM_Teilnehmerliste(benchmark::State &state)
{
    Teilnehmerliste &t = T(int(state.range(0)));
    int pages = 0;
    for (auto _ : state)
        pages = t.Layout().pageCount();
    state.counters["pages"] = pages;
}

void BM_TeilnehmerlistePdf(benchmark::State &state)
{
    Teilnehmerliste &t = T(int(state.range(0)));
    const QString pdf = t.pdf("teilnehmer.pdf");
    for (auto _ : state)
        Rpt::WritePdf(t.Layout(), pdf);
    state.counters["bytes"] = double(QFile(pdf).size());
}

void BM_TeilnehmerlisteBoden(benchmark::State &state)
{
    Teilnehmerliste &t = T(int(state.range(0)));
    if (!t.boden) {
        const Rpt::PageStream liste = t.Layout();
        std::vector<QString> codes;
        for (const Zeile &z : t.Zeilen())
            codes.push_back(z.code);
        std::string d = PdfBoden::ZeilenAbweichung(codes, liste);
        PdfBoden::Seiten s = PdfBoden::AusLayout(liste);
        if (d.empty())
            d = PdfBoden::Abweichung(s, liste);
        if (!d.empty()) {
            state.SkipWithError(("the floor is not the list: " + d).c_str());
            return;
        }
        t.boden = std::move(s);
    }
    const QString file = t.pdf("boden.pdf");
    for (auto _ : state) {
        const std::vector<Zeile> zeilen = t.Zeilen();
        benchmark::DoNotOptimize(zeilen.data());
        PdfBoden::Pdf pdf(file, t.boden->titel);
        PdfBoden::Zeichnen(*t.boden, pdf);
        if (!pdf.Ende())
            state.SkipWithError("the floor's PDF was not written");
    }
    state.counters["bytes"] = double(QFile(file).size());
}

void Groessen(benchmark::internal::Benchmark *b)
{
    BenchZweiGroessen(b);
    b->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
}

BENCHMARK(BM_Teilnehmerliste)->Apply(Groessen);
BENCHMARK(BM_TeilnehmerlisteBoden)->Apply(Groessen);
BENCHMARK(BM_TeilnehmerlistePdf)->Apply(Groessen);

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtArgs qt(argc, argv);
    QGuiApplication app(qt.argc, qt.argv.data());
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        BenchFixtures<Teilnehmerliste>().clear();
        return 0;
    }
    std::printf("\nThe participant list from memory, median of 3, against its floor of the same run:\n");
    const std::vector<int> sizes = BenchSmoke() ? std::vector<int>{40} : std::vector<int>{kBenchKlein, kBenchGross};
    for (const TimeReporter *r : {&before, &after}) {
        if (r->ms.empty())
            continue;
        std::printf("%s\n", r == &before ? "untuned heap" : "tuned heap");
        for (const int n : sizes) {
            char layout[64], list[64], floor[64], what[64];
            std::snprintf(layout, sizeof layout, "BM_Teilnehmerliste/%d", n);
            std::snprintf(list, sizeof list, "BM_TeilnehmerlistePdf/%d", n);
            std::snprintf(floor, sizeof floor, "BM_TeilnehmerlisteBoden/%d", n);
            std::snprintf(what, sizeof what, "participant list, %d participants", n);
            if (MsOf(*r, layout) >= 0)
                std::printf("%d participants: layout alone %.1f ms\n", n, MsOf(*r, layout));
            PrintAgainstFloor(what, MsOf(*r, list), MsOf(*r, floor), 1.2);
        }
    }
    benchmark::Shutdown();
    BenchFixtures<Teilnehmerliste>().clear();
    return 0;
}
