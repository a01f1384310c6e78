// Output of the report engine: PDF read back with pdftotext, printing through QPrinter, HTML,
// and the page stream that the preview saves and opens again.
#include "platform/report/ReportEngine.h"

#include <QFile>
#include <QPainter>
#include <QUrl>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Rpt;

namespace {

// The sample that most of these tests share, and their checks count on its make-up: three pages, a
// title, one text per page with the page number in it, and a single stored picture. Each page
// carries the same five items, a plain text, a rich text, a line, a box and a picture, so a save
// or a PDF run meets each kind. Changing an item here changes what several tests expect.
PageStream samplePages()
{
    PageStream s;
    s.title = QStringLiteral("Teilnehmerliste");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 80, 160));
    for (int p = 1; p <= 3; ++p) {
        Page page;
        if (p == 3)
            std::swap(page.width, page.height); // a landscape page among upright ones
        PageItem t;
        t.name = QStringLiteral("txtTitel");
        t.rect = QRectF(0.5, 0.5, 5, 0.3);
        // The blank after the number matters: the printer test looks for "Seite 1 " and its like
        // to tell the pages apart.
        t.text = QStringLiteral("Seite %1 Größenslalom Müller").arg(p);
        t.fontFamily = QStringLiteral("Arial");
        t.fontSize = 12;
        t.fontStyle = PageItem::Bold;
        page.items.append(t);
        PageItem rich;
        rich.type = PageItem::RichText;
        rich.name = QStringLiteral("Memo1");
        rich.rect = QRectF(0.5, 1, 5, 1);
        rich.text = QStringLiteral("<p>Jury <b>Schiedsrichter</b></p>");
        rich.fontFamily = QStringLiteral("Arial");
        page.items.append(rich);
        PageItem line;
        line.type = PageItem::Line;
        // A line is given by its rectangle. With height 0 it runs level, from 0.5 to 7.5 at 2.2
        // from the top.
        line.rect = QRectF(0.5, 2.2, 7, 0);
        line.penWidth = 1;
        page.items.append(line);
        PageItem box;
        box.type = PageItem::Rect;
        box.rect = QRectF(0.5, 2.5, 2, 1);
        box.penWidth = 0.5;
        box.fill = QColor(230, 230, 230);
        page.items.append(box);
        PageItem pic;
        pic.type = PageItem::Image;
        pic.rect = QRectF(6, 0.3, 1, 0.5);
        pic.image = s.addImage(logo); // stored once however often it is drawn
        page.items.append(pic);
        s.pages.append(page);
    }
    return s;
}

// Returns the text layer of a PDF as pdftotext sees it; the last argument "-" sends the text to
// standard output. A failure comes back as a bracketed message in place of the text, so the
// caller's search for a page text misses and its failure output can show the reason.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // waitForFinished is false both when the program did not start and when it is still running
    // after 30 seconds. The exit code is only looked at once the process has ended.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The usual CRC-32, worked out bit by bit without a table, starting from all ones and inverted at
// the end. Empty data gives 0, the nine digits "123456789" give 0xCBF43926. It has to agree with
// the checksum the page stream keeps, or resealed data would be turned away before the check a
// test is after.
quint32 crc32(const QByteArray &data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= quint8(ch);
        // One step per bit, lowest first: the value moves right, and the polynomial is mixed in
        // when the bit that drops out was set.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Puts a valid checksum over a changed payload, so that the reader's own checks are reached.
QByteArray resealed(QByteArray data)
{
    // The checksum sits in bytes 12 to 15 and covers what follows from byte 16 on, so the first 16
    // bytes can change without a new one. The data must hold at least those 16 bytes. It was
    // passed by value, so the caller's array stays as it was.
    qToLittleEndian(crc32(data.mid(16)), data.data() + 12);
    return data;
}

} // namespace

// Qt Test runs the private slots as tests, initTestCase before the others, and feeds a slot from
// the one of the same name ending in _data. The tests share only the folder and the pdftotext flag
// and write to different file names in it, so each can also be run alone.
class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfHoldsTheTexts();
    void reportRunsToPdfAndHtml();
    void printerPrintsTheChosenPages();
    void printJobTitle_data();
    void printJobTitle();
    void pageSelection_data();
    void pageSelection();
    void pageStreamRoundTrip();
    void damagedPageStream_data();
    void damagedPageStream();
    void mutatedPageStreamsNeverCrash();
    void storedRichTextLoadsNoFiles();
    void previewImageOfAHugePageIsBounded();
    void shapedTextsDrawAsDrawTextDoes_data();
    void shapedTextsDrawAsDrawTextDoes();

private:
    // Holds all files the tests write and is removed with them when the test object goes.
    QTemporaryDir m_dir;
    // Set once in initTestCase. Without pdftotext two tests are skipped, and the report run leaves
    // out only its look into the PDF.
    bool m_havePdftotext = false;
};

void TestReportOutput::initTestCase()
{
    m_havePdftotext = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

void TestReportOutput::pdfHoldsTheTexts()
{
    if (!m_havePdftotext)
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString file = m_dir.filePath(QStringLiteral("sample.pdf"));
    WritePdf(samplePages(), file);
    const QString text = pdfText(file);
    for (int p = 1; p <= 3; ++p)
        QVERIFY2(text.contains(QStringLiteral("Seite %1 Größenslalom Müller").arg(p)), qPrintable(text));
    // The second word is bold in the markup. It must still come out as text, one blank after the
    // first word and without tags.
    QVERIFY(text.contains(QStringLiteral("Jury Schiedsrichter")));
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    QCOMPARE(text.count(QLatin1Char('\f')), 3);

    // The page sizes are an extra: without pdfinfo the test ends here and passes on the texts
    // alone.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), file});
    QVERIFY(info.waitForFinished(30000));
    const QString sizes = QString::fromUtf8(info.readAllStandardOutput());
    // pdfinfo gives sizes in points, 72 to the inch. A page 8.27 inches wide makes 595.4 points,
    // one 11.7 high makes 842.4; the pattern leaves room for rounding by a point. Page 3 had its
    // sides swapped, so its two numbers must be swapped as well.
    QVERIFY2(sizes.contains(QRegularExpression(QStringLiteral("Page +1 size: +59[56][\\d.]* x 84[12]"))),
             qPrintable(sizes));
    QVERIFY2(sizes.contains(QRegularExpression(QStringLiteral("Page +3 size: +84[12][\\d.]* x 59[56]"))),
             qPrintable(sizes));
}

void TestReportOutput::reportRunsToPdfAndHtml()
{
    // A small project with one page: a header band fed by a parameter and a detail band fed by the
    // connection. The names must match the code below: "cxn" for the connection, "name" for its
    // column, TITEL for the parameter and "rpt" for the report that is run.
    const QString project = m_dir.filePath(QStringLiteral("out.rav"));
    QFile f(project);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<reportproject version="1"><dataview name="dv" connection="cxn"/>
      <report name="rpt"><page name="Page1"><region name="Region1" left="0.5" top="0.5" width="7" height="10">
        <band name="Kopf" kind="pageheader" height="0.3"><datatext name="dtKopf" field="Param.TITEL" width="5" height="0.25" bold="true"/></band>
        <band name="Zeile" kind="detail" dataview="dv" height="0.25"><datatext name="dtName" field="name" width="5" height="0.2"/></band>
      </region></page></report></reportproject>)");
    f.close();

    ReportSystem system;
    ReportProject rp(&system);
    rp.setProjectFile(project);
    ReportConnection cxn(QStringLiteral("cxn"));
    // The data source is just this counter, 0 to 59, shown as Läufer 1 to Läufer 60. OnFirst sets
    // it back, which the later HTML run needs: the PDF run leaves it at the end, and without the
    // reset no rows would follow.
    int row = 0;
    cxn.OnGetCols = [](ColumnWriter &w) { w.writeField(QStringLiteral("name"), ColumnType::Text); };
    cxn.OnFirst = [&] { row = 0; };
    cxn.OnEOF = [&] { return row >= 60; };
    cxn.OnGetRow = [&](RowWriter &w) { w.writeText(QStringLiteral("Läufer %1").arg(row + 1)); };
    cxn.OnNext = [&] { ++row; };
    rp.addConnection(&cxn);

    QStringList status;
    system.OnStatus = [&](const QString &s) { status << s; };
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    system.output.fileName = m_dir.filePath(QStringLiteral("liste.pdf"));
    rp.open();
    rp.setParam(QStringLiteral("TITEL"), QStringLiteral("Teilnehmerliste"));
    QVERIFY(rp.run(QStringLiteral("rpt")));
    // Sixty rows of 0.25 inch need 15 inches, more than the region's 10 but less than two of them,
    // so there are two pages and one status message for each.
    QCOMPARE(status, QStringList({"Erzeuge Seite 1", "Erzeuge Seite 2"}));
    if (m_havePdftotext) {
        const QString text = pdfText(system.output.fileName);
        // The title comes from the page header band and so must appear once on each of the two
        // pages.
        QCOMPARE(text.count(QStringLiteral("Teilnehmerliste")), 2);
        // The line break belongs to the search: without it "Läufer 10" would also satisfy the
        // check for row 1.
        QVERIFY(text.contains(QStringLiteral("Läufer 1\n")));
        QVERIFY(text.contains(QStringLiteral("Läufer 60")));
    }

    system.output.format = FileFormat::Html;
    system.output.fileName = m_dir.filePath(QStringLiteral("liste.html"));
    QVERIFY(rp.run(QStringLiteral("rpt")));
    QFile html(system.output.fileName);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString h = QString::fromUtf8(html.readAll());
    QCOMPARE(h.count(QStringLiteral("class=\"page\"")), 2);
    QVERIFY(h.contains(QStringLiteral(">Läufer 60</div>")));

    // A cancelled set-up produces nothing.
    system.OverrideSetup = [](ReportSystem &) { return false; };
    // A name no earlier run has used, so that a file found under it could only come from the
    // cancelled run.
    system.output.fileName = m_dir.filePath(QStringLiteral("nie.pdf"));
    QVERIFY(!rp.run(QStringLiteral("rpt")));
    QVERIFY(!QFile::exists(system.output.fileName));
    // The hook has to go again, or the runs below would be cancelled by it and return false where
    // an exception is expected.
    system.OverrideSetup = nullptr;

    // Without a preview window the preview destination is refused, not silently dropped.
    system.output.destination = Destination::Preview;
    QVERIFY_THROWS_EXCEPTION(EReportError, rp.run(QStringLiteral("rpt")));
    // Back to the file destination, so that the next exception is due to the empty file name and
    // not to the preview.
    system.output.destination = Destination::File;
    system.output.fileName = QString();
    QVERIFY_THROWS_EXCEPTION(EReportError, rp.run(QStringLiteral("rpt")));
}

void TestReportOutput::printerPrintsTheChosenPages()
{
    if (!m_havePdftotext)
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The printer writes to a PDF file, so the printing path runs without a real printer and its
    // result can be read back as text.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(file);
    PrintOptions o;
    // Pages print in the order they are named, not sorted: page 3 comes out before page 2, and
    // page 1 not at all.
    o.selection = QStringLiteral("3,2");
    PrintPages(samplePages(), printer, o);
    const QString text = pdfText(file);
    QVERIFY(!text.contains(QStringLiteral("Seite 1 ")));
    QVERIFY(text.indexOf(QStringLiteral("Seite 3 ")) < text.indexOf(QStringLiteral("Seite 2 ")));
    QCOMPARE(text.count(QLatin1Char('\f')), 2);

    // None of the three pages lies in 7 to 9. An empty selection is an error here and not a print
    // job without pages.
    o.selection = QStringLiteral("7-9");
    QVERIFY_THROWS_EXCEPTION(EReportError, PrintPages(samplePages(), printer, o));
}

void TestReportOutput::printJobTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("job");
    // The long dash becomes a plain hyphen, and an umlaut is written out with an e, so the ü in
    // the place name turns into "ue".
    QTest::newRow("en dash and umlaut") << QStringLiteral("Ergebnisliste \u2013 Vereinsmeisterschaft Br\u00FCckenau")
                                        << "Ergebnisliste - Vereinsmeisterschaft Brueckenau";
    // A capital umlaut keeps only its first letter capital, "Oe" and not "OE", and the sharp s
    // becomes "ss".
    QTest::newRow("capital umlauts and sharp s")
        << QStringLiteral("\u00D6sterreich \u00C4rzte Stra\u00DFe") << "Oesterreich Aerzte Strasse";
    QTest::newRow("accents lose their marks")
        << QStringLiteral("Val d'Is\u00E8re Cr\u00E9t\u00E9") << "Val d'Isere Crete";
    QTest::newRow("other signs go") << QStringLiteral("Liste \u00AB5\u00BB \u20AC") << "Liste 5 ";
    QTest::newRow("plain stays") << "Startliste 1. Durchgang"
                                 << "Startliste 1. Durchgang";
}

// The spooler reads a job's name as 8-bit text: the title it gets has nothing to garble.
void TestReportOutput::printJobTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, job);
    QCOMPARE(PrintJobTitle(title), job);
}

// The expected lists hold for a document of five pages, the count the test passes along. Page
// numbers start at 1.
void TestReportOutput::pageSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QVector<int>>("pages");
    QTest::newRow("range") << "1-3" << QVector<int>{1, 2, 3};
    QTest::newRow("list") << "1-2,5" << QVector<int>{1, 2, 5};
    QTest::newRow("open end") << "4-" << QVector<int>{4, 5};
    QTest::newRow("beyond the end") << "4-99" << QVector<int>{4, 5};
    // A page is taken where it is first named and not again: 2 is kept, the second 2 is dropped,
    // and the range 1-2 adds only 1.
    QTest::newRow("repeat") << "2,2,1-2" << QVector<int>{2, 1};
    // A part that is no number or lies outside 1 to 5 is left out without spoiling the rest, so
    // only the 3 remains.
    QTest::newRow("nonsense") << "x,0,3,9" << QVector<int>{3};
    QTest::newRow("empty") << "" << QVector<int>{};
}

void TestReportOutput::pageSelection()
{
    QFETCH(QString, selection);
    QFETCH(QVector<int>, pages);
    QCOMPARE(ParsePageSelection(selection, 5), pages);
}

void TestReportOutput::pageStreamRoundTrip()
{
    const PageStream s = samplePages();
    const QString file = m_dir.filePath(QStringLiteral("liste.ndr"));
    s.saveToFile(file);
    const PageStream r = PageStream::loadFromFile(file);
    QCOMPARE(r.title, s.title);
    QCOMPARE(r.pageCount(), 3);
    // Three pages draw the logo, but one copy is kept and the items refer to it by index.
    QCOMPARE(r.images.size(), 1);
    // The logo is one flat colour, so any pixel will do. The colour has to come back exactly.
    QCOMPARE(r.images[0].pixelColor(3, 3), QColor(0, 80, 160));
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(r.pages[p].texts(), s.pages[p].texts());
        QCOMPARE(r.pages[p].items.size(), s.pages[p].items.size());
        for (int i = 0; i < s.pages[p].items.size(); ++i) {
            // Here a is the item as built and b the one read back. The fields are compared one by
            // one so that a failure names the field, which the byte comparison at the end cannot
            // do.
            const PageItem &a = s.pages[p].items[i], &b = r.pages[p].items[i];
            QCOMPARE(b.type, a.type);
            QCOMPARE(b.rect, a.rect);
            QCOMPARE(b.fontStyle, a.fontStyle);
            QCOMPARE(b.fill, a.fill);
            QCOMPARE(b.image, a.image);
        }
    }
    // Saved again, the bytes are the same: nothing is lost on the way.
    QCOMPARE(r.save(), s.save());
}

// Each row pairs a damaged stream with a word its error message must contain, so a stream refused
// for the wrong reason fails too. Rows meant for the checksum test keep the old checksum; rows
// aimed at a later check get a fitting one.
void TestReportOutput::damagedPageStream_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray good = samplePages().save();
    QTest::newRow("empty") << QByteArray() << "keine Reportdatei";
    QTest::newRow("a pdf") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj") << "keine Reportdatei";
    QTest::newRow("cut off") << good.left(good.size() / 2) << "beschädigt";
    // The changed byte lies in the part the checksum covers, and the checksum is left as it was,
    // so the two no longer agree.
    QTest::newRow("one byte changed") << QByteArray(good).replace(good.size() - 40, 1, "\x7f") << "beschädigt";
    QByteArray future = good;
    // The version stands at byte 8, ahead of the part under the checksum, so this row needs no
    // resealing.
    qToLittleEndian(quint32(2), future.data() + 8);
    QTest::newRow("newer version") << future << "Version 2";
    // A page count of four billion in a small file.
    QByteArray huge = good;
    // Finds the page count by walking the payload: the title's length and bytes, four bytes, then
    // the picture's length and bytes. With a title of 15 bytes the picture's length is at 16 + 4 +
    // 15 + 4 = 39 and the page count at 43 plus that length. This holds only while the sample
    // stores exactly one picture.
    const int titleLen = int(qFromLittleEndian<quint32>(huge.constData() + 16));
    const int imageLen = int(qFromLittleEndian<quint32>(huge.constData() + 16 + 4 + titleLen + 4));
    const int pageCountAt = 16 + 4 + titleLen + 4 + 4 + imageLen;
    qToLittleEndian(quint32(0xFFFFFFF0u), huge.data() + pageCountAt);
    QTest::newRow("huge count") << resealed(huge) << "Anzahl";
    PageStream wide = samplePages();
    // save puts a fitting checksum over the wrong size, so it is the size check of load that has
    // to refuse it.
    wide.pages[0].width = 9999;
    wide.pages[0].height = 3;
    QTest::newRow("page wider than a pdf") << wide.save() << "Seitengröße";
    // The stream itself is whole and its checksum covers the extra bytes, so only a check that the
    // payload was read to its very end can notice them.
    QByteArray trailing = good + QByteArray("more");
    QTest::newRow("trailing bytes") << resealed(trailing) << "überzählige";
}

void TestReportOutput::damagedPageStream()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    // Damage must show as an EReportError with a readable text. Any other exception passes this
    // catch and fails the test.
    try {
        PageStream::load(data);
        QFAIL("a damaged page stream was accepted");
    } catch (const EReportError &e) {
        QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
    }
}

// Throws 3000 randomly changed streams at the reader. Each must either load or be refused with an
// EReportError; another exception or a crash ends the test.
void TestReportOutput::mutatedPageStreamsNeverCrash()
{
    const QByteArray good = samplePages().save();
    // A fixed seed gives the same changes on every run, so a failing round can be repeated.
    QRandomGenerator rng(4711);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray d = good;
        const int changes = 1 + int(rng.bounded(4));
        // One to four bytes change, from byte 16 on. The first 16 stay as they are, so that the
        // reader gets past them and into the payload.
        for (int c = 0; c < changes; ++c)
            d[16 + int(rng.bounded(quint32(d.size() - 16)))] = char(rng.bounded(256));
        // Every third round also shortens the stream, but never below 16 bytes, which resealed
        // needs in order to write its checksum.
        if (round % 3 == 0)
            d.truncate(16 + int(rng.bounded(quint32(d.size() - 16))));
        try {
            const PageStream s = PageStream::load(resealed(d));
            // A stream that was accepted must also be usable: an item's picture index at or past
            // the end of the list would reach outside it when drawn.
            for (const Page &p : s.pages)
                for (const PageItem &it : p.items)
                    QVERIFY(it.image < s.images.size());
            ++accepted;
        } catch (const EReportError &) { }
    }
    // How many rounds load is left open, since a changed letter in a text can still make a valid
    // stream. If all of them did, the reader would be checking nothing.
    QVERIFY(accepted < 3000);
}

// A picture named in stored rich text is not read: neither a file path nor a file URL draws, and
// a device that never ends is not read either.
void TestReportOutput::storedRichTextLoadsNoFiles()
{
    const QString png = m_dir.filePath(QStringLiteral("rot.png"));
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(png));
    PageStream s;
    Page page;
    PageItem rich;
    rich.type = PageItem::RichText;
    rich.rect = QRectF(0.5, 0.5, 6, 3);
    rich.fontFamily = QStringLiteral("Arial");
    // The same picture is named once by path and once as a file URL. Each is asked for at 96 by
    // 96, so if one were loaded it would leave thousands of red pixels.
    rich.text = QStringLiteral("<p>Kopf</p><img src=\"%1\" width=\"96\" height=\"96\">"
                               "<img src=\"%2\" width=\"96\" height=\"96\"><img src=\"/dev/zero\">")
                    .arg(png, QUrl::fromLocalFile(png).toString());
    page.items.append(rich);
    s.pages.append(page);
    QImage img(int(8.27 * 96), int(11.7 * 96), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter ends with this block, before the pixels are read below.
        QPainter p(&img);
        PaintPage(p, s, 0, 96);
    }
    int reddish = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The limits are loose so that scaled or smoothed red still counts. White paper fails
            // on green and blue, black text on red.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++reddish;
        }
    QCOMPARE(reddish, 0);
    // Refusing the pictures must not cost the paragraph before them. value(0) gives an empty
    // string when there are no texts, so the comparison fails cleanly instead of reading past the
    // list.
    QCOMPARE(s.pages[0].texts().value(0).trimmed().left(4), QStringLiteral("Kopf"));
}

void TestReportOutput::previewImageOfAHugePageIsBounded()
{
    Page a4;
    // An ordinary page at 192 dpi comes to about 1588 by 2246 pixels, some 3.6 million, and must
    // keep the scale asked for.
    QCOMPARE(BoundedImageScale(a4, 192), 192.0);
    Page huge;
    huge.width = kMaxPageSide;
    huge.height = kMaxPageSide;
    const double scale = BoundedImageScale(huge, 192);
    QVERIFY(scale < 192 && scale > 0);
    // The sides are made 64-bit before they are multiplied, so the product of two large sides
    // cannot overflow the check itself.
    QVERIFY(qint64(huge.width * scale) * qint64(huge.height * scale) <= kMaxImagePixels);
}

void TestReportOutput::shapedTextsDrawAsDrawTextDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<quint8>("style");
    QTest::addColumn<double>("width");
    // Far too long for its field: 1.2 inches are 86 points, about 2 for each of the 42 characters,
    // in a 10 point font.
    const QString wide = QStringLiteral("MAIR-SCHWARZENBACHER VON UND ZU HOHENSTEIN");
    for (const auto &[name, align] :
         {std::pair{"left", PageItem::AlignLeft}, std::pair{"centred", PageItem::AlignCenter},
          std::pair{"right", PageItem::AlignRight}}) {
        auto row = [&](const char *what) { return QByteArray(what) + " " + name; };
        QTest::newRow(row("plain")) << QStringLiteral("Größenslalom Müller") << quint32(align) << quint8(0) << 3.0;
        QTest::newRow(row("bold")) << QStringLiteral("Startnummer 117") << quint32(align) << quint8(PageItem::Bold)
                                   << 3.0;
        // "---   " stands for no points: its blanks keep the dashes clear of the right edge.
        QTest::newRow(row("trailing blanks")) << QStringLiteral("---   ") << quint32(align) << quint8(0) << 1.0;
        // Text wider than its field is tried with and without clipping, as the alignment then
        // decides which end of it sticks out or is cut.
        QTest::newRow(row("wider than a clipped field")) << wide << quint32(align | PageItem::Clip) << quint8(0) << 1.2;
        QTest::newRow(row("wider than an open field")) << wide << quint32(align) << quint8(0) << 1.2;
    }
    // The last two rows hold a tab and an underline. Drawing with the cache must match drawing
    // without it for these as well.
    QTest::newRow("tab falls back") << QStringLiteral("a\tb") << quint32(PageItem::AlignRight) << quint8(0) << 2.0;
    QTest::newRow("underline falls back")
        << QStringLiteral("Ergebnisliste") << quint32(PageItem::AlignCenter) << quint8(PageItem::Underline) << 3.0;
}

// The shaped-text cache stands in for drawText on every page of a list: the ink must be where
// drawText puts it, on the first page that shapes the text and on the next that reuses it.
void TestReportOutput::shapedTextsDrawAsDrawTextDoes()
{
    QFETCH(QString, text);
    QFETCH(quint32, flags);
    QFETCH(quint8, style);
    QFETCH(double, width);
    PageStream s;
    // Two equal pages: the first puts the text into the cache, the second finds it there.
    for (int n = 0; n < 2; ++n) {
        Page page;
        page.width = 4;
        page.height = 1;
        PageItem it;
        it.rect = QRectF(0.5, 0.3, width, 0.2);
        it.text = text;
        it.fontFamily = QStringLiteral("Arial");
        it.fontSize = 10;
        it.fontStyle = style;
        it.flags = flags;
        page.items.append(it);
        s.pages.append(page);
    }
    const double dpi = 300;
    auto draw = [&](int index, ShapedTextCache *cache) {
        QImage img(int(4 * dpi), int(1 * dpi), QImage::Format_RGB32);
        // Gives the image the resolution PaintPage is told, 300 / 0.0254 or 11811 dots per metre.
        // Qt turns point sizes into pixels by the device's resolution, so the two must agree.
        img.setDotsPerMeterX(int(dpi / 0.0254));
        img.setDotsPerMeterY(int(dpi / 0.0254));
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPage(p, s, index, dpi, cache);
        return img;
    };
    // The smallest rectangle around all pixels darker than mid-grey, which leaves out the faint
    // edges of smoothed letters. Dark pixels at 10,5 and 20,8 alone would give 10,5 to 20,8.
    auto ink = [](const QImage &img) {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    // Drawn without a cache, this is the yardstick for both pages, as they hold the same item. It
    // must not be empty, or a page that draws nothing would match it.
    const QRect expected = ink(draw(0, nullptr));
    QVERIFY(!expected.isEmpty());
    ShapedTextCache cache;
    // The order matters: page 0 has to fill the cache before page 1 can draw from it.
    for (int index : {0, 1}) {
        const QRect got = ink(draw(index, &cache));
        // One pixel of play on each side, 1/300 inch at this resolution, allows for rounding.
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        QVERIFY2(near(got.left(), expected.left()) && near(got.right(), expected.right())
                     && near(got.top(), expected.top()) && near(got.bottom(), expected.bottom()),
                 qPrintable(QStringLiteral("page %1: ink %2,%3-%4,%5, drawText %6,%7-%8,%9")
                                .arg(index + 1)
                                .arg(got.left())
                                .arg(got.top())
                                .arg(got.right())
                                .arg(got.bottom())
                                .arg(expected.left())
                                .arg(expected.top())
                                .arg(expected.right())
                                .arg(expected.bottom())));
    }
}

// Fonts and painting need a GUI application object, which this main function sets up before the
// tests run.
QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
