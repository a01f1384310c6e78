// The print preview on a list of 100 pages: the first page shown (the window made and its first
// page drawn) and one page turn. Targets: under 300 ms and under 50 ms.
#include "results/output/PrintPreview.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const int kPages = BenchSize(100, 3);
constexpr int kRows = 45;

// A page as the participant list prints it: logo, title block, column heads, 45 rows of eight
// columns with a rule under each, page footer.
Rpt::PageStream ListStream()
{
    Rpt::PageStream s;
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const int logoIndex = s.addImage(logo);
    auto text = [](const QString &t, double x, double y, double w, double size = 9, quint8 style = 0) {
        Rpt::PageItem it;
        it.text = t;
        it.rect = QRectF(x, y, w, 0.18);
        it.fontFamily = QStringLiteral("Arial");
        it.fontSize = size;
        it.fontStyle = style;
        it.flags = Rpt::PageItem::Clip;
        return it;
    };
    for (int p = 0; p < kPages; ++p) {
        Rpt::Page page;
        Rpt::PageItem img;
        img.type = Rpt::PageItem::Image;
        img.rect = QRectF(0.5, 0.4, 1.2, 0.6);
        img.image = logoIndex;
        page.items.append(img);
        page.items.append(text(QStringLiteral("Bezirkscup Riesentorlauf"), 2, 0.4, 4.5, 14, Rpt::PageItem::Bold));
        page.items.append(text(QStringLiteral("Teilnehmerliste nach Vereinen"), 2, 0.7, 4.5, 11));
        const char *heads[] = {"StNr", "Code", "Name", "JG", "VB", "Verein", "Klasse", "RSL-Pkt"};
        const double xs[] = {0.5, 0.9, 1.5, 3.5, 3.8, 4.3, 6.0, 7.2};
        for (int c = 0; c < 8; ++c)
            page.items.append(text(QString::fromLatin1(heads[c]), xs[c], 1.3, 1.2, 9, Rpt::PageItem::Bold));
        for (int r = 0; r < kRows; ++r) {
            const double y = 1.6 + r * 0.21;
            const int n = p * kRows + r + 1;
            const QString cells[] = {QString::number(n),
                                     QString::number(10000 + n),
                                     QStringLiteral("LÄUFER%1 Anna").arg(n),
                                     QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("BY"),
                                     QStringLiteral("SC Musterdorf %1").arg(n % 40),
                                     QStringLiteral("Schüler U14"),
                                     QStringLiteral("%1,25").arg(n % 300)};
            for (int c = 0; c < 8; ++c)
                page.items.append(text(cells[c], xs[c], y, c == 2 || c == 5 ? 1.9 : 0.6));
            Rpt::PageItem line;
            line.type = Rpt::PageItem::Line;
            line.rect = QRectF(0.5, y + 0.19, 7.3, 0);
            line.penWidth = 0.5;
            page.items.append(line);
        }
        page.items.append(text(QStringLiteral("Seite %1 von %2").arg(p + 1).arg(kPages), 6.5, 11.1, 1.3));
        s.pages.append(page);
    }
    return s;
}

const Rpt::PageStream &Stream()
{
    static const Rpt::PageStream s = ListStream();
    return s;
}

void BM_FirstPage(benchmark::State &state)
{
    for (auto _ : state) {
        TPreviewForm form(Stream());
        form.resize(1200, 900);
        form.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.PageView->Image().width());
    }
}

void BM_PageTurn(benchmark::State &state)
{
    TPreviewForm form(Stream());
    form.resize(1200, 900);
    form.show();
    QCoreApplication::processEvents();
    int page = 1;
    for (auto _ : state) {
        page = page % kPages + 1;
        form.ShowPage(page);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.PageView->Image().width());
    }
}

BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Stream();
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char *name;
        const char *what;
        int target;
    } figures[] = {{"BM_FirstPage", "first page of a 100-page list shown", 300}, {"BM_PageTurn", "page turned", 50}};
    for (const auto &f : figures) {
        const auto it = reporter.ms.find(f.name);
        if (it != reporter.ms.end())
            std::printf("%s: %.1f ms (target: under %d ms)\n", f.what, it->second, f.target);
    }
    benchmark::Shutdown();
    return 0;
}
