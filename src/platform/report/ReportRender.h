#pragma once
// Drawing a page stream: onto any painter, into a PDF file, onto a printer, into an HTML file.
#include "platform/PrinterFile.h"
#include "platform/report/PageStream.h"

#include <QFont>
#include <QString>
#include <QTextDocument>
#include <QVector>

#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace Rpt {

QFont MakeFont(const QString &family, double pointSize, quint8 style);

// The device the layout measures texts on (600 dpi), so that pages come out the same on every
// output.
QPaintDevice *MeasureDevice();
constexpr double kMeasureDpi = 600.0;

// Stored rich text (the free list header, a page-stream file) is laid out here: it loads no file
// and nothing from the network, so that an image or style sheet named in it draws nothing.
// Pictures come only from the program's own resources (":/…").
class StoredTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;
    // setHtml, then every picture that is not one of the program's own is replaced by nothing
    // (Qt's image handler would otherwise read the file itself).
    void setStoredHtml(const QString &html);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Height in inches of a text laid out in `width` inches (rich: as HTML, else plain, wrapped).
double TextBlockHeight(const QString &text, const QFont &font, double width, bool rich);

// A one-line text fitted into its field: first set smaller, down to a floor; then, where the
// field is tall enough, wrapped; only then cut at its end, so that its start always shows
// whatever the alignment. A trailing run of fill dots only takes the room that is left.
struct FittedText {
    QString text;
    double fontSize = 0;
    bool wrap = false;
    bool cut = false; // then drawn from the field's left edge whatever its alignment
};
constexpr double kFitFloor = 0.7; // of the designed size
// Inches a fitted text leaves free inside its field, so that neighbouring columns never touch.
constexpr double kFieldGap = 0.04;
class ShapedTextCache;
// With `shaped`, a text is measured by the line it is then drawn from: the cache keeps it for the
// PDF, whose pixels are the measuring ones, so the text is shaped once for both.
FittedText FitText(const QString &text, const QString &family, double pointSize, quint8 style, double width,
                   double height, ShapedTextCache *shaped = nullptr);
// Inches a text set smaller than its designed size moves down so that its baseline stays where
// the designed size has it: a shrunk name stands on the line of the row, not at the field's top.
double BaselineDrop(const QString &family, double pointSize, double shrunkSize, quint8 style);

// Pixels per inch for drawing a page into an image at `pixelsPerInch`, lowered where the image
// would grow beyond kMaxImagePixels (a page as large as a PDF allows, zoomed in).
constexpr qint64 kMaxImagePixels = 32LL * 1024 * 1024;
double BoundedImageScale(const Page &page, double pixelsPerInch);

// One-line texts shaped for one output device, kept across its pages: a list repeats most of its
// texts (labels, clubs, classes) on every page, and shaping is most of what drawing them costs.
// It holds a bounded number of texts: those not used for a while go, the rest stay.
class ShapedTextCache {
public:
    ShapedTextCache();
    ~ShapedTextCache();
    ShapedTextCache(const ShapedTextCache &) = delete;
    ShapedTextCache &operator=(const ShapedTextCache &) = delete;

    // The advance in device pixels of `text` as one line in that font, shaped on `device` and kept
    // for drawing it; nothing when the text is not held and the cache has no room left for
    // measuring (a shaping made for measuring only is five times the cost of the metrics).
    std::optional<double> Advance(const QString &text, const QString &family, double pointSize, quint8 style,
                                  QPaintDevice *device);
    // True when a one-line text is surely no wider than `width` device pixels of the measuring
    // device, told from its letters' own widths with room for any kerning: most texts of a list
    // fit their field by far and need no shaping to show it. False says nothing.
    bool SurelyFits(const QString &text, const QString &family, double pointSize, quint8 style, double width);
    size_t Size() const; // texts held

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Draws one page; the painter's device is taken to have `dpi` pixels per inch and the page's
// top left corner at the painter's origin. A cache, when given, belongs to the painter's device.
void PaintPage(QPainter &painter, const PageStream &stream, int pageIndex, double dpi,
               ShapedTextCache *cache = nullptr);

// Throws EReportError when the file cannot be written.
void WritePdf(const PageStream &stream, const QString &fileName);
void WriteHtml(const PageStream &stream, const QString &fileName);

struct PrintOptions {
    int fromPage = 1;
    int toPage = 9999;
    QString selection; // "1-3,5"; when not empty it wins over the range
    int copies = 1;
    bool collate = false;
    bool duplex = false;
};

// The pages in the printer's own language, through the filter chain of its PPD (the system's
// default printer when `printer` is empty); duplex and the first page's paper go into the job,
// the copies do not: the file holds the list once. Throws
// EReportError with the reason when the printer or the machine cannot make it.
void WritePrinterFile(const PageStream &stream, const QString &fileName, const QString &printer,
                      const PrintOptions &options, const PrinterFile::TCupsPlaces &places);

// Page numbers (1-based) of a selection such as "1-3,5,8-" within 1..pageCount, in order,
// without repeats; nonsense parts are ignored.
QVector<int> ParsePageSelection(const QString &selection, int pageCount);

// Prints through an already configured printer (device, or PDF output for tests). A device that
// cannot make copies itself gets one pass per copy.
void PrintPages(const PageStream &stream, QPrinter &printer, const PrintOptions &options);
// A report's title as the name of a print job: the print spooler reads the name as 8-bit text and
// garbles the rest, so dashes become "-", umlauts and "ß" their two-letter forms, other letters
// lose their accents and any other sign outside ASCII goes.
QString PrintJobTitle(const QString &title);

} // namespace Rpt
