/*
 * Shows finished report pages in a dialog and routes paging and zooming from menu, tool bar, typed
 * fields and keys into ShowPage and SetZoom. Those two ask TPreviewNav, which clamps the value and
 * tells whether anything changed; a change leads to Refresh, which has TPreviewPage render the
 * page into an image and brings fields and actions in line. Key presses on the child widgets
 * arrive through an event filter, where navigation keys are tried before single characters.
 * Loading and the constructor fill m_pages and m_nav.pageCount together, and both must keep
 * matching because the page number indexes the stream. ReportSystemPreview runs the dialog and
 * carries the printer choice back.
 */
#include "results/output/PrintPreview.h"

#include "core/ErrorText.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportRender.h"
#include "results/output/PrintSetup.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Rpt;

// --- arithmetic -------------------------------------------------------------------------------

bool TPreviewNav::SetPage(int p)
{
    // Without pages the number stays 1, which also keeps std::clamp from getting an upper bound
    // below its lower one. With 5 pages, 0 becomes 1 and 9 becomes 5, so callers may pass page - 1
    // or page + 1 unchecked.
    const int clamped = pageCount <= 0 ? 1 : std::clamp(p, 1, pageCount);
    if (clamped == page)
        return false;
    page = clamped;
    return true;
}

bool TPreviewNav::SetZoom(double z)
{
    // NaN compares false with both limits, so std::clamp would let it through and it would end up
    // as the zoom.
    if (!std::isfinite(z))
        return false;
    const double clamped = std::clamp(z, MinZoom, MaxZoom);
    // Differences this small are rounding noise and must not cost a new rendering. The clamped
    // value is compared, so asking for 250 while at 200 is no change either.
    if (std::abs(clamped - zoom) < 1e-9)
        return false;
    zoom = clamped;
    return true;
}

double TPreviewNav::FitWidth(int viewWidth, double pageWidth, double dpi)
{
    // A page without width or a device without resolution would mean a division by zero; 100 % is
    // the answer instead.
    if (pageWidth <= 0 || dpi <= 0)
        return 100;
    // A page 8 inches wide at 96 dpi takes 768 pixels at 100 %, so a view of 1152 pixels gives
    // 150. A view of 2304 would give 300 and is held at 200.
    return std::clamp(100.0 * viewWidth / (pageWidth * dpi), MinZoom, MaxZoom);
}

double TPreviewNav::FitPage(int viewWidth, int viewHeight, double pageWidth, double pageHeight, double dpi)
{
    // Without a usable height the width alone decides.
    if (pageHeight <= 0)
        return FitWidth(viewWidth, pageWidth, dpi);
    // The tighter side wins so that both fit. For 8 x 10 inches at 96 dpi in a view of 768 x 480
    // the width allows 100 %, the height only 50 %, and the result is 50.
    return std::min(FitWidth(viewWidth, pageWidth, dpi),
                    std::clamp(100.0 * viewHeight / (pageHeight * dpi), MinZoom, MaxZoom));
}

// --- the page ---------------------------------------------------------------------------------

TPreviewPage::TPreviewPage(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// Renders one page into m_image and gives the widget the image's size, from which the scroll area
// derives its scroll range. The index is 0-based, while TPreviewNav counts from 1. The stream is
// only read during the call; the widget keeps no pointer to it.
void TPreviewPage::SetPage(const PageStream *stream, int index, double zoom, double dpi)
{
    // Also taken for a report without pages: index 0 is then already past the end. The old picture
    // must go, or it would stay on screen.
    if (!stream || index < 0 || index >= stream->pageCount()) {
        m_image = QImage();
        resize(0, 0);
        update();
        return;
    }
    const Page &pg = stream->pages[index];
    // Pixels per inch: 96 dpi at 150 % asks for 144. Size, resolution and painting below must all
    // use the bounded result rather than this product, or text and page would no longer match.
    const double scale = BoundedImageScale(pg, dpi * zoom / 100.0);
    // A QImage with a side of 0 is a null image that QPainter cannot draw on, hence at least one
    // pixel each way.
    const QSize size(std::max(1, int(std::lround(pg.width * scale))), std::max(1, int(std::lround(pg.height * scale))));
    m_image = QImage(size, QImage::Format_RGB32);
    // Fonts are sized in points by the device's resolution: it must be the zoomed one.
    m_image.setDotsPerMeterX(int(std::lround(scale / 0.0254)));
    // QImage wants dots per metre and an inch is 0.0254 m, so 96 per inch become 3780.
    m_image.setDotsPerMeterY(int(std::lround(scale / 0.0254)));
    // A new QImage has uninitialised pixels; whatever the page leaves unpainted would show as
    // garbage.
    m_image.fill(Qt::white);
    {
        // The block ends the painter before the finished image is shown.
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        PaintPage(p, *stream, index, scale);
    }
    resize(size);
    update();
}

// WA_OpaquePaintEvent promises Qt that every pixel gets painted here, as Qt no longer clears the
// background. The promise holds because SetPage keeps widget and image the same size.
void TPreviewPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

// --- the window -------------------------------------------------------------------------------

TPreviewForm::TPreviewForm(PageStream pages, QWidget *parent) : QDialog(parent), m_pages(std::move(pages))
{
    setWindowTitle(LoadStr(Msg::DlgDruckvoransicht));
    setFont(QFont(QStringLiteral("Arial"), 10));
    resize(615, 450);
    // The resolution that counts as 100 %; 96 steps in if the screen reports none.
    m_dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    m_nav.pageCount = m_pages.pageCount();

    // Adding the action to the dialog itself makes its shortcut work in the whole window, whether
    // or not a menu or the tool bar shows it. The dialog owns the action.
    auto act = [this](const QString &text, const QString &hint, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        // The two zoom steps come without a key sequence; their "+" and "-" are handled in
        // HandleChar.
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    actnFile_OpenAction = act(tr("&Öffnen"), tr("Gespeicherten Report öffnen"), QKeySequence(Qt::CTRL | Qt::Key_O),
                              [this] { actnFile_Open(); });
    actnFile_SaveAction = act(tr("&Speichern unter ..."), tr("Report speichern"), QKeySequence(Qt::CTRL | Qt::Key_S),
                              [this] { actnFile_Save(); });
    actnFile_PrintAction =
        act(tr("&Drucken"), tr("Drucken"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { actnFile_Print(); });
    actnFile_Exit = act(tr("&Beenden"), tr("Voransicht verlassen"), QKeySequence(), [this] { reject(); });
    actnPage_First =
        act(tr("&Erste"), tr("Zur ersten Seite"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ShowPage(1); });
    actnPage_Previous = act(tr("&Vorige"), tr("Zur vorigen Seite"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                            [this] { ShowPage(m_nav.page - 1); });
    actnPage_Next = act(tr("&Nächste"), tr("Zur nächsten Seite"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                        [this] { ShowPage(m_nav.page + 1); });
    actnPage_Last = act(tr("&Letzte"), tr("Zur letzten Seite"), QKeySequence(Qt::CTRL | Qt::Key_End),
                        [this] { ShowPage(m_nav.pageCount); });
    // Steps a copy, not m_nav: if m_nav already held the new zoom, SetZoom would see no change and
    // skip the rendering.
    actnZoom_In = act(tr("Ver&größern"), tr("Vergrößern (+)"), QKeySequence(), [this] {
        TPreviewNav n = m_nav;
        n.ZoomIn();
        SetZoom(n.zoom);
    });
    actnZoom_Out = act(tr("Ver&kleinern"), tr("Verkleinern (-)"), QKeySequence(), [this] {
        TPreviewNav n = m_nav;
        n.ZoomOut();
        SetZoom(n.zoom);
    });
    actnZoom_PageWidth = act(tr("Seiten&breite einpassen"), tr("Seitenbreite einpassen"),
                             QKeySequence(Qt::CTRL | Qt::Key_W), [this] { ZoomToPageWidth(); });
    actnZoom_Page = act(tr("Seite &einpassen"), tr("Seite einpassen"), QKeySequence(Qt::CTRL | Qt::Key_F),
                        [this] { ZoomToPage(); });
    auto *gotoPage = act(tr("&Springe zu Seite"), tr("Zu einer Seite springen"), QKeySequence(Qt::CTRL | Qt::Key_G),
                         [this] { GotoPage1(); });

    MainMenu = new QMenuBar(this);
    QMenu *datei = MainMenu->addMenu(tr("&Datei"));
    datei->addActions({actnFile_OpenAction, actnFile_SaveAction, actnFile_PrintAction});
    datei->addSeparator();
    datei->addAction(actnFile_Exit);
    QMenu *seite = MainMenu->addMenu(tr("&Seite"));
    seite->addActions({actnPage_First, actnPage_Previous, actnPage_Next, actnPage_Last});
    seite->addSeparator();
    seite->addAction(gotoPage);
    QMenu *zoom = MainMenu->addMenu(tr("&Zoom"));
    zoom->addActions({actnZoom_In, actnZoom_Out});
    zoom->addSeparator();
    zoom->addActions({actnZoom_Page, actnZoom_PageWidth});
    // The menus name the shortcuts their own way.
    actnZoom_Page->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_E)});
    // setShortcuts replaces the key given when the action was made, so the list has to name that
    // one again beside the second.
    actnZoom_PageWidth->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_B)});

    // The tool bar's buttons carry short texts (the hints say the rest): at 1,000 pixels every
    // button, the page and zoom fields and "Schließen" stay in view rather than behind "»".
    actnFile_SaveAction->setIconText(tr("Speichern"));
    // Tool buttons show the icon text, while the menus keep the full text of the same action.
    actnZoom_In->setIconText(tr("+"));
    actnZoom_Out->setIconText(tr("−"));
    actnZoom_PageWidth->setIconText(tr("Breite"));
    actnZoom_Page->setIconText(tr("Seite"));
    ToolBar = new QToolBar(this);
    ToolBar->addActions({actnFile_OpenAction, actnFile_SaveAction, actnFile_PrintAction});
    ToolBar->addSeparator();
    ToolBar->addActions({actnPage_First, actnPage_Previous, actnPage_Next, actnPage_Last});
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel(tr("Seite") + QLatin1Char(' '), ToolBar));
    PageEdit = new QLineEdit(ToolBar);
    // QLineEdit reports editingFinished only for acceptable input. The pattern therefore accepts
    // an empty field too, so that ApplyPageEdit gets to put the number back.
    PageEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), PageEdit));
    PageEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    ToolBar->addWidget(PageEdit);
    PageLabel = new QLabel(ToolBar);
    ToolBar->addWidget(PageLabel);
    ToolBar->addSeparator();
    ToolBar->addActions({actnZoom_In, actnZoom_Out, actnZoom_PageWidth, actnZoom_Page});
    ToolBar->addWidget(new QLabel(tr("Zoom:") + QLatin1Char(' '), ToolBar));
    ZoomEdit = new QLineEdit(ToolBar);
    ZoomEdit->setMaxLength(10);
    // Digits with at most one decimal after a point, the same form in which Refresh writes the
    // zoom, such as "100.0".
    ZoomEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]?)?")), ZoomEdit));
    ZoomEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    ToolBar->addWidget(ZoomEdit);
    ToolBar->addWidget(new QLabel(QStringLiteral(" %"), ToolBar));
    ToolBar->addSeparator();
    auto *close = ToolBar->addAction(tr("Schließen"), this, &QDialog::reject);
    close->setToolTip(tr("Voransicht schließen"));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    // Qt builds the right-click menu from the widget's own actions, which are the two added next.
    ScrollBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ScrollBox1->addActions({actnZoom_In, actnZoom_Out});
    // Made without a parent, since setWidget hands it to the scroll area, which then owns it.
    PageView = new TPreviewPage;
    ScrollBox1->setWidget(PageView);
    // The page must keep the size SetPage gives it; a resizable widget would be fitted to the
    // viewport instead.
    ScrollBox1->setWidgetResizable(false);
    sbarMain = new QStatusBar(this);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // A QDialog has no menu bar place of its own, so the layout reserves the room above its
    // contents.
    top->setMenuBar(MainMenu);
    top->addWidget(ToolBar);
    top->addWidget(ScrollBox1, 1);
    top->addWidget(sbarMain);

    // The child with the focus gets a key first and might use it up. The filter lets the dialog
    // see it before that.
    for (QObject *o : std::initializer_list<QObject *>{PageEdit, ZoomEdit, ScrollBox1, PageView, ToolBar})
        o->installEventFilter(this);
    connect(PageEdit, &QLineEdit::editingFinished, this, &TPreviewForm::ApplyPageEdit);
    connect(ZoomEdit, &QLineEdit::editingFinished, this, &TPreviewForm::ApplyZoomEdit);
    // Has to come last, because it writes to the fields, label, status bar and actions made above.
    Refresh();
}

// A field that has the focus while the window goes finishes its editing then: by that time this
// is no preview any more.
TPreviewForm::~TPreviewForm()
{
    // The children are still alive here, as QWidget deletes them only after this body. The list
    // must match the one in the constructor.
    for (QObject *o : std::initializer_list<QObject *>{PageEdit, ZoomEdit, ScrollBox1, PageView, ToolBar})
        o->removeEventFilter(this);
    PageEdit->disconnect(this);
    ZoomEdit->disconnect(this);
}

void TPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Maximises on the first show only, so that a later show keeps the size the user has given the
    // window. The flag is a dynamic property of the dialog.
    if (!property("shownOnce").toBool()) {
        setProperty("shownOnce", true);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

// Brings picture, fields, status bar and actions in line with m_nav. It renders the page each
// time, so ShowPage and SetZoom call it only after a real change. The scroll position is left to
// the caller.
void TPreviewForm::Refresh()
{
    PageView->SetPage(&m_pages, m_nav.page - 1, m_nav.zoom, m_dpi);
    PageEdit->setText(m_nav.pageCount > 0 ? QString::number(m_nav.page) : QString());
    PageLabel->setText(tr("von") + QLatin1Char(' ') + QString::number(m_nav.pageCount));
    // The width is taken from the new text, so the label has room when a file with more pages is
    // opened.
    PageLabel->setFixedWidth(PageLabel->fontMetrics().horizontalAdvance(PageLabel->text()) + 8);
    // One decimal, cut to the field's maximum length: 123.456 shows as 123.5 while m_nav keeps the
    // exact value.
    ZoomEdit->setText(QString::number(m_nav.zoom, 'f', 1).left(10));
    sbarMain->showMessage(tr("Seite") + QLatin1Char(' ') + QString::number(m_nav.page) + QLatin1Char(' ') + tr("von")
                          + QLatin1Char(' ') + QString::number(m_nav.pageCount));
    UpdateActions();
}

// On page 1 of 5 the first two paging actions are off and the other two on. A disabled action
// ignores trigger() as well, which HandleChar relies on for "+" and "-". Opening and leaving stay
// possible without pages.
void TPreviewForm::UpdateActions()
{
    const bool shown = m_nav.pageCount > 0;
    actnFile_SaveAction->setEnabled(shown);
    actnFile_PrintAction->setEnabled(shown);
    actnPage_First->setEnabled(shown && m_nav.page > 1);
    actnPage_Previous->setEnabled(shown && m_nav.page > 1);
    actnPage_Next->setEnabled(shown && m_nav.page < m_nav.pageCount);
    actnPage_Last->setEnabled(shown && m_nav.page < m_nav.pageCount);
    for (QAction *a : {actnZoom_In, actnZoom_Out, actnZoom_PageWidth, actnZoom_Page})
        a->setEnabled(shown);
}

// Shows the page and scrolls to its top, or to its bottom when the reader comes from the page
// after it. The scroll happens even if the number did not change, so asking for the current page
// returns to its edge.
void TPreviewForm::ShowPage(int page, bool atBottom)
{
    if (m_nav.SetPage(page))
        Refresh();
    // Read only after Refresh, because another page can have another height and so another
    // maximum.
    QScrollBar *v = ScrollBox1->verticalScrollBar();
    v->setValue(atBottom ? v->maximum() : v->minimum());
}

void TPreviewForm::SetZoom(double zoom)
{
    // Without a change the field may still hold what the user typed. Entering 500 at a zoom of 200
    // is such a case, and the field then shows 200.0 again.
    if (m_nav.SetZoom(zoom))
        Refresh();
    else
        ZoomEdit->setText(QString::number(m_nav.zoom, 'f', 1).left(10));
}

void TPreviewForm::ZoomToPageWidth()
{
    // The page number is 1 even without pages, so the access below would run past an empty list.
    if (m_nav.pageCount <= 0)
        return;
    const Page &pg = m_pages.pages[m_nav.page - 1];
    // Two pixels less leave room for rounding the page to whole pixels, which could otherwise
    // bring up a horizontal scroll bar.
    const int w = ScrollBox1->viewport()->width() - 2;
    SetZoom(TPreviewNav::FitWidth(w, pg.width, m_dpi));
}

void TPreviewForm::ZoomToPage()
{
    if (m_nav.pageCount <= 0)
        return;
    const Page &pg = m_pages.pages[m_nav.page - 1];
    const QSize v = ScrollBox1->viewport()->size() - QSize(2, 2);
    SetZoom(TPreviewNav::FitPage(v.width(), v.height(), pg.width, pg.height, m_dpi));
}

// Runs when the field loses the focus and, through eventFilter, on Enter. An empty field or a
// number too big for int fails the conversion, and the current page is written back.
void TPreviewForm::ApplyPageEdit()
{
    bool ok = false;
    const int p = PageEdit->text().trimmed().toInt(&ok);
    if (ok && p != m_nav.page)
        ShowPage(p);
    else
        PageEdit->setText(QString::number(m_nav.page));
}

// An empty field or a lone point is no number and is replaced by the current zoom. Values out of
// range go on to SetZoom, so 5 becomes 10.
void TPreviewForm::ApplyZoomEdit()
{
    bool ok = false;
    const double z = ZoomEdit->text().trimmed().toDouble(&ok);
    if (ok && std::abs(z - m_nav.zoom) > 1e-9)
        SetZoom(z);
    else
        ZoomEdit->setText(QString::number(m_nav.zoom, 'f', 1).left(10));
}

void TPreviewForm::GotoPage1()
{
    UserDialogs::InputRequest req;
    req.caption = LoadStr(Msg::DlgSpringeZuSeite);
    req.prompt = LoadStr(Msg::Seitennummer);
    req.value = QString::number(m_nav.page);
    QString value = req.value;
    if (!UserDialogs::getText(req, value))
        return;
    bool ok = false;
    const int p = value.trimmed().toInt(&ok);
    // Text that is no number and negative numbers are dropped without a message. A 0 gets through
    // and ShowPage turns it into page 1, just as a number past the end leads to the last page.
    if (ok && p >= 0 && p != m_nav.page)
        ShowPage(p);
}

// Scrolls and turns pages by key code. True means the key is used up; false hands it on to
// HandleChar, the focused field or the action shortcuts.
bool TPreviewForm::HandleKey(QKeyEvent *e)
{
    // Keys of the number pad carry an extra modifier that would fail the comparisons below.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool plainOrCtrl = mods == Qt::NoModifier || mods == Qt::ControlModifier;
    QScrollBar *v = ScrollBox1->verticalScrollBar();
    QScrollBar *h = ScrollBox1->horizontalScrollBar();
    switch (e->key()) {
    case Qt::Key_Up:
        if (!plainOrCtrl)
            return false;
        // At the upper edge the key turns back to the bottom of the previous page, so reading goes
        // on without a gap. A page that fits the view has equal minimum and maximum, so each press
        // turns the page.
        if (v->value() <= v->minimum() && m_nav.page > 1)
            ShowPage(m_nav.page - 1, true);
        else
            v->setValue(v->value() - v->singleStep());
        return true;
    case Qt::Key_Down:
        if (!plainOrCtrl)
            return false;
        // The counterpart of Up: from the lower edge on to the top of the next page, while on the
        // last page the bar simply stays at its end.
        if (v->value() >= v->maximum() && m_nav.page < m_nav.pageCount)
            ShowPage(m_nav.page + 1);
        else
            v->setValue(v->value() + v->singleStep());
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!plainOrCtrl || mods == Qt::ControlModifier)
            return false; // Ctrl+PgUp/PgDn turn the page (actions)
        // Moves by one viewport height and stays on the page, since the bar limits the value to
        // its range.
        v->setValue(v->value() + (e->key() == Qt::Key_PageUp ? -1 : 1) * ScrollBox1->viewport()->height());
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Only the plain keys move within the page. With Ctrl they belong to the actions for the
        // first and last page.
        if (mods != Qt::NoModifier)
            return false;
        v->setValue(e->key() == Qt::Key_Home ? v->minimum() : v->maximum());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int dir = e->key() == Qt::Key_Left ? -1 : 1;
        // Sideways scrolling needs Ctrl, one step at a time, or Ctrl+Shift for a whole view width.
        // Plain arrows are let through and move the cursor in the edit fields.
        if (mods == Qt::ControlModifier)
            h->setValue(h->value() + dir * h->singleStep());
        else if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
            h->setValue(h->value() + dir * ScrollBox1->viewport()->width());
        else
            return false;
        return true;
    }
    default: return false;
    }
}

// Handles commands of a single letter or sign and decides which characters the edit fields may
// see. True keeps the character from them.
bool TPreviewForm::HandleChar(QObject *watched, QKeyEvent *e)
{
    const QString t = e->text();
    // Keys that yield no single character and chords with Ctrl or Alt are left to the shortcuts.
    if (t.size() != 1 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar c = t.at(0);
    if (c == QChar(27) || c == QLatin1Char('x')) {
        reject();
        return true;
    }
    static const QString passed = QStringLiteral("0123456789.\r\b");
    bool handled = true;
    switch (c.unicode()) {
    // Goes through the action, so nothing happens while it is disabled. The letters below call the
    // methods directly and rely on their own checks and clamping.
    case '+': actnZoom_In->trigger(); break;
    case '-': actnZoom_Out->trigger(); break;
    case 'b':
    case 'B': ShowPage(1); break;
    case 'e':
    case 'E': ShowPage(m_nav.pageCount); break;
    case 'f':
    case 'F': ZoomToPage(); break;
    case 'n':
    case 'N': ShowPage(m_nav.page + 1); break;
    case 'p':
    case 'P': ShowPage(m_nav.page - 1); break;
    case 'w':
    case 'W': ZoomToPageWidth(); break;
    default: handled = false;
    }
    if (!handled && passed.contains(c)) {
        // Once a digit follows the point, a further digit is swallowed: "100." still takes one,
        // "100.5" does not. With text selected the digit replaces it and is let through.
        if (watched == ZoomEdit && c.isDigit() && !ZoomEdit->hasSelectedText()) {
            const QString z = ZoomEdit->text();
            const int dot = z.indexOf(QLatin1Char('.'));
            if (dot >= 0 && dot < z.size() - 1)
                return true; // one decimal at most
        }
        return false; // digits, ".", Enter and Backspace reach the edits
    }
    // Reached after a command and also for unknown characters, which are swallowed here. Selecting
    // both fields lets the next digit replace the old number.
    PageEdit->selectAll();
    ZoomEdit->selectAll();
    return true;
}

// The order matters: navigation keys, then Enter in a field, then Escape, then characters.
// HandleChar lets Enter pass, so the fields must be served before it.
bool TPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (HandleKey(ke))
            return true;
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && (watched == PageEdit || watched == ZoomEdit)) {
            if (watched == PageEdit)
                ApplyPageEdit();
            else
                ApplyZoomEdit();
            // Enter is used up here, so the field does not report the same input again through
            // editingFinished. The selection readies it for the next number.
            static_cast<QLineEdit *>(watched)->selectAll();
            return true;
        }
        // Tested by key code, so closing does not depend on the text the event carries.
        if (ke->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        return HandleChar(watched, ke);
    }
    return QDialog::eventFilter(watched, event);
}

// Takes keys that reach the dialog itself. Passing the dialog as the watched object leaves out the
// decimal check, which applies to the zoom field alone.
void TPreviewForm::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event) || HandleChar(this, event))
        return;
    QDialog::keyPressEvent(event);
}

bool TPreviewForm::OpenFile(const QString &fileName)
{
    try {
        // Loaded into a local first: if reading throws, the pages on show and their navigation
        // stay as they were.
        PageStream s = PageStream::loadFromFile(fileName);
        m_pages = std::move(s);
    } catch (const std::exception &e) {
        UserDialogs::showError(LoadStrFmt(Msg::KeinReport, {QFileInfo(fileName).fileName(), MessageOf(e)}));
        return false;
    }
    // Set directly, because SetPage would report no change when page 1 was already shown, yet the
    // new pages need a Refresh in any case. The zoom is kept.
    m_nav.pageCount = m_pages.pageCount();
    m_nav.page = 1;
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - [ ") + QFileInfo(fileName).fileName()
                   + QStringLiteral(" ]"));
    Refresh();
    return true;
}

bool TPreviewForm::SaveFile(const QString &fileName)
{
    // The file name's suffix alone picks the writer, in upper or lower case. A name with another
    // suffix, or none, gets the report's own format.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    try {
        // Its scope ends with the try block, so the normal cursor is back before either message
        // appears.
        WaitCursor wait;
        if (suffix == QLatin1String("pdf"))
            WritePdf(m_pages, fileName);
        else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
            WriteHtml(m_pages, fileName);
        else if (suffix == QLatin1String("prn"))
            WritePrinterFile(m_pages, fileName, PrintOptions.printerName, PrintOptions.print, Cups);
        else
            m_pages.saveToFile(fileName);
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
        return false;
    }
    UserDialogs::showFileWritten(fileName);
    return true;
}

void TPreviewForm::actnFile_Open()
{
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Open;
    req.caption = LoadStr(Msg::DlgReportOeffnen);
    req.directory = Folder;
    req.filter = LoadStr(Msg::FilterReport);
    req.defaultSuffix = QStringLiteral("ndr");
    const QString file = UserDialogs::getOpenFileName(req);
    // An empty name means the dialog was cancelled.
    if (!file.isEmpty())
        OpenFile(file);
}

void TPreviewForm::actnFile_Save()
{
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Save;
    req.caption = LoadStr(Msg::DlgReportSpeichern);
    req.directory = Folder;
    // The PDF entry first: it is the one preselected.
    const QVector<TOutputFormat> formats = OutputFormats();
    const int pdf = OutputFormatIndex(QStringLiteral("Adobe"));
    QStringList filters;
    // Fills the filter texts and their suffixes in the same step, so that equal positions in both
    // lists belong together.
    auto add = [&](int i) {
        // Qt separates the patterns of one entry by blanks: "*.html;*.htm" becomes "(*.html
        // *.htm)". The double semicolon further down separates whole entries.
        filters << QStringLiteral("%1 (%2)").arg(
            formats[i].name, QString(formats[i].filter).replace(QLatin1Char(';'), QLatin1Char(' ')));
        // Drops the leading dot, ".pdf" becoming "pdf".
        req.filterSuffixes << formats[i].extension.mid(1);
    };
    add(pdf);
    for (int i = 0; i < formats.size(); ++i)
        if (i != pdf)
            add(i);
    req.filter = filters.join(QStringLiteral(";;"));
    req.defaultSuffix = QStringLiteral("pdf");
    req.confirmOverwrite = true;
    const QString file = UserDialogs::getSaveFileName(req);
    if (!file.isEmpty())
        SaveFile(file);
}

void TPreviewForm::actnFile_Print()
{
    if (m_nav.pageCount <= 0)
        return;
    // The set-up works on a copy, so cancelling it leaves PrintOptions untouched.
    OutputOptions options = PrintOptions;
    TPrintSetupForm setup(options, true, m_nav.pageCount, PageEdit->text().trimmed(), this, Printers);
    setup.Folder = Folder;
    if (setup.exec() != QDialog::Accepted)
        return;
    // Stored before printing starts, so the choice survives a print that fails.
    PrintOptions = options;
    try {
        QPrinter printer(QPrinter::HighResolution);
        // With an empty name QPrinter keeps the system's default printer.
        if (!options.printerName.isEmpty())
            printer.setPrinterName(options.printerName);
        if (PreparePrinter)
            PreparePrinter(printer);
        // Checked only after PreparePrinter has had its turn, since that may change the target.
        // The exception leads to the same error message as a failed print.
        if (!printer.isValid())
            throw EReportError(tr("Es ist kein Drucker installiert."));
        WaitCursor wait;
        PrintPages(m_pages, printer, options.print);
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}

void ReportSystemPreview(ReportSystem &system, const PageStream &pages, const QString &folder, QWidget *parent)
{
    // The form gets its own copy of the pages, so opening another file in the preview leaves the
    // caller's stream alone.
    TPreviewForm form(pages, parent);
    form.Folder = folder;
    form.setWindowTitle(system.previewTitle);
    form.PrintOptions = system.output;
    form.Cups = system.cups;
    // Leaving the preview is a reject, so the result says nothing about printing and the options
    // are copied back regardless.
    form.exec();
    // Printer and copies chosen for the preview's print stay for the next run.
    system.output.printerName = form.PrintOptions.printerName;
    // Just these fields are taken over; a page range chosen in the preview must not limit the next
    // run.
    system.output.print.copies = form.PrintOptions.print.copies;
    system.output.print.collate = form.PrintOptions.print.collate;
    system.output.print.duplex = form.PrintOptions.print.duplex;
}
