// The file in a printer's own language: a PostScript printer's PPD, written here, run through the
// real CUPS filter chain where the machine has it; the printer without a PPD, the PPD that asks for
// a filter the machine lacks, a file that is no PPD and the missing filter program each refused
// in German, the old file kept.
#include "platform/PrinterFile.h"
#include "platform/report/ReportRender.h"

#include "PostScriptPpd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Rpt;

namespace {

PageStream TwoPages()
{
    PageStream s;
    s.title = QStringLiteral("Startliste");
    for (int p = 1; p <= 2; ++p) {
        Page page;
        PageItem it;
        it.name = QStringLiteral("dtName");
        it.text = QStringLiteral("Seite %1 Startliste").arg(p);
        it.rect = QRectF(0.8, 0.8, 5, 0.3);
        it.fontFamily = QStringLiteral("Arial");
        it.fontSize = 12;
        page.items.append(it);
        s.pages.append(page);
    }
    return s;
}

// The inked box of each page of a PostScript file ("%%BoundingBox: x0 y0 x1 y1", points from the
// bottom left), through Ghostscript; empty without it.
QStringList InkBoxes(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
             QStringLiteral("-sDEVICE=bbox"), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList boxes;
    for (const QString &line : QString::fromLatin1(p.readAllStandardError()).split(u'\n'))
        if (line.startsWith(QLatin1String("%%BoundingBox: ")))
            boxes << line.mid(15).trimmed();
    return boxes;
}

// The PostScript printer whose queue defaults to Letter and knows A4 as well.
QByteArray LetterPpd()
{
    QByteArray ppd = PostScriptPpd;
    ppd.replace("*DefaultPageSize: A4",
                "*DefaultPageSize: Letter\n*PageSize Letter/Letter: "
                "\"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"");
    ppd.replace("*DefaultPageRegion: A4",
                "*DefaultPageRegion: Letter\n*PageRegion Letter/Letter: "
                "\"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"");
    ppd.replace("*DefaultImageableArea: A4",
                "*DefaultImageableArea: Letter\n*ImageableArea Letter/Letter: \"18 18 594 774\"");
    ppd.replace("*DefaultPaperDimension: A4",
                "*DefaultPaperDimension: Letter\n*PaperDimension Letter/Letter: \"612 792\"");
    return ppd;
}

QByteArray Read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestPrinterFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void postScriptPrinter();
    void refused_data();
    void refused();
    void listsPaperOverTheQueuesDefault_data();
    void listsPaperOverTheQueuesDefault();
    void outputReachesTheFileAsItComes();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    PrinterFile::TCupsPlaces m_places;
    QString m_pdf;
};

void TestPrinterFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_places = {};
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ppd")));
    m_places.ppdDir = m_dir->filePath(QStringLiteral("ppd"));
    m_places.askScheduler = false; // no test asks a running CUPS
    QVERIFY(Write(m_dir->filePath(QStringLiteral("ppd/Laser.ppd")), PostScriptPpd));
    m_pdf = m_dir->filePath(QStringLiteral("liste.pdf"));
    WritePdf(TwoPages(), m_pdf);
}

// Both pages reach the PostScript printer's file with the copies of the job.
void TestPrinterFile::postScriptPrinter()
{
    if (!HaveCupsfilter())
        QSKIP("cupsfilter (package cups) is not installed");
    const QString prn = m_dir->filePath(QStringLiteral("liste.prn"));
    QCOMPARE(PrinterFile::WriteFromPdf(m_pdf, QStringLiteral("Laser"), prn, m_places, {2, false, {}}), QString());
    const QByteArray ps = Read(prn);
    QVERIFY2(ps.startsWith("%!PS-Adobe-3.0"), ps.left(80).constData());
    QVERIFY(ps.contains("%%Pages: 2"));
    QVERIFY(ps.contains("numcopies(2)"));
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        return;
    // Each page carries its line where the list put it: 0.8 in from the left and the top of A4.
    const QStringList boxes = InkBoxes(prn);
    QCOMPARE(boxes.size(), 2);
    for (const QString &box : boxes) {
        const QStringList v = box.split(u' ');
        QCOMPARE(v.size(), 4);
        QVERIFY2(std::abs(v[0].toInt() - 58) <= 3 && std::abs(v[3].toInt() - 784) <= 6, qPrintable(box));
    }
}

void TestPrinterFile::refused_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QByteArray>("ppd"); // written as the printer's PPD; empty: none
    QTest::addColumn<bool>("programDa");
    QTest::addColumn<bool>("needsCups");
    QTest::addColumn<QString>("message");
    QTest::newRow("no PPD: a raw or driverless queue")
        << "Etiketten" << QByteArray() << true << true
        << "Der Drucker \"Etiketten\" hat keine PPD-Datei (Druckerbeschreibung); eine Datei in seiner Sprache kann nur "
           "für einen Drucker mit PPD-Datei geschrieben werden.";
    QTest::newRow("a path is no queue name")
        << "../Laser" << QByteArray() << true << true << "Der Drucker \"../Laser\" hat keine PPD-Datei";
    QTest::newRow("the PPD's filter is not installed")
        << "Raster" << PostScriptPpd + "*cupsFilter: \"application/vnd.cups-raster 0 rastertotorvanatest\"\n"
        << true << true
        << "Der Filter \"rastertotorvanatest\", den die PPD-Datei des Druckers \"Raster\" verlangt, ist nicht "
           "installiert; die Datei wurde nicht geschrieben.";
    QTest::newRow("no PPD at all") << "Kaputt" << QByteArray("garbage\n") << true << true
                                   << "Die Datei \"%1/Kaputt.ppd\" des Druckers \"Kaputt\" ist keine PPD-Datei.";
    QTest::newRow("no cupsfilter")
        << "Laser" << QByteArray() << false << false
        << "Für eine Datei in der Sprache des Druckers fehlt das Programm cupsfilter (Paket \"cups\"); die Datei "
           "wurde nicht geschrieben.";
}

void TestPrinterFile::refused()
{
    QFETCH(QString, printer);
    QFETCH(QByteArray, ppd);
    QFETCH(bool, programDa);
    QFETCH(bool, needsCups);
    QFETCH(QString, message);
    if (needsCups && !HaveCupsfilter())
        QSKIP("cupsfilter (package cups) is not installed");
    if (!ppd.isEmpty())
        QVERIFY(Write(m_dir->filePath(QStringLiteral("ppd/%1.ppd").arg(printer)), ppd));
    if (!programDa)
        m_places.cupsfilter = m_dir->filePath(QStringLiteral("bin/cupsfilter"));
    const QString prn = m_dir->filePath(QStringLiteral("alt.prn"));
    QVERIFY(Write(prn, "the list of yesterday"));
    const QString error = PrinterFile::WriteFromPdf(m_pdf, printer, prn, m_places);
    const QString want = message.contains(QLatin1String("%1")) ? message.arg(m_places.ppdDir) : message;
    QVERIFY2(error.startsWith(want), qPrintable(error));
    QCOMPARE(Read(prn), QByteArray("the list of yesterday"));
}

void TestPrinterFile::listsPaperOverTheQueuesDefault_data()
{
    QTest::addColumn<double>("width"); // the list's page, inches
    QTest::addColumn<double>("height");
    QTest::addColumn<QByteArray>("box"); // the PostScript page the file holds
    QTest::addColumn<int>("inkTop");     // points from the bottom; 0: not looked at
    QTest::newRow("A4 list on a Letter queue") << 8.2677165 << 11.6929134 << QByteArray("0 0 595.00 842.00") << 784;
    QTest::newRow("A4 landscape list") << 11.6929134 << 8.2677165 << QByteArray("0 0 595.00 842.00") << 0;
    QTest::newRow("a Letter list stays Letter") << 8.5 << 11.0 << QByteArray("0 0 612.00 792.00") << 734;
}

// The file is made for the list's paper, not for what the queue takes when nothing is said: a
// Letter queue would scale an A4 list by 6 %.
void TestPrinterFile::listsPaperOverTheQueuesDefault()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QByteArray, box);
    if (!HaveCupsfilter())
        QSKIP("cupsfilter (package cups) is not installed");
    QVERIFY(Write(m_dir->filePath(QStringLiteral("ppd/Brief.ppd")), LetterPpd()));
    PageStream s = TwoPages();
    for (Page &p : s.pages) {
        p.width = width;
        p.height = height;
    }
    const QString prn = m_dir->filePath(QStringLiteral("brief.prn"));
    PrintOptions options;
    options.copies = 3; // the set-up greys them for a file
    WritePrinterFile(s, prn, QStringLiteral("Brief"), options, m_places);
    const QByteArray ps = Read(prn);
    QVERIFY2(ps.contains("%%HiResBoundingBox: " + box), ps.left(400).constData());
    QVERIFY(ps.contains("%%Pages: 2"));
    QVERIFY(!ps.contains("numcopies(3)"));
    QFETCH(int, inkTop);
    if (inkTop == 0 || QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        return;
    // Unscaled: the line stands 0.8 in from the left and the top of the sheet.
    for (const QString &ink : InkBoxes(prn)) {
        const QStringList v = ink.split(u' ');
        QCOMPARE(v.size(), 4);
        QVERIFY2(std::abs(v[0].toInt() - 58) <= 3 && std::abs(v[3].toInt() - inkTop) <= 6, qPrintable(ink));
    }
}

// A filter that writes a first piece and then waits until the program's file holds most of it (the
// file's own buffer may keep the last bytes): a program that kept the whole output for the end
// would never let it see the piece.
void TestPrinterFile::outputReachesTheFileAsItComes()
{
    const QString program = m_dir->filePath(QStringLiteral("cupsfilter"));
    const QString dir = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(dir));
    const QByteArray script = "#!/bin/sh\n"
                              "head -c 1048576 /dev/zero\n"
                              "i=0\n"
                              "while [ $i -lt 300 ]; do\n"
                              "  for fd in /proc/$PPID/fd/*; do\n"
                              "    case \"$(readlink \"$fd\")\" in\n"
                              "      "
        + dir.toUtf8()
        + "/*)\n"
          "        if [ \"$(stat -L -c %s \"$fd\")\" -ge 524288 ]; then echo seen; exit 0; fi;;\n"
          "    esac\n"
          "  done\n"
          "  sleep 0.1; i=$((i+1))\n"
          "done\n"
          "echo held\n";
    QVERIFY(Write(program, script));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_places.cupsfilter = program;
    const QString prn = dir + QStringLiteral("/liste.prn");
    QCOMPARE(PrinterFile::WriteFromPdf(m_pdf, QStringLiteral("Laser"), prn, m_places), QString());
    const QByteArray out = Read(prn);
    QCOMPARE(out.size(), 1048576 + 5);
    QCOMPARE(out.right(5), QByteArray("seen\n"));
}

QTEST_MAIN(TestPrinterFile)
#include "tst_printerfile.moc"
