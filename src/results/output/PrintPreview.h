#pragma once
// The preview of a report's pages: zoom (page width, whole page, percent), paging with keys and
// buttons, printing from the preview through the set-up's page range, saving the pages in our own
// format or through a renderer, and opening a saved file again.
#include "platform/report/PageStream.h"
#include "platform/report/ReportEngine.h"
#include "results/output/PrintSetup.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QScrollArea;
class QStatusBar;
class QToolBar;

// Page and zoom arithmetic, without a window.
struct TPreviewNav {
    static constexpr double MinZoom = 10;
    static constexpr double MaxZoom = 200;

    int page = 1; // 1-based
    int pageCount = 0;
    double zoom = 100;
    double zoomStep = 10;

    // Clamped to the report's pages; true when the page changed.
    bool SetPage(int p);
    bool SetZoom(double z); // clamped to MinZoom..MaxZoom
    void ZoomIn() { SetZoom(zoom + zoomStep); }
    // Only while the factor is above the step.
    void ZoomOut()
    {
        if (zoom > zoomStep)
            SetZoom(zoom - zoomStep);
    }
    // The zoom at which a page of that size (inches) fills the width or the whole of a view of
    // that many pixels at `dpi` pixels per inch (100 %).
    static double FitWidth(int viewWidth, double pageWidth, double dpi);
    static double FitPage(int viewWidth, int viewHeight, double pageWidth, double pageHeight, double dpi);
};

// Draws the current page of the stream at the zoom; the picture is made once per page and zoom.
class TPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPage(QWidget *parent = nullptr);
    void SetPage(const Rpt::PageStream *stream, int index, double zoom, double dpi);
    const QImage &Image() const { return m_image; }
    QSize sizeHint() const override { return m_image.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewForm(Rpt::PageStream pages, QWidget *parent = nullptr);
    ~TPreviewForm() override;

    const Rpt::PageStream &Pages() const { return m_pages; }
    const TPreviewNav &Nav() const { return m_nav; }
    double ScreenDpi() const { return m_dpi; }

    void ShowPage(int page, bool atBottom = false);
    void SetZoom(double zoom);
    void ZoomToPageWidth();
    void ZoomToPage();

    // File commands; each reports its own errors.
    bool OpenFile(const QString &fileName);
    bool SaveFile(const QString &fileName);
    void actnFile_Open();
    void actnFile_Save();
    void actnFile_Print();
    void GotoPage1();

    // Prints from the preview with the output options of the set-up; the printer is made here,
    // `PreparePrinter` may adjust it first (tests send it to a PDF file).
    std::function<void(QPrinter &)> PreparePrinter;
    // The printers the set-up offers; empty: the machine's.
    TSetupPrinters Printers;
    // Printer, copies and the like, as the set-up last chose them; the page range is asked anew.
    Rpt::OutputOptions PrintOptions;
    // A ".prn" file is saved for the printer of PrintOptions through these.
    PrinterFile::TCupsPlaces Cups;
    // Where the file dialogs open.
    QString Folder;

    QScrollArea *ScrollBox1 = nullptr;
    TPreviewPage *PageView = nullptr;
    QStatusBar *sbarMain = nullptr;
    QToolBar *ToolBar = nullptr;
    QMenuBar *MainMenu = nullptr;
    QLineEdit *PageEdit = nullptr;
    QLabel *PageLabel = nullptr;
    QLineEdit *ZoomEdit = nullptr;
    QAction *actnFile_OpenAction = nullptr;
    QAction *actnFile_SaveAction = nullptr;
    QAction *actnFile_PrintAction = nullptr;
    QAction *actnFile_Exit = nullptr;
    QAction *actnPage_First = nullptr;
    QAction *actnPage_Previous = nullptr;
    QAction *actnPage_Next = nullptr;
    QAction *actnPage_Last = nullptr;
    QAction *actnZoom_In = nullptr;
    QAction *actnZoom_Out = nullptr;
    QAction *actnZoom_PageWidth = nullptr;
    QAction *actnZoom_Page = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool HandleKey(QKeyEvent *event);
    bool HandleChar(QObject *watched, QKeyEvent *event);
    void Refresh();
    void UpdateActions();
    void ApplyPageEdit();
    void ApplyZoomEdit();

    Rpt::PageStream m_pages;
    TPreviewNav m_nav;
    double m_dpi = 96;
};

// The preview of a finished run, shown modally; its file dialogs open in `folder`.
void ReportSystemPreview(Rpt::ReportSystem &system, const Rpt::PageStream &pages, const QString &folder,
                         QWidget *parent = nullptr);
