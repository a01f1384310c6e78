/*
 * Checks the JPEG reader with a real picture, a generated grey one and data that is not a complete
 * JPEG. Good data must give a picture and bad data a null image with a reason. Qt's own JPEG
 * support makes the test data and the reference picture, so it has to be available when the tests
 * run.
 */
#include "platform/Jpeg.h"

#include "TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Quality 95 keeps the compression loss small enough for the narrow limits on dark and light
// pixels.
QByteArray encodeWithQt(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 95);
    return bytes;
}

// The largest gap in one channel counts, not the sum: (10, 20, 30) against (12, 15, 30) gives 5.
int maxChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

class TestJpeg : public QObject {
    Q_OBJECT
private slots:
    void decodesTheAssociationLogo();
    void greyscaleBecomesRgb();
    void badDataGivesNullImageAndReason_data();
    void badDataGivesNullImageAndReason();
    void missingFile();
};

void TestJpeg::decodesTheAssociationLogo()
{
    const QString file = QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/RKB_JPG.jpg"));
    QVERIFY(QFile::exists(file));
    QString error;
    const QImage img = LoadJpeg(file, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(img.size(), QSize(480, 200));

    // Qt's own reader sits on the same library: the pictures agree up to rounding.
    const QImage reference = QImage(file).convertToFormat(QImage::Format_RGB32);
    // Equal sizes come first, as the loop uses one picture's coordinates in both.
    QCOMPARE(reference.size(), img.size());
    // Every seventh pixel each way is enough: 69 columns by 29 rows, 2001 samples.
    int worst = 0;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            worst = std::max(worst, maxChannelDifference(img.pixel(x, y), reference.pixel(x, y)));
    QVERIFY2(worst <= 8, qPrintable(QString::number(worst)));
    // Blue sky top left, white paper on the right.
    QVERIFY(qBlue(img.pixel(5, 5)) > 120 && qRed(img.pixel(5, 5)) < 80);
    QVERIFY(qRed(img.pixel(470, 190)) > 240 && qBlue(img.pixel(470, 190)) > 240);
}

void TestJpeg::greyscaleBecomesRgb()
{
    // Left half black, right half white.
    QImage grey(40, 20, QImage::Format_Grayscale8);
    grey.fill(0);
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            grey.setPixel(x, y, 0xffffffff);
    const QImage img = DecodeJpeg(encodeWithQt(grey));
    QCOMPARE(img.format(), QImage::Format_RGB32);
    QCOMPARE(img.size(), QSize(40, 20));
    // Both samples lie well away from the edge at x = 20, where compression blurs the halves.
    const QRgb dark = img.pixel(3, 10), light = img.pixel(36, 10);
    QCOMPARE(qRed(dark), qGreen(dark));
    QCOMPARE(qGreen(dark), qBlue(dark));
    QVERIFY(qRed(dark) < 20);
    QVERIFY(qRed(light) > 235);
}

void TestJpeg::badDataGivesNullImageAndReason_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a this is something else entirely");
    QTest::newRow("start marker only") << QByteArray("\xff\xd8\xff", 3);
    // Only the first 30 bytes are used, so the picture's content does not matter.
    QByteArray header = encodeWithQt(QImage(8, 8, QImage::Format_RGB32));
    QTest::newRow("cut inside the header") << header.left(30);
}

void TestJpeg::badDataGivesNullImageAndReason()
{
    QFETCH(QByteArray, data);
    QString error;
    const QImage img = DecodeJpeg(data, &error);
    QVERIFY(img.isNull());
    QVERIFY(!error.isEmpty());
}

// A file that cannot be opened is reported the same way as bad data.
void TestJpeg::missingFile()
{
    QString error;
    QVERIFY(LoadJpeg(QStringLiteral("/nonexistent/logo.jpg"), &error).isNull());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
