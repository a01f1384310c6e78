// The print preview on a list of 100 pages and on one of 712 (32,000 participants): the first page
// shown (the window made, shown and its first page drawn) and one page turn. Targets: under 300 ms
// and under 50 ms. Each against a floor of the same run that draws the same page the plain way: a
// QImage of the preview's page size, one QPainter drawing the page's texts, lines and logo in the
// same fonts at the preview's scale, shown in a bare window (made and shown for the first page,
// updated for a turn). The floor's page is checked to be the preview's, pixel for pixel, before it
// is measured.
#include "results/output/PrintPreview.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

// Shared by the layout in ListStream and by the page counts, which divide the participants by it
// and round up: (32,000 + 44) / 45 gives 712.
constexpr int kRows = 45;

// Main builds the benchmark names it looks up from these same page counts, so a size changed here
// must change there too.
inline void ListenGroessen(benchmark::internal::Benchmark *b)
{
    if (BenchSmoke())
        b->Arg(3);
    else
        b->Arg(100)->Arg((kBenchGross + kRows - 1) / kRows);
}

// A page as the participant list prints it: logo, title block, column heads, 45 rows of eight
// columns with a rule under each, page footer.
Rpt::PageStream ListStream(int pages)
{
    Rpt::PageStream s;
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    // The picture is stored once in the stream; each page's image item carries only this index.
    const int logoIndex = s.addImage(logo);
    // Positions and widths are in inches, since the floor multiplies them by the dpi; the font
    // size is in points. The box height is 0.18 whatever the size.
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
    for (int p = 0; p < pages; ++p) {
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
            // Row 44, the last, starts at 1.6 + 44 * 0.21 = 10.84 and its rule lies at 11.03, just
            // above the footer at 11.1. More rows or a larger step would run into the footer.
            const double y = 1.6 + r * 0.21;
            // Numbers run on across pages: the first row of the second page (p = 1, r = 0) is 46.
            const int n = p * kRows + r + 1;
            // The order must follow heads and xs, which are read with the same index. The fourth
            // cell is padded to two digits, so n = 105 gives "05".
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
            // With a height of 0 the rectangle's top left and bottom right corners share one y, so
            // drawing from one to the other gives a horizontal rule.
            line.rect = QRectF(0.5, y + 0.19, 7.3, 0);
            line.penWidth = 0.5;
            page.items.append(line);
        }
        page.items.append(text(QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages), 6.5, 11.1, 1.3));
        s.pages.append(page);
    }
    return s;
}

const Rpt::PageStream &Stream(int pages)
{
    // Each list is built on its first request and kept until the program ends. A std::map does not
    // move its entries, so references handed out earlier stay valid when another size is added.
    static std::map<int, Rpt::PageStream> streams;
    auto it = streams.find(pages);
    if (it == streams.end())
        it = streams.emplace(pages, ListStream(pages)).first;
    return it->second;
}

// The form is made inside the loop, so each iteration also pays for its destruction. The events
// are processed within the iteration because show() leaves painting to the event loop.
void BM_FirstPage(benchmark::State &state)
{
    const Rpt::PageStream &s = Stream(int(state.range(0)));
    for (auto _ : state) {
        TPreviewForm form(s);
        form.resize(1200, 900);
        form.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.PageView->Image().width());
    }
}

void BM_PageTurn(benchmark::State &state)
{
    const int pages = int(state.range(0));
    TPreviewForm form(Stream(pages));
    form.resize(1200, 900);
    form.show();
    QCoreApplication::processEvents();
    int page = 1;
    for (auto _ : state) {
        // Pages count from 1 and wrap round: with 3 pages the turns go to 2, 3, 1, 2.
        page = page % pages + 1;
        form.ShowPage(page);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.PageView->Image().width());
    }
}

// --- the floor --------------------------------------------------------------------------------

// A bare window that shows one picture.
class TBodenFenster : public QWidget {
public:
    QImage bild;

    // Qt then does not fill the background before paintEvent, so that fill is not part of the
    // floor's time.
    TBodenFenster() { setAttribute(Qt::WA_OpaquePaintEvent); }

    // The list's few fonts, each made once.
    static const QFont &Schrift(const Rpt::PageItem &it)
    {
        // The key is size and style without the family, which holds as long as all text items
        // share one family, as those of ListStream do.
        static std::map<std::pair<double, int>, QFont> schriften;
        auto f = schriften.find({it.fontSize, it.fontStyle});
        if (f == schriften.end()) {
            QFont font(it.fontFamily);
            font.setPointSizeF(it.fontSize);
            font.setBold(it.fontStyle & Rpt::PageItem::Bold);
            // Hinting and style strategy affect the glyphs' pixels, and GleicheSeite compares
            // pixels, so a change here can make both floor benchmarks skip.
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setStyleStrategy(QFont::PreferOutline);
            f = schriften.emplace(std::pair<double, int>(it.fontSize, it.fontStyle), font).first;
        }
        return f->second;
    }

    // The page drawn at the preview's 100 %: the window's own resolution.
    void Zeichne(const Rpt::PageStream &s, int index)
    {
        const Rpt::Page &page = s.pages[index];
        const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
        bild = QImage(int(std::lround(page.width * dpi)), int(std::lround(page.height * dpi)), QImage::Format_RGB32);
        // Point sizes are resolved through the image's own resolution, so it is set before the
        // painter opens. At 96 dpi this is 96 / 0.0254, rounded to 3780, and 9 pt text becomes 12
        // pixels high.
        bild.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        bild.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        // A new QImage holds uninitialised pixels; without the fill the comparison with the
        // preview would be meaningless.
        bild.fill(Qt::white);
        QPainter p(&bild);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto px = [dpi](const QRectF &r) {
            return QRectF(r.x() * dpi, r.y() * dpi, r.width() * dpi, r.height() * dpi);
        };
        // Font and pen change only where an item differs from the one before.
        double size = 0;
        // No text has size 0, so the first text item always sets the font.
        quint8 style = 0;
        // True while the painter still holds the text pen. A line installs its own pen and clears
        // this, so the next text sets black again; images leave it alone.
        bool textPen = false;
        for (const Rpt::PageItem &it : page.items) {
            if (it.type == Rpt::PageItem::Text) {
                if (it.fontSize != size || it.fontStyle != style) {
                    p.setFont(Schrift(it));
                    size = it.fontSize;
                    style = it.fontStyle;
                }
                if (!textPen)
                    p.setPen(Qt::black);
                textPen = true;
                // Without Qt::TextDontClip the text is cut at its rectangle, in keeping with the
                // Clip flag of the items.
                p.drawText(px(it.rect), Qt::AlignTop | Qt::AlignLeft, it.text);
            } else if (it.type == Rpt::PageItem::Line) {
                QPen pen(Qt::black);
                // The width is in points: 0.5 / 72 * 96 is about 0.67 pixels at 96 dpi.
                pen.setWidthF(it.penWidth / 72.0 * dpi);
                p.setPen(pen);
                textPen = false;
                const QRectF r = px(it.rect);
                p.drawLine(r.topLeft(), r.bottomRight());
            } else if (it.type == Rpt::PageItem::Image) {
                p.drawImage(px(it.rect), s.images[it.image]);
            }
        }
        // This only schedules the repaint, so the caller has to process events for the page to
        // reach the window. By then the painter on the image is closed, as it ends with this
        // method.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, bild);
    }
};

// The floor draws the preview's page.
bool GleicheSeite(const Rpt::PageStream &s, int index)
{
    // ShowPage counts from 1 and Zeichne from 0, hence the index + 1 below. The floor's window is
    // never shown here, as drawing into its image does not need it.
    TPreviewForm form(s);
    form.resize(1200, 900);
    form.show();
    QCoreApplication::processEvents();
    form.ShowPage(index + 1);
    TBodenFenster boden;
    boden.Zeichne(s, index);
    // The null check keeps two empty images from passing as equal.
    return !boden.bild.isNull() && boden.bild == form.PageView->Image();
}

void BM_FirstPageBoden(benchmark::State &state)
{
    const Rpt::PageStream &s = Stream(int(state.range(0)));
    // Checked before the loop, so its cost is not timed, and a mismatch gives an error instead of
    // a figure.
    if (!GleicheSeite(s, 0)) {
        state.SkipWithError("the floor draws another page than the preview");
        return;
    }
    for (auto _ : state) {
        TBodenFenster w;
        w.resize(1200, 900);
        w.Zeichne(s, 0);
        w.showMaximized();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.bild.width());
    }
}

void BM_PageTurnBoden(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const Rpt::PageStream &s = Stream(pages);
    // The last page is compared here, while the first-page floor compares page 0, so both ends of
    // the list are covered.
    if (!GleicheSeite(s, pages - 1)) {
        state.SkipWithError("the floor draws another page than the preview");
        return;
    }
    TBodenFenster w;
    w.resize(1200, 900);
    // Page 1 is shown before timing starts, so the first measured turn goes to page 2, as in
    // BM_PageTurn.
    w.Zeichne(s, 0);
    w.showMaximized();
    QCoreApplication::processEvents();
    int page = 1;
    for (auto _ : state) {
        page = page % pages + 1;
        w.Zeichne(s, page - 1);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.bild.width());
    }
}

// Main finds a floor by adding "Boden" to the name of the benchmark it belongs to, so the function
// names must keep this pairing.
BENCHMARK(BM_FirstPageBoden)->Apply(ListenGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_FirstPage)->Apply(ListenGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_PageTurnBoden)->Apply(ListenGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_PageTurn)->Apply(ListenGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    // A platform already set in the environment wins. This has to come before QApplication, which
    // loads its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, against the floor of the same run:\n");
    for (const int pages : {BenchSize(100, 3), BenchSize((kBenchGross + kRows - 1) / kRows, 3)}) {
        // The page count completes the name: 100 pages looks up BM_FirstPage/100 and
        // BM_FirstPageBoden/100.
        const std::string arg = std::string("/").append(std::to_string(pages));
        const struct {
            const char *name;
            const char *what;
            int target;
        } figures[] = {{"BM_FirstPage", "first page shown", 300}, {"BM_PageTurn", "page turned", 50}};
        for (const auto &f : figures) {
            const double ms = MsOf(reporter, std::string(f.name).append(arg)),
                         floorMs = MsOf(reporter, std::string(f.name).append("Boden").append(arg));
            // A pair is printed only with a usable time on both sides; the strict test on the
            // floor also keeps the ratio from dividing by zero.
            if (ms >= 0 && floorMs > 0)
                std::printf("%-18s %4d pages %9.2f ms  floor %7.2f ms  ratio %5.2f  (target: under %d ms)\n", f.what,
                            pages, ms, floorMs, ms / floorMs, f.target);
        }
        // A smoke run registers a single page count, so a second pass would have nothing new to
        // print.
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    return 0;
}
