// The program's participant list ("rptTeilnehmer" of the shipped Torvana.rav: logo, header
// block, column heads, club headings repeated on continued pages, page footer) with 500
// participants in 25 clubs, laid out and written to PDF. The baseline is a plain 500-row result
// list of twelve columns in eight groups with its own layout, measured in the same run.
#include "platform/report/ReportEngine.h"

#include "BenchSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const int kRows = BenchSize(500, 30);

QByteArray ResultListProject()
{
    QString cols;
    const char *const names[] = {"rng",    "stn",    "code", "nachname", "vorname", "jg",
                                 "verein", "nation", "z1",   "z2",       "total",   "erg"};
    const double widths[] = {0.35, 0.35, 0.6, 1.1, 0.9, 0.3, 1.3, 0.4, 0.55, 0.55, 0.6, 0.5};
    double left = 0;
    QString heads;
    for (int i = 0; i < 12; ++i) {
        cols += QStringLiteral("<datatext name=\"dt%1\" field=\"%1\" left=\"%2\" top=\"0.02\" width=\"%3\" "
                               "height=\"0.16\" truncate=\"true\"/>")
                    .arg(QLatin1String(names[i]))
                    .arg(left)
                    .arg(widths[i]);
        heads += QStringLiteral(
                     "<text name=\"h%1\" left=\"%2\" top=\"0.02\" width=\"%3\" height=\"0.16\" bold=\"true\">%1</text>")
                     .arg(QLatin1String(names[i]))
                     .arg(left)
                     .arg(widths[i]);
        left += widths[i];
    }
    return QStringLiteral(R"(<reportproject version="1"><dataview name="dvRangliste" connection="rvcxnRangliste"/>
<report name="rptRangliste1"><page name="Page1" font="Arial" size="8">
  <text name="txtTitel" left="0.5" top="0.4" width="7.2" height="0.3" size="14" bold="true" align="center">Ergebnisliste</text>
  <region name="Region1" left="0.45" top="0.9" width="7.4" height="10.2" tag="2">
    <band name="Band3" kind="title" height="0.9">
      <datatext name="dtBez" field="Param.BEWERBSBEZEICHNUNG" width="7.4" height="0.25" size="12" bold="true" align="center"/>
      <datatext name="dtOrt" field="Param.DATUMORT" top="0.3" width="7.4" height="0.2" align="center"/>
      <memo name="Memo1" top="0.5" width="7.4" height="0.35" cangrow="true">Technischer Delegierter: M. Muster&#13;&#10;Schiedsrichter: A. Beispiel</memo>
    </band>
    <band name="Spalten" kind="pageheader" height="0.22">%2<line name="lnKopf" top="0.21" width="7.4"/></band>
    <band name="Band1" kind="groupheader" controller="Teilnehmer" groupkey="grpkrit" height="0.25">
      <datatext name="dtGrp" field="grpkrit" top="0.04" width="4" height="0.18" bold="true"/></band>
    <band name="Teilnehmer" kind="detail" dataview="dvRangliste" height="0.19">%1</band>
    <band name="Fuss" kind="pagefooter" height="0.25">
      <datatext name="dtSeite" field="&quot;Seite &quot; &amp; Report.PageNum &amp; &quot; von &quot; &amp; Report.TotalPages" left="5.4" top="0.05" width="2" height="0.18" align="right"/>
      <datatext name="dtCopy" field="Param.COPYRIGHT" top="0.05" width="4" height="0.18"/></band>
  </region>
</page></report></reportproject>)")
        .arg(cols, heads)
        .toUtf8();
}

struct Fixture {
    QTemporaryDir dir;
    Rpt::ReportProject project;
    Rpt::ReportConnection cxn{QStringLiteral("rvcxnRangliste")};
    int row = 0;
    Fixture()
    {
        const QString file = dir.filePath(QStringLiteral("Torvana.rav"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(ResultListProject());
        f.close();
        project.setProjectFile(file);
        cxn.OnGetCols = [](Rpt::ColumnWriter &w) {
            for (const char *c : {"grpkrit", "rng", "stn", "code", "nachname", "vorname", "jg", "verein", "nation",
                                  "z1", "z2", "total", "erg"})
                w.writeField(QLatin1String(c), Rpt::ColumnType::Text);
        };
        cxn.OnFirst = [this] { row = 0; };
        cxn.OnEOF = [this] { return row >= kRows; };
        cxn.OnNext = [this] { ++row; };
        cxn.OnGetRow = [this](Rpt::RowWriter &w) {
            const int r = row;
            w.writeText(QStringLiteral("Klasse %1").arg(r / (kRows / 8) + 1));
            w.writeText(QStringLiteral("%1.").arg(r % (kRows / 8) + 1));
            w.writeText(QString::number(r + 1));
            w.writeText(QString::number(500000 + r));
            w.writeText(QStringLiteral("MUSTERMANN%1").arg(r));
            w.writeText(QStringLiteral("Maximilian"));
            w.writeText(QStringLiteral("%1").arg(r % 100, 2, 10, QLatin1Char('0')));
            w.writeText(QStringLiteral("SC Musterdorf-Beispielstadt %1").arg(r % 40));
            w.writeText(QStringLiteral("GER"));
            w.writeText(QStringLiteral("51,23"));
            w.writeText(QStringLiteral("52,07"));
            w.writeText(QStringLiteral("1:43,30"));
            w.writeText(QStringLiteral("12,45"));
        };
        project.addConnection(&cxn);
    }
    Rpt::PageStream Layout()
    {
        project.open();
        project.setParam(QStringLiteral("BEWERBSBEZEICHNUNG"), QStringLiteral("Bezirksmeisterschaft Riesentorlauf"));
        project.setParam(QStringLiteral("DATUMORT"), QStringLiteral("14-12-2026 / Musterdorf (GER)"));
        project.setParam(QStringLiteral("COPYRIGHT"), QStringLiteral("Torvana 1.0.0"));
        Rpt::PageStream s = project.execute(QStringLiteral("rptRangliste1"));
        project.close();
        return s;
    }
};

Fixture &F()
{
    static Fixture f;
    return f;
}

const int kTeilnehmer = BenchSize(500, 30);
const int kVereine = BenchSize(25, 3);

// The shipped project with the participants' connection as the list feeds it.
struct Teilnehmerliste {
    Rpt::ReportProject project;
    Rpt::ReportConnection cxn{QStringLiteral("rvcxnTeilnehmer")};
    QImage logo{QStringLiteral(TORVANA_RESOURCES "/RKB_JPG.jpg")};
    int row = 0;
    Teilnehmerliste()
    {
        project.setProjectFile(QStringLiteral(TORVANA_RESOURCES "/Torvana.rav"));
        cxn.OnGetCols = [](Rpt::ColumnWriter &w) {
            for (const char *c :
                 {"grpkrit", "startnr", "code", "nachname", "vorname", "jg", "verein", "nation", "klname", "pkte"})
                w.writeField(QLatin1String(c), Rpt::ColumnType::Text);
        };
        cxn.OnFirst = [this] { row = 0; };
        cxn.OnEOF = [this] { return row >= kTeilnehmer; };
        cxn.OnNext = [this] { ++row; };
        cxn.OnGetRow = [this](Rpt::RowWriter &w) {
            const int r = row;
            const int verein = r * kVereine / kTeilnehmer; // ordered by club
            w.writeText(QStringLiteral("SC Musterdorf-Beispielstadt %1 ...").arg(verein, 2, 10, QLatin1Char('0')));
            w.writeText(QString::number(r + 1));
            w.writeText(QString::number(50001000 + r));
            w.writeText(QStringLiteral("MUSTERMANN%1").arg(r));
            w.writeText(r % 2 ? QStringLiteral("Anna") : QStringLiteral("Jörg"));
            w.writeText(QStringLiteral("%1").arg(r % 100, 2, 10, QLatin1Char('0')));
            w.writeText(QStringLiteral("SC Musterdorf-Beispielstadt %1").arg(verein, 2, 10, QLatin1Char('0')));
            w.writeText(QStringLiteral("GER"));
            w.writeText(r % 2 ? QStringLiteral("Schüler U14") : QStringLiteral("Jugend"));
            w.writeText(QStringLiteral("%1,%2").arg(10 + r % 90).arg(r % 100, 2, 10, QLatin1Char('0')));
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
};

Teilnehmerliste &T()
{
    static Teilnehmerliste t;
    return t;
}

void BM_Teilnehmerliste(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state)
        pages = T().Layout().pageCount();
    state.counters["pages"] = pages;
}

void BM_TeilnehmerlistePdf(benchmark::State &state)
{
    const QString pdf = F().dir.filePath(QStringLiteral("teilnehmer.pdf"));
    for (auto _ : state)
        Rpt::WritePdf(T().Layout(), pdf);
    state.counters["bytes"] = double(QFile(pdf).size());
}

void BM_BaselinePdf(benchmark::State &state)
{
    const QString pdf = F().dir.filePath(QStringLiteral("rangliste.pdf"));
    for (auto _ : state)
        Rpt::WritePdf(F().Layout(), pdf);
    state.counters["bytes"] = double(QFile(pdf).size());
}

BENCHMARK(BM_Teilnehmerliste)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TeilnehmerlistePdf)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_BaselinePdf)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) {
        const auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? -1.0 : it->second;
    };
    std::printf("\nMedian of the repetitions; baseline: %d-row result list of its own layout, laid out and written to "
                "PDF: %.1f ms\n",
                kRows, ms("BM_BaselinePdf"));
    std::printf(
        "participant list, %d participants in %d clubs: layout %.1f ms, layout and PDF %.1f ms (baseline %.1f ms, "
        "target: under 1000 ms)\n",
        kTeilnehmer, kVereine, ms("BM_Teilnehmerliste"), ms("BM_TeilnehmerlistePdf"), ms("BM_BaselinePdf"));
    benchmark::Shutdown();
    return 0;
}
