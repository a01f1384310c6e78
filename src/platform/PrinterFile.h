#pragma once
// A file in a printer's own language (PostScript, PCL, a raster format), made from a PDF the way
// the spooler would make it for that printer: through CUPS's filter chain of the printer's PPD
// (the program cupsfilter, with every filter the PPD names). A printer without a PPD (a raw or
// driverless queue) has no such chain; that, a missing program or filter and a PPD that cannot
// be read are said in German sentences.
#include <QSizeF>
#include <QString>

namespace PrinterFile {

// Where the machine keeps what the chain needs. Empty fields are found on the machine; tests
// bring their own.
struct TCupsPlaces {
    QString ppdDir;     // the queues' PPDs "<queue>.ppd"; empty: $CUPS_SERVERROOT/ppd, else /etc/cups/ppd
    QString cupsfilter; // the program; empty: on PATH or in the system's sbin folders
    // When the folder holds none (or may not be read), the PPD the CUPS scheduler hands out.
    bool askScheduler = true;
};

struct TJob {
    int copies = 1;
    bool duplex = false;
    // The list's paper, upright, in inches; it goes to the filters so that the queue's default
    // paper does not scale the pages. Empty: the queue's default.
    QSizeF pageInches;
};

// Writes `pdfFile` as `target` in the language of `printer`, whole or not at all; the filters'
// output goes to the file as it comes, never whole into memory. Empty when it was written, else
// why not.
QString WriteFromPdf(const QString &pdfFile, const QString &printer, const QString &target,
                     const TCupsPlaces &places = {}, const TJob &job = {});

} // namespace PrinterFile
