// One shaping for fitting and drawing: a text fitted by the line it is drawn from fits as the font
// metrics fit it, that line draws on the PDF's resolution as one shaped there, a text told to fit
// without shaping does, and the cache of lines stays bounded without forgetting the texts in use;
// its tables tell texts of one hash apart.
#include "platform/report/FlatHashTable.h"
#include "platform/report/ReportRender.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>

using namespace Rpt;

namespace {

const QString kArial = QStringLiteral("Arial");

double MetricsInches(const QString &text, double size, quint8 style)
{
    return QFontMetricsF(MakeFont(kArial, size, style), MeasureDevice()).horizontalAdvance(text) / kMeasureDpi;
}

} // namespace

class TestShapedText : public QObject {
    Q_OBJECT

private slots:
    void fittingByTheShapedLineDecidesAsTheMetrics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint8>("style");
        QTest::addColumn<double>("share"); // of the text's own width at its size
        QTest::addColumn<double>("height");
        const QStringList texts{QStringLiteral("MUSTERMANN Jörg"), QStringLiteral("SC Musterdorf 17"),
                                QStringLiteral("1:02.37"), QStringLiteral("---   "), QStringLiteral("Größenslalom")};
        for (const QString &t : texts)
            for (double share : {1.0, 0.999, 0.93, 0.75, 0.4})
                QTest::addRow("%s, %.3f of its width", qPrintable(t), share) << t << quint8(0) << share << 0.2;
        QTest::newRow("bold, just fitting")
            << QStringLiteral("Startnummer 117") << quint8(PageItem::Bold) << 1.0 << 0.2;
        QTest::newRow("wrapped in a tall field")
            << QStringLiteral("Bezirkscup Riesentorlauf Musterdorf") << quint8(0) << 0.5 << 0.6;
        QTest::newRow("fill dots") << QStringLiteral("Name..............") << quint8(0) << 0.8 << 0.2;
    }
    void fittingByTheShapedLineDecidesAsTheMetrics()
    {
        QFETCH(QString, text);
        QFETCH(quint8, style);
        QFETCH(double, share);
        QFETCH(double, height);
        const double width = MetricsInches(text, 9, style) * share;
        const FittedText alone = FitText(text, kArial, 9, style, width, height);
        ShapedTextCache shaped;
        const FittedText once = FitText(text, kArial, 9, style, width, height, &shaped);
        QCOMPARE(once.text, alone.text);
        QCOMPARE(once.fontSize, alone.fontSize);
        QCOMPARE(once.wrap, alone.wrap);
        QCOMPARE(once.cut, alone.cut);
    }

    // The PDF draws at the measuring resolution from the lines the fitting shaped on the
    // measuring device: the pixels are those of lines shaped on the page's own device.
    void linesShapedForFittingDrawAsLinesShapedForThePage()
    {
        const double dpi = kMeasureDpi;
        PageStream s;
        Page page;
        page.width = 2.5;
        page.height = 0.6;
        const QStringList texts{QStringLiteral("MUSTERMANN Jörg"), QStringLiteral("1:02.37"),
                                QStringLiteral("SC Musterdorf")};
        ShapedTextCache fitting;
        double y = 0.05;
        for (const QString &t : texts) {
            // Fields just wide enough: a text with room to spare is not shaped for fitting.
            const double width = MetricsInches(t, 9, 0) + 0.001;
            PageItem it;
            it.rect = QRectF(0.1, y, width, 0.15);
            it.text = t;
            it.fontFamily = kArial;
            it.fontSize = 9;
            it.flags = t.startsWith(u'1') ? PageItem::AlignRight : PageItem::AlignLeft;
            page.items.append(it);
            y += 0.18;
            QCOMPARE(FitText(t, kArial, 9, 0, width, 0.15, &fitting).text, t);
        }
        s.pages.append(page);
        auto draw = [&](ShapedTextCache &cache) {
            QImage img(int(page.width * dpi), int(page.height * dpi), QImage::Format_RGB32);
            img.setDotsPerMeterX(qRound(dpi / 0.0254));
            img.setDotsPerMeterY(qRound(dpi / 0.0254));
            img.fill(Qt::white);
            QPainter p(&img);
            PaintPage(p, s, 0, dpi, &cache);
            return img;
        };
        ShapedTextCache own;
        const QImage expected = draw(own);
        QCOMPARE(fitting.Size(), size_t(texts.size()));
        QVERIFY(draw(fitting) == expected);
        QCOMPARE(fitting.Size(), size_t(texts.size())); // drawn from the fitting's lines, none shaped anew
    }

    // A long list of unique texts: measuring fills the cache up to its room and then measures
    // without keeping; a text drawn once is not kept, one drawn again is; keeping past the room
    // moves the held texts aside instead of dropping them, so the texts every page repeats keep
    // their shaping.
    void theCacheStaysBoundedAndKeepsItsTexts()
    {
        ShapedTextCache cache;
        const auto advance = [&](const QString &t) { return cache.Advance(t, kArial, 9, 0, MeasureDevice()); };
        const std::optional<double> heading = advance(QStringLiteral("Rang"));
        QVERIFY(heading);
        int kept = 1;
        for (int i = 0; i < 14000; ++i)
            kept += advance(QStringLiteral("MUSTERMANN%1").arg(i)) ? 1 : 0;
        QCOMPARE(cache.Size(), size_t(kept));
        QVERIFY2(kept >= 10000 && kept < 14000, qPrintable(QString::number(kept)));
        QVERIFY(advance(QStringLiteral("Rang")) == heading);
        QVERIFY(!advance(QStringLiteral("MUSTERMANN13999")));

        PageStream s;
        Page page;
        page.width = page.height = 1;
        for (int i = 0; i < 500; ++i) {
            PageItem it;
            it.rect = QRectF(0, 0, 1, 0.1);
            it.text = QStringLiteral("Verein %1").arg(i);
            it.fontFamily = kArial;
            it.fontSize = 9;
            page.items.append(it);
        }
        s.pages.append(page);
        QImage img(20, 20, QImage::Format_RGB32);
        QPainter p(&img);
        PaintPage(p, s, 0, 20, &cache);
        QCOMPARE(cache.Size(), size_t(kept));
        PaintPage(p, s, 0, 20, &cache);
        QCOMPARE(cache.Size(), size_t(kept + 500));
        QVERIFY(advance(QStringLiteral("Rang")) == heading);
    }

    // A text said to surely fit is never wider than the shaped line: kerned pairs, ligatures,
    // umlauts, bold and italic, at a width just below the shaped one. With room to spare a
    // plain text is told to fit; letters beyond Latin-1 and controls are always measured.
    void aTextThatSurelyFitsFitsAsShaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint8>("style");
        QTest::addColumn<bool>("told"); // told to fit with a third to spare
        const quint8 bold = PageItem::Bold, italic = PageItem::Italic;
        QTest::newRow("kerned capitals") << QStringLiteral("AVAWATAYLTLVTOTAVAY") << quint8(0) << true;
        QTest::newRow("kerned, bold") << QStringLiteral("WAVE TOYOTA LYVA") << bold << true;
        QTest::newRow("kerned, italic") << QStringLiteral("Tö Te Ty Yo Vo P. F,") << italic << true;
        QTest::newRow("ligatures") << QStringLiteral("Schifflände offiziell") << quint8(0) << true;
        QTest::newRow("name") << QStringLiteral("MUSTERMANN17 Jörg") << quint8(0) << true;
        QTest::newRow("time") << QStringLiteral("1:01,17") << bold << true;
        QTest::newRow("rank") << QStringLiteral("1000.") << quint8(0) << true;
        QTest::newRow("blanks at the end") << QStringLiteral("Rang   ") << quint8(0) << true;
        QTest::newRow("Latin-1 signs") << QStringLiteral("«±µ¶·»¿×÷ßÆØÞæøþ") << quint8(0) << true;
        QTest::newRow("beyond Latin-1") << QStringLiteral("Łódź – Šťastný") << quint8(0) << false;
        QTest::newRow("tab") << QStringLiteral("Rang\tName") << quint8(0) << false;
    }
    void aTextThatSurelyFitsFitsAsShaped()
    {
        QFETCH(QString, text);
        QFETCH(quint8, style);
        QFETCH(bool, told);
        ShapedTextCache cache;
        const double shaped = QFontMetricsF(MakeFont(kArial, 9, style), MeasureDevice()).horizontalAdvance(text);
        QVERIFY(!cache.SurelyFits(text, kArial, 9, style, shaped - 0.5));
        QCOMPARE(cache.SurelyFits(text, kArial, 9, style, shaped * 4 / 3), told);
        QCOMPARE(cache.Size(), size_t(0)); // nothing shaped
    }

    // The caches' tables tell texts of one hash apart by their texts, find every text still held
    // after some were taken out and the table grew past its room, and none after it was emptied.
    void theTablesTellTextsOfOneHashApart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("one hash for all") << 0 << 300;
        QTest::newRow("the same lower half") << 1 << 3000; // one run of slots, told apart by the tag
        QTest::newRow("the same upper half") << 2 << 3000; // the same tag in every slot
        QTest::newRow("hashes of their own") << 3 << 3000;
    }
    void theTablesTellTextsOfOneHashApart()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        const auto hashOf = [kind](int i) {
            const quint64 n = quint64(i);
            return size_t(kind == 0 ? 42 : kind == 1 ? n << 32 | 7 : kind == 2 ? quint64(5) << 32 | n : qHash(i));
        };
        struct Entry {
            QString text;
            int n = -1;
        };
        const auto same = [](int i) { return [t = QString::number(i)](const Entry &e) { return e.text == t; }; };
        const auto held = [](FlatHashMap<Entry> &map, size_t hash, auto &&same, int n) {
            const Entry *e = map.Find(hash, same);
            return e && e->n == n;
        };
        FlatHashMap<Entry> map;
        FlatHashSet seen;
        for (int i = 0; i < count; ++i) {
            map.Add(hashOf(i), Entry{QString::number(i), i});
            QCOMPARE(seen.Insert(hashOf(i)), kind != 0 || i == 0);
        }
        QVERIFY(!map.Find(hashOf(count), same(count)));
        for (int i = 0; i < count; i += 3) {
            Entry out;
            QVERIFY(map.Take(hashOf(i), same(i), out));
            QCOMPARE(out.n, i);
            QVERIFY(!map.Take(hashOf(i), same(i), out));
        }
        for (int i = count; i < 2 * count; ++i)
            map.Add(hashOf(i), Entry{QString::number(i), i});
        int left = 0;
        for (int i = 0; i < 2 * count; ++i) {
            const bool kept = i >= count || i % 3 != 0;
            QVERIFY2(held(map, hashOf(i), same(i), i) == kept, qPrintable(QString::number(i)));
            left += kept ? 1 : 0;
            QVERIFY(seen.Contains(hashOf(i)) == (i < count || kind == 0));
        }
        QCOMPARE(map.Size(), size_t(left));
        map.Clear();
        seen.Clear();
        QCOMPARE(map.Size(), size_t(0));
        QVERIFY(!map.Find(hashOf(1), same(1)));
        QVERIFY(!seen.Contains(hashOf(1)));
        map.Add(hashOf(1), Entry{QStringLiteral("1"), 1});
        QVERIFY(held(map, hashOf(1), same(1), 1));
    }
};

QTEST_MAIN(TestShapedText)
#include "tst_shapedtext.moc"
