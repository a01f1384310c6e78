// The output set-up and the preview: the set-up's choices reaching the run (file, format, copies,
// page range) without a real printer, the refused choices, paging and zoom on a three-page
// stream, save and reopen, and a damaged file refused.
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportRender.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintSetup.h"

#include "PostScriptPpd.h"
#include "MnemonicCheck.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <memory>

using namespace Rpt;

// Drives the set-up window, the preview and the run's delivery step as a user would, and checks
// what comes out: option values, files on disk, messages and window state. Tests of the pure rules
// call ApplyPrintSetup on a hand-made choice; the others operate real forms, with file dialogs and
// questions answered from a scripted queue and printers supplied by a function. Both fixtures are
// rebuilt for each data row, so neither answers nor files carry over. The macro registers the
// choice type, at global scope as it must be, so that it can be a column of the data tables.
Q_DECLARE_METATYPE(TPrintSetupChoice)

namespace {

// Page and line number are in the text itself, so a test can tell from extracted text which pages
// came out and how often. "Seite 3 Zeile 40" is the very last line, and finding it shows that the
// stream was not cut short.
PageStream ThreePages()
{
    PageStream s;
    s.title = QStringLiteral("Teilnehmerliste");
    for (int p = 1; p <= 3; ++p) {
        Page page;
        for (int line = 0; line < 40; ++line) {
            PageItem it;
            it.name = QStringLiteral("dtName");
            it.text = QStringLiteral("Seite %1 Zeile %2").arg(p).arg(line + 1);
            // The lines share one left edge and stand 0.25 apart with a height of 0.2, so they
            // don't overlap. The last one starts at 0.8 + 39 * 0.25 = 10.55.
            it.rect = QRectF(0.8, 0.8 + line * 0.25, 5, 0.2);
            it.fontFamily = QStringLiteral("Arial");
            page.items.append(it);
        }
        s.pages.append(page);
    }
    return s;
}

// Lets pdftotext write to standard output (the "-" argument). It ends each page with a form feed,
// so callers count '\f' to get the number of pages. A timeout or an error exit gives a null
// string, which then fails the caller's counts instead of passing unnoticed.
QString PdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A choice as a run's set-up makes it for a file. The format travels as an index into the format
// list, so the short name has to go through OutputFormatIndex first.
TPrintSetupChoice FileChoice(const QString &name, const QString &format)
{
    TPrintSetupChoice c;
    c.ziel = TPrintSetupChoice::Datei;
    c.dateiName = name;
    c.format = OutputFormatIndex(format);
    return c;
}

// The first value goes into both the page list and the "from" field, whatever the range kind. That
// lets the rows also show that only the fields of the chosen kind count: with Seiten, "2" and "3",
// the resulting selection must stay empty although auswahl holds "2".
TPrintSetupChoice PreviewRange(TPrintSetupChoice::Bereich bereich, const QString &a, const QString &b = QString())
{
    TPrintSetupChoice c;
    c.fromPreview = true;
    c.bereich = bereich;
    c.auswahl = a;
    c.von = a;
    c.bis = b;
    return c;
}

// One printer that prints to wherever the test's printer hook sends it.
QVector<TSetupPrinter> OnePrinter() { return {{QStringLiteral("Laser"), QStringLiteral("Laser auf Büro"), false}}; }
// The counterpart for a machine without printers. Both have the same signature, so a test can hand
// either one to the form.
QVector<TSetupPrinter> NoPrinter() { return {}; }

// Width in pixels of everything drawn on a white page.
int InkWidth(const QImage &image)
{
    // Start values beyond the opposite edges, so the first dark pixel sets both. On a blank page
    // they stay as they are and the result is negative (-1 minus the width), which is why
    // previewZoom first checks for a value above 0.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the line as QRgb needs an image with 32 bits per pixel.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    return right - left;
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row of the
// slot with the same name plus "_data". init and cleanup enclose each of these calls.
class TestPrintOutput : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void setupChoice_data();
    void setupChoice();
    void setupRefuses_data();
    void setupRefuses();
    void setupWindowKeepsRefusedRangeOpen();
    void setupAccessKeys();
    void setupWithoutPrinter_data();
    void setupWithoutPrinter();
    void choicesReachPdf();
    void formatList();
    void choicesReachPrinterFile();
    void printerFileFromThePreview();
    void existingFileReplacedOnlyWhenChosenOrConfirmed_data();
    void existingFileReplacedOnlyWhenChosenOrConfirmed();
    void cancelledSetupChangesNothing();
    void fileDialogsOpenInTheFolderGiven();
    void previewPrintsRangeAndCopies();
    void previewPaging();
    void previewZoom();
    void previewSpeaksGerman_data();
    void previewSpeaksGerman();
    void previewScrollsAcrossPages();
    void previewToolBarFitsAThousandPixels();
    void saveAndReopen();
    void damagedFileRefused();

private:
    // Declared before the answerer, so that even without cleanup the members would be destroyed in
    // the same order as there: first the answerer, then the folder.
    std::unique_ptr<TempProgramDir> m_prog;
    // Queues the answers to file dialogs, questions and input boxes, and records the requests,
    // messages and status texts. A test must fill in an answer before it triggers the dialog.
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

void TestPrintOutput::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
}

// Torn down in the reverse order of init.
void TestPrintOutput::cleanup()
{
    m_answers.reset();
    m_prog.reset();
}

// The columns after "choice" are the expected options once setupChoice has applied it. A "to" of
// 9999 stands for an open end: the rows without a page range expect 1 to 9999.
void TestPrintOutput::setupChoice_data()
{
    QTest::addColumn<TPrintSetupChoice>("choice");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("copies");

    const int file = int(Destination::File), preview = int(Destination::Preview);
    // The PDF name stays exactly as entered, while the two rows after it expect .ndr and .prn to
    // be added to the same name.
    QTest::newRow("PDF keeps a name without extension")
        << FileChoice(QStringLiteral("/tmp/liste"), QStringLiteral("PDF")) << file << "/tmp/liste"
        << int(FileFormat::Pdf) << 1 << 9999 << "" << 1;
    QTest::newRow("own format gets .ndr") << FileChoice(QStringLiteral("/tmp/liste"), QStringLiteral("NDR")) << file
                                          << "/tmp/liste.ndr" << int(FileFormat::Native) << 1 << 9999 << "" << 1;
    QTest::newRow("printer's own format gets .prn")
        << FileChoice(QStringLiteral("/tmp/liste"), QStringLiteral("PRN")) << file << "/tmp/liste.prn"
        << int(FileFormat::Printer) << 1 << 9999 << "" << 1;
    // The only dot is in the folder name. Looking for an extension in the whole path would find
    // ".2026/liste" and leave out the .ndr.
    QTest::newRow("a dot in the folder is no extension")
        << FileChoice(QStringLiteral("/tmp/cup.2026/liste"), QStringLiteral("NDR")) << file << "/tmp/cup.2026/liste.ndr"
        << int(FileFormat::Native) << 1 << 9999 << "" << 1;
    // Blanks around the name are cut off, and an extension that is already there is kept: "
    // /tmp/liste.htm " becomes "/tmp/liste.htm".
    QTest::newRow("HTML") << FileChoice(QStringLiteral(" /tmp/liste.htm "), QStringLiteral("HTML")) << file
                          << "/tmp/liste.htm" << int(FileFormat::Html) << 1 << 9999 << "" << 1;
    TPrintSetupChoice copies;
    copies.ziel = TPrintSetupChoice::Voransicht;
    copies.kopien = QStringLiteral("3");
    QTest::newRow("preview with copies") << copies << preview << "" << int(FileFormat::Pdf) << 1 << 9999 << "" << 3;
    copies.kopien = QStringLiteral("x");
    // The expected 2 is not in the choice: it is the number setupChoice puts into the options
    // beforehand. Text that is no number leaves that value alone and is not an error.
    QTest::newRow("invalid copies ignored") << copies << preview << "" << int(FileFormat::Pdf) << 1 << 9999 << "" << 2;
    QTest::newRow("from the preview: pages")
        << PreviewRange(TPrintSetupChoice::Seiten, QStringLiteral("2"), QStringLiteral("3")) << preview << ""
        << int(FileFormat::Pdf) << 2 << 3 << "" << 1;
    // A page list goes into the selection while from and to go back to the full range, so the two
    // ways of limiting pages don't cut into each other.
    QTest::newRow("from the preview: a page list") << PreviewRange(TPrintSetupChoice::Auswahl, QStringLiteral("1,3"))
                                                   << preview << "" << int(FileFormat::Pdf) << 1 << 9999 << "1,3" << 1;
    QTest::newRow("from the preview: all") << PreviewRange(TPrintSetupChoice::Alle, QString()) << preview << ""
                                           << int(FileFormat::Pdf) << 1 << 9999 << "" << 1;
}

void TestPrintOutput::setupChoice()
{
    QFETCH(TPrintSetupChoice, choice);
    OutputOptions out;
    // Values left over from an earlier run. The rows from the preview name no destination and must
    // keep this one, and the first page of 5 must be overwritten in each row, with 1 or with 2.
    out.destination = Destination::Preview;
    out.print.copies = 2;
    out.print.fromPage = 5;
    // The 3 is the number of pages of the report, against which ranges are checked. An empty
    // string means that the choice was accepted; otherwise the result is the message for the user.
    QCOMPARE(ApplyPrintSetup(choice, 3, out), QString());
    QTEST(int(out.destination), "destination");
    QTEST(out.fileName, "fileName");
    QTEST(int(out.format), "format");
    QTEST(out.print.fromPage, "from");
    QTEST(out.print.toPage, "to");
    QTEST(out.print.selection, "selection");
    QTEST(out.print.copies, "copies");
}

void TestPrintOutput::setupRefuses_data()
{
    QTest::addColumn<TPrintSetupChoice>("choice");
    // Two blanks count as no name, because the name is trimmed before it is tested.
    QTest::newRow("no file name") << FileChoice(QStringLiteral("  "), QStringLiteral("PDF"));
    QTest::newRow("empty from") << PreviewRange(TPrintSetupChoice::Seiten, QString(), QStringLiteral("2"));
    QTest::newRow("empty to") << PreviewRange(TPrintSetupChoice::Seiten, QStringLiteral("2"), QString());
    QTest::newRow("to before from") << PreviewRange(TPrintSetupChoice::Seiten, QStringLiteral("3"),
                                                    QStringLiteral("2"));
    // The range is in order in itself; it is refused because the report applied to has 3 pages and
    // page 4 is already past the end.
    QTest::newRow("from after the last page")
        << PreviewRange(TPrintSetupChoice::Seiten, QStringLiteral("4"), QStringLiteral("9"));
    QTest::newRow("selection without a page of the report")
        << PreviewRange(TPrintSetupChoice::Auswahl, QStringLiteral("7-9"));
}

void TestPrintOutput::setupRefuses()
{
    QFETCH(TPrintSetupChoice, choice);
    OutputOptions out;
    // Unusual values on purpose: were the options partly written before the refusal, the
    // destination or the 4 copies would change. The page range keeps its defaults of 1 and 9999.
    out.destination = Destination::Printer;
    out.print.copies = 4;
    const QString error = ApplyPrintSetup(choice, 3, out);
    QVERIFY(!error.isEmpty());
    // Nothing of the refused choice reaches the run.
    QCOMPARE(int(out.destination), int(Destination::Printer));
    QCOMPARE(out.print.copies, 4);
    QCOMPARE(out.print.fromPage, 1);
    QCOMPARE(out.print.toPage, 9999);
}

void TestPrintOutput::setupWindowKeepsRefusedRangeOpen()
{
    OutputOptions out;
    // The current page comes in as text with blanks around it, and the form has to trim it: the
    // list field shows "2" further down. With 3 pages the range fields start as 1 and 3.
    TPrintSetupForm form(out, true, 3, QStringLiteral(" 2 "), nullptr, OnePrinter);
    QCOMPARE(form.FromED->text(), QStringLiteral("1"));
    QCOMPARE(form.ToED->text(), QStringLiteral("3"));
    QCOMPARE(form.SelectionED->text(), QStringLiteral("1-3"));
    form.SelectionRB->setChecked(true);
    QCOMPARE(form.SelectionED->text(), QStringLiteral("2")); // the preview's current page
    form.PagesRB->setChecked(true);
    // An empty end of range is refused by the same rule as in setupRefuses, but here the window
    // has to show the message and stay open for a correction.
    form.ToED->clear();
    form.bbtnOKClick();
    // QDialog's result is 0 until accept is called. The one recorded message shows that the click
    // was handled and refused, not ignored.
    QCOMPARE(form.result(), 0); // still open
    QCOMPARE(m_answers->messages.size(), 1);
    form.ToED->setText(QStringLiteral("3"));
    form.FromED->setText(QStringLiteral("2"));
    form.bbtnOKClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(out.print.fromPage, 2);
    QCOMPARE(out.print.toPage, 3);
}

// Both sheets with the printer box, the options and the buttons: Alt plus a letter reaches one.
void TestPrintOutput::setupAccessKeys()
{
    // The window is built with a printer, so that the printer box is filled as in normal use. The
    // check returns one entry per shared letter, and the entries become the failure text.
    OutputOptions out;
    TPrintSetupForm form(out, true, 3, QStringLiteral("1"), nullptr, OnePrinter);
    const QStringList shared = MnemonicCheck::InWindow(&form);
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
}

void TestPrintOutput::setupWithoutPrinter_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<bool>("printer");
    QTest::addColumn<int>("ziel"); // TPrintSetupChoice::Ziel chosen in a run's set-up
    QTest::addColumn<bool>("weiter");
    // The 0 under "ziel" in the two preview rows is a filler: setupWithoutPrinter reads that
    // column only when the set-up belongs to a run.
    QTest::newRow("printing from the preview, no printer") << true << false << 0 << false;
    QTest::newRow("printing from the preview, a printer") << true << true << 0 << true;
    QTest::newRow("a run to the preview, no printer") << false << false << int(TPrintSetupChoice::Voransicht) << true;
    QTest::newRow("a run to a PDF file, no printer") << false << false << int(TPrintSetupChoice::Datei) << true;
    QTest::newRow("a run to the printer") << false << true << int(TPrintSetupChoice::Drucker) << true;
}

// Printing from the preview needs a printer, so without one the OK button is disabled. A run's
// set-up stays usable, since the preview and a file remain as destinations; only the printer
// choice is disabled.
void TestPrintOutput::setupWithoutPrinter()
{
    QFETCH(bool, fromPreview);
    QFETCH(bool, printer);
    QFETCH(int, ziel);
    QFETCH(bool, weiter);
    OutputOptions out;
    // Makes the preview the preselected destination. The row for a run to the preview relies on
    // it, as no radio button is clicked for that case.
    out.destination = Destination::Preview;
    TPrintSetupForm form(out, fromPreview, 3, QStringLiteral("1"), nullptr, printer ? OnePrinter : NoPrinter);
    QCOMPARE(form.PrinterLabel->text(),
             printer ? QStringLiteral("Laser auf Büro") : QStringLiteral("Kein Drucker installiert"));
    if (!fromPreview) {
        QCOMPARE(form.PrinterRB->isEnabled(), printer);
        QVERIFY(form.PreviewRB->isEnabled());
        QVERIFY(form.FileRB->isEnabled());
        if (ziel == TPrintSetupChoice::Drucker)
            form.PrinterRB->setChecked(true);
        if (ziel == TPrintSetupChoice::Datei) {
            form.FileRB->setChecked(true);
            form.cboxFormat->setCurrentIndex(OutputFormatIndex(QStringLiteral("PDF")));
            // The name lies in the row's own new folder, so no file is there yet and no question
            // about replacing one can come up.
            form.editFileName->setText(m_prog->file(QStringLiteral("liste.pdf")));
        }
    }
    QCOMPARE(form.bbtnOK->isEnabled(), weiter);
    // The window must be on the screen before the key is sent, as F2 is handled as a shortcut of
    // the visible window.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // F2 stands for the OK button and must obey its state: with the button disabled the result
    // stays 0, and no message appears either.
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(form.result(), weiter ? int(QDialog::Accepted) : 0);
    QCOMPARE(m_answers->texts(), QStringList());
    if (weiter && !fromPreview)
        QCOMPARE(int(out.destination),
                 int(ziel == TPrintSetupChoice::Drucker     ? Destination::Printer
                         : ziel == TPrintSetupChoice::Datei ? Destination::File
                                                            : Destination::Preview));
    // The options receive the printer's system name "Laser", not the label "Laser auf Büro" shown
    // in the window. Without a printer the name stays empty.
    if (weiter)
        QCOMPARE(out.printerName, printer ? QStringLiteral("Laser") : QString());
}

void TestPrintOutput::choicesReachPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The list is written into this folder, so it is created first.
    QVERIFY(QDir().mkpath(Settings.DataDir));
    ReportSystem system;
    system.output.destination = Destination::Preview;
    // Takes the place of the interactive set-up: it fills in a real form and returns whether that
    // was accepted. Returning false early makes the QVERIFY on the call below fail.
    system.OverrideSetup = [](ReportSystem &s) {
        TPrintSetupForm form(s.output, false, 0, QString());
        form.FileRB->setChecked(true);
        if (form.bbtnOK->isEnabled())
            return false; // no file name yet: "Weiter" waits for one
        form.cboxFormat->setCurrentIndex(OutputFormatIndex(QStringLiteral("PDF")));
        form.editFileName->setText(QDir(Settings.DataDir).filePath(QStringLiteral("Liste")));
        form.bbtnOKClick();
        return form.result() == QDialog::Accepted;
    };
    QVERIFY(system.OverrideSetup(system));
    system.deliver(ThreePages());
    const QString pdf = QDir(Settings.DataDir).filePath(QStringLiteral("Liste"));
    // The reported path has no .pdf added, in line with the first row of setupChoice_data, and it
    // is absolute with the platform's separators.
    QCOMPARE(m_answers->statusTexts,
             QStringList{QStringLiteral("Datei geschrieben: ")
                         + QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath())});
    const QString text = PdfText(pdf);
    // One form feed per page: three pages, a single copy.
    QCOMPARE(text.count(QLatin1Char('\f')), 3);
    QVERIFY(text.contains(QStringLiteral("Seite 3 Zeile 40")));
}

// Our own format, the printer's, then the renderers, in the list and in the file dialog alike.
void TestPrintOutput::formatList()
{
    OutputOptions out;
    TPrintSetupForm form(out, false, 0, QString(), nullptr, OnePrinter);
    QStringList names;
    for (int i = 0; i < form.cboxFormat->count(); ++i)
        names << form.cboxFormat->itemText(i);
    QCOMPARE(names,
             (QStringList{"Internes Format (NDR)", "Druckerspezifisches Format (PRN)", "Adobe Acrobat (PDF)",
                          "Webseite (HTML)"}));
    // With untouched options PDF is preselected although it is third in the list, so the
    // preselection must go by format and not by position.
    QCOMPARE(form.cboxFormat->currentText(), QStringLiteral("Adobe Acrobat (PDF)"));
    QCOMPARE(OutputFormatFilter(),
             QStringLiteral("Internes Format (NDR) (*.ndr);;Druckerspezifisches Format (PRN) "
                            "(*.prn);;Adobe Acrobat (PDF) (*.pdf);;Webseite (HTML) (*.html *.htm)"));
}

// A run to a file in the chosen printer's language: the list's pages as the printer's PPD makes
// them; a printer without a PPD is refused with the reason, and nothing is written.
void TestPrintOutput::choicesReachPrinterFile()
{
    if (!HaveCupsfilter())
        QSKIP("cupsfilter (package cups) is not installed");
    QVERIFY(QDir().mkpath(m_prog->file(QStringLiteral("ppd"))));
    // The PPD file is found by the printer's name: "Laser" leads to Laser.ppd in the folder set
    // below. The second half of the test depends on this, as "Etiketten" has no such file.
    QVERIFY(WriteFile(m_prog->file(QStringLiteral("ppd/Laser.ppd")), PostScriptPpd));
    ReportSystem system;
    system.cups.ppdDir = m_prog->file(QStringLiteral("ppd"));
    system.cups.askScheduler = false;
    const QString typed = m_prog->file(QStringLiteral("Liste"));
    // The name is captured by reference; this holds because the function is only called while the
    // local variable is alive.
    system.OverrideSetup = [&typed](ReportSystem &s) {
        TPrintSetupForm form(s.output, false, 0, QString(), nullptr, OnePrinter);
        form.FileRB->setChecked(true);
        form.cboxFormat->setCurrentIndex(OutputFormatIndex(QStringLiteral("PRN")));
        form.editFileName->setText(typed);
        form.bbtnOKClick();
        return form.result() == QDialog::Accepted;
    };
    QVERIFY(system.OverrideSetup(system));
    QCOMPARE(system.output.printerName, QStringLiteral("Laser"));
    system.deliver(ThreePages());
    // The name was typed without an extension, and the set-up added .prn when it was accepted.
    const QString prn = typed + QStringLiteral(".prn");
    QCOMPARE(m_answers->statusTexts,
             QStringList{QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(prn)});
    const QByteArray ps = ReadFile(prn);
    QVERIFY2(ps.startsWith("%!PS-Adobe-3.0"), ps.left(80).constData());
    // The page count from the PostScript header, so the file holds the whole list and not just a
    // valid beginning.
    QVERIFY(ps.contains("%%Pages: 3"));

    // Changes the options directly, without a new set-up, so that the refusal comes from the
    // delivery itself.
    system.output.printerName = QStringLiteral("Etiketten");
    system.output.fileName = m_prog->file(QStringLiteral("Etiketten.prn"));
    try {
        system.deliver(ThreePages());
        // Reached only if deliver returns normally, that is, if it did not throw the expected
        // EReportError.
        QFAIL("a printer without a PPD made a file");
    } catch (const EReportError &e) {
        QVERIFY2(
            QString::fromUtf8(e.what()).startsWith(QStringLiteral("Der Drucker \"Etiketten\" hat keine PPD-Datei")),
            e.what());
    }
    QVERIFY(!QFileInfo::exists(system.output.fileName));
}

// The preview saves a ".prn" for the printer its set-up last chose.
void TestPrintOutput::printerFileFromThePreview()
{
    if (!HaveCupsfilter())
        QSKIP("cupsfilter (package cups) is not installed");
    QVERIFY(QDir().mkpath(m_prog->file(QStringLiteral("ppd"))));
    QVERIFY(WriteFile(m_prog->file(QStringLiteral("ppd/Laser.ppd")), PostScriptPpd));
    TPreviewForm preview(ThreePages());
    preview.PrintOptions.printerName = QStringLiteral("Laser");
    preview.Cups.ppdDir = m_prog->file(QStringLiteral("ppd"));
    preview.Cups.askScheduler = false;
    const QString prn = m_prog->file(QStringLiteral("liste.prn"));
    m_answers->fileAnswers = {prn};
    preview.actnFile_Save();
    QVERIFY(
        m_answers->fileRequests.first().filter.contains(QStringLiteral("Druckerspezifisches Format (PRN) (*.prn)")));
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
    QVERIFY(ReadFile(prn).startsWith("%!PS-Adobe-3.0"));
    QVERIFY(ReadFile(prn).contains("%%Pages: 3"));
}

// Rows that expect no question still carry the answer No. Should a question come up after all, it
// would stop the set-up and the row would fail.
void TestPrintOutput::existingFileReplacedOnlyWhenChosenOrConfirmed_data()
{
    QTest::addColumn<QString>("wie"); // how the name got into the field
    QTest::addColumn<int>("antwort"); // to the question, if one comes
    QTest::addColumn<bool>("gefragt");
    QTest::addColumn<bool>("weiter");
    QTest::newRow("remembered from the last list, kept") << "remembered" << int(UserDialogs::No) << true << false;
    QTest::newRow("remembered from the last list, replaced") << "remembered" << int(UserDialogs::Yes) << true << true;
    QTest::newRow("typed") << "typed" << int(UserDialogs::No) << true << false;
    QTest::newRow("chosen in the browse dialog") << "browsed" << int(UserDialogs::No) << false << true;
    QTest::newRow("chosen, then typed over") << "browsed-typed" << int(UserDialogs::No) << true << false;
    QTest::newRow("a new file") << "new" << int(UserDialogs::No) << false << true;
}

// The set-up remembers the last file name across lists: a file that is there is replaced only
// when the browse dialog chose it just now (it asked) or the user says so.
void TestPrintOutput::existingFileReplacedOnlyWhenChosenOrConfirmed()
{
    QFETCH(QString, wie);
    QFETCH(int, antwort);
    QFETCH(bool, gefragt);
    QFETCH(bool, weiter);
    QVERIFY(QDir().mkpath(Settings.DataDir));
    const QString alt = QDir(Settings.DataDir).filePath(QStringLiteral("FIS-Ergebnisliste.pdf"));
    const QString neu = QDir(Settings.DataDir).filePath(QStringLiteral("Vereinsliste.pdf"));
    QFile f(alt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 die FIS-Liste");
    f.close();
    OutputOptions out;
    out.destination = Destination::File;
    out.format = FileFormat::Pdf;
    // Only the "remembered" rows start with a name in the options. In the others the field gets
    // its name through one of the actions below.
    out.fileName = wie == QLatin1String("remembered") ? alt : QString();
    TPrintSetupForm form(out, false, 0, QString());
    form.FileRB->setChecked(true);
    form.cboxFormat->setCurrentIndex(OutputFormatIndex(QStringLiteral("PDF")));
    if (wie == QLatin1String("typed"))
        form.editFileName->setText(alt);
    else if (wie == QLatin1String("new"))
        form.editFileName->setText(neu);
    // The click on the browse button takes the next scripted file answer, so that has to be queued
    // first.
    if (wie.startsWith(QLatin1String("browsed"))) {
        m_answers->fileAnswers << alt;
        form.FileNameSB->click();
        QCOMPARE(form.editFileName->text(), alt);
        // The same file, typed again: no longer the browse dialog's answer.
        if (wie.endsWith(QLatin1String("typed")))
            form.editFileName->setText(QDir(Settings.DataDir).filePath(QStringLiteral("./FIS-Ergebnisliste.pdf")));
    }
    // Queued before the click on OK, because the question is asked and answered within that call.
    m_answers->messageAnswers << antwort;
    form.bbtnOKClick();
    QCOMPARE(m_answers->messages.size(), gefragt ? 1 : 0);
    if (gefragt)
        QVERIFY2(m_answers->texts().first().contains(QStringLiteral("FIS-Ergebnisliste.pdf")),
                 qPrintable(m_answers->texts().join(u'|')));
    QCOMPARE(form.result(), weiter ? int(QDialog::Accepted) : 0);
    // Accepted, the options hold the chosen name; refused, they keep what they had, the remembered
    // name or nothing. The paths are compared in absolute form, so a different spelling of the
    // same file doesn't matter.
    if (weiter)
        QCOMPARE(QFileInfo(out.fileName).absoluteFilePath(),
                 QFileInfo(wie == QLatin1String("new") ? neu : alt).absoluteFilePath());
    else
        QCOMPARE(out.fileName, wie == QLatin1String("remembered") ? alt : QString());
}

// The fields are changed to values that differ from the options before Cancel is pressed. If the
// form wrote to the options while being edited, the file name or the 7 copies would show up.
void TestPrintOutput::cancelledSetupChangesNothing()
{
    ReportSystem system;
    system.output.destination = Destination::Preview;
    system.output.print.copies = 3;
    // ReportSystemSetup blocks in its own event loop. The timer is therefore started beforehand
    // and fires inside that loop, when the form is the active modal window.
    QTimer::singleShot(0, [] {
        auto *setup = qobject_cast<TPrintSetupForm *>(QApplication::activeModalWidget());
        QVERIFY(setup);
        // This set-up asks the real system for printers, so the texts for a missing printer can
        // only be checked on a machine that has none.
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            QCOMPARE(setup->PrinterLabel->text(), QStringLiteral("Kein Drucker installiert"));
            QVERIFY(!setup->PrinterRB->isEnabled());
            QVERIFY(setup->PreviewRB->isChecked());
        }
        setup->FileRB->setChecked(true);
        setup->editFileName->setText(QStringLiteral("/tmp/nie.pdf"));
        setup->CopiesED->setText(QStringLiteral("7"));
        setup->CancelBB->click();
    });
    QVERIFY(!ReportSystemSetup(system, QString()));
    QCOMPARE(int(system.output.destination), int(Destination::Preview));
    QCOMPARE(system.output.fileName, QString());
    QCOMPARE(system.output.print.copies, 3);
}

// The set-up's and the preview's file dialogs open in the folder the run gave them, not in the
// program's data folder.
void TestPrintOutput::fileDialogsOpenInTheFolderGiven()
{
    const QString folder = m_prog->file(QStringLiteral("Listen"));
    // Points the data folder somewhere else, so that a dialog falling back to it would record a
    // different directory.
    Settings.DataDir = m_prog->file(QStringLiteral("anderswo"));
    ReportSystem system;
    QTimer::singleShot(0, [] {
        auto *setup = qobject_cast<TPrintSetupForm *>(QApplication::activeModalWidget());
        QVERIFY(setup);
        setup->FileRB->setChecked(true);
        setup->FileNameSB->click();
        setup->CancelBB->click();
    });
    QVERIFY(!ReportSystemSetup(system, folder));
    // A second timer for the second modal window. It must be started after the set-up has closed,
    // or it would fire in the set-up's loop and find the wrong form.
    QTimer::singleShot(0, [] {
        auto *preview = qobject_cast<TPreviewForm *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        preview->actnFile_Open();
        preview->actnFile_Save();
        preview->reject();
    });
    ReportSystemPreview(system, ThreePages(), folder);
    // One request from the browse button of the set-up, one each from Open and Save in the
    // preview.
    QCOMPARE(m_answers->fileRequests.size(), 3);
    for (const UserDialogs::FileRequest &r : std::as_const(m_answers->fileRequests))
        QCOMPARE(r.directory, folder);
}

void TestPrintOutput::previewPrintsRangeAndCopies()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TPreviewForm preview(ThreePages());
    preview.Printers = OnePrinter;
    const QString pdf = m_prog->file(QStringLiteral("TEMP/druck.pdf"));
    // Redirects the print job into a PDF file just before printing, so the whole path through the
    // printer code runs without a device.
    preview.PreparePrinter = [&pdf](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    preview.PrintOptions.print.copies = 2;
    // The set-up asks for pages 2 to 3; a PDF cannot copy by itself, so both copies are passes.
    QTimer::singleShot(0, [] {
        auto *setup = qobject_cast<TPrintSetupForm *>(QApplication::activeModalWidget());
        QVERIFY(setup);
        QCOMPARE(setup->CopiesED->text(), QStringLiteral("2"));
        setup->PagesRB->setChecked(true);
        setup->FromED->setText(QStringLiteral("2"));
        setup->ToED->setText(QStringLiteral("3"));
        setup->bbtnOKClick();
    });
    preview.actnFile_Print();
    const QString text = PdfText(pdf);
    // Pages 2 and 3 in two passes make 2 * 2 = 4 pages, and each page's last line appears twice.
    // Page 1 must be missing altogether.
    QCOMPARE(text.count(QLatin1Char('\f')), 4);
    QCOMPARE(text.count(QStringLiteral("Seite 2 Zeile 40")), 2);
    QCOMPARE(text.count(QStringLiteral("Seite 3 Zeile 40")), 2);
    QVERIFY(!text.contains(QStringLiteral("Seite 1 Zeile")));
}

void TestPrintOutput::previewPaging()
{
    TPreviewForm preview(ThreePages());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.Nav().page, 1);
    QCOMPARE(preview.PageLabel->text(), QStringLiteral("von 3"));
    QVERIFY(!preview.actnPage_First->isEnabled());
    QVERIFY(preview.actnPage_Next->isEnabled());

    // The keys to press and the page expected afterwards. The third "n" stays on 3, the last page.
    struct Step {
        const char *keys;
        int page;
    };
    preview.PageEdit->setFocus();
    // A letter typed into the page field is a command, not text.
    for (const Step &s : {Step{"n", 2}, Step{"n", 3}, Step{"n", 3}, Step{"p", 2}, Step{"b", 1}, Step{"E", 3}}) {
        QTest::keyClicks(preview.PageEdit, QString::fromLatin1(s.keys));
        QCOMPARE(preview.Nav().page, s.page);
        // The field has to show the page number again after each command, so the letter itself
        // must never remain in it.
        QCOMPARE(preview.PageEdit->text(), QString::number(s.page));
    }
    QVERIFY(!preview.actnPage_Next->isEnabled());
    QCOMPARE(preview.sbarMain->currentMessage(), QStringLiteral("Seite 3 von 3"));

    preview.PageEdit->selectAll();
    QTest::keyClicks(preview.PageEdit, QStringLiteral("2."));
    QCOMPARE(preview.PageEdit->text(), QStringLiteral("2")); // "." refused
    QTest::keyClick(preview.PageEdit, Qt::Key_Return);
    QCOMPARE(preview.Nav().page, 2);
    // After Return the number is selected, so that the next digits replace it and are not
    // appended.
    QCOMPARE(preview.PageEdit->selectedText(), QStringLiteral("2"));
    preview.PageEdit->selectAll();
    QTest::keyClicks(preview.PageEdit, QStringLiteral("9"));
    QTest::keyClick(preview.PageEdit, Qt::Key_Return);
    QCOMPARE(preview.Nav().page, 3); // beyond the report: its last page
    preview.actnPage_First->trigger();
    QCOMPARE(preview.Nav().page, 1);

    // Jumping through the input box, which gets its answer from the queue as the file dialogs do.
    m_answers->inputAnswers = {QStringLiteral("2")};
    preview.GotoPage1();
    QCOMPARE(preview.Nav().page, 2);
    QCOMPARE(m_answers->inputRequests.first().caption, QStringLiteral("Springe zu Seite"));

    // Typed into the page field like the paging letters, "x" closes the window.
    QTest::keyClicks(preview.PageEdit, QStringLiteral("x"));
    QVERIFY(!preview.isVisible());
}

void TestPrintOutput::previewZoom()
{
    TPreviewForm preview(ThreePages());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.ZoomEdit->text(), QStringLiteral("100.0"));
    const QSize at100 = preview.PageView->Image().size();
    // The lines start at the same left edge, so this measures the width of the longest text
    // without the margin. It is the base for the comparison at 200 percent.
    const int ink100 = InkWidth(preview.PageView->Image());
    QVERIFY(ink100 > 0);
    // The keys go to the window and not to one of the number fields. Two presses lead from 100 to
    // 120.
    preview.setFocus();
    QTest::keyClicks(&preview, QStringLiteral("++"));
    QCOMPARE(preview.Nav().zoom, 120.0);
    QVERIFY(preview.PageView->Image().width() > at100.width());
    preview.SetZoom(200);
    // The texts grow with the page, not only their places.
    const double grown = double(InkWidth(preview.PageView->Image())) / ink100;
    // Twice the zoom should give twice the text width. The margin of 5 percent either way allows
    // for rounding of glyphs to pixels.
    QVERIFY2(grown > 1.9 && grown < 2.1, qPrintable(QString::number(grown)));
    // Zoom stays within 10 and 200: the commands do nothing at the limits, and a step out from 15
    // stops at 10.
    preview.actnZoom_In->trigger();
    QCOMPARE(preview.Nav().zoom, 200.0);
    preview.SetZoom(10);
    preview.actnZoom_Out->trigger();
    QCOMPARE(preview.Nav().zoom, 10.0);
    preview.SetZoom(15);
    preview.actnZoom_Out->trigger();
    QCOMPARE(preview.Nav().zoom, 10.0);

    preview.ZoomEdit->setFocus();
    preview.ZoomEdit->selectAll();
    QTest::keyClicks(preview.ZoomEdit, QStringLiteral("75.55"));
    // The second decimal is refused as it is typed; the value is not rounded.
    QCOMPARE(preview.ZoomEdit->text(), QStringLiteral("75.5")); // one decimal
    QTest::keyClick(preview.ZoomEdit, Qt::Key_Return);
    QCOMPARE(preview.Nav().zoom, 75.5);

    // Page width: the page fills the view's width; whole page: it fits in both directions.
    preview.ZoomToPageWidth();
    // Measured after fitting to the width, so the space of a vertical scroll bar, if one is shown,
    // is already taken off. The whole-page check below uses the same value.
    const int view = preview.ScrollBox1->viewport()->width();
    QVERIFY(qAbs(preview.PageView->Image().width() - view) <= 3);
    preview.ZoomToPage();
    QVERIFY(preview.PageView->Image().height() <= preview.ScrollBox1->viewport()->height());
    QVERIFY(preview.PageView->Image().width() <= view);
}

void TestPrintOutput::previewSpeaksGerman_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("Datei") << "&Datei" << QStringList{"&Öffnen", "&Speichern unter ...", "&Drucken", "&Beenden"};
    QTest::newRow("Seite") << "&Seite" << QStringList{"&Erste", "&Vorige", "&Nächste", "&Letzte", "&Springe zu Seite"};
    QTest::newRow("Zoom") << "&Zoom"
                          << QStringList{"Ver&größern", "Ver&kleinern", "Seite &einpassen", "Seiten&breite einpassen"};
}

// Looks the menu up by its exact title and compares its items in order, leaving out separators.
// The access letters only have to differ within one menu.
void TestPrintOutput::previewSpeaksGerman()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    TPreviewForm preview(ThreePages());
    QMenu *found = nullptr;
    for (QAction *a : preview.MainMenu->actions())
        if (a->text() == menu)
            found = a->menu();
    QVERIFY(found);
    QStringList texts;
    QSet<QChar> letters;
    for (QAction *a : found->actions()) {
        if (a->isSeparator())
            continue;
        texts << a->text();
        const qsizetype amp = a->text().indexOf(u'&');
        QVERIFY2(amp >= 0, qPrintable(a->text()));
        // Compared in lower case, since Alt plus a letter makes no difference between "E" and "e".
        const QChar letter = a->text().at(amp + 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(a->text())); // each item its own letter
        letters.insert(letter);
        // Hints in German too, and no placeholder signs.
        for (const QString &english : {QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"), QStringLiteral("Exit"),
                                       QStringLiteral("Go to"), QStringLiteral("#")})
            QVERIFY2(!a->text().contains(english) && !a->toolTip().contains(english), qPrintable(a->toolTip()));
    }
    QCOMPARE(texts, items);
}

// Every button and field of the tool bar in view at 1,000 pixels, none behind the extension "»".
void TestPrintOutput::previewToolBarFitsAThousandPixels()
{
    TPreviewForm preview(ThreePages());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // What the bar needs with every item shown, against the window's 1,000 pixels.
    const int needed = preview.ToolBar->sizeHint().width();
    QVERIFY2(needed <= 1000, qPrintable(QString::number(needed)));
    preview.ToolBar->setFixedWidth(needed);
    // Lets the bar lay itself out at the new width; before that the visibility of its items would
    // still be that of the old width.
    QApplication::processEvents();
    QStringList hidden;
    for (QAction *a : preview.ToolBar->actions()) {
        // An item without room is hidden by the tool bar's layout, so visibility shows which ones
        // went behind the extension. Fields without an icon text are reported by their class name.
        QWidget *w = preview.ToolBar->widgetForAction(a);
        if (!a->isSeparator() && w && !w->isVisible())
            hidden << (a->iconText().isEmpty() ? w->metaObject()->className() : a->iconText());
    }
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u'|')));
}

void TestPrintOutput::previewScrollsAcrossPages()
{
    TPreviewForm preview(ThreePages());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Large enough for the page to be taller than the view. The check on the scroll bar's maximum
    // secures this, as the key would otherwise have nothing to scroll.
    preview.SetZoom(150);
    QScrollBar *v = preview.ScrollBox1->verticalScrollBar();
    QVERIFY(v->maximum() > 0);
    preview.setFocus();
    // One step before the end: the first Down only reaches the bottom, and just the next one turns
    // to page 2, at its top. Up from there leads back to the bottom of page 1, where the reader
    // came from.
    v->setValue(v->maximum() - 1);
    QTest::keyClick(&preview, Qt::Key_Down);
    QCOMPARE(preview.Nav().page, 1);
    QCOMPARE(v->value(), v->maximum());
    QTest::keyClick(&preview, Qt::Key_Down);
    QCOMPARE(preview.Nav().page, 2);
    QCOMPARE(v->value(), v->minimum());
    QTest::keyClick(&preview, Qt::Key_Up);
    QCOMPARE(preview.Nav().page, 1);
    QCOMPARE(v->value(), v->maximum());
}

void TestPrintOutput::saveAndReopen()
{
    const PageStream pages = ThreePages();
    TPreviewForm preview(pages);
    const QString file = m_prog->file(QStringLiteral("liste.ndr"));
    m_answers->fileAnswers = {file};
    preview.actnFile_Save();
    // The preview's save dialog offers PDF first, unlike the set-up's list, which begins with the
    // program's own format.
    QCOMPARE(m_answers->fileRequests.first().filter.section(QStringLiteral(";;"), 0, 0),
             QStringLiteral("Adobe Acrobat (PDF) (*.pdf)"));
    // Where it went, in the preview's own status bar.
    QCOMPARE(m_answers->statusTexts,
             QStringList{QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(file)});

    // An empty preview has nothing to save, so Save is disabled until a file has been opened.
    TPreviewForm other(PageStream{});
    QVERIFY(!other.actnFile_SaveAction->isEnabled());
    m_answers->fileAnswers = {file};
    other.actnFile_Open();
    QCOMPARE(other.Pages().pageCount(), 3);
    QVERIFY(other.windowTitle().endsWith(QStringLiteral(" - [ liste.ndr ]")));
    // The texts are compared page by page first, as a difference there is easy to read. The saved
    // bytes below then cover everything else the format stores.
    for (int p = 0; p < 3; ++p)
        QCOMPARE(other.Pages().pages[p].texts(), pages.pages[p].texts());
    QCOMPARE(other.Pages().save(), pages.save());
    QVERIFY(other.actnFile_SaveAction->isEnabled());
}

// Two kinds of damage: a file of the program's own that breaks off in the middle, and one with the
// right extension but foreign content. Each must give one message, and the first must name its
// file.
void TestPrintOutput::damagedFileRefused()
{
    QByteArray bytes = ThreePages().save();
    const QString cut = m_prog->file(QStringLiteral("cut.ndr"));
    const QString foreign = m_prog->file(QStringLiteral("foreign.ndr"));
    QVERIFY(WriteFile(cut, bytes.left(bytes.size() / 2)));
    QVERIFY(WriteFile(foreign, QByteArray("%PDF-1.4 not ours")));
    TPreviewForm preview(ThreePages());
    for (const QString &f : {cut, foreign}) {
        QVERIFY(!preview.OpenFile(f));
        QCOMPARE(preview.Pages().pageCount(), 3); // the shown report stays
    }
    QCOMPARE(m_answers->messages.size(), 2);
    QVERIFY(m_answers->messages.first().text.contains(QStringLiteral("cut.ndr")));
}

// Supplies main with an application object, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPrintOutput)
#include "tst_printoutput.moc"
