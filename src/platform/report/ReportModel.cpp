/*
 * Builds the component tree that describes a report project, reads it from XML and answers lookups
 * by name. LoadProject reads the bytes and hands them to ParseProject, whose Reader goes through
 * the stream once, from the project to its reports and pages and down to the printable elements.
 * Names and band links are checked as soon as their page has been read; page references and data
 * views wait until the whole document is in, because they may point forward. A parent owns its
 * children, and the pointers that lookups return are borrowed from the tree. Bad input ends in an
 * EReportError, so a caller gets a complete model or none.
 */
#include "platform/report/ReportModel.h"
#include "platform/IoErrorText.h"
#include "platform/report/PageStream.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <cerrno>
#include <functional>

namespace Rpt {

// Fills only the fields that are still unset and leaves set ones alone, so calling it with the
// nearest font first and the farthest last lets the nearest value win, field by field.
void FontSpec::inheritFrom(const FontSpec &p)
{
    if (family.isEmpty())
        family = p.family;
    if (size <= 0)
        size = p.size;
    // A negative value means unset. 0 is an explicit "off" and must survive: a text with bold 0
    // inside a band with bold 1 stays 0.
    if (bold < 0)
        bold = p.bold;
    if (italic < 0)
        italic = p.italic;
    if (underline < 0)
        underline = p.underline;
    if (!color.isValid())
        color = p.color;
}

// Deep copy of this component and everything below it. The copy is not added to any parent, so the
// fullName() of a page copied on its own has no report in front. Fields are copied one by one: a
// field added to Component must be added here too, or copies lose it without an error.
std::unique_ptr<Component> Component::clone() const
{
    auto c = std::make_unique<Component>(kind, name);
    c->tag = tag;
    c->left = left;
    c->top = top;
    c->width = width;
    c->height = height;
    c->text = text;
    c->dataField = dataField;
    c->dataView = dataView;
    c->initial = initial;
    c->needs = needs;
    c->font = font;
    c->align = align;
    c->truncate = truncate;
    c->canGrow = canGrow;
    c->textFormat = textFormat;
    c->fileName = fileName;
    c->image = image;
    c->fit = fit;
    c->penWidth = penWidth;
    c->penColor = penColor;
    c->fillColor = fillColor;
    c->bandKind = bandKind;
    c->bandDataView = bandDataView;
    c->controller = controller;
    c->master = master;
    c->groupKey = groupKey;
    c->startNewPage = startNewPage;
    c->newPageField = newPageField;
    c->occurrence = occurrence;
    c->repeatOnNewPage = repeatOnNewPage;
    c->restartPageNumbers = restartPageNumbers;
    c->hideEmptyKey = hideEmptyKey;
    c->bandCanGrow = bandCanGrow;
    c->collapseBlankRows = collapseBlankRows;
    c->columns = columns;
    c->columnWidth = columnWidth;
    c->pageNames = pageNames;
    // addChild() sets the parent link of each copied child, so the links inside the copy point
    // into the copy and not back into the source tree.
    for (const auto &child : m_children)
        c->addChild(child->clone());
    return c;
}

// Takes ownership and returns a plain pointer, which stays good when siblings are added later,
// because the list moves the owning pointers and not the components. With three children, index 1
// inserts before the second one; -1, 3 or 7 append.
Component *Component::addChild(std::unique_ptr<Component> child, int index)
{
    child->m_parent = this;
    // Has to be taken before the move, which leaves the parameter empty.
    Component *raw = child.get();
    if (index < 0 || index >= int(m_children.size()))
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

// Searches the whole subtree by identity, not by name, and destroys the component it finds
// together with everything below it; the caller's pointer dangles after a true result. False means
// it was not below this component, and nothing has changed.
bool Component::removeDescendant(Component *child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            // The erase makes the iterator invalid, so the loop must be left at once.
            m_children.erase(it);
            return true;
        }
        if ((*it)->removeDescendant(child))
            return true;
    }
    return false;
}

// Depth first: a child is compared, then its whole subtree, before the next sibling. The component
// itself is not compared. With several matches the first in this order wins; checkPage() keeps
// names on a page unique so that the result there is clear.
Component *Component::find(const QString &n) const
{
    for (const auto &c : m_children) {
        if (c->name.compare(n, Qt::CaseInsensitive) == 0)
            return c.get();
        if (Component *f = c->find(n))
            return f;
    }
    return nullptr;
}

// Looks at direct children only. checkPage() relies on this to keep a band's controller and master
// within the same region.
Component *Component::findChild(const QString &n) const
{
    for (const auto &c : m_children)
        if (c->name.compare(n, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// Page "P1" inside report "Liste" gives "Liste.P1"; the same page directly below the project gives
// "P1". Other kinds give their plain name.
QString Component::fullName() const
{
    // The project root is of kind Report as well, but has no parent; the last test keeps its name
    // out of the result. It also means that a page gets its prefix only once its report hangs
    // below the root.
    if (kind == Kind::Page && m_parent && m_parent->kind == Kind::Report && m_parent->m_parent)
        return m_parent->name + QLatin1Char('.') + name;
    return name;
}

// Starts with the component itself, so a page returns itself. Null when there is no page above, as
// for a report.
Component *Component::page() const
{
    const Component *c = this;
    while (c && c->kind != Kind::Page)
        c = c->m_parent;
    return const_cast<Component *>(c);
}

// Walks from the component up to the root and lets each ancestor fill what is still open. A text
// with size 8 in a band with size 12 and bold 1 gets size 8 and bold 1.
FontSpec Component::effectiveFont() const
{
    FontSpec f = font;
    for (const Component *p = m_parent; p; p = p->m_parent)
        f.inheritFrom(p->font);
    // Comes last, so that these values apply only where no ancestor has set the field. After this
    // step no field is left unset.
    FontSpec defaults;
    defaults.family = QStringLiteral("Arial");
    defaults.size = 10;
    defaults.bold = defaults.italic = defaults.underline = 0;
    defaults.color = Qt::black;
    f.inheritFrom(defaults);
    return f;
}

// The root is an unnamed level for lookups: it is of kind Report, but findReport() and findPage()
// start at its children, so its name is not matched.
ProjectModel::ProjectModel() : root(std::make_unique<Component>(Kind::Report, QStringLiteral("Project"))) { }

// The copy shares no component with this model, so its tree can be changed while the original
// stays as it was.
std::unique_ptr<ProjectModel> ProjectModel::clone() const
{
    auto p = std::make_unique<ProjectModel>();
    p->sourceFile = sourceFile;
    p->dataViews = dataViews;
    p->root = root->clone();
    return p;
}

Component *ProjectModel::findReport(const QString &name) const
{
    for (const auto &c : root->children())
        if (c->kind == Kind::Report && c->name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// Expects the full name: a page inside a report is found as "Liste.P1" and not as "P1", which
// finds only a page directly below the project. The first match in document order is returned.
Component *ProjectModel::findPage(const QString &fullName) const
{
    for (const auto &c : root->children()) {
        if (c->kind == Kind::Page) {
            if (c->name.compare(fullName, Qt::CaseInsensitive) == 0)
                return c.get();
        } else if (c->kind == Kind::Report) {
            for (const auto &p : c->children())
                if (p->kind == Kind::Page && p->fullName().compare(fullName, Qt::CaseInsensitive) == 0)
                    return p.get();
        }
    }
    return nullptr;
}

// Resolves a page, then a report, then a component on a page. For "Liste.P1.Kopf" the first two
// lookups fail, the last dot is at index 8, "Liste.P1" names a page, and "Kopf" is searched below
// it.
Component *ProjectModel::findComponent(const QString &dotted) const
{
    if (Component *p = findPage(dotted))
        return p;
    if (Component *r = findReport(dotted))
        return r;
    // The longest leading part that names a page; the rest is a component below it.
    int dot = dotted.lastIndexOf(QLatin1Char('.'));
    while (dot > 0) {
        // The first page found decides: if the rest is not on it, the result is null and shorter
        // leading parts are not tried.
        if (Component *p = findPage(dotted.left(dot)))
            return p->find(dotted.mid(dot + 1));
        // The loop condition keeps dot above 0, so the start position is at least 0. A start of -1
        // would mean the last character and begin the search again from the end.
        dot = dotted.lastIndexOf(QLatin1Char('.'), dot - 1);
    }
    return nullptr;
}

// Pages in the order in which the report lists them; one that is listed twice comes twice. An
// unknown report gives an empty list, and a name that no longer resolves, for instance after a
// page was removed, is passed over.
std::vector<Component *> ProjectModel::reportPages(const QString &reportName) const
{
    std::vector<Component *> pages;
    const Component *r = findReport(reportName);
    if (!r)
        return pages;
    for (const QString &n : r->pageNames)
        if (Component *p = findPage(n))
            pages.push_back(p);
    return pages;
}

// The result points into dataViews and must not be kept across a change of that list.
const DataViewDef *ProjectModel::dataView(const QString &name) const
{
    for (const auto &d : dataViews)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Gives the XML element names, which readChildren() puts into its error text. The switch has no
// default, so a compiler can warn when a new Kind is not handled here.
QString KindName(Kind kind)
{
    switch (kind) {
    case Kind::Report: return QStringLiteral("report");
    case Kind::Page: return QStringLiteral("page");
    case Kind::Region: return QStringLiteral("region");
    case Kind::Section: return QStringLiteral("section");
    case Kind::Band: return QStringLiteral("band");
    case Kind::Text: return QStringLiteral("text");
    case Kind::DataText: return QStringLiteral("datatext");
    case Kind::Memo: return QStringLiteral("memo");
    case Kind::DataMemo: return QStringLiteral("datamemo");
    case Kind::Bitmap: return QStringLiteral("bitmap");
    case Kind::Line: return QStringLiteral("line");
    case Kind::Rect: return QStringLiteral("rect");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// Recursive reader over one forward-only stream. Each element method is entered on a start tag and
// leaves the stream on the matching end tag; the loops over readNextStartElement() depend on that.
// An instance is good for one read(), since the stream cannot go back.
class Reader {
public:
    Reader(const QByteArray &xml, const QString &source) : m_xml(xml), m_source(source) { }

    std::unique_ptr<ProjectModel> read();

private:
    // Reports the line where the stream stands now, so it suits errors in the current element.
    // Being noreturn, it lets a caller such as boolean() end without a return value.
    [[noreturn]] void fail(const QString &why) const
    {
        throw EReportError(
            QStringLiteral("Reportprojekt \"%1\", Zeile %2: %3").arg(m_source).arg(m_xml.lineNumber()).arg(why));
    }

    QString attr(const QString &n) const { return m_xml.attributes().value(n).toString(); }
    bool has(const QString &n) const { return m_xml.attributes().hasAttribute(n); }
    double number(const QString &n, double def = 0) const;
    int integer(const QString &n, int def = 0) const;
    bool boolean(const QString &n, bool def = false) const;
    void checkAttributes(const QSet<QString> &allowed) const;
    void readFont(FontSpec &f) const;

    void readReport(ProjectModel &model);
    std::unique_ptr<Component> readPage();
    void readChildren(Component &parent, const QSet<QString> &allowed);
    std::unique_ptr<Component> readElement();
    QString readContent(); // text of an element that may have no children

    void checkPage(const Component &page) const;

    QXmlStreamReader m_xml;
    QString m_source;
};

const QSet<QString> kGeometry = {QStringLiteral("name"), QStringLiteral("tag"),   QStringLiteral("left"),
                                 QStringLiteral("top"),  QStringLiteral("width"), QStringLiteral("height")};
const QSet<QString> kFont = {QStringLiteral("font"),   QStringLiteral("size"),      QStringLiteral("bold"),
                             QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("color")};
const QSet<QString> kPrintables = {QStringLiteral("text"),     QStringLiteral("datatext"), QStringLiteral("memo"),
                                   QStringLiteral("datamemo"), QStringLiteral("bitmap"),   QStringLiteral("line"),
                                   QStringLiteral("rect")};

// The default applies only when the attribute is missing; an empty one is an error. The conversion
// does not depend on the locale: "8.5" is read, "8,5" is refused.
double Reader::number(const QString &n, double def) const
{
    if (!has(n))
        return def;
    bool ok = false;
    const double v = attr(n).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e6)
        fail(QStringLiteral("Attribut \"%1\" ist keine gültige Zahl: \"%2\"").arg(n, attr(n)));
    return v;
}

// As with number(), an empty attribute is an error and not the default. "1.0" is refused too.
int Reader::integer(const QString &n, int def) const
{
    if (!has(n))
        return def;
    bool ok = false;
    const int v = attr(n).trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("Attribut \"%1\" ist keine ganze Zahl: \"%2\"").arg(n, attr(n)));
    return v;
}

bool Reader::boolean(const QString &n, bool def) const
{
    if (!has(n))
        return def;
    const QString v = attr(n).trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
        return false;
    fail(QStringLiteral("Attribut \"%1\" muss true oder false sein: \"%2\"").arg(n, attr(n)));
}

// Turns a misspelled attribute into an error with its line, where it would otherwise be ignored
// and the default used.
void Reader::checkAttributes(const QSet<QString> &allowed) const
{
    for (const auto &a : m_xml.attributes()) {
        const QString n = a.name().toString();
        if (!allowed.contains(n))
            fail(QStringLiteral("Unbekanntes Attribut \"%1\" in <%2>").arg(n, m_xml.name().toString()));
    }
}

// Sets only what the element names, so the rest stays open for inheritFrom(). bold="false" is
// stored as 0 and switches off an inherited bold; leaving the attribute out keeps the inherited
// value.
void Reader::readFont(FontSpec &f) const
{
    if (has(QStringLiteral("font")))
        f.family = attr(QStringLiteral("font"));
    if (has(QStringLiteral("size"))) {
        f.size = number(QStringLiteral("size"));
        if (f.size <= 0 || f.size > 500)
            fail(QStringLiteral("Schriftgröße außerhalb des Bereichs: \"%1\"").arg(attr(QStringLiteral("size"))));
    }
    if (has(QStringLiteral("bold")))
        f.bold = boolean(QStringLiteral("bold")) ? 1 : 0;
    if (has(QStringLiteral("italic")))
        f.italic = boolean(QStringLiteral("italic")) ? 1 : 0;
    if (has(QStringLiteral("underline")))
        f.underline = boolean(QStringLiteral("underline")) ? 1 : 0;
    if (has(QStringLiteral("color"))) {
        f.color = QColor(attr(QStringLiteral("color")));
        if (!f.color.isValid())
            fail(QStringLiteral("Ungültige Farbe \"%1\"").arg(attr(QStringLiteral("color"))));
    }
}

// Reads the whole project and then resolves the references in it. The model is handed over only
// after the last check; an exception before that releases it.
std::unique_ptr<ProjectModel> Reader::read()
{
    auto model = std::make_unique<ProjectModel>();
    model->sourceFile = m_source;
    if (!m_xml.readNextStartElement()) {
        // Empty input also counts as a parser error, a premature end. It is left out here so that
        // the plainer message below is used for it.
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            fail(m_xml.errorString());
        fail(QStringLiteral("Die Datei enthält kein Reportprojekt"));
    }
    if (m_xml.name() != QLatin1String("reportproject"))
        fail(QStringLiteral("Die Datei enthält kein Reportprojekt (Wurzel <%1>)").arg(m_xml.name().toString()));
    checkAttributes({QStringLiteral("version")});
    // A missing version counts as 1.
    if (integer(QStringLiteral("version"), 1) != 1)
        fail(QStringLiteral("Version %1 des Reportprojekts wird nicht unterstützt")
                 .arg(attr(QStringLiteral("version"))));

    while (m_xml.readNextStartElement()) {
        const auto n = m_xml.name();
        if (n == QLatin1String("dataview")) {
            checkAttributes({QStringLiteral("name"), QStringLiteral("connection")});
            DataViewDef d{attr(QStringLiteral("name")), attr(QStringLiteral("connection"))};
            if (d.name.isEmpty() || d.connection.isEmpty())
                fail(QStringLiteral("<dataview> braucht name und connection"));
            // Compared without regard to case, like later lookups, so "Kunden" and "KUNDEN" cannot
            // both exist.
            if (model->dataView(d.name))
                fail(QStringLiteral("Datensicht \"%1\" ist doppelt").arg(d.name));
            model->dataViews.push_back(d);
            // Moves on to the end tag. Without it the loop would meet this end tag next, take it
            // for the end of the project and stop early.
            m_xml.skipCurrentElement();
        } else if (n == QLatin1String("report")) {
            readReport(*model);
        } else if (n == QLatin1String("page")) {
            auto page = readPage();
            // The page is not in the tree yet, so it cannot find itself. Its name is also compared
            // with the full names of pages inside earlier reports.
            if (model->findPage(page->name))
                fail(QStringLiteral("Seite \"%1\" ist doppelt").arg(page->name));
            model->root->addChild(std::move(page));
        } else {
            fail(QStringLiteral("Unerwartetes Element <%1>").arg(n.toString()));
        }
    }
    // The loop ends in the same way at the closing tag and at a syntax error; only this check
    // tells them apart.
    if (m_xml.hasError())
        fail(m_xml.errorString());

    // References between reports, pages, views and bands.
    for (const auto &c : model->root->children()) {
        // From here on errors are thrown without fail(), because the stream is at its end and its
        // line number would mislead.
        if (c->kind == Kind::Report) {
            for (const QString &pn : c->pageNames)
                if (!model->findPage(pn))
                    throw EReportError(
                        QStringLiteral("Reportprojekt \"%1\": Report \"%2\" verweist auf die unbekannte Seite \"%3\"")
                            .arg(m_source, c->name, pn));
        }
    }
    // A std::function, since the lambda has to call itself for the children. A data band must name
    // a known view; a data text may leave it empty. A view named inside a field expression is not
    // checked here.
    std::function<void(const Component &)> checkViews = [&](const Component &c) {
        if (c.isDataBand() && !model->dataView(c.bandDataView))
            throw EReportError(
                QStringLiteral("Reportprojekt \"%1\": Band \"%2\" nennt die unbekannte Datensicht \"%3\"")
                    .arg(m_source, c.name, c.bandDataView));
        if ((c.kind == Kind::DataText || c.kind == Kind::DataMemo) && !c.dataView.isEmpty()
            && !model->dataView(c.dataView))
            throw EReportError(QStringLiteral("Reportprojekt \"%1\": \"%2\" nennt die unbekannte Datensicht \"%3\"")
                                   .arg(m_source, c.name, c.dataView));
        for (const auto &ch : c.children())
            checkViews(*ch);
    };
    checkViews(*model->root);
    return model;
}

// Reads a report with its own pages and its references to others. The title is kept in dataField.
void Reader::readReport(ProjectModel &model)
{
    checkAttributes({QStringLiteral("name"), QStringLiteral("title")});
    auto report = std::make_unique<Component>(Kind::Report, attr(QStringLiteral("name")));
    report->dataField = attr(QStringLiteral("title"));
    if (report->name.isEmpty())
        fail(QStringLiteral("<report> ohne Namen"));
    if (model.findReport(report->name))
        fail(QStringLiteral("Report \"%1\" ist doppelt").arg(report->name));
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("page")) {
            auto page = readPage();
            // Put together by hand, because fullName() gives no prefix until the report is added
            // to the root at the end of this method.
            const QString full = report->name + QLatin1Char('.') + page->name;
            // Two checks are needed: findPage() sees what is already in the model, such as a
            // project page named "Liste.P1", while findChild() sees the earlier pages of this
            // report, which is not in the model yet.
            if (model.findPage(full) || report->findChild(page->name))
                fail(QStringLiteral("Seite \"%1\" ist doppelt").arg(full));
            report->pageNames.append(full);
            report->addChild(std::move(page));
        } else if (m_xml.name() == QLatin1String("pageref")) {
            checkAttributes({QStringLiteral("name")});
            // Only the name is stored, in the same list as the report's own pages, so the order in
            // the file is the order reportPages() returns. read() checks it at the end, which
            // allows a reference to a page further down.
            report->pageNames.append(attr(QStringLiteral("name")));
            m_xml.skipCurrentElement();
        } else {
            fail(QStringLiteral("Unerwartetes Element <%1> in <report>").arg(m_xml.name().toString()));
        }
    }
    model.root->addChild(std::move(report));
}

// Used for pages of the project and of a report alike; the caller checks for duplicates and adds
// the page to the tree.
std::unique_ptr<Component> Reader::readPage()
{
    QSet<QString> allowed = kFont;
    allowed += {QStringLiteral("name"), QStringLiteral("width"), QStringLiteral("height")};
    checkAttributes(allowed);
    auto page = std::make_unique<Component>(Kind::Page, attr(QStringLiteral("name")));
    if (page->name.isEmpty())
        fail(QStringLiteral("<page> ohne Namen"));
    page->width = number(QStringLiteral("width"), 8.2677165);
    page->height = number(QStringLiteral("height"), 11.6929134);
    // The defaults above apply only to missing attributes, so width="0" ends here.
    if (page->width < 0.5 || page->height < 0.5 || page->width > kMaxPageSide || page->height > kMaxPageSide)
        fail(QStringLiteral("Seitengröße außerhalb des Bereichs"));
    readFont(page->font);
    // A band is not in this set: it is accepted only inside a region.
    QSet<QString> children = kPrintables;
    children += {QStringLiteral("region"), QStringLiteral("section")};
    readChildren(*page, children);
    // Has to follow the children, because a band may name a controller or master that comes after
    // it.
    checkPage(*page);
    return page;
}

// The allowed names do more than keep the structure: readElement() looks up its kind without a
// check of its own and relies on them. An element name added to a set needs an entry in its table
// as well.
void Reader::readChildren(Component &parent, const QSet<QString> &allowed)
{
    while (m_xml.readNextStartElement()) {
        const QString n = m_xml.name().toString();
        if (!allowed.contains(n))
            fail(QStringLiteral("Element <%1> ist in <%2> nicht erlaubt").arg(n, KindName(parent.kind)));
        parent.addChild(readElement());
    }
    if (m_xml.hasError())
        fail(m_xml.errorString());
}

// A child element inside the text is an error and is not skipped. Afterwards the stream is on the
// end tag.
QString Reader::readContent()
{
    const QString t = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (m_xml.hasError())
        fail(m_xml.errorString());
    return t;
}

// Matches lower case only, unlike boolean(). When ok is false, the returned Left is just a filler.
static HAlign parseAlign(const QString &v, bool &ok)
{
    ok = true;
    if (v == QLatin1String("left"))
        return HAlign::Left;
    if (v == QLatin1String("center"))
        return HAlign::Center;
    if (v == QLatin1String("right"))
        return HAlign::Right;
    if (v == QLatin1String("justify"))
        return HAlign::Justify;
    ok = false;
    return HAlign::Left;
}

// Reads one element below a page with everything in it. Regions, sections and bands come back here
// through readChildren(); the nesting stays shallow, since regions take only bands and printables
// take no children.
std::unique_ptr<Component> Reader::readElement()
{
    const QString n = m_xml.name().toString();
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("region"), Kind::Region},     {QStringLiteral("section"), Kind::Section},
        {QStringLiteral("band"), Kind::Band},         {QStringLiteral("text"), Kind::Text},
        {QStringLiteral("datatext"), Kind::DataText}, {QStringLiteral("memo"), Kind::Memo},
        {QStringLiteral("datamemo"), Kind::DataMemo}, {QStringLiteral("bitmap"), Kind::Bitmap},
        {QStringLiteral("line"), Kind::Line},         {QStringLiteral("rect"), Kind::Rect},
    };
    // An unknown name would silently give a default Kind here; the allowed sets of the callers
    // keep that from happening.
    const Kind kind = kinds.value(n);
    auto c = std::make_unique<Component>(kind, attr(QStringLiteral("name")));
    c->tag = integer(QStringLiteral("tag"));
    c->left = number(QStringLiteral("left"));
    c->top = number(QStringLiteral("top"));
    c->width = number(QStringLiteral("width"));
    c->height = number(QStringLiteral("height"));
    // Only the size is limited; left and top may be negative.
    if (c->width < 0 || c->height < 0)
        fail(QStringLiteral("Negative Breite oder Höhe"));

    // Starts with the attributes common to these elements; each case adds its own before it calls
    // checkAttributes().
    QSet<QString> allowed = kGeometry;
    switch (kind) {
    case Kind::Region:
        checkAttributes(allowed + kFont);
        readFont(c->font);
        readChildren(*c, {QStringLiteral("band")});
        break;
    case Kind::Section: {
        checkAttributes(allowed + kFont);
        readFont(c->font);
        readChildren(*c, kPrintables);
        break;
    }
    case Kind::Band: {
        allowed += kFont;
        allowed += {QStringLiteral("kind"),
                    QStringLiteral("dataview"),
                    QStringLiteral("controller"),
                    QStringLiteral("master"),
                    QStringLiteral("groupkey"),
                    QStringLiteral("startnewpage"),
                    QStringLiteral("newpagefield"),
                    QStringLiteral("occurrence"),
                    QStringLiteral("repeat"),
                    QStringLiteral("cangrow"),
                    QStringLiteral("columns"),
                    QStringLiteral("columnwidth"),
                    QStringLiteral("restartpagenumbers"),
                    QStringLiteral("hideemptykey"),
                    QStringLiteral("collapserows")};
        checkAttributes(allowed);
        readFont(c->font);
        // "title" and "summary" are other spellings of a static band; the model does not keep
        // which one was used.
        static const QHash<QString, BandKind> bandKinds = {
            {QStringLiteral("static"), BandKind::Static},
            {QStringLiteral("title"), BandKind::Static},
            {QStringLiteral("summary"), BandKind::Static},
            {QStringLiteral("pageheader"), BandKind::PageHeader},
            {QStringLiteral("pagefooter"), BandKind::PageFooter},
            {QStringLiteral("header"), BandKind::Header},
            {QStringLiteral("footer"), BandKind::Footer},
            {QStringLiteral("groupheader"), BandKind::GroupHeader},
            {QStringLiteral("groupfooter"), BandKind::GroupFooter},
            {QStringLiteral("detail"), BandKind::Detail},
        };
        const QString k =
            attr(QStringLiteral("kind")).isEmpty() ? QStringLiteral("static") : attr(QStringLiteral("kind"));
        // Has to come before value(), which would return a default band kind for an unknown name.
        if (!bandKinds.contains(k))
            fail(QStringLiteral("Unbekannte Bandart \"%1\"").arg(k));
        c->bandKind = bandKinds.value(k);
        c->bandDataView = attr(QStringLiteral("dataview"));
        c->controller = attr(QStringLiteral("controller"));
        c->master = attr(QStringLiteral("master"));
        c->groupKey = attr(QStringLiteral("groupkey"));
        c->startNewPage = boolean(QStringLiteral("startnewpage"));
        c->newPageField = attr(QStringLiteral("newpagefield"));
        c->repeatOnNewPage = boolean(QStringLiteral("repeat"));
        c->restartPageNumbers = boolean(QStringLiteral("restartpagenumbers"));
        c->hideEmptyKey = boolean(QStringLiteral("hideemptykey"));
        // Bands grow unless told otherwise; for texts the same attribute defaults to false.
        c->bandCanGrow = boolean(QStringLiteral("cangrow"), true);
        c->collapseBlankRows = boolean(QStringLiteral("collapserows"));
        c->columns = integer(QStringLiteral("columns"), 1);
        c->columnWidth = number(QStringLiteral("columnwidth"));
        if (c->columns < 1 || c->columns > 50)
            fail(QStringLiteral("columns muss zwischen 1 und 50 liegen"));
        const QString occ = attr(QStringLiteral("occurrence"));
        if (occ.isEmpty() || occ == QLatin1String("every"))
            c->occurrence = Occurrence::Every;
        else if (occ == QLatin1String("first"))
            c->occurrence = Occurrence::First;
        else if (occ == QLatin1String("last"))
            c->occurrence = Occurrence::Last;
        else if (occ == QLatin1String("continued"))
            c->occurrence = Occurrence::Continued;
        else if (occ == QLatin1String("none"))
            c->occurrence = Occurrence::None;
        else
            fail(QStringLiteral("Unbekanntes occurrence \"%1\"").arg(occ));
        if (c->bandKind == BandKind::Detail && c->bandDataView.isEmpty())
            fail(QStringLiteral("Datenband \"%1\" ohne dataview").arg(c->name));
        // These kinds depend on a data band. Here only the presence of the name is required;
        // checkPage() tests whether it is a data band of the same region.
        if ((c->bandKind == BandKind::Header || c->bandKind == BandKind::Footer || c->bandKind == BandKind::GroupHeader
             || c->bandKind == BandKind::GroupFooter)
            && c->controller.isEmpty())
            fail(QStringLiteral("Band \"%1\" braucht controller").arg(c->name));
        if ((c->bandKind == BandKind::GroupHeader || c->bandKind == BandKind::GroupFooter) && c->groupKey.isEmpty())
            fail(QStringLiteral("Gruppenband \"%1\" braucht groupkey").arg(c->name));
        // Must stay last: reading the children moves the stream on, and the attributes of the band
        // are then gone.
        readChildren(*c, kPrintables);
        break;
    }
    case Kind::Text:
    case Kind::Memo:
    case Kind::DataText:
    case Kind::DataMemo: {
        allowed += kFont;
        allowed += {QStringLiteral("align"), QStringLiteral("truncate"), QStringLiteral("cangrow"),
                    QStringLiteral("format"), QStringLiteral("needs")};
        // Decides which source is legal: field, dataview and initial for data elements, text for
        // the fixed ones. Using one with the wrong element is reported as an unknown attribute.
        const bool isData = kind == Kind::DataText || kind == Kind::DataMemo;
        if (isData)
            allowed += {QStringLiteral("field"), QStringLiteral("dataview"), QStringLiteral("initial")};
        else
            allowed += {QStringLiteral("text")};
        checkAttributes(allowed);
        readFont(c->font);
        if (has(QStringLiteral("align"))) {
            bool ok;
            c->align = parseAlign(attr(QStringLiteral("align")), ok);
            if (!ok)
                fail(QStringLiteral("Unbekannte Ausrichtung \"%1\"").arg(attr(QStringLiteral("align"))));
        }
        c->truncate = boolean(QStringLiteral("truncate"));
        c->canGrow = boolean(QStringLiteral("cangrow"));
        c->needs = attr(QStringLiteral("needs"));
        const QString fmt = attr(QStringLiteral("format"));
        if (fmt.isEmpty() || fmt == QLatin1String("auto"))
            c->textFormat = TextFormat::Auto;
        else if (fmt == QLatin1String("plain"))
            c->textFormat = TextFormat::Plain;
        else if (fmt == QLatin1String("rich"))
            c->textFormat = TextFormat::Rich;
        else
            fail(QStringLiteral("Unbekanntes format \"%1\"").arg(fmt));
        if (isData) {
            c->dataField = attr(QStringLiteral("field"));
            c->dataView = attr(QStringLiteral("dataview"));
            c->initial = attr(QStringLiteral("initial"));
            m_xml.skipCurrentElement();
        } else {
            const QString a = attr(QStringLiteral("text"));
            const QString content = readContent();
            c->text = has(QStringLiteral("text")) ? a : content;
        }
        break;
    }
    case Kind::Bitmap: {
        allowed += {QStringLiteral("file"), QStringLiteral("fit")};
        checkAttributes(allowed);
        // Only the file name is stored; the image itself is not loaded while the project is read.
        c->fileName = attr(QStringLiteral("file"));
        const QString fit = attr(QStringLiteral("fit"));
        if (fit.isEmpty() || fit == QLatin1String("stretch"))
            c->fit = ImageFit::Stretch;
        else if (fit == QLatin1String("aspect"))
            c->fit = ImageFit::Aspect;
        else if (fit == QLatin1String("none"))
            c->fit = ImageFit::None;
        else
            fail(QStringLiteral("Unbekanntes fit \"%1\"").arg(fit));
        m_xml.skipCurrentElement();
        break;
    }
    case Kind::Line:
    case Kind::Rect: {
        // Here color is the pen colour and not a font colour, which is why the font attributes are
        // not allowed.
        allowed += {QStringLiteral("pen"), QStringLiteral("color"), QStringLiteral("fill")};
        checkAttributes(allowed);
        c->penWidth = number(QStringLiteral("pen"), 0.5);
        if (has(QStringLiteral("color")))
            c->penColor = QColor(attr(QStringLiteral("color")));
        if (has(QStringLiteral("fill")))
            c->fillColor = QColor(attr(QStringLiteral("fill")));
        // The fill is tested only where the attribute is present, because an element without one
        // is legal.
        if (!c->penColor.isValid() || (has(QStringLiteral("fill")) && !c->fillColor.isValid()))
            fail(QStringLiteral("Ungültige Farbe"));
        m_xml.skipCurrentElement();
        break;
    }
    default: fail(QStringLiteral("Unerwartetes Element <%1>").arg(n));
    }
    return c;
}

// Checks what needs the finished page: unique names and the links between bands. It throws without
// a line number, as the stream is already at the end of the page.
void Reader::checkPage(const Component &page) const
{
    QSet<QString> names;
    std::function<void(const Component &)> walk = [&](const Component &c) {
        for (const auto &ch : c.children()) {
            if (!ch->name.isEmpty()) {
                // Names are compared in lower case across all levels, so "Kopf" in one region and
                // "KOPF" in another collide. Elements without a name are left out and may occur
                // any number of times.
                const QString key = ch->name.toLower();
                if (names.contains(key))
                    throw EReportError(QStringLiteral("Reportprojekt \"%1\": Name \"%2\" ist auf Seite \"%3\" doppelt")
                                           .arg(m_source, ch->name, page.name));
                names.insert(key);
            }
            walk(*ch);
        }
    };
    walk(page);

    for (const auto &region : page.children()) {
        if (region->kind != Kind::Region)
            continue;
        for (const auto &b : region->children()) {
            // Looks only among the bands of this region, so a data band in a neighbouring region
            // does not count.
            auto isDetail = [&](const QString &n) {
                const Component *t = region->findChild(n);
                return t && t->isDataBand();
            };
            if (!b->controller.isEmpty() && !isDetail(b->controller))
                throw EReportError(
                    QStringLiteral(
                        "Reportprojekt \"%1\": Band \"%2\": controller \"%3\" ist kein Datenband dieses Bereichs")
                        .arg(m_source, b->name, b->controller));
            // Besides being a data band here, the master must be another band: a detail band that
            // names itself would pass isDetail() and needs the second test.
            if (!b->master.isEmpty() && (!isDetail(b->master) || b->master.compare(b->name, Qt::CaseInsensitive) == 0))
                throw EReportError(
                    QStringLiteral(
                        "Reportprojekt \"%1\": Band \"%2\": master \"%3\" ist kein anderes Datenband dieses Bereichs")
                        .arg(m_source, b->name, b->master));
        }
    }
}

} // namespace

// Works on bytes in memory. sourceName is not opened; it serves for error texts and as the model's
// sourceFile.
std::unique_ptr<ProjectModel> ParseProject(const QByteArray &xml, const QString &sourceName)
{
    Reader r(xml, sourceName);
    return r.read();
}

std::unique_ptr<ProjectModel> LoadProject(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Reportprojekt \"%1\" kann nicht geöffnet werden: %2")
                               .arg(fileName, IoErrorText::File(f.error(), errno, f.errorString())));
    // Tested before readAll(), so that an oversized file is not loaded into memory first. Exactly
    // 64 MiB, 67108864 bytes, is still accepted.
    if (f.size() > 64 * 1024 * 1024)
        throw EReportError(QStringLiteral("Reportprojekt \"%1\" ist zu groß").arg(fileName));
    auto model = ParseProject(f.readAll(), fileName);
    // Error texts use the name as the caller gave it; the model gets the absolute path, which
    // stays valid when the working directory changes.
    model->sourceFile = QFileInfo(fileName).absoluteFilePath();
    return model;
}

} // namespace Rpt
