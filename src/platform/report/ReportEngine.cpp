/*
 * Lays a report out into finished pages and hands them to a file, a printer or the preview. A run
 * opens the data views, walks the page templates and their regions, pulls rows from the
 * connections and turns each band into page items, breaking pages where a band no longer fits.
 * Expressions read their columns through a shared context of view and row, which has to be set
 * before a band is measured or drawn. Measuring and drawing repeat the same text steps and must
 * stay in agreement, or a band's height no longer matches its content. Page totals are unknown
 * while pages are made, so marks stand in for them until the end. The project owns the model,
 * parameters and connections and refuses structural changes while a run is under way.
 */
#include "platform/report/ReportEngine.h"

#include "platform/IoErrorText.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/report/FlatHashTable.h"
#include "platform/report/ReportExpression.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

namespace Rpt {

namespace {

constexpr int kMaxPages = 100000;
constexpr qint64 kMaxRowsPerPass = 50'000'000;
// Slack for comparing inches: a band that exactly fills the rest of a page must not move to the
// next one over a rounding error.
constexpr double kEps = 1e-6;
// Stands for the page count of numbering section n until the run knows it.
QString totalPagesMark(int section) { return QStringLiteral("\xE000TP%1\xE001").arg(section); }
// Private-use characters that frame the initial inside an evaluated name, so that nameWithInitial
// can find it again. They are removed before the text is used.
constexpr QChar kInitialOpen{0xE010}, kInitialClose{0xE011};
// A name set smaller than this is hard to read on a notice board: its first name gives way first.
constexpr double kLeastNamePoints = 6.5;
// The result never exceeds the size asked for: at 6 points the inner maximum is at least 6.5, and
// the outer minimum brings it back to 6.
double leastNameSize(double size) { return std::min(size, std::max(size * kFitFloor, kLeastNamePoints)); }
// A text that may grow to more lines is set at most this much smaller before it takes them.
constexpr double kLeastGrowFactor = 0.9;

// One data view during a run. `row` is the row being printed and `prev` the one before it, which
// group footers read because the new row has already been fetched when they print. Until hasRow is
// set, columns read as empty.
struct ViewState {
    QString name;
    ReportConnection *conn = nullptr;
    QVector<ColumnDef> columns;
    QHash<QString, int> index; // lower-case column name -> position
    QVector<FieldValue> row, prev;
    bool hasRow = false;

    QString text(const QVector<FieldValue> &r, const QString &column) const
    {
        const int i = index.value(column.toLower(), -1);
        // A column the view does not have, or a row not filled yet, reads as empty text.
        if (i < 0 || i >= r.size())
            return QString();
        return DisplayText(r[i], columns[i].type);
    }
};

// Where printing stands in one region, in inches from the page's top. `y` is the next free
// position. `body` guards the breaks: without a body band on the page a break gains nothing, so a
// band taller than the page is printed there instead of breaking again and again.
struct RegionState {
    const Component *region = nullptr;
    double left = 0, top = 0, width = 0, bottom = 0;
    double y = 0;
    bool firstPage = true;
    bool body = false;       // a body band is on the current page
    bool dataOnPage = false; // rows of the running data band are on the current page
    int cellColumn = 0;      // label sheets: next cell in the current line
    double cellTop = 0, cellHeight = 0;
    // Where the last row began, so that a footer that no longer fits takes it along to the next
    // page instead of standing there alone; and the headings that page would repeat above it.
    struct Heading {
        const Component *band;
        ViewState *view;
        bool previous;
    };
    // `item` is the index of the row's first item on its page: whatever was appended from there on
    // belongs to the row or follows it. A page of -1 means that no row has been marked yet.
    struct RowMark {
        int page = -1;
        qsizetype item = 0;
        double y = 0;
        int rowsOnPage = 0;
        std::vector<Heading> headings;
    } lastRow;
};

// One entry for each data band now running, the outermost first. A new page repeats headings in
// this order, so those of a master stand above those of its details.
struct ActiveBand {
    const Component *band;
    ViewState *view;
    std::vector<const Component *> headers;
    std::vector<std::vector<const Component *>> groupHeaders; // per level
    // What a continued page repeats: the headers once printed, the headings of the groups still
    // open. A heading about to be printed is not open yet, so a break before it cannot print it
    // twice.
    bool headersShown = false;
    int openLevels = 0;
    bool previousRow = false; // the groups being closed belong to the row before
};

// A data band and the bands it leads, found once before its rows run.
struct DataRun {
    const Component *band = nullptr;
    ViewState *view = nullptr;
    // An index rather than a pointer, because a detail band's push may move the vector's elements.
    size_t me = 0; // its place in m_active; nested detail bands push behind it
    QStringList levelKeys;
    std::vector<const Component *> headers, footers, details;
    std::vector<std::vector<const Component *>> groupHeaders, groupFooters; // per level
    int levels() const { return int(levelKeys.size()); }
};

bool printed(const Component *b) { return b->occurrence != Occurrence::None; }

// The first group level whose key changed; the number of levels when the row stays in every
// group.
int firstChangedLevel(const QStringList &keys, const QStringList &previous)
{
    // Keys A, 2 after A, 1 give 1: the outer group goes on and the inner one changes. Both lists
    // must have the same length, which holds for two rows of one band.
    int l = 0;
    while (l < keys.size() && keys[l] == previous[l])
        ++l;
    return l;
}

// What FitText was asked: a list fits the same few texts into the same fields on every page.
struct FitKey {
    QString text;
    QString family;
    double size = 0;
    quint8 style = 0;
    double width = 0;
    double height = 0;
    bool operator==(const FitKey &o) const
    {
        // The numbers are compared before the texts because they are cheaper. Exact equality suits
        // these doubles, since the same field asks with the same values each time.
        return size == o.size && width == o.width && height == o.height && style == o.style && text == o.text
            && family == o.family;
    }
};

struct FitKeyHash {
    size_t operator()(const FitKey &k) const
    {
        return qHashMulti(0, k.text, k.family, k.size, k.style, k.width, k.height);
    }
};

// Made for a single run: run() moves the finished stream out, and marks, sections and caches are
// not reset afterwards.
class Layouter : public FieldResolver {
public:
    Layouter(ReportProject &project, ReportSystem *system)
        : m_project(project), m_model(*project.model()), m_system(system)
    { }

    PageStream run(const QString &reportName);

    // FieldResolver
    QString param(const QString &name) const override { return m_project.getParam(name); }
    QString column(const QString &view, const QString &name) const override;
    QString engineValue(const QString &name) const override;

private:
    void openViews(const std::vector<Component *> &pages);
    void restoreViews();
    ViewState *view(const QString &name);

    void layoutPage(const Component *page);
    void startPage();
    void emitStatic(const Component &parent, double x, double y);
    void layoutRegion(const Component *region);
    void newPage(RegionState &rs, bool repeatHeaders = true);
    void markRow(RegionState &rs);
    bool takeLastRowAlong(RegionState &rs, ViewState *ctxView, bool previousRow);
    double availableBottom(const RegionState &rs) const;
    double footerReserve(const RegionState &rs) const;
    void printPageHeaders(RegionState &rs);
    void printPageFooters(RegionState &rs, bool last);
    void printRepeatedHeaders(RegionState &rs);
    // Body bands; false when the band prints nowhere.
    bool printBand(RegionState &rs, const Component *band, ViewState *ctxView, bool previousRow);
    void printCell(RegionState &rs, const Component *band, ViewState *ctxView);
    void breakIfData(RegionState &rs);
    void runDataBand(RegionState &rs, const Component *band);
    DataRun dataRun(const Component *band, ViewState *vs) const;
    bool takeRow(ViewState *vs);
    QStringList groupKeys(const DataRun &run);
    std::vector<const Component *> rowLead(const DataRun &run, bool first, int changed);
    bool pageBreakAsked(const DataRun &run, int changed) const;
    void breakBeforeRow(RegionState &rs, const DataRun &run, const std::vector<const Component *> &lead, int changed);
    void placeRow(RegionState &rs, const DataRun &run, const std::vector<const Component *> &lead);
    void printLead(RegionState &rs, const DataRun &run, bool first, int changed);
    void printRow(RegionState &rs, const DataRun &run);
    void printGroupFooters(RegionState &rs, const DataRun &run, int from, bool previous);
    QStringList runRow(RegionState &rs, const DataRun &run, bool first, const QStringList &prevKeys);

    double measureBand(const Component *band);
    double measureBand(const Component *band, ViewState *ctxView);
    // A band that gives up its blank rows: how far each child moves up, whether its row went,
    // and the height the band loses.
    struct RowShifts {
        std::vector<double> shift;
        std::vector<bool> gone;
        double lost = 0;
    };
    RowShifts blankRows(const Component *band);
    bool printsBlank(const Component &c);
    double textHeight(const Component &c, const QString &text, bool rich);
    // A one-line text in its field, or in the room its row leaves empty beside it; `width` gets
    // the width it stands in.
    FittedText fitLine(const Component &c, const QString &text, const FontSpec &fs, quint8 style, double height,
                       double &width);
    // The height of a one-line text that may grow (cangrow) and would be set too small to read:
    // it keeps its size on as many lines as it needs. 0 when it stays on its line.
    double grownHeight(const Component &c, const QString &text, const FontSpec &fs, quint8 style, double height,
                       double &width);
    void emitBand(const Component *band, double x, double y, double h);
    void emitComponent(const Component &c, double x, double y);
    QString evaluate(const QString &expr);
    QString componentText(const Component &c);
    QImage imageOf(const Component &c);

    bool fieldNonZero(ViewState *vs, const QString &field) const;
    bool headingShows(const Component *heading, ViewState *vs, bool previousRow);

    ReportProject &m_project;
    ProjectModel &m_model;
    ReportSystem *m_system;
    PageStream m_out;
    // Filled by openViews before the first page is made. Bands keep pointers into it while their
    // rows run, so nothing may be inserted then: QHash may move its values when it grows.
    QHash<QString, ViewState> m_views;
    QStringList m_viewOrder;
    QHash<QString, QVector<ExprTerm>> m_exprCache;
    QHash<QString, QImage> m_fileImages;
    struct Fit {
        FitKey key;
        FittedText fit;
    };
    FlatHashMap<Fit> m_fits, m_fitsOld; // two generations
    FittedText m_fitAsIs;               // the last text that surely fits, as it is
    const FittedText &fitted(const QString &text, const FontSpec &fs, quint8 style, double width, double height);

    // Items whose text may hold a page count still to come, in page order: TotalPages was read
    // while they were made.
    struct Counted {
        // Positions rather than pointers, since pages and items move when their lists grow.
        // Whatever moves items between pages must correct these entries too.
        int page, item;
    };
    std::vector<Counted> m_counted;
    // Mutable because engineValue is const, yet has to tell emitComponent that a mark was handed
    // out.
    mutable bool m_markGiven = false;

    const Component *m_pageTemplate = nullptr;
    // Page numbering: the first page index of each section; a new one starts where a group
    // that restarts the numbers begins a page.
    std::vector<int> m_sections{0};
    // Asks the next startPage to open a new numbering section.
    bool m_restartPending = false;
    bool m_numberedGroups = false;
    int sectionFirstPage() const { return m_sections.back(); }
    // The lowest point regions have reached on the current page. The next region starts no higher
    // than this.
    double m_pageFlowY = 0;
    // Set while headings are printed at the top of a page. printBand then skips its check for
    // room, which would otherwise call newPage again from inside newPage.
    bool m_inPageSetup = false;
    std::vector<ActiveBand> m_active;

    // Render context of the band being drawn.
    ViewState *m_ctxView = nullptr;
    bool m_ctxPrevious = false;
    const Component *m_ctxComponent = nullptr;
    // While set, this column reads as its initial (a name that must shorten); with the marks,
    // the initial stands between kInitialOpen and kInitialClose.
    QString m_initialColumn;
    bool m_markInitial = false;
    QString nameWithInitial(const Component &c, const FontSpec &fs, quint8 style, double room);
    // Where a component's ink begins on the row being drawn; infinity where it shows nothing.
    double inkLeft(const Component &c);
    // The width a text may take: its own and the room beside it up to what else prints there.
    double freeWidth(const Component &c);

    // Another view (and row) to evaluate in for a while; the one before comes back at its end.
    class ContextScope {
    public:
        // The destructor puts the old view and row back on every way out, an exception included,
        // so scopes can be nested.
        ContextScope(Layouter &l, ViewState *view, bool previous)
            : m_l(l), m_view(l.m_ctxView), m_previous(l.m_ctxPrevious)
        {
            l.m_ctxView = view;
            l.m_ctxPrevious = previous;
        }
        ~ContextScope()
        {
            m_l.m_ctxView = m_view;
            m_l.m_ctxPrevious = m_previous;
        }
        ContextScope(const ContextScope &) = delete;
        ContextScope &operator=(const ContextScope &) = delete;

    private:
        Layouter &m_l;
        ViewState *m_view;
        bool m_previous;
    };
};

// Finds the view in three steps: the one the expression names, else the one of the component being
// evaluated, else the view of the current context. An unknown view gives empty text.
QString Layouter::column(const QString &viewName, const QString &name) const
{
    const ViewState *vs = nullptr;
    bool previous = false;
    if (!viewName.isEmpty()) {
        auto it = m_views.constFind(viewName.toLower());
        if (it == m_views.constEnd())
            return QString();
        vs = &*it;
        // "Previous row" holds for the context's view alone. A group footer that also reads
        // another view gets that view's current row.
        previous = m_ctxPrevious && vs == m_ctxView;
    } else if (m_ctxComponent && !m_ctxComponent->dataView.isEmpty()) {
        auto it = m_views.constFind(m_ctxComponent->dataView.toLower());
        if (it == m_views.constEnd())
            return QString();
        vs = &*it;
        previous = m_ctxPrevious && vs == m_ctxView;
    } else {
        vs = m_ctxView;
        previous = m_ctxPrevious;
    }
    if (!vs || !vs->hasRow)
        return QString();
    QString t = vs->text(previous ? vs->prev : vs->row, name);
    if (!m_initialColumn.isEmpty() && name.compare(m_initialColumn, Qt::CaseInsensitive) == 0) {
        // "Anna" becomes "A.". A first character outside the basic plane takes two QChars, and
        // both are kept, as half a pair is no character. An empty name stays empty but still gets
        // its marks.
        t = t.trimmed();
        if (!t.isEmpty())
            t = t.left(t.at(0).isHighSurrogate() ? 2 : 1) + QLatin1Char('.');
        if (m_markInitial)
            t = kInitialOpen + t + kInitialClose;
    }
    return t;
}

QString Layouter::engineValue(const QString &name) const
{
    // Pages made so far less the first index of the section: with five pages made and a section
    // starting at index 3, this is page 2.
    if (name.compare(QLatin1String("PageNum"), Qt::CaseInsensitive) == 0)
        return QString::number(m_out.pages.size() - sectionFirstPage());
    if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
        // The count is not known yet, so the section's mark goes into the text. The flag makes
        // emitComponent remember the item for run() to fill in.
        m_markGiven = true;
        return totalPagesMark(int(m_sections.size()) - 1);
    }
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return QTime::currentTime().toString(QStringLiteral("hh:mm"));
    return QString();
}

QString Layouter::evaluate(const QString &expr)
{
    // An expression is parsed the first time it is met and then evaluated from its terms, row
    // after row.
    auto it = m_exprCache.constFind(expr);
    if (it == m_exprCache.constEnd())
        it = m_exprCache.insert(expr, ParseExpression(expr));
    return EvaluateExpression(*it, *this);
}

ViewState *Layouter::view(const QString &name)
{
    auto it = m_views.find(name.toLower());
    return it == m_views.end() ? nullptr : &*it;
}

void Layouter::openViews(const std::vector<Component *> &pages)
{
    // Views are gathered from data bands and from data texts that name their own, depth first and
    // each once whatever its case. All of them are open before the first page is laid out.
    QStringList wanted;
    std::function<void(const Component &)> collect = [&](const Component &c) {
        if (c.isDataBand() && !wanted.contains(c.bandDataView, Qt::CaseInsensitive))
            wanted << c.bandDataView;
        if ((c.kind == Kind::DataText || c.kind == Kind::DataMemo) && !c.dataView.isEmpty()
            && !wanted.contains(c.dataView, Qt::CaseInsensitive))
            wanted << c.dataView;
        for (const auto &ch : c.children())
            collect(*ch);
    };
    for (const Component *p : pages)
        collect(*p);

    for (const QString &name : wanted) {
        const DataViewDef *def = m_model.dataView(name);
        if (!def)
            throw EReportError(QStringLiteral("Die Datensicht \"%1\" ist im Reportprojekt nicht vorhanden.").arg(name));
        ReportConnection *conn = m_project.connection(def->connection);
        if (!conn)
            throw EReportError(QStringLiteral("Die Datenverbindung \"%1\" der Datensicht \"%2\" ist nicht vorhanden.")
                                   .arg(def->connection, def->name));
        ViewState vs;
        vs.name = def->name;
        vs.conn = conn;
        if (conn->OnGetCols) {
            ColumnWriter cw;
            conn->OnGetCols(cw);
            vs.columns = cw.columns;
        }
        // Column names are looked up in lower case. Of two columns with the same name the later
        // one is found.
        for (int i = 0; i < vs.columns.size(); ++i)
            vs.index.insert(vs.columns[i].name.toLower(), i);
        // The view is entered before OnOpen runs, so that restoreViews also reaches a connection
        // whose OnOpen failed.
        m_views.insert(def->name.toLower(), vs);
        m_viewOrder << def->name.toLower();
        if (conn->OnOpen)
            conn->OnOpen();
    }
}

void Layouter::restoreViews()
{
    // Every opened view is restored, even when another restore fails; the first failure wins.
    std::exception_ptr first;
    for (const QString &key : std::as_const(m_viewOrder)) {
        ViewState &vs = m_views[key];
        try {
            if (vs.conn->OnRestore)
                vs.conn->OnRestore();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    // Emptied before the rethrow, so a further call restores nothing a second time.
    m_viewOrder.clear();
    if (first)
        std::rethrow_exception(first);
}

PageStream Layouter::run(const QString &reportName)
{
    const Component *report = m_model.findReport(reportName);
    if (!report)
        throw EReportError(QStringLiteral("Der Report \"%1\" ist im Reportprojekt nicht vorhanden.").arg(reportName));
    std::vector<Component *> pages = m_model.reportPages(reportName);
    if (pages.empty())
        throw EReportError(QStringLiteral("Der Report \"%1\" hat keine Seiten.").arg(reportName));
    m_out.title = m_system ? m_system->jobTitle : reportName;
    // On failure the views are restored and the first error goes on to the caller. An error raised
    // by the restoring itself is dropped here, as it would hide the cause.
    try {
        openViews(pages);
        for (const Component *p : pages)
            layoutPage(p);
    } catch (...) {
        try {
            restoreViews();
        } catch (...) { }
        throw;
    }
    restoreViews();
    // The views still hold their last rows although the connections are restored, so a title
    // expression that names its view reads from there. An empty result keeps the title set above.
    if (!report->dataField.isEmpty()) {
        const QString title = evaluate(report->dataField).simplified();
        if (!title.isEmpty())
            m_out.title = title;
    }

    // Only the items that asked for a page count are read again, not every page of the list.
    size_t next = 0;
    // With sections starting at 0 and 3 and eight pages, the marks of the first become 3 and those
    // of the second 5. The remembered items stand in page order, so `next` runs through them once
    // across all sections.
    for (size_t n = 0; n < m_sections.size(); ++n) {
        const int from = m_sections[n];
        const int to = n + 1 < m_sections.size() ? m_sections[n + 1] : int(m_out.pages.size());
        const QString mark = totalPagesMark(int(n)), total = QString::number(to - from);
        for (; next < m_counted.size() && m_counted[next].page < to; ++next) {
            PageItem &it = m_out.pages[m_counted[next].page].items[m_counted[next].item];
            // An expression may ask for the count without printing it, or fitting may have cut the
            // mark away.
            if (it.text.contains(mark))
                it.text.replace(mark, total);
        }
    }
    // m_out is a member, so without the explicit move it would be copied.
    return std::move(m_out);
}

void Layouter::layoutPage(const Component *page)
{
    m_pageTemplate = page;
    // Once a group has restarted the page numbers, each further page template starts a section of
    // its own as well.
    m_restartPending = m_numberedGroups;
    startPage();
    for (const auto &c : page->children())
        if (c->kind == Kind::Region)
            layoutRegion(c.get());
}

void Layouter::startPage()
{
    // Ends a run whose layout or data would go on producing pages.
    if (m_out.pages.size() >= kMaxPages)
        throw EReportError(
            QStringLiteral("Der Report wird länger als %1 Seiten; der Lauf wurde abgebrochen.").arg(kMaxPages));
    // The first section starts at page 0 already; a second entry for an empty stream would leave a
    // section without pages.
    if (m_restartPending && !m_out.pages.isEmpty())
        m_sections.push_back(int(m_out.pages.size()));
    m_restartPending = false;
    Page p;
    p.width = m_pageTemplate->width;
    p.height = m_pageTemplate->height;
    // A list's pages hold about as many items as the one before: grown item by item, a page of
    // a long list moved its items a dozen times.
    if (!m_out.pages.isEmpty())
        p.items.reserve(m_out.pages.last().items.size());
    m_out.pages.append(std::move(p));
    m_pageFlowY = 0;
    // Tells the program about each new page, with "%p" in the status text replaced by the pages
    // made so far.
    if (m_system && m_system->OnStatus) {
        const QString t =
            m_system->output.destination == Destination::Printer ? m_system->statusPrintText : m_system->statusFileText;
        m_system->OnStatus(QString(t).replace(QLatin1String("%p"), QString::number(m_out.pages.size())));
    }
    // Fixed content of the page: everything but the regions, sections with their children.
    const ContextScope scope(*this, nullptr, false);
    // Without a context view, a column is found if the expression or the component names its view,
    // and reads empty otherwise.
    emitStatic(*m_pageTemplate, 0, 0);
}

// A section draws nothing itself but moves its children: a text at left 0.5 in a section at left 1
// lands at 1.5. Sections may be nested.
void Layouter::emitStatic(const Component &parent, double x, double y)
{
    for (const auto &c : parent.children()) {
        if (c->kind == Kind::Region)
            continue;
        if (c->kind == Kind::Section)
            emitStatic(*c, x + c->left, y + c->top);
        else
            emitComponent(*c, x, y);
    }
}

double Layouter::footerReserve(const RegionState &rs) const
{
    // A footer meant for the last page has its room kept on each page, because which page is the
    // last shows only when the rows have run out. The conditions must match `reserved` in
    // printPageFooters, or footers and rows would overlap.
    double h = 0;
    for (const auto &b : rs.region->children())
        if (b->isBand() && b->bandKind == BandKind::PageFooter
            && (b->occurrence == Occurrence::Every || b->occurrence == Occurrence::Last
                || (b->occurrence == Occurrence::First && rs.firstPage)
                || (b->occurrence == Occurrence::Continued && !rs.firstPage)))
            h += b->height;
    return h;
}

double Layouter::availableBottom(const RegionState &rs) const { return rs.bottom - footerReserve(rs); }

void Layouter::layoutRegion(const Component *region)
{
    RegionState rs;
    rs.region = region;
    rs.left = region->left;
    rs.top = region->top;
    rs.width = region->width;
    rs.bottom = region->top + region->height;
    // A region whose place is already taken by longer regions before it starts below them.
    rs.y = std::max(rs.top, m_pageFlowY);
    // On the first page every band stands where the layout puts it (a title above the page
    // header); continued pages start with the page headers.
    // Index-based: the program may change bands while the run goes on, but not add or remove them.
    for (size_t i = 0; i < region->children().size(); ++i) {
        const Component *b = region->children()[i].get();
        if (!b->isBand())
            continue;
        if (b->bandKind == BandKind::PageHeader) {
            if (b->occurrence != Occurrence::None && b->occurrence != Occurrence::Continued) {
                // A page header does not count as body. If it did, a first band too tall for the
                // rest would leave a page behind with nothing but the header on it.
                const bool body = rs.body;
                m_inPageSetup = true;
                printBand(rs, b, nullptr, false);
                m_inPageSetup = false;
                rs.body = body;
            }
        } else if (b->bandKind == BandKind::Static)
            printBand(rs, b, nullptr, false);
        else if (b->bandKind == BandKind::Detail && b->master.isEmpty())
            runDataBand(rs, b);
    }
    // The region ends here, so its last-page footers print as well. Detail bands with a master are
    // not started above; printRow runs them for each row of the master.
    printPageFooters(rs, true);
    m_pageFlowY = std::max(m_pageFlowY, rs.y);
}

void Layouter::newPage(RegionState &rs, bool repeatHeaders)
{
    // The footers go first: they belong on the page being left and still need its firstPage value.
    // The position is reset after startPage, and the page headers then print with firstPage
    // already false.
    printPageFooters(rs, false);
    startPage();
    rs.y = rs.top;
    rs.firstPage = false;
    rs.body = false;
    rs.dataOnPage = false;
    rs.cellColumn = 0;
    printPageHeaders(rs);
    // takeLastRowAlong passes false because it prints the headings noted with the row instead of
    // those open now.
    if (repeatHeaders)
        printRepeatedHeaders(rs);
}

void Layouter::markRow(RegionState &rs)
{
    // Called just before a row's own headings and the row are printed. The number of items on the
    // page at that moment is where the row begins.
    RegionState::RowMark &m = rs.lastRow;
    const int page = int(m_out.pages.size()) - 1;
    m.rowsOnPage = m.page == page ? m.rowsOnPage + 1 : 1;
    m.page = page;
    m.item = m_out.pages.last().items.size();
    m.y = rs.y;
    m.headings.clear();
    // breakBeforeRow has already lowered openLevels to the groups that continue, so the headings
    // about to print with this row are not noted. They are items of the row and move with it.
    for (const ActiveBand &a : m_active) {
        if (a.headersShown)
            for (const Component *h : a.headers)
                if (h->repeatOnNewPage)
                    m.headings.push_back({h, a.view, a.previousRow});
        for (int l = 0; l < a.openLevels && l < int(a.groupHeaders.size()); ++l)
            for (const Component *h : a.groupHeaders[size_t(l)])
                if (h->repeatOnNewPage)
                    m.headings.push_back({h, a.view, a.previousRow});
    }
}

bool Layouter::takeLastRowAlong(RegionState &rs, ViewState *ctxView, bool previousRow)
{
    // Moves the last row, and what was printed after it, to a new page so that the closing band
    // follows it there. False leaves everything as it was, and the caller breaks the page in the
    // normal way. It declines when the row began on another page, when it is the sole marked row
    // of its page, or when the part to move is taller than half the region.
    RegionState::RowMark &m = rs.lastRow;
    const int page = int(m_out.pages.size()) - 1;
    // A row stays on the page it began, and the rows moved must leave the page some rows of its own.
    if (m.page != page || m.rowsOnPage < 2 || rs.cellColumn != 0 || rs.y - m.y > (rs.bottom - rs.top) / 2)
        return false;
    QList<PageItem> &items = m_out.pages.last().items;
    // Taken off the page before newPage adds the footers, which would otherwise be among the items
    // moved.
    QList<PageItem> moved(items.begin() + m.item, items.end());
    items.resize(m.item);
    // Remembered page counts point to items by index. With the row starting at item 40, an entry
    // for item 42 is kept as 2 and becomes base + 2 on the new page.
    std::vector<qsizetype> counted;
    for (size_t i = m_counted.size(); i-- > 0 && m_counted[i].page == page;)
        if (m_counted[i].item >= m.item) {
            counted.push_back(m_counted[i].item - m.item);
            m_counted.erase(m_counted.begin() + qsizetype(i));
        }
    const double height = rs.y - m.y;
    rs.y = m.y;
    newPage(rs, false);
    m_inPageSetup = true;
    // A group's footer reads the row before: so do the headings of the rows it takes along.
    for (const RegionState::Heading &h : m.headings) {
        const bool previous = h.view == ctxView ? previousRow : h.previous;
        if (headingShows(h.band, h.view, previous))
            printBand(rs, h.band, h.view, previous);
    }
    m_inPageSetup = false;
    Page &now = m_out.pages.last();
    const qsizetype base = now.items.size();
    // A row marked at 9.0 that lands at 2.0 moves by -7.0, so a text at 9.5 goes to 2.5.
    const double dy = rs.y - m.y;
    for (PageItem &it : moved) {
        it.rect.translate(0, dy);
        now.items.append(std::move(it));
    }
    // The entries were collected from the back. Reading them in reverse restores the ascending
    // order that run() counts on.
    for (auto i = counted.rbegin(); i != counted.rend(); ++i)
        m_counted.push_back(Counted{int(m_out.pages.size()) - 1, int(base + *i)});
    // The mark follows the row to its new page. With rowsOnPage at 1, a further footer that does
    // not fit cannot move the same row again.
    m.page = int(m_out.pages.size()) - 1;
    m.item = base;
    m.y = rs.y;
    m.rowsOnPage = 1;
    rs.y += height;
    rs.body = true;
    rs.dataOnPage = true;
    return true;
}

void Layouter::printPageHeaders(RegionState &rs)
{
    // Draws with emitBand instead of printBand, so the headers do not set `body` and are evaluated
    // in whatever context the caller has.
    m_inPageSetup = true;
    for (const auto &b : rs.region->children()) {
        if (!b->isBand() || b->bandKind != BandKind::PageHeader)
            continue;
        if (b->occurrence == Occurrence::None || (b->occurrence == Occurrence::First && !rs.firstPage)
            || (b->occurrence == Occurrence::Continued && rs.firstPage))
            continue;
        const double h = measureBand(b.get());
        emitBand(b.get(), rs.left, rs.y, h);
        rs.y += h;
    }
    m_inPageSetup = false;
}

void Layouter::printPageFooters(RegionState &rs, bool last)
{
    // Starts at the top of the room kept for footers. With a region ending at 11.0, an every-page
    // footer of 0.5 and a last-page footer of 0.3, that is 10.2. On a middle page the first prints
    // at 10.2 and the place from 10.7 stays blank, so footers keep their height on the page
    // throughout.
    double y = availableBottom(rs);
    for (const auto &b : rs.region->children()) {
        if (!b->isBand() || b->bandKind != BandKind::PageFooter)
            continue;
        const bool continued = b->occurrence == Occurrence::Continued && !rs.firstPage;
        const bool prints = b->occurrence == Occurrence::Every || (b->occurrence == Occurrence::First && rs.firstPage)
            || (b->occurrence == Occurrence::Last && last) || continued;
        const bool reserved = b->occurrence == Occurrence::Every || b->occurrence == Occurrence::Last
            || (b->occurrence == Occurrence::First && rs.firstPage) || continued;
        if (prints)
            emitBand(b.get(), rs.left, y, b->height);
        if (reserved)
            y += b->height;
    }
}

void Layouter::printRepeatedHeaders(RegionState &rs)
{
    // Headings noted as open are printed again, outer bands before inner ones, each with the row
    // its band is closing or printing.
    m_inPageSetup = true;
    for (const ActiveBand &a : m_active) {
        if (a.headersShown)
            for (const Component *h : a.headers)
                if (h->repeatOnNewPage)
                    printBand(rs, h, a.view, a.previousRow);
        for (int l = 0; l < a.openLevels && l < int(a.groupHeaders.size()); ++l)
            for (const Component *h : a.groupHeaders[size_t(l)])
                if (h->repeatOnNewPage && headingShows(h, a.view, a.previousRow))
                    printBand(rs, h, a.view, a.previousRow);
    }
    m_inPageSetup = false;
    // Repeated headings alone are no reason for another break: a row too tall for the space below
    // them is printed there.
    rs.body = false;
    rs.dataOnPage = false;
}

// Prints a full-width band at the current position, on a new page if it does not fit. The context
// is set before measuring, because the height may depend on the row's texts.
bool Layouter::printBand(RegionState &rs, const Component *band, ViewState *ctxView, bool previousRow)
{
    if (band->occurrence == Occurrence::None)
        return false;
    const ContextScope scope(*this, ctxView, previousRow);
    // A full-width band ends a line of label cells that was not filled; y already stands below
    // that line.
    rs.cellColumn = 0;
    const double h = measureBand(band);
    // At y 9.8 with 10.2 available, a band of 0.5 would end at 10.3 and breaks the page; one of
    // 0.4 just fits.
    if (!m_inPageSetup && rs.body && rs.y + h > availableBottom(rs) + kEps) {
        // What closes a list or a group keeps its last row with it.
        const bool closing = band->bandKind == BandKind::Static || band->bandKind == BandKind::Footer
            || band->bandKind == BandKind::GroupFooter;
        if (!closing || !takeLastRowAlong(rs, ctxView, previousRow))
            newPage(rs);
    }
    emitBand(band, rs.left, rs.y, h);
    rs.y += h;
    rs.body = true;
    return true;
}

void Layouter::printCell(RegionState &rs, const Component *band, ViewState *ctxView)
{
    // Cells of a label sheet fill a line from left to right. With three columns in a region 7.5
    // wide and no column width set, they stand at 0, 2.5 and 5.0.
    if (band->occurrence == Occurrence::None)
        return;
    ViewState *savedView = m_ctxView;
    m_ctxView = ctxView;
    m_ctxPrevious = false;
    const double h = measureBand(band);
    const double cellWidth = band->columnWidth > 0 ? band->columnWidth : rs.width / band->columns;
    // Room is checked for the first cell of a line, and the others share its top, so a line is not
    // torn over two pages.
    if (rs.cellColumn == 0) {
        if (rs.body && rs.y + h > availableBottom(rs) + kEps)
            newPage(rs);
        rs.cellTop = rs.y;
        rs.cellHeight = h;
    }
    emitBand(band, rs.left + rs.cellColumn * cellWidth, rs.cellTop, h);
    rs.cellHeight = std::max(rs.cellHeight, h);
    // Below the tallest cell so far, so that whatever follows a line left unfinished does not run
    // into it.
    rs.y = rs.cellTop + rs.cellHeight;
    rs.body = true;
    if (++rs.cellColumn >= band->columns)
        rs.cellColumn = 0;
    m_ctxView = savedView;
}

void Layouter::breakIfData(RegionState &rs)
{
    // A break that was asked for takes effect when rows stand on the page. Before the first row it
    // would leave a page without data.
    if (rs.dataOnPage)
        newPage(rs);
}

bool Layouter::fieldNonZero(ViewState *vs, const QString &field) const
{
    // Works on the printed text, whose floats have a decimal comma: "0,00" is false and "1,5" is
    // true. Empty text and "False" are false, and other words count as true.
    if (field.isEmpty() || !vs)
        return false;
    const QString t = vs->text(vs->row, field).trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        return v != 0;
    return t.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

bool Layouter::headingShows(const Component *h, ViewState *vs, bool previousRow)
{
    if (h->occurrence == Occurrence::None)
        return false;
    if (!h->hideEmptyKey)
        return true;
    // The key is read from the given row without a component. A view left over from one would
    // otherwise take over columns that name no view.
    const ContextScope scope(*this, vs, previousRow);
    m_ctxComponent = nullptr;
    return !evaluate(h->groupKey).trimmed().isEmpty();
}

DataRun Layouter::dataRun(const Component *band, ViewState *vs) const
{
    DataRun run;
    run.band = band;
    run.view = vs;
    // Bands are tied to the data band by name: headers, footers and group bands through
    // `controller`, detail bands through `master`. They keep their order in the region.
    for (const auto &b : band->parent()->children()) {
        if (!b->isBand())
            continue;
        const bool mine = b->controller.compare(band->name, Qt::CaseInsensitive) == 0;
        const bool group = b->bandKind == BandKind::GroupHeader || b->bandKind == BandKind::GroupFooter;
        if (mine && b->bandKind == BandKind::Header)
            run.headers.push_back(b.get());
        else if (mine && b->bandKind == BandKind::Footer)
            run.footers.push_back(b.get());
        else if (mine && group) {
            // Each distinct group key is a level, numbered by its first appearance, the outermost
            // first. Headings with keys A, B and footers with keys B, A give A level 0 and B level
            // 1, and each footer joins the heading with the same key.
            int level = int(run.levelKeys.indexOf(b->groupKey));
            if (level < 0) {
                run.levelKeys << b->groupKey;
                run.groupHeaders.emplace_back();
                run.groupFooters.emplace_back();
                level = run.levels() - 1;
            }
            auto &bands = b->bandKind == BandKind::GroupHeader ? run.groupHeaders : run.groupFooters;
            bands[size_t(level)].push_back(b.get());
        } else if (b->isDataBand() && b->master.compare(band->name, Qt::CaseInsensitive) == 0)
            run.details.push_back(b.get());
    }
    return run;
}

// Whether the view had a row before this one.
bool Layouter::takeRow(ViewState *vs)
{
    ReportConnection *conn = vs->conn;
    RowWriter w;
    if (conn->OnGetRow)
        conn->OnGetRow(w);
    // Values go by position: a missing one moves every later value into the wrong column.
    if (w.values.size() != vs->columns.size())
        throw EReportError(QStringLiteral("Die Datenverbindung \"%1\" liefert eine Zeile mit %2 statt %3 Werten.")
                               .arg(conn->name)
                               .arg(w.values.size())
                               .arg(vs->columns.size()));
    // The old row is kept for the footers of groups that this row closes.
    vs->prev = vs->row;
    vs->row = w.values;
    // A row from an earlier pass counts as well, which is why runRow also asks whether this is the
    // first row of its pass.
    const bool hadRow = vs->hasRow;
    vs->hasRow = true;
    return hadRow;
}

QStringList Layouter::groupKeys(const DataRun &run)
{
    QStringList keys;
    const ContextScope scope(*this, run.view, false);
    m_ctxComponent = nullptr;
    // Rows come sorted by the group key (GERMAN_KEY) or the collation GERMAN: texts that differ
    // only in case or blanks stand together and form one group.
    for (const QString &k : run.levelKeys)
        keys << SqliteCollation::GroupKey(evaluate(k));
    return keys;
}

// Headers and headings stay with the row they introduce: what breaks the page before one of
// them, or before the row, breaks it before all of them.
std::vector<const Component *> Layouter::rowLead(const DataRun &run, bool first, int changed)
{
    // A change at level 1 of three brings the headings of levels 1 and 2, since a new outer group
    // also starts its inner ones anew.
    std::vector<const Component *> lead;
    if (first)
        std::copy_if(run.headers.begin(), run.headers.end(), std::back_inserter(lead), printed);
    for (int l = changed; l < run.levels(); ++l)
        for (const Component *h : run.groupHeaders[size_t(l)])
            if (headingShows(h, run.view, false))
                lead.push_back(h);
    return lead;
}

bool Layouter::pageBreakAsked(const DataRun &run, int changed) const
{
    // Read after the row was written: the program may switch it per row.
    if (run.band->startNewPage || fieldNonZero(run.view, run.band->newPageField))
        return true;
    // A heading hidden for its empty key still breaks the page where the layout says so.
    for (int l = changed; l < run.levels(); ++l)
        for (const Component *h : run.groupHeaders[size_t(l)])
            if (printed(h) && h->startNewPage)
                return true;
    return false;
}

void Layouter::breakBeforeRow(RegionState &rs, const DataRun &run, const std::vector<const Component *> &lead,
                              int changed)
{
    bool forceBreak = pageBreakAsked(run, changed);
    // Set before a possible break, so that the new page repeats the headings of groups that
    // continue and not those this row is about to print.
    m_active[run.me].openLevels = changed;
    const bool restart = std::any_of(lead.begin(), lead.end(), [](const Component *h) {
        return h->bandKind == BandKind::GroupHeader && h->restartPageNumbers;
    });
    if (restart) {
        // A group that counts its own pages starts on a page of its own.
        m_numberedGroups = true;
        forceBreak = true;
        m_restartPending = true;
    }
    if (forceBreak)
        breakIfData(rs);
    // Cleared even when no break took place. Otherwise the next ordinary page break would restart
    // the numbers in the middle of the group.
    m_restartPending = false;
}

void Layouter::placeRow(RegionState &rs, const DataRun &run, const std::vector<const Component *> &lead)
{
    const Component *band = run.band;
    if (!lead.empty() && rs.body) {
        // Headings of 0.4 and 0.3 with a row of 0.25 need 0.95 together. If that does not fit, the
        // break comes before the first heading, so none is left alone at the foot of a page.
        double block = 0;
        for (const Component *h : lead)
            block += measureBand(h, run.view);
        if (printed(band))
            block += measureBand(band, run.view);
        if (rs.y + block > availableBottom(rs) + kEps)
            newPage(rs);
    }
    // Label cells stand side by side and share a top, so they are not marked for moving.
    if (band->columns != 1)
        return;
    // The row's page is known before it is marked: a row that breaks the page is the first of
    // the next.
    if (lead.empty() && rs.body && printed(band) && rs.y + measureBand(band, run.view) > availableBottom(rs) + kEps)
        newPage(rs);
    markRow(rs);
}

void Layouter::printLead(RegionState &rs, const DataRun &run, bool first, int changed)
{
    if (first) {
        for (const Component *h : run.headers)
            printBand(rs, h, run.view, false);
        // Set after the headers have printed: a page break among them would otherwise print them
        // twice.
        m_active[run.me].headersShown = true;
    }
    for (int l = changed; l < run.levels(); ++l) {
        for (const Component *h : run.groupHeaders[size_t(l)])
            if (headingShows(h, run.view, false) && printBand(rs, h, run.view, false))
                rs.dataOnPage = true;
        // Raised level by level, so a break before an inner heading repeats the outer ones already
        // printed.
        m_active[run.me].openLevels = l + 1;
    }
}

void Layouter::printRow(RegionState &rs, const DataRun &run)
{
    if (run.band->columns > 1)
        printCell(rs, run.band, run.view);
    else
        printBand(rs, run.band, run.view, false);
    rs.dataOnPage = true;
    for (const Component *d : run.details) {
        // The detail run sets the cell column back to 0, so the master's place in its line is kept
        // aside.
        const int savedColumn = rs.cellColumn;
        runDataBand(rs, d);
        rs.cellColumn = savedColumn;
    }
}

// A group's heading is not repeated above its footer alone: a repeated heading always has rows of
// its group below it.
void Layouter::printGroupFooters(RegionState &rs, const DataRun &run, int from, bool previous)
{
    // Headings repeated by a break among these footers must read the same row as the footers.
    m_active[run.me].previousRow = previous;
    for (int l = run.levels() - 1; l >= from; --l) {
        // Inner groups close first. With three levels closed from level 1, the footers of level 2
        // print while groups 0 and 1 count as open, then those of level 1 with group 0 alone open.
        m_active[run.me].openLevels = std::min(m_active[run.me].openLevels, l);
        for (const Component *f : run.groupFooters[size_t(l)])
            if (printBand(rs, f, run.view, previous))
                rs.dataOnPage = true;
    }
    m_active[run.me].previousRow = false;
}

// One row: the footers of the groups it closes, then its headings and the row itself. Gives the
// row's group keys.
QStringList Layouter::runRow(RegionState &rs, const DataRun &run, bool first, const QStringList &prevKeys)
{
    // The new row has to be fetched before the old groups are closed, because its keys show that
    // they have ended. Their footers then read the previous row.
    const bool hadRow = takeRow(run.view);
    QStringList keys = groupKeys(run);
    // On the first row prevKeys is empty and must not be indexed; level 0 brings all headings.
    const int changed = first ? 0 : firstChangedLevel(keys, prevKeys);
    if (!first && hadRow && changed < run.levels())
        printGroupFooters(rs, run, changed, true);
    const std::vector<const Component *> lead = rowLead(run, first, changed);
    breakBeforeRow(rs, run, lead, changed);
    placeRow(rs, run, lead);
    printLead(rs, run, first, changed);
    printRow(rs, run);
    return keys;
}

void Layouter::runDataBand(RegionState &rs, const Component *band)
{
    ViewState *vs = view(band->bandDataView);
    // A band whose view was not opened prints nothing.
    if (!vs)
        return;
    ReportConnection *conn = vs->conn;
    DataRun run = dataRun(band, vs);

    const bool savedData = rs.dataOnPage;
    // Counted afresh for this band, so that rows of its master do not make a break before its
    // first row take effect.
    rs.dataOnPage = false;
    m_active.push_back(ActiveBand{band, vs, run.headers, run.groupHeaders});
    run.me = m_active.size() - 1;

    if (conn->OnFirst)
        conn->OnFirst();
    bool first = true;
    QStringList prevKeys;
    qint64 guard = 0;
    while (conn->OnEOF && !conn->OnEOF()) {
        // Rows that OnValidateRow refuses count too, so a connection whose OnEOF never answers
        // true is stopped in the end.
        if (++guard > kMaxRowsPerPass)
            throw EReportError(QStringLiteral("Die Datenverbindung \"%1\" endet nicht.").arg(conn->name));
        // A refused row is passed over without being fetched. It does not become the previous row
        // and closes no group.
        if (conn->OnValidateRow && !conn->OnValidateRow()) {
            if (conn->OnNext)
                conn->OnNext();
            continue;
        }
        prevKeys = runRow(rs, run, first, prevKeys);
        if (conn->OnNext)
            conn->OnNext();
        first = false;
    }
    // Without a printed row there are neither headers nor footers.
    if (!first) {
        // No newer row was fetched after the last one, so the closing footers read the current
        // row, not the previous one.
        printGroupFooters(rs, run, 0, false);
        for (const Component *f : run.footers)
            printBand(rs, f, vs, false);
    }
    m_active.pop_back();
    rs.cellColumn = 0;
    // The master learns that the page holds data if it did before or if this band printed at least
    // one row.
    rs.dataOnPage = savedData || !first;
}

QString Layouter::componentText(const Component &c)
{
    if (c.kind == Kind::Text || c.kind == Kind::Memo)
        return c.text;
    // While the component is set, columns without a view name are looked up in the component's own
    // data view. It is cleared again so that band expressions read the context view.
    m_ctxComponent = &c;
    QString t = evaluate(c.dataField);
    m_ctxComponent = nullptr;
    return t;
}

static bool isRich(const Component &c, const QString &text)
{
    // One-line texts are not treated as HTML, whatever they contain. For a memo the layout
    // decides, and if it names neither format, Qt's guess from the text does.
    if (c.kind != Kind::Memo && c.kind != Kind::DataMemo)
        return false;
    if (c.textFormat == TextFormat::Rich)
        return true;
    if (c.textFormat == TextFormat::Plain)
        return false;
    return Qt::mightBeRichText(text);
}

static quint8 styleOf(const FontSpec &f)
{
    // A font setting of zero or below leaves its style bit off.
    quint8 s = 0;
    if (f.bold > 0)
        s |= PageItem::Bold;
    if (f.italic > 0)
        s |= PageItem::Italic;
    if (f.underline > 0)
        s |= PageItem::Underline;
    return s;
}

double Layouter::textHeight(const Component &c, const QString &text, bool rich)
{
    const FontSpec fs = c.effectiveFont();
    return TextBlockHeight(text, MakeFont(fs.family, fs.size, styleOf(fs)), c.width, rich);
}

bool Layouter::printsBlank(const Component &c)
{
    // Lines, boxes and pictures do not count as blank, so a row that holds one of them is kept.
    if (!c.isTextLike())
        return false;
    // A component whose `needs` expression gives no text prints nothing, whatever its own text is.
    if (!c.needs.isEmpty()) {
        m_ctxComponent = &c;
        const bool blank = evaluate(c.needs).trimmed().isEmpty();
        m_ctxComponent = nullptr;
        if (blank)
            return true;
    }
    return componentText(c).trimmed().isEmpty();
}

Layouter::RowShifts Layouter::blankRows(const Component *band)
{
    const auto &children = band->children();
    RowShifts r;
    r.shift.assign(children.size(), 0.0);
    r.gone.assign(children.size(), false);
    if (!band->collapseBlankRows || children.empty())
        return r;
    // A row is what stands at one top; it spans down to the next row, the last to the band's end.
    std::vector<double> tops;
    for (const auto &c : children)
        tops.push_back(c->top);
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end(), [](double a, double b) { return std::fabs(a - b) < kEps; }),
               tops.end());
    // lostAbove[i] is the height given up above row i. With rows at 0, 0.2 and 0.4 in a band of
    // 0.6 and the middle one blank it reads 0, 0, 0.2, 0.2: the last row moves up by 0.2, and so
    // much does the band lose.
    std::vector<double> lostAbove(tops.size() + 1, 0.0);
    std::vector<bool> blankRow(tops.size(), false);
    for (size_t i = 0; i < tops.size(); ++i) {
        bool blank = true;
        for (const auto &c : children)
            if (std::fabs(c->top - tops[i]) < kEps && !printsBlank(*c)) {
                blank = false;
                break;
            }
        // The maximum keeps the last pitch from going negative when a row starts below the band's
        // end.
        const double pitch = (i + 1 < tops.size() ? tops[i + 1] : std::max(band->height, tops[i])) - tops[i];
        lostAbove[i + 1] = lostAbove[i] + (blank ? pitch : 0.0);
        blankRow[i] = blank;
    }
    for (size_t k = 0; k < children.size(); ++k) {
        // Stepping back by kEps finds the row also for a top that was merged with a nearly equal
        // one.
        const size_t row = size_t(std::lower_bound(tops.begin(), tops.end(), children[k]->top - kEps) - tops.begin());
        r.shift[k] = lostAbove[row];
        r.gone[k] = blankRow[row];
    }
    r.lost = lostAbove.back();
    return r;
}

double Layouter::measureBand(const Component *band)
{
    // The height follows from the current row: the designed height, less collapsed blank rows,
    // then raised by each child that needs more. emitBand and emitComponent work it out again when
    // drawing, so both sides must follow the same rules.
    const RowShifts rows = blankRows(band);
    double h = band->height - rows.lost;
    if (!band->bandCanGrow)
        return h;
    const auto &children = band->children();
    for (size_t i = 0; i < children.size(); ++i) {
        const Component *c = children[i].get();
        if ((c->kind == Kind::Memo || c->kind == Kind::DataMemo) && c->canGrow) {
            // Line endings are unified as in emitComponent, so that the text measured is the text
            // drawn.
            QString t = componentText(*c);
            const bool rich = isRich(*c, t);
            if (!rich)
                t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // A memo at top 0.2 and 0.2 high whose text needs 0.75 asks for a band of 0.95. The
            // largest demand among the children wins.
            h = std::max(h, c->top - rows.shift[i] + std::max(c->height, textHeight(*c, t, rich)));
        } else if ((c->kind == Kind::Text || c->kind == Kind::DataText) && c->canGrow && c->width > 0) {
            if (!c->needs.isEmpty()) {
                m_ctxComponent = c;
                const bool blank = evaluate(c->needs).trimmed().isEmpty();
                m_ctxComponent = nullptr;
                if (blank)
                    continue;
            }
            QString t = componentText(*c);
            if (t.isEmpty() || isRich(*c, t))
                continue;
            // A one-line text takes line breaks as blanks, again as in emitComponent.
            t.replace(QLatin1String("\r\n"), QLatin1String(" "))
                .replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            const FontSpec fs = c->effectiveFont();
            // A field without a height gets one line at 1.2 times the font size: 10 points give
            // about 0.167 inches.
            const double lineHeight = c->height > 0 ? c->height : fs.size / 72.0 * 1.2;
            double width = c->width;
            const double grown = grownHeight(*c, t, fs, styleOf(fs), lineHeight, width);
            // The row keeps the space it leaves below the field.
            if (grown > 0) {
                // In a band of 0.3 with the field at 0.05, a line of 0.2 leaves 0.05 below it.
                // Grown to 0.4, the field asks for 0.05 + 0.4 + 0.05 = 0.5.
                const double top = c->top - rows.shift[i];
                h = std::max(h, top + grown + std::max(0.0, band->height - rows.lost - top - lineHeight));
            }
        }
    }
    return h;
}

FittedText Layouter::fitLine(const Component &c, const QString &t, const FontSpec &fs, quint8 style, double height,
                             double &width)
{
    // Tries a width in two steps: the text as it is, then, for a name with an initial, the
    // shortened form if the first try was cut or came out too small to read.
    auto fitInto = [&](double w) {
        // A small gap is kept free towards the next column, except in fields so narrow that it
        // would take a quarter of them or more.
        const double room = w > 4 * kFieldGap ? w - kFieldGap : w;
        FittedText f = fitted(t, fs, style, room, height);
        if (!c.initial.isEmpty() && (f.cut || f.fontSize < leastNameSize(fs.size))) {
            // A name loses its first name to the initial before it is set too small to
            // read, and its surname is cut before the initial.
            const QString kurz = nameWithInitial(c, fs, style, room);
            f = fitted(kurz, fs, style, room, height);
        }
        return f;
    };
    width = c.width;
    FittedText fit = fitInto(c.width);
    // The extra room lies to the right, so only left-aligned text can use it without shifting. A
    // text that already fits at full size does not get here, which spares the look at its
    // neighbours.
    if ((fit.cut || fit.wrap || fit.fontSize < fs.size) && c.align == HAlign::Left) {
        // A text too long for its column takes the room its row leaves empty beside it.
        const double wider = freeWidth(c);
        if (wider > c.width + kEps) {
            width = wider;
            fit = fitInto(wider);
        }
    }
    return fit;
}

double Layouter::grownHeight(const Component &c, const QString &t, const FontSpec &fs, quint8 style, double height,
                             double &width)
{
    // A name with an initial is shortened rather than spread over lines.
    if (!c.canGrow || !c.initial.isEmpty())
        return 0;
    const FittedText fit = fitLine(c, t, fs, style, height, width);
    // A 10-point text that fits its line at 9 points or more stays there. At 8.5, or when cut, it
    // goes back to 10 points on several lines. The tiny allowance keeps exactly 9 on the first
    // side.
    if (!fit.cut && fit.fontSize >= fs.size * kLeastGrowFactor - 1e-9)
        return 0;
    const double room = width > 4 * kFieldGap ? width - kFieldGap : width;
    return std::max(height, TextBlockHeight(t, MakeFont(fs.family, fs.size, style), room, false));
}

double Layouter::measureBand(const Component *band, ViewState *ctxView)
{
    // For measuring a band before it is printed, with the row it is going to show.
    const ContextScope scope(*this, ctxView, false);
    return measureBand(band);
}

void Layouter::emitBand(const Component *band, double x, double y, double h)
{
    (void)h;
    // The shifts are worked out again from the same row that was measured, and components in
    // collapsed rows are left out.
    const RowShifts rows = blankRows(band);
    for (size_t i = 0; i < band->children().size(); ++i)
        if (!rows.gone[i])
            emitComponent(*band->children()[i], x, y - rows.shift[i]);
}

QImage Layouter::imageOf(const Component &c)
{
    if (!c.image.isNull())
        return c.image;
    if (c.fileName.isEmpty())
        return QImage();
    QString path = c.fileName;
    // A relative picture path counts from the project file's folder, not from the program's
    // working directory.
    if (QFileInfo(path).isRelative() && !m_model.sourceFile.isEmpty())
        path = QFileInfo(m_model.sourceFile).absoluteDir().filePath(path);
    auto it = m_fileImages.constFind(path);
    if (it != m_fileImages.constEnd())
        return *it;
    QImage img(path);
    // A picture that could not be read is kept as a null image, so the file is tried once per run.
    // Later users share the stored image and its cache key, which lets addImage store it once.
    m_fileImages.insert(path, img);
    return img;
}

// Gives the size and text with which a line fits its field. The reference holds until the next
// call, which may overwrite m_fitAsIs or move the cached values, so callers copy it.
const FittedText &Layouter::fitted(const QString &text, const FontSpec &fs, quint8 style, double width, double height)
{
    if (!m_out.shaped)
        m_out.shaped = std::make_shared<ShapedTextCache>();
    // Most texts fit their field by far: told without shaping them or keeping them here.
    const bool filler = text.endsWith(QLatin1String(".........."));
    // A text ending in ten dots skips the short way and goes through the cache and FitText.
    if (width > 0 && fs.size > 0 && !filler
        && m_out.shaped->SurelyFits(text, fs.family, fs.size, style, width * kMeasureDpi)) {
        m_fitAsIs = FittedText{text, fs.size, false};
        return m_fitAsIs;
    }
    FitKey key{text, fs.family, fs.size, style, width, height};
    const size_t hash = FitKeyHash()(key);
    auto same = [&key](const Fit &f) { return f.key == key; };
    if (Fit *f = m_fits.Find(hash, same))
        return f->fit;
    // A text found in the older generation moves into the current one, so texts in steady use
    // outlive the change of generations.
    Fit was;
    if (!m_fitsOld.Take(hash, same, was))
        was.fit = FitText(text, fs.family, fs.size, style, width, height, m_out.shaped.get());
    // Unique texts (names, numbers) would otherwise pile up over a long list; the texts of the
    // last pages stay.
    if (m_fits.Size() >= 10000) {
        // At 10000 texts the current generation becomes the old one, and what was left of the old
        // one is dropped. At most about 20000 fits are held.
        std::swap(m_fitsOld, m_fits);
        m_fits.Clear();
    }
    return m_fits.Add(hash, Fit{std::move(key), std::move(was.fit)}).fit;
}

double Layouter::inkLeft(const Component &c)
{
    constexpr double nothing = std::numeric_limits<double>::infinity();
    if (!c.isTextLike())
        return c.kind != Kind::Bitmap || !imageOf(c).isNull() ? c.left : nothing;
    // A neighbour that prints nothing on this row leaves its room free; infinity drops out of the
    // minimum taken in freeWidth.
    if (printsBlank(c))
        return nothing;
    const QString t = componentText(c);
    if (c.align != HAlign::Right && c.align != HAlign::Center)
        return c.left;
    // A time set to the right of its column leaves the column's left part free.
    const FontSpec fs = c.effectiveFont();
    // In a field 1.0 wide, a text that takes 0.4 with its gap begins 0.6 from the left when set
    // right, and 0.3 when centred.
    const double used =
        QFontMetricsF(MakeFont(fs.family, fs.size, styleOf(fs)), MeasureDevice()).horizontalAdvance(t) / kMeasureDpi
        + kFieldGap;
    if (used >= c.width)
        return c.left;
    return c.left + (c.align == HAlign::Right ? c.width - used : (c.width - used) / 2);
}

double Layouter::freeWidth(const Component &c)
{
    const Component *band = c.parent();
    if (!band || !band->isBand() || !band->parent())
        return c.width;
    // Starts from the right edge of the region, or of the cell on a label sheet, and is then
    // narrowed to the nearest ink beside the text. A field 2 wide at left 0 with a blank neighbour
    // at 3 and a printed one at 5 gets a width of 5.
    double right = band->parent()->width;
    if (band->columns > 1)
        right = band->columnWidth > 0 ? band->columnWidth : right / band->columns;
    const double bottom = c.top + c.height;
    for (const auto &s : band->children()) {
        // Components that begin left of this field's right edge do not limit it.
        if (s.get() == &c || s->left < c.left + c.width - kEps || s->left >= right)
            continue;
        const double sBottom = s->top + s->height;
        // Heights that merely touch do not count as beside. A component without height has no span
        // to overlap, so its top must lie within the field.
        const bool beside =
            s->height > 0 ? s->top < bottom - kEps && sBottom > c.top + kEps : s->top >= c.top && s->top <= bottom;
        if (beside)
            right = std::min(right, inkLeft(*s));
    }
    // A neighbour's ink cannot make the field narrower than it was laid out.
    return std::max(c.width, right - c.left);
}

QString Layouter::nameWithInitial(const Component &c, const FontSpec &fs, quint8 style, double room)
{
    // The whole expression is evaluated again with the first name replaced by its marked initial.
    // That shows where the initial stands, whatever else the expression puts around it.
    m_initialColumn = c.initial;
    m_markInitial = true;
    const QString marked = componentText(c);
    m_initialColumn.clear();
    m_markInitial = false;
    const qsizetype open = marked.indexOf(kInitialOpen), close = marked.indexOf(kInitialClose);
    // Without both marks in order the initial's place is unknown, so the text is returned as it
    // came, less any stray mark.
    if (open < 0 || close < open)
        return QString(marked).remove(kInitialOpen).remove(kInitialClose);
    const QString head = marked.left(open);
    const QString kurz = QString(marked).remove(kInitialOpen).remove(kInitialClose);
    const QString initial = marked.mid(open + 1, close - open - 1);
    if (initial.isEmpty())
        return kurz;
    const double least = leastNameSize(fs.size);
    // Measured at the smallest size a name may take: the surname is shortened only if the name
    // would not fit even then.
    const QFontMetricsF m(MakeFont(fs.family, least, style), MeasureDevice());
    const double w = room * kMeasureDpi;
    if (m.horizontalAdvance(kurz) <= w)
        return kurz;
    // The surname shortened with a dot, then the blanks before the initial and what follows it.
    qsizetype end = head.size();
    while (end > 0 && head.at(end - 1).isSpace())
        --end;
    const QString gap = head.mid(end), rest = marked.mid(close + 1);
    auto shortened = [&](qsizetype n) {
        // "Langname, A." shortened to five letters reads "Langn. A.". Half a surrogate pair is
        // dropped, and so are trailing blanks, hyphens and dots, so that the new dot does not
        // follow another sign.
        QString s = head.left(n);
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
        while (!s.isEmpty() && (s.back().isSpace() || s.back() == QLatin1Char('-') || s.back() == QLatin1Char('.')))
            s.chop(1);
        return s.isEmpty() ? QString() : s + QLatin1Char('.') + gap + initial + rest;
    };
    // Looks for the longest part of the surname that fits. The middle is rounded up: with 4 and 5
    // left it tries 5, where rounding down would try 4 forever.
    qsizetype lo = 0, hi = end - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        const QString s = shortened(mid);
        if (!s.isEmpty() && m.horizontalAdvance(s) <= w)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QString best = shortened(lo);
    // If not even one letter fits, the unshortened name goes back and the fitting cuts it.
    return best.isEmpty() || m.horizontalAdvance(best) > w ? kurz : best;
}

void Layouter::emitComponent(const Component &c, double x, double y)
{
    // Adds one item to the last page, or none when the component has nothing to show on this row.
    // The reference stays good because drawing a component starts no new page.
    Page &page = m_out.pages.last();
    m_markGiven = false;
    PageItem it;
    it.name = c.name;
    it.rect = QRectF(x + c.left, y + c.top, c.width, c.height);
    switch (c.kind) {
    case Kind::Text:
    case Kind::DataText:
    case Kind::Memo:
    case Kind::DataMemo: {
        if (!c.needs.isEmpty()) {
            m_ctxComponent = &c;
            const bool blank = evaluate(c.needs).trimmed().isEmpty();
            m_ctxComponent = nullptr;
            if (blank)
                return;
        }
        QString t = componentText(c);
        const bool memo = c.kind == Kind::Memo || c.kind == Kind::DataMemo;
        const bool rich = isRich(c, t);
        if (!rich) {
            if (memo)
                t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            else
                t.replace(QLatin1String("\r\n"), QLatin1String(" "))
                    .replace(QLatin1Char('\r'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        if (t.isEmpty())
            return;
        const FontSpec fs = c.effectiveFont();
        it.type = rich ? PageItem::RichText : PageItem::Text;
        it.text = t;
        it.fontFamily = fs.family;
        it.fontSize = fs.size;
        it.fontStyle = styleOf(fs);
        it.color = fs.color;
        it.flags = quint32(c.align == HAlign::Center        ? PageItem::AlignCenter
                               : c.align == HAlign::Right   ? PageItem::AlignRight
                               : c.align == HAlign::Justify ? PageItem::AlignJustify
                                                            : PageItem::AlignLeft);
        if (memo)
            it.flags |= PageItem::Wrap;
        if (c.truncate)
            it.flags |= PageItem::Clip;
        // A memo may become taller than its field; measureBand has made the band tall enough for
        // it.
        if (memo && c.canGrow)
            it.rect.setHeight(std::max(c.height, textHeight(c, t, rich)));
        else if (!memo && it.rect.height() <= 0)
            it.rect.setHeight(fs.size / 72.0 * 1.2);
        double grownWidth = c.width;
        // Asked with the same text, font and line height as in measureBand, so both come to the
        // same decision about growing.
        const double grown =
            !memo && !rich && c.width > 0 ? grownHeight(c, t, fs, it.fontStyle, it.rect.height(), grownWidth) : 0;
        if (grown > 0) {
            // Its row has grown to hold it at its size (measureBand).
            it.rect.setWidth(grownWidth > 4 * kFieldGap ? grownWidth - kFieldGap : grownWidth);
            it.rect.setHeight(grown);
            it.flags |= PageItem::Wrap;
        } else if (!memo && c.width > 0) {
            double width = c.width;
            const FittedText fitted = fitLine(c, t, fs, it.fontStyle, it.rect.height(), width);
            const FittedText *fit = &fitted;
            it.rect.setWidth(width);
            it.text = fit->text;
            it.fontSize = fit->fontSize;
            // A text made smaller keeps the row's baseline rather than the field's top.
            if (!fit->wrap && fit->fontSize < fs.size)
                it.rect.setTop(it.rect.top() + BaselineDrop(fs.family, fs.size, fit->fontSize, it.fontStyle));
            if (fit->wrap)
                it.flags |= PageItem::Wrap;
            // Clearing the alignment bits means left-aligned, so that a cut text shows its
            // beginning.
            if (fit->cut)
                it.flags &= ~quint32(PageItem::AlignMask);
            if (it.text.isEmpty())
                return;
        }
        break;
    }
    case Kind::Line:
        it.type = PageItem::Line;
        it.penWidth = c.penWidth;
        it.color = c.penColor;
        break;
    case Kind::Rect:
        it.type = PageItem::Rect;
        it.penWidth = c.penWidth;
        it.color = c.penColor;
        it.fill = c.fillColor;
        break;
    case Kind::Bitmap: {
        const QImage img = imageOf(c);
        if (img.isNull())
            return;
        it.type = PageItem::Image;
        if (c.fit == ImageFit::Aspect && img.width() > 0 && img.height() > 0) {
            const double ar = double(img.width()) / img.height();
            // A 400 by 200 picture in a field 3 wide and 1 high: full width would make it 1.5
            // high, so it becomes 2 by 1 and is centred with 0.5 free on each side.
            double w = c.width, h = c.width / ar;
            if (h > c.height) {
                h = c.height;
                w = h * ar;
            }
            it.rect = QRectF(x + c.left + (c.width - w) / 2, y + c.top + (c.height - h) / 2, w, h);
        } else if (c.fit == ImageFit::None) {
            // Drawn at its own resolution, or at 96 dots per inch if it states none: 600 pixels at
            // 300 dots per inch give 2 inches.
            const double dpiX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() * 0.0254 : 96.0;
            const double dpiY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() * 0.0254 : 96.0;
            it.rect.setSize(QSizeF(img.width() / dpiX, img.height() / dpiY));
        }
        it.image = m_out.addImage(img);
        break;
    }
    default: return;
    }
    // The item is not on the page yet, so the current number of items is the index it will get.
    if (m_markGiven)
        m_counted.push_back(Counted{int(m_out.pages.size()) - 1, int(page.items.size())});
    page.items.append(std::move(it));
}

} // namespace

// ---------------------------------------------------------------------------------------------

QVector<RendererInfo> ReportSystem::renderers()
{
    return {
        {QStringLiteral("Adobe Acrobat (PDF)"), QStringLiteral("*.pdf"), QStringLiteral(".pdf"), FileFormat::Pdf},
        {QStringLiteral("Webseite (HTML)"), QStringLiteral("*.html;*.htm"), QStringLiteral(".html"), FileFormat::Html}};
}

void ReportSystem::deliver(const PageStream &pages)
{
    // Sends finished pages to the chosen destination. Failures are raised as EReportError, so the
    // message that a file was written appears after a successful write and not otherwise.
    switch (output.destination) {
    case Destination::File:
        if (output.fileName.trimmed().isEmpty())
            throw EReportError(QStringLiteral("Für die Ausgabe in eine Datei fehlt der Dateiname."));
        switch (output.format) {
        case FileFormat::Native: pages.saveToFile(output.fileName); break;
        case FileFormat::Printer:
            WritePrinterFile(pages, output.fileName, output.printerName, output.print, cups);
            break;
        case FileFormat::Pdf: WritePdf(pages, output.fileName); break;
        case FileFormat::Html: WriteHtml(pages, output.fileName); break;
        }
        UserDialogs::showFileWritten(output.fileName);
        break;
    case Destination::Printer: {
        QPrinter printer(QPrinter::HighResolution);
        // Without a name, QPrinter keeps the system's default printer.
        if (!output.printerName.isEmpty())
            printer.setPrinterName(output.printerName);
        if (!printer.isValid())
            throw EReportError(QStringLiteral("Es ist kein Drucker installiert."));
        PrintPages(pages, printer, output.print);
        break;
    }
    case Destination::Preview:
        // The preview is the program's own callback; without one there is nothing to show the
        // pages in.
        if (!OverridePreview)
            throw EReportError(QStringLiteral("Es ist keine Voransicht vorhanden."));
        OverridePreview(*this, pages);
        break;
    }
}

ReportProject::ReportProject(ReportSystem *system) : m_system(system)
{
    // A project made without a system gets its own, so m_system can be used elsewhere without a
    // null check.
    if (!m_system) {
        m_ownSystem = std::make_unique<ReportSystem>();
        m_system = m_ownSystem.get();
    }
}

ReportProject::~ReportProject() = default;

void ReportProject::open()
{
    if (m_running)
        throw EReportError(QStringLiteral("Das Reportprojekt wird gerade gedruckt."));
    // The parsed file is kept while its bytes stay the same; every open still gets its own copy.
    static QByteArray cachedBytes;
    // The cache holds one file for all projects of the process. It is used if path and bytes both
    // match, so an edited file is parsed again at the next open.
    static QString cachedFile;
    static std::unique_ptr<ProjectModel> cached;
    QFile f(m_fileName);
    if (!f.exists())
        throw EReportError(QStringLiteral("Das Reportprojekt \"%1\" ist nicht vorhanden.").arg(m_fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Das Reportprojekt \"%1\" kann nicht geöffnet werden: %2")
                               .arg(m_fileName, IoErrorText::File(f.error(), errno, f.errorString())));
    if (f.size() > 64 * 1024 * 1024)
        throw EReportError(QStringLiteral("Das Reportprojekt \"%1\" ist zu groß.").arg(m_fileName));
    const QByteArray bytes = f.readAll();
    const QString path = QFileInfo(m_fileName).absoluteFilePath();
    if (!cached || cachedFile != path || cachedBytes != bytes) {
        // Dropped before parsing, and path and bytes are set afterwards: if parsing fails, the
        // next open does not find a model that belongs to other bytes.
        cached.reset();
        auto loaded = ParseProject(bytes, m_fileName);
        loaded->sourceFile = path;
        cachedFile = path;
        cachedBytes = bytes;
        cached = std::move(loaded);
    }
    // Each project works on a clone, because programs change components before and during a run
    // and those changes must not reach the cache.
    m_model = cached->clone();
    // Opening again forgets the marks but keeps the parameters; close() clears both.
    m_marks.clear();
}

void ReportProject::close()
{
    // Ignored during a run, which works on this model by reference.
    if (m_running)
        return;
    m_model.reset();
    m_params.clear();
    m_marks.clear();
}

bool ReportProject::markOnce(const QString &key)
{
    // True for the first call with a key and false after that, until the project is opened again
    // or closed.
    if (m_marks.contains(key))
        return false;
    m_marks.insert(key);
    return true;
}

// Parameter names are stored in upper case, so reading and writing ignore case. A parameter that
// was not set reads as empty.
void ReportProject::setParam(const QString &name, const QString &value) { m_params.insert(name.toUpper(), value); }

QString ReportProject::getParam(const QString &name) const { return m_params.value(name.toUpper()); }

Component *ReportProject::findComponent(const QString &name) const
{
    return m_model ? m_model->findComponent(name) : nullptr;
}

Component *ReportProject::findComponent(Component *parent, const QString &name) const
{
    if (!m_model)
        return nullptr;
    if (!parent)
        return m_model->findComponent(name);
    return parent->find(name);
}

Component *ReportProject::findPage(const QString &fullName) const
{
    return m_model ? m_model->findPage(fullName) : nullptr;
}

Component *ReportProject::findReport(const QString &name) const
{
    return m_model ? m_model->findReport(name) : nullptr;
}

bool ReportProject::attachPage(const QString &reportName, const QString &pageName)
{
    Component *r = findReport(reportName);
    Component *p = findPage(pageName);
    if (!r || !p || m_running)
        return false;
    // The full name is stored. Attaching a page that is already listed adds nothing and still
    // succeeds.
    const QString full = p->fullName();
    if (!r->pageNames.contains(full, Qt::CaseInsensitive))
        r->pageNames.append(full);
    return true;
}

Component *ReportProject::createComponent(Kind kind, Component *parent, const QString &name)
{
    if (!m_model || !parent || m_running)
        return nullptr;
    Component *page = parent->page();
    // A name must be unique within its page, while components without a name are accepted in any
    // number.
    if (page && !name.isEmpty() && page->find(name))
        return nullptr;
    auto c = std::make_unique<Component>(kind, name);
    if (kind == Kind::Band)
        c->bandKind = BandKind::Static;
    return parent->addChild(std::move(c));
}

bool ReportProject::removeComponent(Component *component)
{
    // Refused during a run, because the layouter holds plain pointers to bands and components.
    if (!m_model || !component || m_running)
        return false;
    return m_model->root->removeDescendant(component);
}

void ReportProject::addConnection(ReportConnection *connection)
{
    // The connection is stored as a pointer and has to outlive its entry here. A second one of the
    // same name, whatever its case, takes the first one's place.
    if (connection)
        m_connections.insert(connection->name.toLower(), connection);
}

void ReportProject::removeConnection(ReportConnection *connection)
{
    if (!connection)
        return;
    auto it = m_connections.find(connection->name.toLower());
    // Removed only if it is this very connection: one that was replaced under its name must not
    // take its successor out.
    if (it != m_connections.end() && *it == connection)
        m_connections.erase(it);
}

ReportConnection *ReportProject::connection(const QString &name) const { return m_connections.value(name.toLower()); }

PageStream ReportProject::execute(const QString &reportName)
{
    if (!m_model)
        throw EReportError(QStringLiteral("Das Reportprojekt ist nicht geöffnet."));
    if (m_running)
        throw EReportError(QStringLiteral("Das Reportprojekt wird gerade gedruckt."));
    m_running = true;
    // Clears the flag on every way out. After a failed run the project could otherwise not be
    // opened, closed or printed again.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    Layouter l(*this, m_system);
    return l.run(reportName);
}

bool ReportProject::run(const QString &reportName)
{
    // Setup comes first because it may change the destination or cancel the run. False means
    // cancelled; failures arrive as exceptions.
    if (m_system->OverrideSetup && !m_system->OverrideSetup(*m_system))
        return false;
    const PageStream pages = execute(reportName);
    m_system->deliver(pages);
    return true;
}

} // namespace Rpt
