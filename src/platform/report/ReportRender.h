#pragma once
// Drawing a page stream: onto any painter, into a PDF file, onto a printer, into an HTML file.
#include "platform/report/PageStream.h"

#include <QFont>
#include <QString>
#include <QVector>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace Rpt {

QFont MakeFont(const QString &family, double pointSize, quint8 style);

// The device the layout measures texts on (600 dpi), so that pages come out the same on every
// output.
QPaintDevice *MeasureDevice();
constexpr double kMeasureDpi = 600.0;

// Draws one page; the painter's device is taken to have `dpi` pixels per inch and the page's
// top left corner at the painter's origin.
void PaintPage(QPainter &painter, const PageStream &stream, int pageIndex, double dpi);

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

// Page numbers (1-based) of a selection such as "1-3,5,8-" within 1..pageCount, in order,
// without repeats; nonsense parts are ignored.
QVector<int> ParsePageSelection(const QString &selection, int pageCount);

// Prints through an already configured printer (device, or PDF output for tests). A device that
// cannot make copies itself gets one pass per copy.
void PrintPages(const PageStream &stream, QPrinter &printer, const PrintOptions &options);

} // namespace Rpt
