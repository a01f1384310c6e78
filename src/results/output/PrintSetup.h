#pragma once
// The output set-up asked before every report run: printer, preview or file (in our own page
// format, in the chosen printer's own language or through a renderer), copies, collation and duplex; and, printing from the preview,
// the page range. What the window's fields say is one value (TPrintSetupChoice); turning it into
// the run's output options is a function a test can call without the window.
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

// One entry of the format list: our own page format, the chosen printer's own language (through
// its PPD's filters), then the renderers.
struct TOutputFormat {
    QString name;   // "Internes Format (NDR)", "Adobe Acrobat (PDF)"
    QString filter; // "*.ndr"
    QString extension;
    Rpt::FileFormat format;
};
QVector<TOutputFormat> OutputFormats();
// The file dialog's filter in Qt form, one entry per format.
QString OutputFormatFilter();
// The index of the first format whose name contains `text`; 0 when none.
int OutputFormatIndex(const QString &text);

struct TPrintSetupChoice {
    enum Ziel { Drucker, Voransicht, Datei } ziel = Voransicht;
    QString dateiName;
    int format = 0; // index into OutputFormats()
    QString printerName;
    QString kopien = QStringLiteral("1");
    bool sortieren = false;
    bool duplex = false;
    bool duplexErlaubt = true; // the printer has it

    // Printing from the preview.
    bool fromPreview = false;
    enum Bereich { Alle, Auswahl, Seiten } bereich = Alle;
    QString auswahl; // "1-3,5"
    QString von, bis;
    // The file the browse dialog chose just now: it asked about replacing it already.
    QString gewaehlt;
};

// A printer as the set-up offers it.
struct TSetupPrinter {
    QString name;
    QString label; // "Laser" or "Laser auf Büro"
    bool duplex = false;
};
// The printers to offer, the default one first: the machine's, unless a caller brings its own.
using TSetupPrinters = std::function<QVector<TSetupPrinter>()>;
QVector<TSetupPrinter> MachinePrinters();

// The chosen file name with the format's extension when the name itself (not its folder) has
// none: only our own format and the printer's add one; a renderer takes the name as typed.
QString OutputFileName(const QString &typed, int format);

// The existing file that output to a file would replace without having been chosen in the
// browse dialog (a name remembered from an earlier list, or typed): the set-up asks first. Empty
// when there is nothing to ask.
QString ReplacedFileToAsk(const TPrintSetupChoice &choice);
QString ReplaceQuestion(const QString &file);

// Writes the choice into `out`. An error text (German, for a message) and `out` unchanged when
// the choice cannot be carried out: no file name, a page range that is no range of the report
// (`pageCount` pages). Invalid copies are ignored.
QString ApplyPrintSetup(const TPrintSetupChoice &choice, int pageCount, Rpt::OutputOptions &out);

// The window. It shows what `out` holds and, on "Weiter (F2)", writes the choice into it; a
// refused choice keeps the window open with the message.
class TPrintSetupForm : public QDialog {
    Q_OBJECT
public:
    TPrintSetupForm(Rpt::OutputOptions &out, bool fromPreview, int pageCount, const QString &currentPage,
                    QWidget *parent = nullptr, TSetupPrinters printers = {});

    TPrintSetupChoice Choice() const;

    // Where the output file's dialog opens.
    QString Folder;

    QLabel *PrinterLabel = nullptr;
    QPushButton *bbtnOK = nullptr;
    QPushButton *CancelBB = nullptr;
    QPushButton *SetupBB = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QRadioButton *PrinterRB = nullptr;
    QRadioButton *PreviewRB = nullptr;
    QRadioButton *FileRB = nullptr;
    QLineEdit *editFileName = nullptr;
    QToolButton *FileNameSB = nullptr;
    QComboBox *cboxFormat = nullptr;
    QRadioButton *AllRB = nullptr;
    QRadioButton *SelectionRB = nullptr;
    QRadioButton *PagesRB = nullptr;
    QLabel *SelectionLabel = nullptr;
    QLineEdit *SelectionED = nullptr;
    QLabel *FromLabel = nullptr;
    QLabel *ToLabel = nullptr;
    QLineEdit *FromED = nullptr;
    QLineEdit *ToED = nullptr;
    QLabel *CopiesLabel = nullptr;
    QLineEdit *CopiesED = nullptr;
    QCheckBox *CollateCK = nullptr;
    QCheckBox *DuplexCK = nullptr;

    void bbtnOKClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateDestination();
    void UpdateRange();
    void UpdatePrinter();
    void BrowseFile();
    void SetupPrinter();

    Rpt::OutputOptions &m_out;
    TSetupPrinters m_printers;
    bool m_fromPreview;
    int m_pageCount;
    QString m_currentPage;
    QString m_printerName;
    bool m_hasPrinter = false;
    QString m_gewaehlt;
};

// The set-up before a run: true when the run goes on (the report system's output is set). The
// file dialog opens in `folder`.
bool ReportSystemSetup(Rpt::ReportSystem &system, const QString &folder, QWidget *parent = nullptr);
